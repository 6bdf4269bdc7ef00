// Exclusive locks: on a directory (DirectoryLock, from FileSystem::LockDirectory) and on an open
// file (File::LockExclusive). Taking a directory's lock first completes the commits that killed
// runs left there and removes their copies (commit_record.h).
#pragma once

namespace quipster {

// An exclusive lock held until the object is destroyed.
class DirectoryLock {
 public:
  ~DirectoryLock();

 private:
  friend class FileSystem;
  explicit DirectoryLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace quipster
