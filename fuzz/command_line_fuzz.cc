// The command line: any bytes, cut at NUL into the process's arguments (an argument can hold
// every other byte), parsed in a fresh program, then split into directory and base name as the
// run sequence does next. Nothing here touches a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "database/database_names.h"
#include "driver/command_line.h"
#include "driver/linux_options.h"
#include "fuzz/fuzz_support.h"

using namespace quipster;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox sandbox("command_line");
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(data[i]));
    }
  }
  if (size == 0) arguments.clear();

  fuzz::Session session(sandbox, arguments);
  Program& program = session.program;
  int code = fuzz::RunStage(program, [](Program& p) {
    ParseCommandLine(p);
    SplitDatabaseName(p);
    NameDatabaseFiles(p);
  });
  // A Linux option naming a path with a backslash is refused before anything else, with its
  // own code; every other ending is a normal one or a fatal error.
  bool linux_option = false;
  for (const std::string& argument : arguments) linux_option |= argument.starts_with("--");
  if (code != 0 && code != 9 && !(linux_option && code == kPathRefusedExitCode)) {
    fuzz::Violation("the command line ended with an unexpected code");
  }
  const RunState& run = program.run;
  if (code == 0) {
    // Typed values keep to their maximum lengths whatever the input; the message path may
    // have the current directory and a backslash in front of its 80 typed characters. A path
    // given by a Linux option (--message, --database) is any length.
    const size_t completed = program.files.CurrentDirectory().str().size() + 1 + 80;
    const bool paths_bounded = !linux_option;
    if ((paths_bounded && (run.DatabaseName.size() > 80 || run.MessagePath.size() > completed)) ||
        run.HardReturn.size() > 5 || run.DatabaseBase.size() > 8 || run.TagGap < 0) {
      fuzz::Violation("a run value is out of its range after the command line");
    }
  }
  return 0;
}
