/*
 * Runs the fortune export against small databases in a scratch directory and checks the text, the
 * entry count and what is left on disk. The fixture writes compiled files directly and dates them
 * newer than their source text, so an export reads them as they are unless a test makes the text
 * newer on purpose. Refusals and failures are checked by taking a snapshot of the whole directory
 * before the export and comparing it afterwards.
 */
#include "database/fortune_export.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "database/database_names.h"
#include "program/fatal_error.h"
#include "tests/support/database_bytes.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;

class FortuneExportTest : public ProgramTest {
 protected:
  FortuneExportTest() { UseDatabase("Test1"); }

  // Starts over with a fresh program, so that no run state or record buffer from an earlier export
  // carries into the next one.
  void UseDatabase(const std::string& base) {
    NewProgram();
    program->run.DatabaseName = base;
    SplitDatabaseName(*program);
    NameDatabaseFiles(*program);
  }
  // Compiled files, and a source text older than them.
  void MakeDatabase(const std::vector<TestTagline>& taglines) {
    WriteDatabase(files, "Test1", taglines);
    // The text is empty, so an unwanted compile would lose the taglines and show up in the
    // exported text.
    scratch.WriteFile("Test1.txt", "");
    // Twenty seconds back against ten for the compiled files: the freshness check asks for
    // strictly newer, so no compile runs.
    SetAge("Test1.txt", -20);
    SetAge("Test1.idx", -10);
    SetAge("Test1.dta", -10);
  }
  void SetAge(const std::string& name, int seconds) {
    fs::last_write_time(scratch.path() / name,
                        fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }
  // Every file of the directory with its bytes and its time.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> Contents() {
    // Keyed by name, so that two snapshots compare equal whatever order the directory is listed
    // in, and an added or missing file makes them differ.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> contents;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      const std::string name = entry.path().filename().string();
      contents[name] = {scratch.ReadFile(name), fs::last_write_time(entry.path())};
    }
    return contents;
  }
};

