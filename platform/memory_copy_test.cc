// A descriptor's input copied into memory: what a pipe gives, whole and from its start, as a
// regular file of that size; a descriptor that cannot be read is the read's IoError.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/files.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

// What `file` holds from its position on.
std::string Rest(File& file) {
  std::string text;
  char block[4096];
  for (size_t got; (got = file.Read(block, sizeof block)) > 0;) text.append(block, got);
  return text;
}

std::string Bytes(size_t n) {
  std::string text(n, '\0');
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>("0123456789%\n\r\x1a\xff"[i % 15]);
  return text;
}

TEST(MemoryCopyTest, AllOfAPipeFromItsStart) {
  const struct {
    const char* name;
    std::string input;
    bool nonblocking;  // the read end left without blocking, as a caller may leave it
  } cases[] = {
      {"nothing", "", false},
      {"one line", "One tagline.\n", false},
      {"more than a block and than a pipe holds", Bytes(300000), false},
      {"without blocking", Bytes(200000), true},
  };
  testing::ScratchDirectory scratch;
  FileSystem files(HostPath(scratch.path().string()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    if (c.nonblocking) fcntl(ends[0], F_SETFL, O_NONBLOCK);
    // Written in pieces while the copy reads, then closed: the copy ends at the pipe's end.
    std::thread writer([&] {
      for (size_t at = 0; at < c.input.size(); at += 70000) {
        const std::string_view piece = std::string_view(c.input).substr(at, 70000);
        for (size_t put = 0; put < piece.size();) {
          const ssize_t wrote = write(ends[1], piece.data() + put, piece.size() - put);
          if (wrote <= 0) break;
          put += static_cast<size_t>(wrote);
        }
      }
      close(ends[1]);
    });
    std::unique_ptr<File> copy = files.CopyIntoMemory(ends[0], "standard input");
    writer.join();
    close(ends[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "standard input");
    EXPECT_EQ(copy->Position(), 0u);
    EXPECT_EQ(copy->Size(), c.input.size());
    EXPECT_EQ(copy->SizeAtOpen(), c.input.size());
    EXPECT_EQ(Rest(*copy), c.input);
    // Read again from the start, as an import reads a file whose format it finds first.
    copy->Seek(0);
    EXPECT_EQ(Rest(*copy), c.input);
  }
}

TEST(MemoryCopyTest, ADescriptorThatCannotBeReadIsTheReadsError) {
  testing::ScratchDirectory scratch;
  FileSystem files(HostPath(scratch.path().string()));
  const struct {
    const char* name;
    int descriptor;
    std::string cause;
  } cases[] = {
      {"a directory", open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY), "Is a directory"},
      {"closed", -1, "Bad file descriptor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      files.CopyIntoMemory(c.descriptor, "standard input");
      ADD_FAILURE() << "copied";
    } catch (const IoError& error) {
      EXPECT_EQ(error.Report(), "I/O error 100: read failed on standard input: " + c.cause);
    }
    if (c.descriptor >= 0) close(c.descriptor);
  }
}

}  // namespace
}  // namespace quipster
