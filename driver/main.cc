// quipster: puts a random tagline into the message a mail editor has just written.
#include <string>
#include <vector>

#include "console/files.h"
#include "console/platform_console.h"
#include "driver/program.h"
#include "driver/run_sequence.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::unique_ptr<quipster::PlatformConsole> console = quipster::OpenPlatformConsole();
  if (!console) return 1;
  quipster::FileSystem files(quipster::FileSystem::HostWorkingDirectory());
  quipster::Program program(*console, files, std::move(arguments));
  int code = quipster::RunProgram(program);
  console->Finish();
  return code;
}
