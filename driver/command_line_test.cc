// The command line as a table: each row is a command line and the run state it leaves, or the
// way the run ends. The help text and its pause are tested on the screen and the virtual clock.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/memory_console.h"
#include "driver/linux_options.h"
#include "program/fatal_error.h"
#include "tests/support/environment_variable.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

// Lies outside the codes the tables expect from a run that ends, 0 and 9, so a plain return cannot
// be mistaken for an ending.
constexpr int kParsed = -1;  // ParseCommandLine returned
constexpr const char* kSyntax = "Command line parameter syntax error";
constexpr const char* kLineNumber = "Line Number error";

// The defaults describe what an empty command line leaves behind, so a row names just what differs
// from that. Rows use designated initializers, which C++ requires in the order of the fields here;
// a new field has to be placed with that in mind. The fields from flags to tag_gap are compared
// when exit_code is kParsed; in a row that expects an ending they are not looked at.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code = kParsed;
  // Compared for equality with the whole of row 2, so a longer or shorter message fails the row.
  const char* error_line = "";  // row 2 after a fatal error
  // The six flags, each letter present when its flag is on: E EchoToConsole, I InsertWanted,
  // R ReportWanted, M MenuWanted, T TaggingWanted, C RecompileWanted.
  const char* flags = "IMT";
  std::string database = "Test1";
  // The built-in name GOLDED.MSG completed with the default current_dir: "/TAGS" becomes
  // "C:\TAGS", then a backslash and the name follow. A row that sets current_dir must therefore
  // set message too, even when it passes no arguments.
  std::string message = "C:\\TAGS\\GOLDED.MSG";
  std::string hard_return = "";
  int tag_gap = 0;
  // A bare pointer, so the text must outlive the table. The one computed value comes from
  // kDeepDirectory, a constant of the same namespace scope, which does.
  const char* current_dir = "/TAGS";  // the host directory behind the current directory
};

// The letters come out in the fixed order E, I, R, M, T, C, whatever the order of the options.
// Expected strings must follow it: "/N/M/R" is written "IRTC", with M absent because /N turns the
// menu off and C present because of /M.
std::string Flags(const RunState& run) {
  std::string flags;
  if (run.EchoToConsole) flags += 'E';
  if (run.InsertWanted) flags += 'I';
  if (run.ReportWanted) flags += 'R';
  if (run.MenuWanted) flags += 'M';
  if (run.TaggingWanted) flags += 'T';
  if (run.RecompileWanted) flags += 'C';
  return flags;
}

// The letter changes at 40, so a cut at 80 leaves 40 a's and 40 b's. A value cut from the wrong
// end would hold 35 a's and 45 b's and fail.
const std::string k85 = std::string(40, 'a') + std::string(45, 'b');
// Two short of the 80 characters kept of a typed value. With "abcdef" appended, 84 are typed and
// "ab" is the last that survives; the prefix "C:\TAGS\" then brings the completed path to 88,
// which shows that the limit applies before completion and not after it.
const std::string kLongMessage = std::string(78, 'm');
// 101 characters, so the directory alone is already past 80 before the file name is added. The
// next constant is the same path in DOS form; the two must be changed together.
const std::string kDeepDirectory = "/home/" + std::string(90, 'h') + "/mail";
const std::string kDeepDirectoryDos = "\\home\\" + std::string(90, 'h') + "\\mail";
// Longer than a signed-byte scan position could count, and longer than 255.
std::string LongArgument() {
  // The database value is 300 z's, of which 80 are kept. The /M after it starts at index 302,
  // sixty ignored /X pairs follow, and the closing /N starts at index 424 of 426 characters. Both
  // flags showing in the result proves that the scan went on past the cut value and reached the
  // very end.
  std::string argument = "/F" + std::string(300, 'z') + "/M";
  for (int i = 0; i < 60; ++i) argument += "/X";
  return argument + "/N";
}
// Must stand above kCases, as must the other string constants used there: objects in one source
// file are initialized in the order of their definitions, and the table copies these strings while
// it is being built.
const std::string kLongArgument = LongArgument();

