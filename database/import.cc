// The import of a collection of taglines: the file read and converted entry by entry, the
// entries already in the database (or taken earlier from the file) left out, and the rest added
// at the end of the database by the merge's copy, which puts the new line, index and source
// files in place whole.
//
// The new taglines are first written as compiled files of their own: unfinished replacements
// beside the database's files, never put in place, which the copy reads as it reads a merged
// database and which are removed again when the import ends (a kill leaves them for the next
// replacement of the database's files to clear, as it leaves any unfinished copy).
#include "database/import.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "database/compiler.h"
#include "database/database_names.h"
#include "database/merge.h"
#include "database/random_pick.h"
#include "database/record_file.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

constexpr size_t kWidth = kMaxLineText;
constexpr int kTabStop = 8;
// A line of the file longer than this is not kept whole: it would make far more lines than a
// tagline may have, and it keeps the memory an import needs bounded whatever the file holds.
constexpr size_t kLongestLine = 1 << 20;

// The lines of the file: each ends at CR LF, CR or LF, the text at the first code 26.
class FileLines {
 public:
  explicit FileLines(File& file) : file_(file), buffer_(new char[kBlock]) {}

  // The next line, without its line end; false at the end of the text. `overlong` tells that
  // the line went on past kLongestLine characters (only those are in `line`).
  bool Next(std::string& line, bool& overlong) {
    line.clear();
    overlong = false;
    if (ended_) return false;
    for (;;) {
      if (pos_ == end_ && !Fill()) {
        ended_ = true;
        return !line.empty() || overlong;
      }
      if (after_cr_) {
        // An LF right after a CR belongs to the same line end.
        after_cr_ = false;
        if (buffer_[pos_] == '\n') {
          ++pos_;
          continue;
        }
      }
      size_t at = pos_;
      while (at < end_ && buffer_[at] != '\n' && buffer_[at] != '\r' && buffer_[at] != 26) ++at;
      const size_t room = kLongestLine - std::min(kLongestLine, line.size());
      if (at - pos_ > room) overlong = true;
      line.append(buffer_.get() + pos_, std::min(at - pos_, room));
      if (at == end_) {
        pos_ = at;
        continue;
      }
      const char end = buffer_[at];
      pos_ = at + 1;
      if (end == 26) {
        ended_ = true;
        return !line.empty() || overlong;
      }
      after_cr_ = end == '\r';
      return true;
    }
  }

  void Rewind() {
    file_.Seek(0);
    pos_ = end_ = 0;
    ended_ = after_cr_ = false;
  }

 private:
  static constexpr size_t kBlock = 1 << 16;

  bool Fill() {
    pos_ = 0;
    end_ = file_.Read(buffer_.get(), kBlock);
    return end_ > 0;
  }

  File& file_;
  std::unique_ptr<char[]> buffer_;
  size_t pos_ = 0, end_ = 0;  // the unread part of the block
  bool ended_ = false;
  bool after_cr_ = false;
};

bool IsBlank(char c) { return c == ' '; }

// `line` with its tabs turned into blanks up to the next multiple of 8.
std::string ExpandTabs(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 16);
  for (char c : line) {
    if (c == '\t') {
      out.append(kTabStop - out.size() % kTabStop, ' ');
    } else {
      out += c;
    }
  }
  return out;
}

// Where to cut a line of more than 80 characters when no blank is near: at 80, or before the
// UTF-8 character that the 80th character is inside of.
size_t CutInsideWord(std::string_view line) {
  size_t cut = kWidth;
  auto continuation = [&](size_t i) { return (static_cast<uint8_t>(line[i]) & 0xC0) == 0x80; };
  if (!continuation(cut)) return cut;
  // Back to the lead byte, and only when it is one whose character the cut would split.
  size_t lead = cut;
  while (lead > 0 && cut - lead < 3 && continuation(lead)) --lead;
  const uint8_t first = static_cast<uint8_t>(line[lead]);
  const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  if (length > 1 && lead + length > cut && lead > 0) return lead;
  return cut;
}

