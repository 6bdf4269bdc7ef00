// --print while the source text has an error: the last compiled files are used as they are, with
// one line on standard error naming what is wrong and where; without whole compiled files the
// run fails as it always did.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/freshness.h"
#include "database/records.h"
#include "driver/print_run.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

using testing::Lines;

// A source text that cannot be compiled, with the parts of the note it must cause. The test joins
// them as "quipster: ", `note`, ": ", the file's path and `place`, then the words on the last
// compiled taglines.
struct TextError {
  const char* name;
  std::vector<std::string> text;
  std::string note;   // the note's words before the file's name
  std::string place;  // the line it names, and a line too long's length
};

// No line is empty, so all of them belong to one tagline however many there are.
std::vector<std::string> TaglineOfLines(int count) {
  return std::vector<std::string>(static_cast<size_t>(count), "again");
}

// The limit of 80 counts bytes, not characters: in the second row each \xC3\xA9 is one character
// of two bytes, so the first four characters take 6 bytes and, with 76 more, 80 characters make 82
// bytes. Line numbers start at 1 and count empty lines too, which puts the third row's long line
// at 5.
const TextError kTextErrors[] = {
    {"a line of 81 characters",
     {"Kept.", "", "New one", std::string(81, 'x')},
     "Error in Source (Text) File - Line too long",
     ", line 4 (81 bytes; a line holds 80)"},
    {"80 characters in 82 bytes",
     {"Kept.", "", "\xC3\xA9t\xC3\xA9 " + std::string(76, 'u')},
     "Error in Source (Text) File - Line too long",
     ", line 3 (82 bytes; a line holds 80)"},
    {"a line too long after empty taglines",
     {"", "", "New", "", std::string(300, 'y')},
     "Error in Source (Text) File - Line too long",
     ", line 5 (300 bytes; a line holds 80)"},
    {"the first line too long",
     {std::string(100, 'z'), "", "New"},
     "Error in Source (Text) File - Line too long",
     ", line 1 (100 bytes; a line holds 80)"},
    {"a tagline of 32,768 lines", TaglineOfLines(32768),
     "Error in Source (Text) File - Tagline too long", ", line 32768"},
};