// Rows do not depend on one another, since the test builds a new console, file system and program
// for each. The pairs in both orders show that an option also restores what its rival cleared: /D
// leaves "IM" and /N leaves "IT", so /D followed by /N gives "IT" and not "I". The same holds for
// /O, which clears I, and /A, which sets it again.
const CommandLineCase kCases[] = {
    // Initial values and the flags.
    {.name = "no arguments", .args = {}},
    {.name = "/N", .args = {"/N"}, .flags = "IT"},
    {.name = "/D", .args = {"/D"}, .flags = "IM"},
    {.name = "/O", .args = {"/O"}, .flags = "EMT"},
    {.name = "/A", .args = {"/A"}, .flags = "EIMT"},
    {.name = "/R", .args = {"/R"}, .flags = "IRMT"},
    {.name = "/M", .args = {"/M"}, .flags = "IMTC"},
    {.name = "/D then /N: the last wins", .args = {"/D", "/N"}, .flags = "IT"},
    {.name = "/N then /D: the last wins", .args = {"/N", "/D"}, .flags = "IM"},
    {.name = "/O then /A", .args = {"/O", "/A"}, .flags = "EIMT"},
    {.name = "/A then /O", .args = {"/A", "/O"}, .flags = "EMT"},
    {.name = "several options in one argument", .args = {"/N/M/R"}, .flags = "IRTC"},
    {.name = "option letters are case-blind", .args = {"/n/m"}, .flags = "ITC"},
    {.name = "a repeated flag is no fault", .args = {"/N/N", "/N"}, .flags = "IT"},
    {.name = "/X is ignored", .args = {"/X"}},
    {.name = "/x/N acts as /N", .args = {"/x/N"}, .flags = "IT"},
    {.name = "a / that ends the argument is ignored", .args = {"/N/"}, .flags = "IT"},
    {.name = "// is an unknown option", .args = {"//"}},
    {.name = "a tab splits arguments", .args = {"/N\t/M"}, .flags = "ITC"},
    {.name = "a single character", .args = {"x"}, .exit_code = 9, .error_line = kSyntax},
    {.name = "a lone /", .args = {"/"}, .exit_code = 9, .error_line = kSyntax},

    // Database name: /F and bare words.
    {.name = "/F value", .args = {"/Fcookies"}, .database = "cookies"},
    {.name = "/F value then /L", .args = {"/Fcookies/L2"}, .database = "cookies", .tag_gap = 2},
    {.name = "/F with a path", .args = {"/FC:\\TAGS\\Cookies"}, .database = "C:\\TAGS\\Cookies"},
    {.name = "a bare word", .args = {"cookies"}, .database = "cookies"},
    {.name = "a bare word after an option",
     .args = {"/Ncookies"},
     .flags = "IT",
     .database = "cookies"},
    {.name = "a bare word may begin with _", .args = {"_db"}, .database = "_db"},
    {.name = "a bare word may begin with `", .args = {"`db"}, .database = "`db"},
    {.name = "a bare word may begin with a digit", .args = {"1995"}, .database = "1995"},
    {.name = "quotes are skipped wherever they stand",
     .args = {"/F\"cook\"ies\""},
     .database = "cookies"},
    {.name = "85 characters keep the first 80",
     .args = {"/F" + k85},
     .database = std::string(k85, 0, 80)},
    {.name = "an argument longer than 255 is read to its end",
     .args = {kLongArgument},
     .flags = "ITC",
     .database = std::string(80, 'z')},
    {.name = "/F with an extension",
     .args = {"/Fcookies.txt"},
     .exit_code = 9,
     .error_line = kSyntax},
    {.name = "/F without a value", .args = {"/F"}, .exit_code = 9, .error_line = kSyntax},
    {.name = "/F ending the argument after other options",
     .args = {"/N/F"},
     .exit_code = 9,
     .error_line = kSyntax},
    {.name = "/F twice", .args = {"/Fab", "/Fcd"}, .exit_code = 9, .error_line = kSyntax},
    {.name = "/F and a bare word", .args = {"/Fab", "cd"}, .exit_code = 9, .error_line = kSyntax},
    {.name = "a bare word and /F", .args = {"cd", "/Fab"}, .exit_code = 9, .error_line = kSyntax},
    {.name = "a blank inside one argument splits it",
     .args = {"/Fab cd"},
     .exit_code = 9,
     .error_line = kSyntax},
    {.name = "quotes do not group words",
     .args = {"\"my", "db\""},
     .exit_code = 9,
     .error_line = kSyntax},
    {.name = "a bare word beginning with -", .args = {"-n"}, .exit_code = 9, .error_line = kSyntax},
    {.name = "a bare word beginning with [",
     .args = {"[db]"},
     .exit_code = 9,
     .error_line = kSyntax},
    {.name = "? in a name", .args = {"/Fa?b"}, .exit_code = 9, .error_line = kSyntax},
    {.name = "a code above 127 in a name",
     .args = {"/Fa\xE9"},
     .exit_code = 9,
     .error_line = kSyntax},

    // Message path: /I and its completion.
    {.name = "/I with a drive stays unchanged", .args = {"/IC:MSG.TXT"}, .message = "C:MSG.TXT"},
    {.name = "/I with a backslash gets the current directory",
     .args = {"/I\\FIDO\\X.MSG"},
     .message = "C:\\TAGS\\\\FIDO\\X.MSG"},
    {.name = "/I relative name", .args = {"/Imsg.out"}, .message = "C:\\TAGS\\msg.out"},
    {.name = "a root current directory gets no second backslash",
     .args = {},
     .message = "C:\\GOLDED.MSG",
     .current_dir = "/"},
    // A path cut short would name another file: the completed one is kept whole, while the
    // typed value keeps its 80 characters.
    {.name = "the completed path is kept whole",
     .args = {"/I" + kLongMessage},
     .message = "C:\\TAGS\\" + kLongMessage},
    {.name = "a typed message path keeps 80 characters before it is completed",
     .args = {"/I" + kLongMessage + "abcdef"},
     .message = "C:\\TAGS\\" + kLongMessage + "ab"},
    {.name = "a deep current directory is kept whole",
     .args = {},
     .message = "C:" + kDeepDirectoryDos + "\\GOLDED.MSG",
     .current_dir = kDeepDirectory.c_str()},
    {.name = "/I twice", .args = {"/Ia", "/Ib"}, .exit_code = 9, .error_line = kSyntax},
    {.name = "? in a message path", .args = {"/Ia?"}, .exit_code = 9, .error_line = kSyntax},

    // Hard return: /C.
    {.name = "/C keeps up to 5", .args = {"/C12345678"}, .hard_return = "12345"},
    {.name = "/C ends before /", .args = {"/C~|/N"}, .flags = "IT", .hard_return = "~|"},
    {.name = "/C with a lone quote is empty", .args = {"/C\""}, .hard_return = ""},
    {.name = "/C with a lone quote still sets its mark",
     .args = {"/C\"", "/Cx"},
     .exit_code = 9,
     .error_line = kSyntax},
    {.name = "/C without a value", .args = {"/C"}, .exit_code = 9, .error_line = kSyntax},

    // Tag gap: /L.
    {.name = "/L12 ending the argument", .args = {"/L12"}, .tag_gap = 12},
    {.name = "/L12 before a /", .args = {"/L12/N"}, .flags = "IT", .tag_gap = 12},
    {.name = "five digits", .args = {"/L99999"}, .tag_gap = 99999},
    {.name = "five significant digits after a zero", .args = {"/L012345"}, .tag_gap = 12345},
    {.name = "/L before a / keeps 0", .args = {"/L/N"}, .flags = "IT"},
    {.name = "a sixth significant digit",
     .args = {"/L100000"},
     .exit_code = 9,
     .error_line = kLineNumber},
    {.name = "/L1x", .args = {"/L1x"}, .exit_code = 9, .error_line = kSyntax},
    {.name = "/L without a value", .args = {"/L"}, .exit_code = 9, .error_line = kSyntax},
    {.name = "/L twice", .args = {"/L1", "/L2"}, .exit_code = 9, .error_line = kSyntax},

    // Help: arguments are handled strictly in order.
    {.name = "/H", .args = {"/H"}, .exit_code = 0},
    {.name = "/?", .args = {"/?"}, .exit_code = 0},
    {.name = "/h", .args = {"/h"}, .exit_code = 0},
    {.name = "nothing after /H is read", .args = {"/H", "/Fbad.txt", "x"}, .exit_code = 0},
    {.name = "nothing after /H in its argument is read", .args = {"/N/H/L1x"}, .exit_code = 0},
    {.name = "a fault before /H",
     .args = {"/Fbad.txt", "/H"},
     .exit_code = 9,
     .error_line = kSyntax},
};

