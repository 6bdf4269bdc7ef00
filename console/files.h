// Files as the program sees them: the original system's paths (drive letter, backslashes, names
// matched without regard to case) mapped onto the host's file system, buffered random-access
// files, last-write times, deletion, wildcard listings, whole-file replacement and locks.
//
// Failures of an operation on an open file throw IoError, which ends the program with the
// input/output error report. Failures to open are returned to the caller, which reports them
// with its own fatal error code. A FaultPlan makes the n-th operation of a kind fail, so tests
// can walk every failure path.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quipster {

// The run-time error numbers used as exit codes for input/output failures.
enum IoErrorCode : int {
  kIoFileNotFound = 2,
  kIoPathNotFound = 3,
  kIoTooManyOpenFiles = 4,
  kIoAccessDenied = 5,
  kIoReadPastEnd = 100,
  kIoWriteFailed = 101,
};

// An input/output failure that no part of the program handles itself.
class IoError : public std::runtime_error {
 public:
  IoError(int code, std::string operation, std::string file, std::string cause);
  int code() const { return code_; }
  const std::string& operation() const { return operation_; }
  const std::string& file() const { return file_; }
  const std::string& cause() const { return cause_; }
  // "I/O error 101: write failed on GOLDED.MSG: No space left on device"
  std::string Report() const;

 private:
  int code_;
  std::string operation_, file_, cause_;
};

enum class FaultKind { kOpen, kRead, kWrite, kRename, kClose, kTruncate, kDelete };

// Counts operations of one kind across a FileSystem; the countdown-th one (from 1) fails, and
// with `sticky` every later one too.
struct FaultPlan {
  FaultKind kind = FaultKind::kOpen;
  int countdown = 0;  // 0: no fault
  bool sticky = false;
  int error = 5;  // errno to fail with (EIO)
};

// Identifies the file behind a path or a handle (device and inode).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class FileSystem;

// A buffered file opened on a host descriptor. Reads and writes may be mixed; the position is
// a byte offset.
class File {
 public:
  ~File();  // closes, ignoring errors; call Close() to see them
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to n bytes; returns how many were read (fewer only at the end of the file).
  size_t Read(void* data, size_t n);
  // Reads exactly n bytes; a short read is the "read past the end" error.
  void ReadExact(void* data, size_t n);
  void Write(const void* data, size_t n);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  void Seek(uint64_t offset);
  uint64_t Position() const { return position_; }
  uint64_t Size();
  // Cuts the file at the current position.
  void Truncate();
  // Writes out the buffer; Sync also makes the data durable.
  void Flush();
  void Sync();
  void Close();
  // Holds an exclusive lock on the whole file (waiting for it) until the file is closed.
  void LockExclusive();
  FileIdentity Identity();

  // The name the program used, for error reports.
  const std::string& Name() const { return name_; }

 private:
  friend class FileSystem;
  friend class FileReplacement;
  File(FileSystem* fs, int fd, std::string name);
  void FlushWrites();
  [[noreturn]] void Fail(int code, const char* operation, int error);

  FileSystem* fs_;
  int fd_;
  std::string name_;
  uint64_t position_ = 0;
  // One buffer, holding either read-ahead (valid_ bytes from buffer_start_) or pending writes
  // (dirty_ bytes from buffer_start_). Allocated at first use and never zero-filled: a small
  // run opens several files and would otherwise spend its time clearing buffers.
  char* Buffer();
  std::unique_ptr<char[]> buffer_;
  uint64_t buffer_start_ = 0;
  size_t valid_ = 0;
  size_t dirty_ = 0;
};

