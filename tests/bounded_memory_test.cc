// The real program under a memory limit, on files of 150 MB without a line end: the source text
// is refused as soon as its line passes 80 characters, and the message is carried through in
// pieces. Memory stays flat whatever the input, so the limit is far below the size of the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/tagging_test_fixture.h"
#include "tests/support/test_program.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUIPSTER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIPSTER_ASAN 1
#endif
#endif

namespace quipster::testing {
namespace {

constexpr uint64_t kFileBytes = 150'000'000;
// The address space the run may take: a few buffers and the program itself. AddressSanitizer
// reserves terabytes of address space for itself; there no single allocation may pass a limit
// instead, which a line held whole would.
constexpr rlim_t kAddressLimit = 48 << 20;
#ifdef QUIPSTER_ASAN
constexpr const char* kAllocationLimit = ":max_allocation_size_mb=16:allocator_may_return_null=1";
#endif

struct Finished {
  int exit_code;
  std::string screen;  // what it left on standard error
};

// Runs the program in `directory` without a terminal, under the memory limit.
Finished RunLimited(const ScratchDirectory& scratch, std::vector<std::string> arguments) {
  std::vector<std::string> words = {QUIPSTER_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string directory = scratch.path().string();
  const std::string log = directory + ".err";
#ifdef QUIPSTER_ASAN
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options = std::string(asan ? asan : "") + kAllocationLimit;
#endif
  pid_t pid = fork();
  if (pid == 0) {
#ifdef QUIPSTER_ASAN
    setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
#else
    const rlimit limit{kAddressLimit, kAddressLimit};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
#endif
    int null = open("/dev/null", O_RDWR);
    int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (chdir(directory.c_str()) != 0 || null < 0 || err < 0) _exit(126);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  std::ifstream in(log);
  std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(log);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), screen};
}

// Writes `bytes` bytes of `c` and then `tail`, a block at a time.
void WriteLong(const ScratchDirectory& scratch, const std::string& name, char c,
               const std::string& tail) {
  std::FILE* out = std::fopen((scratch.path() / name).c_str(), "wb");
  ASSERT_NE(out, nullptr);
  const std::string block(1 << 20, c);
  for (uint64_t written = 0; written < kFileBytes; written += block.size()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), kFileBytes - written));
    ASSERT_EQ(std::fwrite(block.data(), 1, n, out), n);
  }
  ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), out), tail.size());
  ASSERT_EQ(std::fclose(out), 0);
}

// True when the file holds kFileBytes bytes of `c` and then exactly `tail`, read a block at a
// time.
bool HoldsLong(const ScratchDirectory& scratch, const std::string& name, char c,
               const std::string& tail) {
  std::ifstream in(scratch.path() / name, std::ios::binary);
  std::vector<char> block(1 << 20);
  for (uint64_t read = 0; read < kFileBytes; read += block.size()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), kFileBytes - read));
    if (!in.read(block.data(), static_cast<std::streamsize>(n))) return false;
    for (size_t i = 0; i < n; ++i) {
      if (block[i] != c) return false;
    }
  }
  std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return rest == tail;
}

class BoundedMemory : public ::testing::Test {
 protected:
  BoundedMemory() : files(HostPath(scratch.path().string())) {}
  ScratchDirectory scratch;
  FileSystem files;
};

TEST_F(BoundedMemory, SourceLineWithoutEnd) {
  WriteLong(scratch, "Test1.txt", 'w', "");
  const Finished run = RunLimited(scratch, {"/O", "/N"});
  EXPECT_EQ(run.exit_code, 9) << run.screen;
  EXPECT_NE(run.screen.find("Error in Source (Text) File - Line too long."), std::string::npos)
      << run.screen;
  EXPECT_FALSE(scratch.Exists("Test1.idx")) << "nothing compiled";
}

// The same in LF: a line end the reader did not know would make one line of the whole text.
TEST_F(BoundedMemory, SourceLfLineTooLong) {
  WriteLong(scratch, "Test1.txt", 'w', "\n\n");
  const Finished run = RunLimited(scratch, {"/O", "/N"});
  EXPECT_EQ(run.exit_code, 9) << run.screen;
  EXPECT_NE(run.screen.find("Error in Source (Text) File - Line too long."), std::string::npos);
}

TEST_F(BoundedMemory, MessageLineWithoutEnd) {
  WriteDatabase(scratch, files, "Test1", {{{"Small is beautiful"}, 0}});
  WriteLong(scratch, "GOLDED.MSG", 'm', "");
  const Finished run = RunLimited(scratch, {"/N"});
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_TRUE(HoldsLong(scratch, "GOLDED.MSG", 'm', "\r\n|_| Small is beautiful\r\n"));
  EXPECT_EQ(UseCounts(files, "Test1"), std::vector<int32_t>{1});
  EXPECT_FALSE(scratch.Exists("Quipster.Tmp"));
}

TEST_F(BoundedMemory, MessageLfLongLine) {
  WriteDatabase(scratch, files, "Test1", {{{"Small is beautiful"}, 0}});
  WriteLong(scratch, "GOLDED.MSG", 'm', "\n---\n");
  const Finished run = RunLimited(scratch, {"/N"});
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_TRUE(
      HoldsLong(scratch, "GOLDED.MSG", 'm', "\n|_| Small is beautiful\n--- Quipster 1.02\n"));
}

}  // namespace
}  // namespace quipster::testing
