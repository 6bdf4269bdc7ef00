#include "database/record_file.h"

#include <algorithm>
#include <string>

namespace quipster {
namespace {

[[noreturn]] void Damaged(const File& file, const std::string& what) {
  throw IoError(kIoReadPastEnd, "read", file.Name(), "damaged file: " + what);
}

}  // namespace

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
  if (record < 0) {
    throw IoError(kIoReadPastEnd, "seek", file_->Name(), "record number below 0");
  }
  file_->Seek(static_cast<uint64_t>(record) * record_size_);
}

LineRecord RecordFile::ReadLine() {
  uint8_t bytes[kLineRecordSize];
  file_->ReadExact(bytes, sizeof bytes);
  LineRecord record = DecodeLineRecord(bytes);
  if (record.length > kMaxLineText) {
    Damaged(*file_, "line record " + std::to_string(Position() - 1) + " is " +
                        std::to_string(record.length) + " characters long");
  }
  // A CR would end the line and a code 26 the whole text when the line is written out as text
  // and read back (the export and the compile), so no compile makes a line that holds either.
  for (char c : record.Text()) {
    if (c == '\r' || c == '\x1a') {
      Damaged(*file_, "line record " + std::to_string(Position() - 1) + " holds " +
                          (c == '\r' ? "a CR" : "a code 26"));
    }
  }
  return record;
}

void RecordFile::WriteLine(const LineRecord& record) {
  uint8_t bytes[kLineRecordSize];
  EncodeLineRecord(record, bytes);
  file_->Write(bytes, sizeof bytes);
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
