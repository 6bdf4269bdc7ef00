// Whole-file replacement: the unfinished copy beside the target, its lock and the rename into
// place.
#include "platform/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/abandoned_copies.h"
#include "platform/directory_listings.h"
#include "platform/files.h"
#include "platform/host_files.h"
#include "platform/host_random.h"
#include "platform/unfinished_copies.h"

namespace quipster {

// From getrandom, not std::random_device, whose set-up asks the processor which random sources
// it has: a question a virtual machine answers slowly, and every run that writes a file paid
// it. Where getrandom has nothing to give, the clock and the process number, with the attempt
// mixed in, still make a name that a retry with O_EXCL can live with.
uint32_t RandomNameNumber(int attempt) {
  return HostRandomNumber() ^ (static_cast<uint32_t>(attempt) * 0x9E3779B9u);
}

std::unique_ptr<FileReplacement> FileSystem::BeginReplace(std::string_view path, int* error,
                                                          std::string* cause) {
  // The name's case-blind match and the old copies beside it come from one listing.
  ListingScope listings;
  std::string target = HostPathOf(path).str();
  // Replace what a symbolic link points at, so the link itself survives.
  char resolved[PATH_MAX];
  struct stat lst;
  if (lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    if (realpath(target.c_str(), resolved) != nullptr) {
      target = resolved;
    } else if (lst.st_uid == geteuid()) {
      // A link of the user's own to a file not made yet: the new file is made where the link
      // leads. (Another's link, as one planted in a shared directory, is not followed there.)
      ssize_t length = readlink(target.c_str(), resolved, sizeof resolved - 1);
      if (length > 0) {
        std::string to(resolved, static_cast<size_t>(length));
        size_t slash = target.rfind('/');
        if (to[0] != '/' && slash != std::string::npos) to = target.substr(0, slash + 1) + to;
        target = to;
      }
    }
  }
  if (InjectFault(FaultKind::kOpen)) {
    if (error) *error = ErrorCode(plan_.error);
    if (cause) *cause = std::strerror(plan_.error);
    return nullptr;
  }
  struct stat st;
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // Renaming over a directory, a FIFO or a device would put a file in its place.
    if (error) *error = kIoAccessDenied;
    if (cause) *cause = "not a regular file";
    return nullptr;
  }
  size_t slash = target.rfind('/');
  // A bare name is in the working directory: the copy's name is a bare name too.
  const HostPath dir(slash == std::string::npos ? "" : target.substr(0, slash + 1));
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  RemoveAbandonedCopies(dir, [&](std::string_view copied) { return copied == base; });
  // Held until the FileReplacement returned below has noted the copy.
  TerminationSignalsHeld held;
  int fd = -1;
  HostPath temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[16];
    snprintf(suffix, sizeof suffix, ".%08x~", static_cast<unsigned>(RandomNameNumber(attempt)));
    temp = JoinHost(dir, "." + base + suffix);
    // No permissions until it is locked: see below.
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd >= 0) NoteDirectoryEntryAdded(dir, temp.str().substr(dir.str().size()));
  if (fd < 0) {
    int host_errno = errno;
    if (error) *error = OpenErrorCode(temp, host_errno);
    if (cause)
      *cause =
          std::string("its new version cannot be made beside it: ") + std::strerror(host_errno);
    return nullptr;
  }
  // Locked until the rename is done, through a second descriptor that outlives the file's own.
  // Only then does it get its permissions: a copy that has some and is not locked belongs to a
  // run that is gone, and the next run may remove it at once.
  flock(fd, LOCK_EX | LOCK_NB);
  int lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  // The new version keeps the old one's permissions; a new file gets the usual ones.
  mode_t mode = 0666;
  if (exists) {
    mode = st.st_mode & 07777;
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not owner: keep our own ownership; the rename still replaces the file.
    }
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  fchmod(fd, mode);
  auto file = std::unique_ptr<File>(new File(this, fd, std::string(path)));
  return std::unique_ptr<FileReplacement>(
      new FileReplacement(this, std::move(file), lock_fd, std::move(temp),
                          HostPath(std::move(target)), std::string(path)));
}

