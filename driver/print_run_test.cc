// The print run as a table: a database, a command line, and what goes to standard output and
// standard error, with the exit code, the use count and the files left in the directory.
#include "driver/print_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "database/records.h"
#include "tests/support/environment_variable.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

using testing::Lines;

const std::string kBlank(1, '\0');  // a blank line inside a tagline, in the source text

// One run in an otherwise empty directory. The defaults describe a success: exit code 0, no error,
// and record 0 counted once.
struct PrintCase {
  const char* name;
  // "{dir}" is replaced here as well, so a row can give an absolute path.
  std::vector<std::string> args;
  // The source text "Test1.txt" (CR LF lines), or none.
  std::optional<std::vector<std::string>> source = std::nullopt;
  int exit_code = 0;
  std::string output = "";
  std::string error = "";  // "{dir}" stands for the scratch directory
  int use_count = 1;       // record 0's after the run; -1: no index file
  // QUIPSTER_DATABASE during the run ("{dir}" as above; HOME is the scratch directory), or unset.
  const char* environment = nullptr;
};

// The use count tells how far a failed run came. It is -1 where the run ended before or during the
// compile, and 0 for "no tagline fits", where the files were compiled but nothing was picked. "An
// empty database" also has -1, although its files exist: its index has no record to read a count
// from. In the row with a blank line the source holds a single code 0, and the expected output
// shows a space in its place.
const PrintCase kCases[] = {
    {.name = "a tagline of two lines",
     .args = {"--print"},
     .source = {{"Quips are cheap.", "This one was free."}},
     .output = "Quips are cheap.\nThis one was free.\n"},
    {.name = "a blank line inside a tagline, stored as a blank",
     .args = {"--print"},
     .source = {{"Above", kBlank, "Below"}},
     .output = "Above\n \nBelow\n"},
    {.name = "/M compiles first",
     .args = {"/M", "--print"},
     .source = {{"Compiled on demand."}},
     .output = "Compiled on demand.\n"},
    {.name = "a bare database name",
     .args = {"--print", "Test1"},
     .source = {{"Named plainly."}},
     .output = "Named plainly.\n"},
    {.name = "--database with a relative path",
     .args = {"--print", "--database=Test1"},
     .source = {{"Named the Linux way."}},
     .output = "Named the Linux way.\n"},
    {.name = "--database with an absolute path",
     .args = {"--print", "--database", "{dir}/Test1", "--max-lines=3"},
     .source = {{"Found from the root."}},
     .output = "Found from the root.\n"},

    {.name = "no database",
     .args = {"--print", "--database=nothere"},
     .exit_code = 9,
     .error = "quipster: Source file not found: {dir}/nothere.txt; to begin this database, write "
              "{dir}/nothere.txt with one tagline per paragraph (an empty line between them), or "
              "run quipster --import=FILE\n",
     .use_count = -1},
    {.name = "--database names a database by its source text",
     .args = {"--print", "--database={dir}/Test1.TXT"},
     .source = {{"Named by its file."}},
     .output = "Named by its file.\n"},

    // QUIPSTER_DATABASE names the database only where the command line names none.
    {.name = "the environment names the database",
     .args = {"--print"},
     .source = {{"Never shown."}},
     .exit_code = 9,
     .error = "quipster: Source file not found: {dir}/elsewhere.txt; to begin this database, "
              "write {dir}/elsewhere.txt with one tagline per paragraph (an empty line between "
              "them), or run quipster --import=FILE\n",
     .use_count = -1,
     .environment = "{dir}/elsewhere"},
    {.name = "the environment's database by its index file, from ~/",
     .args = {"--print"},
     .source = {{"Home grown."}},
     .output = "Home grown.\n",
     .environment = "~/Test1.idx"},
    {.name = "--database before the environment",
     .args = {"--print", "--database=Test1"},
     .source = {{"The command line wins."}},
     .output = "The command line wins.\n",
     .environment = "{dir}/elsewhere"},
    {.name = "a bare name before the environment",
     .args = {"--print", "Test1"},
     .source = {{"So does a bare name."}},
     .output = "So does a bare name.\n",
     .environment = "{dir}/elsewhere"},
    {.name = "/F before the environment",
     .args = {"--print", "/FTest1"},
     .source = {{"And /F."}},
     .output = "And /F.\n",
     .environment = "{dir}/elsewhere"},
    {.name = "an empty environment variable names nothing",
     .args = {"--print"},
     .source = {{"The default."}},
     .output = "The default.\n",
     .environment = ""},
    {.name = "a backslash in the environment's path",
     .args = {"--print"},
     .source = {{"Never shown."}},
     .exit_code = 1,
     .error = "quipster: a path with a backslash cannot be named here: "
              "QUIPSTER_DATABASE=a\\b\n",
     .use_count = -1,
     .environment = "a\\b"},
    {.name = "an empty database",
     .args = {"--print"},
     .source = {{}},
     .exit_code = 9,
     .error = "quipster: No taglines in this database.\n",
     .use_count = -1},
    {.name = "a line too long in the source text",
     .args = {"--print"},
     .source = {{std::string(81, 'w')}},
     .exit_code = 9,
     .error = "quipster: Error in Source (Text) File - Line too long: {dir}/Test1.txt, line 1 "
              "(81 bytes; a line holds 80)\n",
     .use_count = -1},
    {.name = "a message option",
     .args = {"--print", "/N"},
     .source = {{"Never shown."}},
     .exit_code = 9,
     .error = "quipster: Command line parameter syntax error (Argument: /N)\n",
     .use_count = -1},
    {.name = "an unknown option",
     .args = {"--print", "--colour"},
     .source = {{"Never shown."}},
     .exit_code = 9,
     .error = "quipster: Command line parameter syntax error (Argument: --colour)\n",
     .use_count = -1},
    {.name = "a line end and bytes that are not UTF-8 in the database's name, escaped",
     .args = {"--print", "--database=caf\xc3\xa9\nb\xff"},
     .exit_code = 9,
     .error = "quipster: Source file not found: {dir}/caf\xc3\xa9\\nb\\xff.txt; to begin this "
              "database, write {dir}/caf\xc3\xa9\\nb\\xff.txt with one tagline per paragraph (an "
              "empty line between them), or run quipster --import=FILE\n",
     .use_count = -1},
    {.name = "no tagline fits",
     .args = {"--print", "--max-lines=1"},
     .source = {{"Two lines", "are too many."}},
     .exit_code = 9,
     .error = "quipster: No tagline fits\n",
     .use_count = 0},
};

