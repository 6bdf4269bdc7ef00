// Runs a piece of a test as a user whose file permissions apply. Permissions do not stop root,
// and the tests may run as root: then the piece runs in a child process as "nobody", the
// directory it works in given to that user first. Otherwise it runs in a child process as the
// user itself. Only the child's result and the files come back, so the piece reports through
// those, not through test assertions.
#pragma once

#include <filesystem>
#include <functional>

namespace quipster::testing {

// The body's result (0 to 255), or -1 when the child could not drop its privileges or did not
// end by itself.
int RunUnprivileged(const std::filesystem::path& directory, const std::function<int()>& body);

}  // namespace quipster::testing
