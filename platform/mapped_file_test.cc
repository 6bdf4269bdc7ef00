// A mapped file reads as the file's bytes with zeros behind them, and a file cut short while it
// is mapped is reported instead of killing the process.
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_program.h"

namespace quipster {
namespace {

class MappedFileTest : public ::testing::Test {
 protected:
  // The file `name` with `bytes`, open for reading.
  int OpenWith(const std::string& name, const std::string& bytes) {
    scratch.WriteFile(name, bytes);
    int fd = ::open((scratch.path() / name).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    return fd;
  }
  ~MappedFileTest() override {
    for (int fd : fds_) ::close(fd);
  }

  testing::ScratchDirectory scratch;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));

 private:
  std::vector<int> fds_;
};

std::string Text(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

TEST_F(MappedFileTest, HoldsTheFileAndZerosBehindIt) {
  // Sizes around a page's end: the slack falls inside the file's last page or on a page of its own.
  for (size_t size : {size_t{1}, page - 97, page - 96, page - 1, page, page + 1, 3 * page + 5}) {
    SCOPED_TRACE(size);
    const std::string text = Text(size);
    std::unique_ptr<MappedFile> mapped = MappedFile::Map(OpenWith("t.txt", text), size, 96);
    ASSERT_NE(mapped, nullptr);
    ASSERT_EQ(mapped->size(), size);
    EXPECT_EQ(std::string(mapped->data(), size), text);
    size_t nonzero = 0;
    for (size_t i = 0; i < 96; ++i) nonzero += mapped->data()[size + i] != 0;
    EXPECT_EQ(nonzero, 0u);
    EXPECT_FALSE(mapped->Lost());
  }
}

TEST_F(MappedFileTest, OneAtATime) {
  const int fd = OpenWith("t.txt", Text(100));
  EXPECT_EQ(MappedFile::Map(fd, 0, 96), nullptr) << "nothing to map";
  {
    std::unique_ptr<MappedFile> first = MappedFile::Map(fd, 100, 96);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MappedFile::Map(fd, 100, 96), nullptr) << "a second while the first is alive";
  }
  EXPECT_NE(MappedFile::Map(fd, 100, 96), nullptr) << "the first is gone";
}

TEST_F(MappedFileTest, AFileCutShortWhileMappedReadsAsZerosAndIsReported) {
  const size_t size = 4 * page;
  const std::string text = Text(size);
  const int fd = OpenWith("t.txt", text);
  std::unique_ptr<MappedFile> mapped = MappedFile::Map(fd, size, 96);
  ASSERT_NE(mapped, nullptr);
  // Another program cuts the file inside its second page.
  ASSERT_EQ(::truncate((scratch.path() / "t.txt").c_str(), static_cast<off_t>(page + 10)), 0);
  // Every byte can still be read: what the file keeps, and zeros from the first lost page on.
  std::string seen(mapped->data(), size);
  EXPECT_TRUE(mapped->Lost());
  EXPECT_EQ(seen.substr(0, page + 10), text.substr(0, page + 10));
  EXPECT_EQ(seen.find_first_not_of('\0', 2 * page), std::string::npos);
  mapped.reset();
  // The next mapping starts afresh.
  mapped = MappedFile::Map(OpenWith("u.txt", text), size, 96);
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(std::string(mapped->data(), size), text);
  EXPECT_FALSE(mapped->Lost());
}

sigjmp_buf bus_escape;
volatile sig_atomic_t bus_errors = 0;
void CountBusError(int) {
  bus_errors = bus_errors + 1;
  siglongjmp(bus_escape, 1);
}

TEST_F(MappedFileTest, OtherBusErrorsGoToTheHandlerBefore) {
  struct sigaction counting = {}, before;
  counting.sa_handler = CountBusError;
  sigemptyset(&counting.sa_mask);
  ASSERT_EQ(::sigaction(SIGBUS, &counting, &before), 0);
  bus_errors = 0;
  {
    std::unique_ptr<MappedFile> mapped = MappedFile::Map(OpenWith("t.txt", Text(page)), page, 96);
    ASSERT_NE(mapped, nullptr);
    // A mapping of its own, cut short: its fault is not the guarded file's.
    const int other = OpenWith("other.txt", Text(2 * page));
    void* area = ::mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE, other, 0);
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(::truncate((scratch.path() / "other.txt").c_str(), 0), 0);
    if (sigsetjmp(bus_escape, 1) == 0) {
      volatile char c = static_cast<const char*>(area)[page];
      static_cast<void>(c);
    }
    EXPECT_EQ(bus_errors, 1);
    EXPECT_FALSE(mapped->Lost());
    ::munmap(area, 2 * page);
  }
  struct sigaction after;
  ASSERT_EQ(::sigaction(SIGBUS, &before, &after), 0);
  EXPECT_EQ(after.sa_handler, CountBusError) << "the handler before is back";
}

}  // namespace
}  // namespace quipster
