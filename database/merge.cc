// The merge of two databases into a third.
//
// The destination is never half merged. Its new line and index files are written beside the old
// ones: first its own taglines, then each source's in turn, packed one after the other as the
// compiler lays them out. Only when every source is copied do they go in place, as one commit
// whose record the next run completes after a kill; the line file goes first, and its old lines
// keep their places in the new one, so the old index beside the new line file (the moment
// between the two renames) still describes exactly the old taglines. The sources are deleted,
// when asked, only after the destination is complete and its source text written.
//
// The merge writes the destination's source text in the same pass, as the source export would
// write it from the finished files, and puts it in place after them.
#include "database/merge.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "database/compiler.h"
#include "database/database_names.h"
#include "database/freshness.h"
#include "database/record_file.h"
#include "database/tagline_walk.h"
#include "database/text_file.h"
#include "platform/commit_record.h"
#include "platform/dos_paths.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

// The extensions the compiler gives new files; existing files are found whatever their case.
constexpr std::string_view kSourceExtension = ".txt";
constexpr std::string_view kLineExtension = ".dta";
constexpr std::string_view kIndexExtension = ".idx";

std::string FileOf(std::string_view database, std::string_view extension) {
  return std::string(database) + std::string(extension);
}

bool Absent(int error) { return error == kIoFileNotFound || error == kIoPathNotFound; }

RecordFile OpenSource(Program& program, const std::string& name, size_t record_size) {
  std::unique_ptr<File> file = program.files.Open(name, OpenMode::kRead);
  if (!file) FatalError(program, FatalCode::kSourceFileNotFound);
  return RecordFile(std::move(file), record_size);
}

// Index records encoded into a block and written a block at a time, large enough for the file to
// take it without copying it into its own buffer.
class IndexOutput {
 public:
  explicit IndexOutput(File& file)
      : file_(file), block_(new uint8_t[kRecords * kIndexRecordSize]) {}
  void Put(const IndexRecord& record) {
    if (used_ == kRecords) Flush();
    EncodeIndexRecord(record, block_.get() + used_ * kIndexRecordSize);
    ++used_;
  }
  void Flush() {
    file_.Write(block_.get(), used_ * kIndexRecordSize);
    used_ = 0;
  }

 private:
  static constexpr size_t kRecords = 4096;
  File& file_;
  std::unique_ptr<uint8_t[]> block_;
  size_t used_ = 0;
};

// The destination's new line file is numbered by the int32 FirstLine: `more` lines after its
// first `next` must not go past the last number one can hold.
void CheckLineRoom(const std::string& name, int64_t next, int64_t more) {
  if (next + more <= INT32_MAX) return;
  throw IoError(kIoWriteFailed, "merge", name,
                "more lines than a line file can number; the destination was left as it was");
}

// Every line a source's taglines name, all told (a line named twice counts twice): what the copy
// appends to the destination. Read from the index ahead of the copy, `block` at a time, and the
// index left at its start.
int64_t LinesNamed(RecordFile& index, std::vector<uint8_t>& block) {
  const int64_t per_block = static_cast<int64_t>(block.size() / kIndexRecordSize);
  int64_t named = 0;
  index.Seek(0);
  for (int64_t done = 0; done < index.Count();) {
    const int64_t n = std::min(index.Count() - done, per_block);
    index.file().ReadExact(block.data(), static_cast<size_t>(n * kIndexRecordSize));
    for (int64_t i = 0; i < n; ++i) {
      // LineCount alone, the little-endian int16 at byte 4 of the record (database/records.h):
      // nothing else is needed here. A negative count is refused when the copy reads the record;
      // until then it names none.
      const uint8_t* count = block.data() + i * kIndexRecordSize + 4;
      named += std::max<int16_t>(static_cast<int16_t>(count[0] | count[1] << 8), 0);
    }
    done += n;
  }
  index.Seek(0);
  return named;
}

