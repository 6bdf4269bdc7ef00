// A file of fixed-size records over a buffered File: record n lies at byte n x record size.
// Reads past the end and failed writes throw IoError (the input/output error report).
//
// This is where a record damaged in itself is found, once for every caller: a file whose size is
// not a whole number of records, a line record whose length byte is above 80 or whose text holds
// a CR, an LF or a code 26 (the text conventions' line and text ends, which no compile stores), and
// an index record with a FirstLine, LineCount or UseCount below 0 each throw IoError (code 100,
// "damaged file ...") instead of handing the caller a record it would have to doubt. Records
// that are sound in themselves but do not fit together (lines past the end of the line file) are
// left to the stage that puts them together.
//
// A stage that reads line records in bulk, without ReadLine, checks each with CheckLineRecord and
// refuses the same damage with the same report.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "database/records.h"
#include "platform/files.h"

namespace quipster {

// True when the text of the line record at `record` (at most 80 characters) holds a CR, an LF or
// a code 26. A CR or an LF would end the line and a code 26 the whole text when the line is
// written out as text and read back (the export and the compile), so no compile makes a line that
// holds any of them.
// Looked for 16 characters at a time, those past the text masked off, and inline: the merge
// checks every line it moves.
inline bool HoldsATextEnd(const uint8_t* record) {
  using Bytes16 = uint8_t __attribute__((vector_size(16)));
  const uint8_t length = record[0];
  const uint8_t* text = record + 1;
  const Bytes16 first = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  Bytes16 found{};
  static_assert(kMaxLineText % 16 == 0);
  // Only as far as the text goes: most lines are much shorter than 80.
  const size_t end = length < kMaxLineText ? length : kMaxLineText;
  for (size_t at = 0; at < end; at += 16) {
    Bytes16 chunk;
    std::memcpy(&chunk, text + at, sizeof chunk);
    const Bytes16 inside = reinterpret_cast<Bytes16>(first + static_cast<uint8_t>(at) < length);
    found |= reinterpret_cast<Bytes16>((chunk == '\r') | (chunk == '\n') | (chunk == 26)) & inside;
  }
  uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// Throws the damaged-file IoError for line record `line` of `file`, one CheckLineRecord refuses,
// naming its damage.
[[noreturn]] void RefuseLineRecord(const File& file, int64_t line, const uint8_t* record);

// Throws IoError (code 100, "damaged file: line record `line` ...") unless the kLineRecordSize
// bytes at `record`, record `line` of `file`, hold a line a compile stores: a length byte of at
// most 80 and a text without a CR, an LF or a code 26 (what lies past the text is not looked at).
inline void CheckLineRecord(const File& file, int64_t line, const uint8_t* record) {
  if (record[0] > kMaxLineText || HoldsATextEnd(record)) RefuseLineRecord(file, line, record);
}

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
  const File& file() const { return *file_; }

 private:
  std::unique_ptr<File> file_;
  size_t record_size_;
  int64_t count_ = 0;
};

}  // namespace quipster
