// The import of a collection of taglines: the file read and converted entry by entry, the
// entries already in the database (or taken earlier from the file) left out, and the rest added
// at the end of the database by the merge's copy, which puts the new line, index and source
// files in place whole.
//
// The file's taglines are kept in memory compactly, as the texts of their lines one after the
// other with a length byte for each line, and the copy encodes them as line records when it
// writes them after the database's own: nothing is written before the new files. The database's
// taglines are compared with them as the copy passes them for the source text, so that the
// database is read once.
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
#include "database/text_file.h"
#include "platform/entry_kind.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

constexpr size_t kWidth = kMaxLineText;
constexpr int kTabStop = 8;
// A line of the file longer than this is not kept whole: it would make far more lines than a
// tagline may have, and it keeps the memory an import needs bounded whatever the file holds.
constexpr size_t kLongestLine = 1 << 20;

bool IsBlank(char c) { return c == ' '; }

// `line` with its tabs turned into blanks up to the next multiple of 8, into `out` (kept from
// line to line, so that a file full of tabs costs no allocation for each), followed by
// kMadeTextSlack bytes that are not part of it: a line is read in whole words. Returns the
// expanded line.
std::string_view ExpandTabs(std::string_view line, std::string& out) {
  // Room for the most the line can become; the string only grows, so that it is not filled
  // again for every line.
  const size_t most = line.size() * kTabStop + kMadeTextSlack;
  if (out.size() < most) out.resize(most);
  char* const start = out.data();
  char* to = start;
  for (;;) {
    const size_t tab = line.find('\t');
    const size_t stretch = std::min(tab, line.size());
    std::memcpy(to, line.data(), stretch);
    to += stretch;
    if (tab == std::string_view::npos) break;
    const size_t blanks = kTabStop - static_cast<size_t>(to - start) % kTabStop;
    std::memset(to, ' ', blanks);
    to += blanks;
    line.remove_prefix(tab + 1);
  }
  std::memset(to, 0, kMadeTextSlack);
  return std::string_view(start, static_cast<size_t>(to - start));
}

