/*
 * Puts into words what a host path leads to and, from that and an error code, why a file could not
 * be opened for reading.
 */
#include "platform/entry_kind.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/io_error.h"

namespace quipster {

std::string_view EntryKind(const HostPath& host_path) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) {
    // An empty answer means the kind is unknown, as when a directory on the way may not be
    // searched (EACCES).
    if (errno != ENOENT && errno != ENOTDIR) return "";
    // stat follows links, so a link whose target is gone fails like a missing name; lstat looks at
    // the link itself and tells the two apart.
    return lstat(host_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? "a symbolic link to nothing"
                                                                     : "nothing";
  }
  if (S_ISREG(st.st_mode)) return "a regular file";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "";
}

std::string ReadOpenFailure(const HostPath& host_path, int error) {
  const std::string_view kind = EntryKind(host_path);
  // The file layer refuses whatever is no regular file as it refuses a file it may not read.
  if (error == kIoAccessDenied && !kind.empty() && kind != "a regular file" && kind != "nothing") {
    // For a directory this gives "a directory, not a regular file".
    return std::string(kind) + ", not a regular file";
  }
  switch (error) {
    case kIoFileNotFound:
      return kind == "a symbolic link to nothing" ? std::string(kind) : "no such file";
    case kIoPathNotFound:
      return "no such directory";
    case kIoAccessDenied:
      return "no permission to read it";
    default:
      return "it cannot be opened";
  }
}

}  // namespace quipster
