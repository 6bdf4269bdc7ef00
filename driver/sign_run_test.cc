// Signing an e-mail draft: what a draft becomes, as a table of drafts, and the run as a table of
// command lines with the draft, the use count and the files it leaves.
#include "driver/sign_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "database/records.h"
#include "driver/print_run.h"
#include "tests/support/test_program.h"
#include "tests/support/unprivileged.h"

namespace quipster {
namespace {

namespace fs = std::filesystem;
using testing::Lines;

const std::string kBlank(1, '\0');  // a blank line inside a tagline, in the source text

struct DraftCase {
  const char* name;
  // A std::string and not a char pointer, so that a draft can hold a byte of code 0.
  std::string draft;
  std::optional<std::string> signed_draft;  // none: signed already, left as it is
};

// The signed drafts here all carry the signature "A quip\nof two.\n". The row with code 0 gives
// its lengths outright, as a plain literal would end at that byte: 9 bytes of draft, then 4 for
// the separator line and 7 and 8 for the tagline's lines make 28.
const DraftCase kDrafts[] = {
    {"LF lines", "Hi,\n\nthe body.\n", "Hi,\n\nthe body.\n-- \nA quip\nof two.\n"},
    {"CR LF lines", "Hi,\r\n\r\nthe body.\r\n",
     "Hi,\r\n\r\nthe body.\r\n-- \r\nA quip\r\nof two.\r\n"},
    {"CR lines", "Hi,\r\rthe body.\r", "Hi,\r\rthe body.\r-- \rA quip\rof two.\r"},
    {"LF, the last line without its end", "Hi,\nthe body.",
     "Hi,\nthe body.\n-- \nA quip\nof two.\n"},
    {"CR LF, the last line without its end", "Hi,\r\nthe body.",
     "Hi,\r\nthe body.\r\n-- \r\nA quip\r\nof two.\r\n"},
    {"CR, the last line without its end", "Hi,\rthe body.",
     "Hi,\rthe body.\r-- \rA quip\rof two.\r"},
    {"a single line without an end: LF", "Hi", "Hi\n-- \nA quip\nof two.\n"},
    {"an empty draft", "", "-- \nA quip\nof two.\n"},
    {"the first line's end decides", "Hi,\r\nthe body.\n",
     "Hi,\r\nthe body.\n-- \r\nA quip\r\nof two.\r\n"},
    {"a Markdown rule and a tear line are body", "Hi,\n---\n--- GoldED\n",
     "Hi,\n---\n--- GoldED\n-- \nA quip\nof two.\n"},
    {"bytes kept: code 0, tabs, UTF-8, trailing blanks", std::string("a\0b\t\xc3\xa9  \n", 9),
     std::string("a\0b\t\xc3\xa9  \n-- \nA quip\nof two.\n", 28)},
    {"\"--\" is no separator", "Hi,\n--\n", "Hi,\n--\n-- \nA quip\nof two.\n"},
    {"\"--  \" is no separator", "Hi,\n--  \n", "Hi,\n--  \n-- \nA quip\nof two.\n"},
    {"\"-- x\" is no separator", "Hi,\n-- x\n", "Hi,\n-- x\n-- \nA quip\nof two.\n"},
    {"\" -- \" is no separator", "Hi,\n -- \n", "Hi,\n -- \n-- \nA quip\nof two.\n"},
    // Signed already.
    {"a separator, LF", "Hi,\n-- \nAnn\n", std::nullopt},
    {"a separator, CR LF", "Hi,\r\n-- \r\nAnn\r\n", std::nullopt},
    {"a separator, CR", "Hi,\r-- \rAnn\r", std::nullopt},
    {"a separator as the first line", "-- \nAnn\n", std::nullopt},
    {"a separator as the last line, without its end", "Hi,\n-- ", std::nullopt},
    {"a separator between empty lines", "\n\n-- \n\n", std::nullopt},
};

TEST(SignedDraftTest, Table) {
  for (const DraftCase& c : kDrafts) {
    SCOPED_TRACE(c.name);
    // Comparing the optionals covers both outcomes: a row without a signed draft passes only when
    // the function returns none, not when it returns the draft unchanged.
    EXPECT_EQ(SignedDraft(c.draft, "A quip\nof two.\n"), c.signed_draft);
  }
}

// Each LF of the signature is replaced by itself, so the two in a row after "Above" become two CR
// LF pairs and the blank line survives.
TEST(SignedDraftTest, ABlankLineOfTheTaglineTakesTheDraftsLineEnd) {
  EXPECT_EQ(SignedDraft("Hi\r\n", "Above\n\nBelow\n"), "Hi\r\n-- \r\nAbove\r\n\r\nBelow\r\n");
}

// The defaults describe a plain successful signing, so a row names only what differs from it. The
// designated initializers have to keep the order of these fields.
struct SignCase {
  const char* name;
  std::vector<std::string> args;
  std::string draft = "Hi,\nthe body.\n";  // as it is before the run
  int exit_code = 0;
  std::string after = "Hi,\nthe body.\n-- \nQuips are cheap.\nThis one was free.\n";
  std::string error = "";  // "{dir}" stands for the scratch directory
  // 0 and -1 tell two failures apart: with 0 the database was compiled but no tagline counted,
  // with -1 the run ended before compiling.
  int use_count = 1;       // after the run; -1: no index file
};

// The failing rows expect the draft's old text in full. A draft that cannot be opened leaves no
// index, since it is read before the database is touched, while "No tagline fits" comes from the
// pick and so leaves an index with a count of 0. In the syntax rows the error quotes the argument
// at fault, which need not be the last: /Idraft is named although --sign follows it.
const SignCase kRuns[] = {
    {.name = "a draft signed", .args = {"--sign=draft"}},
    {.name = "the value as the next argument, with the database and the shaping options",
     .args = {"--sign", "draft", "--database=Test1.txt", "--max-lines=2", "--least-used"}},
    {.name = "/M compiles first", .args = {"/M", "--sign={dir}/draft"}},
    {.name = "a CR LF draft",
     .args = {"--sign=draft"},
     .draft = "Hi,\r\n",
     .after = "Hi,\r\n-- \r\nQuips are cheap.\r\nThis one was free.\r\n"},
    {.name = "signed already: left as it is, nothing compiled or counted",
     .args = {"--sign=draft"},
     .draft = "Hi,\n-- \nAnn\n",
     .after = "Hi,\n-- \nAnn\n",
     .use_count = -1},
    {.name = "no draft",
     .args = {"--sign=nothere"},
     .exit_code = 2,
     .after = "Hi,\nthe body.\n",
     .error = "quipster: I/O error 2: open failed on {dir}/nothere: no such file\n",
     .use_count = -1},
    {.name = "a directory as the draft",
     .args = {"--sign={dir}"},
     .exit_code = 5,
     .after = "Hi,\nthe body.\n",
     .error = "quipster: I/O error 5: open failed on {dir}: a directory, not a regular file\n",
     .use_count = -1},
    {.name = "a device as the draft",
     .args = {"--sign=/dev/full"},
     .exit_code = 5,
     .after = "Hi,\nthe body.\n",
     .error = "quipster: I/O error 5: open failed on /dev/full: a character device, not a "
              "regular file\n",
     .use_count = -1},
    {.name = "no tagline fits",
     .args = {"--sign=draft", "--max-lines=1"},
     .exit_code = 9,
     .after = "Hi,\nthe body.\n",
     .error = "quipster: No tagline fits\n",
     .use_count = 0},
    {.name = "a message option",
     .args = {"--sign=draft", "/N"},
     .exit_code = 9,
     .after = "Hi,\nthe body.\n",
     .error = "quipster: Command line parameter syntax error (Argument: /N)\n",
     .use_count = -1},
    {.name = "/I",
     .args = {"/Idraft", "--sign=draft"},
     .exit_code = 9,
     .after = "Hi,\nthe body.\n",
     .error = "quipster: Command line parameter syntax error (Argument: /Idraft)\n",
     .use_count = -1},
    {.name = "with --print",
     .args = {"--sign=draft", "--print"},
     .exit_code = 9,
     .after = "Hi,\nthe body.\n",
     .error = "quipster: Command line parameter syntax error (Argument: --print)\n",
     .use_count = -1},
    {.name = "with --message",
     .args = {"--message=draft", "--sign=draft"},
     .exit_code = 9,
     .after = "Hi,\nthe body.\n",
     .error = "quipster: Command line parameter syntax error (Argument: --sign=draft)\n",
     .use_count = -1},
};

std::string WithDirectory(std::string text, const std::string& directory) {
  // The 5 is the length of "{dir}". Each search starts again at the front, so the directory's own
  // name must not contain the mark, or the loop would not end.
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, directory);
  return text;
}

class SignTest : public testing::ProgramTest {
 protected:
  // Reads the first index record only, which is enough because Reset writes a database of a single
  // tagline.
  int UseCount() {
    if (!scratch.Exists("Test1.idx")) return -1;
    std::string index = scratch.ReadFile("Test1.idx");
    // An index too short for one record also gives -1, so the decoder is not handed fewer bytes
    // than a record has.
    if (index.size() < kIndexRecordSize) return -1;
    return DecodeIndexRecord(reinterpret_cast<const uint8_t*>(index.data())).UseCount;
  }
  void Reset(const std::string& draft) {
    // The index of the case before goes too. Otherwise its use count would carry over, and a run
    // that compiles nothing could not be told by a missing index.
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove_all(entry.path());
    // With no blank line between them the two lines are one tagline. The pick is therefore certain
    // whatever the seed, and --max-lines=1 leaves nothing to pick.
    scratch.WriteFile("Test1.txt", Lines({"Quips are cheap.", "This one was free."}));
    scratch.WriteFile("draft", draft);
  }
  // The scratch directory's names, without the database's.
  std::vector<std::string> Others() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      std::string name = entry.path().filename().string();
      // What remains is the draft and whatever a run left beside it, such as an unfinished new
      // version.
      if (!name.starts_with("Test1.")) names.push_back(name);
    }
    return names;
  }
};

