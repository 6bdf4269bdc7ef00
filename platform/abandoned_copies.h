// The unfinished copies that killed runs left behind (file_replacement.h names them), found by
// name and removed once nothing holds them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace quipster {

// The name of the file whose unfinished copy `name` is (".<that name>.<8 hex digits>~"), or
// empty when `name` is no copy's.
std::string_view CopiedName(std::string_view name);

// Removes from the host directory `dir` the unfinished copies whose copied name `wanted` picks
// and that a run of this user left behind: a copy with no lock on it, once it has its
// permissions (a replacement locks its copy before it gives it any) or is ten seconds old. A
// live run's copy is locked, and one that a pending commit record names is kept for the commit's
// completion (commit_record.h).
void RemoveAbandonedCopies(const HostPath& dir,
                           const std::function<bool(std::string_view copied)>& wanted);

// The same among `names`, a listing of `dir` taken since the last change this run made there.
void RemoveAbandonedCopies(const HostPath& dir, const std::vector<std::string>& names,
                           const std::function<bool(std::string_view copied)>& wanted);

// The copies of database files (.txt, .dta, .idx, in any case) and of commit records, whichever
// database of `dir` they belong to: what a killed merge, compile, export or save leaves. With
// `names`, among that listing of `dir` (as above) instead of a new one.
void RemoveAbandonedDatabaseCopies(const HostPath& dir,
                                   const std::vector<std::string>* names = nullptr);

}  // namespace quipster
