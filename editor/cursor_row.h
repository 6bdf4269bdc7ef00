// The cursor row as the editing keys see it: the tagline and line it shows, whether it may be
// edited at all, repainting rows, the refusal tone, and bringing a line of a tagline onto the
// editing area when an edit needs it there.
#pragma once

#include <cstdint>

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// Where the cursor row sits: the editing-area row of its tagline's header row, that tagline's
// record number, and the cursor line's number within the tagline (from 1).
struct CursorPlace {
  int header_row = 0;
  int32_t record = 0;
  int line_no = 0;
};

// The header row at or above the cursor, read back from the editing area.
CursorPlace PlaceOfCursor(const EditorState& editor);

// True when the cursor stands on a text row in use that came from the window. Rows after the
// last one in use, and the rows of a tagline too long for the window, take no edit: nothing
// typed there could be written back.
bool CursorRowEditable(const EditorState& editor);

// The first slot of the window holding tagline `record`, or -1.
int FirstSlotOf(const EditorState& editor, int32_t record);

// The editing-area row (1..19) showing line `line_no` of tagline `record`, or 0 when it is not
// on the screen.
int ScreenRowOf(const EditorState& editor, int32_t record, int line_no);

// Writes the 80 cells of editing-area row `row` to its screen line.
void RepaintRow(Program& program, int row);
// Repaints the cursor row and the row below it (the last row in use at most).
void RepaintCursorRowAndNext(Program& program);

// The refusal tone (FatalError(kRefusalTone)), sounded with the screen cursor at the editing cursor
// so that its empty line never scrolls the screen.
void RefuseKey(Program& program);

// Moves the display on, one tagline at a time from CurrentRecord, until line `line_no` of tagline
// `record` is on a shown row, carrying the screen into the window first; once the tagline comes
// first, it is shown from a later line on (EditorState::ScrollRecord) until the line is on its
// last row. Sets CursorRow to the row of line `cursor_line_no` (at most `line_no`, at least
// `line_no` - 15) of the same tagline. False when the tagline lies before CurrentRecord, or the
// lines cannot be shown at all; the display is then left as it was.
bool BringLineOnScreen(Program& program, int32_t record, int line_no, int cursor_line_no);

}  // namespace quipster
