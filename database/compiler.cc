// The database compiler: one pass over the source text, one line record per tagline line and
// one index record per tagline, with the progress shown on the screen as it goes.
//
// The compiled files are only ever replaced by a complete compile. Both new files are written
// beside the old ones and put in place at the end, so a refused line, an input/output error or
// a kill leaves the previous line and index files exactly as they were; their last-write times
// are then unchanged too, so the next freshness check still finds them older than the source
// and tries again.
#include "database/compiler.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/freshness.h"
#include "database/kept_counts.h"
#include "database/records.h"
#include "database/text_file.h"
#include "platform/commit_record.h"
#include "platform/directory_listings.h"
#include "platform/huge_page_memory.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

constexpr std::string_view kWorkingLabel = "Working Record: ";
constexpr std::string_view kReadingLabel = "Reading Line # ";
constexpr int kProgressColumn = 25;
constexpr int kWorkingRow = 12;
constexpr int kReadingRow = 13;
// The compiler shows at most this much of a refused line: what a counted string of one length
// byte holds.
constexpr size_t kShownLineMax = 255;

// The two progress lines, each number written over the previous one at its place. A source of
// a million taglines changes them millions of times, far more often than a terminal shows a
// frame, so the numbers are kept here and put on the screen every so many lines and at the end
// (Show). The screen ends up exactly as if every number had been written as it came: writing a
// shorter number over a longer one leaves the longer one's end standing, and the reading line's
// digits are kept by the same rule; the working-record number never decreases, so each one
// covers the one before. The cursor ends at the start of the row below the lines.
class Progress {
 public:
  explicit Progress(ScreenModel& screen) : screen_(screen) {}

  // The numbers shown for the source line just read.
  void Set(int32_t working_record, int32_t reading_line) {
    working_record_ = working_record;
    reading_line_ = reading_line;
  }

  // The reading numbers start again from 1 after this line: its tagline has ended. Within a
  // tagline they only go up, so the last of them covers every place the others were written
  // to, and the digits are worked out once a tagline, from that one, not once a line.
  void EndTagline() { SetReading(reading_line_); }

  // Puts the numbers set so far on the screen (nothing before the first line was read).
  void Show() {
    if (reading_line_ == 0) return;
    SetReading(reading_line_);  // a later number of the same tagline covers it again
    char working[16];
    auto [end, ec] = std::to_chars(working, working + sizeof working, working_record_);
    static_cast<void>(ec);
    ShowLine(kWorkingRow, kWorkingLabel, std::string_view(working, end - working));
    ShowLine(kReadingRow, kReadingLabel, std::string_view(reading_digits_, reading_length_));
    labels_shown_ = true;
  }

 private:
  void SetReading(int32_t line) {
    if (line < 10) {
      reading_digits_[0] = static_cast<char>('0' + line);
      if (reading_length_ == 0) reading_length_ = 1;
      return;
    }
    auto [end, ec] = std::to_chars(reading_digits_, reading_digits_ + sizeof reading_digits_, line);
    static_cast<void>(ec);  // 16 characters hold any 32-bit number
    reading_length_ = std::max(reading_length_, static_cast<int>(end - reading_digits_));
  }

  void ShowLine(int row, std::string_view label, std::string_view digits) {
    if (labels_shown_) {
      screen_.GotoXY(kProgressColumn + static_cast<int>(label.size()), row);
    } else {
      screen_.GotoXY(kProgressColumn, row);
      screen_.Write(label);
    }
    screen_.Write(digits);
    screen_.NewLine();
  }

  ScreenModel& screen_;
  bool labels_shown_ = false;
  int32_t working_record_ = 0;
  int32_t reading_line_ = 0;  // none read yet
  char reading_digits_[16] = {};
  int reading_length_ = 0;  // digits standing on the reading line
};

