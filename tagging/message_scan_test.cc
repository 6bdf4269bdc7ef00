/*
 * Runs ScanMessage on small messages in a scratch directory and checks what it leaves behind: the
 * temporary copy, the run state, the screen and the exit code. Two tables feed the parameterized
 * tests, one of messages that scan to the end and one of messages that end the run with a report.
 * The single tests cover the file system: a missing message, paths that are no regular file, and a
 * temporary name already taken. Most go through Scan, which sets the file names and turns a thrown
 * ProgramEnd into its exit code; Target then reads the state the scan left, so it means something
 * only afterwards.
 */
#include "tagging/message_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "database/text_file.h"
#include "tests/support/tagging_test_fixture.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

class ScanTest : public ProgramTest {
 protected:
  // Scans a message of these bytes; returns the exit code (0 when the scan returns).
  int Scan(const std::string& message, std::string_view hard_return = "") {
    // An empty message writes no file, so the scan meets whatever the test put there before, or
    // nothing at all, which is how MissingMessage gets its failure.
    if (!message.empty()) scratch.WriteFile("GOLDED.MSG", message);
    program->names.MessageFile = "GOLDED.MSG";
    program->names.TempFile = "Quipster.Tmp";
    program->run.HardReturn = hard_return;
    try {
      ScanMessage(*program);
      return 0;
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
  }
  // The copy's line, from 1, that the tagline goes in front of: TagGap lines back from the counted
  // end. With "Hello Bob,", "See you." and a longer tear line, the mark is 2 and the marker line
  // makes the count 3, so the gap is 1 and the target 3 - 1 + 1 = 3. A gap larger than the message
  // gives zero or less.
  int64_t Target() const { return int64_t{program->run.MessageLineNo} - program->run.TagGap + 1; }
};

// One message and everything a completed scan must leave. The last two members default to the
// values a new RunState has, so a row names them only when a command changes them.
struct PlacementCase {
  const char* name;
  std::string hard_return;
  std::vector<std::string> message;
  std::vector<std::string> copy;  // the temporary copy
  int64_t target;                 // the copy's line the tagline goes in front of
  // The whole screen, line by line; an empty list means that the scan must print nothing.
  std::vector<std::string> console;
  std::string database = "Test1";
  bool insert_wanted = true;
};

// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

// These strings must stay above the tables that use them: objects in one source file are
// initialized in the order of their definitions.
const std::string kLong(300, 'x');
// Longer than a piece of the reading: such a line is read and copied in pieces.
const std::string kHuge(TextReader::kPieceMax * 2 + 5, 'N');
// A database command of one piece and one character, its last three characters (held back
// for a hard return of three) across the end of the first piece.
const std::string kNameAcrossPieces =
    "||| #" + std::string(TextReader::kPieceMax + 1 - 5 - 3, 'N') + " .?";

// The targets follow from where the mark is set. A tear line sets it only when none is set, while
// & always does: in AmpersandBeforeTearLineWins the mark stays at 1, the count ends at 3, the gap
// is 2 and the target 2. Without a mark the gap from * stands, so StarTen gives 1 - 10 + 1 = -8.
// In EveryLongerTearLineGetsAMarker the second marker raises count and gap alike, and the target
// stays 2.
const PlacementCase kPlacements[] = {
    {"TearLineWithText",
     "",
     {"Hello Bob,", "See you.", "--- GoldED 3.0", " * Origin: A test (1:2/3)"},
     {"Hello Bob,", "See you.", "|X| Quipster 1.04", "--- GoldED 3.0", " * Origin: A test (1:2/3)"},
     3,
     {}},
    {"BareTearLine", "", {"Body", "---"}, {"Body", "--- Quipster 1.02"}, 2, {}},
    {"TearLineWithOneSpace", "", {"Body", "--- "}, {"Body", "--- Quipster 1.02"}, 2, {}},
    {"TenHyphensAreNoTearLine",
     "",
     {"Body", "----------", "More"},
     {"Body", "----------", "More"},
     4,
     {}},
    {"AmpersandFirstLine",
     "",
     {"||| &", "Body", "--- Ed 1"},
     {"Body", "|X| Quipster 1.04", "--- Ed 1"},
     1,
     {"Inserting Tag @ line 0", "Deleting Embedded Command @ Line 0"}},
    {"AmpersandAfterTearLine",
     "",
     {"Body", "--- Ed 1", "||| &", " * Origin: here"},
     {"Body", "|X| Quipster 1.04", "--- Ed 1", " * Origin: here"},
     3,
     {"Inserting Tag @ line 2", "Deleting Embedded Command @ Line 2"}},
    {"AmpersandBeforeTearLineWins",
     "",
     {"One", "||| &", "Two", "--- Ed"},
     {"One", "Two", "|X| Quipster 1.04", "--- Ed"},
     2,
     {"Inserting Tag @ line 1", "Deleting Embedded Command @ Line 1"}},
    {"StarWithoutTearLine",
     "",
     {"Line 1", "Line 2", "Line 3", "||| *2"},
     {"Line 1", "Line 2", "Line 3"},
     2,
     {"Now Inserting with 2 line(s) between tag & tearline.",
      "Deleting Embedded Command @ Line 3"}},
    {"StarTen",
     "",
     {"||| *10", "Line 1"},
     {"Line 1"},
     -8,
     {"Now Inserting with 10 line(s) between tag & tearline.",
      "Deleting Embedded Command @ Line 0"}},
    {"StarFiveDigits",
     "",
     {"||| *99999"},
     {},
     -99998,
     {"Now Inserting with 99999 line(s) between tag & tearline.",
      "Deleting Embedded Command @ Line 0"}},
    {"StarHasNoEffectWithTearLine",
     "",
     {"||| *5", "Body", "---"},
     {"Body", "--- Quipster 1.02"},
     2,
     {"Now Inserting with 5 line(s) between tag & tearline.",
      "Deleting Embedded Command @ Line 0"}},
    {"SeveralDatabaseCommandsLastWins",
     "",
     {"||| #FIRST", "Body", "||| #\"SEC\"OND"},
     {"Body"},
     2,
     {"Was using database: Test1", "Deleting Embedded Command @ Line 0",
      "Was using database: FIRST", "Deleting Embedded Command @ Line 1"},
     "SECOND"},
    {"DollarBeforeTaggedLine",
     "",
     {"||| $", "Body", "|_| An old tagline", "--- Ed"},
     {"Body", "|_| An old tagline", "|X| Quipster 1.04", "--- Ed"},
     3,
     {"Cancelling Tagline Insertion", "Deleting Embedded Command @ Line 0"},
     "Test1",
     false},
    {"HardReturnWithDatabaseCommand",
     "~",
     {"||| #COOKIES~", "Body~", "--- Ed~"},
     {"Body~", "|X| Quipster 1.04~", "--- Ed~"},
     2,
     {"Was using database: Test1", "Deleting Embedded Command @ Line 0"},
     "COOKIES"},
    {"EmptyHardReturnKeepsTilde",
     "",
     {"||| #COOKIES~", "Body"},
     {"Body"},
     2,
     {"Was using database: Test1", "Deleting Embedded Command @ Line 0"},
     "COOKIES~"},
    {"EveryLongerTearLineGetsAMarker",
     "",
     {"Body", "--- A", "Quoted:", "--- B"},
     {"Body", "|X| Quipster 1.04", "--- A", "Quoted:", "|X| Quipster 1.04", "--- B"},
     2,
     {}},
    {"LongLineCarriedWhole", "", {kLong, "---"}, {kLong, "--- Quipster 1.02"}, 2, {}},
    {"HugeLineCarriedWhole", "", {"a", kHuge, "---"}, {"a", kHuge, "--- Quipster 1.02"}, 3, {}},
    {"HugeTearLine", "", {"--- " + kHuge}, {"|X| Quipster 1.04", "--- " + kHuge}, 1, {}},
    {"HugeDatabaseCommandKeepsTheFirst80",
     "",
     {"||| #" + kHuge, "Body"},
     {"Body"},
     2,
     {"Was using database: Test1", "Deleting Embedded Command @ Line 0"},
     std::string(80, 'N')},
    {"HardReturnHeldBackAcrossPieces",
     "abc",
     {kNameAcrossPieces, "Body"},
     {"Body"},
     2,
     {"Was using database: Test1", "Deleting Embedded Command @ Line 0"},
     std::string(80, 'N')},
    {"HugeAmpersandLine",
     "",
     {"a", "||| &" + kHuge, "b"},
     {"a", "b"},
     2,
     {"Inserting Tag @ line 1", "Deleting Embedded Command @ Line 1"}},
    {"EmptyMessage", "", {}, {}, 1, {}},
};

class ScanPlacementTest : public ScanTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(ScanPlacementTest, CopiesAndFindsTheInsertionPoint) {
  const PlacementCase& c = GetParam();
  // Written here and not by Scan, which skips an empty message: the EmptyMessage row needs a file
  // that exists and has no lines.
  scratch.WriteFile("GOLDED.MSG", Lines(c.message));
  // The remaining checks presume a scan that returned, so a fatal report stops the test here.
  ASSERT_EQ(Scan("", c.hard_return), 0) << Row(static_cast<int>(ScreenLines(console).size()));
  EXPECT_EQ(scratch.ReadFile("Quipster.Tmp"), Lines(c.copy));
  EXPECT_EQ(Target(), c.target);
  EXPECT_EQ(ScreenLines(console), c.console);
  EXPECT_EQ(program->run.DatabaseName.str(), c.database);
  EXPECT_EQ(program->run.InsertWanted, c.insert_wanted);
  // The message itself is only read.
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), Lines(c.message));
  // The output reads the copy back through this handle, so a completed scan must leave it set.
  ASSERT_NE(program->TempCopy, nullptr);
}