TEST_F(SignTest, Table) {
  const std::string dir = scratch.path().string();
  for (const SignCase& c : kRuns) {
    SCOPED_TRACE(c.name);
    Reset(c.draft);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(WithDirectory(arg, dir));
    NewProgram(args);
    // The console serves all the rows, so its counters are noted before each run and compared
    // afterwards rather than expected to be zero.
    const int key_tests = console.KeyTests();
    const int64_t elapsed = console.ElapsedMs();
    SignResult result = RunSign(*program);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.error, WithDirectory(c.error, dir));
    // Rows that sign another path check this file as well: it must stay as Reset wrote it.
    EXPECT_EQ(scratch.ReadFile("draft"), c.after);
    EXPECT_EQ(UseCount(), c.use_count);
    EXPECT_EQ(Others(), std::vector<std::string>{"draft"}) << "no copy left beside the draft";
    EXPECT_EQ(console.KeyTests(), key_tests);
    if (c.exit_code == 0) {
      // ShowBanner alone would add 3000 ms.
      EXPECT_EQ(console.ElapsedMs(), elapsed) << "no banner, no pause";
    }
  }
}

TEST_F(SignTest, TheSignedDraftKeepsItsPermissions) {
  // The draft is replaced by a new file, which has to be given the old one's permissions. 0664 is
  // the telling value, as a common umask of 022 would take the group's write permission from a
  // newly created file.
  for (fs::perms perms : {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
    Reset("Hi,\n");
    fs::permissions(scratch.path() / "draft", perms);
    NewProgram({"--sign=draft"});
    ASSERT_EQ(RunSign(*program).exit_code, 0);
    EXPECT_EQ(fs::status(scratch.path() / "draft").permissions(), perms);
    EXPECT_EQ(scratch.ReadFile("draft"), "Hi,\n-- \nQuips are cheap.\nThis one was free.\n");
  }
}

TEST_F(SignTest, AWriteThatFailsLeavesTheDraftAndTheCountAsTheyWere) {
  Reset("Hi,\n");
  // Compiled and counted once first, so that the draft's rename is the run's only one.
  NewProgram({"--print"});
  // Leaves a compiled index with a use count of 1, the number the failed signing must not change.
  ASSERT_EQ(RunPrint(*program).exit_code, 0);
  // A countdown of 1 strikes the first rename, the one that would put the signed draft in place.
  // By then the tagline is picked and the new version written.
  files.SetFaultPlan({.kind = FaultKind::kRename, .countdown = 1});
  NewProgram({"--sign=draft"});
  SignResult result = RunSign(*program);
  // Lifted as soon as the run is over, so that the fault reaches nothing else.
  files.SetFaultPlan({});
  EXPECT_EQ(result.exit_code, 101) << result.error;
  // The first LF being the last character means the error is a single line.
  EXPECT_EQ(result.error.find('\n'), result.error.size() - 1) << result.error;
  EXPECT_EQ(scratch.ReadFile("draft"), "Hi,\n");
  EXPECT_EQ(UseCount(), 1) << "the print's count, and none for the draft";
  // The new version written before the failed rename must be gone as well.
  EXPECT_EQ(Others(), std::vector<std::string>{"draft"});
}

// Permissions do not stop root: these run as a user they stop.
TEST_F(SignTest, ADraftThatMayNotBeWrittenIsRefused) {
  // The two cases stop at different steps of RunSign. The read-only draft fails the question
  // whether it may be written, hence "write failed". The other draft is writable and passes that,
  // but no new version can be begun in its directory, hence "create failed".
  const struct {
    const char* name;
    const char* draft;  // the path signed
    const char* error;
  } cases[] = {
      {"a read-only draft", "draft",
       "quipster: I/O error 5: write failed on {dir}/draft: Permission denied\n"},
      {"a draft in a directory the user may not write", "mail/draft",
       "quipster: I/O error 5: create failed on {dir}/mail/draft: its new version cannot be made "
       "beside it: Permission denied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset("Hi,\n");
    fs::create_directory(scratch.path() / "mail");
    scratch.WriteFile("mail/draft", "Hi,\n");
    // Made a string first, because comparing the two char pointers would compare addresses and not
    // text.
    if (std::string(c.draft) == "draft") {
      fs::permissions(scratch.path() / "draft", fs::perms(0444));
    } else {
      // 0555 still lets the user enter the directory and read the draft, so the run gets as far as
      // beginning the replacement.
      fs::permissions(scratch.path() / "mail", fs::perms(0555));
    }
    const int code = testing::RunUnprivileged(scratch.path(), [&] {
      NewProgram({std::string("--sign=") + c.draft});
      SignResult result = RunSign(*program);
      // The function returns only the exit code, so the error line is handed over in a file. It
      // goes to the top directory, as mail may be closed to writing.
      scratch.WriteFile("error", result.error);
      return result.exit_code;
    });
    // Opened again before the checks, so that the next Reset and the final cleanup can remove what
    // is in it.
    fs::permissions(scratch.path() / "mail", fs::perms(0755));
    EXPECT_EQ(code, 5);
    EXPECT_EQ(scratch.ReadFile("error"), WithDirectory(c.error, scratch.path().string()));
    fs::remove(scratch.path() / "error");
    EXPECT_EQ(scratch.ReadFile(c.draft), "Hi,\n");
    EXPECT_EQ(UseCount(), -1) << "nothing compiled or counted for a draft that cannot be signed";
    // UseCount gives -1 for a short index too; this makes sure there is no index file at all.
    EXPECT_FALSE(scratch.Exists("Test1.idx"));
    std::vector<std::string> left;
    // Looks in mail and not at the top, because a new version is made beside the draft it
    // replaces.
    for (const auto& entry : fs::directory_iterator(scratch.path() / "mail")) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"draft"});
  }
}

}  // namespace
}  // namespace quipster
