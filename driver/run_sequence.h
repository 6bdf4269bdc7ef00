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

// Once the command line is parsed: a run with a Linux option draws from a seed of the kernel's
// random source, so that runs started in the same hundredth of a second (a mail program's
// signature command, a script's loop) do not all pick the same tagline. A run without one keeps
// the seed from the time of day.
void SeedForLinuxOptions(Program& program);

}  // namespace quipster