// One past the last line any of a destination's taglines uses (0 for none): where the lines
// appended after them begin. Read from the index `block` at a time, the index left at its start.
// A record with a count or first line below 0 is refused when the copy reads it; until then it
// uses none.
int64_t LinesUsed(RecordFile& index, std::vector<uint8_t>& block) {
  const int64_t per_block = static_cast<int64_t>(block.size() / kIndexRecordSize);
  int64_t used = 0;
  index.Seek(0);
  for (int64_t done = 0; done < index.Count();) {
    const int64_t n = std::min(index.Count() - done, per_block);
    index.file().ReadExact(block.data(), static_cast<size_t>(n * kIndexRecordSize));
    for (int64_t i = 0; i < n; ++i) {
      // FirstLine (int32 at byte 0) and LineCount (int16 at byte 4), little-endian.
      const uint8_t* at = block.data() + i * kIndexRecordSize;
      const auto first = static_cast<int32_t>(uint32_t{at[0]} | uint32_t{at[1]} << 8 |
                                              uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24);
      const auto count = static_cast<int16_t>(at[4] | at[5] << 8);
      if (first >= 0 && count > 0) used = std::max<int64_t>(used, int64_t{first} + count);
    }
    done += n;
  }
  index.Seek(0);
  return used;
}

// A tagline whose lines are not all in its line file is refused before anything is read for it.
constexpr LinesPastEndReport kLinesPastEnd{"merge", "", "; the destination was left as it was"};

// Makes `database` the one the file names and the compiler's heading speak of.
void NameDatabase(Program& program, std::string_view database) {
  program.run.DatabaseName = database;
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
}

// Brings a database up to date as every reader of one does: compiled again when it has a source
// text written after its compiled files (or none of those). Without a source text its compiled
// files are what it holds. Otherwise a destination's uncompiled taglines would be written over by
// its export, and a source destroyed after the merge would take its uncompiled edits with it.
void BringUpToDate(Program& program, std::string_view database) {
  const RunState run = program.run;
  const FileNames names = program.names;
  NameDatabase(program, database);
  if (program.files.Exists(program.names.SourceFile) && SourceIsNewer(program)) {
    CompileNewerSource(program);
  }
  program.run = run;
  program.names = names;
}

// The destination's source text, when the copy writes it too: one paragraph per index record in
// index order, exactly as the source export writes it from the finished files, its progress told as
// the export shows it. Written in the same pass it costs no second reading of the destination.
struct SourceText {
  std::string heading;   // "Saving Source in: " and the base name
  bool durable = false;  // forced to the disk with the compiled files
  // Databases destroyed when the merge is done: their files are deleted in the same commit, so
  // that a kill never leaves one half deleted or gone beside an unfinished destination.
  std::vector<std::string> destroyed;
  // The database it is made from first (A), whose line ends a new text takes.
  std::string made_from;
  // A new text's line ends when A has no text either.
  LineEnds if_none = LineEnds::kCrLf;
};

// The line ends of C's new source text: those of the text it replaces, or, when C has none, of
// A's, which it is made from first; `if_none` when neither has one.
LineEnds MergedLineEnds(Program& program, std::string_view a, std::string_view c,
                        LineEnds if_none) {
  if (std::unique_ptr<File> text =
          program.files.Open(FileOf(c, kSourceExtension), OpenMode::kRead)) {
    return LineEndsOf(*text);
  }
  return LineEndsOf(program.files, FileOf(a, kSourceExtension), if_none);
}

// The source text as it is written: the text lines of line records, as the export writes them
// (the stored text, or the single character of code 0 for an empty one, then the line end),
// collected in a fixed buffer and written out whenever it fills.
class TextOutput {
 public:
  TextOutput(File& file, LineEnds ends)
      : file_(file), buffer_(new char[kCapacity]), crlf_(ends == LineEnds::kCrLf) {}

