// Taglines of no lines, as two empty lines in a row in the source text make them: a random pick
// of a run with a Linux option (a print, a --message run, a shaped pick) never chooses one while
// the database has a tagline with lines; a run with none but them says so and counts nothing.
// A DOS-style run keeps its pick over every record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/records.h"
#include "driver/print_run.h"
#include "tests/support/reference_generator.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

using testing::LfLines;
using testing::Lines;

// Records 1, 2 and 4 have no lines: 0 is "One.", 3 is "Two," / "lines.".
const std::vector<std::string> kSource = {"One.", "", "", "", "Two,", "lines.", "", ""};
constexpr int kRecords = 5;
constexpr bool kHasLines[kRecords] = {true, false, false, true, false};

class EmptyTaglinesTest : public testing::ProgramTest {
 protected:
  std::vector<int32_t> UseCounts() {
    std::string index = scratch.ReadFile("Test1.idx");
    std::vector<int32_t> counts;
    for (size_t at = 0; at + kIndexRecordSize <= index.size(); at += kIndexRecordSize) {
      counts.push_back(
          DecodeIndexRecord(reinterpret_cast<const uint8_t*>(index.data()) + at).UseCount);
    }
    return counts;
  }
  // Compiles the source (through a print run) and sets the use counts: 0 for the taglines of
  // no lines, `used_with_lines` for the others.
  void MakeDatabase(const std::vector<std::string>& source, int32_t used_with_lines) {
    scratch.WriteFile("Test1.txt", Lines(source));
    NewProgram({"/M", "--print"});
    RunPrint(*program);
    std::string index = scratch.ReadFile("Test1.idx");
    for (size_t at = 0; at + kIndexRecordSize <= index.size(); at += kIndexRecordSize) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(index.data()) + at;
      const int32_t count = DecodeIndexRecord(bytes).LineCount > 0 ? used_with_lines : 0;
      for (int i = 0; i < 4; ++i) index[at + 14 + i] = static_cast<char>(count >> (8 * i));
    }
    scratch.WriteFile("Test1.idx", index);
  }
};

struct RunCase {
  const char* name;
  std::vector<std::string> args;  // "{msg}" stands for the draft's Linux path
  bool print = false;             // a print run: standard output
  int32_t used_with_lines = 0;    // the use count the taglines with lines start with
};

const RunCase kRunCases[] = {
    {"print", {"--print"}, true},
    {"print, the empty ones used least", {"--print"}, true, 7},
    {"print least used: the empty ones used least", {"--print", "--least-used"}, true, 7},
    {"print at most two lines", {"--print", "--max-lines=2"}, true},
    {"editor hook", {"/N", "--message={msg}"}},
    {"editor hook at most 40 wide", {"/N", "--message={msg}", "--max-width=40"}},
    {"editor hook least used: the empty ones used least",
     {"/N", "--message={msg}", "--least-used"},
     false,
     7},
    {"on the screen at most 40 wide", {"/O", "/N", "--max-width=40"}},
};

// Over many seeds, every pick is of a tagline with lines, and only those taglines are counted.
TEST_F(EmptyTaglinesTest, APickWithALinuxOptionNeverChoosesATaglineOfNoLines) {
  const std::string draft = (scratch.path() / "draft").string();
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.name);
    MakeDatabase(kSource, c.used_with_lines);
    int runs = 0, failed = 0, nothing_out = 0;
    for (int second = 0; second < 40; ++second) {
      console.SetTimeOfDay({9, 30, second, second * 13 % 100});
      std::vector<std::string> args;
      for (std::string arg : c.args) {
        if (size_t at = arg.find("{msg}"); at != std::string::npos) arg.replace(at, 5, draft);
        args.push_back(arg);
      }
      std::string out;
      int code = 0;
      if (c.print) {
        NewProgram(args);
        PrintResult result = RunPrint(*program);
        code = result.exit_code;
        out = result.output;
      } else {
        scratch.WriteFile("draft", LfLines({"Hello,"}));
        screen().ClearScreen();
        code = Run(args);
        out = args[0] == "/O" ? screen().ToString() : scratch.ReadFile("draft");
      }
      ++runs;
      if (code != 0) ++failed;
      const bool put_out = c.print ? (out == "One.\n" || out == "Two,\nlines.\n")
                                   : out.find("|_| ") != std::string::npos;
      if (!put_out) ++nothing_out;
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(nothing_out, 0) << "of " << runs << " runs";
    std::vector<int32_t> counts = UseCounts();
    ASSERT_EQ(counts.size(), size_t{kRecords});
    int counted = 0;
    for (int record = 0; record < kRecords; ++record) {
      if (!kHasLines[record]) {
        EXPECT_EQ(counts[record], 0) << "record " << record;
      } else {
        counted += counts[record] - c.used_with_lines;
      }
    }
    EXPECT_EQ(counted, runs);
  }
}

