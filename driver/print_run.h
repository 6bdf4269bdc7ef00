// A run for a mail program's signature command (--print): the tagline alone, as text for
// standard output, or one line saying what failed. No message is read or written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "database/random_pick.h"
#include "database/tagline_reader.h"
#include "platform/io_error.h"
#include "program/program.h"

namespace quipster {

struct PrintResult {
  int exit_code = 0;
  std::string output;  // the tagline's lines, each ending in LF; empty after a failure
  std::string error;   // one line with its LF after a failure; empty otherwise
};

// Puts the tagline's text out (on standard output); returns the cause when it could not, or
// an empty string when all of it went out.
using PrintSink = std::function<std::string(std::string_view text)>;

// Parses the command line, names the database, compiles it when /M asks or the freshness rule
// wants (a text that cannot be compiled leaves the last compiled files in use, with a note:
// PickTaglineOrLastCompiled), picks a tagline as /O /N does, puts it out through `sink` (when
// given) and then raises its use count. A sink that fails ends the run with I/O error 101, nothing
// counted. Never throws.
PrintResult RunPrint(Program& program, const PrintSink& sink = {});

// The stages after the parse that a run without a screen shares: the database named, compiled
// when /M asks or the freshness rule wants (a text that cannot be compiled leaves the last
// compiled files in use, told in `picked`), a tagline picked as /O /N does and read, checked.
// After counting the tagline the caller gives `picked` to LeaveTextNewer.
Tagline PickUnattended(Program& program, LastCompiled& picked);

// The tagline's lines, each followed by `line_end`.
std::string TaglineText(const Tagline& tagline, std::string_view line_end);

// The tagline's lines, each followed by LF, as a Linux program gets them: in a UTF-8 locale a
// code page 437 tagline (one that is not valid UTF-8, or any with --charset=cp437) converted.
std::string PrintedTagline(Program& program, const Tagline& tagline);

// The one line that tells a failure the run reported (program.failure), naming the file the
// code is about: "quipster: Source file not found: /home/ann/tags/cookies.txt".
std::string FailureLine(Program& program);
// An input/output error's line for standard error, the file named by its Linux path (standard
// output and kStandardInput by those names).
std::string IoErrorLine(Program& program, const IoError& error);
inline constexpr char kStandardInput[] = "standard input";
// `text` fit for one line of standard error: control codes as \n, \t, \r or \xNN, and bytes
// that are not UTF-8 as \xNN, so a value cannot split the line or reach the terminal raw.
std::string EscapedForLine(std::string_view text);

}  // namespace quipster
