/*
 * Gives a fuzz target a scratch directory and programs that work inside it. A Sandbox makes the
 * directory once, and Sessions built on it share its FileSystem, so a later session sees the files
 * an earlier one left. A target that needs files resets the sandbox, writes them, builds a Session
 * and names the files before it runs a stage. Failed setup and broken invariants both abort
 * through Violation.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quipster::fuzz {

void Violation(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

Sandbox::Sandbox(const char* target) {
  // In memory where the machine has it: every replacement syncs its file, which on a disk would
  // cost more than the rest of the input together.
  std::error_code ignored;
  bool shm = std::filesystem::is_directory("/dev/shm", ignored) && access("/dev/shm", W_OK) == 0;
  std::filesystem::path base = shm ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / ("quipster-fuzz-" + std::string(target) + "-XXXXXX")).string();
  // mkdtemp fills in the six X's in place, so pattern is the real path only after this call.
  if (mkdtemp(pattern.data()) == nullptr) Violation("cannot make the scratch directory");
  path_ = pattern;
  files_ = std::make_unique<FileSystem>(HostPath(path_));
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void Sandbox::Reset() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
    // The directory itself stays, since files_ was built on its path.
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void Sandbox::WriteFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(std::filesystem::path(path_) / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Violation("cannot write a scratch file");
}

std::string Sandbox::ReadFile(const std::string& name) const {
  std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
  std::ostringstream all;
  // A file that cannot be opened gives an empty string, the same as an empty file.
  all << in.rdbuf();
  return all.str();
}

std::vector<std::string> Sandbox::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The console member is declared before program, so it is already constructed when program
// receives it.
Session::Session(Sandbox& sandbox, std::vector<std::string> arguments)
    : program(console, sandbox.files(), std::move(arguments)) {
  console.AddIdle(1);
  for (int i = 0; i < 256; ++i) console.AddKey(kKeyEsc);
}

void NameSandboxFiles(Program& program) {
  program.run.DatabaseName = "Test1";
  program.run.DatabaseBase = "Test1";
  program.names.MessageFile = "GOLDED.MSG";
  program.names.TempFile = "Quipster.Tmp";
  program.names.SourceFile = "Test1.txt";
  program.names.LineFile = "Test1.dta";
  program.names.IndexFile = "Test1.idx";
}

}  // namespace quipster::fuzz
