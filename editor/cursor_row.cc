/*
 * Translates between the cursor's row in the editing area and a line of a tagline, in both
 * directions, using the header rows on the screen as the reference. The editing test combines that
 * position with the window's slots. Bringing a line into view changes CurrentRecord or the scroll
 * fields, rebuilds the screen and looks the line up again.
 */
#include "editor/cursor_row.h"

#include <algorithm>
#include <string_view>

#include "editor/editor_window.h"
#include "editor/screen_builder.h"
#include "program/fatal_error.h"

namespace quipster {

CursorPlace PlaceOfCursor(const EditorState& editor) {
  const EditArea& area = editor.area;
  int row = area.CursorAreaRow();
  if (row < 1) row = 1;
  if (row > kEditRows) row = kEditRows;
  const int h = area.TaglineRowOfCursor();
  CursorPlace place;
  place.header_row = h;
  place.record = HeaderRecordNo(area.Row(h));
  place.line_no = row - h + area.Row(h).shown_from - 1;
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
  const EditArea& area = editor.area;
  const int row = area.CursorAreaRow();
  if (!area.InUse(row) || IsHeaderRow(area.Row(row)) || area.ReadOnly(row)) return false;
  CursorPlace place = PlaceOfCursor(editor);
  // TaglineRowOfCursor falls back to row 1 when no header lies above, so the row found still has
  // to be checked before its record number counts.
  if (!IsHeaderRow(area.Row(place.header_row))) return false;
  // A tagline too long for the window is shown without being in it: its rows have no slot to
  // go back to.
  int first = FirstSlotOf(editor, place.record);
  if (first < 0 || editor.EditWindow[first].ReadOnly) return false;
  return place.line_no >= 1 && place.line_no <= editor.EditWindow[first].LineCount;
}

int ScreenRowOf(const EditorState& editor, int32_t record, int line_no) {
  const EditArea& area = editor.area;
  for (int h = 1; area.InUse(h); ++h) {
    const EditLine& row = area.Row(h);
    if (!IsHeaderRow(row) || HeaderRecordNo(row) != record) continue;
    if (line_no < row.shown_from) return 0;
    // Inverse of the line_no sum in PlaceOfCursor.
    int r = h + line_no - (row.shown_from - 1);
    if (!area.InUse(r)) return 0;
    // A line_no past the tagline's end would land among the rows of a following tagline; a header
    // on the way gives that away.
    for (int k = h + 1; k <= r; ++k) {
      if (IsHeaderRow(area.Row(k))) return 0;
    }
    return r;
  }
  return 0;
}

void RepaintRow(Program& program, int row) {
  const EditLine& line = Editor(program).area.Row(row);
  program.screen().WriteAt(1, EditArea::ScreenRowOf(row),
                           std::string_view(line.cells.data(), kLineCells));
}

void RepaintCursorRowAndNext(Program& program) {
  const EditArea& area = Editor(program).area;
  const int row = area.CursorAreaRow();
  RepaintRow(program, row);
  if (area.InUse(row + 1)) RepaintRow(program, row + 1);
}

void RefuseKey(Program& program) {
  program.screen().GotoXY(Editor(program).area.CursorColumn, Editor(program).area.CursorRow);
  FatalError(program, FatalCode::kRefusalTone);
}

bool BringLineOnScreen(Program& program, int32_t record, int line_no, int cursor_line_no) {
  EditorState& editor = Editor(program);
  int32_t& current = program.run.CurrentRecord;
  // Moves the cursor only when both lines are on the screen, so a failed try leaves CursorRow
  // alone.
  auto place_cursor = [&]() {
    int row = ScreenRowOf(editor, record, line_no);
    int cursor = ScreenRowOf(editor, record, cursor_line_no);
    if (row == 0 || cursor == 0) return false;
    editor.area.PutCursorOn(cursor);
    return true;
  };
  if (place_cursor()) return true;
  if (current > record) return false;
  const int32_t before = current;
  const int32_t scroll_record = editor.ScrollRecord;
  const int scroll_line = editor.ScrollLine;
  // Rows edited on the screen must reach the window before the first BuildScreen below lays the
  // rows out anew.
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
  // CurrentRecord and both scroll fields go back together, since the rebuilt layout depends on
  // them.
  current = before;
  editor.ScrollRecord = scroll_record;
  editor.ScrollLine = scroll_line;
  BuildScreen(program);
  PaintScreen(program);
  return false;
}

}  // namespace quipster