// A row ends in one of three ways, and each is checked differently: code 0 must have shown the
// help, code 9 must have its message on row 2, and a plain return is compared field by field with
// the run state.
TEST(CommandLineTest, Table) {
  for (const CommandLineCase& c : kCases) {
    SCOPED_TRACE(c.name);
    MemoryConsole console;
    // The idle test must come before the key. The pause discards keys that are already waiting
    // when it starts, so a "k" available at once would be thrown away and the help would find no
    // key to end on. Rows that show no help leave this script unused.
    console.AddIdle(1);  // the help's pause finds no key at first, then one
    console.AddKeys("k");
    FileSystem files(HostPath(c.current_dir));
    Program program(console, files, c.args);
    int exit_code = kParsed;
    try {
      ParseCommandLine(program);
    } catch (const ProgramEnd& end) {
      exit_code = end.exit_code;
    }
    EXPECT_EQ(exit_code, c.exit_code);
    std::string screen = console.Screen().ToString();
    // These words stand near the end of the second block, after the pause. Finding them proves
    // that the pause was passed and not merely that the help began.
    bool help_shown = screen.find("casually curious.") != std::string::npos;
    // Checked in both directions: a row expecting code 0 must show the help, and the others must
    // not, which also catches help text written before a syntax error.
    EXPECT_EQ(help_shown, c.exit_code == 0) << screen;
    // A fatal error stops the parse partway, so the run state holds whatever was set before the
    // fault and is not compared.
    if (c.exit_code == kFatalExitCode) {
      EXPECT_EQ(console.Screen().Row(2), c.error_line);
      continue;
    }
    // Rows that end in help stop here as well. Options before the /H may already have taken
    // effect, as /N does in "/N/H/L1x", while the row's flags field still holds its default.
    if (c.exit_code != kParsed) continue;
    const RunState& run = program.run;
    EXPECT_EQ(Flags(run), c.flags);
    EXPECT_EQ(run.DatabaseName.view(), c.database);
    EXPECT_EQ(run.MessagePath.view(), c.message);
    EXPECT_EQ(run.HardReturn.view(), c.hard_return);
    EXPECT_EQ(run.TagGap, c.tag_gap);
    // A new ScreenModel is the blank screen, so one stray character written during the parse fails
    // the row.
    EXPECT_EQ(screen, ScreenModel().ToString()) << "parsing writes nothing";
  }
}