TEST_F(FortuneExportTest, EachTaglineThenAPercentLine) {
  struct Case {
    const char* name;
    std::vector<TestTagline> taglines;
    std::string text;
    int64_t entries;
  };
  // NoLinesNoEntry holds three taglines but counts 2: the walk skips an index record with a line
  // count below 1, so neither a "%" line nor an entry comes of it.
  const Case cases[] = {
      {"Empty", {}, "", 0},
      {"OneLine", {{{"Only one."}, 3}}, "Only one.\n%\n", 1},
      {"Several", {{{"One", "two"}}, {{"Three"}}}, "One\ntwo\n%\nThree\n%\n", 2},
      // The compiler's blank line, the editor's empty line and a single code 0 alike.
      {"BlankLines",
       {{{"a", " ", "b", "", "c", std::string(1, '\0'), "d"}}},
       "a\n\nb\n\nc\n\nd\n%\n",
       1},
      {"ALineOfTwoBlanksStays", {{{"a", "  "}}}, "a\n  \n%\n", 1},
      // Not the end of the entry.
      {"APercentLine", {{{"100 %", "%", "%%"}}}, "100 %\n% \n%%\n%\n", 1},
      {"NoLinesNoEntry", {{{"a"}}, {{}}, {{"b"}}}, "a\n%\nb\n%\n", 2},
      {"EightyCharacters", {{{std::string(80, 'e')}}}, std::string(80, 'e') + "\n%\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDatabase(c.taglines);
    UseDatabase("Test1");
    std::string written;
    int64_t entries = WriteFortunes(*program, [&](std::string_view piece) { written += piece; });
    EXPECT_EQ(written, c.text);
    EXPECT_EQ(entries, c.entries);
    UseDatabase("Test1");
    ExportFortunes(*program, "out.txt");
    EXPECT_EQ(scratch.ReadFile("out.txt"), c.text);
  }
}

// The database's files stay as they were, times included: no use count rises.
TEST_F(FortuneExportTest, LeavesTheDatabaseAsItWas) {
  MakeDatabase({{{"One"}, 4}, {{"Two"}, 0}});
  const auto before = Contents();
  ExportFortunes(*program, "out.txt");
  auto after = Contents();
  // Indexing the map gives an empty text if the file was not made, so the check fails instead of
  // crashing; it also needs the map to be non-const.
  EXPECT_EQ(after["out.txt"].first, "One\n%\nTwo\n%\n");
  after.erase("out.txt");
  EXPECT_EQ(after, before);
}

// A source text edited since the last compile is what the database holds: it is compiled first,
// as every reader of the database does.
TEST_F(FortuneExportTest, ASourceTextNewerThanTheCompiledFilesIsCompiledFirst) {
  MakeDatabase({{{"Old"}, 4}});
  // Written now, while the compiled files are dated ten seconds back, so the export has to compile
  // before it reads.
  scratch.WriteFile("Test1.txt", Lines({"Edited", "", "Also", "new", ""}));
  ExportFortunes(*program, "out.txt");
  EXPECT_EQ(scratch.ReadFile("out.txt"), "Edited\n%\nAlso\nnew\n%\n");
}

TEST_F(FortuneExportTest, RefusesAFileOfTheDatabase) {
  MakeDatabase({{{"One"}, 4}});
  scratch.WriteFile("Test1.txt", Lines({"One", ""}));
  SetAge("Test1.txt", -20);
  // The names in other letter case must be refused too: the export compares file identities, not
  // spellings.
  for (const char* name : {"Test1.txt", "TEST1.TXT", "Test1.dta", "test1.IDX"}) {
    SCOPED_TRACE(name);
    const auto before = Contents();
    UseDatabase("Test1");
    try {
      ExportFortunes(*program, name);
      ADD_FAILURE() << "exported over " << name;
    } catch (const IoError& error) {
      EXPECT_EQ(error.code(), kIoAccessDenied);
      EXPECT_EQ(error.cause(), "is a file of the database being exported");
    }
    EXPECT_EQ(Contents(), before);
  }
}

// The export begins its replacement file before it opens the database, so even a missing index
// file must leave nothing behind. NoDatabase removes the source text as well, because a missing
// compiled file counts as older and the text would be compiled into a new one.
TEST_F(FortuneExportTest, FailuresLeaveTheFileAsItWas) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* file;
    int code;
    FaultPlan plan{};
  };
  const Case cases[] = {
      {"NoDatabase",
       [this] {
         fs::remove(scratch.path() / "Test1.idx");
         fs::remove(scratch.path() / "Test1.txt");
       },
       "out.txt", kFatalExitCode},
      {"NoLineFile",
       [this] {
         fs::remove(scratch.path() / "Test1.dta");
         fs::remove(scratch.path() / "Test1.txt");
       },
       "out.txt", kFatalExitCode},
      {"ADamagedLine", [this] { scratch.WriteFile("Test1.dta", LineBytes("x\ry")); }, "out.txt",
       kIoReadPastEnd},
      {"ADirectory", [this] { fs::create_directories(scratch.path() / "dir"); }, "dir",
       kIoAccessDenied},
      {"NoSuchDirectory", [] {}, "nowhere\\out.txt", kIoPathNotFound},
      {"AWriteFails", [] {}, "out.txt", kIoWriteFailed,
       FaultPlan{FaultKind::kWrite, 1, true, ENOSPC}},
      {"TheRenameFails", [] {}, "out.txt", kIoWriteFailed, FaultPlan{FaultKind::kRename, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left, such as its directory or a damaged line file.
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove_all(entry.path());
    MakeDatabase({{{"One"}, 4}});
    scratch.WriteFile("out.txt", "as it was\n");
    c.make();
    // Taken after the case's own changes, so that only what the export does can make a difference.
    const auto before = Contents();
    UseDatabase("Test1");
    // Set last, so that the fault meets the export and not the writes that prepare the case.
    files.SetFaultPlan(c.plan);
    int code = 0;
    try {
      ExportFortunes(*program, c.file);
    } catch (const IoError& error) {
      // I/O errors carry their own code, while a missing database file ends the program with the
      // fatal exit code; both are gathered into one value to compare.
      code = error.code();
    } catch (const ProgramEnd& end) {
      code = end.exit_code;
    }
    // Lifted before the next case builds its database through the same file system.
    files.SetFaultPlan({});
    EXPECT_EQ(code, c.code);
    // Also fails when a partly written replacement file is left beside the target.
    EXPECT_EQ(Contents(), before);
  }
}

}  // namespace
}  // namespace quipster::testing
