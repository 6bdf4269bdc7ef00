// Helpers the file layer's own sources share; nothing outside platform/ includes this.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace quipster {

// `dir` and `name` joined with one '/'.
HostPath JoinHost(const HostPath& dir, std::string_view name);
// Finds the entry of `dir` that `name` stands for: the exact name when it exists, else the
// first (in case-blind order, then byte order) that matches without regard to case, else `name`.
// With `seen`, the lstat of the exact name is kept there when it found the entry (else
// st_nlink is left 0).
std::string ResolveComponent(const HostPath& dir, const std::string& name,
                             struct stat* seen = nullptr);
// FileSystem::HostPath from the working directory `base`; with `seen`, as above for the last
// component, so that a stat of a path whose last entry is no symbolic link needs no second call.
// With `relative` (`base` is the process's working directory), a path within `base` comes out
// relative to it ("." for `base` itself).
HostPath ResolveDosPath(const HostPath& base, std::string_view path, struct stat* seen = nullptr,
                        bool relative = false);
// The random part of a new file's name, for the attempt'th try of an exclusive create. From
// getrandom; where that has nothing to give, the clock and the process number.
uint32_t RandomNameNumber(int attempt);
// The run-time error number for a failed open of `host`: the host reports a missing directory
// on the way to a file as a missing file, the run-time numbers tell the two apart.
int OpenErrorCode(const HostPath& host, int host_errno);

}  // namespace quipster
