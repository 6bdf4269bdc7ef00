// Test support for the tagging stages: compiled databases written straight into record files
// (so no compile is needed and none is triggered), and a message run through the scan.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "database/record_file.h"
#include "tests/support/database_bytes.h"
#include "tests/support/test_program.h"

namespace quipster::testing {

struct FixtureTagline {
  std::vector<std::string> lines;
  int32_t use_count = 0;
};

// Writes <base>.dta and <base>.idx for these taglines, and a <base>.txt that is older than
// both, so a freshness check leaves them alone.
inline void WriteDatabase(const ScratchDirectory& scratch, FileSystem& files,
                          const std::string& base, const std::vector<FixtureTagline>& taglines) {
  scratch.WriteFile(base + ".txt", "written by the test\r\n");
  std::vector<CompiledTagline> compiled;
  for (const FixtureTagline& tagline : taglines) {
    compiled.push_back({tagline.lines, tagline.use_count, {2026, 12, 22, 2}});
  }
  WriteDatabaseFiles(files, base, EncodeDatabase(compiled));
  auto past =
      std::filesystem::last_write_time(scratch.path() / (base + ".dta")) - std::chrono::hours(1);
  std::filesystem::last_write_time(scratch.path() / (base + ".txt"), past);
}

// Overwrites one index record as it lies on disk.
inline void WriteIndexRecord(FileSystem& files, const std::string& base, int64_t number,
                             const IndexRecord& record) {
  RecordFile index(files.Open(base + ".idx", OpenMode::kReadWrite), kIndexRecordSize);
  index.Seek(number);
  index.WriteIndex(record);
  index.Close();
}

inline std::vector<IndexRecord> ReadIndexFile(FileSystem& files, const std::string& base) {
  std::vector<IndexRecord> records;
  auto file = files.Open(base + ".idx", OpenMode::kRead);
  if (!file) return records;
  RecordFile index(std::move(file), kIndexRecordSize);
  while (!index.AtEnd()) records.push_back(index.ReadIndex());
  return records;
}

inline std::vector<int32_t> UseCounts(FileSystem& files, const std::string& base) {
  std::vector<int32_t> counts;
  for (const IndexRecord& record : ReadIndexFile(files, base)) counts.push_back(record.UseCount);
  return counts;
}

// The screen's rows from the first, up to the last one that is not blank.
inline std::vector<std::string> ScreenLines(MemoryConsole& console) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kScreenRows; ++row) rows.push_back(console.Screen().Row(row));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

}  // namespace quipster::testing
