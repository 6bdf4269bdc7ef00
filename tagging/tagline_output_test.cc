#include "tagging/tagline_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "database/database_names.h"
#include "database/tagline_reader.h"
#include "tagging/message_scan.h"
#include "tests/support/tagging_test_fixture.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

const std::vector<FixtureTagline> kTaglines = {
    {{"Two lines of", "wisdom here.  "}, 5},
    {{}, 7},
    {{"One-liner"}, 0},
};

class OutputTest : public ProgramTest {
 protected:
  OutputTest() {
    WriteDatabase(scratch, files, "Test1", kTaglines);
    Prepare();
  }

  // A fresh program with the files named as the run sequence names them.
  void Prepare() {
    NewProgram();
    program->names.MessageFile = "GOLDED.MSG";
    program->names.TempFile = "Quipster.Tmp";
    NameDatabaseFiles(*program);
    program->run.CurrentRecord = 2;
  }

  // Runs a stage; returns the exit code (0 when it returns, an I/O error's number after its
  // report).
  template <typename Stage>
  int RunStage(Stage stage) {
    try {
      stage(*program);
      return 0;
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    } catch (const IoError& error) {
      screen().WriteLine(error.Report());
      return error.code();
    }
  }

  // Scan and output, as a run without options does them.
  int Tag() {
    int code = RunStage(ScanMessage);
    return code != 0 ? code : RunStage(OutputTagline);
  }

  std::string LastRow() {
    std::vector<std::string> rows = ScreenLines(console);
    return rows.empty() ? "" : rows.back();
  }
  // The row after the last empty one: where a fatal error's message stands, with its cause
  // (if any) below it.
  std::string ReportRow() {
    std::vector<std::string> rows = ScreenLines(console);
    for (size_t i = rows.size(); i-- > 0;) {
      if (rows[i].empty()) return i + 1 < rows.size() ? rows[i + 1] : "";
    }
    return "";
  }
  // The console rows that show tagline lines.
  std::vector<std::string> TaglineRows() {
    std::vector<std::string> rows;
    for (const std::string& row : ScreenLines(console)) {
      if (row.starts_with("|_| ") || row.starts_with("| | ")) rows.push_back(row);
    }
    return rows;
  }
};

struct OutputCase {
  const char* name;
  std::string message;
  std::string expected;
  int32_t record = 2;
  std::string hard_return{};

  void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

  int32_t tag_gap = 0;
  bool echo = false;
  bool counted = true;  // the tagline is put out and its use count rises
};

