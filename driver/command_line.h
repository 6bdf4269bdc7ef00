// The command line: options and values into the run state, the help text, and syntax errors.
#pragma once

#include <string>
#include <vector>

#include "driver/linux_options.h"
#include "program/program.h"

namespace quipster {

// The command tail as a DOS program sees it: the arguments joined by single blanks and split
// again at every character of code 32 or less.
std::vector<std::string> SplitCommandTail(const std::vector<std::string>& arguments);

// Takes the Linux options out (driver/linux_options.h), then parses the rest; returns the Linux
// options, whose requests to the other stages are the program's linux_options.
LinuxOptions ParseCommandLine(Program& program);
// True when these arguments ask for a run that reads no key: a tagline put out without the
// menu and without the report's pause. A command line in error, or one asking for help, may
// read keys. Parses quietly; nothing is touched.
bool ReadsNoKeys(const std::vector<std::string>& arguments, FileSystem& files);
// Writes the help text in its two blocks with a pause for a key between them, then ends the
// run with exit code 0 (throws ProgramEnd{0}).
[[noreturn]] void ShowHelp(Program& program);

}  // namespace quipster
