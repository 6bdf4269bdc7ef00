// The import of a collection of taglines: the file read and converted entry by entry, the
// entries already in the database (or taken earlier from the file) left out, and the rest added
// at the end of the database by the merge's copy, which puts the new line, index and source
// files in place whole.
//
// The file's taglines are kept in memory as line records, packed as the compiler packs them, and
// the copy writes them after the database's own: nothing is written before the new files. The
// database's taglines are compared with them as the copy passes them for the source text, so
// that the database is read once.
#include "database/import.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <span>

#include "database/compiler.h"
#include "database/copy_progress.h"
#include "database/database_names.h"
#include "database/freshness.h"
#include "database/merge.h"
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
      size_t at = NextEnd();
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
    pos_ = end_ = special_ = 0;
    ended_ = after_cr_ = false;
  }

 private:
  static constexpr size_t kBlock = 1 << 16;

  bool Fill() {
    pos_ = 0;
    end_ = file_.Read(buffer_.get(), kBlock);
    special_ = 0;
    return end_ > 0;
  }

  // Where the line from pos_ ends in the block (an LF, a CR or a code 26), or end_. Most files
  // have LFs alone: the next CR or code 26 is looked for once, not at every character.
  size_t NextEnd() {
    if (special_ <= pos_ && special_ != end_) {
      const char* from = buffer_.get() + pos_;
      const void* cr = std::memchr(from, '\r', end_ - pos_);
      const void* eot = std::memchr(from, 26, end_ - pos_);
      special_ = end_;
      if (cr) special_ = static_cast<size_t>(static_cast<const char*>(cr) - buffer_.get());
      if (eot) {
        special_ =
            std::min(special_, static_cast<size_t>(static_cast<const char*>(eot) - buffer_.get()));
      }
    }
    const void* lf = std::memchr(buffer_.get() + pos_, '\n', special_ - pos_);
    return lf ? static_cast<size_t>(static_cast<const char*>(lf) - buffer_.get()) : special_;
  }

  File& file_;
  std::unique_ptr<char[]> buffer_;
  size_t pos_ = 0, end_ = 0;  // the unread part of the block
  size_t special_ = 0;        // the next CR or code 26 at or after pos_ (end_ when none)
  bool ended_ = false;
  bool after_cr_ = false;
};

bool IsBlank(char c) { return c == ' '; }

// `line` with its tabs turned into blanks up to the next multiple of 8, into `out` (kept from
// line to line, so that a file full of tabs costs no allocation for each). Copied a stretch
// between two tabs at a time.
void ExpandTabs(std::string_view line, std::string& out) {
  out.clear();
  for (;;) {
    const size_t tab = line.find('\t');
    out.append(line.substr(0, tab));
    if (tab == std::string_view::npos) return;
    out.append(kTabStop - out.size() % kTabStop, ' ');
    line.remove_prefix(tab + 1);
  }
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
// wrapped when longer than 80 characters. Hands them to `put` in order; an empty line stays one
// empty line.
template <typename Put>
void ConvertLine(std::string_view raw, Put put, ImportCounts& counts, std::string& expanded) {
  std::string_view line = raw;
  if (line.find('\t') != std::string_view::npos) {
    ExpandTabs(line, expanded);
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
    put(line);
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
    put(line.substr(0, cut));
    line = line.substr(rest);
  }
  if (!line.empty()) put(line);
}

// Collects the lines of one entry and hands it on when it holds a line with anything in it and
// no more than kImportMaxLines lines. The lines' strings are kept from entry to entry, so that a
// large file does not cost an allocation for every line.
class EntryBuilder {
 public:
  EntryBuilder(ImportCounts& counts, const ImportTake& take) : counts_(counts), take_(take) {}

  void Add(std::string_view raw, bool overlong) {
    too_long_ = too_long_ || overlong;
    if (raw.size() == 1 && raw[0] == '\0') {
      // The source text's mark for a blank line inside a tagline.
      Put({});
      return;
    }
    const size_t before = used_;
    ConvertLine(
        raw, [this](std::string_view line) { Put(line); }, counts_, expanded_);
    if (used_ == before + 1 && lines_[before].empty()) {
      ++blank_lines_;
    } else {
      has_text_ = true;
    }
  }
  bool HasLines() const { return used_ > 0 || too_long_; }

  void End() {
    if (!has_text_ && !too_long_) {
      ++counts_.empty;
    } else if (too_long_) {
      ++counts_.too_long;
    } else {
      counts_.blank_lines += blank_lines_;
      take_(std::span<const std::string>(lines_.data(), used_));
    }
    used_ = 0;
    has_text_ = false;
    too_long_ = false;
    blank_lines_ = 0;
  }

 private:
  void Put(std::string_view line) {
    // Far beyond what may be taken: no need to keep them.
    if (used_ == kImportMaxLines) {
      too_long_ = true;
      return;
    }
    if (used_ == lines_.size()) lines_.emplace_back();
    lines_[used_++].assign(line);
  }

  ImportCounts& counts_;
  const ImportTake& take_;
  std::vector<std::string> lines_;
  std::string expanded_;  // a line with its tabs expanded
  size_t used_ = 0;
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

// The imported taglines' hashes, each with its tagline's number. Open addressing, kept at most
// half full.
class TaglineHashes {
 public:
  // Calls `same(id)` for every tagline of hash `h` until it returns true; that id, or -1.
  template <typename Same>
  int64_t Find(uint64_t h, Same same) const {
    if (slots_.empty()) return -1;
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.id == 0) return -1;
      if (slot.hash == h && same(slot.id - 1)) return slot.id - 1;
    }
  }
  // False when no tagline of quick key `quick` (QuickKey) is in the table; true when one may be.
  // A look at a small array of bits that stays in the cache, where a look at the table would
  // miss it for almost every tagline of a large database: three bits of one 64-bit word, so that
  // few taglines that are not in the table pass and each costs one look.
  bool MayHold(uint64_t quick) const {
    const uint64_t bits = FilterBits(quick);
    return (filter_[quick >> (64 - kFilterWordsBits)] & bits) == bits;
  }
  void Add(uint64_t h, uint64_t quick, int64_t id) {
    filter_[quick >> (64 - kFilterWordsBits)] |= FilterBits(quick);
    Insert(h, id);
  }

 private:
  void Insert(uint64_t h, int64_t id) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      if (slots_[i].id == 0) {
        slots_[i] = {h, id + 1};
        ++used_;
        return;
      }
    }
  }

  struct Slot {
    uint64_t hash = 0;
    int64_t id = 0;  // the tagline's number plus 1; 0 for a free slot
  };
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.id != 0) Insert(slot.hash, slot.id - 1);
    }
  }
  static constexpr int kFilterWordsBits = 15;  // 256 KB
  static uint64_t FilterBits(uint64_t quick) {
    return uint64_t{1} << (quick & 63) | uint64_t{1} << (quick >> 6 & 63) |
           uint64_t{1} << (quick >> 12 & 63);
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t used_ = 0;
  std::vector<uint64_t> filter_ = std::vector<uint64_t>(size_t{1} << kFilterWordsBits);
};

