// The import and export runs as the command line asks for them: what goes to standard output,
// the one line a failure leaves, the exit code, and the database's files afterwards.
#include "driver/transfer_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;

// One row of the table behind the Runs test: the arguments, what the run must give back, and what
// it finds on standard input. The last two fields have defaults, so a row can stop after its error
// text.
struct TransferCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string output;  // standard output
  std::string error;   // the failure's line, with "DIR" for the scratch directory
  // A row that leaves this out demands that the files stay byte for byte as they were, which is
  // what the failure rows rely on.
  bool changes = false;
  std::string standard_input = "";  // what the run finds on standard input, then its end
};

// Standard input replaced by a pipe holding `text` (and closed after it) while it lives.
class StandardInputHolding {
 public:
  // The real standard input is duplicated before descriptor 0 is replaced, since dup2 closes what
  // was there and the destructor could not bring it back.
  explicit StandardInputHolding(std::string_view text) : saved_(dup(0)) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    // The whole text is written before anything reads from the pipe, so it must fit in the pipe's
    // buffer. A longer text would block here.
    EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // With the writing end closed, a reader gets the text and then end of file. Left open, it
    // would keep a run that reads to the end waiting forever.
    close(ends[1]);
    dup2(ends[0], 0);
    // Descriptor 0 now refers to the reading end too, so closing this one keeps the pipe open and
    // leaves a single descriptor for the destructor to replace.
    close(ends[0]);
  }
  ~StandardInputHolding() {
    // This closes the pipe at descriptor 0 and puts the earlier input back in one step. The saved
    // duplicate is closed only afterwards, as it is the source of the copy.
    dup2(saved_, 0);
    close(saved_);
  }

 private:
  // A duplicate of the earlier standard input, owned by this object until the destructor closes
  // it.
  int saved_;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is printed by its name and
// not as the raw bytes of the struct.
void PrintTo(const TransferCase& c, std::ostream* out) { *out << c.name; }

// The report for "One" and the two-line "Two\nlines", whether they come from in.fortune or through
// standard input.
const std::string kReport =
    "Imported 2 taglines (fortune format); skipped 0 duplicates, 0 too long, 0 empty; 0 lines "
    "wrapped, 0 with tabs expanded, 0 with trailing blanks dropped, 0 blank lines kept\n";
// The start of each syntax error. A case adds the rejected argument and the closing ")\n", as in
// kSyntax + "--format=tag)\n".
const std::string kSyntax = "quipster: Command line parameter syntax error (Argument: ";

class TransferRunTest : public ProgramTest, public ::testing::WithParamInterface<TransferCase> {
 protected:
  // Takes a snapshot of the scratch directory: each regular file's relative path with its bytes.
  // Comparing two snapshots shows a file added, removed, renamed or altered. Directories
  // themselves are skipped, so a new empty one makes no difference.
  std::map<std::string, std::string> Contents() {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
      if (!entry.is_regular_file()) continue;
      std::string name = fs::relative(entry.path(), scratch.path()).string();
      contents[name] = scratch.ReadFile(name);
    }
    return contents;
  }
};

