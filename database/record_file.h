// A file of fixed-size records over a buffered File: record n lies at byte n x record size.
// Reads past the end and failed writes throw IoError (the input/output error report).
//
// This is where a record damaged in itself is found, once for every caller: a file whose size is
// not a whole number of records, a line record whose length byte is above 80 or whose text holds
// a CR or a code 26 (the text conventions' line and text ends, which no compile stores), and an
// index record with a FirstLine, LineCount or UseCount below 0 each throw IoError (code 100,
// "damaged file ...") instead of handing the caller a record it would have to doubt. Records
// that are sound in themselves but do not fit together (lines past the end of the line file) are
// left to the stage that puts them together.
#pragma once

#include <cstdint>
#include <memory>

#include "console/files.h"
#include "database/records.h"

namespace quipster {

class RecordFile {
 public:
  // Throws IoError when the file's size is not a whole number of records.
  RecordFile(std::unique_ptr<File> file, size_t record_size);

  void Seek(int64_t record);
  int64_t Position() const { return static_cast<int64_t>(file_->Position() / record_size_); }
  // Whole records in the file. Kept as the file is written, so the loops that test AtEnd()
  // before every record do not ask the system for the file's size each time.
  int64_t Count() const { return count_; }
  bool AtEnd() const { return Position() >= count_; }

  LineRecord ReadLine();
  void WriteLine(const LineRecord& record);
  IndexRecord ReadIndex();
  void WriteIndex(const IndexRecord& record);

  // Cuts the file after the current record position.
  void Truncate() {
    file_->Truncate();
    count_ = Position();
  }
  void Close() { file_->Close(); }
  File& file() { return *file_; }

 private:
  std::unique_ptr<File> file_;
  size_t record_size_;
  int64_t count_ = 0;
};

}  // namespace quipster
