// Compiled database files built byte by byte, for tests that need a database (sound or damaged)
// without running the compiler, and a reader that checks one written by the program. Every
// test that lays out a compiled database builds it here.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/records.h"
#include "platform/files.h"

namespace quipster::testing {

// The date added of a test's tagline when it names none: Thursday, 15 June 1995.
inline constexpr CalendarDate kTestDateAdded{1995, 6, 15, 4};

inline std::string IndexBytes(const IndexRecord& record) {
  uint8_t bytes[kIndexRecordSize];
  EncodeIndexRecord(record, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

inline std::string IndexBytes(int32_t first_line, int16_t line_count, int32_t uses = 0) {
  IndexRecord record;
  record.FirstLine = first_line;
  record.LineCount = line_count;
  record.DateAdded = kTestDateAdded;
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

// One tagline of a compiled database: its lines, use count and date added.
struct CompiledTagline {
  std::vector<std::string> lines;
  int32_t uses = 0;
  CalendarDate added = kTestDateAdded;
};

// The files a compile of these taglines gives: each tagline's lines right after the previous
// one's, from line 0.
inline DatabaseBytes EncodeDatabase(const std::vector<CompiledTagline>& taglines) {
  DatabaseBytes db;
  int32_t first = 0;
  for (const CompiledTagline& tagline : taglines) {
    IndexRecord record;
    record.FirstLine = first;
    record.LineCount = static_cast<int16_t>(tagline.lines.size());
    record.DateAdded = tagline.added;
    record.UseCount = tagline.uses;
    db.index += IndexBytes(record);
    for (const std::string& line : tagline.lines) db.lines += LineBytes(line);
    first += record.LineCount;
  }
  return db;
}

// The files a compile of these taglines gives (every use count `uses`).
inline DatabaseBytes EncodeTaglines(const std::vector<std::vector<std::string>>& taglines,
                                    int32_t uses = 0) {
  std::vector<CompiledTagline> compiled;
  for (const auto& lines : taglines) compiled.push_back({lines, uses});
  return EncodeDatabase(compiled);
}

// Writes a file holding these bytes, through the program's file layer.
inline void WriteFileBytes(FileSystem& files, const std::string& name, const std::string& bytes) {
  auto file = files.Open(name, OpenMode::kCreate);
  if (!file) throw std::runtime_error("the test cannot create " + name);
  file->Write(bytes);
  file->Close();
}

// Writes `base`.idx and `base`.dta holding these bytes.
inline void WriteDatabaseFiles(FileSystem& files, const std::string& base,
                               const DatabaseBytes& db) {
  WriteFileBytes(files, base + ".idx", db.index);
  WriteFileBytes(files, base + ".dta", db.lines);
}

// An index file or a line file of these records in this order, for layouts other than the
// compiler's.
inline void WriteIndexFile(FileSystem& files, const std::string& name,
                           const std::vector<IndexRecord>& records) {
  std::string bytes;
  for (const IndexRecord& record : records) bytes += IndexBytes(record);
  WriteFileBytes(files, name, bytes);
}
inline void WriteLineFile(FileSystem& files, const std::string& name,
                          const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& text : lines) bytes += LineBytes(text);
  WriteFileBytes(files, name, bytes);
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
