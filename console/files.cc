// The host side of the file layer: POSIX descriptors, case-blind path resolution, and the
// rename-into-place replacement.
#include "console/files.h"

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
#include <ctime>
#include <random>

namespace quipster {
namespace {

// One buffer of 64 KB per open file, made on first use, serves as read-ahead or as pending writes.
// It is also the size from which a read bypasses the buffer.
constexpr size_t kBufferSize = 1 << 16;

// Folds ASCII letters only, whatever the locale, so the bytes of UTF-8 names compare exactly as
// they are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Finds the entry of `dir` that `name` stands for: the exact name when it exists, else the
// first (in case-blind order, then byte order) that matches without regard to case, else `name`.
std::string ResolveComponent(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  struct stat st;
  std::string exact = JoinHost(dir, name);
  // lstat does not follow links, so even a link that points nowhere counts as the exact name.
  if (lstat(exact.c_str(), &st) == 0) return name;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return name;
  std::string best;
  bool found = false;
  while (dirent* e = readdir(d)) {
    std::string_view entry = e->d_name;
    if (!EqualNoCase(entry, name)) continue;
    // readdir gives entries in no fixed order, so the smallest match is kept to make the choice
    // repeatable. With both "TEST1.TXT" and "Test1.txt" present and "test1.txt" asked for, the
    // first wins because 'E' sorts before 'e'.
    if (!found || entry < best) best = entry;
    found = true;
  }
  closedir(d);
  return found ? best : name;
}

// An unfinished copy untouched for this long, and not locked, belongs to no running
// replacement. (The lock is taken right after the copy is made; the age covers that moment.)
constexpr int64_t kAbandonedSeconds = 10;

// The base must match in exact case. For the 9 characters of "Test1.txt" a copy's name has 20: the
// second dot is at index 10, the hex digits at 11 to 18 and the tilde at 19.
bool IsCopyName(std::string_view name, std::string_view base) {
  // "." + base + "." + 8 hex digits + "~"
  if (name.size() != base.size() + 11 || name[0] != '.' || name.substr(1, base.size()) != base ||
      name[base.size() + 1] != '.' || name.back() != '~') {
    return false;
  }
  return std::all_of(name.begin() + base.size() + 2, name.end() - 1,
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Removes the unfinished copies of `base` that killed runs left in `dir`.
void RemoveAbandonedCopies(const std::string& dir, const std::string& base) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  const time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    if (!IsCopyName(e->d_name, base)) continue;
    std::string path = (dir.empty() || dir.back() == '/' ? dir : dir + "/") + e->d_name;
    // O_NOFOLLOW refuses a symbolic link under a copy's name, and O_NONBLOCK keeps a FIFO there
    // from stalling the sweep. A copy that cannot be opened is simply left.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // The lock is tried only after type, owner and age have passed. A running replacement holds
    // its lock throughout, so its copy survives however long it has gone untouched.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        now - st.st_mtime >= kAbandonedSeconds && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  closedir(d);
}

// The host reports a missing directory on the way to a file as a missing file; the run-time
// numbers tell the two apart.
int OpenErrorCode(const std::string& host, int host_errno) {
  // For "/data/x/Test1.txt" the part up to the last slash, "/data/x/", is checked. If that is no
  // directory the result is kIoPathNotFound, otherwise ENOENT becomes kIoFileNotFound as usual.
  if (host_errno == ENOENT) {
    size_t slash = host.rfind('/');
    std::string dir = slash == std::string::npos ? "." : host.substr(0, slash + 1);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kIoPathNotFound;
  }
  return FileSystem::ErrorCode(host_errno);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Errors

IoError::IoError(int code, std::string operation, std::string file, std::string cause)
    : std::runtime_error(operation + " failed on " + file + ": " + cause),
      code_(code),
      operation_(std::move(operation)),
      file_(std::move(file)),
      cause_(std::move(cause)) {}

std::string IoError::Report() const {
  return "I/O error " + std::to_string(code_) + ": " + operation_ + " failed on " + file_ + ": " +
         cause_;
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
      // Every errno not listed above lands here, so EACCES and EIO give the same code.
      return kIoAccessDenied;
  }
}

// ---------------------------------------------------------------------------------------------
// Names

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool LessNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = Lower(a[i]), y = Lower(b[i]);
    // Compared as unsigned, so bytes from 128 up sort after ASCII whether or not char is signed.
    // When one name is the start of the other, the shorter sorts first.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

// The whole name must match, '?' standing for one character and '*' for any run, also an empty
// one. With "*.IDX" and "a.b.idx", the first dot matches but 'I' fails on 'b'; the star then takes
// in more characters until the second dot, and the rest matches.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Iterative glob with one backtrack point for the last '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // Lets the last star swallow one more character and tries again from there. Earlier stars
      // need no second try, since a later star can take up whatever they would have.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// ---------------------------------------------------------------------------------------------
// FileSystem

FileSystem::FileSystem(std::string host_directory) : host_directory_(std::move(host_directory)) {}

std::string FileSystem::HostWorkingDirectory() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return "/";
  return buf;
}

// Gives the host directory in the program's syntax: "/data/db" becomes "C:\data\db", which
// HostPath leads back to the same directory.
std::string FileSystem::CurrentDirectory() const {
  std::string dos = "C:";
  dos += host_directory_;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

// Each component is resolved against the path built so far, so case is ignored at every level:
// "C:\DATA\test1.txt" can become "/data/Test1.txt". A component that does not exist is kept as
// given, which lets new files be named. Without a leading backslash, even after a drive letter,
// the path starts at host_directory_.
std::string FileSystem::HostPath(std::string_view path) const {
  std::string_view rest = path;
  bool rooted = false;
  if (rest.size() >= 2 && rest[1] == ':') {
    rest.remove_prefix(2);  // every drive letter is the one host file system
  }
  if (!rest.empty() && rest[0] == '\\') rooted = true;
  std::string host = rooted ? "/" : host_directory_;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    // Doubled or trailing backslashes give empty components, which are skipped. An empty path
    // therefore yields the starting directory itself.
    if (end > start) {
      std::string component(rest.substr(start, end - start));
      host = JoinHost(host, ResolveComponent(host, component));
    }
    start = end + 1;
  }
  return host.empty() ? "/" : host;
}

// The counts start again from zero, so a countdown is measured from this call and not from the
// file system's creation.
void FileSystem::SetFaultPlan(const FaultPlan& plan) {
  plan_ = plan;
  std::fill(std::begin(counts_), std::end(counts_), 0);
}

int FileSystem::OperationCount(FaultKind kind) const { return counts_[static_cast<int>(kind)]; }

// Operations are counted even when no fault is planned, so a test can learn from OperationCount
// how many steps there are to fail. With a countdown of 3, only the third operation of the kind
// fails, or the third and all later ones when sticky.
bool FileSystem::InjectFault(FaultKind kind) {
  int count = ++counts_[static_cast<int>(kind)];
  if (plan_.countdown <= 0 || plan_.kind != kind) return false;
  return plan_.sticky ? count >= plan_.countdown : count == plan_.countdown;
}

// Failure gives a null pointer, with the code in *error if the caller passed one. Later failures
// on the opened File are thrown as IoError instead.
std::unique_ptr<File> FileSystem::Open(std::string_view path, OpenMode mode, int* error) {
  if (InjectFault(FaultKind::kOpen)) {
    if (error) *error = ErrorCode(plan_.error);
    return nullptr;
  }
  std::string host = HostPath(path);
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
      // O_EXCL makes the open fail when the name is already taken, even by a symbolic link, so
      // this mode cannot empty an existing file.
      flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
  }
  // Not blocking, so a FIFO in a file's place cannot hold the open up; cleared again below.
  int fd = ::open(host.c_str(), flags | O_NONBLOCK, 0666);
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
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::unique_ptr<File>(new File(this, fd, std::string(path)));
}

// The new version is written to a copy in the target's own directory, because rename works only
// within one file system. The target keeps its old content until Commit renames the copy over it;
// dropping the result without Commit removes the copy.
std::unique_ptr<FileReplacement> FileSystem::BeginReplace(std::string_view path, int* error) {
  std::string target = HostPath(path);
  // Replace what a symbolic link points at, so the link itself survives.
  char resolved[PATH_MAX];
  struct stat lst;
  if (lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) &&
      realpath(target.c_str(), resolved) != nullptr) {
    target = resolved;
  }
  if (InjectFault(FaultKind::kOpen)) {
    if (error) *error = ErrorCode(plan_.error);
    return nullptr;
  }
  struct stat st;
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // Renaming over a directory, a FIFO or a device would put a file in its place.
    if (error) *error = kIoAccessDenied;
    return nullptr;
  }
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  RemoveAbandonedCopies(dir, base);
  std::random_device rd;
  int fd = -1;
  std::string temp;
  // Only a name already taken is worth another random suffix, so any other error ends the loop at
  // once. The suffix must keep the form that IsCopyName recognises, or leftovers would never be
  // swept.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[16];
    snprintf(suffix, sizeof suffix, ".%08x~", static_cast<unsigned>(rd()));
    temp = dir + "." + base + suffix;
    // The copy is readable by its owner alone until its final permissions are set below.
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (error) *error = OpenErrorCode(temp, errno);
    return nullptr;
  }
  // The new version keeps the old one's permissions; a new file gets the usual ones.
  mode_t mode = 0666;
  if (exists) {
    mode = st.st_mode & 07777;
    // The owner is changed before fchmod because a change of owner can clear the set-user-ID and
    // set-group-ID bits.
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not owner: keep our own ownership; the rename still replaces the file.
    }
  } else {
    // The mask can be read only by setting it, hence the second call to put it back. fchmod
    // ignores the mask, so it is applied by hand: 0666 with a mask of 022 gives 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  fchmod(fd, mode);
  // Locked until the rename is done, through a second descriptor that outlives the file's own.
  flock(fd, LOCK_EX | LOCK_NB);
  // A duplicated descriptor shares the lock, which lasts until both are closed. Commit can thus
  // close the file before the rename and still hold the lock.
  int lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  auto file = std::unique_ptr<File>(new File(this, fd, std::string(path)));
  return std::unique_ptr<FileReplacement>(
      new FileReplacement(this, std::move(file), lock_fd, temp, target, std::string(path)));
}

