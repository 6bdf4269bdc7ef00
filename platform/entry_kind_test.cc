// What is at a path, on a real scratch directory and the system's own devices, and the words a
// failed open for reading is told with.
#include "platform/entry_kind.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/io_error.h"
#include "tests/support/test_program.h"
#include "tests/support/unprivileged.h"

namespace quipster {
namespace {

namespace fs = std::filesystem;

class EntryKindTest : public ::testing::Test {
 protected:
  EntryKindTest() {
    scratch.WriteFile("file", "x");
    fs::create_directory(scratch.path() / "dir");
    mkfifo(Host("fifo").c_str(), 0600);
    fs::create_symlink("gone", scratch.path() / "dangling");
    fs::create_symlink("dir", scratch.path() / "to-dir");
  }
  std::string Host(const std::string& relative) const {
    return (scratch.path() / relative).string();
  }

  testing::ScratchDirectory scratch;
};

TEST_F(EntryKindTest, SaysWhatIsThere) {
  // A socket bound to a name in the directory.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = Host("socket");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::string path;
    std::string_view kind;
  };
  const Case cases[] = {
      {Host("file"), "a regular file"},
      {Host("dir"), "a directory"},
      {Host("to-dir"), "a directory"},  // the link followed
      {Host("fifo"), "a FIFO"},
      {"/dev/zero", "a character device"},
      {"/dev/full", "a character device"},
      {socket_path, "a socket"},
      {Host("dangling"), "a symbolic link to nothing"},
      {Host("missing"), "nothing"},
      {Host("missing/below"), "nothing"},
      {Host("file/below"), "nothing"},  // a file on the way, not a directory
  };
  for (const Case& c : cases) EXPECT_EQ(EntryKind(HostPath(c.path)), c.kind) << c.path;
  close(fd);
}

TEST_F(EntryKindTest, CannotTellBehindADirectoryThatMayNotBeSearched) {
  fs::create_directory(scratch.path() / "shut");
  scratch.WriteFile("shut/inside", "x");
  fs::permissions(scratch.path() / "shut", fs::perms::none);
  const std::string inside = Host("shut/inside");
  const int result = testing::RunUnprivileged(
      scratch.path(), [&] { return EntryKind(HostPath(inside)).empty() ? 0 : 1; });
  fs::permissions(scratch.path() / "shut", fs::perms::owner_all);
  EXPECT_EQ(result, 0);
}

TEST_F(EntryKindTest, ReadOpenFailureNamesWhatIsThereOrTheReason) {
  struct Case {
    std::string path;
    int error;
    std::string words;
  };
  const Case cases[] = {
      // The file layer refuses what is no regular file as access denied.
      {Host("fifo"), kIoAccessDenied, "a FIFO, not a regular file"},
      {Host("dir"), kIoAccessDenied, "a directory, not a regular file"},
      {"/dev/zero", kIoAccessDenied, "a character device, not a regular file"},
      // A regular file it may not read.
      {Host("file"), kIoAccessDenied, "no permission to read it"},
      {Host("missing"), kIoFileNotFound, "no such file"},
      {Host("dangling"), kIoFileNotFound, "a symbolic link to nothing"},
      {Host("missing/below"), kIoPathNotFound, "no such directory"},
      {Host("file"), kIoTooManyOpenFiles, "it cannot be opened"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadOpenFailure(HostPath(c.path), c.error), c.words) << c.path << " " << c.error;
  }
}

}  // namespace
}  // namespace quipster
