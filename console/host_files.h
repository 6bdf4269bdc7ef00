// Helpers the file layer's own sources share; nothing outside console/ includes this.
#pragma once

#include <string>

namespace quipster {

// `dir` and `name` joined with one '/'.
std::string JoinHost(const std::string& dir, const std::string& name);
// Finds the entry of `dir` that `name` stands for: the exact name when it exists, else the
// first (in case-blind order, then byte order) that matches without regard to case, else `name`.
std::string ResolveComponent(const std::string& dir, const std::string& name);
// The run-time error number for a failed open of `host`: the host reports a missing directory
// on the way to a file as a missing file, the run-time numbers tell the two apart.
int OpenErrorCode(const std::string& host, int host_errno);

}  // namespace quipster