// Waits until the lock is free, starting again when a signal interrupts. The lock is on the
// directory itself, so no lock file is left behind, and it lasts as long as the returned object.
// Null means the directory could not be opened or locked.
std::unique_ptr<DirectoryLock> FileSystem::LockDirectory(std::string_view directory) {
  std::string host = directory.empty() ? host_directory_ : HostPath(directory);
  int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return nullptr;
    }
  }
  return std::unique_ptr<DirectoryLock>(new DirectoryLock(fd));
}

// The time is in nanoseconds since the epoch, so 2 seconds and 5 nanoseconds is 2000000005.
std::optional<FileTime> FileSystem::LastWriteTime(std::string_view path) {
  struct stat st;
  if (stat(HostPath(path).c_str(), &st) != 0) return std::nullopt;
  return static_cast<FileTime>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool FileSystem::SetLastWriteTime(std::string_view path, FileTime time) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(time / 1000000000);
  times[0].tv_nsec = static_cast<long>(time % 1000000000);
  // Division rounds toward zero, so a time before the epoch leaves a negative remainder, which
  // utimensat does not accept. A time of -1 gives 0 seconds and -1 nanoseconds, turned here into
  // -1 second and 999999999 nanoseconds.
  if (times[0].tv_nsec < 0) {
    times[0].tv_nsec += 1000000000;
    times[0].tv_sec -= 1;
  }
  times[1] = times[0];
  return utimensat(AT_FDCWD, HostPath(path).c_str(), times, 0) == 0;
}