  void AppendLines(const uint8_t* records, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
      const uint8_t* record = records + i * kLineRecordSize;
      if (used_ >= kFlushAt) Flush();
      char* out = buffer_.get() + used_;
      if (record[0] == 0) {
        *out++ = '\0';
      } else {
        // All 80 characters are copied, a fixed size that costs less than the text's own; the
        // ones past the text are written over next.
        std::memcpy(out, record + 1, kMaxLineText);
        out += record[0];
      }
      if (crlf_) *out++ = '\r';
      *out++ = '\n';
      used_ = static_cast<size_t>(out - buffer_.get());
    }
  }
  // One line of made taglines: `length` characters of `text`, which has kMaxLineText readable
  // bytes (copied whole, as AppendLines copies a record's). An empty line is a blank line.
  void AppendText(const char* text, size_t length) {
    if (used_ >= kFlushAt) Flush();
    char* out = buffer_.get() + used_;
    if (length == 0) {
      *out++ = ' ';
    } else {
      std::memcpy(out, text, kMaxLineText);
      out += length;
    }
    if (crlf_) *out++ = '\r';
    *out++ = '\n';
    used_ = static_cast<size_t>(out - buffer_.get());
  }
  // The empty line that ends a paragraph.
  void EndParagraph() {
    if (used_ >= kFlushAt) Flush();
    if (crlf_) buffer_[used_++] = '\r';
    buffer_[used_++] = '\n';
  }
  void Flush() {
    // Room is set aside a stretch ahead as the text grows: its length is not known before, and
    // cutting off a large unused reservation costs more than it saved.
    if (file_.Position() + used_ > reserved_) {
      file_.Reserve(kReserveAhead);
      reserved_ = file_.Position() + kReserveAhead;
    }
    file_.Write(buffer_.get(), used_);
    used_ = 0;
  }

 private:
  static constexpr uint64_t kReserveAhead = 16 << 20;
  // Written out at 64 KB or more, which the file takes without copying it into its own buffer
  // (a quarter of a megabyte: a larger buffer costs its first touch in page faults, for no fewer
  // writes that matter); the rest of the capacity is room for one more line.
  static constexpr size_t kFlushAt = 256 << 10;
  static constexpr size_t kCapacity = kFlushAt + kMaxLineText + 2;
  File& file_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  uint64_t reserved_ = 0;  // the end of the room set aside so far
  bool crlf_;
};

// Whatever followed the text in the source is blanks in the destination. Done 16 characters at
// a time, each kept where it is part of the text and a blank otherwise: the lines are most of
// what the merge moves, and byte by byte this was a third of its time.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

void BlankPadding(uint8_t* record) {
  const uint8_t length = record[0];
  uint8_t* text = record + 1;
  const Bytes16 blanks = Bytes16{} + uint8_t{' '};
  const Bytes16 first = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  static_assert(kMaxLineText % 16 == 0);
  for (size_t at = 0; at < kMaxLineText; at += 16) {
    Bytes16 chunk;
    std::memcpy(&chunk, text + at, sizeof chunk);
    const Bytes16 position = first + static_cast<uint8_t>(at);
    const Bytes16 keep = reinterpret_cast<Bytes16>(position < length);
    chunk = (chunk & keep) | (blanks & ~keep);
    std::memcpy(text + at, &chunk, sizeof chunk);
  }
}

// The engine behind CopyTaglines and the merge: the destination's new line and index files (and,
// with `text`, its new source text) hold its own taglines and then every source's; they go in
// place only when all is written. `made`, when given, are taglines appended after the named
// sources' (an import's). `progress` is told of the source text's writing, when there is one.
class Copier {
 public:
  Copier(Program& program, std::string_view destination, const SourceText* text,
         CopyProgress* progress, const MadeTaglines* made)
      : program_(program),
        files_(program.files),
        destination_(destination),
        text_(text),
        progress_(progress),
        made_(made),
        index_name_(FileOf(destination, kIndexExtension)),
        line_name_(FileOf(destination, kLineExtension)) {}

  // Returns the destination's number of taglines.
  int64_t Run(const std::vector<std::string>& sources) {
    OpenInputs(sources);
    BeginNewFiles();
    ReserveRoom();
    if (text_file_) text_out_.emplace(text_file_->file(), ends_);
    // Only a copy that reads compiled files needs the chunk: an import into an empty database
    // would touch its 1.3 MB for nothing.
    if (old_index_ || !opened_.empty()) chunk_.resize(kChunkLines * kLineRecordSize);
    // The lines the sources add, counted before any is copied: taglines that name the same lines
    // over and over would otherwise number the destination past the last FirstLine only after
    // gigabytes had been written.
    int64_t source_lines = 0;
    for (Source& source : opened_) source_lines += LinesNamed(source.index, chunk_);
    if (old_index_) CopyOwnTaglines();
    if (made_) source_lines += static_cast<int64_t>(made_->line_lengths.size());
    CheckLineRoom(line_name_, lines_written_, source_lines);
    run_counts_.reserve(kChunkLines);
    for (Source& source : opened_) CopySource(source);
    if (made_) AppendMade();
    PutInPlace();
    return records_;
  }

