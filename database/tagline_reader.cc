#include "database/tagline_reader.h"

#include <cstdint>
#include <memory>

#include "database/record_file.h"
#include "database/tagline_walk.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

// "Error updating Index File.": the use count cannot be written back.
constexpr FatalCode kIndexNotUpdated = FatalCode::kUpdatingIndexFile;

// A compile puts new files in place by renaming; a handle opened just before that names the old
// file, and a lock on it would guard nothing. After this many changes in a row we give up.
constexpr int kMaxReopens = 100;

bool StillNames(FileSystem& files, const std::string& path, File& file) {
  std::optional<FileIdentity> current = files.Identity(path);
  return current && *current == file.Identity();
}

// Opens the index file in `mode` and locks it, reopening it while a compile renames another
// into its place; with `line_file`, the line file too, opened before the index and checked
// with it, so the two belong together.
std::unique_ptr<File> OpenLockedIndex(Program& program, OpenMode mode,
                                      std::unique_ptr<File>* line_file) {
  FileSystem& files = program.files;
  const FileNames& names = program.names;
  for (int attempt = 0;; ++attempt) {
    if (line_file) {
      *line_file = files.Open(names.LineFile, OpenMode::kRead);
      if (!*line_file) FatalError(program, FatalCode::kDatabaseFileNotFound);
    }
    std::unique_ptr<File> index = files.Open(names.IndexFile, mode);
    if (!index) {
      // One that may not be written says why; one that has gone is not found.
      if (mode != OpenMode::kRead) CheckIndexWritable(program);
      FatalError(program, FatalCode::kIndexFileNotFound);
    }
    index->LockExclusive();
    if (attempt >= kMaxReopens ||
        (StillNames(files, names.IndexFile, *index) &&
         (!line_file || StillNames(files, names.LineFile, **line_file)))) {
      return index;
    }
  }
}

bool SameTagline(const IndexRecord& a, const IndexRecord& b) {
  return a.FirstLine == b.FirstLine && a.LineCount == b.LineCount &&
         a.DateAdded.year == b.DateAdded.year && a.DateAdded.month == b.DateAdded.month &&
         a.DateAdded.day == b.DateAdded.day && a.DateAdded.day_of_week == b.DateAdded.day_of_week;
}

}  // namespace

std::optional<std::string_view> CheckTaglineRecord(int32_t record, int64_t index_count) {
  if (index_count <= 0) return kEmptyDatabase;
  if (record < 0 || record >= index_count) return kRecordOutsideIndex;
  return std::nullopt;
}

void CheckDatabaseFiles(Program& program) {
  if (!program.files.Open(program.names.LineFile, OpenMode::kRead))
    FatalError(program, FatalCode::kDatabaseFileNotFound);
  if (!program.files.Open(program.names.IndexFile, OpenMode::kRead))
    FatalError(program, FatalCode::kIndexFileNotFound);
}

void CheckIndexWritable(Program& program) {
  std::string cause;
  if (!program.files.MayWrite(program.names.IndexFile, &cause)) {
    FatalErrorWithCause(program, kIndexNotUpdated,
                        ReportedFileName(program, program.names.IndexFile) + ": " + cause);
  }
}

Tagline ReadTagline(Program& program, int32_t record) {
  std::unique_ptr<File> line_file;
  std::unique_ptr<File> index_file = OpenLockedIndex(program, OpenMode::kRead, &line_file);
  RecordFile lines(std::move(line_file), kLineRecordSize);
  RecordFile index(std::move(index_file), kIndexRecordSize);

  Tagline tagline;
  const int64_t index_count = index.Count();
  if (auto fault = CheckTaglineRecord(record, index_count)) FatalReport(program, *fault);
  TaglineWalk walk(index, lines, kDamagedRead);
  walk.Seek(record);
  tagline.index = walk.Next();
  program.IndexBuffer = tagline.index;
  walk.SeekLines(tagline.index);
  for (int i = 0; i < tagline.index.LineCount; ++i) {
    program.LineBuffer = walk.ReadLine();
    tagline.lines.push_back(program.LineBuffer);
  }
  index.Close();
  lines.Close();
  return tagline;
}

void CountTagline(Program& program, int32_t record, const Tagline& tagline) {
  FileSystem& files = program.files;
  const FileNames& names = program.names;
  RecordFile index(OpenLockedIndex(program, OpenMode::kReadWrite, nullptr), kIndexRecordSize);

  // Read again under the lock, so the count written back is the one on disk now, not one read
  // before another run raised it.
  if (record >= index.Count()) return;
  index.Seek(record);
  IndexRecord current = index.ReadIndex();
  if (!SameTagline(current, tagline.index)) return;
  // A count at its limit stays there rather than wrapping to a negative number.
  if (current.UseCount < INT32_MAX) ++current.UseCount;
  program.IndexBuffer = current;
  // Raising a count dates the index now; an index dated later than that (as new as a source
  // text dated ahead of the clock) keeps its time, or the next run would find the source newer,
  // compile it again and reset every count.
  const std::optional<FileTime> dated = files.LastWriteTime(names.IndexFile);
  index.Seek(record);
  index.WriteIndex(current);
  // Closing writes the record out and only then lets the next run in.
  index.file().Flush();
  std::optional<FileTime> written = files.LastWriteTime(names.IndexFile);
  if (dated && written && *written < *dated) files.SetLastWriteTime(names.IndexFile, *dated);
  index.Close();
}

}  // namespace quipster
