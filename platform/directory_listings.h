// Listings of host directories, kept for a short stretch of work that reads a directory more
// than once and changes nothing there meanwhile (resolving a name without regard to case, then
// looking for the old copies beside it): one read of the directory serves them all.
#pragma once

#include <string>
#include <vector>

#include "platform/paths.h"

namespace quipster {

// While one lives, listings are kept; when the outermost goes, they are forgotten. Nothing is
// kept outside one, so a listing never outlives the work that asked for it.
class ListingScope {
 public:
  ListingScope();
  ~ListingScope();
  ListingScope(const ListingScope&) = delete;
  ListingScope& operator=(const ListingScope&) = delete;
};

// Every entry of the host directory `dir` ("" for the current one), "." and ".." included, in
// the directory's own order; empty when it cannot be read. Kept while a ListingScope lives;
// the answer is valid until the next call.
const std::vector<std::string>& ListDirectory(const HostPath& dir);

// Called where this program adds, renames or removes an entry: the kept listings are forgotten.
void NoteDirectoryChange();
// Called where this program has just made the entry `name` in `dir` (its spelling as given to
// ListDirectory): a kept listing of it takes the name, so the stretch can go on without reading
// the directory again. Where other listings are kept too (perhaps of the same directory under
// another spelling), all are forgotten, as by NoteDirectoryChange.
void NoteDirectoryEntryAdded(const HostPath& dir, const std::string& name);

}  // namespace quipster