// Whether `line` holds a tab, 16 characters at a time (it has 16 readable bytes past its end):
// most lines are short and have none, and a search call costs more than its search.
bool HasTab(std::string_view line) {
  using Bytes16 = char __attribute__((vector_size(16)));
  const Bytes16 tabs = Bytes16{} + '\t';
  for (size_t at = 0; at < line.size(); at += 16) {
    Bytes16 chunk;
    std::memcpy(&chunk, line.data() + at, sizeof chunk);
    const Bytes16 found = chunk == tabs;
    uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    const size_t left = line.size() - at;
    if (left < 16) {
      // Only the line's own characters count.
      const unsigned __int128 keep = (static_cast<unsigned __int128>(1) << (8 * left)) - 1;
      const auto both = (static_cast<unsigned __int128>(halves[1]) << 64 | halves[0]) & keep;
      return both != 0;
    }
    if ((halves[0] | halves[1]) != 0) return true;
  }
  return false;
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
  if (HasTab(line)) {
    line = ExpandTabs(line, expanded);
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

// The converted lines of entries, one after the other: their texts in one block, without line
// ends, and each line's length (0 for a blank line). Past the texts' end at least
// kMadeTextSlack bytes can always be read, so that a line is hashed and copied in whole words;
// the block is not zero-filled, so that only what holds texts is ever touched.
class LineStore {
 public:
  void Reserve(size_t bytes, size_t lines) {
    Grow(bytes);
    lengths_.reserve(lines);
  }
  // `line`: at most kMaxLineText characters, with kMaxLineText readable bytes from its start
  // (copied whole, a fixed size that costs less than the line's own).
  void Put(std::string_view line) {
    if (used_ + line.size() + kMadeTextSlack > capacity_) Grow(2 * (used_ + line.size()));
    if (!line.empty()) std::memcpy(text_.get() + used_, line.data(), kMaxLineText);
    used_ += line.size();
    lengths_.push_back(static_cast<uint8_t>(line.size()));
  }
  size_t Lines() const { return lengths_.size(); }
  size_t Bytes() const { return used_; }
  // Back to what it held at an earlier Lines() and Bytes().
  void Cut(size_t lines, size_t bytes) {
    lengths_.resize(lines);
    used_ = bytes;
  }
  const char* Text(size_t at) const { return text_.get() + at; }
  uint8_t Length(size_t line) const { return lengths_[line]; }
  std::span<const uint8_t> Lengths() const { return lengths_; }
  // The bytes after the texts, up to the slack, set to zero: what a hash of a line reads past
  // its end is masked off, but is read, and so must be written.
  void ClearSlack() { std::memset(text_.get() + used_, 0, kMadeTextSlack); }

 private:
  void Grow(size_t bytes) {
    const size_t capacity = std::max(bytes, size_t{1} << 16) + kMadeTextSlack;
    if (capacity <= capacity_) return;
    std::unique_ptr<char[]> text(new char[capacity]);
    if (used_ > 0) std::memcpy(text.get(), text_.get(), used_);
    text_ = std::move(text);
    capacity_ = capacity;
  }
  std::unique_ptr<char[]> text_;
  size_t used_ = 0, capacity_ = 0;
  std::vector<uint8_t> lengths_;
};

// One entry in a LineStore: its first line, its first character, its number of lines.
struct StoredEntry {
  size_t first_line;
  size_t text_at;
  int16_t count;
};

// The lines of a stored entry, one at a time, as (text, length); a blank line has length 0.
class StoredLines {
 public:
  StoredLines(const LineStore& store, const StoredEntry& entry)
      : store_(store), line_(entry.first_line), at_(entry.text_at) {}
  std::string_view Next() {
    const uint8_t length = store_.Length(line_++);
    const std::string_view text(store_.Text(at_), length);
    at_ += length;
    return text;
  }

 private:
  const LineStore& store_;
  size_t line_, at_;
};

// Collects the lines of one entry into a LineStore and hands it on when it holds a line with
// anything in it and no more than kImportMaxLines lines; `take` gets each such entry and may cut
// the store back to before it. Any other entry is cut off the store again.
template <typename Take>
class EntryBuilder {
 public:
  EntryBuilder(ImportCounts& counts, LineStore& store, Take& take)
      : counts_(counts), store_(store), take_(take) {
    Begin();
  }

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
    if (used_ == before + 1 && store_.Length(store_.Lines() - 1) == 0) {
      ++blank_lines_;
    } else {
      has_text_ = true;
    }
  }
  bool HasLines() const { return used_ > 0 || too_long_; }

  void End() {
    if (!has_text_ && !too_long_) {
      ++counts_.empty;
      store_.Cut(first_line_, text_at_);
    } else if (too_long_) {
      ++counts_.too_long;
      store_.Cut(first_line_, text_at_);
    } else {
      counts_.blank_lines += blank_lines_;
      take_(StoredEntry{first_line_, text_at_, static_cast<int16_t>(used_)});
    }
    Begin();
  }

 private:
  void Begin() {
    first_line_ = store_.Lines();
    text_at_ = store_.Bytes();
    used_ = 0;
    has_text_ = false;
    too_long_ = false;
    blank_lines_ = 0;
  }
  void Put(std::string_view line) {
    // Far beyond what may be taken: no need to keep them.
    if (used_ == kImportMaxLines) {
      too_long_ = true;
      return;
    }
    store_.Put(line);
    ++used_;
  }

  ImportCounts& counts_;
  LineStore& store_;
  Take& take_;
  std::string expanded_;  // a line with its tabs expanded
  size_t first_line_ = 0, text_at_ = 0;
  size_t used_ = 0;
  bool has_text_ = false;
  bool too_long_ = false;
  int64_t blank_lines_ = 0;
};

// `text` followed by kMadeTextSlack readable bytes that are not part of it, as a line of the
// reader's buffer is.
std::string_view WithSlack(std::string& text) {
  const size_t length = text.size();
  text.append(kMadeTextSlack, '\0');
  return std::string_view(text.data(), length);
}

// The lines of the file, given whole to `on_line(line, overlong)`: a line longer than a piece
// of the reader's is put together (only its first kLongestLine characters; `overlong` tells
// that it went on past them). Every line has kMadeTextSlack readable bytes after it.
template <typename OnLine>
void ForEachFileLine(TextReader& reader, OnLine on_line) {
  std::string joined;
  bool joining = false, overlong = false;
  reader.ForEachLineView([&](std::string_view piece) {
    if (!joining && !reader.LineGoesOn()) {
      on_line(piece, false);
      return;
    }
    if (!joining) {
      joining = true;
      joined.clear();
      overlong = false;
    }
    const size_t room = kLongestLine - joined.size();
    if (piece.size() > room) overlong = true;
    joined.append(piece.substr(0, room));
    if (!reader.LineGoesOn()) {
      joining = false;
      on_line(WithSlack(joined), overlong);
    }
  });
  // A text that ends inside a long line (its last piece full) ends that line too.
  if (joining) on_line(WithSlack(joined), overlong);
}

ImportFormat DetectFormat(TextReader& reader) {
  bool empty_line = false;
  std::string_view line;
  bool piece_of_long_line = false;  // the rest of a long line is not a line of its own
  while (reader.ReadLineView(line)) {
    if (!piece_of_long_line) {
      if (line == "%") return ImportFormat::kFortune;
      if (line.empty()) empty_line = true;
    }
    piece_of_long_line = reader.LineGoesOn();
  }
  return empty_line ? ImportFormat::kQuipster : ImportFormat::kLines;
}

// Reads the entries of the file into `store`, handing each to `take` (ReadImportFile).
template <typename Take>
void ReadEntries(TextReader& reader, std::optional<ImportFormat> format, ImportCounts& counts,
                 LineStore& store, Take take) {
  // A code 26 in a file to import is a DOS end mark, most often of one of several files put
  // together (cat a.fortune b.fortune): the taglines after it are read too, the marks left out.
  reader.PassEndMarks();
  reader.SetPurpose("imported");
  counts.format = format ? *format : DetectFormat(reader);
  reader.Rewind();

  EntryBuilder<Take> entry(counts, store, take);
  switch (counts.format) {
    case ImportFormat::kFortune: {
      // The text before the first "%" and after the last one is an entry only when it has lines;
      // between two of them even an entry of no lines counts as an empty one.
      bool after_delimiter = false;
      ForEachFileLine(reader, [&](std::string_view line, bool overlong) {
        if (line == "%") {
          if (entry.HasLines() || after_delimiter) entry.End();
          after_delimiter = true;
          return;
        }
        entry.Add(line, overlong);
      });
      if (entry.HasLines()) entry.End();
      break;
    }
    case ImportFormat::kLines:
      ForEachFileLine(reader, [&](std::string_view line, bool overlong) {
        if (line.empty()) return;
        entry.Add(line, overlong);
        entry.End();
      });
      break;
    case ImportFormat::kQuipster:
      // As the compiler reads a source text: every empty line ends a tagline, even one of no
      // lines (which is an empty entry here).
      ForEachFileLine(reader, [&](std::string_view line, bool overlong) {
        if (line.empty()) {
          entry.End();
          return;
        }
        // A line of blanks is a line of the tagline, which dropping them must not make its end.
        if (line.find_first_not_of(' ') == std::string_view::npos) {
          ++counts.blanks_dropped;
          entry.Add(std::string_view("\0", 1), false);
          return;
        }
        entry.Add(line, overlong);
      });
      if (entry.HasLines()) entry.End();
      break;
  }
  counts.end_marks = reader.EndMarksPassed();
}

// ---- The database side ----

// A tagline's lines for comparing: a stored blank line (the compiler's single blank, the
// editor's empty line, or a code 0 kept as it was read) is "", as a blank line of the file is
// stored.
std::string_view Comparable(std::string_view stored) {
  // (Empty where it is, so that what follows it can still be read as it is for any line.)
  return stored == " " || stored == std::string_view("\0", 1) ? stored.substr(0, 0) : stored;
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
    const auto key = static_cast<uint32_t>(h);
    for (size_t i = key & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.id == 0) return -1;
      if (slot.key == key && same(int64_t{slot.id} - 1)) return int64_t{slot.id} - 1;
    }
  }
  // The same, and when there is none, adds tagline `id` under `h` and returns -1: one walk
  // through the table for the file's taglines, which are all looked for and almost all added.
  template <typename Same>
  int64_t FindOrAdd(uint64_t h, int64_t id, Same same) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const auto key = static_cast<uint32_t>(h);
    for (size_t i = key & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.id == 0) {
        slot = {key, static_cast<uint32_t>(id + 1)};
        ++used_;
        return -1;
      }
      if (slot.key == key && same(int64_t{slot.id} - 1)) return int64_t{slot.id} - 1;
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
  // Puts a tagline's quick key in the filter. (Made only when there are taglines to look for:
  // an import into an empty database needs neither the keys nor the filter's 256 KB.)
  void AddToFilter(uint64_t quick) {
    if (filter_.empty()) filter_.resize(size_t{1} << kFilterWordsBits);
    filter_[quick >> (64 - kFilterWordsBits)] |= FilterBits(quick);
  }

 private:
  // The low 32 bits of a tagline's hash, which also place it in the table, and its number plus
  // 1 (0 for a free slot): a database's lines are numbered in 32 bits, so are its taglines. Two
  // taglines of the same 32 bits are told apart by their lines.
  struct Slot {
    uint32_t key = 0;
    uint32_t id = 0;
  };
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.id == 0) continue;
      size_t i = slot.key & mask_;
      while (slots_[i].id != 0) i = (i + 1) & mask_;
      slots_[i] = slot;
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
  std::vector<uint64_t> filter_;
};

