// The editor's window of line slots over the line and index files: loading it, copying the
// editing area back into it, and writing it back (moving the rest of both files by the lines and
// taglines added or removed) before loading it again.
#pragma once

#include "driver/program.h"

namespace quipster {

// Opens both files and fills the window starting at the tagline CurrentRecord. Shows nothing.
void LoadWindowAt(Program& program);
// "Working ..." on row 5 while it opens both files and fills the window from the first tagline.
// Called once, when the editor starts.
void LoadWindowFromStart(Program& program);
// Copies every text row of the editing area into the slot it came from. The caller clears
// LineDirty where it needs to.
void SyncScreenToWindow(Program& program);
// "Working ..." on row 5 while it writes the window back, moves the rest of both files by the
// pending shift and reloads the window at CurrentRecord (kept within the database).
void FlushWindow(Program& program);

}  // namespace quipster
