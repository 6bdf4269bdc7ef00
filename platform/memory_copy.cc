// A descriptor's whole input copied into a file held in memory (memfd), for the readers that
// need a regular file of a known size where the input is a pipe or a terminal.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/files.h"

namespace quipster {
namespace {

constexpr size_t kBlock = size_t{1} << 16;

}  // namespace

std::unique_ptr<File> FileSystem::CopyIntoMemory(int descriptor, const std::string& name) {
  // A closed descriptor is refused before the copy is made, which would be given its number and
  // read as if it were the input.
  if (fcntl(descriptor, F_GETFD) < 0)
    throw IoError(kIoReadPastEnd, "read", name, std::strerror(errno));
  const int copy = memfd_create("quipster-input", MFD_CLOEXEC);
  if (copy < 0) {
    throw IoError(ErrorCode(errno), "copy", name,
                  std::string("no file in memory for it: ") + std::strerror(errno));
  }
  // Held from here on, so that the copy is closed whatever fails below.
  std::unique_ptr<File> file(new File(this, copy, name));
  std::unique_ptr<char[]> block(new char[kBlock]);
  uint64_t size = 0;
  for (;;) {
    const ssize_t got = ::read(descriptor, block.get(), kBlock);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // A descriptor left without blocking by whoever started the run: waited on instead.
      if (errno == EAGAIN) {
        pollfd wait = {descriptor, POLLIN, 0};
        if (::poll(&wait, 1, -1) >= 0 || errno == EINTR) continue;
      }
      throw IoError(kIoReadPastEnd, "read", name, std::strerror(errno));
    }
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = ::write(copy, block.get() + put, static_cast<size_t>(got - put));
      if (wrote < 0) {
        if (errno == EINTR) continue;
        throw IoError(ErrorCode(errno), "copy", name,
                      std::string("the memory cannot hold it: ") + std::strerror(errno));
      }
      put += wrote;
    }
    size += static_cast<uint64_t>(got);
  }
  if (::lseek(copy, 0, SEEK_SET) != 0) {
    throw IoError(kIoReadPastEnd, "copy", name, std::strerror(errno));
  }
  file->size_at_open_ = size;
  return file;
}

}  // namespace quipster