std::string_view RecordText(const uint8_t* record) {
  return std::string_view(reinterpret_cast<const char*>(record + 1), record[0]);
}

// The lines of line records, one at a time, as they compare (Comparable).
class RecordLines {
 public:
  explicit RecordLines(const uint8_t* records) : record_(records) {}
  std::string_view Next() {
    const std::string_view text = Comparable(RecordText(record_));
    record_ += kLineRecordSize;
    return text;
  }

 private:
  const uint8_t* record_;
};

// The hash of a tagline of `count` lines of the given lengths (a blank line's is 0) whose texts
// are `text`, one after the other: the lengths first, then the texts 8 characters at a time with
// one multiplication each (those past the end masked off; at least 8 bytes past it can be read).
uint64_t HashTagline(const uint8_t* lengths, int64_t count, const char* text) {
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  uint64_t h = static_cast<uint64_t>(count) * kOdd;
  size_t bytes = 0;
  for (int64_t i = 0; i < count; ++i) {
    h = (h ^ (lengths[i] + 1u)) * kOdd;
    bytes += lengths[i];
  }
  for (size_t at = 0; at < bytes; at += 8) {
    uint64_t word;
    std::memcpy(&word, text + at, sizeof word);
    if (bytes - at < 8) word &= (uint64_t{1} << (8 * (bytes - at))) - 1;
    h = (std::rotl(h, 27) ^ word) * kOdd;
  }
  return Mix(h, 0);
}