// One line of the file as the lines of a tagline: tabs expanded, trailing blanks dropped, and
// wrapped when longer than 80 characters. Appends them to `out`; an empty line stays one empty
// line.
void ConvertLine(std::string_view raw, ImportedTagline& out, ImportCounts& counts) {
  std::string expanded;
  std::string_view line = raw;
  if (line.find('\t') != std::string_view::npos) {
    expanded = ExpandTabs(line);
    line = expanded;
    ++counts.tabs_expanded;
  }
  size_t end = line.size();
  while (end > 0 && IsBlank(line[end - 1])) --end;
  if (end < line.size()) {
    ++counts.blanks_dropped;
    line = line.substr(0, end);
  }
  if (line.size() <= kWidth) {
    out.emplace_back(line);
    return;
  }
  ++counts.wrapped;
  while (line.size() > kWidth) {
    // The last blank that leaves at most 80 characters before it (one right after the 80th
    // will do); the blanks around it go with the break.
    size_t cut = line.find_last_of(' ', kWidth);
    size_t rest;
    if (cut == std::string_view::npos || cut == 0 || line.find_first_not_of(' ') >= cut) {
      cut = CutInsideWord(line);
      rest = cut;
    } else {
      rest = cut;
      while (cut > 0 && IsBlank(line[cut - 1])) --cut;
      while (rest < line.size() && IsBlank(line[rest])) ++rest;
    }
    out.emplace_back(line.substr(0, cut));
    line = line.substr(rest);
  }
  if (!line.empty()) out.emplace_back(line);
}

// Collects the lines of one entry and hands it on when it holds a line with anything in it and
// no more than kImportMaxLines lines.
class EntryBuilder {
 public:
  EntryBuilder(ImportCounts& counts, const std::function<void(ImportedTagline&)>& take)
      : counts_(counts), take_(take) {}

  void Add(std::string_view raw, bool overlong) {
    too_long_ = too_long_ || overlong;
    if (raw.size() == 1 && raw[0] == '\0') {
      // The source text's mark for a blank line inside a tagline.
      lines_.emplace_back();
      return;
    }
    const size_t before = lines_.size();
    ConvertLine(raw, lines_, counts_);
    if (lines_.size() == before + 1 && lines_.back().empty()) {
      ++blank_lines_;
    } else {
      has_text_ = true;
    }
    // Far beyond what may be taken: no need to keep them.
    if (lines_.size() > kImportMaxLines) {
      too_long_ = true;
      lines_.resize(kImportMaxLines);
    }
  }
  bool HasLines() const { return !lines_.empty() || too_long_; }

  void End() {
    if (!has_text_ && !too_long_) {
      ++counts_.empty;
    } else if (too_long_) {
      ++counts_.too_long;
    } else {
      counts_.blank_lines += blank_lines_;
      take_(lines_);
    }
    lines_.clear();
    has_text_ = false;
    too_long_ = false;
    blank_lines_ = 0;
  }

 private:
  ImportCounts& counts_;
  const std::function<void(ImportedTagline&)>& take_;
  ImportedTagline lines_;
  bool has_text_ = false;
  bool too_long_ = false;
  int64_t blank_lines_ = 0;
};

ImportFormat DetectFormat(FileLines& lines) {
  bool empty_line = false;
  std::string line;
  bool overlong = false;
  while (lines.Next(line, overlong)) {
    if (line == "%") return ImportFormat::kFortune;
    if (line.empty()) empty_line = true;
  }
  return empty_line ? ImportFormat::kQuipster : ImportFormat::kLines;
}

// ---- The database side ----

// A tagline's lines for comparing: a stored blank line (the compiler's single blank, the
// editor's empty line, or a code 0 kept as it was read) is "" as in an ImportedTagline.
std::string_view Comparable(std::string_view stored) {
  return stored == " " || stored == std::string_view("\0", 1) ? std::string_view() : stored;
}

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 32);
}