// Device and inode together tell whether two paths lead to the same file, however they are spelled
// or linked.
std::optional<FileIdentity> FileSystem::Identity(std::string_view path) {
  struct stat st;
  if (stat(HostPath(path).c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool FileSystem::Exists(std::string_view path) {
  struct stat st;
  return stat(HostPath(path).c_str(), &st) == 0;
}

bool FileSystem::Delete(std::string_view path, int* error) {
  if (InjectFault(FaultKind::kDelete)) {
    if (error) *error = ErrorCode(plan_.error);
    return false;
  }
  if (::unlink(HostPath(path).c_str()) != 0) {
    if (error) *error = ErrorCode(errno);
    return false;
  }
  return true;
}

// A directory that cannot be opened gives the same empty list as one without a match.
std::vector<std::string> FileSystem::List(std::string_view directory, std::string_view pattern) {
  std::string host = directory.empty() ? host_directory_ : HostPath(directory);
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
    // LessNoCase ranks names that differ only in case as equal, so byte order decides between them
    // and the list does not depend on the order of readdir.
    if (LessNoCase(a, b)) return true;
    if (LessNoCase(b, a)) return false;
    return a < b;
  });
  return names;
}

// ---------------------------------------------------------------------------------------------
// File

File::File(FileSystem* fs, int fd, std::string name) : fs_(fs), fd_(fd), name_(std::move(name)) {}

File::~File() {
  if (fd_ >= 0) {
    try {
      FlushWrites();
    } catch (const IoError&) {
      // A destructor cannot report; callers that care call Close().
    }
    ::close(fd_);
  }
}

void File::Fail(int code, const char* operation, int error) {
  throw IoError(code, operation, name_, std::strerror(error));
}

char* File::Buffer() {
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  return buffer_.get();
}

// While dirty_ is above zero, the buffer holds that many unwritten bytes belonging at
// buffer_start_, and no read-ahead. pwrite may take only part of them, so the loop goes on from
// what is done. Afterwards the buffer counts as empty.
void File::FlushWrites() {
  if (dirty_ == 0) return;
  size_t done = 0;
  while (done < dirty_) {
    if (fs_->InjectFault(FaultKind::kWrite)) {
      // The pending bytes are dropped before the throw, so that the destructor or a later call
      // does not try the same write again.
      dirty_ = 0;
      valid_ = 0;
      Fail(kIoWriteFailed, "write", fs_->FaultError());
    }
    ssize_t n =
        ::pwrite(fd_, Buffer() + done, dirty_ - done, static_cast<off_t>(buffer_start_ + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      dirty_ = 0;
      valid_ = 0;
      Fail(kIoWriteFailed, "write", e);
    }
    done += static_cast<size_t>(n);
  }
  dirty_ = 0;
  valid_ = 0;
}

// Pending writes go out first, both because reading reuses their buffer and so that the read sees
// them. The result is less than n only at the end of the file.
size_t File::Read(void* data, size_t n) {
  FlushWrites();
  char* out = static_cast<char*>(data);
  size_t total = 0;
  while (total < n) {
    // Serve from the read-ahead when the position lies inside it.
    if (position_ >= buffer_start_ && position_ < buffer_start_ + valid_) {
      size_t offset = static_cast<size_t>(position_ - buffer_start_);
      size_t take = std::min(n - total, valid_ - offset);
      std::memcpy(out + total, Buffer() + offset, take);
      total += take;
      position_ += take;
      continue;
    }
    if (fs_->InjectFault(FaultKind::kRead)) Fail(kIoReadPastEnd, "read", fs_->FaultError());
    // The test is on what is still missing. A request for 70000 bytes with 10000 of them buffered
    // leaves 60000, less than 65536, so the rest goes through the buffer too.
    if (n - total >= kBufferSize) {
      // Large reads go straight to the caller.
      ssize_t got = ::pread(fd_, out + total, n - total, static_cast<off_t>(position_));
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail(kIoReadPastEnd, "read", errno);
      }
      if (got == 0) break;
      total += static_cast<size_t>(got);
      position_ += static_cast<uint64_t>(got);
      continue;
    }
    ssize_t got = ::pread(fd_, Buffer(), kBufferSize, static_cast<off_t>(position_));
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(kIoReadPastEnd, "read", errno);
    }
    buffer_start_ = position_;
    valid_ = static_cast<size_t>(got);
    if (got == 0) break;
  }
  return total;
}

