// Test helpers: compiled database files written through the program's own file layer, so a
// test can set use counts and line positions exactly.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/database_bytes.h"

namespace quipster::testing {

struct TestTagline {
  std::vector<std::string> lines;
  int32_t uses = 0;
};

// `base`.idx and `base`.dta holding the taglines one after the other, as the compiler lays
// them out, each dated as a record that was never given a date.
inline void WriteDatabase(FileSystem& files, const std::string& base,
                          const std::vector<TestTagline>& taglines) {
  std::vector<CompiledTagline> compiled;
  for (const TestTagline& tagline : taglines) {
    compiled.push_back({tagline.lines, tagline.uses, CalendarDate{}});
  }
  WriteDatabaseFiles(files, base, EncodeDatabase(compiled));
}

// The source text the taglines compile from: each tagline's lines, then an empty line, CR LF.
inline std::string SourceText(const std::vector<TestTagline>& taglines) {
  std::string text;
  for (const TestTagline& tagline : taglines) {
    for (const std::string& line : tagline.lines) text += line + "\r\n";
    text += "\r\n";
  }
  return text;
}

// A database of `uses.size()` one-line taglines with these use counts.
inline void WriteUseCounts(FileSystem& files, const std::string& base,
                           const std::vector<int32_t>& uses) {
  std::vector<TestTagline> taglines;
  for (int32_t u : uses) taglines.push_back({{"tag " + std::to_string(taglines.size())}, u});
  WriteDatabase(files, base, taglines);
}

}  // namespace quipster::testing
