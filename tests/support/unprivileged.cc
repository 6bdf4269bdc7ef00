/*
 * Runs the body in a forked child and brings its result back as the exit status.
 */
#include "tests/support/unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace quipster::testing {

int RunUnprivileged(const std::filesystem::path& directory, const std::function<int()>& body) {
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (uid == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return -1;
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    if (lchown(directory.c_str(), uid, gid) != 0) return -1;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
      if (lchown(entry.path().c_str(), uid, gid) != 0) return -1;
    }
  }
  // Output still buffered at the fork would be written twice, once by each process.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The groups go first: after setuid the child may no longer change them.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
      _exit(255);
    }
    int result = body();
    std::fflush(nullptr);
    // Only the low byte survives, and 255 is kept for failure: 256 comes back as 0, and -1 as 255,
    // hence -1.
    _exit(result & 0xff);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  int result = WEXITSTATUS(status);
  return result == 255 ? -1 : result;
}

}  // namespace quipster::testing