const OutputCase kOutputs[] = {
    {.name = "TearLineWithText",
     .message = Lines({"Body", "--- GoldED", " * Origin: X"}),
     .expected = Lines({"Body", "|_| Two lines of", "| | wisdom here.  ", "|X| Quipster 1.04",
                        "--- GoldED", " * Origin: X"}),
     .record = 0},
    {.name = "BareTearLine",
     .message = Lines({"Body", "---"}),
     .expected = Lines({"Body", "|_| One-liner", "--- Quipster 1.02"})},
    {.name = "HardReturnOnTaglineLinesOnly",
     .message = Lines({"Body", "--- Ed"}),
     .expected = Lines(
         {"Body", "|_| Two lines of~", "| | wisdom here.  ~", "|X| Quipster 1.04~", "--- Ed"}),
     .record = 0,
     .hard_return = "~"},
    {.name = "EchoShowsWhatIsInserted",
     .message = Lines({"Body", "---"}),
     .expected = Lines({"Body", "|_| Two lines of", "| | wisdom here.  ", "--- Quipster 1.02"}),
     .record = 0,
     .echo = true},
    {.name = "TaglineWithoutLines",
     .message = Lines({"Body", "---"}),
     .expected = Lines({"Body", "--- Quipster 1.02"}),
     .record = 1},
    {.name = "NoTearLineGapZeroAppends",
     .message = Lines({"a", "b", "c"}),
     .expected = Lines({"a", "b", "c", "|_| One-liner"})},
    {.name = "NoTearLineGapTwo",
     .message = Lines({"a", "b", "c"}),
     .expected = Lines({"a", "|_| One-liner", "b", "c"}),
     .tag_gap = 2},
    {.name = "GapAsLongAsTheCopy",
     .message = Lines({"a", "b"}),
     .expected = Lines({"|_| One-liner", "a", "b"}),
     .tag_gap = 2},
    {.name = "TargetBelowOne",
     .message = Lines({"a", "b", "c"}),
     .expected = Lines({"a", "b", "c"}),
     .tag_gap = 5,
     .counted = false},
    {.name = "AmpersandOnLastLine",
     .message = Lines({"a", "b", "||| &"}),
     .expected = Lines({"a", "b", "|_| One-liner"})},
    {.name = "EmptyMessage", .message = "", .expected = Lines({"|_| One-liner"})},
    {.name = "LastLineWithoutLineEnd",
     .message = "x\r\ny\nlast",
     .expected = "x\r\ny\r\nlast\r\n|_| One-liner\r\n"},
    {.name = "LfMessageLastLineWithoutLineEnd",
     .message = "x\ny\r\nlast",
     .expected = "x\ny\nlast\n|_| One-liner\n"},
    // A message whose first line end is a lone LF gets every line the program writes into it
    // with LF; any other keeps CR LF.
    {.name = "LfTearLineWithText",
     .message = LfLines({"Body", "--- GoldED", " * Origin: X"}),
     .expected = LfLines({"Body", "|_| Two lines of", "| | wisdom here.  ", "|X| Quipster 1.04",
                          "--- GoldED", " * Origin: X"}),
     .record = 0},
    {.name = "LfBareTearLine",
     .message = LfLines({"Body", "---"}),
     .expected = LfLines({"Body", "|_| One-liner", "--- Quipster 1.02"})},
    {.name = "LfHardReturn",
     .message = LfLines({"Body", "--- Ed"}),
     .expected = LfLines(
         {"Body", "|_| Two lines of~", "| | wisdom here.  ~", "|X| Quipster 1.04~", "--- Ed"}),
     .record = 0,
     .hard_return = "~"},
    {.name = "LfAppended",
     .message = LfLines({"a", "", "b"}),
     .expected = LfLines({"a", "", "b", "|_| One-liner"})},
    {.name = "LfCommandLineLeftOut",
     .message = LfLines({"a", "||| &", "b", "--- x"}),
     .expected = LfLines({"a", "|_| One-liner", "b", "|X| Quipster 1.04", "--- x"})},
    {.name = "LfTearLineFirst",
     .message = LfLines({"--- first", "b"}),
     .expected = LfLines({"|_| One-liner", "|X| Quipster 1.04", "--- first", "b"})},
    {.name = "LfEmptyFirstLine",
     .message = LfLines({"", "a"}),
     .expected = LfLines({"", "a", "|_| One-liner"})},
    {.name = "LfOnlyCommandLines",
     .message = LfLines({"||| &"}),
     .expected = LfLines({"|_| One-liner"})},
    {.name = "LfFirstThenOthers",
     .message = "a\nb\r\nc\rd",
     .expected = LfLines({"a", "b", "c", "d", "|_| One-liner"})},
    {.name = "CrLineEnds",
     .message = "a\rb\r---\r",
     .expected = Lines({"a", "b", "|_| One-liner", "--- Quipster 1.02"})},
    {.name = "CrLfFirstThenLf",
     .message = "a\r\nb\nc\n",
     .expected = Lines({"a", "b", "c", "|_| One-liner"})},
    {.name = "NoLineEndAtAll", .message = "only", .expected = Lines({"only", "|_| One-liner"})},
    {.name = "EndOfTextMarkEndsTheCopy",
     .message = "a\r\nb\x1a--- junk\r\n",
     .expected = Lines({"a", "b", "|_| One-liner"})},
};

class OutputFormatTest : public OutputTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputFormatTest, RewritesTheMessage) {
  const OutputCase& c = GetParam();
  scratch.WriteFile("GOLDED.MSG", c.message);
  program->run.CurrentRecord = c.record;
  program->run.HardReturn = c.hard_return;
  program->run.TagGap = c.tag_gap;
  program->run.EchoToConsole = c.echo;
  ASSERT_EQ(Tag(), 0) << LastRow();
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), c.expected);
  EXPECT_FALSE(scratch.Exists("Quipster.Tmp"));

  std::vector<int32_t> counts = {5, 7, 0};
  if (c.counted) ++counts[c.record];
  EXPECT_EQ(UseCounts(files, "Test1"), counts);

  std::vector<std::string> shown;
  if (c.echo) {
    for (const std::string& line : kTaglines[c.record].lines) {
      shown.push_back((shown.empty() ? "|_| " : "| | ") + line + c.hard_return);
      // The screen's rows are compared without their trailing blanks.
      shown.back().erase(shown.back().find_last_not_of(' ') + 1);
    }
  }
  EXPECT_EQ(TaglineRows(), shown);
}

