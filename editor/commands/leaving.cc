/*
 * Both commands carry a changed cursor row into the window, then set SaveOnExit and Done; a
 * refused save returns before either is set.
 */
#include "editor/commands/leaving.h"

#include "editor/editor_files.h"
#include "editor/editor_window.h"

namespace quipster {

void SaveAndExit(Program& program) {
  EditorState& editor = Editor(program);
  // Worked out before the sync, so that a change still waiting in the cursor row counts as an
  // edit.
  const bool edits = editor.EditsMade || editor.LineDirty;
  if (editor.LineDirty) SyncScreenToWindow(program);
  if (edits) {
    if (const char* refusal = SaveRefusal(program)) {
      // Another run changed the database: the session goes on, the screen as it is.
      ScreenModel& screen = program.screen();
      screen.GotoXY(1, 5);
      screen.ClearToEndOfLine();
      screen.WriteAt(1, 5, refusal);
      SoundTone(program.console, 220, 500);
      return;
    }
  }
  editor.SaveOnExit = true;
  editor.Done = true;
}

void AbortAndExit(Program& program) {
  EditorState& editor = Editor(program);
  if (editor.LineDirty) SyncScreenToWindow(program);
  editor.SaveOnExit = false;
  editor.Done = true;
}

}  // namespace quipster
