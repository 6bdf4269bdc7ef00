// Kills a merge of large databases at moments spread over its run and checks what it leaves: the
// destination as it was or complete (never some sources' taglines and not others', never a torn
// file), its source text the old one or the complete one, and a source destroyed only once the
// destination and its source text are complete; and, once the next run has completed what the
// kill interrupted, the destination all as it was or all complete. The merge runs in a child
// process (the dialogue's keys given in advance); the kills are tests/support/kill_walk.h's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "database/database_names.h"
#include "menu/merge_dialogue.h"
#include "tests/support/kill_walk.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kSourceTaglines = 80000;
constexpr int kDestinationTaglines = 20000;

std::vector<TestTagline> Taglines(const std::string& stem, int count) {
  std::vector<TestTagline> taglines;
  for (int i = 0; i < count; ++i) {
    TestTagline tagline;
    for (int line = 0; line <= i % 3; ++line) {
      tagline.lines.push_back(stem + " tagline " + std::to_string(i) + ", line " +
                              std::to_string(line));
    }
    tagline.uses = i % 17;
    taglines.push_back(std::move(tagline));
  }
  return taglines;
}

class MergeKillTest : public ::testing::Test {
 protected:
  // The pristine databases: Alpha and Beta, destroyed by the merge, and Dest, merged into; each
  // with a source text older than its compiled files.
  MergeKillTest() {
    FileSystem files(HostPath(pristine().string()));
    const auto dest = Taglines("dest", kDestinationTaglines);
    WriteDatabase(files, "Alpha", Taglines("alpha", kSourceTaglines));
    WriteDatabase(files, "Beta", Taglines("beta", kSourceTaglines));
    WriteDatabase(files, "Dest", dest);
    scratch.WriteFile("pristine/Alpha.txt", SourceText(Taglines("alpha", kSourceTaglines)));
    scratch.WriteFile("pristine/Beta.txt", SourceText(Taglines("beta", kSourceTaglines)));
    scratch.WriteFile("pristine/Dest.txt", SourceText(dest));
  }

  fs::path pristine() {
    fs::create_directories(scratch.path() / "pristine");
    return scratch.path() / "pristine";
  }
  fs::path CaseDirectory() { return scratch.path() / "case"; }

  // The case directory afresh from the pristine files, the texts dated before the compiled files.
  void Prepare() {
    fs::remove_all(CaseDirectory());
    fs::create_directories(CaseDirectory());
    const auto now = fs::file_time_type::clock::now();
    for (const auto& entry : fs::directory_iterator(pristine())) {
      fs::path target = CaseDirectory() / entry.path().filename();
      fs::copy_file(entry.path(), target);
      bool text = entry.path().extension() == ".txt";
      fs::last_write_time(target, now - std::chrono::seconds(text ? 20 : 10));
    }
  }

  // Runs the merge of Alpha and Beta into Dest, destroying both, in a child process.
  pid_t StartMerge() {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int code = 0;
    try {
      MemoryConsole console;
      FileSystem files(HostPath(CaseDirectory().string()));
      Program program(console, files, {});
      program.run.DatabaseName = "Alpha";
      SplitDatabaseName(program);
      NameDatabaseFiles(program);
      // The list is Alpha, Beta, Dest; each picker starts on Alpha.
      console.AddScript("<Enter><Down><Enter><Down><Down><Enter>yy");
      MergeDatabases(program);
    } catch (...) {
      code = 1;
    }
    _exit(code);
  }

  DatabaseFiles Destination() { return ReadDatabase(CaseDirectory(), "Dest"); }
  bool SourceIntact(const std::string& base) {
    for (const char* ext : {".txt", ".idx", ".dta"}) {
      const std::string name = base + ext;
      fs::path file = CaseDirectory() / name;
      if (!pristine_bytes_.contains(name)) pristine_bytes_[name] = ReadWhole(pristine() / name);
      if (!fs::exists(file) || ReadWhole(file) != pristine_bytes_[name]) return false;
    }
    return true;
  }
  bool SourceGone(const std::string& base) {
    for (const char* ext : {".txt", ".idx", ".dta"}) {
      if (fs::exists(CaseDirectory() / (base + ext))) return false;
    }
    return true;
  }

  ScratchDirectory scratch;
  std::map<std::string, std::string> pristine_bytes_;  // the sources' files, read once
};

TEST_F(MergeKillTest, AKillAtAnyMomentLeavesTheDestinationAsItWasOrComplete) {
  const DatabaseFiles old_files = ReadDatabase(pristine(), "Dest");
  KillWalk walk;
  walk.what = "merge";
  walk.prepare = [this] { Prepare(); };
  walk.start = [this] { return StartMerge(); };
  walk.directory = CaseDirectory();
  // A whole merge: how long it takes, and what it leaves.
  const std::chrono::nanoseconds whole = TimeWholeRun(walk);
  const DatabaseFiles complete = Destination();
  ASSERT_EQ(complete.index.size(), (kDestinationTaglines + 2 * kSourceTaglines) * kIndexRecordSize);
  ASSERT_EQ(complete.lines.substr(0, old_files.lines.size()), old_files.lines);
  ASSERT_TRUE(SourceGone("Alpha") && SourceGone("Beta"));

  walk.check_left = [&]() -> std::string {
    bool done = false;
    std::string state = CheckAppendedDatabase(CaseDirectory(), "Dest", old_files, complete, &done);
    for (const char* base : {"Alpha", "Beta"}) {
      const bool gone = SourceGone(base);
      EXPECT_TRUE(gone || SourceIntact(base) || done)
          << base << " is neither whole nor gone, with the destination unfinished";
      if (gone) {
        EXPECT_TRUE(done) << base;
      }
    }
    return state;
  };
  // The next run, a pick from Dest, completes a commit the kill interrupted: then Dest is all as
  // it was, the sources whole, or all complete, the sources gone (its counts kept: a compile
  // would reset them).
  walk.check_next_run = [&] {
    PickFrom(CaseDirectory(), "Dest");
    const DatabaseFiles now = Destination();
    if (now == complete) {
      EXPECT_TRUE(SourceGone("Alpha") && SourceGone("Beta"));
    } else {
      EXPECT_TRUE(now == old_files) << "Dest is neither as it was nor complete for the next run";
      EXPECT_TRUE(SourceIntact("Alpha") && SourceIntact("Beta"));
    }
  };
  KillThroughoutTheRun(walk, whole);
}

}  // namespace
}  // namespace quipster::testing