// Adds a line to a tagline's hash, 8 characters at a time.
uint64_t HashLine(uint64_t h, std::string_view line) {
  h = Mix(h, line.size() + 1);
  size_t at = 0;
  for (; at + 8 <= line.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, line.data() + at, 8);
    h = Mix(h, word);
  }
  if (at < line.size()) {
    uint64_t word = 0;
    std::memcpy(&word, line.data() + at, line.size() - at);
    h = Mix(h, word);
  }
  return h;
}

// The hashes of the taglines met so far, each with the tagline it came from: a record number of
// the database (0 and up) or an imported one (-1 and down). Open addressing, kept at most half
// full.
class TaglineHashes {
 public:
  // Calls `same(id)` for every tagline of hash `h` until it returns true.
  template <typename Same>
  bool Find(uint64_t h, Same same) const {
    if (slots_.empty()) return false;
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (!slot.used) return false;
      if (slot.hash == h && same(slot.id)) return true;
    }
  }
  void Add(uint64_t h, int64_t id) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      if (!slots_[i].used) {
        slots_[i] = {h, id, true};
        ++used_;
        return;
      }
    }
  }
  void Reserve(size_t taglines) {
    while (slots_.size() < taglines * 2) Grow();
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    int64_t id = 0;
    bool used = false;
  };
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.used) Add(slot.hash, slot.id);
    }
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t used_ = 0;
};

// The destination's compiled files as they stand, read for the hashes of their taglines.
struct Destination {
  std::unique_ptr<RecordFile> index, lines;
};

// A record's lines, `count` from `first`, each checked as the record reader checks it; a tagline
// whose lines are not all in the file is refused with the merge's report.
void ReadStoredLines(RecordFile& lines, int64_t record, const IndexRecord& entry,
                     std::vector<uint8_t>& bytes) {
  const int64_t count = entry.LineCount;
  bytes.resize(static_cast<size_t>(count) * kLineRecordSize);
  if (count < 1) return;
  const int64_t first = entry.FirstLine;
  if (first + count > lines.Count()) {
    throw IoError(kIoReadPastEnd, "import", lines.file().Name(),
                  "tagline " + std::to_string(record + 1) + " names lines " +
                      std::to_string(first) + " to " + std::to_string(first + count - 1) +
                      " but the line file holds " + std::to_string(lines.Count()) +
                      " lines; the database was left as it was");
  }
  if (lines.Position() != first) lines.Seek(first);
  lines.file().ReadExact(bytes.data(), bytes.size());
  for (int64_t i = 0; i < count; ++i) {
    CheckLineRecord(lines.file(), first + i, bytes.data() + i * kLineRecordSize);
  }
}

std::string_view RecordText(const uint8_t* record) {
  return std::string_view(reinterpret_cast<const char*>(record + 1), record[0]);
}

uint64_t HashStored(const std::vector<uint8_t>& bytes, int64_t count) {
  uint64_t h = Mix(0, static_cast<uint64_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    h = HashLine(h, Comparable(RecordText(bytes.data() + i * kLineRecordSize)));
  }
  return h;
}

uint64_t HashImported(const ImportedTagline& tagline) {
  uint64_t h = Mix(0, tagline.size());
  for (const std::string& line : tagline) h = HashLine(h, line);
  return h;
}

bool SameLines(const std::vector<uint8_t>& bytes, const ImportedTagline& tagline) {
  if (bytes.size() != tagline.size() * kLineRecordSize) return false;
  for (size_t i = 0; i < tagline.size(); ++i) {
    if (Comparable(RecordText(bytes.data() + i * kLineRecordSize)) != tagline[i]) return false;
  }
  return true;
}

// Why the file to import could not be opened, in a few words.
std::string OpenFailure(int error) {
  switch (error) {
    case kIoFileNotFound:
      return "no such file";
    case kIoPathNotFound:
      return "no such directory";
    case kIoAccessDenied:
      return "not a file that may be read (its permissions, or a directory)";
    default:
      return "cannot open the file to import";
  }
}

void BringUpToDate(Program& program) {
  if (program.files.Exists(program.names.SourceFile) && SourceIsNewer(program)) {
    CompileDatabase(program);
  }
}

}  // namespace

