#include "database/tagline_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io_error.h"
#include "tests/support/database_bytes.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

using testing::IndexBytes;
using testing::LineBytes;
using testing::ProgramTest;

// A line file of three lines, "one" to "three", under an index of the given records.
class TaglineWalkTest : public ProgramTest {
 protected:
  void Write(const std::vector<std::string>& records) {
    scratch.WriteFile("Test1.dta", LineBytes("one") + LineBytes("two") + LineBytes("three"));
    std::string index;
    for (const std::string& record : records) index += record;
    scratch.WriteFile("Test1.idx", index);
  }
  RecordFile Open(const std::string& name, size_t record_size) {
    return RecordFile(files.Open(name, OpenMode::kRead), record_size);
  }
};

// Every tagline's lines, read through the walk, as "one|two/three".
std::string ReadAll(TaglineWalk& walk) {
  std::string read;
  while (!walk.AtEnd()) {
    const IndexRecord entry = walk.Next();
    walk.SeekLines(entry);
    if (!read.empty()) read += '/';
    for (int i = 0; i < entry.LineCount; ++i) {
      if (i > 0) read += '|';
      read += std::string(walk.ReadLine().Text());
    }
  }
  return read;
}

TEST_F(TaglineWalkTest, ReadsEachTaglinesLinesInIndexOrder) {
  // Out of order, a line shared, and a tagline without lines that names a line past the end.
  Write({IndexBytes(2, 1), IndexBytes(0, 2), IndexBytes(7, 0), IndexBytes(1, 2)});
  RecordFile index = Open("Test1.idx", kIndexRecordSize);
  RecordFile lines = Open("Test1.dta", kLineRecordSize);
  TaglineWalk walk(index, lines, kDamagedRead);
  EXPECT_EQ(ReadAll(walk), "three/one|two//two|three");
}

TEST_F(TaglineWalkTest, StartsAtTheRecordAndTheLineAskedFor) {
  Write({IndexBytes(0, 1), IndexBytes(0, 3)});
  RecordFile index = Open("Test1.idx", kIndexRecordSize);
  RecordFile lines = Open("Test1.dta", kLineRecordSize);
  TaglineWalk walk(index, lines, kDamagedRead);
  walk.Seek(1);
  EXPECT_EQ(walk.Record(), 1);
  const IndexRecord entry = walk.Next();
  walk.SeekLines(entry, 2);
  EXPECT_EQ(walk.ReadLine().Text(), "three");
  EXPECT_TRUE(walk.AtEnd());
}

struct PastEndCase {
  std::string name;
  LinesPastEndReport report;
  std::string message;
};

class TaglineWalkPastEndTest : public TaglineWalkTest,
                               public ::testing::WithParamInterface<PastEndCase> {};

// The second tagline names lines 2 to 3 of a line file of 3: refused when it is read, in the
// stage's words, after the first was given.
TEST_P(TaglineWalkPastEndTest, RefusesATaglineWhoseLinesRunPastTheLineFile) {
  const PastEndCase& c = GetParam();
  Write({IndexBytes(0, 3), IndexBytes(2, 2)});
  DatabaseFiles database{Open("Test1.idx", kIndexRecordSize), Open("Test1.dta", kLineRecordSize)};
  TaglineWalk walk(database, c.report);
  EXPECT_EQ(walk.Next().LineCount, 3);
  try {
    walk.Next();
    FAIL() << "the second tagline was given";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), kIoReadPastEnd);
    EXPECT_EQ(error.what(), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stages, TaglineWalkPastEndTest,
    ::testing::Values(PastEndCase{"Read", kDamagedRead,
                                  "read failed on Test1.dta: damaged file: tagline 2 names lines "
                                  "2 to 3 but the line file holds 3 lines"},
                      PastEndCase{
                          "Export",
                          {"export", "", "; the source text was left as it was"},
                          "export failed on Test1.dta: tagline 2 names lines 2 to 3 but "
                          "the line file holds 3 lines; the source text was left as it was"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quipster
