// Kills each multi-file commit at every step (every write, rename and removal its run makes, one
// kill per run, with SIGKILL, which nothing can answer), or makes that step fail with an
// input/output error instead, then lets one pick run on the database and checks what it finds: each
// database's three files either all as they were or all the complete new ones (never a text that
// disagrees with its compiled files, never counts reset by a compile the kill forced), a source the
// merge destroys gone only beside a complete destination, and nothing hidden left behind by the
// killed run: no unfinished copy, no commit record. The next run is freshness-checked: a text left
// newer than the compiled files would be compiled, its counts reset, and the result would be
// neither.
//
// Prints "reliability commit-kill <case> kills=..." for tools/reliability.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

#include "console/memory_console.h"
#include "database/compiler.h"
#include "database/database_names.h"
#include "database/import.h"
#include "database/random_pick.h"
#include "editor/tagline_editor.h"
#include "menu/change_database.h"
#include "menu/merge_dialogue.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;

// A database's three files, each its bytes or absent.
using Database = std::array<std::optional<std::string>, 3>;

std::vector<TestTagline> Taglines(const std::string& stem, int count) {
  std::vector<TestTagline> taglines;
  for (int i = 0; i < count; ++i) {
    TestTagline tagline;
    for (int line = 0; line <= i % 2; ++line) {
      tagline.lines.push_back(stem + " quip " + std::to_string(i) + "." + std::to_string(line));
    }
    tagline.uses = 1 + i % 5;  // a compile would reset them: it shows
    taglines.push_back(std::move(tagline));
  }
  return taglines;
}

void Name(Program& program, const std::string& database) {
  program.run.DatabaseName = database;
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
}

struct Case {
  const char* name;
  std::string pick_from;               // the database the next run picks from
  std::vector<std::string> databases;  // judged
  std::vector<std::string> destroyed;  // sources gone only beside a complete destination
  std::function<void(ScratchDirectory&, FileSystem&)> prepare;
  std::function<void(Program&, MemoryConsole&)> commit;
  // Whether some kill is to leave the database as it was, and some the new one: not where the
  // next run's freshness check compiles whatever a kill left (a source text newer than the
  // compiled files), nor where the commit is a single rename, its last step.
  bool kills_end_old = true;
  bool kills_end_new = true;
};

// Writes a database whose source text is older than its compiled files.
void WriteWhole(ScratchDirectory& scratch, FileSystem& files, const std::string& base,
                const std::vector<TestTagline>& taglines) {
  WriteDatabase(files, base, taglines);
  scratch.WriteFile(base + ".txt", SourceText(taglines));
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(scratch.path() / (base + ".txt"), now - std::chrono::seconds(20));
  for (const char* ext : {".idx", ".dta"}) {
    fs::last_write_time(scratch.path() / (base + ext), now - std::chrono::seconds(10));
  }
}

