#include "editor/commands/cursor_movement.h"

#include <algorithm>

#include "editor/editor_window.h"
#include "editor/screen_builder.h"

namespace quipster {
namespace {

// The keys count in area rows: row 1 is the first tagline's header, row 19 the last row.
constexpr int kFirstTextRow = EditArea::kFirstTextRow;
constexpr int kLastRow = kEditRows;

const EditLine& Row(const Program& program, int row) { return Editor(program).area.Row(row); }

int LastRowInUse(const Program& program) { return Editor(program).area.LastScreenRow; }

bool MayStandOn(const Program& program, int row) {
  return Editor(program).area.CursorMayStandOn(row);
}

// The cell at a column of a row; columns outside 1..80 count as blank, so the word keys can
// look one column past either end.
uint8_t Cell(const Program& program, int row, int column) {
  if (column < 1 || column > kLineCells) return ' ';
  return static_cast<uint8_t>(Row(program, row).At(column));
}
bool Blank(uint8_t cell) { return cell == ' '; }
bool WordCharacter(uint8_t cell) { return cell > ' '; }

// The column after the end of the row, at most 80.
int ColumnAfterEnd(const Program& program, int row) {
  return std::min(Editor(program).area.RowLength(row) + 1, kLineCells);
}

// Keys that move between taglines have nothing to move to in a database without taglines.
bool NoTaglines(const Program& program) { return Editor(program).LastIndexRecord < 0; }

// After a rebuild the cursor may have been put on a row it may not stand on (a header row, a
// row no longer in use, or a line that cannot be written back): it goes to the nearest row it
// may stand on, looking up first when `up_first`, and stays where it is when there is none.
void SettleOnText(Program& program, bool up_first) {
  EditorState& editor = Editor(program);
  if (MayStandOn(program, editor.area.CursorAreaRow())) return;
  for (int pass = 0; pass < 2; ++pass) {
    bool up = (pass == 0) == up_first;
    for (int row = editor.area.CursorAreaRow(); row >= kFirstTextRow && row <= kLastRow;
         row += up ? -1 : 1) {
      if (MayStandOn(program, row)) {
        editor.area.PutCursorOn(row);
        return;
      }
    }
  }
}

// The keys that move the display show each tagline from its first line again.
void Rebuild(Program& program) {
  Editor(program).ScrollRecord = -1;
  BuildScreen(program);
  PaintScreen(program);
}

// The cursor row after a page: off a header row, then up to the last row in use.
void SettleAfterPage(Program& program) {
  EditorState& editor = Editor(program);
  if (editor.area.CursorAreaRow() <= kLastRow && IsHeaderRow(editor.area.CursorLine())) {
    editor.area.StepCursor(1);
  }
  while (editor.area.CursorAreaRow() > kFirstTextRow &&
         !MayStandOn(program, editor.area.CursorAreaRow())) {
    editor.area.StepCursor(-1);
  }
  SettleOnText(program, false);
}

// The record number of the first tagline shown, or -1 when the area is blank.
int32_t FirstShown(const Program& program) {
  const EditorState& editor = Editor(program);
  if (editor.area.LastScreenRow < 1 || !IsHeaderRow(editor.area.Row(1))) return -1;
  return HeaderRecordNo(editor.area.Row(1));
}

// The first used slot whose tagline is CurrentRecord or a later one; -1 when there is none.
int FirstSlotFrom(const Program& program, int32_t record) {
  const auto& window = Editor(program).EditWindow;
  for (int j = 0; j < kWindowSlots && window[j].Used(); ++j) {
    if (window[j].RecordNo >= record) return j;
  }
  return -1;
}

}  // namespace

bool CursorMayStandOn(const Program& program, int screen_row) {
  return MayStandOn(program, EditArea::AreaRowOf(screen_row));
}

void CarryPendingEdits(Program& program) {
  if (!Editor(program).LineDirty) return;
  SyncScreenToWindow(program);
  Editor(program).LineDirty = false;
}

void CursorUp(Program& program) {
  EditorState& editor = Editor(program);
  if (NoTaglines(program)) return;
  CarryPendingEdits(program);
  int row = editor.area.RowAboveCursor();
  while (row > 1 && !MayStandOn(program, row)) --row;
  if (row > 1) {
    editor.area.PutCursorOn(row);
    return;
  }
  const EditLine& first = editor.area.Row(1);
  if (IsHeaderRow(first) && first.shown_from > 1) {
    // The first tagline is shown from a later line on: its line above comes in at the top.
    editor.ScrollRecord = HeaderRecordNo(first);
    editor.ScrollLine = first.shown_from - 1;
    editor.area.PutCursorOn(kFirstTextRow);
    BuildScreen(program);
    PaintScreen(program);
    return;
  }
  // No text row above: the tagline before the first one comes in at the top.
  program.run.CurrentRecord = std::max(program.run.CurrentRecord - 1, 0);
  editor.area.PutCursorOn(kFirstTextRow);
  Rebuild(program);
  SettleOnText(program, false);
}

void CursorDown(Program& program) {
  EditorState& editor = Editor(program);
  if (NoTaglines(program)) return;
  CarryPendingEdits(program);
  int row = editor.area.RowBelowCursor();
  while (row <= LastRowInUse(program) && !MayStandOn(program, row)) ++row;
  if (row <= LastRowInUse(program)) {
    editor.area.PutCursorOn(row);
    return;
  }
  // Past the last row in use: one tagline less at the top, the cursor on the new last row.
  program.run.CurrentRecord = std::min(program.run.CurrentRecord + 1, editor.LastIndexRecord);
  Rebuild(program);
  editor.area.PutCursorOn(std::max(LastRowInUse(program), kFirstTextRow));
  SettleOnText(program, true);
}

void CursorRight(Program& program) {
  EditorState& editor = Editor(program);
  ++editor.area.CursorColumn;
  if (editor.area.CursorColumn > ColumnAfterEnd(program, editor.area.CursorAreaRow()) &&
      MayStandOn(program, editor.area.RowBelowCursor())) {
    editor.area.StepCursor(1);
    editor.area.CursorColumn = 1;
  }
  editor.area.CursorColumn =
      std::min(editor.area.CursorColumn, ColumnAfterEnd(program, editor.area.CursorAreaRow()));
}

void CursorLeft(Program& program) {
  EditorState& editor = Editor(program);
  --editor.area.CursorColumn;
  if (editor.area.CursorColumn < 1 && MayStandOn(program, editor.area.RowAboveCursor())) {
    editor.area.StepCursor(-1);
    editor.area.CursorColumn = ColumnAfterEnd(program, editor.area.CursorAreaRow());
  }
  editor.area.CursorColumn = std::max(editor.area.CursorColumn, 1);
}

void CursorHome(Program& program) { Editor(program).area.CursorColumn = 1; }

void CursorEnd(Program& program) {
  Editor(program).area.CursorColumn = ColumnAfterEnd(program, Editor(program).area.CursorAreaRow());
}

namespace {

// Word left: onto the first character of the word the cursor is in or after, skipping the
// blanks before it. With `into_line_above`, column 1 goes on to the end of the line above.
void MoveWordLeft(Program& program, bool into_line_above) {
  EditorState& editor = Editor(program);
  int& column = editor.area.CursorColumn;
  --column;
  if (into_line_above && column == 0 && MayStandOn(program, editor.area.RowAboveCursor())) {
    editor.area.StepCursor(-1);
    column = ColumnAfterEnd(program, editor.area.CursorAreaRow());
  }
  const int row = editor.area.CursorAreaRow();
  bool on_blank = Blank(Cell(program, row, column));
  while (column > 0 && (on_blank || WordCharacter(Cell(program, row, column)))) {
    --column;
    on_blank = on_blank && column > 0 && Blank(Cell(program, row, column));
  }
  ++column;
}

// The first two steps of both word-right keys: looks one column ahead to see whether the cursor
// sits just before a blank, and leaves the column where the scan starts.
bool StartWordRight(Program& program) {
  EditorState& editor = Editor(program);
  int& column = editor.area.CursorColumn;
  ++column;
  bool on_blank = Blank(Cell(program, editor.area.CursorAreaRow(), column));
  ++column;
  if (WordCharacter(Cell(program, editor.area.CursorAreaRow(), column))) {
    if (on_blank) {
      on_blank = false;
      column -= 2;
    } else {
      column -= 1;
    }
  }
  return on_blank;
}

}  // namespace

void WordLeft(Program& program) { MoveWordLeft(program, true); }

void WordLeftInLine(Program& program) { MoveWordLeft(program, false); }

void WordRight(Program& program) {
  EditorState& editor = Editor(program);
  int& column = editor.area.CursorColumn;
  bool on_blank = StartWordRight(program);
  while (column >= 1 && column < kLineCells &&
         (on_blank || WordCharacter(Cell(program, editor.area.CursorAreaRow(), column)))) {
    ++column;
    if (column < kLineCells && Blank(Cell(program, editor.area.CursorAreaRow(), column)) &&
        on_blank) {
      continue;
    }
    if (column > editor.area.RowLength(editor.area.CursorAreaRow()) &&
        MayStandOn(program, editor.area.RowBelowCursor())) {
      // After the line's last word: on to the start of the next line of the tagline.
      editor.area.StepCursor(1);
      column = 0;
    } else {
      on_blank = false;
    }
  }
  column = column < kLineCells ? column + 1 : kLineCells;
}

void WordRightInLine(Program& program) {
  EditorState& editor = Editor(program);
  int& column = editor.area.CursorColumn;
  const int row = editor.area.CursorAreaRow();
  bool on_blank = StartWordRight(program);
  while (column < kLineCells && (on_blank || WordCharacter(Cell(program, row, column)))) {
    ++column;
    on_blank = on_blank && column < kLineCells && Blank(Cell(program, row, column));
  }
  column = column < kLineCells ? column + 1 : kLineCells;
  if (column == kLineCells && MayStandOn(program, row + 1)) {
    editor.area.StepCursor(1);
    column = 1;
  }
}

void PageUp(Program& program) {
  EditorState& editor = Editor(program);
  int32_t& current = program.run.CurrentRecord;
  if (NoTaglines(program)) return;
  CarryPendingEdits(program);
  int j = FirstSlotFrom(program, current);
  if (j <= 0) {
    // The page back starts before the window: reload it up to 40 taglines earlier.
    int32_t shown = current;
    current = std::max(current - 40, 0);
    if (!editor.EditWindow[0].Used() || current < editor.EditWindow[0].RecordNo) {
      FlushWindow(program);
    }
    current = shown;
    j = FirstSlotFrom(program, current);
  }
  int used = 0;
  while (used < kWindowSlots && editor.EditWindow[used].Used()) ++used;
  // The window ends before the tagline shown first when it stops at a tagline too long for
  // it: the page back counts from the window's end.
  if (j < 0) j = used;
  if (used > 0) {
    // The first tagline that starts at least 8 lines before the one shown first; when no
    // tagline starts there but the last one, that one.
    j -= 8;
    while (j < 0 || (j < used && editor.EditWindow[j].LineNo > 1)) ++j;
    current = editor.EditWindow[std::min(j, used - 1)].RecordNo;
  }
  Rebuild(program);
  SettleAfterPage(program);
}

void PageDown(Program& program) {
  EditorState& editor = Editor(program);
  int32_t& current = program.run.CurrentRecord;
  if (NoTaglines(program)) return;
  CarryPendingEdits(program);
  if (current < editor.LastIndexRecord) {
    // The last tagline shown becomes the first; one that fills the whole area on its own would
    // be shown again for ever, so the page then goes on to the tagline after it.
    current = editor.LastShownRecord > current ? editor.LastShownRecord : current + 1;
  }
  Rebuild(program);
  SettleAfterPage(program);
}

void ScrollUp(Program& program) {
  EditorState& editor = Editor(program);
  int32_t& current = program.run.CurrentRecord;
  if (NoTaglines(program)) return;
  CarryPendingEdits(program);
  ++current;
  if (current > editor.LastIndexRecord) {
    current = editor.LastIndexRecord;
    return;
  }
  // The height of the tagline that leaves the top, with its header row.
  int leaving = HeaderLineCount(editor.area.Row(1)) + 1;
  const int32_t shown = FirstShown(program);
  Rebuild(program);
  // The same first tagline (CurrentRecord passed a tagline of no lines, or only such taglines
  // follow): the text has not moved, and neither does the cursor.
  if (FirstShown(program) != shown) {
    editor.area.PutCursorOn(std::max(editor.area.CursorAreaRow() - leaving, kFirstTextRow));
  }
  SettleOnText(program, false);
}

void ScrollDown(Program& program) {
  EditorState& editor = Editor(program);
  int32_t& current = program.run.CurrentRecord;
  if (NoTaglines(program)) return;
  CarryPendingEdits(program);
  --current;
  if (current < 0) {
    current = 0;
    return;
  }
  const int32_t shown = FirstShown(program);
  BuildScreen(program);
  int coming = HeaderLineCount(editor.area.Row(1)) + 1;
  PaintScreen(program);
  // A tagline of no lines coming in leaves the text where it was, and the cursor with it.
  if (FirstShown(program) != shown) {
    editor.area.PutCursorOn(std::max(
        std::min(editor.area.CursorAreaRow() + coming, LastRowInUse(program)), kFirstTextRow));
  }
  SettleOnText(program, true);
}

void StartOfDatabase(Program& program) {
  EditorState& editor = Editor(program);
  if (NoTaglines(program)) return;
  CarryPendingEdits(program);
  editor.area.CursorColumn = 1;
  editor.area.PutCursorOn(kFirstTextRow);
  program.run.CurrentRecord = 0;
  Rebuild(program);
  SettleOnText(program, false);
}

void EndOfDatabase(Program& program) {
  EditorState& editor = Editor(program);
  if (NoTaglines(program)) return;
  CarryPendingEdits(program);
  program.run.CurrentRecord = editor.LastIndexRecord;
  Rebuild(program);
  editor.area.PutCursorOn(std::max(LastRowInUse(program), kFirstTextRow));
  SettleOnText(program, true);
  editor.area.CursorColumn = ColumnAfterEnd(program, editor.area.CursorAreaRow());
}

}  // namespace quipster
