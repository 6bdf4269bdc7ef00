// The shaped pick: which taglines each shape lets through (a table over one database), the draw
// over them, its uniformity over many picks, and the end when none fits.
#include "database/random_pick_shape.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/random_pick.h"
#include "database/records.h"
#include "program/fatal_error.h"
#include "tests/support/reference_generator.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

using testing::Lines;
using testing::ReferenceGenerator;

const std::string kBlank(1, '\0');  // a blank line inside a tagline, in the source text

class ShapeTest : public testing::ProgramTest {
 protected:
  void NameDatabase() {
    program->names.SourceFile = "Test1.txt";
    program->names.LineFile = "Test1.dta";
    program->names.IndexFile = "Test1.idx";
  }

  // Writes the source text of these taglines, compiles it, and sets the use counts.
  void MakeDatabase(const std::vector<std::vector<std::string>>& taglines,
                    const std::vector<int>& use_counts) {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& tagline : taglines) {
      lines.insert(lines.end(), tagline.begin(), tagline.end());
      lines.push_back("");
    }
    scratch.WriteFile("Test1.txt", Lines(lines));
    ASSERT_EQ(Pick({}, 1), 0) << screen().ToString();
    std::string index = scratch.ReadFile("Test1.idx");
    ASSERT_EQ(index.size(), taglines.size() * kIndexRecordSize);
    for (size_t i = 0; i < use_counts.size(); ++i) {
      index[i * kIndexRecordSize + 14] = static_cast<char>(use_counts[i]);
    }
    scratch.WriteFile("Test1.idx", index);
  }

  int Pick(const PickShape& shape, uint32_t seed) {
    NewProgram();
    NameDatabase();
    program->linux_options.shape = shape;
    program->random.seed = seed;
    try {
      PickTagline(*program);
      return 0;
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
  }

  // The last two rows written: the fatal error's empty line and its message.
  std::vector<std::string> LastRows() {
    int row = screen().CursorRow();
    return {Row(row - 2), Row(row - 1)};
  }

  std::vector<uint32_t> Qualifying(const PickShape& shape) {
    std::unique_ptr<File> index = files.Open("Test1.idx", OpenMode::kRead);
    std::unique_ptr<File> lines = files.Open("Test1.dta", OpenMode::kRead);
    return QualifyingTaglines(*index, *lines, shape);
  }
};

// Six taglines: lines, widths and use counts of each.
const std::vector<std::vector<std::string>> kTaglines = {
    {"Short quip"},                                      // 0: 1 line, width 10, used 3
    {"Two lines", "of moderate width"},                  // 1: 2 lines, widths 9 and 17, used 1
    {"A", kBlank, "C"},                                  // 2: 3 lines, each 1 wide, used 1
    {std::string(72, 'x')},                              // 3: 1 line, width 72, never used
    {std::string(73, 'y')},                              // 4: 1 line, width 73, never used
    {"line 1", "line 2", "line 3", "line 4", "line 5"},  // 5: 5 lines, width 6, used 2
};
const std::vector<int> kUseCounts = {3, 1, 1, 0, 0, 2};

struct ShapeCase {
  const char* name;
  PickShape shape;
  std::vector<uint32_t> qualifying;
};

const ShapeCase kShapeCases[] = {
    {"one line at most", {.max_lines = 1}, {0, 3, 4}},
    {"two lines at most", {.max_lines = 2}, {0, 1, 3, 4}},
    {"three lines at most", {.max_lines = 3}, {0, 1, 2, 3, 4}},
    {"five lines at most", {.max_lines = 5}, {0, 1, 2, 3, 4, 5}},
    {"72 wide at most", {.max_width = 72}, {0, 1, 2, 3, 5}},
    {"80 wide at most", {.max_width = 80}, {0, 1, 2, 3, 4, 5}},
    {"10 wide at most", {.max_width = 10}, {0, 2, 5}},
    {"1 wide at most: a blank line is one wide", {.max_width = 1}, {2}},
    {"least used", {.least_used = true}, {3, 4}},
    {"least used of the three-line ones", {.max_lines = 3, .least_used = true}, {3, 4}},
    {"least used of the 72 wide", {.max_width = 72, .least_used = true}, {3}},
    {"least used of the narrow short ones",
     {.max_lines = 2, .max_width = 20, .least_used = true},
     {1}},
    {"least used of the narrow ones", {.max_width = 10, .least_used = true}, {2}},
    {"none fits", {.max_lines = 1, .max_width = 5}, {}},
};

TEST_F(ShapeTest, EachShapeLetsThroughItsTaglines) {
  MakeDatabase(kTaglines, kUseCounts);
  for (const ShapeCase& c : kShapeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Qualifying(c.shape), c.qualifying);
  }
}