// Records are encoded straight into a block and written a block at a time, straight to the file
// without passing through its buffer. The writes are whole blocks at offsets that are multiples
// of the block (a record that runs over the end is carried to the front of the next one): the
// page cache then takes each write in a few large pieces, where writes of a record multiple,
// at offsets of no particular alignment, cost it half as much again. A block is small enough
// to stay in the processor's cache while it fills.
//
// Past the first stretch, room on the disk is set aside a stretch ahead of the writes
// (File::Reserve), so the file system finds it once for the stretch rather than block by block
// as the pages come; that took writing the line file of a million taglines from about 40 to
// about 22 ms. A small database's files are left to the file system as before: setting aside
// room and cutting what was not used made a compile of 10,000 taglines a tenth slower. Finish
// cuts what was set aside past the last record.
class RecordBlock {
 public:
  // block_bytes: a multiple of 64 KB.
  // memory: MemoryFor(record_size, block_bytes) bytes, living as long as the block.
  RecordBlock(File& file, size_t record_size, size_t block_bytes, uint8_t* memory)
      : file_(file), block_bytes_(block_bytes), data_(memory), record_size_(record_size) {}
  // The memory a block needs, rounded up to 64 so that the next buffer starts on a cache line.
  static constexpr size_t MemoryFor(size_t record_size, size_t block_bytes) {
    return (block_bytes + record_size + kScratch + 63) & ~size_t{63};
  }
  // Bytes after the record Next gives that its encoder may write scratch into.
  static constexpr size_t kScratch = kMaxLineText;

  uint8_t* Next() {
    if (used_ >= block_bytes_) {
      Write(block_bytes_);
      used_ -= block_bytes_;
      std::memcpy(data_, data_ + block_bytes_, used_);
    }
    uint8_t* record = data_ + used_;
    used_ += record_size_;
    return record;
  }
  // Writes what is left and cuts the room set aside past it.
  void Finish() {
    if (used_ > 0) Write(used_);
    used_ = 0;
    if (reserved_ > kReserveAhead) file_.Truncate();
  }

 private:
  static constexpr uint64_t kReserveAhead = 4 << 20;

  void Write(size_t n) {
    if (file_.Position() + n > reserved_) {
      file_.Reserve(kReserveAhead);
      reserved_ = file_.Position() + kReserveAhead;
    }
    file_.WriteUnbuffered(data_, n);
  }

  File& file_;
  size_t block_bytes_;
  uint8_t* data_;  // not zero-filled: every record is written whole
  size_t record_size_;
  size_t used_ = 0;
  uint64_t reserved_ = kReserveAhead;  // room set aside up to here, or the first stretch
};

// A line record as LineRecord::SetText and EncodeLineRecord make it: the length byte, the
// characters, spaces up to 80. `line` holds at most 80 characters, and the 80 bytes from its
// start can be read (TextReader::kViewSlack): all 80 are copied, then 80 spaces from the end of
// the text on, over whatever followed it. Two copies of a fixed length are a few moves each,
// where a copy of the line's own length, or a blend by its length, costs more than the rest of
// the line's work. The spaces run up to 80 bytes past the record (RecordBlock::kScratch); the
// next record is written over them.
void EncodeLineText(std::string_view line, uint8_t* out) {
  static_assert(TextReader::kViewSlack >= kMaxLineText);
  static constexpr auto kSpaces = [] {
    std::array<char, kMaxLineText> spaces{};
    spaces.fill(' ');
    return spaces;
  }();
  out[0] = static_cast<uint8_t>(line.size());
  std::memcpy(out + 1, line.data(), kMaxLineText);
  std::memcpy(out + 1 + line.size(), kSpaces.data(), kMaxLineText);
}

// The largest source text read mapped: about 100,000 taglines.
constexpr uint64_t kMappedMax = uint64_t{16} << 20;

// Shows the source lines between two looks at the screen.
constexpr int kLinesPerShow = 1024;

// A code 26 ends the source text; whatever follows it is not compiled, but stays in the file
// (the source export copies it into every text it writes). Said once, on row 14, and for a run
// that shows no screen on standard error.
void TellTextAfterEndMark(Program& program, TextReader& source) {
  const int64_t mark = source.EndMarkOffset();
  if (mark < 0 || static_cast<uint64_t>(mark) + 1 >= source.file().Size()) return;
  const std::string where =
      "the end mark (code 26) at line " +
      std::to_string(LineNumberAt(source.file(), static_cast<uint64_t>(mark)));
  program.screen().GotoXY(1, 14);
  WriteReportLine(program.console, "Text after " + where + " was ignored.");
  program.console.Tell("quipster: " + program.files.LinuxPath(program.names.SourceFile).str() +
                       ": text after " + where + " was ignored");
}

}  // namespace

