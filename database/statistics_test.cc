#include "database/statistics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "menu/database_menu.h"
#include "tests/support/commit_leftovers.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"
#include "tests/support/unprivileged.h"

namespace quipster::testing {
namespace {

// label followed by the value right-aligned in 12 columns and, when given, " (pct%)".
std::string Row(const std::string& label, int64_t value, int64_t pct = -1) {
  std::string digits = std::to_string(value);
  std::string row = label + std::string(12 - digits.size(), ' ') + digits;
  if (pct >= 0) row += " (" + std::to_string(pct) + "%)";
  return row;
}

struct Figures {
  int64_t records, total, highest, highest_pct, lowest, lowest_pct, zero, zero_pct, one, one_pct,
      average, over, over_pct, under, under_pct, third, under_third, under_third_pct, two_thirds,
      over_two, over_two_pct, between, between_pct;
};

std::vector<std::string> ExpectedReport(const Figures& f) {
  return {
      "Statistical Breakdown",
      "",
      Row("Total number of records: ", f.records),
      Row("Total number of calls  : ", f.total),
      Row("Highest number of calls: ", f.highest, f.highest_pct),
      Row("Lowest  number of calls: ", f.lowest, f.lowest_pct),
      "",
      Row("Number with 0 calls    : ", f.zero, f.zero_pct),
      Row("Number with 1 call only: ", f.one, f.one_pct),
      "",
      Row("Average number of calls: ", f.average),
      Row("Number of tags over avg: ", f.over, f.over_pct),
      Row("Number / tags under avg: ", f.under, f.under_pct),
      "",
      Row("1/3 of the total calls : ", f.third),
      Row("Number / tags under 3rd: ", f.under_third, f.under_third_pct),
      "",
      Row("2/3 of the total calls : ", f.two_thirds),
      Row("Number/Tags over 2-3rds: ", f.over_two, f.over_two_pct),
      "",
      Row("Number of tags between 1/3 and 2/3 : ", f.between, f.between_pct),
      "",
      "Evaluation complete",
  };
}

class StatisticsTest : public ProgramTest {
 protected:
  StatisticsTest() { program->names.IndexFile = "Test1.idx"; }

  // Runs the report and stops it while it waits for its key (the empty key script runs out
  // there), so the screen still shows the report.
  void ShowReportWaiting() { EXPECT_THROW(StatisticsReport(*program), ScriptExhausted); }