const Case kCases[] = {
    {"merge into an existing destination, both sources destroyed",
     "Dest",
     {"Dest"},
     {"Alpha", "Beta"},
     [](ScratchDirectory& scratch, FileSystem& files) {
       WriteWhole(scratch, files, "Alpha", Taglines("alpha", 7));
       WriteWhole(scratch, files, "Beta", Taglines("beta", 5));
       WriteWhole(scratch, files, "Dest", Taglines("dest", 4));
     },
     [](Program& program, MemoryConsole& console) {
       Name(program, "Alpha");
       console.AddScript("<Enter><Down><Enter><Down><Down><Enter>yy");
       MergeDatabases(program);
     }},
    // The next pick is on another database of the directory: it clears the destination's copies.
    {"merge into a new destination",
     "Alpha",
     {"Gamma"},
     {},
     [](ScratchDirectory& scratch, FileSystem& files) {
       WriteWhole(scratch, files, "Alpha", Taglines("alpha", 7));
       WriteWhole(scratch, files, "Beta", Taglines("beta", 5));
     },
     [](Program& program, MemoryConsole& console) {
       Name(program, "Alpha");
       console.AddScript("<Enter><Down><Enter><BS><BS><BS><BS><BS>Gamma<Enter><Enter><Enter>");
       MergeDatabases(program);
     }},
    {"^K D",
     "Test1",
     {"Test1"},
     {},
     [](ScratchDirectory& scratch, FileSystem& files) {
       WriteWhole(scratch, files, "Test1", Taglines("test", 9));
     },
     [](Program& program, MemoryConsole& console) {
       Name(program, "Test1");
       console.AddScript("KILLED<C-Home><C-Y>y<C-K>d");
       TaglineEditor(program);
     }},
    {"a compile of a source text newer than its compiled files",
     "Test1",
     {"Test1"},
     {},
     [](ScratchDirectory& scratch, FileSystem& files) {
       WriteWhole(scratch, files, "Test1", Taglines("test", 9));
       scratch.WriteFile("Test1.txt", SourceText(Taglines("edited", 6)));
     },
     [](Program& program, MemoryConsole&) {
       Name(program, "Test1");
       CompileDatabase(program);
     },
     /*kills_end_old=*/false},
    // The text written on changing to a database that has none: one rename, dated beforehand.
    {"a change to a database without a source text",
     "Test1",
     {"Other"},
     {},
     [](ScratchDirectory& scratch, FileSystem& files) {
       WriteWhole(scratch, files, "Test1", Taglines("test", 3));
       WriteDatabase(files, "Other", Taglines("other", 4));
     },
     [](Program& program, MemoryConsole& console) {
       Name(program, "Test1");
       console.AddScript("<Enter>");  // the first of the list: Other
       ChangeDatabase(program);
     },
     /*kills_end_old=*/true,
     /*kills_end_new=*/false},
    {"an import",
     "Test1",
     {"Test1"},
     {},
     [](ScratchDirectory& scratch, FileSystem& files) {
       WriteWhole(scratch, files, "Test1", Taglines("test", 6));
       scratch.WriteFile("import.in", "imported one\n%\nimported\ntwo\n%\ntest quip 0.0\n%\n");
     },
     [](Program& program, MemoryConsole&) {
       Name(program, "Test1");
       ImportTaglines(program, "import.in", std::nullopt);
     }},
};

class CommitKillTest : public ::testing::TestWithParam<Case> {
 protected:
  void Prepare() {
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove(entry.path());
    FileSystem files(HostPath(scratch.path().string()));
    GetParam().prepare(scratch, files);
  }

  // Runs the commit in a child process with the fault plan set; its wait status. The child
  // exits 1 when the run ended with an error, else 0; with `note_reached`, 3 when the planned
  // operation was reached and the run still succeeded.
  int RunChild(const FaultPlan& plan, bool note_reached) {
    pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      try {
        MemoryConsole console;
        FileSystem files(HostPath(scratch.path().string()));
        Program program(console, files, {});
        files.SetFaultPlan(plan);
        GetParam().commit(program, console);
        if (note_reached && files.OperationCount(plan.kind) >= plan.countdown) code = 3;
      } catch (...) {
        code = 1;
      }
      _exit(code);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
  }

  // Runs the commit killed at the planned step; true when it was.
  bool RunKilledAt(const FaultPlan& plan) {
    const int status = RunChild(plan, false);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), SIGKILL);
      return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the commit failed unkilled";
    return false;
  }

  // Runs the commit with the planned operation failing (an input/output error, not a kill):
  // kFailed when the run ended with its error, kDone when the plan was never hit and the run
  // succeeded, kSwallowed when the fault was hit and the run still succeeded.
  enum class Ending { kDone, kFailed, kSwallowed };
  Ending RunFailingAt(const FaultPlan& plan) {
    const int status = RunChild(plan, true);
    EXPECT_TRUE(WIFEXITED(status)) << "the failing run was killed";
    switch (WEXITSTATUS(status)) {
      case 0:
        return Ending::kDone;
      case 1:
        return Ending::kFailed;
      default:
        return Ending::kSwallowed;
    }
  }

  // The next run: a pick.
  void PickOnce() {
    MemoryConsole console;
    FileSystem files(HostPath(scratch.path().string()));
    Program program(console, files, {});
    Name(program, GetParam().pick_from);
    PickTagline(program);
  }

  // Runs the next run, a pick, and checks what it finds: each database all as it was
  // (`before`) or all complete (`after`), counted in `seen`; a destroyed source whole or gone,
  // gone only beside complete destinations; nothing hidden left.
  void CheckNextRun(const std::map<std::string, Database>& before,
                    const std::map<std::string, Database>& after,
                    std::map<std::string, int>& seen) {
    PickOnce();
    const std::map<std::string, Database> now = ReadAll();
    bool destination_new = true;
    for (const std::string& base : GetParam().databases) {
      const bool is_old = now.at(base) == before.at(base);
      const bool is_new = now.at(base) == after.at(base);
      EXPECT_TRUE(is_old || is_new) << base << " is neither as it was nor complete";
      destination_new = destination_new && is_new;
      seen[is_new ? "new" : "old"]++;
    }
    for (const std::string& base : GetParam().destroyed) {
      const bool whole = now.at(base) == before.at(base);
      const bool gone = now.at(base) == after.at(base);
      EXPECT_TRUE(whole || gone) << base << " is neither whole nor gone";
      if (!whole) {
        EXPECT_TRUE(destination_new) << base << " destroyed beside an unfinished destination";
      }
    }
    EXPECT_EQ(Hidden(), std::vector<std::string>{}) << "left behind after the next run";
  }

  Database Read(const std::string& base) {
    Database d;
    const char* exts[] = {".txt", ".idx", ".dta"};
    for (int i = 0; i < 3; ++i) {
      if (scratch.Exists(base + exts[i])) d[i] = scratch.ReadFile(base + exts[i]);
    }
    return d;
  }
  std::map<std::string, Database> ReadAll() {
    std::map<std::string, Database> all;
    for (const std::string& base : GetParam().databases) all[base] = Read(base);
    for (const std::string& base : GetParam().destroyed) all[base] = Read(base);
    return all;
  }
  std::vector<std::string> Hidden() {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      if (entry.path().filename().string().starts_with(".")) {
        hidden.push_back(entry.path().filename().string());
      }
    }
    return hidden;
  }

  ScratchDirectory scratch;
};

