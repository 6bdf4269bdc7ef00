// The program's main sequence: banner, command line, and then each stage once, in a fixed
// order, gated by the run flags.
#pragma once

#include "program/program.h"

namespace quipster {

// Runs the whole sequence; ends by returning normally (exit code 0) or by throwing ProgramEnd
// or IoError.
void RunSequence(Program& program);
// RunSequence with every way out turned into an exit code: 0, 9 after a fatal error, or an
// input/output error's number after its one-line report on the screen.
int RunProgram(Program& program);

void ShowBanner(Program& program);

}  // namespace quipster