// Print, NewNotes and UseCount look at one run at a time: Print marks where the console's notes
// stood, and NewNotes returns what came after that mark. The console outlives each program, so its
// notes pile up over the whole test.
class PrintFallbackTest : public testing::ProgramTest {
 protected:
  PrintResult Print() {
    NewProgram({"--print"});
    // Marked just before the run, so that notes of earlier runs are left out.
    notes_before = console.Notes().size();
    return RunPrint(*program);
  }
  std::vector<std::string> NewNotes() const {
    return {console.Notes().begin() + static_cast<long>(notes_before), console.Notes().end()};
  }
  // Writes the text dated after the compiled files, as an editor leaves it.
  void Edit(const std::vector<std::string>& text) {
    // The order matters: writing the text gives it a date of its own, which is then replaced by
    // one reckoned from the index. That keeps the text newer however quickly the test runs. The
    // index must exist, since its date is read without a check. A failed ASSERT here leaves only
    // this helper, not the test that called it.
    scratch.WriteFile("Test1.txt", Lines(text));
    const FileTime compiled = *files.LastWriteTime("Test1.idx");
    ASSERT_TRUE(files.SetLastWriteTime("Test1.txt", compiled + 1'000'000'000));
  }
  // Reads record 0 alone, which is enough for a database of one tagline. The index must hold at
  // least one whole record.
  int32_t UseCount() {
    std::string index = scratch.ReadFile("Test1.idx");
    return DecodeIndexRecord(reinterpret_cast<const uint8_t*>(index.data())).UseCount;
  }

  size_t notes_before = 0;
};

TEST_F(PrintFallbackTest, TheLastCompiledFilesSignWhileTheTextHasAnError) {
  const std::string dir = scratch.path().string();
  for (const TextError& c : kTextErrors) {
    SCOPED_TRACE(c.name);
    // Each row starts without compiled files. Removing a file that is not there is no error, so
    // the first row passes here too.
    std::filesystem::remove(scratch.path() / "Test1.idx");
    std::filesystem::remove(scratch.path() / "Test1.dta");
    scratch.WriteFile("Test1.txt", Lines({"Kept."}));
    // This run compiles "Kept." and counts it once, so the runs below are numbered from 2 and the
    // use count equals the run's number.
    ASSERT_EQ(Print().exit_code, 0);
    const std::string lines = scratch.ReadFile("Test1.dta");
    Edit(c.text);
    const std::string note = "quipster: " + c.note + ": " + dir + "/Test1.txt" + c.place +
                             "; the last compiled taglines are used";
    // Every run says so until the text is mended: the count raised leaves the text newer.
    for (int run = 2; run <= 3; ++run) {
      PrintResult result = Print();
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_EQ(result.output, "Kept.\n");
      EXPECT_EQ(result.error, "");
      EXPECT_EQ(NewNotes(), std::vector<std::string>{note});
      // The line file must stay byte for byte the same; only the index changes, by its use count.
      EXPECT_EQ(scratch.ReadFile("Test1.dta"), lines);
      EXPECT_EQ(UseCount(), run);
      // A program that is set up but not run, with its file names filled in by hand because no run
      // has named them. Counting writes the index, which could make it look newer than the faulty
      // text; RunPrint calls LeaveTextNewer after the count, and this checks that the freshness
      // rule still sees the text as newer.
      NewProgram({"--print"});
      program->names.SourceFile = "Test1.txt";
      program->names.LineFile = "Test1.dta";
      program->names.IndexFile = "Test1.idx";
      EXPECT_TRUE(SourceIsNewer(*program));
    }
    // Mended, the text is compiled again and the note goes.
    Edit({"Mended."});
    PrintResult result = Print();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "Mended.\n");
    EXPECT_EQ(NewNotes(), std::vector<std::string>{});
  }
}

// Each row leaves nothing whole to fall back on, so the compile error itself must end the run with
// exit code 9 and go to `error`, not to the console as a note.
TEST_F(PrintFallbackTest, WithoutWholeCompiledFilesTheRunFailsAsBefore) {
  const std::string dir = scratch.path().string();
  const std::string too_long = "quipster: Error in Source (Text) File - Line too long: " + dir +
                               "/Test1.txt, line 2 (81 bytes; a line holds 80)\n";
  struct Case {
    const char* name;
    std::vector<std::string> old_text;  // compiled first, unless empty
    // Runs after the first compile, when both files exist. It is null only in the row without an
    // old text, where it is not called.
    void (*damage)(testing::ScratchDirectory&);
  };
  // The damage takes a different form each time: an index that is no longer a whole number of
  // records, a line file cut to one record while the index still counts two taglines, and an index
  // with no records at all.
  const Case cases[] = {
      {"no compiled files", {}, nullptr},
      {"an index a byte short",
       {"Kept."},
       [](testing::ScratchDirectory& s) {
         s.WriteFile("Test1.idx", s.ReadFile("Test1.idx").substr(1));
       }},
      {"an index naming lines past the line file",
       {"Kept.", "Two"},
       [](testing::ScratchDirectory& s) {
         s.WriteFile("Test1.dta", s.ReadFile("Test1.dta").substr(0, kLineRecordSize));
       }},
      {"an empty database",
       {"Kept."},
       [](testing::ScratchDirectory& s) { s.WriteFile("Test1.idx", ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(scratch.path() / "Test1.idx");
    std::filesystem::remove(scratch.path() / "Test1.dta");
    if (!c.old_text.empty()) {
      scratch.WriteFile("Test1.txt", Lines(c.old_text));
      ASSERT_EQ(Print().exit_code, 0);
      c.damage(scratch);
      // Edit comes after the damage because the damage rewrites a file; dated earlier, the text
      // could end up older than the index and not be compiled again.
      Edit({"Kept.", std::string(81, 'x')});
    } else {
      // Written directly, since Edit needs the date of an index and there is none here.
      scratch.WriteFile("Test1.txt", Lines({"Kept.", std::string(81, 'x')}));
    }
    PrintResult result = Print();
    EXPECT_EQ(result.exit_code, 9);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error, too_long);
    // No note may claim that the last compiled taglines are used when they were not.
    EXPECT_EQ(NewNotes(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace quipster
