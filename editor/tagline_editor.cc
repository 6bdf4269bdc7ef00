#include "editor/tagline_editor.h"

#include <string>

#include "database/database_names.h"
#include "editor/commands/add_tagline.h"
#include "editor/commands/delete_line.h"
#include "editor/commands/help_screen.h"
#include "editor/commands/quick_commands.h"
#include "editor/commands/screen_builder.h"
#include "editor/commands/typing.h"
#include "editor/cursor_movement.h"
#include "editor/editor_files.h"
#include "editor/editor_window.h"
#include "editor/line_editing.h"

namespace quipster {
namespace {

constexpr int kStatusRow = 4;
constexpr int kMessageRow = 5;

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
    const EditorState& editor = program.editor;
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
  editor.CursorColumn = 1;
  editor.CursorRow = kFirstEditRow + 1;
  editor.ScrollRecord = -1;
  editor.ScrollLine = 1;
  editor.CursorInFrontOfColumn80 = false;
}

void ShowInsertStatus(Program& program) {
  program.screen().WriteAt(
      14, kStatusRow, program.editor.InsertMode ? "<* Insert is  ON *>" : "<* Insert is OFF *>");
}

// RecordAtCursor: the record number of the header row at or above the cursor.
void FindRecordAtCursor(EditorState& editor) {
  int row = editor.CursorRow - (kFirstEditRow - 1);
  while (row > 1 && !IsHeaderRow(editor.ScreenLines[row])) --row;
  int32_t record = HeaderRecordNo(editor.ScreenLines[row]);
  if (record != editor.RecordAtCursor) {
    editor.PreviousRecordAtCursor = editor.RecordAtCursor;
    editor.RecordAtCursor = record;
  }
}

void ToggleInsertMode(Program& program) { program.editor.InsertMode = !program.editor.InsertMode; }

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

// ^K: the second key is read whole, so an extended key after ^K does nothing at all instead of
// leaving its scan code to be typed.
void TwoKeyCommand(Program& program) {
  ScreenModel& screen = program.screen();
  screen.WriteAt(1, kMessageRow, "^K");
  uint8_t code = program.console.ReadKey();
  if (code == kKeyExtended) {
    program.console.ReadKey();
    return;
  }
  screen.GotoXY(3, kMessageRow);
  screen.WriteChar(code >= 'a' && code <= 'z' ? static_cast<uint8_t>(code - 'a' + 'A') : code);
  screen.GotoXY(4, kMessageRow);
  // clang-format off
  switch (code) {
    case 'D': case 'd': case 4: SaveAndExit(program); break;
    case 'R': case 'r': case 18: SyncScreenToWindow(program); AddTagline(program); break;
    default: break;
  }
  // clang-format on
}

// One key code; code 0 is read as the start of an extended key by the caller.
void DispatchKey(Program& program, uint8_t code) {
  // clang-format off
  switch (code) {
    case 1: WordLeftInLine(program); break;      // ^A
    case 3: PageDown(program); break;            // ^C
    case 4: CursorRight(program); break;         // ^D
    case 5: CursorUp(program); break;            // ^E
    case 6: WordRightInLine(program); break;     // ^F
    case 11: TwoKeyCommand(program); break;      // ^K
    case 18: PageUp(program); break;             // ^R
    case 19: CursorLeft(program); break;         // ^S
    case 22: ToggleInsertMode(program); break;   // ^V
    case 23: ScrollDown(program); break;         // ^W
    case 24: CursorDown(program); break;         // ^X
    case 26: ScrollUp(program); break;           // ^Z
    case 27: AbortAndExit(program); break;       // Esc
    case 7: DeleteCharacter(program); break;     // ^G
    case 8: DeleteLeft(program); break;          // BackSpace
    case 13: SplitLine(program, true); break;    // Enter
    case 14: SplitLine(program, false); break;   // ^N
    case 20: DeleteWord(program); break;         // ^T
    case 21: Undelete(program); break;           // ^U
    case 127: DeleteToLineStart(program); break; // Ctrl+BackSpace
    case 12: FindNext(program); break;           // ^L
    case 17: QuickCommand(program); break;       // ^Q
    case 25: DeleteLineOrTagline(program); break; // ^Y
    default:                                     // printable codes 32 to 126 type
      if (code >= 32 && code <= 126) TypeCharacter(program, static_cast<char>(code));
      break;
  }
  // clang-format on
}

void DispatchExtendedKey(Program& program, uint8_t scan) {
  // clang-format off
  switch (scan) {
    case kScanF1: ShowEditorHelp(program); break;
    case kScanHome: CursorHome(program); break;
    case kScanUp: CursorUp(program); break;
    case kScanPgUp: PageUp(program); break;
    case kScanLeft: CursorLeft(program); break;
    case kScanRight: CursorRight(program); break;
    case kScanEnd: CursorEnd(program); break;
    case kScanDown: CursorDown(program); break;
    case kScanPgDn: PageDown(program); break;
    case kScanIns: ToggleInsertMode(program); break;
    case kScanCtrlLeft: WordLeft(program); break;
    case kScanCtrlRight: WordRight(program); break;
    case kScanCtrlEnd: EndOfDatabase(program); break;
    case kScanCtrlHome: StartOfDatabase(program); break;
    case kScanAltY: DeleteToLineEnd(program); break;
    case kScanDel: DeleteCharacter(program); break;
    case kScanCtrlDel: DeleteToLineEnd(program); break;
    default: break;
  }
  // clang-format on
}

void EditorTurn(Program& program) {
  EditorState& editor = program.editor;
  Console& console = program.console;
  ShowInsertStatus(program);
  editor.LastIndexRecord =
      editor.IndexFile ? static_cast<int32_t>(editor.IndexFile->Count()) - 1 : -1;
  FindRecordAtCursor(editor);
  editor.SearchText.Clear();
  if (editor.LineDirty) editor.EditsMade = true;
  StartKeepingCopies(program);
  program.screen().GotoXY(editor.CursorColumn, editor.CursorRow);
  uint8_t code = console.ReadKey();
  if (code < 32 || code > 126) editor.CursorInFrontOfColumn80 = false;
  if (code == kKeyExtended) {
    DispatchExtendedKey(program, console.ReadKey());
  } else {
    DispatchKey(program, code);
  }
}

void FinishEditing(Program& program) {
  EditorState& editor = program.editor;
  ScreenModel& screen = program.screen();
  // The tagline under the cursor is the one chosen.
  while (editor.CursorRow > kFirstEditRow && !IsHeaderRow(editor.CursorLine())) --editor.CursorRow;
  program.run.CurrentRecord = HeaderRecordNo(editor.CursorLine());
  if (editor.LineDirty) {
    SyncScreenToWindow(program);
    editor.LineDirty = false;
  }
  FlushWindow(program);
  ShowMessage(program, "Terminating Editor");
  for (int row = kFirstEditRow; row < kFirstEditRow + kEditRows; ++row) ClearRow(screen, row);
  if (editor.SaveOnExit && editor.EditsMade) {
    ShowMessage(program, "Making Changes Permanent");
    KeepEdits(program);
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
  EditorState& editor = program.editor;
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
  while (!program.editor.Done) RunEditorTurn(program);
  EndEditing(program);
}

}  // namespace quipster
