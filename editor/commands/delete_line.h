// ^Y: deletes the line under the cursor, or, when it is its tagline's only line, the whole
// tagline after a blinking confirmation; then cuts the records the move left over at the ends of
// the editing run's working copies of the line and index files.
#pragma once

#include "driver/program.h"

namespace quipster {

// The ^Y key. Pushes the cursor row onto the undelete stack and counts as an edit, also when the
// removal is declined.
void DeleteLineOrTagline(Program& program);

// Blinks "**** Delete this tagline??? ****" on row 5 (hidden for the first 750 key tests of
// each 1,500, shown for the rest) until Y or N arrives in either case; any other key (an extended
// key read whole) sounds 220 Hz for 100 ms. On yes, takes the tagline under the cursor out of
// the window. True when it was removed.
bool RemoveTagline(Program& program);
// Takes the cursor line out of its tagline in the window, without asking. True when it was
// taken out.
bool DeleteLine(Program& program);

// The window operations behind them. Every slot after the change moves down with its record
// number and first line lowered by what was removed; the loaded numbers travel unchanged, so
// the flush moves the rest of both files by the slot that ends the window. When the change
// leaves no moved slot at the end of the window and `files_go_on` (taglines follow the window in
// the files), the last tagline left in front of the change carries the shift in its loaded
// numbers instead. False, changing nothing, when the window does not hold the tagline (or the
// line), or when the shift has nothing to carry it.
bool RemoveTaglineFromWindow(EditorState& editor, int32_t record, bool files_go_on);
bool DeleteLineFromWindow(EditorState& editor, int32_t record, int line, bool files_go_on);

}  // namespace quipster
