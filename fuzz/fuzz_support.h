// What every fuzz target shares: a scratch directory of the process's own (made once, emptied
// before each input), a program over an in-memory console with keys queued for any waiting a
// stage does, and one way of running a stage that turns every planned way out into an exit code.
// Anything else that escapes a stage (another exception, a crash, undefined behaviour, a leak) is
// what the fuzzer is looking for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/memory_console.h"
#include "platform/files.h"
#include "program/program.h"

namespace quipster::fuzz {

// Stops the fuzzer with a message: an invariant of the program was broken.
[[noreturn]] void Violation(const char* what);

class Sandbox {
 public:
  // A new directory under the system's temporary directory, named after the target.
  explicit Sandbox(const char* target);
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Removes everything the previous input left behind.
  void Reset();
  FileSystem& files() { return *files_; }

  void WriteFile(const std::string& name, std::string_view bytes) const;
  std::string ReadFile(const std::string& name) const;
  // The names of everything in the directory, hidden files too, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
  std::unique_ptr<FileSystem> files_;
};

// A console and a program for one input. The console holds far more keys than any stage reads
// in one run (with a pause in front, so a flush of waiting keys cannot empty it).
struct Session {
  explicit Session(Sandbox& sandbox, std::vector<std::string> arguments = {});
  MemoryConsole console;
  Program program;
};

// Runs a stage and returns 0 when it returns, the exit code of a ProgramEnd, or the error number
// of an IoError. A key script running out means a stage waited for more keys than a user would
// give it in one run: that aborts, so the fuzzer reports it.
template <typename Stage>
int RunStage(Program& program, Stage&& stage) {
  try {
    stage(program);
    return 0;
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  } catch (const IoError& error) {
    return error.code();
  } catch (const ScriptExhausted&) {
    Violation("a stage waited for more keys than the target queued");
  }
}

// Names the five files for the database "Test1" and the message "GOLDED.MSG" in the sandbox,
// whatever the run state says, so no input can send a write outside the sandbox.
void NameSandboxFiles(Program& program);

// Bytes of a CR LF text.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace quipster::fuzz
