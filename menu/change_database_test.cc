#include "menu/change_database.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "database/database_names.h"
#include "database/freshness.h"
#include "database/random_pick.h"
#include "menu/database_menu.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

class ChangeDatabaseTest : public ProgramTest {
 protected:
  // Two databases, each with its source text older than its compiled files. "Alpha" is current.
  ChangeDatabaseTest() {
    MakeDatabase("Alpha", {{{"alpha one"}, 4}, {{"alpha two"}, 1}});
    MakeDatabase("Beta",
                 {{{"beta one", "beta one, line two"}, 7}, {{"beta two"}, 2}, {{"beta three"}, 0}});
    program->run.DatabaseName = ".\\Alpha";
    SplitDatabaseName(*program);
    NameDatabaseFiles(*program);
  }

  void MakeDatabase(const std::string& base, const std::vector<TestTagline>& taglines) {
    std::vector<std::string> source;
    for (const TestTagline& t : taglines) {
      source.insert(source.end(), t.lines.begin(), t.lines.end());
      source.push_back("");
    }
    scratch.WriteFile(base + ".txt", Lines(source));
    WriteDatabase(files, base, taglines);
    SetAge(base + ".txt", -20);
    SetAge(base + ".dta", -10);
    SetAge(base + ".idx", -10);
  }
  // Sets a file's last-write time `seconds` from now.
  void SetAge(const std::string& name, int seconds) {
    std::filesystem::last_write_time(
        scratch.path() / name,
        std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }

  void Change(std::string_view keys) {
    console.AddScript(keys);
    ChangeDatabase(*program);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
  bool ScreenShows(std::string_view text) {
    return screen().ToString().find(text) != std::string::npos;
  }
};

TEST_F(ChangeDatabaseTest, ShowsTheListAndTheHighlightedName) {
  console.AddScript("<Down>");
  EXPECT_THROW(ChangeDatabase(*program), ScriptExhausted);
  EXPECT_EQ(Row(14), "      Name of new DataBase:");
  EXPECT_EQ(Row(15).substr(29), "    Beta");
  EXPECT_EQ(screen().Row(10, false).substr(59, 10), "    Alpha ");
  EXPECT_EQ(screen().Row(11, false).substr(59, 10), "[    Beta]");
}

TEST_F(ChangeDatabaseTest, EscAndTypedKeysChangeNothing) {
  screen().WriteAt(1, 3, "title row");
  std::string index = scratch.ReadFile("Beta.idx");
  Change("<Down>Gamma<BS><Esc>");
  EXPECT_EQ(program->run.DatabaseName, ".\\Alpha");
  EXPECT_EQ(program->run.DatabaseBase, "Alpha");
  EXPECT_EQ(program->names.IndexFile, ".\\Alpha.idx");
  EXPECT_EQ(Row(3), "title row");  // rows above 5 are left alone
  EXPECT_EQ(scratch.ReadFile("Beta.idx"), index);
}

TEST_F(ChangeDatabaseTest, EnterOnAnEmptyListIsLikeEsc) {
  std::filesystem::create_directory(scratch.path() / "empty");
  program->run.DatabaseName = "empty\\Alpha";
  NameDatabaseFiles(*program);
  Change("<Enter>");
  EXPECT_EQ(program->run.DatabaseName, "empty\\Alpha");
  EXPECT_EQ(program->names.IndexFile, "empty\\Alpha.idx");
}

TEST_F(ChangeDatabaseTest, EnterMakesTheChosenDatabaseCurrent) {
  std::string index = scratch.ReadFile("Beta.idx");
  std::string source = scratch.ReadFile("Beta.txt");
  Change("<Down><Enter>");
  EXPECT_EQ(program->run.DatabaseName, ".\\Beta");
  EXPECT_EQ(program->run.DatabaseDir, ".\\");
  EXPECT_EQ(program->run.DatabaseBase, "Beta");
  EXPECT_EQ(program->names.SourceFile, ".\\Beta.txt");
  EXPECT_EQ(program->names.LineFile, ".\\Beta.dta");
  EXPECT_EQ(program->names.IndexFile, ".\\Beta.idx");
  // Up to date: neither compiled (which would reset the use counts) nor exported.
  EXPECT_EQ(scratch.ReadFile("Beta.idx"), index);
  EXPECT_EQ(scratch.ReadFile("Beta.txt"), source);
  EXPECT_FALSE(ScreenShows("Creating DataFile"));
  EXPECT_FALSE(ScreenShows("Saving Source"));
}

TEST_F(ChangeDatabaseTest, AMissingSourceIsWrittenFromTheCompiledFiles) {
  ASSERT_TRUE(files.Delete("Beta.txt"));
  std::string index = scratch.ReadFile("Beta.idx");
  Change("<Down><Enter>");
  EXPECT_EQ(scratch.ReadFile("Beta.txt"),
            Lines({"beta one", "beta one, line two", "", "beta two", "", "beta three", ""}));
  // The export writes over the list without clearing it first.
  EXPECT_EQ(Row(10).substr(0, 45), "                   Saving Source in: Beta.TXT");
  EXPECT_EQ(Row(12), "                   ReWriting Record: 3");
  EXPECT_EQ(scratch.ReadFile("Beta.idx"), index);  // the export does not compile
}

// The text written from the compiled files must not make them look stale: the next run's
// freshness check keeps them, with their use counts and dates.
TEST_F(ChangeDatabaseTest, TheWrittenSourceKeepsTheUseCountsOfTheNextRun) {
  ASSERT_TRUE(files.Delete("Beta.txt"));
  std::string index = scratch.ReadFile("Beta.idx");
  Change("<Down><Enter>");
  ASSERT_TRUE(scratch.Exists("Beta.txt"));
  NewProgram();
  program->run.DatabaseName = ".\\Beta";
  SplitDatabaseName(*program);
  NameDatabaseFiles(*program);
  EXPECT_FALSE(SourceIsNewer(*program));
  PickTagline(*program);
  EXPECT_EQ(scratch.ReadFile("Beta.idx"), index);
  EXPECT_FALSE(ScreenShows("Creating DataFile"));
}

TEST_F(ChangeDatabaseTest, AnOldDatabaseFileThatIsGoneIsNoError) {
  ASSERT_TRUE(files.Delete("Alpha.dta"));
  ASSERT_TRUE(files.Delete("Alpha.txt"));
  Change("<Down><Enter>");
  EXPECT_EQ(program->names.IndexFile, ".\\Beta.idx");
  EXPECT_FALSE(ScreenShows("Error closing previous database."));
}

TEST_F(ChangeDatabaseTest, AnOldDatabaseFileThatCannotBeOpenedEndsTheRun) {
  // The third open of the release step (the old index) fails.
  files.SetFaultPlan({FaultKind::kOpen, 3});
  console.AddScript("<Down><Enter>");
  try {
    ChangeDatabase(*program);
    FAIL() << "changed away from a database whose file could not be opened";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 9);
  }
  EXPECT_TRUE(ScreenShows("Error closing previous database."));
  EXPECT_EQ(program->names.IndexFile, ".\\Alpha.idx");
}

// Compiling gives every tagline a use count of 0, which tells a compiled index from the one
// the test wrote.
std::vector<int32_t> UseCounts(const std::string& index) {
  std::vector<int32_t> uses;
  for (size_t at = 0; at + kIndexRecordSize <= index.size(); at += kIndexRecordSize) {
    uses.push_back(DecodeIndexRecord(reinterpret_cast<const uint8_t*>(index.data() + at)).UseCount);
  }
  return uses;
}

struct CompileCase {
  const char* name;
  const char* missing;  // a compiled file to delete, or "" for a source newer than them
};

class ChangeDatabaseCompiles : public ChangeDatabaseTest,
                               public ::testing::WithParamInterface<CompileCase> {};

TEST_P(ChangeDatabaseCompiles, FromTheSource) {
  if (std::string(GetParam().missing).empty()) {
    SetAge("Beta.txt", 0);
  } else {
    ASSERT_TRUE(files.Delete(GetParam().missing));
  }
  Change("<Down><Enter>");
  EXPECT_TRUE(ScreenShows("Creating DataFile: Beta"));
  EXPECT_EQ(UseCounts(scratch.ReadFile("Beta.idx")), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(scratch.ReadFile("Beta.dta").size(), 4 * kLineRecordSize);
  EXPECT_EQ(scratch.ReadFile("Beta.txt"),
            Lines({"beta one", "beta one, line two", "", "beta two", "", "beta three", ""}));
  EXPECT_EQ(program->run.DatabaseBase, "Beta");
}

INSTANTIATE_TEST_SUITE_P(Files, ChangeDatabaseCompiles,
                         ::testing::Values(CompileCase{"MissingLineFile", "Beta.dta"},
                                           CompileCase{"StaleSource", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChangeDatabaseTest, ChoosingTheCurrentDatabaseAgainKeepsItWhenFresh) {
  std::string index = scratch.ReadFile("Alpha.idx");
  Change("<Enter>");
  EXPECT_EQ(program->run.DatabaseName, ".\\Alpha");
  EXPECT_EQ(scratch.ReadFile("Alpha.idx"), index);
  EXPECT_FALSE(ScreenShows("Creating DataFile"));
}

struct ClampCase {
  int32_t before;
  int32_t after;
};

class ChangeDatabaseClamp : public ChangeDatabaseTest,
                            public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ChangeDatabaseClamp, KeepsCurrentRecordWithinTheNewDatabase) {
  program->run.CurrentRecord = GetParam().before;
  Change("<Down><Enter>");  // Beta: three taglines
  EXPECT_EQ(program->run.CurrentRecord, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Records, ChangeDatabaseClamp,
                         ::testing::Values(ClampCase{0, 0}, ClampCase{2, 2}, ClampCase{3, 2},
                                           ClampCase{40, 2}));

TEST_F(ChangeDatabaseTest, AnEmptyDatabaseLeavesCurrentRecordZero) {
  MakeDatabase("Empty", {});
  program->run.CurrentRecord = 5;
  Change("<Down><Down><Enter>");
  EXPECT_EQ(program->run.DatabaseBase, "Empty");
  EXPECT_EQ(program->run.CurrentRecord, 0);
}

TEST_F(ChangeDatabaseTest, ALongNameOpensTheWholeName) {
  MakeDatabase("Aphorisms", {{{"wise words"}, 3}});
  Change("<Down><Enter>");  // listed after Alpha
  EXPECT_EQ(program->run.DatabaseName, ".\\Aphorisms");
  EXPECT_EQ(program->run.DatabaseBase, "Aphorism");
  EXPECT_EQ(program->names.IndexFile, ".\\Aphorisms.idx");
  EXPECT_FALSE(ScreenShows("Saving Source"));  // its source was found, not written anew
}

// Menu item 2: after the change the title names the new database.
TEST_F(ChangeDatabaseTest, TheMenuTitleFollowsTheChange) {
  console.AddScript("<Down><Enter><Down><Enter>");
  EXPECT_THROW(RunDatabaseMenu(*program), ScriptExhausted);
  EXPECT_EQ(Row(3), "Current Database:     Beta        Current Path: .\\");
  EXPECT_EQ(Row(11), "                   ****** Quipster Database System ******");
  EXPECT_EQ(Row(14), "                   ***   Edit/View the current DBase   **");
}

// At every screen refresh, tries the lock that a pick in another run takes on the database's
// directory before its freshness check.
class LockProbeConsole : public MemoryConsole {
 public:
  explicit LockProbeConsole(std::filesystem::path directory) : directory_(std::move(directory)) {}
  void Refresh() override {
    MemoryConsole::Refresh();
    int fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ++free_moments;
    } else {
      ++held_moments;
    }
    ::close(fd);
  }
  int held_moments = 0, free_moments = 0;

 private:
  std::filesystem::path directory_;
};

struct LockCase {
  const char* name;
  const char* stale;  // made newer than the compiled files, or deleted with `deleted`
  bool deleted;
};

class ChangeDatabaseLocks : public ChangeDatabaseTest,
                            public ::testing::WithParamInterface<LockCase> {};

// A batch run picking from the new database meanwhile must neither find its index gone under a
// compile nor find the text just written newer than the compiled files (it would compile it and
// drop every use count): the compile, and the export with the dating of the compiled files after
// it, are done holding the directory's lock.
TEST_P(ChangeDatabaseLocks, WhileBringingTheNewDatabaseIntoStep) {
  if (GetParam().deleted) {
    ASSERT_TRUE(files.Delete(GetParam().stale));
  } else {
    SetAge(GetParam().stale, 0);
  }
  LockProbeConsole probe(scratch.path());
  Program run(probe, files, {});
  run.run = program->run;
  run.names = program->names;
  probe.AddScript("<Down><Enter>");
  ChangeDatabase(run);
  EXPECT_EQ(run.run.DatabaseBase, "Beta");
  EXPECT_GT(probe.held_moments, 0);
  EXPECT_EQ(probe.free_moments, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, ChangeDatabaseLocks,
                         ::testing::Values(LockCase{"Compile", "Beta.txt", false},
                                           LockCase{"Export", "Beta.txt", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quipster::testing