TEST(CommandLineTest, InitialValuesReplaceWhateverWasThere) {
  MemoryConsole console;
  FileSystem files(HostPath("/TAGS"));
  Program program(console, files, {});
  // The values set here differ from the initial ones, so that a field the parser forgot to reset
  // would show. Left as they are, the two flags would put an E into the flags string and take the
  // M out of it.
  program.run.DatabaseName = "Other";
  program.run.HardReturn = "~";
  program.run.TagGap = 7;
  program.run.MenuWanted = false;
  program.run.EchoToConsole = true;
  ParseCommandLine(program);
  EXPECT_EQ(program.run.DatabaseName.view(), "Test1");
  EXPECT_EQ(program.run.HardReturn.view(), "");
  EXPECT_EQ(program.run.TagGap, 0);
  EXPECT_EQ(Flags(program.run), "IMT");
}

// The text in writing order, compared letter for letter with the screen. The tests compute rows
// from indexes into this array, so adding or removing a line means adjusting kLinesBeforePause and
// the row arithmetic below.
const char* const kHelpLines[] = {
    "",
    "    /H - Help [ this text ]",
    "    /? - Help also",
    "",
    "    /N - Cancels implementation of menu system.",
    "         Very fast insertion of random taglines.",
    "         Good during operation in batch file settings.",
    "",
    "    /F - Specify data file to use. Default is COOKIES",
    "         DO NOT include file extensions. Use full path",
    "         AND FILENAME if not in current directory.",
    "",
    "    /C - Declare hard carraige return insertion character",
    "         for those editors/readers which require them.",
    "         Default is <CR> only.",
    "",
    "    /M - Forces a recompilation of the database currently",
    "         specified, or the default if no file has been selected.",
    "",
    "    /L - Specifies which line to place the tagline on. Count indicates",
    "         how many lines *between* the tag and tear lines. Default is 0.",
    "",
    " <press any key to continue>",
    "    /D - Cancels implementation of tagline insertion.",
    "         Handy when you only wish to work with the database.",
    "",
    "    /I - Specifies the path and filename of the message text",
    "         into which you wish your tagline to be inserted. The",
    "         defaults are the current directory and Golded.MSG",
    "         File extensions ARE okay in this parameter.",
    "",
    "    /R - Generates a report on currently specified database.",
    "",
    "    /O - Returns tagline to CRT only. Does not insert a tagline",
    "         into the message. Handy for spicing up batch files or",
    "         testing a new database.",
    "",
    "    /A - Returns tagline to CRT and inserts same into the message.",
    "         Nice for those who wish to watch the program work, or just",
    "         casually curious.",
    "",
};
// Entries 0 to 22, the last of them the prompt. Entry 23, the first line about /D, must not appear
// until a key has come.
constexpr int kLinesBeforePause = 23;