// So few taglines with lines that the draws rarely meet one: the pick still finds one.
TEST_F(EmptyTaglinesTest, AMostlyEmptyDatabaseStillGivesItsTaglineWithLines) {
  std::vector<std::string> source(2001, "");
  source.push_back("Only me.");
  source.insert(source.end(), 2000, "");
  MakeDatabase(source, 0);
  ASSERT_GT(UseCounts().size(), 3000u);
  for (int second = 0; second < 10; ++second) {
    console.SetTimeOfDay({9, 30, second, 0});
    NewProgram({"--print"});
    PrintResult result = RunPrint(*program);
    EXPECT_EQ(result.exit_code, 0) << result.error;
    EXPECT_EQ(result.output, "Only me.\n");
  }
}

// A database of no taglines with lines: nothing is put out, nothing counted, exit code 9.
TEST_F(EmptyTaglinesTest, OnlyTaglinesOfNoLinesIsNoTaglineThatFits) {
  const std::vector<std::string> empties = {"", "", "", ""};
  MakeDatabase(empties, 0);
  const size_t records = UseCounts().size();
  ASSERT_GE(records, 2u);

  NewProgram({"--print"});
  PrintResult result = RunPrint(*program);
  EXPECT_EQ(result.exit_code, 9);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.error, "quipster: No tagline fits\n");

  const std::string draft = (scratch.path() / "draft").string();
  scratch.WriteFile("draft", LfLines({"Hello,"}));
  EXPECT_EQ(Run({"/N", "--message=" + draft}), 9);
  EXPECT_EQ(scratch.ReadFile("draft"), LfLines({"Hello,"}));
  EXPECT_EQ(UseCounts(), std::vector<int32_t>(records, 0));
}

// Without a Linux option the pick is the draw over every record, as it always was: a tagline of
// no lines may be chosen, and is counted though nothing is written.
TEST_F(EmptyTaglinesTest, ADosStyleRunKeepsItsDrawOverEveryRecord) {
  MakeDatabase(kSource, 0);
  int empty_picks = 0;
  for (int second = 0; second < 20; ++second) {
    console.SetTimeOfDay({9, 30, second, 0});
    RandomGenerator seeded;  // as the run seeds it, first thing
    seeded.SeedFromTime(console.Now());
    testing::ReferenceGenerator reference{seeded.seed};
    const uint32_t m = reference.Draw(1000);
    uint32_t expected = 0;
    for (uint32_t i = 0; i <= m; ++i) expected = reference.Draw(kRecords);
    std::vector<int32_t> before = UseCounts();
    scratch.WriteFile("GOLDED.MSG", Lines({"Hello,"}));
    ASSERT_EQ(Run({"/N"}), 0) << screen().ToString();
    std::vector<int32_t> after = UseCounts();
    ++before[expected];
    EXPECT_EQ(after, before) << "second " << second;
    if (!kHasLines[expected]) ++empty_picks;
  }
  EXPECT_GT(empty_picks, 0);  // the seeds above reach a tagline of no lines
}

}  // namespace
}  // namespace quipster