// A complete new version of a file, written beside it and put in its place by Commit(), so a
// failure or a kill leaves the old file or the new one, never a torn one. Without Commit the new
// version is removed again. The unfinished copy is a hidden file ".<name>.<8 hex digits>~" in the
// target's directory, locked for as long as its replacement lives; a copy that a killed run left
// behind is unlocked, and the next replacement of the same file removes it.
class FileReplacement {
 public:
  ~FileReplacement();
  File& file() { return *file_; }
  // Renames the new version over the target (through a symbolic link, onto the link's target).
  // With `sync` the new version is made durable first; files that can be rebuilt from others
  // at any time (the compiled database) skip that wait for the disk. A kill still leaves the
  // old version or the complete new one either way. Throws IoError on failure, leaving the old
  // file as it was.
  void Commit(bool sync = true);
  // The unfinished copy's name as the program names files (rooted, from the host's own
  // path). Other handles may open it by this name while the replacement lives.
  std::string CopyName() const;

 private:
  friend class FileSystem;
  FileReplacement(FileSystem* fs, std::unique_ptr<File> file, int lock_fd, std::string temp_host,
                  std::string target_host, std::string target_name);
  FileSystem* fs_;
  std::unique_ptr<File> file_;
  int lock_fd_;  // a second descriptor of the copy, holding its lock until the rename is done
  std::string temp_host_, target_host_, target_name_;
  bool committed_ = false;
};

// An exclusive lock held until the object is destroyed.
class DirectoryLock {
 public:
  ~DirectoryLock();

 private:
  friend class FileSystem;
  explicit DirectoryLock(int fd) : fd_(fd) {}
  int fd_;
};

// A last-write time at the file system's full precision, in nanoseconds.
using FileTime = int64_t;

enum class OpenMode {
  kRead,       // existing file, reading only
  kReadWrite,  // existing file, reading and writing
  kCreate,     // create, or truncate an existing file; reading and writing
  kCreateNew,  // create a new file, failing if the name exists (never follows a planted link)
};

class FileSystem {
 public:
  // host_directory: the host's absolute working directory, the current directory of drive C:.
  explicit FileSystem(std::string host_directory);
  // The process's working directory.
  static std::string HostWorkingDirectory();

  // "C:" followed by the working directory with '/' turned into '\', e.g. "C:\home\ann".
  std::string CurrentDirectory() const;
  // The host path for a path in the original syntax, each component matched without regard to
  // case against existing entries.
  std::string HostPath(std::string_view path) const;

  // Opens a file; on failure returns null and, when given, the run-time error number.
  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, int* error = nullptr);
  // Starts a replacement of `path` (which need not exist yet). Null on failure.
  std::unique_ptr<FileReplacement> BeginReplace(std::string_view path, int* error = nullptr);
  // Waits for an exclusive lock on a directory (in the original syntax; "" is the current one).
  std::unique_ptr<DirectoryLock> LockDirectory(std::string_view directory);

  std::optional<FileTime> LastWriteTime(std::string_view path);
  // Sets a file's last-write time (and its last-access time to the same); false when it cannot.
  bool SetLastWriteTime(std::string_view path, FileTime time);
  std::optional<FileIdentity> Identity(std::string_view path);
  bool Exists(std::string_view path);
  // Deletes a file; false (and the error number) when it cannot.
  bool Delete(std::string_view path, int* error = nullptr);
  // Names in `directory` (original syntax, "" for the current one) that match a wildcard
  // pattern with * and ?, without regard to case; every kind of entry; sorted without regard to
  // case.
  std::vector<std::string> List(std::string_view directory, std::string_view pattern);

  // Fault injection for tests.
  void SetFaultPlan(const FaultPlan& plan);
  // Operations counted so far, per kind (tests use it to size a countdown walk).
  int OperationCount(FaultKind kind) const;
  // Called before each operation of a kind: true when this one is to fail.
  bool InjectFault(FaultKind kind);
  int FaultError() const { return plan_.error; }

  // The run-time error number for a host errno.
  static int ErrorCode(int host_errno);

 private:
  std::string host_directory_;
  FaultPlan plan_;
  int counts_[7] = {};
};

// True when `name` matches the wildcard pattern (* and ?), ignoring case.
bool WildcardMatch(std::string_view pattern, std::string_view name);
// Compares two names without regard to case (ASCII letters).
bool EqualNoCase(std::string_view a, std::string_view b);
bool LessNoCase(std::string_view a, std::string_view b);

}  // namespace quipster