class HelpTest : public testing::ProgramTest {};

TEST_F(HelpTest, FirstBlockWaitsForAKey) {
  // Three idle key tests and then no key at all: the run is caught inside the pause.
  console.AddIdle(3);
  // Running out of script is what freezes the screen in mid-pause, so that the first block can be
  // examined before the second scrolls it away.
  EXPECT_THROW(ShowHelp(*program), ScriptExhausted);
  for (int row = 1; row <= kLinesBeforePause; ++row) {
    EXPECT_EQ(Row(row), kHelpLines[row - 1]) << "row " << row;
  }
  // An empty row 24 with the cursor on it shows that the prompt's line was ended and that nothing
  // of the second block was written.
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(screen().CursorRow(), 24);
  // A test every 100 ms: three empty tests of 1 ms each, three delays, then the fourth test.
  EXPECT_EQ(console.KeyTests(), 4);
  // 303 ms in all. The fourth test finds the script exhausted and throws, so it adds neither its
  // own millisecond nor another delay.
  EXPECT_EQ(console.ElapsedMs(), 3 * (1 + 100));
}

TEST_F(HelpTest, KeysTypedBeforeThePauseDoNotEndIt) {
  // Had the pause accepted one of these, it would have ended at once, with no time elapsed and
  // other keys left over; the checks below tell the two cases apart.
  console.AddKeys("ab");  // waiting already: discarded
  console.AddIdle(2);
  console.AddKeys("k");  // ends the pause and is left unread
  // Overwritten by the caught ProgramEnd. If it stayed -1, the help would not have ended the run.
  int exit_code = -1;
  try {
    ShowHelp(*program);
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  EXPECT_EQ(exit_code, 0);
  // 202 ms: two empty tests with their delays, after which "k" is found without a further delay.
  EXPECT_EQ(console.ElapsedMs(), 2 * (1 + 100));
  // An assertion that stops the test, because the read that follows needs a key to be there.
  ASSERT_EQ(console.KeysLeft(), 1u);
  EXPECT_EQ(console.ReadKey(), 'k');
  // 41 lines from row 1 have scrolled the screen up by 17 rows; the cursor stands on row 25.
  for (int row = 1; row <= 24; ++row) {
    // After 41 lines the cursor would be on row 42 of a 25-row screen, hence the 17 rows scrolled.
    // Row 1 then shows the eighteenth line, index 17, and row 24 shows index 40, the empty last
    // line.
    EXPECT_EQ(Row(row), kHelpLines[row + 16]) << "row " << row;
  }
  EXPECT_EQ(Row(25), "");
}

TEST_F(HelpTest, HelpFromTheCommandLineEndsTheRunWithZero) {
  console.AddIdle(1);
  console.AddKeys("k");
  // Goes through a whole run, where other output precedes the help. The rows checked afterwards
  // are near the bottom because the end of the text lands in the same place however much was
  // written above it: index 39 on row 23 and index 38 on row 22, as in the test before.
  EXPECT_EQ(Run({"/?"}), 0);
  // The banner has scrolled away; the screen ends with the help text's last lines.
  EXPECT_EQ(Row(23), "         casually curious.");
  EXPECT_EQ(Row(22), "         Nice for those who wish to watch the program work, or just");
  EXPECT_EQ(console.KeysLeft(), 1u);
}

}  // namespace
}  // namespace quipster