TEST_F(ShapeTest, ThePickIsTheDrawOverTheQualifyingOnes) {
  MakeDatabase(kTaglines, kUseCounts);
  for (const ShapeCase& c : kShapeCases) {
    if (c.qualifying.empty()) continue;
    SCOPED_TRACE(c.name);
    for (uint32_t seed : {1u, 2u, 1234567u, 0xDEADBEEFu}) {
      SCOPED_TRACE(seed);
      ReferenceGenerator reference{seed};
      uint32_t m = reference.Draw(1000);
      uint32_t draw = 0;
      for (uint32_t i = 0; i <= m; ++i) draw = reference.Draw(uint32_t(c.qualifying.size()));
      ASSERT_EQ(Pick(c.shape, seed), 0) << screen().ToString();
      EXPECT_EQ(program->run.CurrentRecord, static_cast<int32_t>(c.qualifying[draw]));
    }
  }
}

TEST_F(ShapeTest, NoneFittingEndsWithCodeNineAndChangesNothing) {
  MakeDatabase(kTaglines, kUseCounts);
  std::string index = scratch.ReadFile("Test1.idx");
  std::string lines = scratch.ReadFile("Test1.dta");
  EXPECT_EQ(Pick({.max_lines = 1, .max_width = 5}, 7), kFatalExitCode);
  EXPECT_EQ(LastRows(), std::vector<std::string>({"", kNoTaglineFits.data()}));
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), index);
  EXPECT_EQ(scratch.ReadFile("Test1.dta"), lines);
}

TEST_F(ShapeTest, AnEmptyDatabaseHasNoneThatFits) {
  scratch.WriteFile("Test1.txt", "");
  EXPECT_EQ(Pick({.least_used = true}, 7), kFatalExitCode);
  EXPECT_EQ(LastRows(), std::vector<std::string>({"", kNoTaglineFits.data()}));
}

TEST_F(ShapeTest, PicksAreUniformOverTheQualifyingTaglines) {
  // 120 taglines: every third has two lines, the rest one; of the one-line ones every fourth
  // is wider than 40. 60 qualify for --max-lines=1 --max-width=40.
  std::vector<std::vector<std::string>> taglines;
  std::set<uint32_t> qualifying;
  for (uint32_t i = 0; i < 120; ++i) {
    std::string text = "Quip number " + std::to_string(i);
    if (i % 3 == 0) {
      taglines.push_back({text, "and its second line"});
    } else if (i % 4 == 0) {
      taglines.push_back({text + std::string(40, '!')});
    } else {
      taglines.push_back({text});
      qualifying.insert(i);
    }
  }
  ASSERT_EQ(qualifying.size(), 60u);
  MakeDatabase(taglines, {});
  const PickShape shape{.max_lines = 1, .max_width = 40};
  NewProgram();
  NameDatabase();
  program->random.seed = 20261225;
  const int picks = 12000;
  std::map<uint32_t, int> hits;
  for (int i = 0; i < picks; ++i) {
    ShapedPick(*program, shape);
    ++hits[static_cast<uint32_t>(program->run.CurrentRecord)];
  }
  // Every pick qualifies and every qualifying tagline is picked about equally often: the
  // chi-square statistic over 60 counts stays below 99.6, its 0.1 % point for 59 degrees of
  // freedom.
  const double expected = double(picks) / 60;
  double chi_square = 0;
  for (const auto& [record, count] : hits) {
    EXPECT_TRUE(qualifying.count(record)) << record;
    chi_square += (count - expected) * (count - expected) / expected;
  }
  EXPECT_EQ(hits.size(), 60u);
  EXPECT_LT(chi_square, 99.6);
}

}  // namespace
}  // namespace quipster

namespace quipster {
namespace {

// The shape narrows every random pick, whatever puts the tagline out.
TEST_F(ShapeTest, EveryKindOfRunPicksWithinTheShape) {
  MakeDatabase(kTaglines, kUseCounts);
  struct {
    std::vector<std::string> args;
    const char* expected;  // where the one tagline that fits must show
  } runs[] = {
      {{"/O", "/N", "--max-width=1"}, "screen"},
      {{"/A", "/N", "--max-width=1"}, "screen and message"},
      {{"/N", "--max-width=1"}, "message"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.expected);
    for (int seed = 0; seed < 5; ++seed) {
      scratch.WriteFile("GOLDED.MSG", Lines({"Hello,", "---"}));
      console.SetTimeOfDay({12, 0, seed, seed * 7});
      screen().ClearScreen();
      ASSERT_EQ(Run(run.args), 0) << screen().ToString();
      std::string shown = screen().ToString();
      std::string message = scratch.ReadFile("GOLDED.MSG");
      // The screen's rows end without their trailing blanks.
      bool on_screen = shown.find("|_| A\n| |\n| | C\n") != std::string::npos;
      bool in_message = message.find("|_| A\r\n| |  \r\n| | C\r\n") != std::string::npos;
      EXPECT_EQ(on_screen, std::string(run.expected).find("screen") != std::string::npos) << shown;
      EXPECT_EQ(in_message, std::string(run.expected).find("message") != std::string::npos)
          << message;
    }
  }
}

}  // namespace
}  // namespace quipster
