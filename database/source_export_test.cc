#include "database/source_export.h"

#include <gtest/gtest.h>

#include "database/compiler.h"
#include "database/record_file.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

class SourceExportTest : public ProgramTest {
 protected:
  SourceExportTest() {
    program->run.DatabaseBase = "Cookies";
    program->names.SourceFile = "Cookies.txt";
    program->names.LineFile = "Cookies.dta";
    program->names.IndexFile = "Cookies.idx";
  }
};

TEST_F(SourceExportTest, TwoTaglinesOfTwoAndOneLinesGiveFiveLines) {
  WriteDatabase(files, "Cookies",
                {{{"Never trust a quip", "that rhymes."}, 3}, {{"Short and sweet."}, 0}});
  ExportSource(*program);
  EXPECT_EQ(scratch.ReadFile("Cookies.txt"),
            Lines({"Never trust a quip", "that rhymes.", "", "Short and sweet.", ""}));
  EXPECT_EQ(Row(10), "                   Saving Source in: Cookies.TXT");
  EXPECT_EQ(Row(12), "                   ReWriting Record: 2");
}

TEST_F(SourceExportTest, AnEmptyStoredLineBecomesCodeZero) {
  WriteDatabase(files, "Cookies", {{{"first", "", "third"}, 0}, {{}, 0}, {{"last"}, 0}});
  ExportSource(*program);
  // The tagline without lines is a lone empty line.
  EXPECT_EQ(scratch.ReadFile("Cookies.txt"),
            Lines({"first", std::string(1, '\0'), "third", "", "", "last", ""}));
}

TEST_F(SourceExportTest, LinesAreTakenFromFirstLineOn) {
  // Index records need not follow the line file's order.
  WriteLineFile(files, "Cookies.dta", {"zero", "one", "two"});
  IndexRecord later, earlier;
  later.FirstLine = 2;
  later.LineCount = 1;
  earlier.FirstLine = 0;
  earlier.LineCount = 2;
  WriteIndexFile(files, "Cookies.idx", {later, earlier});
  ExportSource(*program);
  EXPECT_EQ(scratch.ReadFile("Cookies.txt"), Lines({"two", "", "zero", "one", ""}));
}

TEST_F(SourceExportTest, AnEmptyIndexGivesAnEmptySource) {
  WriteDatabase(files, "Cookies", {});
  scratch.WriteFile("Cookies.txt", Lines({"old text"}));
  ExportSource(*program);
  EXPECT_EQ(scratch.ReadFile("Cookies.txt"), "");
  EXPECT_EQ(Row(10), "                   Saving Source in: Cookies.TXT");
  EXPECT_EQ(Row(12), "");
}

TEST_F(SourceExportTest, ASourceThatDidNotExistIsCreated) {
  WriteDatabase(files, "Cookies", {{{"only"}, 0}});
  ASSERT_FALSE(scratch.Exists("Cookies.txt"));
  ExportSource(*program);
  EXPECT_EQ(scratch.ReadFile("Cookies.txt"), Lines({"only", ""}));
}

