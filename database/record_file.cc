/*
 * Reads and writes fixed-size records at the current position of a File and refuses damaged ones
 * as they are read. The constructor takes the record count from the file's size, Seek turns a
 * record number into a byte offset, and each read or write moves on by one record. The line calls
 * need a file opened with the line record size and the index calls one with the index record size,
 * which is not checked here.
 */
#include "database/record_file.h"

#include <algorithm>
#include <string>

namespace quipster {
namespace {

[[noreturn]] void Damaged(const File& file, const std::string& what) {
  throw IoError(kIoReadPastEnd, "read", file.Name(), "damaged file: " + what);
}

}  // namespace

void RefuseLineRecord(const File& file, int64_t line, const uint8_t* record) {
  const uint8_t length = record[0];
  const std::string name = "line record " + std::to_string(line);
  if (length > kMaxLineText) {
    Damaged(file, name + " is " + std::to_string(length) + " characters long");
  }
  // The first of them names the damage.
  const uint8_t* text = record + 1;
  const uint8_t* end = std::find_if(text, text + length,
                                    [](uint8_t c) { return c == '\r' || c == '\n' || c == 26; });
  // Falls back to 26 when the search finds nothing, so that *end is not read beyond the text.
  const uint8_t found = end != text + length ? *end : 26;
  Damaged(file, name + " holds " +
                    (found == '\r'   ? "a CR"
                     : found == '\n' ? "an LF"
                                     : "a code 26"));
}

RecordFile::RecordFile(std::unique_ptr<File> file, size_t record_size)
    : file_(std::move(file)), record_size_(record_size) {
  uint64_t size = file_->Size();
  if (size % record_size_ != 0) {
    Damaged(*file_, std::to_string(size) + " bytes is not a whole number of " +
                        std::to_string(record_size_) + "-byte records");
  }
  count_ = static_cast<int64_t>(size / record_size_);
}

void RecordFile::Seek(int64_t record) {
  // Cast to unsigned below, a record of -1 would become a huge offset. There is no upper check:
  // the position at Count() is where a write appends.
  if (record < 0) {
    throw IoError(kIoReadPastEnd, "seek", file_->Name(), "record number below 0");
  }
  file_->Seek(static_cast<uint64_t>(record) * record_size_);
}

LineRecord RecordFile::ReadLine() {
  uint8_t bytes[kLineRecordSize];
  file_->ReadExact(bytes, sizeof bytes);
  // The read has already moved on, so the record just read is the one before the position.
  CheckLineRecord(*file_, Position() - 1, bytes);
  return DecodeLineRecord(bytes);
}

void RecordFile::WriteLine(const LineRecord& record) {
  uint8_t bytes[kLineRecordSize];
  EncodeLineRecord(record, bytes);
  file_->Write(bytes, sizeof bytes);
  // Overwriting record 2 of 5 leaves the count at 5; writing at position 5 raises it to 6.
  count_ = std::max(count_, Position());
}

IndexRecord RecordFile::ReadIndex() {
  uint8_t bytes[kIndexRecordSize];
  file_->ReadExact(bytes, sizeof bytes);
  IndexRecord record = DecodeIndexRecord(bytes);
  const char* field = record.FirstLine < 0   ? "FirstLine"
                      : record.LineCount < 0 ? "LineCount"
                      : record.UseCount < 0  ? "UseCount"
                                             : nullptr;
  if (field != nullptr) {
    Damaged(*file_,
            "index record " + std::to_string(Position() - 1) + " has a " + field + " below 0");
  }
  return record;
}

void RecordFile::WriteIndex(const IndexRecord& record) {
  uint8_t bytes[kIndexRecordSize];
  EncodeIndexRecord(record, bytes);
  file_->Write(bytes, sizeof bytes);
  count_ = std::max(count_, Position());
}

}  // namespace quipster