INSTANTIATE_TEST_SUITE_P(Messages, OutputFormatTest, ::testing::ValuesIn(kOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputTest, SampleMessage) {
  std::ifstream in(std::string(QUIPSTER_SOURCE_DIR) + "/samples/GOLDED.MSG", std::ios::binary);
  std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(sample.empty());
  scratch.WriteFile("GOLDED.MSG", sample);
  program->run.CurrentRecord = 0;
  ASSERT_EQ(Tag(), 0) << LastRow();
  const std::string tear = "--- GoldED/LNX 1.1.5\r\n";
  size_t at = sample.find(tear);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"),
            sample.substr(0, at) +
                Lines({"|_| Two lines of", "| | wisdom here.  ", "|X| Quipster 1.04"}) +
                sample.substr(at));
}

TEST_F(OutputTest, ConsoleOnlyLeavesTheMessageAloneAndCounts) {
  program->run.InsertWanted = false;
  program->run.EchoToConsole = true;
  program->run.CurrentRecord = 0;
  program->run.HardReturn = "~";
  ASSERT_EQ(RunStage(OutputTagline), 0) << LastRow();
  EXPECT_FALSE(scratch.Exists("GOLDED.MSG"));
  EXPECT_EQ(TaglineRows(), (std::vector<std::string>{"|_| Two lines of~", "| | wisdom here.  ~"}));
  EXPECT_EQ(UseCounts(files, "Test1"), (std::vector<int32_t>{6, 7, 0}));
}

TEST_F(OutputTest, DollarWithEchoShowsOnlyAndKeepsTheCopy) {
  const std::string message = Lines({"||| $", "Body", "---"});
  scratch.WriteFile("GOLDED.MSG", message);
  program->run.EchoToConsole = true;
  ASSERT_EQ(Tag(), 0) << LastRow();
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), message);
  EXPECT_TRUE(scratch.Exists("Quipster.Tmp"));
  EXPECT_EQ(TaglineRows(), (std::vector<std::string>{"|_| One-liner"}));
  EXPECT_EQ(UseCounts(files, "Test1"), (std::vector<int32_t>{5, 7, 1}));
}

TEST_F(OutputTest, DollarWithoutEchoPutsNothingOut) {
  const std::string message = Lines({"||| $", "Body"});
  scratch.WriteFile("GOLDED.MSG", message);
  ASSERT_EQ(Tag(), 0) << LastRow();
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), message);
  EXPECT_EQ(UseCounts(files, "Test1"), (std::vector<int32_t>{5, 7, 0}));
}