std::optional<ImportFormat> ImportFormatNamed(std::string_view name) {
  if (name == "fortune") return ImportFormat::kFortune;
  if (name == "lines") return ImportFormat::kLines;
  if (name == "quipster") return ImportFormat::kQuipster;
  return std::nullopt;
}

std::string_view ImportFormatName(ImportFormat format) {
  switch (format) {
    case ImportFormat::kFortune:
      return "fortune";
    case ImportFormat::kLines:
      return "lines";
    case ImportFormat::kQuipster:
      break;
  }
  return "quipster";
}

void ReadImportFile(File& file, std::optional<ImportFormat> format, ImportCounts& counts,
                    const std::function<void(ImportedTagline&)>& take) {
  FileLines lines(file);
  counts.format = format ? *format : DetectFormat(lines);
  lines.Rewind();

  EntryBuilder entry(counts, take);
  std::string line;
  bool overlong = false;
  switch (counts.format) {
    case ImportFormat::kFortune: {
      // The text before the first "%" and after the last one is an entry only when it has lines;
      // between two of them even an entry of no lines counts as an empty one.
      bool after_delimiter = false;
      while (lines.Next(line, overlong)) {
        if (line == "%") {
          if (entry.HasLines() || after_delimiter) entry.End();
          after_delimiter = true;
          continue;
        }
        entry.Add(line, overlong);
      }
      if (entry.HasLines()) entry.End();
      break;
    }
    case ImportFormat::kLines:
      while (lines.Next(line, overlong)) {
        if (line.empty()) continue;
        entry.Add(line, overlong);
        entry.End();
      }
      break;
    case ImportFormat::kQuipster:
      // As the compiler reads a source text: every empty line ends a tagline, even one of no
      // lines (which is an empty entry here).
      while (lines.Next(line, overlong)) {
        if (line.empty()) {
          entry.End();
          continue;
        }
        // A line of blanks is a line of the tagline, which dropping them must not make its end.
        if (line.find_first_not_of(' ') == std::string_view::npos) {
          ++counts.blanks_dropped;
          entry.Add(std::string_view("\0", 1), false);
          continue;
        }
        entry.Add(line, overlong);
      }
      if (entry.HasLines()) entry.End();
      break;
  }
}

