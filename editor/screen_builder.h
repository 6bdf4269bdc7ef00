// The editing area: BuildScreen lays the window out as rows with a header row in front of
// every tagline; PaintScreen copies the rows to screen rows 6 to 24.
#pragma once

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// Keeps CurrentRecord inside the window (flushing and reloading it when it is not), fills
// ScreenLines from CurrentRecord on, sets LastShownRecord and LastScreenRow. Writes nothing to
// the screen.
//
// Also sets EditorState::RowReadOnly: true for the text rows of a tagline too long for the
// window (see editor_window.h), false for every other row. The keys that move the cursor skip
// such rows as they skip header rows, and no key may change them; when they are all the
// editing area shows, the cursor may stand on them, and the editing keys then do nothing.
//
// With nothing to show (an empty database, or only taglines of no lines from CurrentRecord on)
// the area is blank, LastScreenRow is 0 and LastShownRecord is CurrentRecord.
void BuildScreen(Program& program);
// Writes all 19 x 80 cells of ScreenLines to screen rows 6 to 24.
void PaintScreen(Program& program);
// The header row of a slot: code 2, " Record: ", the numbers and the date, cut at 80.
EditLine HeaderRow(const LineSlot& slot);

}  // namespace quipster
