// ^Y: deletes the line under the cursor, or, when it is its tagline's only line, the whole
// tagline after a blinking confirmation; then cuts the records the move left over at the ends of
// the editing run's working copies of the line and index files.
#pragma once

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// The ^Y key. Pushes the cursor row onto the undelete stack and counts as an edit, also when the
// removal is declined. Does nothing on a read-only row (a tagline too long for the window) or
// where no tagline is shown.
void DeleteLineOrTagline(Program& program);

// Blinks "**** Delete this tagline??? ****" on row 5 (hidden for the first 750 key tests of
// each 1,500, shown for the rest) until Y or N arrives in either case; any other key (an extended
// key read whole) sounds 220 Hz for 100 ms. On yes, takes the tagline under the cursor out of
// the window. True when it was removed.
bool RemoveTagline(Program& program);
// Takes the cursor line out of its tagline in the window, without asking. True when it was
// taken out.
bool DeleteLine(Program& program);

// The window operations behind them: the slots of the tagline, or the one slot of the line, are
// taken out and every later slot moves down, with the record numbers and first lines the header
// rows show lowered to match; the loaded numbers travel with the slots, so the flush moves the
// rest of both files. False, changing nothing, when the window does not hold the tagline (or the
// line) as editable slots.
bool RemoveTaglineFromWindow(EditorState& editor, int32_t record);
bool DeleteLineFromWindow(EditorState& editor, int32_t record, int line);

}  // namespace quipster