// The position has already moved past whatever was read when this throws.
void File::ReadExact(void* data, size_t n) {
  if (Read(data, n) != n) {
    throw IoError(kIoReadPastEnd, "read", name_, "read past the end of the file");
  }
}

void File::Write(const void* data, size_t n) {
  const char* in = static_cast<const char*>(data);
  // Pending bytes must form one unbroken run, so a write that does not continue it sends the run
  // out first.
  if (dirty_ > 0 && position_ != buffer_start_ + dirty_) FlushWrites();
  if (dirty_ == 0) {
    // The buffer is about to be overwritten, so any read-ahead in it is given up.
    valid_ = 0;
    buffer_start_ = position_;
  }
  while (n > 0) {
    size_t take = std::min(n, kBufferSize - dirty_);
    std::memcpy(Buffer() + dirty_, in, take);
    dirty_ += take;
    in += take;
    n -= take;
    position_ += take;
    // Emptying a full buffer at once keeps room for at least one byte on the next turn. Writing
    // 70000 bytes from offset 0 sends 65536 and leaves 4464 pending, with buffer_start_ moved to
    // 65536.
    if (dirty_ == kBufferSize) {
      FlushWrites();
      buffer_start_ = position_;
    }
  }
}

// Only the position changes here, since each pread and pwrite names its own offset. Pending writes
// stay buffered when the new position is just where they end.
void File::Seek(uint64_t offset) {
  if (dirty_ > 0 && offset != buffer_start_ + dirty_) FlushWrites();
  position_ = offset;
}

