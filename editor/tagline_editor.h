// The full-screen tagline editor, item 1 of the database menu.
#pragma once

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// Shows the taglines from CurrentRecord on and runs the key loop until ^K D or Esc. Returns with
// CurrentRecord naming the tagline under the cursor and rows 5 to 24 cleared.
void TaglineEditor(Program& program);

// TaglineEditor is these three steps; tests drive them one turn at a time.
// Opens the editing run on up-to-date files, shows the first screen and sets every editor value
// to its start value.
void StartTaglineEditor(Program& program);
// One turn of the key loop: the insert status, the record at the cursor, then one key and its
// command. Sets Done on ^K D and Esc.
void RunEditorTurn(Program& program);
// Chooses the tagline under the cursor, writes the window back, and keeps the edits (^K D after
// edits) or drops them (otherwise).
void EndEditing(Program& program);

}  // namespace quipster
