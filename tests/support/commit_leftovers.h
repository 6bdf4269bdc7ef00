// What a commit that failed halfway leaves for the next run (console/commit_record.h): its
// record, and the copies the record names, which that run puts in place.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "console/commit_record.h"

namespace quipster::testing {

// The file names of the copies that the commit records in `directory` name.
inline std::set<std::string> CopiesAwaitingCommit(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const std::string& copy : CopiesNamedByCommitRecords(directory.string())) {
    names.insert(std::filesystem::path(copy).filename().string());
  }
  return names;
}

}  // namespace quipster::testing
