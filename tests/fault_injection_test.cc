// Every failure point of a /N run that compiles a stale database, picks, and tags the message:
// one run without faults counts the operations of each kind, then for each kind and each n the
// n-th operation fails (once, and from then on, as a full disk would), and after every such run
// the files are checked. A run may end with any code, but the message must be byte for byte the
// original or the completely tagged one, the compiled files the old ones or the complete new
// compile (its use counts up by at most the one tagline put out, and only when the message holds
// it), the source untouched, and no half-written replacement left behind.
//
// Prints "reliability fault-injection points=... damaged=..." for tools/reliability.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "driver/run_sequence.h"
#include "platform/commit_record.h"
#include "platform/files.h"
#include "tests/support/commit_leftovers.h"
#include "tests/support/database_bytes.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSource = Lines(
    {"New one.", "", "New", "two lines.", "", std::string(1, '\0'), "with a blank", "", "New 3"});
// The database compiled from an older source: other taglines, another layout.
const DatabaseBytes kOldDatabase = EncodeTaglines({{"Old one."}, {"Old", "three", "lines"}}, 6);
const std::string kMessage = Lines({"Dear all,", "the body.", "--- Editor 2", " * Origin: x"});

struct FileState {
  std::string message, index, lines, source;
  bool has_index = true, has_lines = true;
  std::vector<std::string> strays;  // replacements left beside a file
};

const char* KindName(FaultKind kind) {
  static const char* const kNames[] = {"open",  "read",     "write", "rename",
                                       "close", "truncate", "delete"};
  return kNames[static_cast<int>(kind)];
}

// The run finds a stale compiled database (true) or none at all (false); it compiles either way.
class FaultInjectionTest : public ProgramTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool CompiledBefore() const { return GetParam(); }

  void Prepare() {
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove_all(entry.path());
    scratch.WriteFile("GOLDED.MSG", kMessage);
    scratch.WriteFile("Test1.txt", kSource);
    if (!CompiledBefore()) return;
    scratch.WriteFile("Test1.idx", kOldDatabase.index);
    scratch.WriteFile("Test1.dta", kOldDatabase.lines);
    // The source was saved after the last compile: the pick compiles again.
    auto compiled = fs::last_write_time(scratch.path() / "Test1.txt") - std::chrono::hours(1);
    fs::last_write_time(scratch.path() / "Test1.idx", compiled);
    fs::last_write_time(scratch.path() / "Test1.dta", compiled);
  }

  // A run on a console of its own, so every run starts at the same virtual time, draws the same
  // seed and picks the same tagline.
  int RunFresh() {
    MemoryConsole fresh;
    for (int i = 0; i < 64; ++i) fresh.AddKey(kKeyEsc);
    Program run(fresh, files, {"/N", "/IC:GOLDED.MSG"});
    return RunProgram(run);
  }

  // As the next run finds them: it takes the directory's lock first, which completes a commit
  // whose rename failed after another was done. Before it, nothing is left beside the files but
  // such a commit's record and the copies it names; after it, nothing at all.
  FileState State() {
    FileState s;
    const std::set<std::string> named = CopiesAwaitingCommit(scratch.path());
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(".") && name.ends_with("~") && !named.contains(name)) {
        s.strays.push_back(name);
      }
    }
    files.LockDirectory("");
    s.message = scratch.ReadFile("GOLDED.MSG");
    s.index = scratch.ReadFile("Test1.idx");
    s.lines = scratch.ReadFile("Test1.dta");
    s.source = scratch.ReadFile("Test1.txt");
    s.has_index = scratch.Exists("Test1.idx");
    s.has_lines = scratch.Exists("Test1.dta");
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(".") && (name.ends_with("~") || IsCommitRecordName(name))) {
        s.strays.push_back(name);
      }
    }
    return s;
  }

  // The compiled files are as they were (the old ones, or none), or the new compile with at most
  // one use more, or the index is missing beside a whole line file (old or new), which the next
  // run compiles anew. The use is counted only once the message holds the tagline.
  bool CompiledFilesWhole(const FileState& s, const FileState& good) const {
    const bool tagged = s.message == good.message;
    if (CompiledBefore() && s.index == kOldDatabase.index && s.lines == kOldDatabase.lines) {
      return true;
    }
    if (!s.has_index && !s.has_lines) return !CompiledBefore();
    if (!s.has_index) {
      return s.lines == good.lines || (CompiledBefore() && s.lines == kOldDatabase.lines);
    }
    std::vector<IndexRecord> got, want;
    if (s.lines != good.lines || !ConsistentDatabase(s.index, s.lines, &got)) return false;
    ConsistentDatabase(good.index, good.lines, &want);
    if (got.size() != want.size()) return false;
    int uses = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      if (got[i].FirstLine != want[i].FirstLine || got[i].LineCount != want[i].LineCount) {
        return false;
      }
      uses += got[i].UseCount;
    }
    return uses == 0 || (uses == 1 && tagged);
  }
};

