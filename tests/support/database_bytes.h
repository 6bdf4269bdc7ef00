// Compiled database files built byte by byte, for tests that need a database (sound or damaged)
// without running the compiler, and a reader that checks one written by the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/records.h"

namespace quipster::testing {

inline std::string IndexBytes(const IndexRecord& record) {
  uint8_t bytes[kIndexRecordSize];
  EncodeIndexRecord(record, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

inline std::string IndexBytes(int32_t first_line, int16_t line_count, int32_t uses = 0) {
  IndexRecord record;
  record.FirstLine = first_line;
  record.LineCount = line_count;
  record.DateAdded = {1995, 6, 15, 4};
  record.UseCount = uses;
  return IndexBytes(record);
}

// A line record; `length` other than -1 overrides the length byte (for damaged records).
inline std::string LineBytes(std::string_view text, int length = -1) {
  LineRecord record;
  record.SetText(text);
  uint8_t bytes[kLineRecordSize];
  EncodeLineRecord(record, bytes);
  if (length >= 0) bytes[0] = static_cast<uint8_t>(length);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

struct DatabaseBytes {
  std::string index, lines;
};

// The files a compile of these taglines gives (every use count `uses`).
inline DatabaseBytes EncodeTaglines(const std::vector<std::vector<std::string>>& taglines,
                                    int32_t uses = 0) {
  DatabaseBytes db;
  int32_t first = 0;
  for (const auto& tagline : taglines) {
    db.index += IndexBytes(first, static_cast<int16_t>(tagline.size()), uses);
    for (const std::string& line : tagline) db.lines += LineBytes(line);
    first += static_cast<int32_t>(tagline.size());
  }
  return db;
}

// Decoded index records; false when the bytes are not a consistent compiled database (a whole
// number of records, each tagline's lines following the previous one's, the last ending at the
// end of the line file).
inline bool ConsistentDatabase(const std::string& index, const std::string& lines,
                               std::vector<IndexRecord>* records = nullptr) {
  if (index.size() % kIndexRecordSize != 0 || lines.size() % kLineRecordSize != 0) return false;
  int64_t next = 0;
  for (size_t at = 0; at < index.size(); at += kIndexRecordSize) {
    IndexRecord record = DecodeIndexRecord(reinterpret_cast<const uint8_t*>(index.data() + at));
    if (record.FirstLine != next || record.LineCount < 0) return false;
    next += record.LineCount;
    if (records) records->push_back(record);
  }
  return next == static_cast<int64_t>(lines.size() / kLineRecordSize);
}

}  // namespace quipster::testing
