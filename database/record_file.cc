#include "database/record_file.h"

namespace quipster {

void RecordFile::Seek(int64_t record) {
  if (record < 0) {
    throw IoError(kIoReadPastEnd, "seek", file_->Name(), "record number below 0");
  }
  file_->Seek(static_cast<uint64_t>(record) * record_size_);
}

LineRecord RecordFile::ReadLine() {
  uint8_t bytes[kLineRecordSize];
  file_->ReadExact(bytes, sizeof bytes);
  return DecodeLineRecord(bytes);
}

void RecordFile::WriteLine(const LineRecord& record) {
  uint8_t bytes[kLineRecordSize];
  EncodeLineRecord(record, bytes);
  file_->Write(bytes, sizeof bytes);
}

IndexRecord RecordFile::ReadIndex() {
  uint8_t bytes[kIndexRecordSize];
  file_->ReadExact(bytes, sizeof bytes);
  return DecodeIndexRecord(bytes);
}

void RecordFile::WriteIndex(const IndexRecord& record) {
  uint8_t bytes[kIndexRecordSize];
  EncodeIndexRecord(record, bytes);
  file_->Write(bytes, sizeof bytes);
}

}  // namespace quipster
