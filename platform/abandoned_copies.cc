#include "platform/abandoned_copies.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <set>
#include <utility>
#include <vector>

#include "platform/commit_record.h"
#include "platform/directory_listings.h"
#include "platform/dos_paths.h"
#include "platform/host_files.h"

namespace quipster {
namespace {

// A copy that has no permissions yet may be in the instant between its making and its lock;
// one untouched for this long is not.
constexpr int64_t kUnlockedSeconds = 10;

bool EndsWithNoCase(std::string_view name, std::string_view end) {
  if (name.size() < end.size()) return false;
  // ASCII letters only, as every name match here: the same answer in every locale.
  return EqualNoCase(name.substr(name.size() - end.size()), end);
}

}  // namespace

std::string_view CopiedName(std::string_view name) {
  // "." + name + "." + 8 hex digits + "~"
  if (name.size() < 12 || name[0] != '.' || name.back() != '~' || name[name.size() - 10] != '.') {
    return {};
  }
  const bool hex = std::all_of(name.end() - 9, name.end() - 1, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
  return hex ? name.substr(1, name.size() - 11) : std::string_view();
}

void RemoveAbandonedCopies(const HostPath& dir,
                           const std::function<bool(std::string_view copied)>& wanted) {
  RemoveAbandonedCopies(dir, std::vector<std::string>(ListDirectory(dir)), wanted);
}

void RemoveAbandonedCopies(const HostPath& dir, const std::vector<std::string>& names,
                           const std::function<bool(std::string_view copied)>& wanted) {
  std::vector<std::string> candidates;
  bool records = false;
  for (const std::string& name : names) {
    if (IsCommitRecordName(name)) records = true;
    std::string_view copied = CopiedName(name);
    if (!copied.empty() && wanted(copied)) candidates.push_back(name);
  }
  if (candidates.empty()) return;
  // The copies a record names, by identity: the record and this run may spell a path apart
  // (absolute, relative). One that cannot be looked at keeps them all.
  std::set<std::pair<dev_t, ino_t>> named;
  if (records) {
    for (const HostPath& path : CopiesNamedByCommitRecords(dir)) {
      struct stat st;
      if (::lstat(path.c_str(), &st) == 0) {
        named.emplace(st.st_dev, st.st_ino);
      } else if (errno != ENOENT) {
        return;
      }
    }
  }
  const time_t now = time(nullptr);
  for (const std::string& name : candidates) {
    const HostPath path = JoinHost(dir, name);
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && !named.count({st.st_dev, st.st_ino}) && S_ISREG(st.st_mode) &&
        st.st_uid == geteuid() &&
        ((st.st_mode & 07777) != 0 || now - st.st_mtime >= kUnlockedSeconds) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
      NoteDirectoryChange();
    }
    ::close(fd);
  }
}

void RemoveAbandonedDatabaseCopies(const HostPath& dir, const std::vector<std::string>* names) {
  auto wanted = [](std::string_view copied) {
    return EndsWithNoCase(copied, ".txt") || EndsWithNoCase(copied, ".dta") ||
           EndsWithNoCase(copied, ".idx") || IsCommitRecordName(copied);
  };
  if (names != nullptr) {
    RemoveAbandonedCopies(dir, *names, wanted);
  } else {
    RemoveAbandonedCopies(dir, wanted);
  }
}

}  // namespace quipster