// Replaces every marker, as the messages on beginning a database name the directory twice. Each
// search starts again from the front, so `directory` must not contain "{dir}" itself, or the loop
// would not end.
std::string WithDirectory(std::string text, const std::string& directory) {
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) {
    text.replace(at, 5, directory);
  }
  return text;
}

// Returns bare file names, without going into subdirectories. A set compares equal whatever order
// the directory lists its entries in, and being a copy it lets Table delete the files while
// looping over their names.
std::set<std::string> Names(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class PrintTest : public testing::ProgramTest {};

// A byte that does not begin a whole sequence is escaped alone, and reading goes on at the next
// byte. In \xe2\x82x the third byte is no continuation, so \xe2 is escaped, then \x82, which
// cannot lead a sequence, and the x is kept. \xc0 is no lead byte at all, while \xed\xa0 and
// \xf4\x90 fail on the narrower range allowed for their second byte. A backslash passes unchanged,
// so an escaped line cannot be turned back into the original with certainty.
TEST(EscapedForLineTest, KeepsUtf8AndEscapesTheRest) {
  const struct {
    // std::string rather than const char*, because one row has a code 0 in the middle and gives
    // its length, 8, explicitly.
    std::string text, line;
  } cases[] = {
      {"plain words / and \\", "plain words / and \\"},
      {"a\nb", "a\\nb"},
      {"\t\r", "\\t\\r"},
      {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xff", "\\xff"},
      {"cut \xc3", "cut \\xc3"},
      {"\xe2\x82x", "\\xe2\\x82x"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF \\xf4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapedForLine(c.text), c.line) << c.text;
}

// The advice on beginning a database is added only when none of its three files exists. Here the
// line file and the index remain, so the message must end after the file's name.
TEST_F(PrintTest, ADatabaseWithCompiledFilesButNoTextIsNotANewOne) {
  scratch.WriteFile("Test1.txt", Lines({"Compiled once."}));
  NewProgram({"/M", "--print"});
  ASSERT_EQ(RunPrint(*program).exit_code, 0);
  // Only the text goes; the run above left the two compiled files in place.
  std::filesystem::remove(scratch.path() / "Test1.txt");
  NewProgram({"--print"});
  PrintResult result = RunPrint(*program);
  EXPECT_EQ(result.exit_code, 9);
  EXPECT_EQ(result.error,
            "quipster: Source file not found: " + scratch.path().string() + "/Test1.txt\n");
}

// Each row runs from start to finish on its own: directory emptied, text written, environment set,
// one run, then its result, the files left and the use count are checked.
TEST_F(PrintTest, Table) {
  const std::string dir = scratch.path().string();
  for (const PrintCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Files left by the row before would change the outcome: an old index could be used, or could
    // suppress the advice on beginning a database.
    for (const std::string& name : Names(scratch.path())) {
      std::filesystem::remove(scratch.path() / name);
    }
    if (c.source) scratch.WriteFile("Test1.txt", Lines(*c.source));
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(WithDirectory(arg, dir));
    // A null pointer becomes nullopt, which leaves the variable unset, while "" stays a value; the
    // row with an empty variable depends on that difference. Both variables are set before the
    // program is made and stay in scope through the run.
    testing::EnvironmentVariable named(
        "QUIPSTER_DATABASE",
        c.environment ? std::optional(WithDirectory(c.environment, dir)) : std::nullopt);
    // Makes "~/Test1.idx" lead to the scratch directory instead of the real home of whoever runs
    // the tests.
    testing::EnvironmentVariable home("HOME", dir);
    NewProgram(args);
    PrintResult result = RunPrint(*program);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error, WithDirectory(c.error, dir));
    // The database's own files and nothing else: no copy, no message, no temporary file.
    std::set<std::string> left = Names(scratch.path());
    // The exact set of files expected, so an extra file fails the row just as a missing one does.
    std::set<std::string> database;
    if (c.source) database.insert("Test1.txt");
    // Compiled, also when empty; a compile that fails leaves no half-made files.
    if (c.use_count != -1 || (c.source && c.source->empty())) {
      // The line file and the index are expected together; a run that leaves only one of them
      // fails here.
      database.insert({"Test1.dta", "Test1.idx"});
    }
    EXPECT_EQ(left, database);
    if (c.use_count >= 0) {
      std::string index = scratch.ReadFile("Test1.idx");
      // Record 0 must be there in full before it is decoded; with an empty index the decoding
      // would read past the end.
      ASSERT_GE(index.size(), kIndexRecordSize);
      EXPECT_EQ(DecodeIndexRecord(reinterpret_cast<const uint8_t*>(index.data())).UseCount,
                c.use_count);
    }
  }
}

// Which tagline comes out of a run is left open. The test tallies what was printed and expects the
// index to hold the same tallies.
TEST_F(PrintTest, EachPrintRaisesTheCountOfTheTaglinePrinted) {
  scratch.WriteFile("Test1.txt", Lines({"First.", "", "Second.", "", "Third."}));
  int printed[3] = {};
  for (int run = 0; run < 12; ++run) {
    // A different value for each run, 0x1234567 times 1 to 12, which stays within 32 bits.
    console.SetKernelRandom(0x1234567u * static_cast<uint32_t>(run + 1));  // the seed
    NewProgram({"--print"});
    PrintResult result = RunPrint(*program);
    ASSERT_EQ(result.exit_code, 0) << result.error;
    // An output that is none of the three adds to no tally, and the total at the end then falls
    // short of 12.
    if (result.output == "First.\n") ++printed[0];
    if (result.output == "Second.\n") ++printed[1];
    if (result.output == "Third.\n") ++printed[2];
  }
  std::string index = scratch.ReadFile("Test1.idx");
  // Records follow the order of the source text, so record 0 is "First." and matches printed[0].
  ASSERT_EQ(index.size(), 3 * kIndexRecordSize);
  int total = 0;
  for (int record = 0; record < 3; ++record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(index.data()) + record * kIndexRecordSize;
    EXPECT_EQ(DecodeIndexRecord(bytes).UseCount, printed[record]) << record;
    total += printed[record];
  }
  // Guards against tallies that agree with the index but miss a run.
  EXPECT_EQ(total, 12);
}

// The compiler stores a source line of code 0 as a blank, as the table above shows, so such a
// stored line has to be put into the line file by hand. TaglineText then gives it out as an empty
// line.
TEST_F(PrintTest, AStoredLineOfASingleCodeZeroIsAnEmptyLine) {
  scratch.WriteFile("Test1.txt", Lines({"Above", kBlank, "Below"}));
  NewProgram({"--print"});
  // This run is only there to compile the files that are changed below.
  ASSERT_EQ(RunPrint(*program).exit_code, 0);
  std::string lines = scratch.ReadFile("Test1.dta");
  ASSERT_EQ(lines.size(), 3 * kLineRecordSize);
  // Line records have a fixed size, so the second begins at kLineRecordSize; its first byte is the
  // length and the next its first code.
  lines[kLineRecordSize + 1] = '\0';  // the middle line: length 1, code 0
  scratch.WriteFile("Test1.dta", lines);
  NewProgram({"--print"});
  PrintResult result = RunPrint(*program);
  EXPECT_EQ(result.exit_code, 0) << result.error;
  EXPECT_EQ(result.output, "Above\n\nBelow\n");
}

// An error from the file layer ends the run through IoError, not through a numbered failure of the
// program; its code becomes the exit code.
TEST_F(PrintTest, AnInputOutputFailureIsOneLineAndItsNumber) {
  scratch.WriteFile("Test1.txt", Lines({"Read back in vain."}));
  NewProgram({"--print"});
  ASSERT_EQ(RunPrint(*program).exit_code, 0);
  // Set only after a run has compiled the files, so that the failure meets the second run and not
  // the preparation.
  files.SetFaultPlan({.kind = FaultKind::kRead, .countdown = 1, .sticky = true});
  NewProgram({"--print"});
  PrintResult result = RunPrint(*program);
  // Cleared straight after the run, since `files` belongs to the test and not to the program that
  // was just run.
  files.SetFaultPlan({});
  EXPECT_EQ(result.exit_code, 100);
  EXPECT_EQ(result.output, "");
  // rfind from position 0 can match only at the very start, so this tests how the line begins. The
  // rest of the text is left open.
  EXPECT_EQ(result.error.rfind("quipster: I/O error 100: ", 0), 0u) << result.error;
  // The first LF is also the last character: the report is exactly one line.
  EXPECT_EQ(result.error.find('\n'), result.error.size() - 1) << result.error;
}

// The sink is given the whole tagline but returns a cause, which RunPrint throws as a write error
// before it comes to CountTagline.
TEST_F(PrintTest, ATaglineThatCannotBePutOutIsWriteErrorOneHundredAndOne) {
  scratch.WriteFile("Test1.txt", Lines({"Nobody reads this."}));
  std::string given;
  NewProgram({"--print"});
  PrintResult result = RunPrint(*program, [&](std::string_view text) {
    // Copied into a string, because the view points at text that RunPrint owns and is gone once it
    // returns.
    given = text;
    return std::string("Broken pipe");
  });
  EXPECT_EQ(given, "Nobody reads this.\n");
  EXPECT_EQ(result.exit_code, 101);
  // Empty although the sink was given the text: after a failure the result is built anew with only
  // the code and the error.
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.error,
            "quipster: I/O error 101: write failed on standard output: Broken pipe\n");
  std::string index = scratch.ReadFile("Test1.idx");
  // The index exists because the compile comes before the output, so its count can be checked even
  // though the run failed.
  ASSERT_EQ(index.size(), kIndexRecordSize);
  EXPECT_EQ(DecodeIndexRecord(reinterpret_cast<const uint8_t*>(index.data())).UseCount, 0)
      << "a tagline that did not go out is not counted";
}

TEST_F(PrintTest, NothingReachesTheScreenThatWouldBeShown) {
  // No banner with its pause, no key test, no tone's wait: the run asks the console for
  // nothing that takes time.
  scratch.WriteFile("Test1.txt", Lines({"Quiet."}));
  NewProgram({"--print"});
  PrintResult result = RunPrint(*program);
  // Shows that the run went all the way through; one that failed early would also leave the key
  // tests and the clock at zero.
  EXPECT_EQ(result.output, "Quiet.\n");
  EXPECT_EQ(console.KeyTests(), 0);
  EXPECT_EQ(console.ElapsedMs(), 0);
}

}  // namespace
}  // namespace quipster