  std::vector<std::string> ScreenRows(int first, int last) {
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) rows.push_back(this->Row(row));
    return rows;
  }
};

TEST_F(StatisticsTest, OneTaglineWithSevenUsesIsShownInFull) {
  WriteUseCounts(files, "Test1", {7});
  ShowReportWaiting();
  std::vector<std::string> expected = {
      "Statistical Breakdown",
      "",
      "Total number of records:            1",
      "Total number of calls  :            7",
      "Highest number of calls:            7 (100%)",
      "Lowest  number of calls:            7 (100%)",
      "",
      "Number with 0 calls    :            0 (0%)",
      "Number with 1 call only:            0 (0%)",
      "",
      "Average number of calls:            7",
      "Number of tags over avg:            0 (0%)",
      "Number / tags under avg:            1 (100%)",
      "",
      "1/3 of the total calls :            2",
      "Number / tags under 3rd:            0 (0%)",
      "",
      "2/3 of the total calls :            4",
      "Number/Tags over 2-3rds:            1 (100%)",
      "",
      "Number of tags between 1/3 and 2/3 :            0 (0%)",
      "",
      "Evaluation complete",
  };
  EXPECT_EQ(ScreenRows(1, 23), expected);
  EXPECT_EQ(this->Row(24), "");
  EXPECT_EQ(this->Row(25), "");
}

struct ReportCase {
  const char* name;
  std::vector<int32_t> uses;
  Figures figures;
};

std::vector<int32_t> ZerosAndOnes(int zeros, int ones) {
  std::vector<int32_t> uses(static_cast<size_t>(zeros), 0);
  uses.insert(uses.end(), static_cast<size_t>(ones), 1);
  return uses;
}

class StatisticsReportCase : public StatisticsTest,
                             public ::testing::WithParamInterface<ReportCase> {};

TEST_P(StatisticsReportCase, ShowsTheReport) {
  WriteUseCounts(files, "Test1", GetParam().uses);
  ShowReportWaiting();
  EXPECT_EQ(ScreenRows(1, 23), ExpectedReport(GetParam().figures));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatisticsReportCase,
    ::testing::Values(
        // Every count 0: the total is shown as 1 and everything falls under the average.
        ReportCase{"AllZero", {0, 0, 0, 0}, {4, 1, 0,   0, 0, 0,   4, 100, 0, 0, 0, 0,
                                             0, 4, 100, 0, 4, 100, 0, 0,   0, 0, 0}},
        // Highest 10, lowest 0: average 5, third 3, two thirds 6.
        ReportCase{"HighestTenLowestZero",
                   {0, 3, 4, 5, 6, 7, 10},
                   {7, 35, 10, 28, 0, 0, 1, 14, 0, 0, 5, 3, 42, 4, 57, 3, 2, 28, 6, 2, 28, 3, 42}},
        // Highest 2 of a total of 3 is 66 percent.
        ReportCase{"HighestTwoOfThree", {2, 1, 0}, {3,  3, 2,  66, 0, 0,  1, 33, 1,  33, 1, 1,
                                                    33, 2, 66, 0,  1, 33, 1, 1,  33, 1,  33}},
        // 29 of 100 without calls is exactly 29 percent.
        ReportCase{"TwentyNineOfHundred", ZerosAndOnes(29, 71), {100, 71, 1, 1,  0,  0,  29, 29,
                                                                 71,  71, 0, 71, 71, 29, 29, 0,
                                                                 29,  29, 0, 71, 71, 0,  0}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

TEST_F(StatisticsTest, ProgressCountsTheReadsOfBothPasses) {
  WriteUseCounts(files, "Test1", std::vector<int32_t>(10, 3));
  RecordFile index(files.Open("Test1.idx", OpenMode::kRead), kIndexRecordSize);
  std::vector<std::string> shown;
  UseStatistics stats = GatherUseStatistics(index, [&](int64_t progress, int64_t base) {
    shown.push_back(ProgressLine(progress, base));
  });
  // The first record is read before the passes, so the first pass shows 9 values.
  std::vector<std::string> expected = {
      "% Complete: 0.00",  "% Complete: 5.00",  "% Complete: 10.00", "% Complete: 15.00",
      "% Complete: 20.00", "% Complete: 25.00", "% Complete: 30.00", "% Complete: 35.00",
      "% Complete: 40.00", "% Complete: 45.00", "% Complete: 50.00", "% Complete: 55.00",
      "% Complete: 60.00", "% Complete: 65.00", "% Complete: 70.00", "% Complete: 75.00",
      "% Complete: 80.00", "% Complete: 85.00", "% Complete: 90.00",
  };
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(stats.records, 10);
  EXPECT_EQ(stats.total, 30);
  EXPECT_EQ(index.Position(), 0);  // left at its first record
}

TEST_F(StatisticsTest, ProgressOfALoneTaglineIsShownOnceInTheSecondPass) {
  WriteUseCounts(files, "Test1", {7});
  RecordFile index(files.Open("Test1.idx", OpenMode::kRead), kIndexRecordSize);
  std::vector<std::string> shown;
  GatherUseStatistics(index, [&](int64_t progress, int64_t base) {
    shown.push_back(ProgressLine(progress, base));
  });
  EXPECT_EQ(shown, std::vector<std::string>{"% Complete: 0.00"});
}

TEST(ProgressLineTest, ShowsHundredthsWithTwoDigits) {
  EXPECT_EQ(ProgressLine(1, 3), "% Complete: 33.33");
  EXPECT_EQ(ProgressLine(1, 2000), "% Complete: 0.05");
  EXPECT_EQ(ProgressLine(0, 1), "% Complete: 0.00");
}

TEST_F(StatisticsTest, ProgressLineStandsAtRowTwelve) {
  // Reads are buffered 64 KiB at a time; making the second read of the file fail stops the
  // report in its first pass with the progress line of the record that did not arrive.
  WriteUseCounts(files, "Test1", std::vector<int32_t>(4000, 1));
  files.SetFaultPlan({FaultKind::kRead, 2});
  EXPECT_THROW(StatisticsReport(*program), IoError);
  EXPECT_EQ(this->Row(10), "Analyzing Statistical Breakdown");
  // 65536 / 18 records fit whole in the first buffer; record 3640 straddles it.
  EXPECT_EQ(this->Row(12), "% Complete: 45.48");
}

TEST_F(StatisticsTest, WaitsForAKeyLeavesItUnreadAndClearsTheScreen) {
  WriteUseCounts(files, "Test1", {1, 2});
  console.AddScript("<Idle 3>x");
  StatisticsReport(*program);
  EXPECT_EQ(console.KeysLeft(), 1u);  // the key is still waiting
  EXPECT_EQ(console.ReadKey(), 'x');
  EXPECT_EQ(console.ElapsedMs(), 3 * 101);  // three tests that found nothing, 100 ms apart
  EXPECT_EQ(screen().ToString(), std::string(25, '\n'));
}

TEST_F(StatisticsTest, ChangesNothingOnDisk) {
  WriteUseCounts(files, "Test1", {4, 0, 9});
  std::string before = scratch.ReadFile("Test1.idx");
  console.AddScript("x");
  StatisticsReport(*program);
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), before);
}

TEST_F(StatisticsTest, AnEmptyDatabaseGetsAShortReport) {
  WriteUseCounts(files, "Test1", {});
  ShowReportWaiting();
  EXPECT_EQ(ScreenRows(1, 8), (std::vector<std::string>{
                                  "Statistical Breakdown",
                                  "",
                                  "Total number of records:            0",
                                  "",
                                  "There are no taglines in this database.",
                                  "",
                                  "Evaluation complete",
                                  "",
                              }));
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), "");
}

