// The program's one way of reporting a failure it detects itself: an empty line, the message
// for the code, a 150 Hz tone for 100 ms, and the end of the run with exit code 9. Codes 99 to
// 127 sound the tone only and return (the editor's refusal tone).
#pragma once

#include <cstdint>
#include <string_view>

#include "program/program.h"

namespace quipster {

inline constexpr int kFatalExitCode = 9;

// The failures the program reports by code, 1 to 18 each with its message (FatalErrorMessage),
// and the tone-only code the editor refuses a key with.
enum class FatalCode : int8_t {
  kSourceFileNotFound = 1,
  kIndexFileNotFound = 2,
  kDatabaseFileNotFound = 3,  // the line file
  kMessageFileNotFound = 4,
  kDiskError = 5,
  kTaglineAlreadyInstalled = 6,
  kParameterSyntax = 7,
  kEmbeddedCommandSyntax = 8,
  kLineNumber = 9,
  kSourceLineTooLong = 10,
  kBufferProcedure = 11,
  kCreatingMessageTemplate = 12,
  kCreatingDataFile = 13,  // the line file
  kCreatingIndexFile = 14,
  kCreatingOutboundMessage = 15,
  kClosingPreviousDatabase = 16,
  kUpdatingIndexFile = 17,
  kPathnameSpecification = 18,
  kRefusalTone = 99,  // no message; FatalError returns
};

// The message for a code, or "" when the code has none.
std::string_view FatalErrorMessage(int code);
inline std::string_view FatalErrorMessage(FatalCode code) {
  return FatalErrorMessage(static_cast<int>(code));
}

// Returns only for codes 99 and above; otherwise throws ProgramEnd{9}.
void FatalError(Program& program, FatalCode code);

// FatalError for a code below 99, with one more line after the message naming the cause: for a
// failure the user mends outside the program (permissions, say), which the message alone does
// not tell.
[[noreturn]] void FatalErrorWithCause(Program& program, FatalCode code, std::string_view cause);

// FatalError for a code below 99 whose cause a run with a Linux option names (on the screen and
// in its one-line error); a DOS-style run shows the message alone, as it always has.
[[noreturn]] void FatalErrorWithLinuxCause(Program& program, FatalCode code,
                                           std::string_view cause);

// A file named in a report: its Linux path in a run with a Linux option, else as the program
// names it.
std::string ReportedFileName(Program& program, const std::string& path);

// Ends the run exactly as FatalError does, with a message of its own: for failures that no
// numbered code names, such as a damaged database.
[[noreturn]] void FatalReport(Program& program, std::string_view message);

}  // namespace quipster
