// The host side of the file system: opening files on POSIX descriptors, last-write times,
// identities, deletion and wildcard listings.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/directory_listings.h"
#include "platform/host_files.h"

namespace quipster {

int OpenErrorCode(const HostPath& host_path, int host_errno) {
  if (host_errno == ENOENT) {
    const std::string& host = host_path.str();
    size_t slash = host.rfind('/');
    std::string dir = slash == std::string::npos ? "." : host.substr(0, slash + 1);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kIoPathNotFound;
  }
  return FileSystem::ErrorCode(host_errno);
}

int FileSystem::ErrorCode(int host_errno) {
  switch (host_errno) {
    case ENOENT:
      return kIoFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kIoPathNotFound;
    case EMFILE:
    case ENFILE:
      return kIoTooManyOpenFiles;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return kIoWriteFailed;
    default:
      return kIoAccessDenied;
  }
}

FileSystem::FileSystem(HostPath host_directory)
    : host_directory_(std::move(host_directory)),
      relative_(!host_directory_.empty() && host_directory_ == HostWorkingDirectory()) {}

std::unique_ptr<File> FileSystem::Open(std::string_view path, OpenMode mode, int* error) {
  if (InjectFault(FaultKind::kOpen)) {
    if (error) *error = ErrorCode(plan_.error);
    return nullptr;
  }
  const HostPath host = HostPathOf(path);
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR;
      break;
    case OpenMode::kCreate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kCreateNew:
      flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
  }
  // Not blocking, so a FIFO in a file's place cannot hold the open up; cleared again below.
  int fd = ::open(host.c_str(), flags | O_NONBLOCK, 0666);
  if (fd >= 0 && (flags & O_CREAT)) NoteDirectoryChange();
  if (fd < 0) {
    if (error) *error = OpenErrorCode(host, errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Only a regular file is one: a directory, a FIFO or a device where a file is expected is
    // refused (a device could hand out endless bytes, a FIFO wait forever).
    ::close(fd);
    if (error) *error = kIoAccessDenied;
    return nullptr;
  }
  // The open's flags are known: none of the status flags but O_NONBLOCK was given, so clearing
  // them all clears just that one, without asking for them first.
  fcntl(fd, F_SETFL, 0);
  std::unique_ptr<File> file(new File(this, fd, std::string(path)));
  file->size_at_open_ = static_cast<uint64_t>(st.st_size);
  return file;
}

namespace {

// stat() of a DOS path: the lstat that found its last entry serves unless that is a symbolic
// link (st_nlink is never 0 for an entry found).
bool StatDosPath(const HostPath& base, std::string_view path, struct stat& st, bool relative) {
  const HostPath host = ResolveDosPath(base, path, &st, relative);
  if (st.st_nlink != 0 && !S_ISLNK(st.st_mode)) return true;
  return stat(host.c_str(), &st) == 0;
}

}  // namespace

std::optional<FileTime> FileSystem::LastWriteTime(std::string_view path) {
  struct stat st;
  if (!StatDosPath(host_directory_, path, st, relative_)) return std::nullopt;
  return static_cast<FileTime>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool FileSystem::SetLastWriteTime(std::string_view path, FileTime time) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(time / 1000000000);
  times[0].tv_nsec = static_cast<long>(time % 1000000000);
  if (times[0].tv_nsec < 0) {
    times[0].tv_nsec += 1000000000;
    times[0].tv_sec -= 1;
  }
  times[1] = times[0];
  return utimensat(AT_FDCWD, HostPathOf(path).c_str(), times, 0) == 0;
}

bool FileSystem::MayWrite(std::string_view path, std::string* cause) {
  if (faccessat(AT_FDCWD, HostPathOf(path).c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT) {
    return true;
  }
  if (cause) *cause = std::strerror(errno);
  return false;
}

std::optional<FileIdentity> FileSystem::Identity(std::string_view path) {
  struct stat st;
  if (!StatDosPath(host_directory_, path, st, relative_)) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool FileSystem::Exists(std::string_view path) {
  struct stat st;
  return StatDosPath(host_directory_, path, st, relative_);
}

bool FileSystem::Delete(std::string_view path, int* error) {
  if (InjectFault(FaultKind::kDelete)) {
    if (error) *error = ErrorCode(plan_.error);
    return false;
  }
  if (::unlink(HostPathOf(path).c_str()) != 0) {
    if (error) *error = ErrorCode(errno);
    return false;
  }
  NoteDirectoryChange();
  return true;
}

std::vector<std::string> FileSystem::List(std::string_view directory, std::string_view pattern) {
  const HostPath host = HostPathOf(directory);
  std::vector<std::string> names;
  DIR* d = opendir(host.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (WildcardMatch(pattern, name)) names.emplace_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    if (LessNoCase(a, b)) return true;
    if (LessNoCase(b, a)) return false;
    return a < b;
  });
  return names;
}

}  // namespace quipster
