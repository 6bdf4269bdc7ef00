#include "program/fatal_error.h"

#include <iterator>
#include <string>

namespace quipster {

std::string_view FatalErrorMessage(int code) {
  // Indexed by FatalCode.
  static constexpr std::string_view kMessages[] = {
      "",
      "Source file not found",
      "Index file not found",
      "Database file not found",
      "Message file not found",
      "Read/Write disk error",
      "Tagline all ready installed in this message",
      "Command line parameter syntax error",
      "Embedded Command Sequence Syntax Error",
      "Line Number error",
      "Error in Source (Text) File - Line too long.",
      "Error in Buffer Procedure.",
      "Error creating Message Template.",
      "Error creating Data File.",
      "Error creating Index File.",
      "Error creating Outbound Message.",
      "Error closing previous database.",
      "Error updating Index File.",
      "Pathname Specification Error.",
  };
  // Codes index the table directly, so it needs 19 entries: the empty one for 0, then 1 to 18. A
  // message added or dropped alone stops the build.
  static_assert(std::size(kMessages) == static_cast<size_t>(FatalCode::kPathnameSpecification) + 1);
  // Any int may arrive here, also a negative one or 99, so the range is checked before indexing.
  if (code < 1 || code > static_cast<int>(FatalCode::kPathnameSpecification)) return "";
  return kMessages[code];
}

namespace {

// An empty line, the message (if any) and its cause (if any) with the 150 Hz tone for 100 ms.
void Report(Program& program, int code, std::string_view message, std::string_view cause = {}) {
  if (code < static_cast<int>(FatalCode::kRefusalTone)) {
    // The compiler names the source line it refuses before it reports.
    program.failure = {code, std::string(message), std::string(cause), program.failure.source_line,
                       program.failure.source_line_bytes};
  }
  ScreenModel& screen = program.screen();
  screen.NewLine();
  program.console.StartTone(150);
  if (!message.empty()) screen.WriteLine(message);
  // A cause naming a long path is cut to its row; the whole of it goes to standard error.
  if (!cause.empty()) WriteReportLine(program.console, cause);
  program.console.Delay(100);
  program.console.StopTone();
}

}  // namespace

void FatalError(Program& program, FatalCode code) {
  Report(program, static_cast<int>(code), FatalErrorMessage(code));
  // The same bound as in Report: whatever was recorded ends the run, even a code without a
  // message, such as 50.
  if (static_cast<int>(code) < static_cast<int>(FatalCode::kRefusalTone)) {
    throw ProgramEnd{kFatalExitCode};
  }
}

void FatalErrorWithCause(Program& program, FatalCode code, std::string_view cause) {
  Report(program, static_cast<int>(code), FatalErrorMessage(code), cause);
  throw ProgramEnd{kFatalExitCode};
}

void FatalErrorWithLinuxCause(Program& program, FatalCode code, std::string_view cause) {
  if (program.linux_options.any) FatalErrorWithCause(program, code, cause);
  FatalError(program, code);
  throw ProgramEnd{kFatalExitCode};  // not reached: the code is below 99
}

std::string ReportedFileName(Program& program, const std::string& path) {
  return program.linux_options.any ? program.files.LinuxPath(path).str() : path;
}

void FatalReport(Program& program, std::string_view message) {
  Report(program, 0, message);
  throw ProgramEnd{kFatalExitCode};
}

}  // namespace quipster
