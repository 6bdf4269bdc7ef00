/*
 * Scans a directory for the temporary copies that interrupted replacements leave behind and
 * unlinks those no running process holds. The directory is read to its end first, and only copies
 * whose wrapped name the caller's predicate accepts become candidates. Copies that a commit record
 * names are then spared, and the rest must pass tests of file type, owner, age and lock.
 */
#include "console/abandoned_copies.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>
#include <vector>

#include "console/commit_record.h"

namespace quipster {
namespace {

// A copy that has no permissions yet may be in the instant between its making and its lock;
// one untouched for this long is not.
constexpr int64_t kUnlockedSeconds = 10;

bool EndsWithNoCase(std::string_view name, std::string_view end) {
  if (name.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), name.end() - end.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

// The result is a view into the argument, empty for any other shape. ".Test1.idx.0a1b2c3d~" has 20
// characters, so the second dot is at index 10 and the 9 characters from index 1, "Test1.idx",
// come back.
std::string_view CopiedName(std::string_view name) {
  // "." + name + "." + 8 hex digits + "~"
  if (name.size() < 12 || name[0] != '.' || name.back() != '~' || name[name.size() - 10] != '.') {
    return {};
  }
  const bool hex = std::all_of(name.end() - 9, name.end() - 1,
                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  return hex ? name.substr(1, name.size() - 11) : std::string_view();
}

void RemoveAbandonedCopies(const std::string& dir,
                           const std::function<bool(std::string_view copied)>& wanted) {
  const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  std::vector<std::string> candidates;
  bool records = false;
  if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string_view name = e->d_name;
      if (IsCommitRecordName(name)) records = true;
      std::string_view copied = CopiedName(name);
      if (!copied.empty() && wanted(copied)) candidates.emplace_back(name);
    }
    closedir(d);
  }
  if (candidates.empty()) return;
  std::set<std::string> named;
  if (records) {
    for (const std::string& path : CopiesNamedByCommitRecords(dir)) named.insert(path);
  }
  const time_t now = time(nullptr);
  for (const std::string& name : candidates) {
    const std::string path = prefix + name;
    if (named.count(path)) continue;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // A copy that has permission bits needs only a free lock, while one with none must also be 10
    // seconds old. The lock is tried last and held across the unlink, so a copy still being
    // written is left alone.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        ((st.st_mode & 07777) != 0 || now - st.st_mtime >= kUnlockedSeconds) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
}

void RemoveAbandonedDatabaseCopies(const std::string& dir) {
  RemoveAbandonedCopies(dir, [](std::string_view copied) {
    return EndsWithNoCase(copied, ".txt") || EndsWithNoCase(copied, ".dta") ||
           EndsWithNoCase(copied, ".idx") || IsCommitRecordName(copied);
  });
}

}  // namespace quipster