TEST_P(CommitKillTest, AKillAtEveryStepLeavesEachDatabaseOldOrNewForTheNextRun) {
  const Case& c = GetParam();
  Prepare();
  const std::map<std::string, Database> before = ReadAll();
  ASSERT_FALSE(RunKilledAt({}));
  const std::map<std::string, Database> after = ReadAll();
  for (const std::string& base : c.databases) ASSERT_NE(before.at(base), after.at(base)) << base;

  int kills = 0;
  std::map<std::string, int> seen;
  for (FaultKind kind : {FaultKind::kWrite, FaultKind::kRename, FaultKind::kDelete}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE("killed at operation " + std::to_string(n) + " of kind " +
                   std::to_string(static_cast<int>(kind)));
      Prepare();
      FaultPlan plan;
      plan.kind = kind;
      plan.countdown = n;
      plan.kill = true;
      if (!RunKilledAt(plan)) break;
      ++kills;
      CheckNextRun(before, after, seen);
    }
  }
  std::cout << "reliability commit-kill " << c.name << ": kills=" << kills << " old=" << seen["old"]
            << " new=" << seen["new"] << "\n";
  if (c.kills_end_old) {
    EXPECT_GT(seen["old"], 0);
  }
  if (c.kills_end_new) {
    EXPECT_GT(seen["new"], 0);
  }
}

// A rename or a removal that fails inside the commit (an input/output error, as a full or
// failing disk gives) ends the run with its error, and the next run finds each database all as
// it was or all new, as after a kill: never a new text beside the old compiled files or the
// reverse, and nothing hidden left once it has run.
TEST_P(CommitKillTest, AFailureAtEveryStepEndsWithAnErrorAndLeavesEachDatabaseOldOrNew) {
  const Case& c = GetParam();
  Prepare();
  const std::map<std::string, Database> before = ReadAll();
  ASSERT_FALSE(RunKilledAt({}));
  const std::map<std::string, Database> after = ReadAll();

  int failures = 0;
  std::map<std::string, int> seen;
  for (FaultKind kind : {FaultKind::kWrite, FaultKind::kRename, FaultKind::kDelete}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE("failed at operation " + std::to_string(n) + " of kind " +
                   std::to_string(static_cast<int>(kind)));
      Prepare();
      const Ending ending = RunFailingAt({kind, n});
      if (ending == Ending::kDone) break;
      EXPECT_EQ(ending, Ending::kFailed) << "a failure the run did not report";
      ++failures;
      CheckNextRun(before, after, seen);
    }
  }
  std::cout << "reliability commit-failure " << c.name << ": failures=" << failures
            << " old=" << seen["old"] << " new=" << seen["new"] << "\n";
  EXPECT_GT(failures, 0);
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Commits, CommitKillTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

}  // namespace
}  // namespace quipster::testing
