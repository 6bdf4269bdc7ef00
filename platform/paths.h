// The two spellings of a path. The program names files in the DOS manner (`C:\home\ann\TAGS.TXT`,
// drive letter, backslashes, any case); the host names them as Linux does (`/home/ann/tags.txt`,
// or relative to the working directory). Each has its own type, so that one cannot be passed
// where the other is meant. The platform layer converts between them: FileSystem::HostPathOf
// (files.h) and DosSpelling (dos_paths.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace quipster {

// A path as the program spells it: a drive letter or none, components between backslashes,
// matched against the host's names without regard to case ("C:\home\ann", "TAGS\TEST1.TXT").
class DosPath {
 public:
  DosPath() = default;
  explicit DosPath(std::string path) : path_(std::move(path)) {}

  const std::string& str() const { return path_; }
  std::string_view view() const { return path_; }
  bool empty() const { return path_.empty(); }
  bool operator==(const DosPath&) const = default;

 private:
  std::string path_;
};

// A path as the host spells it, ready for a system call: absolute, or relative to the process's
// working directory ("" and "." are that directory).
class HostPath {
 public:
  HostPath() = default;
  explicit HostPath(std::string path) : path_(std::move(path)) {}

  const std::string& str() const { return path_; }
  std::string_view view() const { return path_; }
  const char* c_str() const { return path_.c_str(); }
  bool empty() const { return path_.empty(); }
  bool operator==(const HostPath&) const = default;
  auto operator<=>(const HostPath&) const = default;

 private:
  std::string path_;
};

}  // namespace quipster