// Each case starts from the same three files, runs once, and is checked for exit code, output,
// error line and whether the files changed.
TEST_P(TransferRunTest, Runs) {
  const TransferCase& c = GetParam();
  // The directory must exist before cookies.txt is written into it. It is also what the ADirectory
  // case tries to import.
  fs::create_directories(scratch.path() / "tags");
  // Two taglines in the fortune format, but five lines in the lines format: "One", "%", "Two",
  // "lines" and "%" again, hence 4 imported and 1 duplicate there.
  scratch.WriteFile("in.fortune", "One\n%\nTwo\nlines\n%\n");
  scratch.WriteFile("tags/cookies.txt", "Cookie one\r\n\r\nCookie two\r\n\r\n");
  // The database a case works on when its arguments name none.
  scratch.WriteFile("Test1.txt", "Default\r\n\r\n");
  // Taken after the three files are written and before the program is made, so the setup does not
  // count as a change while anything the program does to them counts.
  const auto before = Contents();
  NewProgram(c.args);
  std::string output;
  // Replaced in every case, even those that do not import from "-": a run that read standard input
  // by mistake would meet its end at once and not wait for a terminal.
  StandardInputHolding input(c.standard_input);
  // The text is appended because the callback may be called several times in one run; the pieces
  // together must equal the expected output.
  TransferResult result = RunTransfer(*program, [&](std::string_view text) { output += text; });
  EXPECT_EQ(result.exit_code, c.code);
  EXPECT_EQ(output, c.output);
  std::string error = c.error;
  // The scratch directory differs from run to run, so its path is filled in here. One error text
  // holds "DIR" twice, hence the loop. Each search starts again from the beginning, so the path
  // itself must not contain "DIR", or the loop would not end.
  for (size_t dir; (dir = error.find("DIR")) != std::string::npos;) {
    error.replace(dir, 3, scratch.path().string());
  }
  EXPECT_EQ(result.error, error);
  // Only whether something changed is compared, not what. The counts in the report line and the
  // exported text check the content.
  if (c.changes) {
    EXPECT_NE(Contents(), before);
  } else {
    EXPECT_EQ(Contents(), before);
  }
}

