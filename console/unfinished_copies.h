// The unfinished copies of whole-file replacements this process has open, noted so that a
// termination signal can remove them on its way out. A fixed table: the signal handler reads
// it without allocating or locking.
#pragma once

#include <string>

namespace quipster {

// Notes a copy's host path; returns its entry, or -1 when the table is full or the path too
// long (that copy is then left behind by a signal, for the next replacement of its file to
// clear, as a killed run's copies are).
int NoteUnfinishedCopy(const std::string& host_path);
// The copy was put in place or removed: a signal no longer removes it.
void ForgetUnfinishedCopy(int entry);
// Removes every noted copy. Async-signal-safe: only unlink.
void RemoveUnfinishedCopies();

}  // namespace quipster
