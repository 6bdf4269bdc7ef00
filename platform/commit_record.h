// Several whole-file replacements put in place as one commit: a database's source text and its
// compiled files must never be left disagreeing, and each rename alone cannot promise that.
//
// Once every new version is complete, a small commit record naming each copy and the file it
// replaces is put in place beside them (whole, by its own rename), and only then do the renames
// begin; the record is removed after the last. A run killed in between, or one whose rename or
// removal failed after another had been done, leaves the record, and the next run that uses the
// directory completes the commit before anything reads the files (CompleteInterruptedCommits,
// called under the directory lock): every new version was complete before the first rename, so the
// commit can always go forward. A termination signal completes it on the way out instead. The
// committing run holds a lock on its record, so a record that is locked belongs to a live commit
// and is left alone.
//
// The record, ".<first file's name>.<8 hex digits>.commit", little-endian field by field:
//   8 bytes "QUIPCMT1", uint32 count, then per file: uint32 length and the bytes of the copy's
//   absolute host path (none for a file to delete), uint32 length and the bytes of the target's
//   absolute host path; then the uint32 FNV-1a hash of everything before it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_replacement.h"
#include "platform/paths.h"

namespace quipster {

class FileSystem;

// One step of a commit: a replacement put in place; its old version removed (so that a moment
// with some files new and others old leaves no index, say, which the next run rebuilds); or a
// file deleted (a merged database destroyed), which the record names too.
struct CommitStep {
  enum Kind { kPutInPlace, kRemoveOld, kDelete } kind;
  FileReplacement* file = nullptr;                           // kPutInPlace, kRemoveOld
  std::string_view cause = "cannot remove the old version";  // a removal's failure
  std::string path = {};  // kDelete: the file, as the program names it
};

// Finishes every replacement the steps put in place, writes the record, takes the steps in
// order, removes the record. Throws IoError on a failure (an input/output error, not a kill).
// A failure before the first step has changed anything removes the record and the copies: the
// files are as they were. A failure after it leaves the record and the copies not yet in place,
// as a kill would, and the next run that takes the directory's lock completes the commit
// (CompleteInterruptedCommits): the files agree again, all new, before anything reads them.
void CommitTogether(FileSystem& files, const std::vector<CommitStep>& steps, Durability durability);

// Completes, in the host directory `dir`, every commit a killed run left, then removes the
// unfinished copies of database files that killed runs left there. Throws IoError when a rename
// cannot be done (the record stays for a later run).
void CompleteInterruptedCommits(const HostPath& dir);

// The directory part of a host path, with its '/' ("./" for a bare name).
HostPath DirectoryOfHostPath(const HostPath& host_path);
// True for a commit record's name.
bool IsCommitRecordName(std::string_view name);
// The host paths of the copies that the commit records in `dir` name.
std::vector<HostPath> CopiesNamedByCommitRecords(const HostPath& dir);

}  // namespace quipster