uint64_t File::Size() {
  FlushWrites();
  struct stat st;
  if (fstat(fd_, &st) != 0) Fail(kIoReadPastEnd, "size", errno);
  return static_cast<uint64_t>(st.st_size);
}

// Cuts the file at the current position. Pending writes go out first, or a later flush could
// lengthen the file again.
void File::Truncate() {
  FlushWrites();
  if (fs_->InjectFault(FaultKind::kTruncate)) Fail(kIoWriteFailed, "truncate", fs_->FaultError());
  if (::ftruncate(fd_, static_cast<off_t>(position_)) != 0) Fail(kIoWriteFailed, "truncate", errno);
  // The read-ahead may hold bytes from beyond the cut, so it must not be served any more.
  valid_ = 0;
}

void File::Flush() { FlushWrites(); }

void File::Sync() {
  FlushWrites();
  // fsync gives EINVAL for a file that does not support syncing, which is not counted as a
  // failure.
  if (::fsync(fd_) != 0 && errno != EINVAL) Fail(kIoWriteFailed, "sync", errno);
}

// A second call does nothing. On every path fd_ becomes -1 before an exception leaves, so the
// destructor cannot close a descriptor number that may by then belong to another file.
void File::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  try {
    FlushWrites();
  } catch (...) {
    fd_ = -1;
    ::close(fd);
    throw;
  }
  fd_ = -1;
  if (fs_->InjectFault(FaultKind::kClose)) {
    ::close(fd);
    Fail(kIoWriteFailed, "close", fs_->FaultError());
  }
  // After EINTR Linux has already released the descriptor, so the close is neither repeated nor
  // reported.
  if (::close(fd) != 0 && errno != EINTR) Fail(kIoWriteFailed, "close", errno);
}

void File::LockExclusive() {
  FlushWrites();
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) Fail(kIoAccessDenied, "lock", errno);
  }
}

// Asks the open descriptor, not the name, so the answer stays the same when another file has been
// renamed into this one's place.
FileIdentity File::Identity() {
  struct stat st;
  if (fstat(fd_, &st) != 0) Fail(kIoReadPastEnd, "stat", errno);
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// ---------------------------------------------------------------------------------------------
// Replacement and locks

FileReplacement::FileReplacement(FileSystem* fs, std::unique_ptr<File> file, int lock_fd,
                                 std::string temp_host, std::string target_host,
                                 std::string target_name)
    : fs_(fs),
      file_(std::move(file)),
      lock_fd_(lock_fd),
      temp_host_(std::move(temp_host)),
      target_host_(std::move(target_host)),
      target_name_(std::move(target_name)) {}

FileReplacement::~FileReplacement() {
  if (!committed_) {
    // The file is closed before its copy is unlinked, and the lock is released last, so no sweep
    // can take the copy in between.
    file_.reset();
    ::unlink(temp_host_.c_str());
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

// The order matters: closing sends the last buffered bytes and reports their failure while the
// target is still the old version. If a step up to the rename throws, committed_ stays false and
// the destructor removes the copy.
void FileReplacement::Commit(bool sync) {
  if (sync) file_->Sync();
  file_->Close();
  if (fs_->InjectFault(FaultKind::kRename)) {
    throw IoError(kIoWriteFailed, "rename", target_name_, std::strerror(fs_->FaultError()));
  }
  if (::rename(temp_host_.c_str(), target_host_.c_str()) != 0) {
    throw IoError(FileSystem::ErrorCode(errno), "rename", target_name_, std::strerror(errno));
  }
  // The copy's name no longer exists from here on, so the destructor must not unlink it.
  committed_ = true;
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
  // Make the rename itself durable.
  size_t slash = target_host_.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target_host_.substr(0, slash + 1);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // By now the new version is in place, so a directory that cannot be opened is no reason to
  // report failure.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

std::string FileReplacement::CopyName() const {
  // The copy's host path is absolute; rooted in the program's syntax it resolves to itself.
  std::string name = temp_host_;
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

DirectoryLock::~DirectoryLock() { ::close(fd_); }

}  // namespace quipster