 private:
  struct Source {
    RecordFile index, lines;
  };
  // Lines pass through one fixed chunk, however long the tagline.
  static constexpr int64_t kChunkLines = 16384;
  // The progress's record count is shown over itself far faster than a screen shows it; every
  // 64th number, and the last, is as much as can be seen.
  static constexpr int64_t kCounterStep = 64;
  // Files that are forced to the disk before they go in place are sent on their way to it as
  // they grow, a stretch at a time, so that the wait at the end is for the last stretch only.
  static constexpr uint64_t kWriteOutStep = 32 << 20;
  static constexpr int64_t kWindowLines = 2 * kChunkLines;

  File& NewLines() { return line_file_->file(); }

  void OpenSource(const std::string& source) {
    RecordFile index =
        quipster::OpenSource(program_, FileOf(source, kIndexExtension), kIndexRecordSize);
    RecordFile lines =
        quipster::OpenSource(program_, FileOf(source, kLineExtension), kLineRecordSize);
    opened_.push_back({std::move(index), std::move(lines)});
  }

  // Every file is opened before anything is written, so a missing one changes nothing.
  void OpenInputs(const std::vector<std::string>& sources) {
    if (!sources.empty()) OpenSource(sources.front());
    int error = 0;
    std::unique_ptr<File> old_index_file = files_.Open(index_name_, OpenMode::kRead, &error);
    // Only a destination that is not there starts empty; one that cannot be read would otherwise
    // lose its taglines to the new files.
    if (!old_index_file && !Absent(error)) {
      throw IoError(error, "open", index_name_, "cannot read the destination's index");
    }
    if (old_index_file) {
      old_index_ = std::make_unique<RecordFile>(std::move(old_index_file), kIndexRecordSize);
      std::unique_ptr<File> file = files_.Open(line_name_, OpenMode::kRead);
      if (!file) FatalError(program_, FatalCode::kDatabaseFileNotFound);
      old_lines_ = std::make_unique<RecordFile>(std::move(file), kLineRecordSize);
    }
    for (size_t i = 1; i < sources.size(); ++i) OpenSource(sources[i]);
  }

  void BeginNewFiles() {
    // A destination in a missing directory, or one that takes no new file, is named with the
    // cause in a run with a Linux option (an import).
    std::string cause;
    line_file_ = files_.BeginReplace(line_name_, nullptr, &cause);
    if (!line_file_) FatalErrorWithLinuxCause(program_, FatalCode::kCreatingDataFile, cause);
    index_file_ = files_.BeginReplace(index_name_, nullptr, &cause);
    if (!index_file_) FatalErrorWithLinuxCause(program_, FatalCode::kCreatingIndexFile, cause);
    if (text_) {
      ends_ = MergedLineEnds(program_, text_->made_from, destination_, text_->if_none);
      text_file_ = files_.BeginReplace(FileOf(destination_, kSourceExtension), nullptr, &cause);
      if (!text_file_) FatalErrorWithLinuxCause(program_, FatalCode::kSourceFileNotFound, cause);
      // A byte order mark the text began with begins the new one, as the export keeps it.
      if (FileStartsWithByteOrderMark(files_, FileOf(destination_, kSourceExtension))) {
        text_file_->file().Write("\xEF\xBB\xBF", kByteOrderMarkSize);
      }
      progress_->Started(text_->heading);
    }
    // A destination that held taglines has them only in the new files from here on, and so do
    // sources that are to be destroyed: then the new files are forced to the disk before they go
    // in place. A new destination beside its kept sources can be merged again at any time.
    durable_ = old_index_ != nullptr || (text_ && text_->durable);
    new_index_.emplace(index_file_->file());
  }

