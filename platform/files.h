// Files as the program sees them: DOS-style paths (drive letter, backslashes, names matched
// without regard to case) mapped onto the host's file system, buffered random-access
// files, last-write times, deletion, wildcard listings, whole-file replacement and locks.
//
// Failures of an operation on an open file throw IoError, which ends the program with the
// input/output error report. Failures to open are returned to the caller, which reports them
// with its own fatal error code. A FaultPlan makes the n-th operation of a kind fail, so tests
// can walk every failure path.
//
// This is the header the rest of the program includes; the pieces live in their own headers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/buffered_file.h"
#include "platform/dos_paths.h"
#include "platform/fault_plan.h"
#include "platform/file_locks.h"
#include "platform/file_replacement.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace quipster {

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
  explicit FileSystem(HostPath host_directory);
  // The process's working directory; empty when it cannot be read (it was removed, say).
  static HostPath HostWorkingDirectory();

  // "C:" followed by the working directory with '/' turned into '\', e.g. "C:\home\ann".
  DosPath CurrentDirectory() const;
  // The host path for a DOS-style path, each component matched without regard to case against
  // existing entries. When `host_directory` is the process's working directory, a path within
  // it is relative ("." for the directory itself), so that any depth the kernel allows a
  // working directory works; otherwise it is absolute.
  HostPath HostPathOf(std::string_view path) const;
  // The same path absolute, for messages that name a file by its Linux path.
  HostPath LinuxPath(std::string_view path) const;
  // A host path made absolute (a relative one is from `host_directory`).
  HostPath AbsoluteHostPath(const HostPath& host) const;

  // Opens a file; on failure returns null and, when given, the run-time error number.
  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, int* error = nullptr);
  // Starts a replacement of `path` (which need not exist yet). Null on failure, with the
  // run-time error number and a few words on the cause when asked for.
  std::unique_ptr<FileReplacement> BeginReplace(std::string_view path, int* error = nullptr,
                                                std::string* cause = nullptr);
  // A new file in the directory of `beside` (which need not exist), for a copy of it that is
  // nobody else's business: named "." + `stem` + "." + 8 hex digits + ".tmp" and made
  // exclusively, so no entry already there (another user's, a planted link) is followed,
  // written into or in the way; with no permission bit that `beside` lacks (read and write
  // only; 0600 when it does not exist), less the umask. With `host_path` its name is kept there
  // for the caller to remove; without, the name is removed at once and the file lives only
  // through the handle, leaving nothing behind however the run ends. Null on failure, with a
  // cause naming the file (host path) and the host's reason.
  std::unique_ptr<File> CreatePrivateBeside(std::string_view beside, std::string_view stem,
                                            HostPath* host_path, std::string* cause);
  // Everything the host descriptor `descriptor` gives (0: standard input), read to its end into
  // a file held in memory, returned at its start: a pipe can be read only once and has no size,
  // and a reader may want both. `name` names it in error reports, the read's too (code 100).
  // Throws IoError when the descriptor cannot be read or the memory cannot hold the copy.
  std::unique_ptr<File> CopyIntoMemory(int descriptor, const std::string& name);
  // Takes from `file` every read and write permission that `like` lacks (nothing when `like`
  // cannot be found): a copy made of a file is then no more readable than the file.
  void NarrowPermissions(File& file, std::string_view like);
  // False when `path` names a file this process may not write (its permissions, a read-only
  // file system), with the cause when asked for. A replacement renames over such a file all the
  // same, so a caller that must respect them asks first. A missing file may be written.
  bool MayWrite(std::string_view path, std::string* cause = nullptr);
  // Waits for an exclusive lock on a directory (DOS-style; "" is the current one).
  std::unique_ptr<DirectoryLock> LockDirectory(std::string_view directory);

  std::optional<FileTime> LastWriteTime(std::string_view path);
  // Sets a file's last-write time (and its last-access time to the same); false when it cannot.
  bool SetLastWriteTime(std::string_view path, FileTime time);
  std::optional<FileIdentity> Identity(std::string_view path);
  bool Exists(std::string_view path);
  // Deletes a file; false (and the error number) when it cannot.
  bool Delete(std::string_view path, int* error = nullptr);
  // Names in `directory` (DOS-style, "" for the current one) that match a wildcard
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
  int64_t FaultCut() const { return plan_.cut_to; }
  // True when the plan fails or kills at operations of this kind.
  bool PlansFaults(FaultKind kind) const { return plan_.countdown > 0 && plan_.kind == kind; }

  // The run-time error number for a host errno.
  static int ErrorCode(int host_errno);

 private:
  HostPath host_directory_;
  bool relative_ = false;  // host_directory_ is the process's working directory
  FaultPlan plan_;
  int counts_[7] = {};
};

}  // namespace quipster
