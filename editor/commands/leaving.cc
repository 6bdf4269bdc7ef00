/*
 * The two exits differ only in the value of SaveOnExit; both just set flags and return, leaving
 * the key loop to act on Done.
 */
#include "editor/commands/leaving.h"

#include "editor/editor_window.h"

namespace quipster {

void SaveAndExit(Program& program) {
  EditorState& editor = program.editor;
  if (editor.LineDirty) SyncScreenToWindow(program);
  editor.SaveOnExit = true;
  editor.Done = true;
}

void AbortAndExit(Program& program) {
  EditorState& editor = program.editor;
  if (editor.LineDirty) SyncScreenToWindow(program);
  editor.SaveOnExit = false;
  editor.Done = true;
}

}  // namespace quipster
