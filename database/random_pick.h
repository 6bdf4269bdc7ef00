// Compiles the database when its compiled files are missing or stale, then sets CurrentRecord at
// random.
#pragma once

#include <optional>

#include "program/program.h"

namespace quipster {

void PickTagline(Program& program);

// What PickTaglineOrLastCompiled used.
struct LastCompiled {
  // The index file's time before the run when the last compiled files were used for a source
  // text that could not be compiled; none when the compiled files are the text's.
  std::optional<FileTime> index_time;
  bool used() const { return index_time.has_value(); }
};

// The pick of a run without a screen (--print, --sign): PickTagline, except that when a source
// text newer than the compiled files cannot be compiled (a line or a tagline too long), the last
// compiled files, when both are there and whole, are used as they are, and one line on standard
// error at the end of the run (Console::Note) says what is wrong with the text and on which
// line. Without such files the run ends as PickTagline's does. The compiled files are never
// touched by the failed compile.
LastCompiled PickTaglineOrLastCompiled(Program& program);

// After a run that used the last compiled files has raised a use count (which dated the index
// now): gives the index its time back, older than the text, so that every run tries the text
// again and says what is wrong until it is mended.
void LeaveTextNewer(Program& program, const LastCompiled& last);

}  // namespace quipster
