// The editor keys that move the cursor within the editing area and move the editing area
// through the database. None of them changes the text; the ones that show other taglines carry
// pending edits into the window first.
#pragma once

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// True when the cursor may stand on screen row `screen_row` (EditArea::CursorMayStandOn).
bool CursorMayStandOn(const Program& program, int screen_row);
// If LineDirty is set, copies the editing area into the window and clears LineDirty.
void CarryPendingEdits(Program& program);

// Up and ^E, Down and ^X: one row, skipping header rows; at the top or bottom of the editing
// area, one tagline on.
void CursorUp(Program& program);
void CursorDown(Program& program);
// Right and ^D, Left and ^S: one column, on to the next or previous line of the same tagline.
void CursorRight(Program& program);
void CursorLeft(Program& program);
// Home and End: column 1, or the column after the end of the line (at most 80).
void CursorHome(Program& program);
void CursorEnd(Program& program);
// Ctrl+Left (on into the line above) and ^A (within the line).
void WordLeft(Program& program);
void WordLeftInLine(Program& program);
// Ctrl+Right (on into the line below) and ^F (within the line, then to the next line's start).
void WordRight(Program& program);
void WordRightInLine(Program& program);
// PgUp and ^R: about 8 lines back; PgDn and ^C: the last tagline shown becomes the first.
void PageUp(Program& program);
void PageDown(Program& program);
// ^Z: one tagline less at the top; ^W: one tagline more at the top. The cursor keeps its line.
void ScrollUp(Program& program);
void ScrollDown(Program& program);
// Ctrl+Home and Ctrl+End: the first tagline, or the last one with the cursor at its end.
void StartOfDatabase(Program& program);
void EndOfDatabase(Program& program);

}  // namespace quipster