FileReplacement::FileReplacement(FileSystem* fs, std::unique_ptr<File> file, int lock_fd,
                                 HostPath temp_host, HostPath target_host, std::string target_name)
    : fs_(fs),
      file_(std::move(file)),
      lock_fd_(lock_fd),
      temp_host_(std::move(temp_host)),
      target_host_(std::move(target_host)),
      target_name_(std::move(target_name)),
      signal_entry_(NoteUnfinishedCopy(temp_host_)) {}

FileReplacement::~FileReplacement() {
  if (!committed_ && !handed_over_) {
    file_.reset();
    ::unlink(temp_host_.c_str());
  }
  ForgetUnfinishedCopy(signal_entry_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void FileReplacement::Finish(Durability durability) {
  if (durability != Durability::kNone) file_->Sync();
  file_->Close();
}

void FileReplacement::PutInPlace() {
  if (fs_->InjectFault(FaultKind::kRename)) {
    throw IoError(kIoWriteFailed, "rename", target_name_, std::strerror(fs_->FaultError()));
  }
  if (::rename(temp_host_.c_str(), target_host_.c_str()) != 0) {
    throw IoError(FileSystem::ErrorCode(errno), "rename", target_name_, std::strerror(errno));
  }
  committed_ = true;
  ForgetUnfinishedCopy(signal_entry_);
  signal_entry_ = -1;
  if (lock_fd_ >= 0 && !keep_lock_) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
}

void FileReplacement::HandOver() {
  handed_over_ = true;
  ForgetUnfinishedCopy(signal_entry_);
  signal_entry_ = -1;
}

void FileReplacement::Commit(Durability durability) {
  Finish(durability);
  PutInPlace();
  if (durability != Durability::kFull) return;
  size_t slash = target_host_.str().rfind('/');
  std::string dir = slash == std::string::npos ? "." : target_host_.str().substr(0, slash + 1);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

bool FileReplacement::RemoveOld(int* error) {
  if (fs_->InjectFault(FaultKind::kDelete)) {
    if (error) *error = FileSystem::ErrorCode(fs_->FaultError());
    return false;
  }
  if (::unlink(target_host_.c_str()) != 0 && errno != ENOENT) {
    if (error) *error = FileSystem::ErrorCode(errno);
    return false;
  }
  return true;
}

void FileReplacement::StartWriteBack() {
  file_->FlushWrites();
  // Write-out only, no wait and no error check: a write error stays for Commit's fsync to report.
  ::sync_file_range(file_->fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void FileReplacement::CopyFrom(File& source) {
  File& target = *file_;
  target.FlushWrites();
  source.FlushWrites();
  loff_t in = 0;
  loff_t out = static_cast<loff_t>(target.position_);
  bool kernel = true;
  for (;;) {
    if (fs_->InjectFault(FaultKind::kWrite)) {
      target.Fail(kIoWriteFailed, "write", fs_->FaultError());
    }
    ssize_t n = -1;
    if (kernel) n = ::copy_file_range(source.fd_, &in, target.fd_, &out, 1 << 30, 0);
    if (n < 0 && kernel &&
        (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
         errno == EPERM)) {
      kernel = false;  // not across these file systems: through the buffers instead
      continue;
    }
    if (!kernel) {
      char buffer[1 << 16];
      ssize_t got = ::pread(source.fd_, buffer, sizeof buffer, in);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) source.Fail(kIoReadPastEnd, "read", errno);
      for (ssize_t done = 0; done < got;) {
        ssize_t put = ::pwrite(target.fd_, buffer + done, static_cast<size_t>(got - done), out);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) target.Fail(kIoWriteFailed, "write", errno);
        done += put;
        out += put;
      }
      in += got;
      n = got;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) target.Fail(kIoWriteFailed, "copy", errno);
    if (n == 0) break;
  }
  target.position_ = static_cast<uint64_t>(out);
}

DosPath FileReplacement::CopyName() const {
  // Made absolute and rooted in the program's syntax, the copy's host path resolves to itself.
  return DosSpelling(fs_->AbsoluteHostPath(temp_host_));
}

}  // namespace quipster
