// The unfinished copies of whole-file replacements this process has open, noted so that a
// termination signal can remove them on its way out. A fixed table: the signal handler reads
// it without allocating or locking.
#pragma once

#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"

namespace quipster {

// Notes a copy's host path; returns its entry, or -1 when the table is full or the path too
// long (that copy is then left behind by a signal, for the next replacement of its file to
// clear, as a killed run's copies are).
int NoteUnfinishedCopy(const HostPath& host_path);
// The copy was put in place or removed: a signal no longer removes it.
void ForgetUnfinishedCopy(int entry);
// A commit whose record is in place (commit_record.h): a termination signal completes it,
// renaming each copy onto its target in order (deleting the target where there is no copy) and
// then removing the record, before it removes the noted copies. False when a path is too long or
// there are too many files: a signal then leaves the commit for the next run to complete.
bool NotePendingCommit(const std::vector<std::pair<HostPath, HostPath>>& renames,
                       const HostPath& record);
// The commit is done, or dropped: a signal no longer touches it.
void ForgetPendingCommit();
// Holds back SIGINT, SIGTERM and SIGHUP while it lives, for the moments between making a copy
// and noting it (or noting the commit it goes into): a signal taken in between would end the
// run with the copy left behind.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Completes the pending commit, then removes every noted copy. Async-signal-safe: only rename
// and unlink.
void RemoveUnfinishedCopies();

}  // namespace quipster
