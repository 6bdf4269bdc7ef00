// What is at a path, for the errors that say why a file could not be used: "Message file not
// found" alone does not tell a FIFO from a missing file.
#pragma once

#include <string>
#include <string_view>

#include "platform/paths.h"

namespace quipster {

// What the host path names, a symbolic link followed: "a regular file", "a directory", "a FIFO",
// "a character device", "a block device" or "a socket"; "a symbolic link to nothing" for a link
// whose target is missing, "nothing" when no entry is there, "" when it cannot be told (a
// directory on the way may not be searched, say).
std::string_view EntryKind(const HostPath& host_path);

// Why the host path could not be opened for reading, in a few words, from the open's run-time
// error number: what is there when that is no regular file ("a FIFO, not a regular file"), else
// the number's reason ("no such file", "no such directory", "no permission to read it").
std::string ReadOpenFailure(const HostPath& host_path, int error);

}  // namespace quipster
