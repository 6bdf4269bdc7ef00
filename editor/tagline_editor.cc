#include "editor/tagline_editor.h"

#include <string>

#include "database/database_names.h"
#include "editor/editor_files.h"
#include "editor/editor_window.h"
#include "editor/key_table.h"
#include "editor/screen_builder.h"

namespace quipster {
namespace {

constexpr int kStatusRow = 4;
constexpr int kMessageRow = 5;
constexpr const char* kNotSaved =
    "Not saved: another run changed this DataBase while it was edited.";

void ClearRow(ScreenModel& screen, int row) {
  screen.GotoXY(1, row);
  screen.ClearToEndOfLine();
}

void ShowMessage(Program& program, const char* text) {
  ClearRow(program.screen(), kMessageRow);
  program.screen().WriteAt(1, kMessageRow, text);
}

// The window works on the editing run's working copies, hidden beside the compiled files. An
// input/output error on one of them (damage found in a record, say, which the copy has from the
// compiled file) names the database's file, the one the user knows and can mend.
template <typename Step>
void NamingTheDatabase(Program& program, Step step) {
  try {
    step();
  } catch (const IoError& error) {
    const EditorState& editor = Editor(program);
    const std::string& file = error.file();
    const std::string* shown = nullptr;
    if (!file.empty() && file == editor.WorkIndexFile) shown = &program.names.IndexFile;
    if (!file.empty() && file == editor.WorkLineFile) shown = &program.names.LineFile;
    if (shown == nullptr) throw;
    throw IoError(error.code(), error.operation(), *shown, error.cause());
  }
}

// Every value the editor keeps for one run, at its start value.
void ResetEditorValues(EditorState& editor) {
  editor.InsertMode = false;
  editor.EditsMade = false;
  editor.SaveOnExit = false;
  editor.Done = false;
  for (auto& text : editor.UndeleteStack) text.Clear();
  editor.SearchText.Clear();
  editor.LastSearchText.Clear();
  editor.LastFoundRecord = 0;
  editor.LastFoundColumn = 0;
  editor.LastFoundLine = 0;
  editor.RecordAtCursor = 0;
  editor.PreviousRecordAtCursor = 0;
  editor.LineDirty = false;
  editor.area.CursorColumn = 1;
  editor.area.PutCursorOn(EditArea::kFirstTextRow);
  editor.ScrollRecord = -1;
  editor.ScrollLine = 1;
  editor.CursorInFrontOfColumn80 = false;
}

void ShowInsertStatus(Program& program) {
  program.screen().WriteAt(
      14, kStatusRow, Editor(program).InsertMode ? "<* Insert is  ON *>" : "<* Insert is OFF *>");
}

// RecordAtCursor: the record number of the header row at or above the cursor.
void FindRecordAtCursor(EditorState& editor) {
  int32_t record = HeaderRecordNo(editor.area.Row(editor.area.TaglineRowOfCursor()));
  if (record != editor.RecordAtCursor) {
    editor.PreviousRecordAtCursor = editor.RecordAtCursor;
    editor.RecordAtCursor = record;
  }
}

void EditorTurn(Program& program) {
  EditorState& editor = Editor(program);
  Console& console = program.console;
  ShowInsertStatus(program);
  editor.LastIndexRecord =
      editor.IndexFile ? static_cast<int32_t>(editor.IndexFile->Count()) - 1 : -1;
  FindRecordAtCursor(editor);
  editor.SearchText.Clear();
  if (editor.LineDirty) editor.EditsMade = true;
  StartKeepingCopies(program);
  program.screen().GotoXY(editor.area.CursorColumn, editor.area.CursorRow);
  uint8_t code = console.ReadKey();
  if (code < 32 || code > 126) editor.CursorInFrontOfColumn80 = false;
  if (code == kKeyExtended) {
    RunExtendedKey(program, console.ReadKey());
  } else {
    RunKey(program, code);
  }
}

void FinishEditing(Program& program) {
  EditorState& editor = Editor(program);
  ScreenModel& screen = program.screen();
  // The tagline under the cursor is the one chosen.
  editor.area.PutCursorOn(editor.area.TaglineRowOfCursor());
  program.run.CurrentRecord = HeaderRecordNo(editor.area.CursorLine());
  if (editor.LineDirty) {
    SyncScreenToWindow(program);
    editor.LineDirty = false;
  }
  FlushWindow(program);
  ShowMessage(program, "Terminating Editor");
  for (int row = 1; row <= kEditRows; ++row) ClearRow(screen, EditArea::ScreenRowOf(row));
  if (editor.SaveOnExit && editor.EditsMade) {
    ShowMessage(program, "Making Changes Permanent");
    if (!KeepEdits(program)) {
      // Changed by another run after ^K D found it unchanged (a run that does not wait for the
      // directory's lock): nothing is saved over it.
      ShowMessage(program, kNotSaved);
      SoundTone(program.console, 220, 500);
      DropEdits(program);
    }
  } else if (editor.EditsMade) {
    ShowMessage(program, "Restoring DataBase to Original Form");
    // CurrentRecord stays within the restored database: a tagline added at the end may have
    // been under the cursor.
    DropEdits(program);
  } else {
    // Without edits both ways out are alike: nothing is written.
    DropEdits(program);
  }
}

void StartEditor(Program& program) {
  EditorState& editor = Editor(program);
  SplitDatabaseName(program);
  BeginEditing(program);
  editor.ScrollRecord = -1;  // the first screen shows each tagline from its first line
  LoadWindowFromStart(program);
  BuildScreen(program);
  PaintScreen(program);
  program.screen().WriteAt(45, kStatusRow, "<* Press F1 for Help *>");
  ResetEditorValues(editor);
}

}  // namespace

void RunEditorTurn(Program& program) {
  NamingTheDatabase(program, [&] { EditorTurn(program); });
}

void EndEditing(Program& program) {
  NamingTheDatabase(program, [&] { FinishEditing(program); });
}

void StartTaglineEditor(Program& program) {
  NamingTheDatabase(program, [&] { StartEditor(program); });
}

void TaglineEditor(Program& program) {
  StartTaglineEditor(program);
  while (!Editor(program).Done) RunEditorTurn(program);
  EndEditing(program);
}

}  // namespace quipster
