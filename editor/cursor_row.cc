#include "editor/cursor_row.h"

#include <algorithm>
#include <string_view>

#include "editor/commands/screen_builder.h"
#include "editor/editor_window.h"
#include "program/fatal_error.h"

namespace quipster {

CursorPlace PlaceOfCursor(const EditorState& editor) {
  int row = editor.CursorRow - 5;
  if (row < 1) row = 1;
  if (row > kEditRows) row = kEditRows;
  int h = row;
  while (h > 1 && !IsHeaderRow(editor.ScreenLines[h])) --h;
  CursorPlace place;
  place.header_row = h;
  place.record = HeaderRecordNo(editor.ScreenLines[h]);
  place.line_no = row - h + editor.ScreenLines[h].shown_from - 1;
  return place;
}

int FirstSlotOf(const EditorState& editor, int32_t record) {
  for (int s = 0; s < kWindowSlots; ++s) {
    const LineSlot& slot = editor.EditWindow[s];
    if (!slot.Used()) return -1;  // the used slots form one run from slot 0
    if (slot.RecordNo == record) return s;
  }
  return -1;
}

bool CursorRowEditable(const EditorState& editor) {
  int row = editor.CursorRow - 5;
  if (row < 1 || row > editor.LastScreenRow || row > kEditRows) return false;
  if (IsHeaderRow(editor.ScreenLines[row]) || editor.RowReadOnly[row]) return false;
  CursorPlace place = PlaceOfCursor(editor);
  if (!IsHeaderRow(editor.ScreenLines[place.header_row])) return false;
  // A tagline too long for the window is shown without being in it: its rows have no slot to
  // go back to.
  int first = FirstSlotOf(editor, place.record);
  if (first < 0 || editor.EditWindow[first].ReadOnly) return false;
  return place.line_no >= 1 && place.line_no <= editor.EditWindow[first].LineCount;
}

int ScreenRowOf(const EditorState& editor, int32_t record, int line_no) {
  for (int h = 1; h <= editor.LastScreenRow && h <= kEditRows; ++h) {
    const EditLine& row = editor.ScreenLines[h];
    if (!IsHeaderRow(row) || HeaderRecordNo(row) != record) continue;
    if (line_no < row.shown_from) return 0;
    int r = h + line_no - (row.shown_from - 1);
    if (r > editor.LastScreenRow || r > kEditRows) return 0;
    for (int k = h + 1; k <= r; ++k) {
      if (IsHeaderRow(editor.ScreenLines[k])) return 0;
    }
    return r;
  }
  return 0;
}

void RepaintRow(Program& program, int row) {
  const EditLine& line = program.editor.ScreenLines[row];
  program.screen().WriteAt(1, row + 5, std::string_view(line.cells.data(), kLineCells));
}

void RepaintCursorRowAndNext(Program& program) {
  const EditorState& editor = program.editor;
  int row = editor.CursorRow - 5;
  RepaintRow(program, row);
  if (row + 1 <= editor.LastScreenRow && row + 1 <= kEditRows) RepaintRow(program, row + 1);
}

void RefuseKey(Program& program) {
  program.screen().GotoXY(program.editor.CursorColumn, program.editor.CursorRow);
  FatalError(program, FatalCode::kRefusalTone);
}

bool BringLineOnScreen(Program& program, int32_t record, int line_no, int cursor_line_no) {
  EditorState& editor = program.editor;
  int32_t& current = program.run.CurrentRecord;
  auto place_cursor = [&]() {
    int row = ScreenRowOf(editor, record, line_no);
    int cursor = ScreenRowOf(editor, record, cursor_line_no);
    if (row == 0 || cursor == 0) return false;
    editor.CursorRow = cursor + 5;
    return true;
  };
  if (place_cursor()) return true;
  if (current > record) return false;
  const int32_t before = current;
  const int32_t scroll_record = editor.ScrollRecord;
  const int scroll_line = editor.ScrollLine;
  SyncScreenToWindow(program);
  while (current < record) {
    ++current;
    BuildScreen(program);
    if (place_cursor()) {
      PaintScreen(program);
      return true;
    }
  }
  // The tagline comes first and the line still lies below the editing area: the tagline is
  // shown from a later line on, the line on the last row it has.
  editor.ScrollRecord = record;
  editor.ScrollLine = std::max(1, line_no - (kFirstTaglineRows - 1));
  BuildScreen(program);
  if (place_cursor()) {
    PaintScreen(program);
    return true;
  }
  current = before;
  editor.ScrollRecord = scroll_record;
  editor.ScrollLine = scroll_line;
  BuildScreen(program);
  PaintScreen(program);
  return false;
}

}  // namespace quipster
