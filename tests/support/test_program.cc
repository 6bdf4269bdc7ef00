/*
 * Gives each test a directory of its own and a program that works in it. The fixture's constructor
 * hands that directory to the file layer and builds a first program; Run replaces the program and
 * returns its exit code. Console and files outlive each replacement, so a later run finds the
 * files an earlier one left.
 */
#include "tests/support/test_program.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "driver/run_sequence.h"

namespace quipster::testing {
namespace {
std::atomic<int> scratch_counter{0};
}

ScratchDirectory::ScratchDirectory() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
  // Parameterized tests have slashes in their names, as in "Suite/Case.Name/0"; left in, they
  // would nest directories and the destructor would remove only the innermost.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  path_ = std::filesystem::temp_directory_path() / ("quipster-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(scratch_counter++) + "-" + name);
  // Process ids are reused, so a killed run may have left a directory of this name.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::DosPath() const {
  std::string dos = "C:" + path_.string();
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

void ScratchDirectory::WriteFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDirectory::ReadFile(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool ScratchDirectory::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

// scratch is declared before files, so its path is ready here.
ProgramTest::ProgramTest() : files(HostPath(scratch.path().string())) { NewProgram(); }

void ProgramTest::NewProgram(std::vector<std::string> arguments) {
  program = std::make_unique<Program>(console, files, std::move(arguments));
}

int ProgramTest::Run(std::vector<std::string> arguments) {
  // The program stays in place after the run, so a test can inspect its state.
  NewProgram(std::move(arguments));
  return RunProgram(*program);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string LfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace quipster::testing