  // Room for the new compiled files set aside at once, which makes writing them much cheaper
  // than finding room as they grow: at most every line and record of the destination and the
  // sources. What is left over is cut off before the files go in place.
  void ReserveRoom() {
    int64_t lines = old_lines_ ? old_lines_->Count() : 0;
    int64_t taglines = old_index_ ? old_index_->Count() : 0;
    for (const Source& source : opened_) {
      lines += source.lines.Count();
      taglines += source.index.Count();
    }
    if (made_) {
      lines += static_cast<int64_t>(made_->line_lengths.size());
      taglines += static_cast<int64_t>(made_->line_counts.size());
    }
    NewLines().Reserve(static_cast<uint64_t>(lines) * kLineRecordSize);
    index_file_->file().Reserve(static_cast<uint64_t>(taglines) * kIndexRecordSize);
  }

  // Reads `count` line records from `lines` at `first`, a chunk at a time, blanks what follows
  // each text and, with `write`, appends them to the new line file; the source text gets their
  // lines.
  void PassLines(RecordFile& lines, int64_t first, int64_t count, bool write) {
    if (count < 1) return;
    if (lines.Position() != first) lines.Seek(first);
    for (int64_t done = 0; done < count;) {
      const int64_t n = std::min(count - done, kChunkLines);
      lines.file().ReadExact(chunk_.data(), static_cast<size_t>(n * kLineRecordSize));
      for (int64_t i = 0; i < n; ++i) {
        uint8_t* record = chunk_.data() + i * kLineRecordSize;
        CheckLineRecord(lines.file(), first + done + i, record);
        BlankPadding(record);
      }
      if (text_out_) text_out_->AppendLines(chunk_.data(), n);
      if (write) NewLines().Write(chunk_.data(), static_cast<size_t>(n * kLineRecordSize));
      done += n;
    }
  }

  void WriteOutEarly() {
    uint64_t written = NewLines().Position() + index_file_->file().Position();
    if (text_file_) written += text_file_->file().Position();
    if (written < written_out_ + kWriteOutStep) return;
    written_out_ = written;
    line_file_->StartWriteBack();
    index_file_->StartWriteBack();
    if (text_file_) text_file_->StartWriteBack();
  }

  void EndRecord() {
    ++records_;
    if (durable_ && records_ % 4096 == 0) WriteOutEarly();
    if (!text_out_) return;
    text_out_->EndParagraph();
    // Only the last of a run of numbers can be seen; each is written over the one before.
    if (records_ % kCounterStep == 0) progress_->Written(records_);
  }

  // Reads on until line `end` - 1 is in the window, which then begins no later than `first`
  // (with `end` - `first` at most a chunk, the window has room for it).
  void Reach(int64_t first, int64_t end) {
    while (window_end_ < end) {
      const int64_t keep = std::min(std::max(first, window_first_), window_end_);
      std::memmove(window_.data(),
                   window_.data() + (keep - window_first_) * static_cast<int64_t>(kLineRecordSize),
                   static_cast<size_t>(window_end_ - keep) * kLineRecordSize);
      window_first_ = keep;
      const int64_t n =
          std::min(kWindowLines - (window_end_ - window_first_), readable_ - window_end_);
      uint8_t* into = window_.data() + (window_end_ - window_first_) * kLineRecordSize;
      if (old_lines_->Position() != window_end_) old_lines_->Seek(window_end_);
      old_lines_->file().ReadExact(into, static_cast<size_t>(n) * kLineRecordSize);
      // As they were read: whatever follows a text that no tagline uses stays as it was.
      NewLines().Write(into, static_cast<size_t>(n) * kLineRecordSize);
      window_end_ += n;
    }
  }