// The row names become test names, so each must be unique in its table and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Messages, ScanPlacementTest, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

// With neither a tear line nor an & command no mark is set, and the scan leaves TagGap alone: 3
// lines - 2 + 1 = 2.
TEST_F(ScanTest, TagGapFromTheCommandLineStandsWithoutMark) {
  program->run.TagGap = 2;
  ASSERT_EQ(Scan(Lines({"a", "b", "c"})), 0);
  EXPECT_EQ(Target(), 2);
}

TEST_F(ScanTest, PlantedLinkUnderTheTemporaryNameIsNotFollowed) {
  scratch.WriteFile("victim", "keep me");
  std::filesystem::create_symlink(scratch.path() / "victim", scratch.path() / "Quipster.Tmp");
  ASSERT_EQ(Scan(Lines({"Body"})), 0);
  // The removal must take away the link itself and the new file must be created in its place;
  // writing through the link would have replaced this text.
  EXPECT_EQ(scratch.ReadFile("victim"), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(scratch.path() / "Quipster.Tmp"));
  EXPECT_EQ(scratch.ReadFile("Quipster.Tmp"), Lines({"Body"}));
}

struct FailureCase {
  const char* name;
  std::string hard_return;
  std::vector<std::string> message;
  std::string report;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The number limit is tested before each digit is added: 99999 passes because the gap is 9999 when
// its fifth digit comes, while 100000 has reached 10000 by its sixth and is refused. That also
// stops HugeNumber long before the 32-bit gap could overflow. In SixthCharacterIsAlwaysRead the ~
// is held back as a hard return, but with nothing else taken it is read after all and is no digit.
const FailureCase kFailures[] = {
    {"DatabaseWithoutName", "", {"||| #"}, "Embedded Command Sequence Syntax Error"},
    {"StarWithoutNumber", "", {"||| *"}, "Embedded Command Sequence Syntax Error"},
    {"SpaceAfterStar", "", {"||| * 10"}, "Embedded Command Sequence Syntax Error"},
    {"LetterInNumber", "", {"||| *1x"}, "Embedded Command Sequence Syntax Error"},
    {"DotInName", "", {"||| #COOKIES.TXT"}, "Embedded Command Sequence Syntax Error"},
    {"SlashInName", "", {"||| #TAGS/COOKIES"}, "Embedded Command Sequence Syntax Error"},
    {"QuestionMarkInName", "", {"||| #WHAT?"}, "Embedded Command Sequence Syntax Error"},
    {"CodeAbove127InName", "", {"||| #CAF\xe9"}, "Embedded Command Sequence Syntax Error"},
    {"NameEndsInSpace", "", {"||| #COOKIES "}, "Embedded Command Sequence Syntax Error"},
    {"NumberEndsInSpace", "", {"||| *12 "}, "Embedded Command Sequence Syntax Error"},
    {"SixthCharacterIsAlwaysRead", "~", {"||| *~"}, "Embedded Command Sequence Syntax Error"},
    {"SixDigitNumber", "", {"||| *100000"}, "Line Number error"},
    {"HugeNumber", "", {"||| *" + std::string(kHuge.size(), '1')}, "Line Number error"},
    {"BadCharacterFarIntoAHugeName",
     "",
     {"||| #" + kHuge + "." + kHuge},
     "Embedded Command Sequence Syntax Error"},
    {"BadCharacterAtTheEndOfAHugeName",
     "~",
     {"||| #" + kHuge + ".~"},
     "Embedded Command Sequence Syntax Error"},
    {"HugeTaggedLine", "", {"|_| " + kHuge}, "Tagline all ready installed in this message"},
    {"AlreadyTagged",
     "",
     {"Body", "|_| A tagline", "--- Ed"},
     "Tagline all ready installed in this message"},
    {"AlreadyTaggedBeforeDollar",
     "",
     {"|_| A tagline", "||| $"},
     "Tagline all ready installed in this message"},
};

class ScanFailureTest : public ScanTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ScanFailureTest, EndsWithItsReport) {
  const FailureCase& c = GetParam();
  EXPECT_EQ(Scan(Lines(c.message), c.hard_return), 9);
  std::vector<std::string> rows = ScreenLines(console);
  // Guards the index two from the end below, which would wrap around on a shorter list.
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows.back(), c.report);
  // The report first ends the line the cursor is on and leaves an empty one, so its message never
  // joins what the scan printed.
  EXPECT_EQ(rows[rows.size() - 2], "");
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), Lines(c.message));
}