namespace quipster {
namespace {

// The Linux options beside the program's own: what they set, and the syntax errors they add,
// each with a second line naming the argument.
struct LinuxCommandLineCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code = kParsed;
  // For an option whose value is the next argument, the line holds both, joined by a blank, as in
  // "Argument: --database .".
  const char* argument = "";  // row 3 after a syntax error: "Argument: ..."
  std::string database = "Test1";
  std::string message = "C:\\TAGS\\GOLDED.MSG";
  const char* flags = "IMT";
};

// Linux options are taken out before the program's own parser sees the rest. That is why "/H"
// cannot show the help ahead of an unknown "--colour", and why a clash names the DOS-style
// argument even where it was typed first, as "/N/Fcookies" before "--database x". Linux paths are
// also completed where /F values are not: "--database=x" gives "C:\TAGS\x", and its 100-character
// name is not cut to 80.
const LinuxCommandLineCase kLinuxCases[] = {
    {.name = "--message in place of /I",
     .args = {"/N", "--message", "/tmp/mutt-host-1000-1234"},
     .message = "C:\\tmp\\mutt-host-1000-1234",
     .flags = "IT"},
    {.name = "a message path with a blank and a slash",
     .args = {"--message=/tmp/my mail/draft"},
     .message = "C:\\tmp\\my mail\\draft"},
    {.name = "--database in place of /F",
     .args = {"--database=/home/ann/tags/cookies", "/M"},
     .database = "C:\\home\\ann\\tags\\cookies",
     .flags = "IMTC"},
    {.name = "a database name longer than 80 is kept whole",
     .args = {"--database=/" + std::string(100, 'd')},
     .database = "C:\\" + std::string(100, 'd')},
    {.name = "--print with /M and a database",
     .args = {"--print", "/M", "--database=x"},
     .database = "C:\\TAGS\\x",
     .flags = "IMTC"},
    {.name = "--print with /X, an unknown letter, ignored", .args = {"--print", "/X"}},

    {.name = "an unknown option",
     .args = {"--colour"},
     .exit_code = 9,
     .argument = "Argument: --colour"},
    {.name = "an unknown option after /H is still refused first",
     .args = {"/H", "--colour"},
     .exit_code = 9,
     .argument = "Argument: --colour"},
    {.name = "--message with /I",
     .args = {"--message=a", "/Ib"},
     .exit_code = 9,
     .argument = "Argument: /Ib"},
    {.name = "--database with /F",
     .args = {"/N/Fcookies", "--database", "x"},
     .exit_code = 9,
     .argument = "Argument: /N/Fcookies"},
    {.name = "--database with a bare name",
     .args = {"cookies", "--database=x"},
     .exit_code = 9,
     .argument = "Argument: cookies"},
    {.name = "a database path that names a directory",
     .args = {"/N", "--database=tags/"},
     .exit_code = 9,
     .argument = "Argument: --database=tags/"},
    {.name = "the current directory as a database",
     .args = {"--database", "."},
     .exit_code = 9,
     .argument = "Argument: --database ."},
};

// Every option about a message, refused with --print.
const char* const kMessageOptions[] = {"/I", "/Ix", "/A",  "/O", "/N", "/D",
                                       "/R", "/L2", "/C~", "/H", "/?", "/M/n"};

// Turns the two ways a parse can finish into one number, so that a test can compare it directly.
// Exceptions other than ProgramEnd pass through and fail the test.
int ParseToEnd(Program& program) {
  try {
    ParseCommandLine(program);
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  }
  return kParsed;
}

TEST(CommandLineTest, LinuxOptionsTable) {
  for (const LinuxCommandLineCase& c : kLinuxCases) {
    SCOPED_TRACE(c.name);
    // No keys are scripted, since no row here reaches the help: the one with /H is refused for its
    // other argument.
    MemoryConsole console;
    FileSystem files(HostPath("/TAGS"));
    Program program(console, files, c.args);
    EXPECT_EQ(ParseToEnd(program), c.exit_code);
    if (c.exit_code == kFatalExitCode) {
      EXPECT_EQ(console.Screen().Row(2), kSyntax);
      // The second line is specific to these errors and must name the argument at fault, not just
      // any argument of the command line.
      EXPECT_EQ(console.Screen().Row(3), c.argument);
      continue;
    }
    EXPECT_EQ(Flags(program.run), c.flags);
    EXPECT_EQ(program.run.DatabaseName.view(), c.database);
    EXPECT_EQ(program.run.MessagePath.view(), c.message);
  }
}

TEST(CommandLineTest, PrintRefusesEveryMessageOption) {
  for (const char* option : kMessageOptions) {
    SCOPED_TRACE(option);
    // Both orders are tried because the refusal must name the message option either way, and not
    // whichever of the two came later. In "/M/n" the /M alone would be accepted beside --print;
    // the n is what refuses it, and the whole argument is reported.
    for (bool print_first : {true, false}) {
      MemoryConsole console;
      FileSystem files(HostPath("/TAGS"));
      std::vector<std::string> args = {"--print", option};
      if (!print_first) std::swap(args[0], args[1]);
      Program program(console, files, args);
      EXPECT_EQ(ParseToEnd(program), kFatalExitCode);
      EXPECT_EQ(console.Screen().Row(2), kSyntax);
      EXPECT_EQ(console.Screen().Row(3), "Argument: " + std::string(option));
    }
  }
  MemoryConsole console;
  FileSystem files(HostPath("/TAGS"));
  // Kept out of the loop because two Linux options that exclude each other follow another rule:
  // the later one is named. Here that is --message; with the order reversed the report would name
  // --print.
  Program program(console, files, {"--print", "--message=m"});
  EXPECT_EQ(ParseToEnd(program), kFatalExitCode);
  EXPECT_EQ(console.Screen().Row(3), "Argument: --message=m");
}

// QUIPSTER_DATABASE stands in for the default database in every kind of run, and for nothing
// a command line names.
TEST(CommandLineTest, TheEnvironmentsDatabaseIsTheDefaultOfEveryRun) {
  // Exercises two conversions at once: the ".txt" is dropped, and "~/" is replaced by the home
  // directory, giving /home/ann/tags/cookies and then its C: form.
  testing::EnvironmentVariable named("QUIPSTER_DATABASE", "~/tags/cookies.txt");
  // Needed for the "~/" above. With no home directory, "~" is taken as an ordinary name and the
  // path would be completed from the current directory instead.
  testing::EnvironmentVariable home("HOME", "/home/ann");
  // The last three rows name a database themselves and must win over the environment. "/Fquips"
  // and the bare word stay as typed, while "--database=quips" is completed to a full path.
  const struct {
    std::vector<std::string> args;
    std::string database;
  } cases[] = {
      {{}, "C:\\home\\ann\\tags\\cookies"},
      {{"/N"}, "C:\\home\\ann\\tags\\cookies"},
      {{"/D", "/M"}, "C:\\home\\ann\\tags\\cookies"},
      {{"/O", "/N", "--max-lines=2"}, "C:\\home\\ann\\tags\\cookies"},
      {{"--export=-"}, "C:\\home\\ann\\tags\\cookies"},
      {{"/N", "/Fquips"}, "quips"},
      {{"quips"}, "quips"},
      {{"--database=quips"}, "C:\\TAGS\\quips"},
  };
  for (const auto& c : cases) {
    // The leading :: reaches GoogleTest's own namespace even where an inner namespace called
    // testing is in scope.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    MemoryConsole console;
    FileSystem files(HostPath("/TAGS"));
    Program program(console, files, c.args);
    EXPECT_EQ(ParseToEnd(program), kParsed);
    EXPECT_EQ(program.run.DatabaseName.view(), c.database);
  }
}

TEST(CommandLineTest, ABackslashPathEndsWithCodeOneBeforeAnythingElse) {
  MemoryConsole console;
  FileSystem files(HostPath("/TAGS"));
  // Two faults on one command line: the backslash in the Linux path and the extension in the /F
  // value. The second alone would give a syntax error with code 9, so the code and the message
  // show which was met first.
  Program program(console, files, {"--database=a\\b", "/Fx.txt"});
  EXPECT_EQ(ParseToEnd(program), kPathRefusedExitCode);
  EXPECT_EQ(console.Screen().Row(1),
            "quipster: a path with a backslash cannot be named here: a\\b");
}

TEST(CommandLineTest, ReadsNoKeysOnlyForATaglinePutOutWithoutMenuOrReport) {
  // Order matters in these rows as it does in a real parse: "/N", "/D" brings the menu back and
  // may read keys, while "/D", "/N" turns it off again. In "/Fnd" the n belongs to the database
  // name, so the menu stays on.
  struct {
    std::vector<std::string> args;
    bool no_keys;
  } cases[] = {
      {{"/N"}, true},
      {{"/O", "/N"}, true},
      {{"/N", "/M", "/Fx"}, true},
      {{"--print"}, true},
      {{"--print", "--max-lines=2"}, true},
      {{}, false},
      {{"/D"}, false},
      {{"/N", "/D"}, false},
      {{"/D", "/N"}, true},
      {{"/N", "/R"}, false},  // the report waits for a key
      {{"/N", "/H"}, false},  // so does the help
      {{"/N", "x"}, false},   // a syntax error is shown where it can be read
      {{"/N", "--bogus"}, false},
      {{"/Fnd"}, false},  // the letters of a value are no options
  };
  // One file system can serve the whole table because ReadsNoKeys leaves it untouched. There is no
  // console to script either: the function receives nothing but the arguments and the files.
  FileSystem files(HostPath("/TAGS"));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(ReadsNoKeys(c.args, files), c.no_keys);
  }
}

}  // namespace
}  // namespace quipster
