// Kills an import of a large file into a large database at moments spread over its run and checks
// what it leaves: the database as it was or complete (never some of the new taglines, never a torn
// file), its source text the old one or the complete one, and never a complete text beside old
// compiled files or dated after them; and, once the next run has completed what the kill
// interrupted, the database all as it was or all complete. The import runs in a child process;
// the kills are tests/support/kill_walk.h's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "database/database_names.h"
#include "database/import.h"
#include "tests/support/kill_walk.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kDatabaseTaglines = 100000;
constexpr int kImportedTaglines = 60000;

class ImportKillTest : public ::testing::Test {
 protected:
  // The pristine database, Dest, with a source text older than its compiled files, and a fortune
  // file of new taglines (every tenth one already in Dest).
  ImportKillTest() {
    fs::create_directories(pristine());
    FileSystem files(HostPath(pristine().string()));
    std::vector<TestTagline> taglines;
    std::string text;
    for (int i = 0; i < kDatabaseTaglines; ++i) {
      TestTagline tagline;
      for (int line = 0; line <= i % 3; ++line) {
        tagline.lines.push_back("kept tagline " + std::to_string(i) + ", line " +
                                std::to_string(line));
        text += tagline.lines.back() + "\r\n";
      }
      text += "\r\n";
      tagline.uses = i % 17;
      taglines.push_back(std::move(tagline));
    }
    WriteDatabase(files, "Dest", taglines);
    scratch.WriteFile("pristine/Dest.txt", text);
    std::string fortunes;
    for (int i = 0; i < kImportedTaglines; ++i) {
      if (i % 10 == 0) {
        fortunes += "kept tagline " + std::to_string(i / 10 * 3) + ", line 0\n%\n";
        continue;
      }
      for (int line = 0; line <= i % 4; ++line) {
        fortunes += "new tagline " + std::to_string(i) + ",\tline " + std::to_string(line) + "\n";
      }
      fortunes += "%\n";
    }
    scratch.WriteFile("pristine/import.fortune", fortunes);
  }

  fs::path pristine() { return scratch.path() / "pristine"; }
  fs::path CaseDirectory() { return scratch.path() / "case"; }

  void Prepare() {
    fs::remove_all(CaseDirectory());
    fs::create_directories(CaseDirectory());
    const auto now = fs::file_time_type::clock::now();
    for (const auto& entry : fs::directory_iterator(pristine())) {
      fs::path target = CaseDirectory() / entry.path().filename();
      fs::copy_file(entry.path(), target);
      fs::last_write_time(target,
                          now - std::chrono::seconds(entry.path().extension() == ".txt" ? 20 : 10));
    }
  }

  pid_t StartImport() {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int code = 0;
    try {
      MemoryConsole console;
      FileSystem files(HostPath(CaseDirectory().string()));
      Program program(console, files, {});
      program.run.DatabaseName = "Dest";
      ImportTaglines(program, "import.fortune", std::nullopt);
    } catch (...) {
      code = 1;
    }
    _exit(code);
  }

  DatabaseFiles Destination() { return ReadDatabase(CaseDirectory(), "Dest"); }

  ScratchDirectory scratch;
};

TEST_F(ImportKillTest, AKillAtAnyMomentLeavesTheDatabaseAsItWasOrComplete) {
  const DatabaseFiles old_files = ReadDatabase(pristine(), "Dest");
  KillWalk walk;
  walk.what = "import";
  walk.prepare = [this] { Prepare(); };
  walk.start = [this] { return StartImport(); };
  walk.directory = CaseDirectory();
  // A whole import: how long it takes, and what it leaves.
  const std::chrono::nanoseconds whole = TimeWholeRun(walk);
  const DatabaseFiles complete = Destination();
  ASSERT_EQ(complete.index.size(),
            (kDatabaseTaglines + kImportedTaglines * 9 / 10) * kIndexRecordSize);
  ASSERT_EQ(complete.index.substr(0, old_files.index.size()), old_files.index);
  ASSERT_EQ(complete.lines.substr(0, old_files.lines.size()), old_files.lines);

  walk.check_left = [&]() -> std::string {
    std::string state = CheckAppendedDatabase(CaseDirectory(), "Dest", old_files, complete);
    EXPECT_EQ(ReadWhole(CaseDirectory() / "import.fortune"),
              ReadWhole(pristine() / "import.fortune"));
    return state;
  };
  // The next run, a pick, completes a commit the kill interrupted: then the database is all as
  // it was or all complete (its counts kept: a compile would reset them).
  walk.check_next_run = [&] {
    PickFrom(CaseDirectory(), "Dest");
    const DatabaseFiles now = Destination();
    EXPECT_TRUE(now == old_files || now == complete)
        << "Dest is neither as it was nor complete for the next run";
  };
  KillThroughoutTheRun(walk, whole);
}

}  // namespace
}  // namespace quipster::testing
