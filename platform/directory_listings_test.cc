// Listings kept for a stretch of work: the program's own changes are always seen, nothing is
// kept past the stretch, and a name's stat taken from its lookup still follows a link.
#include "platform/directory_listings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

namespace fs = std::filesystem;

class DirectoryListingsTest : public ::testing::Test {
 protected:
  DirectoryListingsTest() : files(HostPath(scratch.path().string())) {}
  std::string Host(const std::string& name) const { return (scratch.path() / name).string(); }
  bool Listed(const std::string& name) {
    const std::vector<std::string>& names = ListDirectory(HostPath(scratch.path().string()));
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  testing::ScratchDirectory scratch;
  FileSystem files;
};

// Inside a stretch, every way this program adds or removes a name is seen by the next
// case-blind lookup, as a new listing would.
TEST_F(DirectoryListingsTest, TheProgramsOwnChangesAreSeen) {
  scratch.WriteFile(".old.txt.0000abcd~", "left by a killed run");
  ::chmod(Host(".old.txt.0000abcd~").c_str(), 0644);
  ListingScope listings;
  EXPECT_EQ(files.HostPathOf("NEW.TXT").str(), Host("NEW.TXT"));  // not there: the listing is kept
  auto created = files.Open("new.txt", OpenMode::kCreate);
  ASSERT_NE(created, nullptr);
  created->Close();
  EXPECT_EQ(files.HostPathOf("NEW.TXT").str(), Host("new.txt"));
  ASSERT_TRUE(files.Delete("NEW.TXT"));
  EXPECT_EQ(files.HostPathOf("NEW.TXT").str(), Host("NEW.TXT"));

  auto made = files.Open("made.txt", OpenMode::kCreateNew);
  ASSERT_NE(made, nullptr);
  made->Close();
  EXPECT_EQ(files.HostPathOf("MADE.TXT").str(), Host("made.txt"));

  // A replacement's copy appears beside its file, and an old copy it removes goes.
  EXPECT_TRUE(Listed(".old.txt.0000abcd~"));
  auto replacement = files.BeginReplace("old.txt");
  ASSERT_NE(replacement, nullptr);
  EXPECT_FALSE(Listed(".old.txt.0000abcd~"));
  EXPECT_FALSE(fs::exists(Host(".old.txt.0000abcd~")));
  size_t copies = 0;
  for (const std::string& name : ListDirectory(HostPath(scratch.path().string()))) {
    copies += name.starts_with(".old.txt.") && name.ends_with("~");
  }
  EXPECT_EQ(copies, 1u);
}

// A name this program has just made joins the kept listing, which is not read again (a file
// made behind the program's back stays unseen); with another directory's listing kept too,
// everything is forgotten and read again.
TEST_F(DirectoryListingsTest, ANameMadeJoinsTheKeptListing) {
  const HostPath dir(scratch.path().string() + "/");
  {
    ListingScope listings;
    ASSERT_FALSE(Listed("made.txt"));
    scratch.WriteFile("behind.txt", "");
    scratch.WriteFile("made.txt", "");
    NoteDirectoryEntryAdded(dir, "made.txt");
    EXPECT_TRUE(Listed("made.txt"));
    EXPECT_FALSE(Listed("behind.txt")) << "the directory was read again";
  }
  {
    ListingScope listings;
    ASSERT_TRUE(Listed("behind.txt"));
    ASSERT_FALSE(ListDirectory(HostPath(fs::temp_directory_path().string())).empty());
    scratch.WriteFile("second.txt", "");
    scratch.WriteFile("third.txt", "");
    NoteDirectoryEntryAdded(dir, "third.txt");
    EXPECT_TRUE(Listed("third.txt"));
    EXPECT_TRUE(Listed("second.txt")) << "two listings kept: both forgotten";
  }
}

// What another process changes is seen by the next stretch, and at once outside one.
TEST_F(DirectoryListingsTest, NothingIsKeptPastTheStretch) {
  {
    ListingScope listings;
    EXPECT_FALSE(Listed("later.txt"));
    scratch.WriteFile("later.txt", "written by someone else");
    EXPECT_FALSE(Listed("later.txt"));  // the stretch's own listing
    EXPECT_EQ(files.HostPathOf("LATER.TXT").str(), Host("LATER.TXT"));
  }
  EXPECT_TRUE(Listed("later.txt"));
  EXPECT_EQ(files.HostPathOf("LATER.TXT").str(), Host("later.txt"));
  scratch.WriteFile("Other.Txt", "and again");
  EXPECT_EQ(files.HostPathOf("OTHER.TXT").str(), Host("Other.Txt"));
}

// A last entry that is a symbolic link: its time and identity are the file's it leads to.
TEST_F(DirectoryListingsTest, StatOfALinkFollowsIt) {
  scratch.WriteFile("target.txt", "the file");
  scratch.WriteFile("other.txt", "another");
  fs::create_symlink("target.txt", scratch.path() / "link.txt");
  const auto old_time = fs::last_write_time(Host("target.txt")) - std::chrono::hours(5);
  fs::last_write_time(Host("target.txt"), old_time);
  EXPECT_EQ(files.Identity("LINK.TXT"), files.Identity("target.txt"));
  EXPECT_NE(files.Identity("link.txt"), files.Identity("other.txt"));
  EXPECT_EQ(files.LastWriteTime("link.txt"), files.LastWriteTime("TARGET.TXT"));
  EXPECT_NE(files.LastWriteTime("link.txt"), files.LastWriteTime("other.txt"));
  fs::remove(scratch.path() / "target.txt");
  EXPECT_FALSE(files.Exists("link.txt"));  // a dangling link is no file
  EXPECT_EQ(files.Identity("link.txt"), std::nullopt);
}

}  // namespace
}  // namespace quipster
