// The program's one way of reporting a failure it detects itself: an empty line, the message
// for the code, a 150 Hz tone for 100 ms, and the end of the run with exit code 9. Codes 99 to
// 127 sound the tone only and return (the editor's refusal tone).
#pragma once

#include <cstdint>
#include <string_view>

#include "program/program.h"

namespace quipster {

inline constexpr int kFatalExitCode = 9;

// The message for a code, or "" when the code has none.
std::string_view FatalErrorMessage(int code);

// Returns only for codes 99 and above; otherwise throws ProgramEnd{9}.
void FatalError(Program& program, int8_t code);

// FatalError for a code below 99, with one more line after the message naming the cause: for a
// failure the user mends outside the program (permissions, say), which the message alone does
// not tell.
[[noreturn]] void FatalErrorWithCause(Program& program, int8_t code, std::string_view cause);

// Ends the run exactly as FatalError does, with a message of its own: for failures that no
// numbered code names, such as a damaged database.
[[noreturn]] void FatalReport(Program& program, std::string_view message);

}  // namespace quipster
