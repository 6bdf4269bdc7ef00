// Walking a database's taglines in index order: each index record read, and the lines it names
// checked against the line file before any of them is read. A record damaged in itself (a
// negative field, a line of an impossible length) is refused by the record file; a sound record
// whose lines run past the end of the line file is refused here, once for every stage that reads
// taglines (the output, the exports, the merge, the editor's find).
#pragma once

#include <cstdint>
#include <string_view>

#include "database/record_file.h"
#include "database/records.h"
#include "program/program.h"

namespace quipster {

// How a stage words the refusal of a tagline whose lines run past the end of the line file: an
// input/output error 100 (a read past the end, as the DOS program reports it) whose `operation`
// failed on the line file, reading `prefix` "tagline n names lines a to b but the line file holds
// c lines" `suffix`.
struct LinesPastEndReport {
  std::string_view operation;
  std::string_view prefix;
  std::string_view suffix;
};

// The reading stages' wording: "read failed on ...: damaged file: tagline n ...".
inline constexpr LinesPastEndReport kDamagedRead{"read", "damaged file: ", ""};

// Throws the IoError of `report` unless the lines of `entry`, tagline `record` (from 0), lie in
// `lines` (a tagline without lines names none).
void CheckTaglineLines(const RecordFile& lines, int64_t record, const IndexRecord& entry,
                       const LinesPastEndReport& report);

// A database's two files, opened for reading.
struct DatabaseFiles {
  RecordFile index;
  RecordFile lines;
};

// Opens program.names' IndexFile (FatalError(kIndexFileNotFound) when it cannot), then its
// LineFile (FatalError(kDatabaseFileNotFound)).
DatabaseFiles OpenDatabaseFiles(Program& program);

// Walks `index` from its current record, `lines` being the line file its records name. Both are
// the caller's and stay open.
class TaglineWalk {
 public:
  TaglineWalk(RecordFile& index, RecordFile& lines, const LinesPastEndReport& report)
      : index_(index), lines_(lines), report_(report) {}
  explicit TaglineWalk(DatabaseFiles& files, const LinesPastEndReport& report)
      : TaglineWalk(files.index, files.lines, report) {}

  bool AtEnd() const { return index_.AtEnd(); }
  // The number (from 0) of the record Next reads.
  int64_t Record() const { return index_.Position(); }
  void Seek(int64_t record) { index_.Seek(record); }

  // Reads the next index record and refuses it, with the report, when its lines are not all in
  // the line file.
  IndexRecord Next() {
    const int64_t record = Record();
    IndexRecord entry = index_.ReadIndex();
    CheckTaglineLines(lines_, record, entry, report_);
    return entry;
  }

  // Puts the line file at line `line` (from 0) of `entry`, for ReadLine; a read that goes on
  // from the previous tagline's last line does not seek.
  void SeekLines(const IndexRecord& entry, int64_t line = 0) {
    const int64_t at = int64_t{entry.FirstLine} + line;
    if (lines_.Position() != at) lines_.Seek(at);
  }
  LineRecord ReadLine() { return lines_.ReadLine(); }

 private:
  RecordFile& index_;
  RecordFile& lines_;
  LinesPastEndReport report_;
};

}  // namespace quipster
