// ^K R: a new, empty, one-line tagline dated today, either after the last tagline of the
// database (append) or in front of the tagline under the cursor (insert), made in the window
// and written through FlushWindow at once, then shown with the cursor on its empty line.
#pragma once

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// Asks "<A>ppend file? <I>nsert @ X <Q>uit? " on row 5 and waits for A, I or Q (either case;
// other keys, extended keys included, are ignored). The key loop has carried the screen into the
// window before. Adding a tagline counts as an edit of the editing run.
void AddTagline(Program& program);

// The window operation of an insert: tagline `record` moves one slot on with everything after
// it, and a new tagline dated `today` takes its first slot. Returns false, changing nothing,
// when the window has no room (slot 99 is in use: a tagline emptied out of the window would be
// removed from the database) or does not hold the tagline as editable slots.
bool InsertTaglineInWindow(EditorState& editor, int32_t record, const CalendarDate& today);

}  // namespace quipster
