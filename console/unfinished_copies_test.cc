/*
 * Checks through real file replacements that the removal takes the copies still being written and
 * nothing else, and that finished replacements give their table slots back.
 */
#include "console/unfinished_copies.h"

#include <gtest/gtest.h>

#include <memory>

#include "console/files.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

TEST(UnfinishedCopiesTest, ASignalRemovesTheCopiesOfLiveReplacementsOnly) {
  ScratchDirectory scratch;
  FileSystem files(scratch.path().string());
  scratch.WriteFile("kept.txt", "old");
  std::unique_ptr<FileReplacement> live = files.BeginReplace("kept.txt");
  std::unique_ptr<FileReplacement> done = files.BeginReplace("done.txt");
  ASSERT_TRUE(live && done);
  done->file().Write("new");
  done->Commit();
  // CopyName separates with backslashes, so only the part after the last one is looked up in the
  // scratch directory.
  const std::string copy = live->CopyName().substr(live->CopyName().rfind('\\') + 1);
  ASSERT_TRUE(scratch.Exists(copy));
  // What the termination handler does on its way out.
  RemoveUnfinishedCopies();
  EXPECT_FALSE(scratch.Exists(copy));
  EXPECT_EQ(scratch.ReadFile("kept.txt"), "old");
  EXPECT_EQ(scratch.ReadFile("done.txt"), "new");
}

TEST(UnfinishedCopiesTest, EntriesAreFreedForLaterCopies) {
  ScratchDirectory scratch;
  FileSystem files(scratch.path().string());
  // Many more replacements over the run than the table holds at once.
  for (int i = 0; i < 100; ++i) {
    // Each replacement is destroyed uncommitted at the end of its pass, which must free its slot.
    // Otherwise the table's 32 slots would run out and the last copy would go unnoted.
    std::unique_ptr<FileReplacement> r = files.BeginReplace("f" + std::to_string(i));
    ASSERT_TRUE(r);
  }
  std::unique_ptr<FileReplacement> last = files.BeginReplace("last.txt");
  const std::string copy = last->CopyName().substr(last->CopyName().rfind('\\') + 1);
  RemoveUnfinishedCopies();
  EXPECT_FALSE(scratch.Exists(copy));
}

}  // namespace
}  // namespace quipster::testing
