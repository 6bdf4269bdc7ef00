// Reading the one tagline that is about to be put out, with the checks that must pass before a
// message is rewritten: the database has taglines, the record lies inside the index file, and
// its lines lie inside the line file. Each failure ends the run with a clear one-line report,
// before anything has been written. A record damaged in itself (a negative field, a line of an
// impossible length) is refused earlier, by the record file, with the input/output report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/records.h"
#include "program/program.h"

namespace quipster {

struct Tagline {
  IndexRecord index;
  std::vector<LineRecord> lines;  // LineCount records from FirstLine, each checked
};

// The report for a tagline that cannot be put out, or none when the record and its lines are
// sound. `index_count` and `line_count` are the whole records in the two files.
std::optional<std::string_view> CheckTaglineRecord(int32_t record, int64_t index_count,
                                                   const IndexRecord& index, int64_t line_count);

// The reports: one line each, outside the numbered fatal error table.
inline constexpr std::string_view kEmptyDatabase = "No taglines in this database.";
inline constexpr std::string_view kRecordOutsideIndex = "Tagline not found in Index File.";
inline constexpr std::string_view kLinesOutsideData = "Index File points outside Data File.";

// Makes sure LineFile (FatalError(kDatabaseFileNotFound)) and IndexFile
// (FatalError(kIndexFileNotFound)) can be opened.
void CheckDatabaseFiles(Program& program);

// Puts out the tagline `record` as far as the database is concerned: opens LineFile
// (FatalError(kDatabaseFileNotFound) when it cannot) and IndexFile
// (FatalError(kIndexFileNotFound)), reads the record and its lines, checks them, and raises its
// UseCount by one. The read, the check and the write-back happen under an exclusive lock on the
// index file, so two runs at once never lose a count. A failed check is reported with FatalReport
// before anything is written.
Tagline ReadAndCountTagline(Program& program, int32_t record);

}  // namespace quipster