  // The destination's own taglines, unchanged, and every line they use at the same place. Its
  // line file is read once, in order, a window at a time: each window is copied to the new line
  // file as it was read, and the taglines whose lines are in it are taken from there for the
  // source text and the comparison. Only a tagline whose lines lie behind the window (or are
  // longer than a chunk) is read on its own.
  void CopyOwnTaglines() {
    const int64_t used = LinesUsed(*old_index_, chunk_);
    // Never read past the end: a tagline naming lines that are not there is refused when its
    // turn comes, with everything before it read as usual.
    readable_ = std::min(used, old_lines_->Count());
    window_.resize(static_cast<size_t>(kWindowLines) * kLineRecordSize);
    TaglineWalk walk(*old_index_, *old_lines_, kLinesPastEnd);
    while (!walk.AtEnd()) {
      const IndexRecord entry = walk.Next();
      new_index_->Put(entry);
      const int64_t first = entry.FirstLine;
      const int64_t count = entry.LineCount;
      if (count > 0 && count <= kChunkLines && first >= window_first_) {
        if (first + count > window_end_) Reach(first, first + count);
        uint8_t* lines = window_.data() + (first - window_first_) * kLineRecordSize;
        // Checked, not blanked: the text and the comparison take a line's text alone, and the
        // new line file has the lines as they were.
        for (int64_t i = 0; i < count; ++i) {
          CheckLineRecord(old_lines_->file(), first + i, lines + i * kLineRecordSize);
        }
        if (text_out_) text_out_->AppendLines(lines, count);
        if (made_ && made_->seen) made_->seen(lines, count);
      } else {
        PassLines(*old_lines_, first, count, /*write=*/false);
        if (made_ && made_->seen && count > 0 && count <= kChunkLines) {
          made_->seen(chunk_.data(), count);
        }
      }
      EndRecord();
    }
    // The lines after the last window up to the last one a tagline uses.
    Reach(used, used);
    lines_written_ = used;
  }

  // The run of a source's taglines gathered so far, moved together: one read and one write.
  void FlushRun(RecordFile& lines) {
    if (run_lines_ > 0) {
      if (lines.Position() != run_first_) lines.Seek(run_first_);
      lines.file().ReadExact(chunk_.data(), static_cast<size_t>(run_lines_ * kLineRecordSize));
      for (int64_t i = 0; i < run_lines_; ++i) {
        uint8_t* record = chunk_.data() + i * kLineRecordSize;
        CheckLineRecord(lines.file(), run_first_ + i, record);
        BlankPadding(record);
      }
      NewLines().Write(chunk_.data(), static_cast<size_t>(run_lines_ * kLineRecordSize));
    }
    int64_t at = 0;
    for (int32_t count : run_counts_) {
      if (text_out_) text_out_->AppendLines(chunk_.data() + at * kLineRecordSize, count);
      at += count;
      EndRecord();
    }
    lines_written_ += run_lines_;
    run_lines_ = 0;
    run_counts_.clear();
  }

  // A source's taglines whose lines follow one another (as the compiler lays them out) are moved
  // together, a chunk at a time: one read and one write for many taglines.
  void CopySource(Source& source) {
    TaglineWalk walk(source.index, source.lines, kLinesPastEnd);
    while (!walk.AtEnd()) {
      IndexRecord entry = walk.Next();
      const int64_t count = std::max<int16_t>(entry.LineCount, 0);
      const bool follows = run_lines_ == 0 || entry.FirstLine == run_first_ + run_lines_;
      if ((count > 0 && !follows) || run_lines_ + count > kChunkLines ||
          static_cast<int64_t>(run_counts_.size()) == kChunkLines) {
        FlushRun(source.lines);
      }
      const int32_t first = entry.FirstLine;
      entry.FirstLine = static_cast<int32_t>(lines_written_ + run_lines_);
      new_index_->Put(entry);
      if (count > kChunkLines) {
        // Longer than a chunk: on its own, a chunk at a time.
        PassLines(source.lines, first, count, /*write=*/true);
        lines_written_ += count;
        EndRecord();
      } else {
        if (run_lines_ == 0) run_first_ = first;
        run_lines_ += count;
        run_counts_.push_back(static_cast<int32_t>(count));
      }
    }
    FlushRun(source.lines);
  }

