// ^K R: a new, empty, one-line tagline dated today, either after the last tagline of the
// database (append) or in front of the tagline under the cursor (insert), made in the window
// and written through FlushWindow at once, then shown with the cursor on its empty line.
#pragma once

#include "driver/program.h"

namespace quipster {

// Asks "<A>ppend file? <I>nsert @ X <Q>uit? " on row 5 and waits for A, I or Q (either case;
// other keys, extended keys included, are ignored). The key loop has carried the screen into the
// window before. Adding a tagline counts as an edit of the editing run.
void AddTagline(Program& program);

// The window operation of an insert: tagline `record`, which the window holds and which does not
// reach slot 99, moves one slot on with everything after it (a tagline pushed out of slot 99
// leaves the window whole, to be read back by the next flush), and a new tagline dated `today`
// takes its first slot. Returns false, changing nothing, when the window does not hold the
// tagline or it reaches slot 99.
bool InsertTaglineInWindow(EditorState& editor, int32_t record, const CalendarDate& today);

}  // namespace quipster
