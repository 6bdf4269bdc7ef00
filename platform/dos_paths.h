// Names in the DOS manner: matched and ordered without regard to case, and wildcard patterns
// with * and ?. (DOS-style paths are mapped onto the host by FileSystem::HostPath.)
#pragma once

#include <string_view>

namespace quipster {

// True when `name` matches the wildcard pattern (* and ?), ignoring case.
bool WildcardMatch(std::string_view pattern, std::string_view name);
// Compares two names without regard to case (ASCII letters).
bool EqualNoCase(std::string_view a, std::string_view b);
bool LessNoCase(std::string_view a, std::string_view b);

}  // namespace quipster