INSTANTIATE_TEST_SUITE_P(Messages, ScanFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanTest, MissingMessage) {
  EXPECT_EQ(Scan(""), 9);
  EXPECT_EQ(ScreenLines(console).back(), "Message file not found");
  // The message is opened before the copy is made, so a failure to open it leaves no temporary
  // file.
  EXPECT_FALSE(scratch.Exists("Quipster.Tmp"));
}

// A message path that names no file that may be read: a run with a Linux option says after the
// message what is there; a DOS-style run shows the message alone, as it always has.
TEST_F(ScanTest, AMessageThatIsNoFileIsToldWhatIsThere) {
  std::filesystem::create_directory(scratch.path() / "dir");
  // Opening a FIFO for reading normally waits for a writer, so a scan that opened it that way
  // would hang here rather than fail.
  ASSERT_EQ(mkfifo((scratch.path() / "fifo").c_str(), 0600), 0);
  const std::string dir = scratch.path().string();
  struct Case {
    const char* path;
    std::string cause;
  };
  // The paths go in DOS-style and come back in the cause as Linux paths; relative ones are
  // completed from the scratch directory. The last two rows tell a missing file from a missing
  // directory on the way to it.
  const Case cases[] = {
      {"fifo", dir + "/fifo: a FIFO, not a regular file"},
      {"\\dev\\full", "/dev/full: a character device, not a regular file"},
      {"\\dev\\zero", "/dev/zero: a character device, not a regular file"},
      {"dir", dir + "/dir: a directory, not a regular file"},
      {"missing.msg", dir + "/missing.msg: no such file"},
      {"nowhere\\x.msg", dir + "/nowhere/x.msg: no such directory"},
  };
  for (const Case& c : cases) {
    for (const bool linux_run : {true, false}) {
      SCOPED_TRACE(std::string(c.path) + (linux_run ? " with a Linux option" : " DOS-style"));
      // A new program for each pass, so that a cause recorded with the Linux option cannot linger
      // into the DOS-style pass.
      NewProgram();
      program->linux_options.any = linux_run;
      program->names.MessageFile = c.path;
      program->names.TempFile = "Quipster.Tmp";
      int code = 0;
      try {
        ScanMessage(*program);
      } catch (const ProgramEnd& end) {
        code = end.exit_code;
      }
      EXPECT_EQ(code, 9);
      EXPECT_EQ(program->failure.message, "Message file not found");
      EXPECT_EQ(program->failure.cause, linux_run ? c.cause : "");
      const std::vector<std::string> rows = ScreenLines(console);
      ASSERT_GE(rows.size(), 2u);
      // With a Linux option the cause takes the last row and the message stands one above it;
      // otherwise the message is last.
      EXPECT_EQ(rows[rows.size() - (linux_run ? 2 : 1)], "Message file not found");
      EXPECT_FALSE(scratch.Exists("Quipster.Tmp"));
    }
  }
}

TEST_F(ScanTest, TemporaryFileCannotBeCreated) {
  // A directory holds the temporary name, so each round of delete and exclusive create fails until
  // the attempts run out and CreateTempCopy returns null.
  std::filesystem::create_directory(scratch.path() / "Quipster.Tmp");
  EXPECT_EQ(Scan(Lines({"Body"})), 9);
  EXPECT_EQ(ScreenLines(console).back(), "Error creating Message Template.");
}

}  // namespace
}  // namespace quipster::testing
