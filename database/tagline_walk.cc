/*
 * Opens a database's index and line files as record files, and checks an index record's line range
 * against the number of records in the line file.
 */
#include "database/tagline_walk.h"

#include <memory>
#include <string>

#include "program/fatal_error.h"

namespace quipster {

void CheckTaglineLines(const RecordFile& lines, int64_t record, const IndexRecord& entry,
                       const LinesPastEndReport& report) {
  if (entry.LineCount < 1) return;
  // Widened before the addition, so a large FirstLine plus LineCount cannot wrap round and pass
  // the check.
  const int64_t first = entry.FirstLine;
  const int64_t end = first + entry.LineCount;
  const int64_t line_count = lines.Count();
  // `end` is exclusive: with 3 lines, FirstLine 1 and LineCount 2 give end 3 and pass; FirstLine 2
  // gives 4 and is refused.
  if (first >= 0 && end <= line_count) return;
  throw IoError(kIoReadPastEnd, std::string(report.operation), lines.file().Name(),
                std::string(report.prefix) + "tagline " + std::to_string(record + 1) +
                    " names lines " + std::to_string(first) + " to " + std::to_string(end - 1) +
                    " but the line file holds " + std::to_string(line_count) + " lines" +
                    std::string(report.suffix));
}

DatabaseFiles OpenDatabaseFiles(Program& program) {
  // Tried first, so when both files are missing the index file's error is the one reported.
  std::unique_ptr<File> index_file = program.files.Open(program.names.IndexFile, OpenMode::kRead);
  if (!index_file) FatalError(program, FatalCode::kIndexFileNotFound);
  RecordFile index(std::move(index_file), kIndexRecordSize);
  std::unique_ptr<File> line_file = program.files.Open(program.names.LineFile, OpenMode::kRead);
  if (!line_file) FatalError(program, FatalCode::kDatabaseFileNotFound);
  RecordFile lines(std::move(line_file), kLineRecordSize);
  return {std::move(index), std::move(lines)};
}

}  // namespace quipster