std::string RefusedLinePlace(const FailureReport& failure) {
  if (failure.source_line == 0) return {};
  std::string place = ", line " + std::to_string(failure.source_line);
  if (failure.source_line_bytes > 0) {
    place += " (" + std::to_string(failure.source_line_bytes) + " bytes; a line holds " +
             std::to_string(kMaxLineText) + ")";
  }
  return place;
}

void CompileNewerSource(Program& program) {
  CompileDatabase(program, program.linux_options.any ? OldCounts::kKept : OldCounts::kDropped);
}

void CompileDatabase(Program& program, OldCounts old_counts) {
  ScreenModel& screen = program.screen();
  FileSystem& files = program.files;
  const FileNames& names = program.names;
  // The directory is read once for the names below and the commits and copies killed runs left,
  // up to the two new files' copies (whose names are added to what was read).
  std::optional<ListingScope> listings;
  listings.emplace();
  // A commit a killed run left goes first: its files are what this compile would read or
  // replace. (Most callers hold the directory's lock, which has done it already.)
  CompleteInterruptedCommits(DirectoryOfHostPath(files.HostPathOf(names.IndexFile)));

  for (int row = 9; row <= 14; ++row) {
    screen.GotoXY(1, row);
    screen.ClearToEndOfLine();
  }
  screen.GotoXY(20, 10);
  screen.Write("Creating DataFile: ");
  screen.WriteLine(program.run.DatabaseBase.view());

  auto source_file = files.Open(names.SourceFile, OpenMode::kRead);
  if (!source_file) FatalError(program, FatalCode::kSourceFileNotFound);
  // The text's time as it is read: the new files are dated no earlier (below).
  const std::optional<FileTime> source_time = files.LastWriteTime(names.SourceFile);
  // A text of up to kMappedMax is read where the page cache holds it (platform/mapped_file.h);
  // a larger one through the reader's buffer, so that a compile's memory stays small at any size.
  std::unique_ptr<MappedFile> mapped =
      source_file->MapForReading(kMappedMax, TextReader::kViewSlack);
  TextReader source(std::move(source_file));
  source.SetPurpose("compiled");
  // The blocks of records. A large text's are large: the page cache takes large writes best,
  // and their memory, with the read-ahead, is one huge page (platform/huge_page_memory.h). A
  // mapped text's are small, in fresh pages of the heap: each costs a fault, and the few they
  // are cost less than clearing a huge page.
  const size_t line_block_bytes = mapped ? 64 * 1024 : 256 * 1024;
  const size_t index_block_bytes = 64 * 1024;
  const size_t line_memory = RecordBlock::MemoryFor(kLineRecordSize, line_block_bytes);
  const size_t index_memory = RecordBlock::MemoryFor(kIndexRecordSize, index_block_bytes);
  std::optional<HugePageMemory> huge;
  std::unique_ptr<uint8_t[]> small;
  uint8_t* memory;
  if (mapped) {
    source.ReadFrom(*mapped);
    small.reset(new uint8_t[line_memory + index_memory]);
    memory = small.get();
  } else {
    huge.emplace(line_memory + index_memory + TextReader::kBufferBytes);
    memory = huge->data();
    source.LendBuffer(reinterpret_cast<char*>(memory + line_memory + index_memory));
  }
  // A mapped text that another program cut short, or whose pages failed to read, while it was
  // read: its bytes from there on read as zeros, which are not the text.
  auto check_mapped = [&] {
    if (mapped && (mapped->Lost() || source.file().Size() < mapped->size())) {
      throw IoError(kIoReadPastEnd, "read", source.file().Name(),
                    "the file changed or could not be read while it was compiled");
    }
  };
  KeptCounts kept;
  std::string damage;  // noted once the new files are in place: until then nothing is lost
  if (old_counts == OldCounts::kKept) kept = KeptCounts::Read(program, &damage);
  const bool keeping = !kept.empty();
  TaglineDigest digest;
  // The replacements remove their half-written files again if anything below ends the run.
  std::string cause;
  std::unique_ptr<FileReplacement> line_file = files.BeginReplace(names.LineFile, nullptr, &cause);
  if (!line_file) FatalErrorWithLinuxCause(program, FatalCode::kCreatingDataFile, cause);
  std::unique_ptr<FileReplacement> index_file =
      files.BeginReplace(names.IndexFile, nullptr, &cause);
  listings.reset();
  if (!index_file) FatalErrorWithLinuxCause(program, FatalCode::kCreatingIndexFile, cause);
  File& lines = line_file->file();
  File& index = index_file->file();

  const CalendarDate today = program.console.Today();
  int64_t lines_written = 0;
  int64_t records_written = 0;
  int32_t collected = 0;
  int32_t working_record = 0;
  Progress progress(screen);
  // The index's records are a fifth of the lines' size: a block of 64 KB writes them as well as
  // a larger one, and a small compile touches fewer new pages of memory for it.
  RecordBlock line_block(lines, kLineRecordSize, line_block_bytes, memory);
  RecordBlock index_block(index, kIndexRecordSize, index_block_bytes, memory + line_memory);
  const uint8_t* last_line = nullptr;
  uint32_t last_first = 0;
  uint16_t last_count = 0;

  // Every index record is this one with its first line and line count filled in.
  IndexRecord& record = program.IndexBuffer;
  record.FirstLine = 0;
  record.LineCount = 0;
  record.UseCount = 0;
  record.DateAdded = today;
  uint8_t index_template[kIndexRecordSize];
  EncodeIndexRecord(record, index_template);

  // `old`: the date and count kept from the old index (its last 12 bytes), or null.
  auto write_index = [&](uint32_t first, uint16_t count, const uint8_t* old) {
    uint8_t* out = index_block.Next();
    std::memcpy(out, index_template, kIndexRecordSize);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(first >> (8 * i));
    out[4] = static_cast<uint8_t>(count);
    out[5] = static_cast<uint8_t>(count >> 8);
    if (old != nullptr) std::memcpy(out + 6, old, 12);
  };
  // A compile that keeps counts writes the index once every tagline is paired, from their line
  // counts.
  std::vector<uint16_t> line_counts;
  // Closes the tagline of the `collected` lines just written.
  auto close_tagline = [&] {
    const auto first = static_cast<uint32_t>(lines_written - collected);
    const auto count = static_cast<uint16_t>(collected);
    if (keeping) {
      kept.Add(digest);
      digest.Reset();
      line_counts.push_back(count);
    } else {
      write_index(first, count, nullptr);
    }
    last_first = first;
    last_count = count;
    progress.EndTagline();
    ++records_written;
    working_record = static_cast<int32_t>(records_written - 1);
    collected = 0;
  };
  // Names the line just read as the one refused: every line read so far wrote a line record or,
  // empty, an index record.
  auto note_line = [&] { program.failure.source_line = lines_written + records_written + 1; };
  program.failure.source_line = 0;
  program.failure.source_line_bytes = 0;
  try {
    int until_show = 1;  // the first line is shown at once
    source.ForEachLineView([&](std::string_view line) {
      progress.Set(working_record, collected + 1);
      if (--until_show == 0) {
        progress.Show();
        program.console.Refresh();  // the loop never waits, so the terminal is told when to show
        until_show = kLinesPerShow;
      }
      if (line.empty()) {
        close_tagline();
        return;
      }
      if (line.size() > kMaxLineText) {
        check_mapped();  // the zeros of lost pages make no line end
        note_line();
        program.failure.source_line_bytes = static_cast<int64_t>(line.size());
        progress.Show();
        screen.GotoXY(1, 15);
        screen.WriteLine(line.substr(0, kShownLineMax));
        screen.GotoXY(1, 18);
        screen.ClearToEndOfLine();
        // The screen keeps its own message; the line and its length follow the last screen.
        std::string told(FatalErrorMessage(FatalCode::kSourceLineTooLong));
        if (told.back() == '.') told.pop_back();
        program.console.KeepWhole("quipster: " + told + ": " +
                                  program.files.LinuxPath(program.names.SourceFile).str() +
                                  RefusedLinePlace(program.failure));
        FatalError(program, FatalCode::kSourceLineTooLong);
      }
      // LineCount is a 16-bit field: a longer tagline cannot be stored, and wrapping the count
      // would lose its lines.
      if (collected == INT16_MAX) {
        note_line();
        progress.Show();
        FatalReport(program, kTaglineTooLong);
      }
      uint8_t* out = line_block.Next();
      // A single code 0 is a blank line inside a tagline.
      static constexpr char kBlankLine[TextReader::kViewSlack] = {' '};
      const std::string_view stored =
          line.size() == 1 && line[0] == '\0' ? std::string_view(kBlankLine, 1) : line;
      EncodeLineText(stored, out);
      if (keeping) digest.AddLine(stored.size(), reinterpret_cast<const uint8_t*>(stored.data()));
      last_line = out;
      ++lines_written;
      ++collected;
    });
    check_mapped();
    if (collected > 0) close_tagline();
    progress.Show();
    if (keeping) {
      kept.Pair();
      uint32_t first = 0;
      for (size_t t = 0; t < line_counts.size(); ++t) {
        write_index(first, line_counts[t], kept.For(static_cast<uint32_t>(t)));
        first += line_counts[t];
      }
    }
    line_block.Finish();
    index_block.Finish();
  } catch (const IoError&) {
    progress.Show();
    throw;
  }
  TellTextAfterEndMark(program, source);
  // The shared buffers hold the last records written, as if each had passed through them.
  if (last_line != nullptr) program.LineBuffer = DecodeLineRecord(last_line);
  record.FirstLine = static_cast<int32_t>(last_first);
  record.LineCount = static_cast<int16_t>(last_count);

  // Putting the two new files in place. Each rename alone is atomic, but a kill can fall
  // between the two, and an old index beside a new line file would point at the wrong lines or
  // past the end of the file: the output would insert a wrong tagline or fail, and the editor
  // could save that mix back over the source text. The freshness check alone does not catch it:
  // after a forced compile the source need not be newer than the old index. So the old index is
  // removed first, after both new files are written out: from then until the new index is in place
  // there is no index, which the freshness check answers with a fresh compile. Nothing is lost
  // that this compile was not replacing anyway (the use counts and dates start afresh), and the
  // line file goes in before the index, so an index never describes a line file older than
  // itself. Write failures all come before the removal and leave both old files untouched.
  //
  // The new files are not forced to the disk before they go in place: they are rebuilt from the
  // source text whenever needed, and the wait would double the time of a large compile. A kill
  // cannot tear them (the renames see to that); only a power failure in the seconds after a
  // compile could leave them short, and /M rebuilds them.
  //
  // The steps need no commit record: every moment between them leaves the old pair, no index or
  // the new pair, and a failed step (an input/output error) or a kill leaves no index at worst,
  // which the next run compiles again, as it would have to after the record's completion only
  // one step later. The record would cost a file created, written, renamed and removed (about
  // a twentieth of a small compile's time) to spare that next run a compile after a rare kill.
  // The copies stay noted for the termination signal until each is in place, so a signal
  // between the steps removes what is not in place yet (the result: no index).
  line_file->Finish(Durability::kNone);
  index_file->Finish(Durability::kNone);
  int remove_error = 0;
  if (!index_file->RemoveOld(&remove_error)) {
    throw IoError(remove_error, "delete", index_file->TargetName(), "cannot remove the old index");
  }
  line_file->PutInPlace();
  index_file->PutInPlace();
  if (!damage.empty())
    program.console.Note("quipster: the use counts start again from 0: " + damage);
  source.Close();
  // A source text dated ahead of the clock (copied from a machine whose clock runs fast, or a
  // clock set back) would otherwise stay newer than what was just made from it, and every run
  // would compile it again and reset every use count.
  LeaveCompiledFresh(program, source_time);
}

}  // namespace quipster
