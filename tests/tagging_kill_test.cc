// Kills a /N run at every file operation it makes and checks what each kill leaves: the message
// as it was with no use count raised, or the tagged message with the count raised at most once.
// A count raised while the message is still the old one is the fault this guards against: the
// next run puts out another tagline and the first was counted for nothing.
//
// Each run is a child process that kills itself (SIGKILL) at the n-th operation of a kind, so
// every moment between two operations is reached exactly, with nothing left to chance.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "driver/run_sequence.h"
#include "tests/support/tagging_test_fixture.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<FixtureTagline> kTaglines = {{{"Counted once, or not at all."}, 3}};
const std::string kMessage = Lines({"Hello,", "the body.", "--- Ed 1", " * Origin: here"});

class TaggingKillTest : public ::testing::Test {
 protected:
  TaggingKillTest() : files(HostPath(scratch.path().string())) {}

  void Prepare() {
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove_all(entry.path());
    WriteDatabase(scratch, files, "Test1", kTaglines);
    scratch.WriteFile("GOLDED.MSG", kMessage);
  }

  // The run with this plan in a child process; true when it was killed.
  bool RunKilledAt(FaultKind kind, int countdown) {
    pid_t child = fork();
    if (child == 0) {
      MemoryConsole console;
      files.SetFaultPlan({.kind = kind, .countdown = countdown, .kill = true});
      Program run(console, files, {"/N", "/IC:GOLDED.MSG"});
      _exit(RunProgram(run));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  ScratchDirectory scratch;
  FileSystem files;
};

TEST_F(TaggingKillTest, AKillAtAnyMomentCountsOnlyAPutOutTagline) {
  Prepare();
  {
    MemoryConsole console;
    files.SetFaultPlan({});
    Program run(console, files, {"/N", "/IC:GOLDED.MSG"});
    ASSERT_EQ(RunProgram(run), 0) << console.Screen().ToString();
  }
  // Counted before the test's own reads add to them.
  int operations[7];
  for (int kind = 0; kind < 7; ++kind) {
    operations[kind] = files.OperationCount(static_cast<FaultKind>(kind));
  }
  const std::string tagged = scratch.ReadFile("GOLDED.MSG");
  ASSERT_NE(tagged.find("|_| Counted once"), std::string::npos);
  ASSERT_EQ(UseCounts(files, "Test1"), (std::vector<int32_t>{4}));

  const FaultKind kinds[] = {FaultKind::kOpen,   FaultKind::kRead,  FaultKind::kWrite,
                             FaultKind::kRename, FaultKind::kClose, FaultKind::kTruncate,
                             FaultKind::kDelete};
  ASSERT_GT(operations[static_cast<int>(FaultKind::kWrite)], 0);
  ASSERT_GT(operations[static_cast<int>(FaultKind::kRename)], 0);

  int kills = 0, old_message = 0;
  for (FaultKind kind : kinds) {
    for (int n = 1; n <= operations[static_cast<int>(kind)]; ++n) {
      SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + ", operation " +
                   std::to_string(n));
      Prepare();
      ASSERT_TRUE(RunKilledAt(kind, n)) << "the run was not killed";
      ++kills;
      const std::string message = scratch.ReadFile("GOLDED.MSG");
      const std::vector<int32_t> counts = UseCounts(files, "Test1");
      ASSERT_TRUE(message == kMessage || message == tagged) << "message torn:\n" << message;
      if (message == kMessage) {
        ++old_message;
        EXPECT_EQ(counts, (std::vector<int32_t>{3})) << "counted without the message";
      } else {
        EXPECT_TRUE(counts == (std::vector<int32_t>{3}) || counts == (std::vector<int32_t>{4}));
      }
    }
  }
  // Most moments come before the new message is in place.
  EXPECT_GT(old_message, 0);
  std::cout << "reliability tagging-kills kills=" << kills << " old-message=" << old_message
            << "\n";
}

}  // namespace
}  // namespace quipster::testing
