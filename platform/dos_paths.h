// Names in the DOS manner: matched and ordered without regard to case, and wildcard patterns
// with * and ?, and the host paths spelt in the DOS manner. (DOS-style paths are mapped onto
// the host by FileSystem::HostPathOf.)
#pragma once

#include <string_view>

#include "platform/paths.h"

namespace quipster {

// True when `name` matches the wildcard pattern (* and ?), ignoring case.
bool WildcardMatch(std::string_view pattern, std::string_view name);
// Compares two names without regard to case (ASCII letters).
bool EqualNoCase(std::string_view a, std::string_view b);
bool LessNoCase(std::string_view a, std::string_view b);

// A host path spelt as the program spells paths, '/' turned into '\\': an absolute host path
// becomes a rooted path that resolves to it again.
DosPath DosSpelling(const HostPath& host);

}  // namespace quipster
