/*
 * Flips one flag in the editor state and paints nothing.
 */
#include "editor/commands/insert_mode.h"

namespace quipster {

void ToggleInsertMode(Program& program) {
  EditorState& editor = Editor(program);
  editor.InsertMode = !editor.InsertMode;
}

}  // namespace quipster