TEST_F(OutputTest, MessageThroughALinkKeepsLinkAndPermissions) {
  scratch.WriteFile("real.msg", Lines({"Body", "---"}));
  std::filesystem::permissions(scratch.path() / "real.msg", std::filesystem::perms(0640));
  std::filesystem::create_symlink("real.msg", scratch.path() / "GOLDED.MSG");
  ASSERT_EQ(Tag(), 0) << LastRow();
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.path() / "GOLDED.MSG"));
  EXPECT_EQ(scratch.ReadFile("real.msg"), Lines({"Body", "|_| One-liner", "--- Quipster 1.02"}));
  struct stat st;
  ASSERT_EQ(stat((scratch.path() / "real.msg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Two runs in one directory, their stages interleaved: each gets its own message back.
TEST_F(OutputTest, InterleavedRunsKeepTheirOwnCopies) {
  scratch.WriteFile("ONE.MSG", Lines({"First body", "---"}));
  scratch.WriteFile("TWO.MSG", Lines({"Second body", "---"}));
  Program one(console, files, {}), two(console, files, {});
  for (Program* p : {&one, &two}) {
    p->names.TempFile = "Quipster.Tmp";
    p->run.CurrentRecord = 2;
    NameDatabaseFiles(*p);
  }
  one.names.MessageFile = "ONE.MSG";
  two.names.MessageFile = "TWO.MSG";
  ScanMessage(one);
  ScanMessage(two);
  OutputTagline(one);
  // The name now belongs to the second run's copy: the first must not have removed it.
  EXPECT_TRUE(scratch.Exists("Quipster.Tmp"));
  OutputTagline(two);
  EXPECT_FALSE(scratch.Exists("Quipster.Tmp"));
  EXPECT_EQ(scratch.ReadFile("ONE.MSG"),
            Lines({"First body", "|_| One-liner", "--- Quipster 1.02"}));
  EXPECT_EQ(scratch.ReadFile("TWO.MSG"),
            Lines({"Second body", "|_| One-liner", "--- Quipster 1.02"}));
  EXPECT_EQ(UseCounts(files, "Test1"), (std::vector<int32_t>{5, 7, 2}));
}

TEST_F(OutputTest, WithoutTheScansHandleTheCopyIsReadByName) {
  scratch.WriteFile("Quipster.Tmp", Lines({"From the file", "---"}));
  program->run.MessageLineNo = 1;
  ASSERT_EQ(RunStage(OutputTagline), 0) << LastRow();
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), Lines({"From the file", "|_| One-liner", "---"}));
}

// The count is raised on the index as it is once the message is in place: a count another run
// raised meanwhile is kept and one more added; a record that no longer describes the tagline
// put out (the database compiled again in between) is left alone.
TEST_F(OutputTest, TheCountFollowsTheIndexAsItIsAfterTheMessage) {
  const struct {
    const char* name;
    IndexRecord meanwhile;  // record 2 as another run leaves it between the read and the count
    int32_t expected;       // its use count afterwards
  } cases[] = {
      {"RaisedByAnotherRun", {2, 1, {2026, 12, 22, 2}, 6}, 7},
      {"CompiledAgain", {2, 1, {2026, 12, 25, 5}, 0}, 0},
      {"OtherLines", {1, 2, {2026, 12, 22, 2}, 3}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDatabase(scratch, files, "Test1", kTaglines);
    Prepare();
    Tagline tagline = ReadTagline(*program, 2);
    ASSERT_EQ(tagline.lines.size(), 1u);
    WriteIndexRecord(files, "Test1", 2, c.meanwhile);
    CountTagline(*program, 2, tagline);
    const std::vector<IndexRecord> records = ReadIndexFile(files, "Test1");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].UseCount, c.expected);
    EXPECT_EQ(records[2].FirstLine, c.meanwhile.FirstLine);
    EXPECT_EQ(records[0].UseCount, 5);
  }
}

// Every failure: its report, a non-zero exit code, and the message and the index as they were.
struct FailureCase {
  const char* name;
  std::string report;
  // Changes the scratch directory or the program before the output runs.
  void (*damage)(OutputTest& test, Program& program, const ScratchDirectory& scratch,
                 FileSystem& files);
  std::string cause = "";  // the line below the report, when it has one
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

void SetRecord(FileSystem& files, int64_t number, int32_t first, int16_t count) {
  IndexRecord record;
  record.FirstLine = first;
  record.LineCount = count;
  WriteIndexRecord(files, "Test1", number, record);
}

const FailureCase kFailures[] = {
    {"TemporaryCopyMissing", "Error creating Outbound Message.",
     [](OutputTest&, Program& p, const ScratchDirectory& s, FileSystem&) {
       p.TempCopy.reset();
       std::filesystem::remove(s.path() / "Quipster.Tmp");
     }},
    {"LineFileMissing", "Database file not found",
     [](OutputTest&, Program&, const ScratchDirectory& s, FileSystem&) {
       std::filesystem::remove(s.path() / "Test1.dta");
     }},
    {"IndexFileMissing", "Index file not found",
     [](OutputTest&, Program&, const ScratchDirectory& s, FileSystem&) {
       std::filesystem::remove(s.path() / "Test1.idx");
     }},
    {"MessageCannotBeRewritten", "Error creating Outbound Message.",
     [](OutputTest&, Program& p, const ScratchDirectory& s, FileSystem&) {
       std::filesystem::create_directory(s.path() / "NOWHERE");
       p.names.MessageFile = "NOWHERE";
     },
     "NOWHERE: not a regular file"},
    {"EmptyDatabase", std::string(kEmptyDatabase),
     [](OutputTest&, Program& p, const ScratchDirectory& s, FileSystem& f) {
       WriteDatabase(s, f, "Test1", {});
       p.run.CurrentRecord = 0;
     }},
    {"RecordPastTheIndex", std::string(kRecordOutsideIndex),
     [](OutputTest&, Program& p, const ScratchDirectory&, FileSystem&) {
       p.run.CurrentRecord = 3;
     }},
    {"NegativeRecord", std::string(kRecordOutsideIndex),
     [](OutputTest&, Program& p, const ScratchDirectory&, FileSystem&) {
       p.run.CurrentRecord = -1;
     }},
};

class OutputFailureTest : public OutputTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OutputFailureTest, LeavesTheMessageAsItWas) {
  const FailureCase& c = GetParam();
  const std::string message = Lines({"Body", "--- Ed", " * Origin: X"});
  scratch.WriteFile("GOLDED.MSG", message);
  program->run.CurrentRecord = 2;
  ASSERT_EQ(RunStage(ScanMessage), 0);
  c.damage(*this, *program, scratch, files);
  const std::string index = scratch.ReadFile("Test1.idx");

