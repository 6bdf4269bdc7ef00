// The machine's floor for a compile: reads a file and writes two new files of given sizes, in
// large blocks, with nothing else. tools/bench runs it on the same bytes as the compile.
// Usage: bench_floor SOURCE OUT1 SIZE1 OUT2 SIZE2
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kBlock = 1 << 20;
char g_buffer[kBlock];

bool WriteFile(const char* path, long long size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  while (size > 0) {
    size_t n = size < static_cast<long long>(kBlock) ? static_cast<size_t>(size) : kBlock;
    ssize_t written = write(fd, g_buffer, n);
    if (written <= 0) return false;
    size -= written;
  }
  return close(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: bench_floor SOURCE OUT1 SIZE1 OUT2 SIZE2\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  while (read(fd, g_buffer, kBlock) > 0) {
  }
  close(fd);
  std::memset(g_buffer, ' ', kBlock);
  if (!WriteFile(argv[2], std::atoll(argv[3])) || !WriteFile(argv[4], std::atoll(argv[5]))) {
    return 1;
  }
  return 0;
}
