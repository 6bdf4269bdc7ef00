// DOS-style paths (drive letter, backslashes, names matched without regard to case) mapped onto
// the host's file system.
#include "platform/dos_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/directory_listings.h"
#include "platform/files.h"
#include "platform/host_files.h"

namespace quipster {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

HostPath JoinHost(const HostPath& dir, std::string_view name) {
  std::string joined = dir.str();
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return HostPath(std::move(joined));
}

std::string ResolveComponent(const HostPath& dir, const std::string& name, struct stat* seen) {
  if (seen) seen->st_nlink = 0;
  if (name == "." || name == "..") return name;
  struct stat st;
  HostPath exact = JoinHost(dir, name);
  if (lstat(exact.c_str(), &st) == 0) {
    if (seen) *seen = st;
    return name;
  }
  std::string best;
  bool found = false;
  for (const std::string& entry : ListDirectory(dir)) {
    if (!EqualNoCase(entry, name)) continue;
    if (!found || entry < best) best = entry;
    found = true;
  }
  return found ? best : name;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool LessNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Iterative glob with one backtrack point for the last '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

HostPath FileSystem::HostWorkingDirectory() {
  // Any length: a deep directory is still the one the program was started in.
  char* path = getcwd(nullptr, 0);
  if (path == nullptr) return HostPath();
  HostPath directory(path);
  std::free(path);
  return directory;
}

DosPath DosSpelling(const HostPath& host) {
  std::string dos = host.str();
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return DosPath(std::move(dos));
}

DosPath FileSystem::CurrentDirectory() const {
  return DosPath("C:" + DosSpelling(host_directory_).str());
}

HostPath FileSystem::HostPathOf(std::string_view path) const {
  return ResolveDosPath(host_directory_, path, nullptr, relative_);
}

HostPath FileSystem::LinuxPath(std::string_view path) const {
  return AbsoluteHostPath(HostPathOf(path));
}

HostPath FileSystem::AbsoluteHostPath(const HostPath& host) const {
  if (!host.empty() && host.str()[0] == '/') return host;
  std::string_view rest = host.view();
  while (rest.substr(0, 2) == "./") rest.remove_prefix(2);
  if (rest.empty() || rest == ".") return host_directory_;
  return JoinHost(host_directory_, rest);
}

HostPath ResolveDosPath(const HostPath& base_path, std::string_view path, struct stat* seen,
                        bool relative) {
  const std::string& base = base_path.str();
  if (seen) seen->st_nlink = 0;
  std::string_view rest = path;
  bool rooted = false;
  if (rest.size() >= 2 && rest[1] == ':') {
    rest.remove_prefix(2);  // every drive letter is the one host file system
  }
  if (!rest.empty() && rest[0] == '\\') rooted = true;
  // Relative to the working directory, a path is not bounded by the depth of that directory: the
  // kernel takes a relative path of up to PATH_MAX from any depth, an absolute one only from
  // less than PATH_MAX deep.
  const HostPath from_base = relative ? HostPath() : base_path;
  HostPath host = rooted ? HostPath("/") : from_base;
  size_t start = 0;
  // A rooted path through the working directory, spelt as the host spells it, starts there as
  // a relative path does: its directories are the ones the process was started in.
  if (rooted && base.size() > 1 && rest.size() >= base.size() &&
      (rest.size() == base.size() || rest[base.size()] == '\\') &&
      std::equal(base.begin(), base.end(), rest.begin(),
                 [](char b, char r) { return b == '/' ? r == '\\' : b == r; })) {
    host = from_base;
    start = base.size() + 1;
  }
  while (start <= rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    if (end > start) {
      std::string component(rest.substr(start, end - start));
      host = JoinHost(host, ResolveComponent(host, component, seen));
    }
    start = end + 1;
  }
  if (host.empty()) return HostPath(relative ? "." : "/");
  return host;
}

}  // namespace quipster