  EXPECT_EQ(RunStage(OutputTagline), 9);
  EXPECT_EQ(ReportRow(), c.report);
  if (!c.cause.empty()) {
    EXPECT_EQ(LastRow(), c.cause);
  }
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), message);
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), index);
  // Nothing is left beside the message either.
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    EXPECT_FALSE(entry.path().filename().string().ends_with("~")) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, OutputFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A record damaged in itself (a negative FirstLine or LineCount, a length byte above 80), or a
// sound one whose lines run past the end of the line file, is refused with the input/output
// error report as a read past the end would be, before anything is written.
TEST_F(OutputTest, DamagedRecordLeavesTheMessageAsItWas) {
  struct {
    const char* name;
    void (*damage)(FileSystem& files);
    std::string report = "";  // the report, when the case checks it whole
  } cases[] = {
      {"NegativeFirstLine", [](FileSystem& f) { SetRecord(f, 2, -1, 1); }},
      {"NegativeLineCount", [](FileSystem& f) { SetRecord(f, 2, 0, -1); }},
      {"LengthByteAbove80",
       [](FileSystem& f) {
         RecordFile lines(f.Open("Test1.dta", OpenMode::kReadWrite), kLineRecordSize);
         lines.Seek(2);
         LineRecord record;
         record.length = 81;
         lines.WriteLine(record);
         lines.Close();
       }},
      {"FirstLinePastTheLineFile", [](FileSystem& f) { SetRecord(f, 2, 3, 1); },
       "I/O error 100: read failed on Test1.dta: damaged file: tagline 3 names lines 3 to 3 but "
       "the line file holds 3 lines"},
      {"LineCountRunsPastTheLineFile", [](FileSystem& f) { SetRecord(f, 2, 2, 2); },
       "I/O error 100: read failed on Test1.dta: damaged file: tagline 3 names lines 2 to 3 but "
       "the line file holds 3 lines"},
  };
  const std::string message = Lines({"Body", "--- Ed", " * Origin: X"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.WriteFile("GOLDED.MSG", message);
    Prepare();
    ASSERT_EQ(RunStage(ScanMessage), 0);
    const std::string index = scratch.ReadFile("Test1.idx");
    c.damage(files);
    const std::string damaged = scratch.ReadFile("Test1.idx");
    std::string report;
    try {
      OutputTagline(*program);
    } catch (const IoError& error) {
      EXPECT_EQ(error.code(), kIoReadPastEnd);
      report = error.Report();
    }
    EXPECT_FALSE(report.empty()) << "not refused";
    if (!c.report.empty()) {
      EXPECT_EQ(report, c.report);
    }
    EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), message);
    EXPECT_EQ(scratch.ReadFile("Test1.idx"), damaged);
    scratch.WriteFile("Test1.idx", index);
  }
}

// Every open that can fail, one at a time: the run reports it and the message stays as it was,
// or the run succeeds. Only the opens that raise the count come after the new message is in
// place: those failures leave it, uncounted.
TEST_F(OutputTest, EveryFailedOpenLeavesTheMessage) {
  const std::string message = Lines({"Body", "---"});
  const std::string tagged = Lines({"Body", "|_| One-liner", "--- Quipster 1.02"});
  auto attempt = [&](int countdown) {
    WriteDatabase(scratch, files, "Test1", kTaglines);
    scratch.WriteFile("GOLDED.MSG", message);
    Prepare();
    files.SetFaultPlan({FaultKind::kOpen, countdown});
    int code = Tag();
    return code;
  };
  ASSERT_EQ(attempt(0), 0);
  const int opens = files.OperationCount(FaultKind::kOpen);
  std::set<std::string> reports;
  bool past_the_message = false;
  for (int countdown = 1; countdown <= opens; ++countdown) {
    int code = attempt(countdown);
    files.SetFaultPlan({});
    if (code == 0) {
      EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), tagged);
      continue;
    }
    EXPECT_EQ(code, 9);
    if (scratch.ReadFile("GOLDED.MSG") == tagged) past_the_message = true;
    EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), past_the_message ? tagged : message)
        << "open " << countdown;
    EXPECT_EQ(UseCounts(files, "Test1"), (std::vector<int32_t>{5, 7, 0})) << "open " << countdown;
    reports.insert(ReportRow());
  }
  // The scan's open of the message, and the output's making of its new version.
  EXPECT_EQ(reports,
            (std::set<std::string>{"Message file not found", "Error creating Outbound Message.",
                                   "Database file not found", "Index file not found"}));
}

