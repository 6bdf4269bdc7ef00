// Private files beside another: copies of a file that must not be readable by more users than
// the file itself, nor be blocked or redirected by what others put in its directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/commit_record.h"
#include "platform/directory_listings.h"
#include "platform/files.h"
#include "platform/host_files.h"
#include "platform/unfinished_copies.h"

namespace quipster {
namespace {

// A name already taken is tried again with another number; any other refusal gives up at
// once.
constexpr int kMaxNameAttempts = 100;

}  // namespace

std::unique_ptr<File> FileSystem::CreatePrivateBeside(std::string_view beside,
                                                      std::string_view stem, HostPath* host_path,
                                                      std::string* cause) {
  const HostPath target = HostPathOf(beside);
  const HostPath dir = DirectoryOfHostPath(target);
  struct stat st;
  const mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 0666) : 0600;
  if (InjectFault(FaultKind::kOpen)) {
    if (cause) *cause = AbsoluteHostPath(dir).str() + ": " + std::strerror(plan_.error);
    return nullptr;
  }
  // Held while the name is made and, for a file without one, removed again: a termination
  // signal in between would leave it behind. A caller keeping the name sees to it itself.
  TerminationSignalsHeld held;
  int fd = -1;
  int host_errno = 0;
  HostPath name;
  for (int attempt = 0; attempt < kMaxNameAttempts && fd < 0; ++attempt) {
    char number[16];
    snprintf(number, sizeof number, ".%08x.tmp", static_cast<unsigned>(RandomNameNumber(attempt)));
    name = JoinHost(dir, "." + std::string(stem) + number);
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    host_errno = errno;
    if (fd < 0 && host_errno != EEXIST) break;
  }
  if (fd < 0) {
    if (cause) *cause = AbsoluteHostPath(name).str() + ": " + std::strerror(host_errno);
    return nullptr;
  }
  if (host_path) {
    *host_path = name;
    NoteDirectoryEntryAdded(dir, name.str().substr(dir.str().size()));
  } else {
    ::unlink(name.c_str());
    NoteDirectoryChange();
  }
  return std::unique_ptr<File>(new File(this, fd, name.str()));
}

void FileSystem::NarrowPermissions(File& file, std::string_view like) {
  struct stat own, theirs;
  if (stat(HostPathOf(like).c_str(), &theirs) != 0 || fstat(file.fd_, &own) != 0) return;
  const mode_t narrowed = own.st_mode & 07777 & ~(0666 & ~theirs.st_mode);
  if (narrowed != (own.st_mode & 07777)) fchmod(file.fd_, narrowed);
}

}  // namespace quipster