// The function at the end makes each row's name part of the test's name, so names must be unique
// and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferRunTest,
    ::testing::Values(
        TransferCase{"ImportIntoTheDefault", {"--import=in.fortune"}, 0, kReport, "", true},
        TransferCase{"ImportWithItsValueNext",
                     {"--import", "in.fortune", "--database", "tags/cookies"},
                     0,
                     kReport,
                     "",
                     true},
        TransferCase{
            "ImportIntoABareName", {"--import=in.fortune", "tags\\cookies"}, 0, kReport, "", true},
        TransferCase{"ImportAsLines",
                     {"--import=in.fortune", "--format=lines", "--database=tags/cookies"},
                     0,
                     // The second "%" line is the first one's duplicate.
                     "Imported 4 taglines (lines format); skipped 1 duplicate, 0 too long, 0 "
                     "empty; 0 lines wrapped, 0 with tabs expanded, 0 with trailing blanks "
                     "dropped, 0 blank lines kept\n",
                     "",
                     true},
        TransferCase{"ImportFromStandardInput",
                     {"--import=-"},
                     0,
                     kReport,
                     "",
                     true,
                     "One\n%\nTwo\nlines\n%\n"},
        TransferCase{"ImportFromStandardInputAsLines",
                     {"--import", "-", "--format=lines", "--database=tags/new"},
                     0,
                     "Imported 2 taglines (lines format); skipped 0 duplicates, 0 too long, 0 "
                     "empty; 0 lines wrapped, 0 with tabs expanded, 0 with trailing blanks "
                     "dropped, 0 blank lines kept\n",
                     "",
                     true,
                     "Piped one\r\nPiped two\r\n"},
        TransferCase{"NothingOnStandardInput",
                     {"--import=-", "--database=tags/new"},
                     9,
                     "",
                     "quipster: No taglines to import\n"},
        TransferCase{"ImportFromStandardInputAndExport",
                     {"--import=-", "--export=-"},
                     9,
                     "",
                     kSyntax + "--export=-)\n",
                     false,
                     "One\n%\n"},
        TransferCase{"ExportToStandardOutput",
                     {"--export=-", "--database=tags/cookies"},
                     0,
                     "Cookie one\n%\nCookie two\n%\n",
                     "",
                     true},  // compiled: it had no files
        TransferCase{"ExportToAFile", {"--export=out", "--database=tags/cookies"}, 0, "", "", true},
        // Every failure is one line, and nothing changes.
        TransferCase{"AMissingFile",
                     {"--import=missing"},
                     2,
                     "",
                     "quipster: I/O error 2: open failed on DIR/missing: no such file\n"},
        TransferCase{"ADirectory",
                     {"--import=tags"},
                     5,
                     "",
                     "quipster: I/O error 5: open failed on DIR/tags: a directory, not a "
                     "regular file\n"},
        TransferCase{"TheZeroDevice",
                     {"--import=/dev/zero"},
                     5,
                     "",
                     "quipster: I/O error 5: open failed on /dev/zero: a character device, not "
                     "a regular file\n"},
        TransferCase{"ImportIntoAMissingDirectory",
                     {"--import=in.fortune", "--database=missing/New"},
                     9,
                     "",
                     "quipster: Error creating Data File: DIR/missing/New.dta (its new version "
                     "cannot be made beside it: No such file or directory)\n"},
        TransferCase{"AnUnknownFormat",
                     {"--import=in.fortune", "--format=tag"},
                     9,
                     "",
                     kSyntax + "--format=tag)\n"},
        TransferCase{"AFormatWithoutImport",
                     {"--export=-", "--format=lines"},
                     9,
                     "",
                     kSyntax + "--format=lines)\n"},
        TransferCase{"ImportTwice",
                     {"--import=in.fortune", "--import=in.fortune"},
                     9,
                     "",
                     kSyntax + "--import=in.fortune)\n"},
        TransferCase{"ImportAndExport",
                     {"--import=in.fortune", "--export=-"},
                     9,
                     "",
                     kSyntax + "--export=-)\n"},
        TransferCase{"ImportWithAMessage",
                     {"--import=in.fortune", "--message=m"},
                     9,
                     "",
                     kSyntax + "--message=m)\n"},
        TransferCase{"ImportWithPrint",
                     {"--print", "--import=in.fortune"},
                     9,
                     "",
                     kSyntax + "--import=in.fortune)\n"},
        TransferCase{"ImportWithAShape",
                     {"--import=in.fortune", "--least-used"},
                     9,
                     "",
                     kSyntax + "--least-used)\n"},
        TransferCase{
            "ImportWithAMessageOption", {"--import=in.fortune", "/N"}, 9, "", kSyntax + "/N)\n"},
        TransferCase{"ExportWithAMessageOption",
                     {"--export=-", "/IGOLDED.MSG"},
                     9,
                     "",
                     kSyntax + "/IGOLDED.MSG)\n"},
        TransferCase{"ImportWithoutItsValue", {"--import"}, 9, "", kSyntax + "--import)\n"},
        TransferCase{"TwoDatabases",
                     {"--import=in.fortune", "--database=a", "/Fb"},
                     9,
                     "",
                     kSyntax + "/Fb)\n"},
        TransferCase{"ExportOfNoDatabase",
                     {"--export=-", "--database=none"},
                     9,
                     "",
                     "quipster: Index file not found: DIR/none.idx; to begin this database, "
                     "write DIR/none.txt with one tagline per paragraph (an empty line between "
                     "them), or run quipster --import=FILE\n"},
        TransferCase{"ExportOverItsOwnText",
                     {"--export=Test1.txt"},
                     5,
                     "",
                     "quipster: I/O error 5: export failed on DIR/Test1.txt: is a file of the "
                     "database being exported\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard output that cannot be written is the run's own I/O error 101, in one line.
TEST(TransferRunOutputTest, AFailingStandardOutputIsAnIoError) {
  // This test stands outside the fixture, so it builds the directory, file system, console and
  // program itself.
  ScratchDirectory scratch;
  scratch.WriteFile("Test1.txt", "One\r\n\r\n");
  scratch.WriteFile("in", "Two\n");
  FileSystem files(HostPath(scratch.path().string()));
  // The two options reach the callback by different ways: the export sends the database's text
  // through it, the import only its report line once the work is done.
  for (const char* option : {"--export=-", "--import=in"}) {
    SCOPED_TRACE(option);
    // A new console and program for each option keep the first run's state out of the second,
    // though both work on the same directory.
    MemoryConsole console;
    Program program(console, files, {option});
    // Any write throws, as the callback's contract allows. The exception passes through the export
    // or import code up to RunTransfer, which must return its code and text and not let it escape.
    TransferResult result = RunTransfer(program, [](std::string_view) {
      throw IoError(kIoWriteFailed, "write", "standard output", "Broken pipe");
    });
    EXPECT_EQ(result.exit_code, kIoWriteFailed);
    EXPECT_EQ(result.error,
              "quipster: I/O error 101: write failed on standard output: Broken pipe\n");
  }
}

}  // namespace
}  // namespace quipster::testing