std::string_view RecordText(const uint8_t* record) {
  return std::string_view(reinterpret_cast<const char*>(record + 1), record[0]);
}

// The hash of `count` line records, blank lines as blank lines however they are stored. Each
// text is taken 8 characters at a time from its record's 80 (those past the text masked off),
// with one multiplication each: most of a large database's taglines are hashed.
uint64_t HashRecords(const uint8_t* records, int64_t count) {
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  uint64_t h = static_cast<uint64_t>(count) * kOdd;
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* record = records + i * kLineRecordSize;
    const size_t length = Comparable(RecordText(record)).size();
    h = (h ^ (length + 1)) * kOdd;
    static_assert(kMaxLineText % 8 == 0);
    for (size_t at = 0; at < length; at += 8) {
      uint64_t word;
      std::memcpy(&word, record + 1 + at, sizeof word);
      if (length - at < 8) word &= (uint64_t{1} << (8 * (length - at))) - 1;
      h = (std::rotl(h, 27) ^ word) * kOdd;
    }
  }
  return Mix(h, 0);
}

// A key far cheaper than the hash, for the filter that most of a large database's taglines do
// not pass: the number of lines, the length of each and the first line's first 16 characters,
// as blank lines compare. Equal taglines have equal keys.
uint64_t QuickKey(const uint8_t* records, int64_t count) {
  // The length of a line as it compares: a blank line (" " or a code 0) is an empty one.
  auto length = [](const uint8_t* record) -> uint64_t {
    return record[0] == 1 && (record[1] == ' ' || record[1] == 0) ? 0 : record[0];
  };
  uint64_t lengths = static_cast<uint64_t>(count);
  for (int64_t i = 0; i < count; ++i) {
    lengths = lengths * 131 + length(records + i * kLineRecordSize);
  }
  // The first 16 characters, read from the record's 80 and those past the text masked off.
  const uint64_t first = length(records);
  uint64_t start[2];
  std::memcpy(start, records + 1, sizeof start);
  if (first < 8) start[0] &= (uint64_t{1} << (8 * first)) - 1;
  if (first < 16) start[1] &= first <= 8 ? 0 : (uint64_t{1} << (8 * (first - 8))) - 1;
  return Mix(Mix(Mix(lengths, start[0]), start[1]), 0);
}