// A disk that fills up at any write: the message is the old one or the complete new one.
TEST_F(OutputTest, EveryFailedWriteLeavesTheMessageWhole) {
  const std::string message = Lines({"Body", "--- Ed"});
  auto attempt = [&](int countdown) {
    WriteDatabase(scratch, files, "Test1", kTaglines);
    scratch.WriteFile("GOLDED.MSG", message);
    Prepare();
    files.SetFaultPlan({FaultKind::kWrite, countdown, false, ENOSPC});
    return Tag();
  };
  ASSERT_EQ(attempt(0), 0);
  const std::string tagged = scratch.ReadFile("GOLDED.MSG");
  ASSERT_NE(tagged, message);
  const int writes = files.OperationCount(FaultKind::kWrite);
  ASSERT_GE(writes, 3);  // the copy, the message, the use count
  for (int countdown = 1; countdown <= writes; ++countdown) {
    int code = attempt(countdown);
    files.SetFaultPlan({});
    EXPECT_EQ(code, kIoWriteFailed) << "write " << countdown;
    // Only the last write, the use count's, comes after the new message is in place.
    EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), countdown == writes ? tagged : message)
        << "write " << countdown;
    EXPECT_NE(LastRow().find("No space left on device"), std::string::npos) << LastRow();
    // A run that fails counts nothing, however many times it is tried.
    EXPECT_EQ(UseCounts(files, "Test1"), (std::vector<int32_t>{5, 7, 0})) << "write " << countdown;
  }
}

// Any other input/output failure on the way (a read, the rename into place, a close) ends the
// run with its report and the message as it was, or does not hurt the run at all. The failures
// of the count, the last step, leave the new message in place, counted at most once.
TEST_F(OutputTest, EveryOtherFailureLeavesTheMessageWhole) {
  const std::string message = Lines({"Body", "--- Ed"});
  const std::string tagged = Lines({"Body", "|_| One-liner", "|X| Quipster 1.04", "--- Ed"});
  for (FaultKind kind : {FaultKind::kRead, FaultKind::kRename, FaultKind::kClose}) {
    auto attempt = [&](int countdown) {
      WriteDatabase(scratch, files, "Test1", kTaglines);
      scratch.WriteFile("GOLDED.MSG", message);
      Prepare();
      files.SetFaultPlan({kind, countdown});
      return Tag();
    };
    ASSERT_EQ(attempt(0), 0);
    const int operations = files.OperationCount(kind);
    int failures = 0;
    bool past_the_message = false;
    for (int countdown = 1; countdown <= operations; ++countdown) {
      int code = attempt(countdown);
      files.SetFaultPlan({});
      const std::string after = scratch.ReadFile("GOLDED.MSG");
      if (code == 0) {
        EXPECT_EQ(after, tagged);
        EXPECT_EQ(UseCounts(files, "Test1"), (std::vector<int32_t>{5, 7, 1}));
      } else {
        ++failures;
        if (after == tagged) past_the_message = true;
        EXPECT_EQ(after, past_the_message ? tagged : message)
            << "kind " << static_cast<int>(kind) << ", " << countdown;
        // Counted only with the message in place (a close that fails after the count was
        // written still ends the run with its report).
        const std::vector<int32_t> counts = UseCounts(files, "Test1");
        EXPECT_TRUE(counts == (std::vector<int32_t>{5, 7, 0}) ||
                    (after == tagged && counts == (std::vector<int32_t>{5, 7, 1})))
            << "kind " << static_cast<int>(kind) << ", " << countdown << ": " << counts[2];
      }
    }
    EXPECT_GT(failures, 0) << "kind " << static_cast<int>(kind);
  }
}

}  // namespace
}  // namespace quipster::testing