// A stored entry's hash: its texts lie one after the other in the store already.
uint64_t HashStored(const LineStore& store, const StoredEntry& entry) {
  return HashTagline(store.Lengths().data() + entry.first_line, entry.count,
                     store.Text(entry.text_at));
}

// The hash of `count` line records, their texts as they compare gathered first (only the few
// of a database's taglines that pass the filter are hashed).
class RecordHasher {
 public:
  uint64_t operator()(const uint8_t* records, int64_t count) {
    lengths_.resize(static_cast<size_t>(count));
    text_.resize(static_cast<size_t>(count) * kMaxLineText + 8);
    char* to = text_.data();
    RecordLines lines(records);
    for (int64_t i = 0; i < count; ++i) {
      const std::string_view line = lines.Next();
      lengths_[static_cast<size_t>(i)] = static_cast<uint8_t>(line.size());
      std::memcpy(to, line.data(), line.size());
      to += line.size();
    }
    return HashTagline(lengths_.data(), count, text_.data());
  }

 private:
  std::vector<uint8_t> lengths_;
  std::vector<char> text_;
};

// A key far cheaper than the hash, for the filter that most of a large database's taglines do
// not pass: the number of lines, the length of each and the first line's first 16 characters,
// as blank lines compare. Equal taglines have equal keys.
template <typename Lines>
uint64_t QuickKey(Lines lines, int64_t count) {
  const std::string_view first = lines.Next();
  uint64_t lengths = static_cast<uint64_t>(count) * 131 + first.size();
  for (int64_t i = 1; i < count; ++i) lengths = lengths * 131 + lines.Next().size();
  // The first 16 characters, those past the text masked off.
  const size_t length = first.size();
  uint64_t start[2];
  std::memcpy(start, first.data(), sizeof start);
  if (length < 8) start[0] &= (uint64_t{1} << (8 * length)) - 1;
  if (length < 16) start[1] &= length <= 8 ? 0 : (uint64_t{1} << (8 * (length - 8))) - 1;
  return Mix(Mix(Mix(lengths, start[0]), start[1]), 0);
}

template <typename A, typename B>
bool SameLines(A a, B b, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    if (a.Next() != b.Next()) return false;
  }
  return true;
}

void BringUpToDate(Program& program) {
  if (program.files.Exists(program.names.SourceFile) && SourceIsNewer(program)) {
    CompileNewerSource(program);
  }
}

// The taglines taken from the file, their lines one after the other in a LineStore.
struct Taken {
  LineStore store;
  std::vector<StoredEntry> taglines;
  TaglineHashes hashes;