  // Laid out as the compiler lays them out, after everything else. Their line records are
  // encoded into a block of a few hundred kilobytes, which stays in the processor's cache, and
  // written a block at a time.
  void AppendMade() {
    static constexpr size_t kBlockLines = 3072;
    // Each record is encoded with fixed-size copies that run up to a text's length past it.
    std::unique_ptr<uint8_t[]> block(new uint8_t[kBlockLines * kLineRecordSize + kMaxLineText]);
    static constexpr auto kBlanks = [] {
      std::array<char, kMaxLineText> blanks{};
      blanks.fill(' ');
      return blanks;
    }();
    size_t in_block = 0;
    IndexRecord entry;
    entry.DateAdded = made_->date;
    entry.UseCount = 0;
    const char* text = made_->text.data();
    const uint8_t* length = made_->line_lengths.data();
    for (size_t i = 0; i < made_->line_counts.size(); ++i) {
      const int16_t count = made_->line_counts[i];
      if (made_->left_out && (*made_->left_out)[i]) {
        for (int16_t n = 0; n < count; ++n) text += *length++;
        continue;
      }
      entry.FirstLine = static_cast<int32_t>(lines_written_);
      entry.LineCount = count;
      new_index_->Put(entry);
      for (int16_t n = 0; n < count; ++n, text += *length++) {
        if (in_block == kBlockLines) {
          NewLines().Write(block.get(), in_block * kLineRecordSize);
          in_block = 0;
        }
        uint8_t* record = block.get() + in_block++ * kLineRecordSize;
        // A blank line is stored as the compiler stores the source text's mark for it.
        const bool blank = *length == 0;
        record[0] = blank ? 1 : *length;
        std::memcpy(record + 1, blank ? kBlanks.data() : text, kMaxLineText);
        std::memcpy(record + 1 + record[0], kBlanks.data(), kMaxLineText);
        if (text_out_) text_out_->AppendText(text, *length);
      }
      lines_written_ += count;
      EndRecord();
    }
    if (in_block > 0) NewLines().Write(block.get(), in_block * kLineRecordSize);
  }

  void PutInPlace() {
    new_index_->Flush();
    NewLines().Truncate();
    index_file_->file().Truncate();
    if (text_out_) {
      if (records_ % kCounterStep != 0) progress_->Written(records_);
      text_out_->Flush();
      // What followed the end mark of the destination's old text, and of every text deleted
      // with its database, was never compiled: only those texts hold it.
      File& text = text_file_->file();
      CopyTextAfterEndMark(files_, FileOf(destination_, kSourceExtension), text);
      for (const std::string& database : text_->destroyed) {
        if (!EqualNoCase(database, destination_)) {
          CopyTextAfterEndMark(files_, FileOf(database, kSourceExtension), text);
        }
      }
      text.Truncate();
    }
    std::vector<CommitStep> steps = {{CommitStep::kPutInPlace, line_file_.get()},
                                     {CommitStep::kPutInPlace, index_file_.get()}};
    if (text_file_) {
      DateCompiledAsText();
      steps.push_back({CommitStep::kPutInPlace, text_file_.get()});
      for (const std::string& database : text_->destroyed) {
        // A file that is not there (a database without a source text) is skipped; one that is
        // there and stays is the input/output error.
        for (std::string_view extension : {kSourceExtension, kIndexExtension, kLineExtension}) {
          const std::string name = FileOf(database, extension);
          if (files_.Exists(name)) {
            steps.push_back(
                {CommitStep::kDelete, nullptr, "cannot delete the merged database's file", name});
          }
        }
      }
    }
    // One commit (platform/commit_record.h): a kill between the renames is completed by the next
    // run, so the text never stays behind the compiled files it describes.
    CommitTogether(files_, steps, durable_ ? Durability::kFull : Durability::kNone);
  }

  // The compiled files are dated no earlier than the finished text, so that no moment leaves a
  // text newer than them, which the next run would compile.
  void DateCompiledAsText() {
    NewLines().Flush();
    index_file_->file().Flush();
    text_file_->file().Flush();
    std::optional<FileTime> written = files_.LastWriteTime(text_file_->CopyName().str());
    for (const FileReplacement* copy : {line_file_.get(), index_file_.get()}) {
      const std::string name = copy->CopyName().str();
      std::optional<FileTime> compiled = files_.LastWriteTime(name);
      if (written && compiled && *compiled < *written && !files_.SetLastWriteTime(name, *written)) {
        throw IoError(FileSystem::ErrorCode(errno), "set the time of", copy->TargetName(),
                      std::strerror(errno));
      }
    }
  }

  Program& program_;
  FileSystem& files_;
  const std::string_view destination_;
  const SourceText* const text_;
  CopyProgress* const progress_;
  const MadeTaglines* const made_;
  const std::string index_name_;
  const std::string line_name_;

