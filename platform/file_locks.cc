// Locks on directories and open files, held with flock until their descriptor is closed.
#include "platform/file_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/commit_record.h"
#include "platform/files.h"

namespace quipster {

std::unique_ptr<DirectoryLock> FileSystem::LockDirectory(std::string_view directory) {
  const HostPath host = HostPathOf(directory);
  int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return nullptr;
    }
  }
  auto lock = std::unique_ptr<DirectoryLock>(new DirectoryLock(fd));
  // Whoever takes the lock is about to read or change the databases there: a commit a killed
  // run left is completed first, and what killed runs left of their copies goes.
  CompleteInterruptedCommits(host);
  return lock;
}

DirectoryLock::~DirectoryLock() { ::close(fd_); }

void File::LockExclusive() {
  FlushWrites();
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) Fail(kIoAccessDenied, "lock", errno);
  }
}

}  // namespace quipster