bool SameRecords(const uint8_t* a, const uint8_t* b, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    if (Comparable(RecordText(a + i * kLineRecordSize)) !=
        Comparable(RecordText(b + i * kLineRecordSize))) {
      return false;
    }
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

// The taglines taken from the file, their lines encoded as line records one after the other.
struct Taken {
  std::vector<uint8_t> records;
  struct Tagline {
    int64_t first;  // its first line record
    int16_t count;
  };
  std::vector<Tagline> taglines;
  TaglineHashes hashes;

  const uint8_t* Lines(const Tagline& t) const {
    return records.data() + t.first * kLineRecordSize;
  }
};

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
                    const ImportTake& take) {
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
  // A database file the user may not write is not replaced, though the directory would let the
  // rename through: refused before anything changes.
  for (const std::string* name :
       {&program.names.SourceFile, &program.names.LineFile, &program.names.IndexFile}) {
    std::string cause;
    if (!files.MayWrite(*name, &cause)) {
      throw IoError(kIoAccessDenied, "import", *name,
                    cause + "; a database file may not be written, nothing was imported");
    }
  }
  // No other run compiles, edits or tags from the database while it is read and replaced.
  std::unique_ptr<DirectoryLock> lock = files.LockDirectory(program.run.DatabaseDir.view());
  BringUpToDate(program);

  // The file's taglines, each once. (The database's own are looked for among them below: the
  // file's are usually far fewer, and their table stays small.)
  ImportCounts counts;
  Taken taken;
  // Room for about as many records as a file of 40-character lines needs, set aside but not yet
  // touched: growing by doubling would copy and fault in the block again and again.
  taken.records.reserve(static_cast<size_t>(std::min<uint64_t>(input->Size(), 1 << 28)) * 2 +
                        (1 << 16));
  ReadImportFile(*input, format, counts, [&](std::span<const std::string> lines) {
    const int64_t first = static_cast<int64_t>(taken.records.size() / kLineRecordSize);
    taken.records.resize(taken.records.size() + lines.size() * kLineRecordSize);
    uint8_t* record = taken.records.data() + first * kLineRecordSize;
    for (const std::string& line : lines) {
      // Encoded as EncodeLineRecord encodes a line record, padded with blanks; a blank line is
      // stored as the compiler stores the source text's mark for it.
      const std::string_view text =
          line.empty() ? std::string_view(" ") : std::string_view(line).substr(0, kMaxLineText);
      record[0] = static_cast<uint8_t>(text.size());
      std::memcpy(record + 1, text.data(), text.size());
      std::memset(record + 1 + text.size(), ' ', kMaxLineText - text.size());
      record += kLineRecordSize;
    }
    const uint8_t* out = taken.records.data() + first * kLineRecordSize;
    const auto count = static_cast<int16_t>(lines.size());
    const uint64_t h = HashRecords(out, count);
    const int64_t earlier = taken.hashes.Find(h, [&](int64_t id) {
      const Taken::Tagline& t = taken.taglines[static_cast<size_t>(id)];
      return t.count == count && SameRecords(taken.Lines(t), out, count);
    });
    if (earlier >= 0) {
      ++counts.duplicates;
      taken.records.resize(static_cast<size_t>(first) * kLineRecordSize);
      return;
    }
    taken.hashes.Add(h, QuickKey(out, count), static_cast<int64_t>(taken.taglines.size()));
    taken.taglines.push_back({first, count});
  });
  input.reset();
  if (taken.taglines.empty() && counts.too_long == 0) FatalReport(program, kNoTaglinesToImport);

  // The new taglines for the copy to append. Those equal to one of the database's own are found
  // as the copy passes the database's taglines, before it writes any new one, and left out.
  {
    std::vector<int16_t> line_counts;
    line_counts.reserve(taken.taglines.size());
    for (const Taken::Tagline& t : taken.taglines) line_counts.push_back(t.count);
    std::vector<bool> left_out(taken.taglines.size());
    MadeTaglines made;
    made.lines = taken.records;
    made.line_counts = line_counts;
    made.date = program.console.Today();
    made.left_out = &left_out;
    made.seen = [&](const uint8_t* records, int64_t count) {
      if (!taken.hashes.MayHold(QuickKey(records, count))) return;
      const uint64_t h = HashRecords(records, count);
      const int64_t found = taken.hashes.Find(h, [&](int64_t id) {
        const Taken::Tagline& t = taken.taglines[static_cast<size_t>(id)];
        return t.count == count && SameRecords(taken.Lines(t), records, count);
      });
      if (found >= 0 && !left_out[static_cast<size_t>(found)]) {
        left_out[static_cast<size_t>(found)] = true;
        ++counts.duplicates;
      }
    };
    ScreenCopyProgress progress(program);
    AppendTaglines(program, made, database, base, progress);
    counts.added = static_cast<int64_t>(std::count(left_out.begin(), left_out.end(), false));
  }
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
