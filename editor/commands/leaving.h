// ^K D and Esc: the two ways out of the editor. Both carry the cursor row into the window; the
// key loop then ends and EndEditing keeps the edits or drops them.
#pragma once

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// ^K D: ends the editor, keeping the edits; after edits, unless another run changed the
// database meanwhile (SaveRefusal): then row 5 says so with a tone, and the editor goes on.
void SaveAndExit(Program& program);
// Esc: ends the editor, dropping the edits.
void AbortAndExit(Program& program);

}  // namespace quipster