// The new text keeps the line ends of the text it replaces: LF when its first line end is a
// lone LF, CR LF otherwise and when there is none.
TEST_F(SourceExportTest, KeepsTheLineEndsOfTheTextItReplaces) {
  const std::vector<std::string> exported = {"first", std::string(1, '\0'), "", "last", ""};
  const struct {
    const char* name;
    const char* old_text;  // nullptr: none
    bool lf;
  } cases[] = {
      {"LF", "old\nlines\r\n", true},     {"LF, an empty first line", "\n\r\n", true},
      {"CR LF", "old\r\nlines\n", false}, {"CR", "old\rlines\n", false},
      {"no line end", "old", false},      {"empty", "", false},
      {"none", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDatabase(files, "Cookies", {{{"first", ""}, 0}, {{"last"}, 0}});
    ASSERT_TRUE(files.Delete("Cookies.txt") || !scratch.Exists("Cookies.txt"));
    if (c.old_text != nullptr) scratch.WriteFile("Cookies.txt", c.old_text);
    ExportSource(*program);
    EXPECT_EQ(scratch.ReadFile("Cookies.txt"), c.lf ? LfLines(exported) : Lines(exported));
  }
}

// A byte order mark the old text began with begins the new one; a text without one gets none.
TEST_F(SourceExportTest, KeepsTheByteOrderMarkOfTheTextItReplaces) {
  const std::string kMark = "\xEF\xBB\xBF";
  const std::vector<std::string> exported = {"first", "", "last", ""};
  const struct {
    const char* name;
    std::string old_text;
    std::string expected;
  } cases[] = {
      {"mark, LF", kMark + "old\n", kMark + LfLines(exported)},
      {"mark, CR LF", kMark + "old\r\n", kMark + Lines(exported)},
      {"the mark alone", kMark, kMark + Lines(exported)},
      {"no mark", "old\n", LfLines(exported)},
      {"a mark cut short", "\xEF\xBBold\n", LfLines(exported)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDatabase(files, "Cookies", {{{"first"}, 0}, {{"last"}, 0}});
    scratch.WriteFile("Cookies.txt", c.old_text);
    ExportSource(*program);
    EXPECT_EQ(scratch.ReadFile("Cookies.txt"), c.expected);
  }
}

// A code 26 ends the source text, so what follows it is in no compiled file: the text written
// anew keeps it, the mark and every byte after it as they were, behind the exported taglines.
TEST_F(SourceExportTest, KeepsWhatFollowsTheOldTextsEndMark) {
  const std::vector<std::string> exported = {"first", "", "last", ""};
  // A text long enough that its mark lies past the first block the old text is read in, and
  // what follows it spans more than one.
  const std::string long_text(1500000, 'x');
  const std::string long_tail = "\x1A" + std::string(2500000, 'y') + "\r\nend";
  const struct {
    const char* name;
    std::string old_text;
    std::string kept;  // what the new text has after the exported taglines
  } cases[] = {
      {"a stray mark inside a line", "one\r\ntwo has a \x1A stray byte\r\n\r\nthree\r\n",
       "\x1A stray byte\r\n\r\nthree\r\n"},
      {"a DOS end mark as the last byte", "one\r\n\r\n\x1A", "\x1A"},
      {"marks, codes 0 and bytes of every kind after it",
       std::string("a\r\n\x1A\x1A\0\xff\r\x1A\n", 10), std::string("\x1A\x1A\0\xff\r\x1A\n", 7)},
      {"the mark far into the text", long_text + long_tail, long_tail},
      {"no mark", "one\r\ntwo\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDatabase(files, "Cookies", {{{"first"}, 0}, {{"last"}, 0}});
    scratch.WriteFile("Cookies.txt", c.old_text);
    ExportSource(*program);
    EXPECT_TRUE(scratch.ReadFile("Cookies.txt") == Lines(exported) + c.kept);
    // The compile still stops at the mark: the same taglines, the text as it was written.
    CompileDatabase(*program);
    std::vector<std::string> stored;
    RecordFile lines(files.Open("Cookies.dta", OpenMode::kRead), kLineRecordSize);
    while (!lines.AtEnd()) stored.emplace_back(lines.ReadLine().Text());
    EXPECT_EQ(stored, (std::vector<std::string>{"first", "last"}));
    EXPECT_TRUE(scratch.ReadFile("Cookies.txt") == Lines(exported) + c.kept);
  }
}

// A record that points past the line file is refused with a message naming it, and the old
// source text stays as it was.
TEST_F(SourceExportTest, LinesPastTheLineFileLeaveTheOldSource) {
  WriteLineFile(files, "Cookies.dta", {"a", "b"});
  IndexRecord fine, broken;
  fine.FirstLine = 0;
  fine.LineCount = 1;
  broken.FirstLine = 1;
  broken.LineCount = 2;
  WriteIndexFile(files, "Cookies.idx", {fine, broken});
  scratch.WriteFile("Cookies.txt", Lines({"kept"}));
  try {
    ExportSource(*program);
    FAIL() << "the export went past the line file";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), kIoReadPastEnd);
    EXPECT_NE(error.cause().find("tagline 2"), std::string::npos) << error.cause();
  }
  EXPECT_EQ(scratch.ReadFile("Cookies.txt"), Lines({"kept"}));
}

// The export writes a text that compiles back to the same taglines, or nothing: a stored line
// holding a CR or a code 26 (which no compile makes) would end its line or the whole text there
// when read back, so it is refused as damage and the old source text stays. An LF on its own
// is an ordinary character and goes out as it is.
TEST_F(SourceExportTest, ALineThatWouldNotReadBackTheSameLeavesTheOldSource) {
  const struct {
    std::string line;
    bool refused;
  } cases[] = {
      {"cut\rhere", true}, {"stop\x1ahere", true}, {"feed\nhere", true}, {"tab\there\x0c", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    WriteDatabase(files, "Cookies",
                  {{{"first"}, 0}, {{"before", c.line, "after"}, 0}, {{"last"}, 0}});
    scratch.WriteFile("Cookies.txt", Lines({"kept"}));
    if (c.refused) {
      try {
        ExportSource(*program);
        FAIL() << "exported";
      } catch (const IoError& error) {
        EXPECT_EQ(error.code(), kIoReadPastEnd);
        EXPECT_NE(error.cause().find("damaged file: line record 2"), std::string::npos)
            << error.cause();
      }
      EXPECT_EQ(scratch.ReadFile("Cookies.txt"), Lines({"kept"}));
      continue;
    }
    ExportSource(*program);
    EXPECT_EQ(scratch.ReadFile("Cookies.txt"),
              Lines({"first", "", "before", c.line, "after", "", "last", ""}));
    // Compiled back, the text gives the same lines.
    CompileDatabase(*program);
    std::vector<std::string> stored;
    RecordFile lines(files.Open("Cookies.dta", OpenMode::kRead), kLineRecordSize);
    while (!lines.AtEnd()) stored.emplace_back(lines.ReadLine().Text());
    EXPECT_EQ(stored, (std::vector<std::string>{"first", "before", c.line, "after", "last"}));
  }
}

TEST_F(SourceExportTest, AFailedWriteLeavesTheOldSource) {
  WriteDatabase(files, "Cookies", {{{"new"}, 0}});
  scratch.WriteFile("Cookies.txt", Lines({"kept"}));
  files.SetFaultPlan({FaultKind::kWrite, 1});
  EXPECT_THROW(ExportSource(*program), IoError);
  EXPECT_EQ(scratch.ReadFile("Cookies.txt"), Lines({"kept"}));
}

struct MissingCase {
  const char* missing;
  const char* message;
};

class SourceExportMissing : public SourceExportTest,
                            public ::testing::WithParamInterface<MissingCase> {};

TEST_P(SourceExportMissing, IsAFatalError) {
  WriteDatabase(files, "Cookies", {{{"x"}, 0}});
  scratch.WriteFile("Cookies.txt", Lines({"kept"}));
  if (std::string(GetParam().missing) == "source") {
    // The source cannot be created where the directory is not writable: fail the open.
    files.SetFaultPlan({FaultKind::kOpen, 3});
  } else {
    ASSERT_TRUE(files.Delete(std::string("Cookies.") + GetParam().missing));
  }
  try {
    ExportSource(*program);
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 9);
  }
  EXPECT_NE(screen().ToString().find(GetParam().message), std::string::npos);
  EXPECT_EQ(scratch.ReadFile("Cookies.txt"), Lines({"kept"}));
}

INSTANTIATE_TEST_SUITE_P(Files, SourceExportMissing,
                         ::testing::Values(MissingCase{"idx", "Index file not found"},
                                           MissingCase{"dta", "Database file not found"},
                                           MissingCase{"source", "Source file not found"}),
                         [](const auto& info) { return std::string(info.param.missing); });

}  // namespace
}  // namespace quipster::testing
