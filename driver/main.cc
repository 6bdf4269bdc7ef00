// quipster: puts a random tagline into the message a mail editor has just written.
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/platform_console.h"
#include "driver/run_sequence.h"
#include "program/program.h"

namespace {

// The current directory cannot be named in the program's paths: it cannot be read, or its path
// holds a backslash, the separator paths are written with, so a path completed from it would
// lead somewhere else. Nothing has been touched when the run ends with this code.
constexpr int kUnnameableDirectory = 1;

}  // namespace

int main(int argc, char** argv) {
  // The compile's blocks (a few hundred KB) come from the heap and stay there until the run
  // ends, instead of each being mapped, faulted in and unmapped again on its own.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string directory = quipster::FileSystem::HostWorkingDirectory();
  if (directory.empty()) {
    std::perror("quipster: the current directory cannot be read");
    return kUnnameableDirectory;
  }
  if (directory.find('\\') != std::string::npos) {
    std::fprintf(stderr,
                 "quipster: the current directory's path holds a backslash, which paths here "
                 "cannot name: %s\n",
                 directory.c_str());
    return kUnnameableDirectory;
  }
  std::unique_ptr<quipster::PlatformConsole> console = quipster::OpenPlatformConsole();
  if (!console) return 1;
  quipster::FileSystem files(directory);
  quipster::Program program(*console, files, std::move(arguments));
  int code = quipster::RunProgram(program);
  console->Finish();
  // A run that did its work but could not leave its last screen has not ended well either.
  if (code == 0 && console->WriteFailed()) code = quipster::kIoWriteFailed;
  return code;
}