  std::vector<Source> opened_;
  std::unique_ptr<RecordFile> old_index_, old_lines_;
  std::unique_ptr<FileReplacement> line_file_, index_file_, text_file_;
  LineEnds ends_ = LineEnds::kCrLf;
  bool durable_ = false;
  std::optional<IndexOutput> new_index_;
  std::optional<TextOutput> text_out_;
  std::vector<uint8_t> chunk_;
  int64_t lines_written_ = 0;
  int64_t records_ = 0;
  uint64_t written_out_ = 0;
  // The destination's line file as read so far: the lines in the window, all copied already.
  std::vector<uint8_t> window_;
  int64_t window_first_ = 0, window_end_ = 0;
  int64_t readable_ = 0;
  // The run being gathered: its first line in the source, its lines, its taglines' line counts.
  int64_t run_first_ = 0;
  int64_t run_lines_ = 0;
  std::vector<int32_t> run_counts_;
};

int64_t Copy(Program& program, const std::vector<std::string>& sources,
             std::string_view destination, const SourceText* text, CopyProgress* progress,
             const MadeTaglines* made = nullptr) {
  return Copier(program, destination, text, progress, made).Run(sources);
}

}  // namespace

int64_t CopyTaglines(Program& program, const std::vector<std::string>& sources,
                     std::string_view destination) {
  return Copy(program, sources, destination, nullptr, nullptr);
}

int64_t AppendTaglines(Program& program, const MadeTaglines& made, std::string_view destination,
                       std::string_view base, CopyProgress& progress) {
  SourceText text;
  text.heading = "Saving Source in: " + std::string(base.substr(0, 8)) + ".TXT";
  // Made from no other database: a new text has the line ends the made taglines ask for.
  text.made_from = std::string(destination);
  text.if_none = made.new_text_ends;
  return Copy(program, {}, destination, &text, &progress, &made);
}

void CopyTaglines(Program& program, std::string_view source, std::string_view destination) {
  CopyTaglines(program, std::vector<std::string>{std::string(source)}, destination);
}

std::vector<std::string> MergeChangedFiles(const MergeRequest& request) {
  const std::string path_a = request.directory + request.a;
  const std::string path_b = request.directory + request.b;
  const std::string path_c = request.directory + request.c;
  std::vector<std::string> changed;
  for (const std::string* path :
       {&path_c, request.destroy_a ? &path_a : nullptr, request.destroy_b ? &path_b : nullptr}) {
    if (!path) continue;
    for (std::string_view extension : {kSourceExtension, kIndexExtension, kLineExtension}) {
      changed.push_back(FileOf(*path, extension));
    }
  }
  return changed;
}

void Merge(Program& program, const MergeRequest& request, CopyProgress& progress) {
  RunState& run = program.run;
  const std::string& directory = request.directory;
  const std::string path_a = directory + request.a;
  const std::string path_b = directory + request.b;
  const std::string path_c = directory + request.c;
  const bool a_is_c = EqualNoCase(request.a, request.c);
  const bool b_is_c = EqualNoCase(request.b, request.c);
  // Another run's freshness check must not compile one of the three under the copy.
  std::unique_ptr<DirectoryLock> lock = program.files.LockDirectory(directory);

  BringUpToDate(program, path_a);
  BringUpToDate(program, path_b);
  if (!a_is_c && !b_is_c) BringUpToDate(program, path_c);
  std::vector<std::string> sources;
  if (!a_is_c) sources.push_back(path_a);
  if (!b_is_c) sources.push_back(path_b);
  SourceText text;
  text.heading = "Saving Source in: " + request.c.substr(0, 8) + ".TXT";
  text.durable = request.destroy_a || request.destroy_b;
  if (request.destroy_a) text.destroyed.push_back(path_a);
  if (request.destroy_b) text.destroyed.push_back(path_b);
  text.made_from = path_a;
  const int64_t taglines = Copy(program, sources, path_c, &text, &progress);

  // C is the current database from here on, its compiled files left as new as its source text,
  // so that the next freshness check keeps their use counts and dates.
  NameDatabase(program, path_c);
  LeaveCompiledFresh(program);
  // The tagline put out at the end of the run must be one of C's.
  run.CurrentRecord = static_cast<int32_t>(
      std::clamp<int64_t>(run.CurrentRecord, 0, std::max<int64_t>(taglines - 1, 0)));
}

}  // namespace quipster
