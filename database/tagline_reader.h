// Reading the one tagline that is about to be put out, with the checks that must pass before a
// message is rewritten: the database has taglines, the record lies inside the index file, and
// its lines lie inside the line file. Each failure ends the run with a clear report before
// anything has been written. A record damaged in itself (a negative field, a line of an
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

// The report for a record that names no tagline, or none when it names one: the database has
// no taglines, or `record` lies outside the index file of `index_count` whole records.
std::optional<std::string_view> CheckTaglineRecord(int32_t record, int64_t index_count);

// The reports: one line each, outside the numbered fatal error table.
inline constexpr std::string_view kEmptyDatabase = "No taglines in this database.";
inline constexpr std::string_view kRecordOutsideIndex = "Tagline not found in Index File.";

// Makes sure LineFile (FatalError(kDatabaseFileNotFound)) and IndexFile
// (FatalError(kIndexFileNotFound)) can be opened.
void CheckDatabaseFiles(Program& program);

// Ends the run with FatalError(kUpdatingIndexFile) and the cause when the index file may not be
// written: the use count of a tagline put out could not be raised. Asked before anything is
// written.
void CheckIndexWritable(Program& program);

// Reads the tagline `record` that is about to be put out: opens LineFile
// (FatalError(kDatabaseFileNotFound) when it cannot) and IndexFile
// (FatalError(kIndexFileNotFound)), reads the record and its lines and checks them. A failed check
// is reported with FatalReport; nothing is written.
Tagline ReadTagline(Program& program, int32_t record);

// Raises the UseCount of the tagline `record` by one, once it has been put out whole (the new
// message is in place): a run that fails before that counts nothing. The record is read again
// and written back under an exclusive lock on the index file, so two runs at once never lose a
// count. A record that no longer describes the tagline read (the database was compiled again
// meanwhile) is left as it is.
void CountTagline(Program& program, int32_t record, const Tagline& tagline);

}  // namespace quipster
