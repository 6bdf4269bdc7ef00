// The machine's floor for a compile: reads a file and writes two new files of given sizes, in
// large blocks, with nothing else. tools/bench runs it on the same bytes as the compile.
// Usage: bench_floor SOURCE OUT1 SIZE1 OUT2 SIZE2
//
// And the floor for an import, which must make its new files beside the old ones and put them in
// place whole: reads each IN whole, writes each OUT's new version (OUT.floor-new) of SIZE bytes,
// with --sync forces them to the disk (as the import into a database that holds taglines must:
// the old use counts are in no other file; sent on their way to it as they are written, as the
// import sends its files), then renames each over OUT.
// Usage: bench_floor --replace [--sync] IN... -- OUT SIZE [OUT SIZE]...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlock = 1 << 20;
char g_buffer[kBlock];

bool ReadFile(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (read(fd, g_buffer, kBlock) > 0) {
  }
  return close(fd) == 0;
}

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

// The same for a file that is to be forced to the disk: sent on its way there every 32 MB as it
// is written, as the import does, and left open for the fsync once everything is written.
// Its room on the disk is set aside at once, as the import sets aside its compiled files'.
int WriteFileToSync(const char* path, long long size) {
  constexpr long long kWriteOutStep = 32 << 20;
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  static_cast<void>(fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size));
  long long since = 0;
  while (size > 0) {
    size_t n = size < static_cast<long long>(kBlock) ? static_cast<size_t>(size) : kBlock;
    ssize_t written = write(fd, g_buffer, n);
    if (written <= 0) return -1;
    size -= written;
    since += written;
    if (since >= kWriteOutStep) {
      sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      since = 0;
    }
  }
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  return fd;
}

int Replace(int argc, char** argv) {
  int at = 2;
  bool sync = false;
  if (at < argc && std::strcmp(argv[at], "--sync") == 0) {
    sync = true;
    ++at;
  }
  for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
    if (!ReadFile(argv[at])) return 1;
  }
  if (at == argc || (argc - at - 1) % 2 != 0) return 2;
  std::memset(g_buffer, ' ', kBlock);
  std::vector<std::string> outs;
  std::vector<int> to_sync;
  for (++at; at < argc; at += 2) {
    outs.push_back(argv[at]);
    const std::string name = outs.back() + ".floor-new";
    const long long size = std::atoll(argv[at + 1]);
    if (!sync) {
      if (!WriteFile(name.c_str(), size)) return 1;
      continue;
    }
    const int fd = WriteFileToSync(name.c_str(), size);
    if (fd < 0) return 1;
    to_sync.push_back(fd);
  }
  for (int fd : to_sync) {
    if (fsync(fd) != 0 || close(fd) != 0) return 1;
  }
  for (const std::string& out : outs) {
    if (std::rename((out + ".floor-new").c_str(), out.c_str()) != 0) return 1;
  }
  if (sync) {
    // The directory too, as a durable replacement must.
    const std::string& first = outs.front();
    const size_t slash = first.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : first.substr(0, slash + 1);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) return 1;
    close(fd);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--replace") == 0) {
    const int result = Replace(argc, argv);
    if (result == 2) {
      std::fprintf(stderr,
                   "usage: bench_floor --replace [--sync] IN... -- OUT SIZE [OUT SIZE]...\n");
    }
    return result;
  }
  if (argc != 6) {
    std::fprintf(stderr, "usage: bench_floor SOURCE OUT1 SIZE1 OUT2 SIZE2\n");
    return 2;
  }
  if (!ReadFile(argv[1])) return 1;
  std::memset(g_buffer, ' ', kBlock);
  if (!WriteFile(argv[2], std::atoll(argv[3])) || !WriteFile(argv[4], std::atoll(argv[5]))) {
    return 1;
  }
  return 0;
}
