// A fresh program for each test: an in-memory console and real files in a scratch directory of
// the test's own, removed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "platform/files.h"
#include "program/program.h"

namespace quipster::testing {

// A scratch directory, unique per test, removed when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::filesystem::path& path() const { return path_; }
  // The directory as the program names it: "C:\tmp\...".
  std::string DosPath() const;

  void WriteFile(const std::string& name, std::string_view bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest();

  // Makes a new program (fresh run state) over the same console and files.
  void NewProgram(std::vector<std::string> arguments = {});
  // RunProgram on a fresh program with these arguments; returns the exit code.
  int Run(std::vector<std::string> arguments);

  ScreenModel& screen() { return console.Screen(); }
  std::string Row(int row) { return console.Screen().Row(row); }

  ScratchDirectory scratch;
  MemoryConsole console;
  FileSystem files;
  std::unique_ptr<Program> program;
};

// Bytes of a text written with CR LF line ends: Lines({"a", "b"}) == "a\r\nb\r\n".
std::string Lines(const std::vector<std::string>& lines);
// The same with LF line ends: LfLines({"a", "b"}) == "a\nb\n".
std::string LfLines(const std::vector<std::string>& lines);

}  // namespace quipster::testing
