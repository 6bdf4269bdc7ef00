#include "database/tagline_reader.h"

#include <cstdint>
#include <memory>

#include "database/record_file.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

// A compile puts new files in place by renaming; a handle opened just before that names the old
// file, and a lock on it would guard nothing. After this many changes in a row we give up.
constexpr int kMaxReopens = 100;

bool StillNames(FileSystem& files, const std::string& path, File& file) {
  std::optional<FileIdentity> current = files.Identity(path);
  return current && *current == file.Identity();
}

}  // namespace

std::optional<std::string_view> CheckTaglineRecord(int32_t record, int64_t index_count,
                                                   const IndexRecord& index, int64_t line_count) {
  if (index_count <= 0) return kEmptyDatabase;
  if (record < 0 || record >= index_count) return kRecordOutsideIndex;
  // The record file has refused negative fields already.
  if (int64_t{index.FirstLine} + index.LineCount > line_count) return kLinesOutsideData;
  return std::nullopt;
}

void CheckDatabaseFiles(Program& program) {
  if (!program.files.Open(program.names.LineFile, OpenMode::kRead))
    FatalError(program, FatalCode::kDatabaseFileNotFound);
  if (!program.files.Open(program.names.IndexFile, OpenMode::kRead))
    FatalError(program, FatalCode::kIndexFileNotFound);
}

Tagline ReadAndCountTagline(Program& program, int32_t record) {
  FileSystem& files = program.files;
  const FileNames& names = program.names;
  std::unique_ptr<File> line_file, index_file;
  for (int attempt = 0;; ++attempt) {
    line_file = files.Open(names.LineFile, OpenMode::kRead);
    if (!line_file) FatalError(program, FatalCode::kDatabaseFileNotFound);
    index_file = files.Open(names.IndexFile, OpenMode::kReadWrite);
    if (!index_file) FatalError(program, FatalCode::kIndexFileNotFound);
    index_file->LockExclusive();
    if (attempt >= kMaxReopens || (StillNames(files, names.IndexFile, *index_file) &&
                                   StillNames(files, names.LineFile, *line_file))) {
      break;
    }
  }
  RecordFile lines(std::move(line_file), kLineRecordSize);
  RecordFile index(std::move(index_file), kIndexRecordSize);

  // Everything is read and checked under the lock, so the count written back is the one on
  // disk now, not one read before another run raised it.
  Tagline tagline;
  const int64_t index_count = index.Count();
  if (record >= 0 && record < index_count) {
    index.Seek(record);
    tagline.index = index.ReadIndex();
  }
  if (auto fault = CheckTaglineRecord(record, index_count, tagline.index, lines.Count())) {
    FatalReport(program, *fault);
  }
  program.IndexBuffer = tagline.index;
  lines.Seek(tagline.index.FirstLine);
  for (int i = 0; i < tagline.index.LineCount; ++i) {
    program.LineBuffer = lines.ReadLine();
    tagline.lines.push_back(program.LineBuffer);
  }
  // A count at its limit stays there rather than wrapping to a negative number.
  if (tagline.index.UseCount < INT32_MAX) ++tagline.index.UseCount;
  program.IndexBuffer = tagline.index;
  // Raising a count dates the index now; an index dated later than that (as new as a source
  // text dated ahead of the clock) keeps its time, or the next run would find the source newer,
  // compile it again and reset every count.
  const std::optional<FileTime> dated = files.LastWriteTime(names.IndexFile);
  index.Seek(record);
  index.WriteIndex(tagline.index);
  // Closing writes the record out and only then lets the next run in.
  index.file().Flush();
  std::optional<FileTime> written = files.LastWriteTime(names.IndexFile);
  if (dated && written && *written < *dated) files.SetLastWriteTime(names.IndexFile, *dated);
  index.Close();
  lines.Close();
  return tagline;
}

}  // namespace quipster
