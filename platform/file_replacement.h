// Whole-file replacement: a complete new version written beside the old file and renamed into
// its place.
#pragma once

#include <memory>
#include <string>

#include "platform/buffered_file.h"
#include "platform/paths.h"

namespace quipster {

class FileSystem;

// What a Commit makes durable against a crash of the whole machine.
enum class Durability {
  kNone,      // neither the new version nor its rename: files that can be rebuilt from others
  kContents,  // the new version before its rename: a crash may bring the old version back, whole
  kFull,      // the new version, and then its rename
};

// A complete new version of a file, written beside it and put in its place by Commit(), so a
// failure or a kill leaves the old file or the new one, never a torn one. Without Commit the new
// version is removed again. The unfinished copy is a hidden file ".<name>.<8 hex digits>~" in the
// target's directory, locked for as long as its replacement lives (it gets its permissions only
// once locked); a copy that a killed run left behind is unlocked, and the next replacement of the
// same file, or the next run that uses its database, removes it (abandoned_copies.h). Several
// replacements go in place as one through CommitTogether (commit_record.h).
class FileReplacement {
 public:
  ~FileReplacement();
  File& file() { return *file_; }
  // Renames the new version over the target (through a symbolic link, onto the link's target),
  // waiting for the disk as `durability` says. A kill leaves the old version or the complete new
  // one whatever it says. Throws IoError on failure, leaving the old file as it was.
  void Commit(Durability durability = Durability::kFull);
  // Removes the old version, the file Commit will put the new one in place of (through a
  // symbolic link, the link's target: the link stays and leads to the new version), so that
  // until Commit there is none. True when it is gone or was not there; otherwise false and the
  // error number in `error`.
  bool RemoveOld(int* error = nullptr);
  // Starts writing what the new version holds so far out to the disk, without waiting for it,
  // so that a later Commit's wait is shorter when other work comes between. Durability is still
  // Commit's alone: this only gets the disk going early, and reports nothing.
  void StartWriteBack();
  // Writes the whole of `source`, from its start, as the new version's contents (after what
  // is written already), copying in the kernel where the file system can. Failures throw
  // IoError as reads and writes do.
  void CopyFrom(File& source);
  // The unfinished copy's name as the program names files (rooted, from the host's own
  // path). Other handles may open it by this name while the replacement lives.
  DosPath CopyName() const;

  // The pieces of Commit, for CommitTogether: the new version finished (forced to the disk as
  // `durability` says) and closed; then renamed into place.
  void Finish(Durability durability);
  void PutInPlace();
  // A commit record names the copy from here on: neither the destructor nor a termination
  // signal removes it, so that the commit can be completed.
  void HandOver();
  // Commit leaves the copy's lock held, on the file now in place, until this object goes.
  void KeepLockAfterCommit() { keep_lock_ = true; }
  const HostPath& CopyHostPath() const { return temp_host_; }
  const HostPath& TargetHostPath() const { return target_host_; }
  const std::string& TargetName() const { return target_name_; }

 private:
  friend class FileSystem;
  FileReplacement(FileSystem* fs, std::unique_ptr<File> file, int lock_fd, HostPath temp_host,
                  HostPath target_host, std::string target_name);
  FileSystem* fs_;
  std::unique_ptr<File> file_;
  int lock_fd_;  // a second descriptor of the copy, holding its lock until the rename is done
  HostPath temp_host_, target_host_;
  std::string target_name_;
  bool committed_ = false;
  bool handed_over_ = false;
  bool keep_lock_ = false;
  int signal_entry_ = -1;  // the copy, noted for removal by a termination signal
};

}  // namespace quipster
