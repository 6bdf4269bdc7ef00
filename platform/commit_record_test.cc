/*
 * Runs commits that are killed partway and checks what the next run makes of the remains. A forked
 * child commits two files under a fault plan that kills it at a chosen rename. The parent then
 * looks at the files and hidden names left in the scratch directory, calls
 * CompleteInterruptedCommits itself and looks again. The cases cover an intact record, one locked
 * by another process and one with a damaged byte.
 */
#include "platform/commit_record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;

class CommitRecordTest : public ::testing::Test {
 protected:
  CommitRecordTest() {
    scratch.WriteFile("a.txt", "old a");
    scratch.WriteFile("b.idx", "old b");
  }

  // A run that commits new versions of a.txt and b.idx, killed at its `rename`-th rename.
  void KilledCommit(int rename) {
    // Forked because the fault ends the whole process with SIGKILL, which the test program itself
    // must outlive.
    pid_t pid = fork();
    if (pid == 0) {
      FileSystem files(HostPath(scratch.path().string()));
      auto a = files.BeginReplace("a.txt");
      auto b = files.BeginReplace("b.idx");
      a->file().Write("new a");
      b->file().Write("new b");
      // Set only now, so that the countdown starts with the commit. The record's own rename does
      // not use it up: at 1 the record is there with both files old, at 2 a.txt alone is new.
      FaultPlan plan;
      plan.kind = FaultKind::kRename;
      plan.countdown = rename;
      plan.kill = true;
      files.SetFaultPlan(plan);
      CommitTogether(files,
                     {{CommitStep::kPutInPlace, a.get()}, {CommitStep::kPutInPlace, b.get()}},
                     Durability::kNone);
      // Reached only if the kill never came; the parent then sees a normal exit and fails.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A failure here returns from this helper only, so the callers check for the record
    // themselves.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }

  std::vector<std::string> Named(bool (*pick)(const std::string&)) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      if (pick(entry.path().filename().string())) names.push_back(entry.path().filename());
    }
    return names;
  }
  std::string Record() {
    auto records = Named([](const std::string& n) { return IsCommitRecordName(n); });
    // Empty for several records as well as for none, so a name means there is exactly one.
    return records.size() == 1 ? records.front() : "";
  }
  std::vector<std::string> Hidden() {
    return Named([](const std::string& n) { return n.starts_with("."); });
  }
  HostPath Dir() { return HostPath(scratch.path().string() + "/"); }

  ScratchDirectory scratch;
};

TEST_F(CommitRecordTest, TheNextRunCompletesACommitAKillInterrupted) {
  for (int rename : {1, 2}) {
    SCOPED_TRACE("killed at rename " + std::to_string(rename));
    scratch.WriteFile("a.txt", "old a");
    scratch.WriteFile("b.idx", "old b");
    KilledCommit(rename);
    ASSERT_NE(Record(), "");
    EXPECT_EQ(scratch.ReadFile("a.txt"), rename == 1 ? "old a" : "new a");
    EXPECT_EQ(scratch.ReadFile("b.idx"), "old b");
    CompleteInterruptedCommits(Dir());
    EXPECT_EQ(scratch.ReadFile("a.txt"), "new a");
    EXPECT_EQ(scratch.ReadFile("b.idx"), "new b");
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
  }
}

TEST_F(CommitRecordTest, ALockedRecordIsALiveCommitAndItsCopiesStay) {
  KilledCommit(1);
  const std::string record = Record();
  ASSERT_NE(record, "");
  // Another process's lock on it, as a live commit holds it.
  int ready[2];
  // The holder writes its byte once it has the lock, so the read below keeps the completion from
  // running too early.
  ASSERT_EQ(pipe(ready), 0);
  const std::string path = (scratch.path() / record).string();
  pid_t holder = fork();
  if (holder == 0) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  const std::vector<std::string> hidden = Hidden();
  CompleteInterruptedCommits(Dir());
  EXPECT_EQ(Hidden(), hidden) << "a live commit's record or copies were touched";
  EXPECT_EQ(scratch.ReadFile("a.txt"), "old a");
  kill(holder, SIGKILL);
  // Once reaped, the holder has closed its descriptor and the lock is gone.
  waitpid(holder, nullptr, 0);
  // Unlocked now, but its copies are still named by it: a replacement of a.txt must not take
  // them for abandoned ones.
  FileSystem files(HostPath(scratch.path().string()));
  auto again = files.BeginReplace("a.txt");
  again.reset();
  EXPECT_EQ(Hidden(), hidden);
  CompleteInterruptedCommits(Dir());
  EXPECT_EQ(scratch.ReadFile("a.txt"), "new a");
  EXPECT_EQ(scratch.ReadFile("b.idx"), "new b");
}

TEST_F(CommitRecordTest, ADamagedRecordRenamesNothingAndGoesWithItsCopies) {
  KilledCommit(1);
  const std::string record = Record();
  ASSERT_NE(record, "");
  std::string bytes = scratch.ReadFile(record);
  // One bit flipped in the part before the closing hash, so that the hash no longer matches.
  bytes[bytes.size() / 2] ^= 0x20;
  scratch.WriteFile(record, bytes);
  CompleteInterruptedCommits(Dir());
  EXPECT_EQ(scratch.ReadFile("a.txt"), "old a");
  EXPECT_EQ(scratch.ReadFile("b.idx"), "old b");
  EXPECT_EQ(Hidden(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quipster::testing