TEST_F(StatisticsTest, AMissingIndexFileIsFatalErrorTwo) {
  try {
    StatisticsReport(*program);
    FAIL() << "the report went on without its index file";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 9);
  }
  EXPECT_EQ(this->Row(11), "Index file not found");
}

// A report asked for on the command line is followed by the menu, which takes the key that
// ended the report as its own first key.
TEST_F(StatisticsTest, TheKeyEndingTheReportIsTheMenusFirstKey) {
  WriteUseCounts(files, "Test1", {1});
  program->run.DatabaseName = "Test1";
  console.AddScript("<Down>");
  StatisticsReport(*program);
  EXPECT_THROW(RunDatabaseMenu(*program), ScriptExhausted);
  EXPECT_EQ(this->Row(15), "                   *** < Change the current Database > **");

  console.AddScript("<Esc>");
  StatisticsReport(*program);
  RunDatabaseMenu(*program);  // returns at once: Esc was its first key
  EXPECT_EQ(console.KeysLeft(), 0u);
}

TEST_F(StatisticsTest, SlashRReportsBeforeTheMenu) {
  WriteUseCounts(files, "Test1", {3, 0});
  console.AddScript("<Down>");
  EXPECT_THROW(Run({"/R", "/D"}), ScriptExhausted);
  EXPECT_EQ(this->Row(15), "                   *** < Change the current Database > **");

  console.AddScript("<Esc>");
  EXPECT_EQ(Run({"/R", "/D"}), 0);
  EXPECT_EQ(console.KeysLeft(), 0u);
}

TEST_F(StatisticsTest, SlashROnAnEmptyDatabaseEndsNormally) {
  WriteUseCounts(files, "Test1", {});
  console.AddScript("<Esc>");
  EXPECT_EQ(Run({"/R", "/D"}), 0);
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), "");
}

// A run killed between the renames of a commit of Test1's line file and index (the new line file
// in place beside the old index): the report is on the files the next pick would use.
TEST_F(StatisticsTest, AReportCompletesACommitAKilledRunLeftWhereItMayWrite) {
  ScratchDirectory made;
  FileSystem made_files(HostPath(made.path().string()));
  WriteUseCounts(made_files, "Test1", {1, 2, 3, 5});
  const struct {
    const char* name;
    bool writable;
    int records;  // the report's count of records
  } cases[] = {
      {"Writable", true, 4},
      // Nothing can be completed there: the report reads the files as they are, the old index
      // beside the new line file.
      {"ReadOnly", false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod(scratch.path().c_str(), 0755);
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
      std::filesystem::remove(entry.path());
    }
    WriteUseCounts(files, "Test1", {4, 0, 9});
    const std::string old_index = scratch.ReadFile("Test1.idx");
    ASSERT_TRUE(LeaveKilledCommit(
        scratch.path(),
        {{"Test1.dta", made.ReadFile("Test1.dta")}, {"Test1.idx", made.ReadFile("Test1.idx")}}, 2));
    const std::string records_row = quipster::testing::Row("Total number of records: ", c.records);
    if (c.writable) {
      EXPECT_THROW(Run({"/R", "/D"}), ScriptExhausted);  // waiting for its key
      EXPECT_EQ(this->Row(3), records_row);
      EXPECT_EQ(scratch.ReadFile("Test1.idx"), made.ReadFile("Test1.idx"));
      EXPECT_EQ(scratch.ReadFile("Test1.dta"), made.ReadFile("Test1.dta"));
      for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
      }
    } else {
      const std::string dir = scratch.path().string();
      // 0: the report shown; 1: it ended otherwise; 2: it showed something else.
      const int shown = RunUnprivileged(scratch.path(), [&] {
        if (::chmod(dir.c_str(), 0555) != 0) return 3;
        try {
          Run({"/R", "/D"});
          return 1;
        } catch (const ScriptExhausted&) {
          return this->Row(3) == records_row ? 0 : 2;
        }
      });
      ::chmod(dir.c_str(), 0755);
      EXPECT_EQ(shown, 0) << "the report in a directory it may not write";
      EXPECT_EQ(scratch.ReadFile("Test1.idx"), old_index);
    }
  }
}

}  // namespace
}  // namespace quipster::testing
