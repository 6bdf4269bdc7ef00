// A run for a mail program's signature command (--print): the tagline alone, as text for
// standard output, or one line saying what failed. No message is read or written.
#pragma once

#include <string>

#include "program/program.h"

namespace quipster {

struct PrintResult {
  int exit_code = 0;
  std::string output;  // the tagline's lines, each ending in LF; empty after a failure
  std::string error;   // one line with its LF after a failure; empty otherwise
};

// Parses the command line, names the database, compiles it when /M asks or the freshness rule
// wants, picks a tagline as /O /N does and raises its use count. Never throws.
PrintResult RunPrint(Program& program);

// The one line that tells a failure the run reported (program.failure), naming the file the
// code is about: "quipster: Source file not found: /home/ann/tags/cookies.txt".
std::string FailureLine(Program& program);

}  // namespace quipster