TEST_P(FaultInjectionTest, EveryFailurePointLeavesWholeFiles) {
  Prepare();
  files.SetFaultPlan(FaultPlan{});
  ASSERT_EQ(RunFresh(), 0) << "the run without faults must complete";
  const FileState good = State();
  ASSERT_NE(good.message, kMessage);
  ASSERT_NE(good.message.find("|_| "), std::string::npos);
  ASSERT_TRUE(ConsistentDatabase(good.index, good.lines));
  ASSERT_NE(good.lines, kOldDatabase.lines);

  const FaultKind kinds[] = {FaultKind::kOpen,   FaultKind::kRead,  FaultKind::kWrite,
                             FaultKind::kRename, FaultKind::kClose, FaultKind::kTruncate,
                             FaultKind::kDelete};
  int counts[7];
  for (FaultKind kind : kinds) counts[static_cast<int>(kind)] = files.OperationCount(kind);
  ASSERT_GT(counts[static_cast<int>(FaultKind::kOpen)], 0);
  ASSERT_GT(counts[static_cast<int>(FaultKind::kWrite)], 0);
  ASSERT_GT(counts[static_cast<int>(FaultKind::kRename)], 0);

  int points = 0, damaged = 0, failed_runs = 0;
  for (FaultKind kind : kinds) {
    for (int n = 1; n <= counts[static_cast<int>(kind)]; ++n) {
      for (bool sticky : {false, true}) {
        SCOPED_TRACE(std::string(KindName(kind)) + " #" + std::to_string(n) +
                     (sticky ? " and after" : ""));
        Prepare();
        files.SetFaultPlan(FaultPlan{kind, n, sticky});
        int code = RunFresh();
        files.SetFaultPlan(FaultPlan{});
        FileState s = State();
        ++points;
        if (code != 0) ++failed_runs;
        bool whole = (s.message == kMessage || s.message == good.message) &&
                     CompiledFilesWhole(s, good) && s.source == kSource && s.strays.empty();
        if (code == 0) whole = whole && s.message == good.message;
        if (!whole) ++damaged;
        EXPECT_TRUE(s.message == kMessage || s.message == good.message) << "message torn";
        if (code == 0) {
          EXPECT_EQ(s.message, good.message) << "completed without the tagline";
        }
        EXPECT_TRUE(CompiledFilesWhole(s, good)) << "compiled files torn or mixed";
        EXPECT_EQ(s.source, kSource);
        EXPECT_TRUE(s.strays.empty()) << "left behind: " << s.strays.front();
      }
    }
  }
  std::cout << "reliability fault-injection " << (CompiledBefore() ? "stale" : "uncompiled")
            << " points=" << points << " failed-runs=" << failed_runs << " damaged=" << damaged;
  for (FaultKind kind : kinds)
    std::cout << " " << KindName(kind) << "=" << counts[static_cast<int>(kind)];
  std::cout << "\n";
  EXPECT_EQ(damaged, 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, FaultInjectionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Stale" : "NotCompiledYet";
                         });

}  // namespace
}  // namespace quipster::testing