ImportCounts ImportTaglines(Program& program, std::string_view file,
                            std::optional<ImportFormat> format) {
  FileSystem& files = program.files;
  // The file first: one that cannot be read changes nothing, not even by a compile.
  int error = 0;
  std::unique_ptr<File> input = files.Open(file, OpenMode::kRead, &error);
  if (!input) throw IoError(error, "open", std::string(file), OpenFailure(error));
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
  const std::string database = program.run.DatabaseName.str();
  const std::string base = program.run.DatabaseBase.str();
  // No other run compiles, edits or tags from the database while it is read and replaced.
  std::unique_ptr<DirectoryLock> lock = files.LockDirectory(program.run.DatabaseDir.view());
  BringUpToDate(program);

  // The database's own taglines, hashed.
  TaglineHashes hashes;
  Destination old;
  std::vector<uint8_t> bytes;
  {
    std::unique_ptr<File> index = files.Open(program.names.IndexFile, OpenMode::kRead, &error);
    if (!index && error != kIoFileNotFound && error != kIoPathNotFound) {
      throw IoError(error, "open", program.names.IndexFile, "cannot read the database's index");
    }
    if (index) {
      old.index = std::make_unique<RecordFile>(std::move(index), kIndexRecordSize);
      std::unique_ptr<File> lines = files.Open(program.names.LineFile, OpenMode::kRead);
      if (!lines) FatalError(program, 3);
      old.lines = std::make_unique<RecordFile>(std::move(lines), kLineRecordSize);
      hashes.Reserve(static_cast<size_t>(old.index->Count()));
      for (int64_t record = 0; !old.index->AtEnd(); ++record) {
        const IndexRecord entry = old.index->ReadIndex();
        ReadStoredLines(*old.lines, record, entry, bytes);
        if (entry.LineCount > 0) hashes.Add(HashStored(bytes, entry.LineCount), record);
      }
    }
  }

  // The file's taglines that are new, in order.
  std::vector<ImportedTagline> taken;
  ImportCounts counts;
  auto same = [&](const ImportedTagline& tagline) {
    return [&](int64_t id) {
      if (id < 0) return taken[static_cast<size_t>(-id - 1)] == tagline;
      old.index->Seek(id);
      const IndexRecord entry = old.index->ReadIndex();
      ReadStoredLines(*old.lines, id, entry, bytes);
      return SameLines(bytes, tagline);
    };
  };
  ReadImportFile(*input, format, counts, [&](ImportedTagline& tagline) {
    const uint64_t h = HashImported(tagline);
    if (hashes.Find(h, same(tagline))) {
      ++counts.duplicates;
      return;
    }
    taken.push_back(std::move(tagline));
    hashes.Add(h, -static_cast<int64_t>(taken.size()));
  });
  if (taken.empty() && counts.duplicates == 0 && counts.too_long == 0) {
    FatalReport(program, kNoTaglinesToImport);
  }
  counts.added = static_cast<int64_t>(taken.size());
  old = Destination{};

  // The new taglines as compiled files of their own, which the copy appends.
  std::unique_ptr<FileReplacement> new_lines = files.BeginReplace(program.names.LineFile);
  if (!new_lines) FatalError(program, 13);
  std::unique_ptr<FileReplacement> new_index = files.BeginReplace(program.names.IndexFile);
  if (!new_index) FatalError(program, 14);
  {
    IndexRecord record;
    record.DateAdded = program.console.Today();
    record.UseCount = 0;
    int32_t first = 0;
    uint8_t encoded[kLineRecordSize > kIndexRecordSize ? kLineRecordSize : kIndexRecordSize];
    for (const ImportedTagline& tagline : taken) {
      for (const std::string& line : tagline) {
        // A blank line is stored as the compiler stores the source text's mark for it.
        program.LineBuffer.SetText(line.empty() ? std::string_view(" ") : line);
        EncodeLineRecord(program.LineBuffer, encoded);
        new_lines->file().Write(encoded, kLineRecordSize);
      }
      record.FirstLine = first;
      record.LineCount = static_cast<int16_t>(tagline.size());
      EncodeIndexRecord(record, encoded);
      new_index->file().Write(encoded, kIndexRecordSize);
      first += record.LineCount;
    }
    new_lines->file().Flush();
    new_index->file().Flush();
  }
  taken.clear();
  input.reset();
  auto reopen = [&](FileReplacement& made, size_t record_size) {
    std::unique_ptr<File> opened = files.Open(made.CopyName(), OpenMode::kRead, &error);
    if (!opened) throw IoError(error, "open", made.CopyName(), "cannot read the new taglines");
    return RecordFile(std::move(opened), record_size);
  };
  AppendTaglines(program, reopen(*new_index, kIndexRecordSize), reopen(*new_lines, kLineRecordSize),
                 database, base);
  LeaveCompiledFresh(program);
  return counts;
}

std::string ImportReportLine(const ImportCounts& c) {
  auto n = [](int64_t v, std::string_view one, std::string_view many) {
    return std::to_string(v) + " " + std::string(v == 1 ? one : many);
  };
  return "Imported " + n(c.added, "tagline", "taglines") + " (" +
         std::string(ImportFormatName(c.format)) + " format); skipped " +
         n(c.duplicates, "duplicate", "duplicates") + ", " + std::to_string(c.too_long) +
         " too long, " + std::to_string(c.empty) + " empty; " + n(c.wrapped, "line", "lines") +
         " wrapped, " + std::to_string(c.tabs_expanded) + " with tabs expanded, " +
         std::to_string(c.blanks_dropped) + " with trailing blanks dropped, " +
         n(c.blank_lines, "blank line", "blank lines") + " kept";
}

}  // namespace quipster
