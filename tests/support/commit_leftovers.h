// What a commit that a run did not finish leaves for the next run (platform/commit_record.h): its
// record, and the copies the record names, which that run puts in place.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quipster::testing {

// The file names of the copies that the commit records in `directory` name.
std::set<std::string> CopiesAwaitingCommit(const std::filesystem::path& directory);

// Puts new versions of files in `directory` (name, bytes) in place as one commit, in a child
// process killed with SIGKILL at the commit's `rename`-th rename (1: none in place yet). Every
// copy is dated alike, so that a source text among them is no newer than the compiled files.
// Returns false when the child was not killed there.
bool LeaveKilledCommit(const std::filesystem::path& directory,
                       const std::vector<std::pair<std::string, std::string>>& files, int rename);

}  // namespace quipster::testing
