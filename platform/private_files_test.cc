// Private files beside another: where they are made, their permissions, their names, and the
// failure's report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/support/test_program.h"
#include "tests/support/unprivileged.h"

namespace quipster {
namespace {

namespace fs = std::filesystem;

// When stat fails the result is 07777, which no case expects, so a file that is missing fails the
// comparison instead of passing it.
mode_t ModeOf(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// Names that begin with a dot are counted too, so a leftover ".copy.*.tmp" shows up here.
size_t EntryCount(const fs::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

struct ModeCase {
  const char* name;
  mode_t beside;  // 0: `beside` does not exist
  mode_t umask;
  // The mode expected: `beside` & 0666 & ~umask, with 0600 standing in for `beside` where there is
  // none.
  mode_t made;
};

class PrivateFileModeTest : public ::testing::TestWithParam<ModeCase> {};

// Never a bit that `beside` lacks, nor one the umask takes away; never an execute bit.
TEST_P(PrivateFileModeTest, NoWiderThanTheFileBeside) {
  const ModeCase& c = GetParam();
  testing::ScratchDirectory scratch;
  FileSystem files(HostPath(scratch.path().string()));
  fs::create_directories(scratch.path() / "mail");
  if (c.beside != 0) {
    scratch.WriteFile("mail/draft", "x");
    ::chmod((scratch.path() / "mail/draft").c_str(), c.beside);
  }
  // The umask belongs to the whole process. It is set only once the scratch files are made, and
  // put back before the first ASSERT, which would leave the test early.
  mode_t before = ::umask(c.umask);
  HostPath made;
  std::string cause;
  std::unique_ptr<File> file = files.CreatePrivateBeside("mail\\draft", "copy", &made, &cause);
  const std::string& host = made.str();
  ::umask(before);
  ASSERT_NE(file, nullptr) << cause;
  EXPECT_EQ(fs::path(host).parent_path(), scratch.path() / "mail");
  EXPECT_TRUE(fs::path(host).filename().string().starts_with(".copy.")) << host;
  EXPECT_TRUE(host.ends_with(".tmp")) << host;
  EXPECT_EQ(ModeOf(host), c.made);
  // The handle reads and writes whatever the mode says.
  file->Write("private");
  file->Seek(0);
  // Exactly the seven characters of "private", with no terminating zero.
  char back[7];
  file->ReadExact(back, sizeof back);
  EXPECT_EQ(std::string(back, sizeof back), "private");
}

// ExecutableDraft: 0755 & 0666 is 0644, and umask 022 takes nothing more. UmaskNarrower: 0666 less
// 077 is 0600. ReadOnlyDraft is made 0400 yet can be written through its handle, since the mode of
// a file just created does not limit the open that creates it.
constexpr ModeCase kModeCases[] = {
    {"PrivateDraft", 0600, 022, 0600},  {"ReadableByAll", 0644, 022, 0644},
    {"UmaskNarrower", 0666, 077, 0600}, {"ExecutableDraft", 0755, 022, 0644},
    {"ReadOnlyDraft", 0400, 022, 0400}, {"NoDraftYet", 0, 022, 0600},
};

INSTANTIATE_TEST_SUITE_P(T, PrivateFileModeTest, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateFileTest, WithoutAskingForTheNameNoneIsLeft) {
  testing::ScratchDirectory scratch;
  FileSystem files(HostPath(scratch.path().string()));
  scratch.WriteFile("draft", "x");
  std::string cause;
  // With a null host path the file is unlinked as soon as it is open; the descriptor alone keeps
  // its contents.
  std::unique_ptr<File> file = files.CreatePrivateBeside("draft", "copy", nullptr, &cause);
  ASSERT_NE(file, nullptr) << cause;
  EXPECT_EQ(EntryCount(scratch.path()), 1u);  // the draft alone
  file->Write("still usable");
  file->Seek(0);
  char back[6];
  file->ReadExact(back, sizeof back);
  EXPECT_EQ(std::string(back, sizeof back), "still ");
}

TEST(PrivateFileTest, EachIsANewFile) {
  testing::ScratchDirectory scratch;
  FileSystem files(HostPath(scratch.path().string()));
  // No draft exists here, and both files keep their names, so the second must find a name of its
  // own.
  HostPath first, second;
  std::string cause;
  auto a = files.CreatePrivateBeside("draft", "copy", &first, &cause);
  auto b = files.CreatePrivateBeside("draft", "copy", &second, &cause);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(first, second);
}

// A directory the user may not write: the cause names the file it tried to make and the host's
// reason.
TEST(PrivateFileTest, AFailureNamesTheFileAndTheCause) {
  testing::ScratchDirectory scratch;
  fs::create_directories(scratch.path() / "locked");
  scratch.WriteFile("locked/draft", "x");
  ::chmod((scratch.path() / "locked").c_str(), 0555);
  const std::string dir = (scratch.path() / "locked").string();
  // Root could write to the directory despite mode 0555, hence the unprivileged run. Its result
  // tells which check failed: 1 the file was made, 2 the path, 3 the reason.
  int result = testing::RunUnprivileged(scratch.path(), [&] {
    FileSystem files(HostPath(scratch.path().string()));
    HostPath host;
    std::string cause;
    if (files.CreatePrivateBeside("locked\\draft", "copy", &host, &cause)) return 1;
    if (!cause.starts_with(dir + "/.copy.")) return 2;
    if (!cause.ends_with(".tmp: Permission denied")) return 3;
    return 0;
  });
  ::chmod((scratch.path() / "locked").c_str(), 0755);
  EXPECT_EQ(result, 0);
  // The draft alone: the refused attempt left nothing behind.
  EXPECT_EQ(EntryCount(scratch.path() / "locked"), 1u);
}

}  // namespace
}  // namespace quipster
