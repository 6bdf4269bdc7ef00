// Adding one line to the tagline under the cursor, in the window of line slots only: the
// tagline's own slots grow by a line and every later slot moves one place on with its first line
// one further on in the line file, so that the next write-back moves the rest of the files.
#pragma once

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// A tagline may hold at most this many lines: one more could never pass through the window.
inline constexpr int kMaxTaglineLines = kWindowSlots;

// True when the tagline under the cursor is in the window and may take one more line.
bool CanInsertLine(const Program& program);

// Adds `text` (all 80 cells; those after its length blank) as a new line of the cursor's tagline
// right after the cursor line. The caller has carried the screen into the window and rebuilds
// the screen afterwards. When the tagline reaches the window's last slot, the window is written
// back and loaded again starting at that tagline, which then comes first on the screen
// (CurrentRecord and CursorRow follow). Returns false, changing nothing, when CanInsertLine is
// false.
bool InsertLine(Program& program, const EditLine& text);

// Takes line `line_no` of tagline `record` out of the window again, the exact reverse of the
// InsertLine that added it (every later slot one place back, one line back in the line file).
// For an opened line that the edit that needed it cannot use after all.
void TakeBackLine(Program& program, int32_t record, int line_no);

}  // namespace quipster
