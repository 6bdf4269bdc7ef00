/*
 * Flips one flag in the editor state; two calls cancel out.
 */
#include "editor/commands/insert_mode.h"

namespace quipster {

void ToggleInsertMode(Program& program) { program.editor.InsertMode = !program.editor.InsertMode; }

}  // namespace quipster