  StoredLines Lines(const StoredEntry& t) const { return StoredLines(store, t); }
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

void ReadImportFile(std::unique_ptr<File> file, std::optional<ImportFormat> format,
                    ImportCounts& counts, const ImportTake& take) {
  TextReader reader(std::move(file));
  LineStore store;
  std::vector<std::string> lines;
  ReadEntries(reader, format, counts, store, [&](const StoredEntry& entry) {
    lines.resize(static_cast<size_t>(entry.count));
    StoredLines stored(store, entry);
    for (std::string& line : lines) line.assign(stored.Next());
    take(lines);
    store.Cut(0, 0);
  });
}

ImportCounts ImportTaglines(Program& program, std::string_view file,
                            std::optional<ImportFormat> format) {
  FileSystem& files = program.files;
  // The file first: one that cannot be read changes nothing, not even by a compile.
  int error = 0;
  std::unique_ptr<File> input = files.Open(file, OpenMode::kRead, &error);
  if (!input) {
    throw IoError(error, "open", std::string(file), ReadOpenFailure(files.HostPathOf(file), error));
  }
  return ImportTaglines(program, std::move(input), format);
}

ImportCounts ImportTaglines(Program& program, std::unique_ptr<File> input,
                            std::optional<ImportFormat> format) {
  FileSystem& files = program.files;
  // A source text the database does not have yet is written as the file's lines end.
  const LineEnds file_ends = LineEndsOf(*input);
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
  // Room for twice as many characters as the file holds (tabs expanded make more) and about as
  // many lines, set aside but not yet touched: growing by doubling would copy and fault in the
  // block again.
  const auto size = static_cast<size_t>(std::min<uint64_t>(input->Size(), 1 << 28));
  taken.store.Reserve(2 * size, size / 16 + 1024);
  taken.taglines.reserve(size / 64 + 1024);
  TextReader reader(std::move(input));
  ReadEntries(reader, format, counts, taken.store, [&](const StoredEntry& entry) {
    taken.store.ClearSlack();
    const uint64_t h = HashStored(taken.store, entry);
    const int64_t earlier =
        taken.hashes.FindOrAdd(h, static_cast<int64_t>(taken.taglines.size()), [&](int64_t id) {
          const StoredEntry& t = taken.taglines[static_cast<size_t>(id)];
          return t.count == entry.count &&
                 SameLines(taken.Lines(t), taken.Lines(entry), entry.count);
        });
    if (earlier >= 0) {
      ++counts.duplicates;
      taken.store.Cut(entry.first_line, entry.text_at);
      return;
    }
    taken.taglines.push_back(entry);
  });
  reader.Close();
  if (taken.taglines.empty() && counts.too_long == 0) FatalReport(program, kNoTaglinesToImport);

  // The new taglines for the copy to append. Those equal to one of the database's own are found
  // as the copy passes the database's taglines, before it writes any new one, and left out.
  {
    taken.store.ClearSlack();
    std::vector<int16_t> line_counts;
    line_counts.reserve(taken.taglines.size());
    for (const StoredEntry& t : taken.taglines) line_counts.push_back(t.count);
    std::vector<bool> left_out(taken.taglines.size());
    MadeTaglines made;
    made.text = std::string_view(taken.store.Text(0), taken.store.Bytes());
    made.line_lengths = taken.store.Lengths();
    made.line_counts = line_counts;
    made.date = program.console.Today();
    made.new_text_ends = file_ends;
    made.left_out = &left_out;
    bool filter_made = false;
    RecordHasher hash_records;
    made.seen = [&](const uint8_t* records, int64_t count) {
      if (!filter_made) {
        for (const StoredEntry& t : taken.taglines) {
          taken.hashes.AddToFilter(QuickKey(taken.Lines(t), t.count));
        }
        filter_made = true;
      }
      if (!taken.hashes.MayHold(QuickKey(RecordLines(records), count))) return;
      const uint64_t h = hash_records(records, count);
      const int64_t found = taken.hashes.Find(h, [&](int64_t id) {
        const StoredEntry& t = taken.taglines[static_cast<size_t>(id)];
        return t.count == count && SameLines(taken.Lines(t), RecordLines(records), count);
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
         n(c.blank_lines, "blank line", "blank lines") + " kept" +
         (c.end_marks == 0
              ? ""
              : "; " + n(c.end_marks, "end mark (code 26)", "end marks (code 26)") + " left out");
}

}  // namespace quipster
