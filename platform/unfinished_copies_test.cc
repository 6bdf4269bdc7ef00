#include "platform/unfinished_copies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/files.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

TEST(UnfinishedCopiesTest, ASignalRemovesTheCopiesOfLiveReplacementsOnly) {
  ScratchDirectory scratch;
  FileSystem files(HostPath(scratch.path().string()));
  scratch.WriteFile("kept.txt", "old");
  std::unique_ptr<FileReplacement> live = files.BeginReplace("kept.txt");
  std::unique_ptr<FileReplacement> done = files.BeginReplace("done.txt");
  ASSERT_TRUE(live && done);
  done->file().Write("new");
  done->Commit();
  const std::string copy = live->CopyName().str().substr(live->CopyName().str().rfind('\\') + 1);
  ASSERT_TRUE(scratch.Exists(copy));
  // What the termination handler does on its way out.
  RemoveUnfinishedCopies();
  EXPECT_FALSE(scratch.Exists(copy));
  EXPECT_EQ(scratch.ReadFile("kept.txt"), "old");
  EXPECT_EQ(scratch.ReadFile("done.txt"), "new");
}

TEST(UnfinishedCopiesTest, EntriesAreFreedForLaterCopies) {
  ScratchDirectory scratch;
  FileSystem files(HostPath(scratch.path().string()));
  // Many more replacements over the run than the table holds at once.
  for (int i = 0; i < 100; ++i) {
    std::unique_ptr<FileReplacement> r = files.BeginReplace("f" + std::to_string(i));
    ASSERT_TRUE(r);
  }
  std::unique_ptr<FileReplacement> last = files.BeginReplace("last.txt");
  const std::string copy = last->CopyName().str().substr(last->CopyName().str().rfind('\\') + 1);
  RemoveUnfinishedCopies();
  EXPECT_FALSE(scratch.Exists(copy));
}

// A signal during a commit whose record is in place completes it: every copy renamed onto its
// target (a file without a copy deleted), then the record removed; a rename that cannot be done
// leaves the record for the next run.
TEST(UnfinishedCopiesTest, ASignalCompletesAPendingCommit) {
  for (bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "a rename that cannot be done" : "every step done");
    ScratchDirectory scratch;
    const std::string dir = scratch.path().string() + "/";
    scratch.WriteFile("t.txt", "old text");
    scratch.WriteFile(".t.txt.00000001~", "new text");
    scratch.WriteFile("t.idx", "old index");
    scratch.WriteFile(".t.idx.00000002~", "new index");
    scratch.WriteFile("gone.dta", "destroyed");
    scratch.WriteFile(".t.txt.00000003.commit", "record");
    // A directory where the file should go: the rename fails.
    std::filesystem::create_directory(scratch.path() / "in-the-way");
    const std::string second_target = blocked ? dir + "in-the-way" : dir + "t.idx";
    ASSERT_TRUE(NotePendingCommit({{HostPath(dir + ".t.txt.00000001~"), HostPath(dir + "t.txt")},
                                   {HostPath(dir + ".t.idx.00000002~"), HostPath(second_target)},
                                   {HostPath(), HostPath(dir + "gone.dta")}},
                                  HostPath(dir + ".t.txt.00000003.commit")));
    RemoveUnfinishedCopies();
    EXPECT_EQ(scratch.ReadFile("t.txt"), "new text");
    EXPECT_FALSE(scratch.Exists("gone.dta"));
    EXPECT_EQ(scratch.ReadFile("t.idx"), blocked ? "old index" : "new index");
    EXPECT_EQ(scratch.Exists(".t.idx.00000002~"), blocked);
    EXPECT_EQ(scratch.Exists(".t.txt.00000003.commit"), blocked);
    // Done: a second signal does nothing more.
    scratch.WriteFile("t.txt", "later");
    RemoveUnfinishedCopies();
    EXPECT_EQ(scratch.ReadFile("t.txt"), "later");
  }
}

}  // namespace
}  // namespace quipster::testing
