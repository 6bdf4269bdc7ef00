// Test helpers: compiled database files written record by record through the program's own
// file layer, so a test can set use counts and line positions exactly.
#pragma once

#include <string>
#include <vector>

#include "console/files.h"
#include "database/record_file.h"
#include "database/records.h"

namespace quipster::testing {

struct TestTagline {
  std::vector<std::string> lines;
  int32_t uses = 0;
};

inline void WriteIndexFile(FileSystem& files, const std::string& name,
                           const std::vector<IndexRecord>& records) {
  RecordFile index(files.Open(name, OpenMode::kCreate), kIndexRecordSize);
  for (const IndexRecord& record : records) index.WriteIndex(record);
  index.Close();
}

inline void WriteLineFile(FileSystem& files, const std::string& name,
                          const std::vector<std::string>& lines) {
  RecordFile file(files.Open(name, OpenMode::kCreate), kLineRecordSize);
  for (const std::string& text : lines) {
    LineRecord record;
    record.SetText(text);
    file.WriteLine(record);
  }
  file.Close();
}

// `base`.idx and `base`.dta holding the taglines one after the other, as the compiler lays
// them out.
inline void WriteDatabase(FileSystem& files, const std::string& base,
                          const std::vector<TestTagline>& taglines) {
  std::vector<IndexRecord> records;
  std::vector<std::string> lines;
  for (const TestTagline& tagline : taglines) {
    IndexRecord record;
    record.FirstLine = static_cast<int32_t>(lines.size());
    record.LineCount = static_cast<int16_t>(tagline.lines.size());
    record.UseCount = tagline.uses;
    records.push_back(record);
    lines.insert(lines.end(), tagline.lines.begin(), tagline.lines.end());
  }
  WriteIndexFile(files, base + ".idx", records);
  WriteLineFile(files, base + ".dta", lines);
}

// A database of `uses.size()` one-line taglines with these use counts.
inline void WriteUseCounts(FileSystem& files, const std::string& base,
                           const std::vector<int32_t>& uses) {
  std::vector<TestTagline> taglines;
  for (int32_t u : uses) taglines.push_back({{"tag " + std::to_string(taglines.size())}, u});
  WriteDatabase(files, base, taglines);
}

}  // namespace quipster::testing
