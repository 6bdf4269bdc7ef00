#include "editor/commands/line_editing.h"

#include <algorithm>

#include "editor/cursor_row.h"
#include "editor/editor_window.h"
#include "editor/line_insertion.h"
#include "editor/screen_builder.h"
#include "editor/undelete_stack.h"

namespace quipster {

namespace {

char Cell(const EditLine& row, int column) {
  // Word right looks up to two cells past the cursor; beyond column 80 there are only blanks.
  return column >= 1 && column <= kLineCells ? row.cells[column - 1] : ' ';
}
bool IsWordCharacter(char c) { return static_cast<uint8_t>(c) > ' '; }

// The cells from `first` to `last` (columns from 1) as a text; empty when last < first.
std::string_view Cells(const EditLine& row, int first, int last) {
  if (last < first) return {};
  return std::string_view(row.cells.data() + first - 1, static_cast<size_t>(last - first + 1));
}

// Where word right within the line (^F without its move to the next row) leaves the cursor: on
// the first character of the next word, after the first blank that follows the word, or at
// column 80.
int NextWordColumn(const EditLine& row, int column) {
  ++column;
  bool on_blank = !IsWordCharacter(Cell(row, column));
  ++column;
  if (IsWordCharacter(Cell(row, column))) {
    if (on_blank) {
      on_blank = false;
      column -= 2;
    } else {
      column -= 1;
    }
  }
  while (column < kLineCells && (on_blank || IsWordCharacter(Cell(row, column)))) {
    ++column;
    on_blank = on_blank && column < kLineCells && !IsWordCharacter(Cell(row, column));
  }
  return column < kLineCells ? column + 1 : kLineCells;
}

// Cells `column` to 80 move `n` places left; the cells freed at the end become blanks.
void ShiftLeft(EditLine& row, int column, int n) {
  for (int k = column; k <= kLineCells; ++k) {
    row.cells[k - 1] = k + n <= kLineCells ? row.cells[k + n - 1] : ' ';
  }
}

}  // namespace

void DeleteCharacter(Program& program) {
  EditorState& editor = Editor(program);
  if (!CursorRowEditable(editor)) return;
  editor.LineDirty = true;
  EditLine& row = editor.area.CursorLine();
  const int c = editor.area.CursorColumn;
  PushUndelete(editor, Cells(row, c, c));
  ShiftLeft(row, c, 1);
  if (c <= row.length) --row.length;
  RepaintRow(program, editor.area.CursorAreaRow());
}

void DeleteLeft(Program& program) {
  EditorState& editor = Editor(program);
  if (!CursorRowEditable(editor)) return;
  editor.LineDirty = true;
  const EditLine& first = editor.area.Row(1);
  if (editor.area.CursorColumn == 1 && editor.area.CursorAreaRow() == 2 && IsHeaderRow(first) &&
      first.shown_from > 1) {
    // The top row of a tagline shown from a later line on: the line above it comes back on the
    // screen first, to be joined as on any other row.
    SyncScreenToWindow(program);
    editor.ScrollRecord = HeaderRecordNo(first);
    editor.ScrollLine = first.shown_from - 1;
    BuildScreen(program);
    PaintScreen(program);
    editor.area.StepCursor(1);
  }
  EditLine& row = editor.area.CursorLine();
  const int c = editor.area.CursorColumn - 1;
  if (c >= 1) {
    PushUndelete(editor, Cells(row, c, c));
    if (editor.InsertMode) {
      ShiftLeft(row, c, 1);
      if (c <= row.length) --row.length;
    } else {
      row.cells[c - 1] = ' ';
    }
    editor.area.CursorColumn = c;
  } else {
    // Column 1: join with the line above when it belongs to the same tagline and both fit.
    // On a tagline's first line there is nothing to join and the cursor stays in column 1.
    editor.area.CursorColumn = 1;
    if (editor.area.RowAboveCursor() >= 1 && !IsHeaderRow(editor.area.LineAboveCursor())) {
      EditLine& above = editor.area.LineAboveCursor();
      const int p = above.length;
      const int q = row.length;
      if (p + q <= 79) {
        for (int k = 1; k <= q; ++k) {
          above.cells[p + k - 1] = row.cells[k - 1];
          row.cells[k - 1] = ' ';
        }
        above.length = static_cast<uint8_t>(p + q);
        row.length = 0;
        editor.area.StepCursor(-1);
        editor.area.CursorColumn = p + 1;
      }
    }
  }
  editor.area.PullCursorUpToLastRow();
  RepaintCursorRowAndNext(program);
}

void DeleteToLineStart(Program& program) {
  EditorState& editor = Editor(program);
  if (!CursorRowEditable(editor)) return;
  editor.LineDirty = true;
  EditLine& row = editor.area.CursorLine();
  const int c = editor.area.CursorColumn;
  PushUndelete(editor, Cells(row, 1, c - 1));
  ShiftLeft(row, 1, c - 1);
  row.length = static_cast<uint8_t>(std::max(0, row.length - (c - 1)));
  std::fill(row.cells.begin() + row.length, row.cells.end(), ' ');
  editor.area.CursorColumn = 1;
  RepaintRow(program, editor.area.CursorAreaRow());
}

void DeleteToLineEnd(Program& program) {
  EditorState& editor = Editor(program);
  if (!CursorRowEditable(editor)) return;
  editor.LineDirty = true;
  EditLine& row = editor.area.CursorLine();
  const int c = editor.area.CursorColumn;
  PushUndelete(editor, Cells(row, c, row.length));
  std::fill(row.cells.begin() + c - 1, row.cells.end(), ' ');
  // The text before the cursor stays, followed by the blank at the cursor's column, as ^Q-Y
  // leaves it.
  row.length = static_cast<uint8_t>(c);
  RepaintRow(program, editor.area.CursorAreaRow());
}

void DeleteWord(Program& program) {
  EditorState& editor = Editor(program);
  if (!CursorRowEditable(editor)) return;
  EditLine& row = editor.area.CursorLine();
  const int s = editor.area.CursorColumn;
  const int end = NextWordColumn(row, s);
  const int n = end - s;
  PushUndelete(editor, Cells(row, s, end - 1));
  ShiftLeft(row, s, n);
  if (s <= row.length)
    row.length = static_cast<uint8_t>(row.length - std::min(n, row.length - s + 1));
  editor.area.CursorColumn = s;
  editor.LineDirty = true;
  RepaintRow(program, editor.area.CursorAreaRow());
}

void Undelete(Program& program) {
  EditorState& editor = Editor(program);
  if (!CursorRowEditable(editor)) return;
  EditLine& row = editor.area.CursorLine();
  const CountedString<80> text = editor.UndeleteStack[kUndeleteSlots - 1];
  const int n = static_cast<int>(text.size());
  const int length = row.length;
  const int c = editor.area.CursorColumn;
  // The line's length reaches the end of the text put back, also when the cursor stands after
  // the end of the line; a text that would pass column 80 is refused.
  const int new_length = std::max(length, c - 1) + n;
  if (new_length > kLineCells) {
    RefuseKey(program);
    RepaintRow(program, editor.area.CursorAreaRow());
    return;
  }
  if (n >= 1 && n <= kLineCells - 1) {
    PopUndelete(editor);
    for (int k = length; k >= c; --k) row.cells[k + n - 1] = row.cells[k - 1];
    for (int k = 0; k < n; ++k) row.cells[c - 1 + k] = text[static_cast<size_t>(k)];
    row.length = static_cast<uint8_t>(new_length);
    editor.LineDirty = true;
  }
  RepaintRow(program, editor.area.CursorAreaRow());
}

void SplitLine(Program& program, bool move_to_new_line) {
  EditorState& editor = Editor(program);
  if (!CursorRowEditable(editor)) return;
  if (!CanInsertLine(program)) {
    RefuseKey(program);
    return;
  }
  editor.LineDirty = true;
  EditLine& row = editor.area.CursorLine();
  const int c = editor.area.CursorColumn;
  EditLine rest;
  rest.Set(Cells(row, c, row.length));
  if (c <= row.length) std::fill(row.cells.begin() + c - 1, row.cells.begin() + row.length, ' ');
  row.length = static_cast<uint8_t>(std::min<int>(row.length, c - 1));
  SyncScreenToWindow(program);
  const CursorPlace place = PlaceOfCursor(editor);
  if (!InsertLine(program, rest)) return;
  // InsertLine may have moved the tagline to the top of the screen; CursorRow followed it.
  if (move_to_new_line) {
    FlushWindow(program);
    BuildScreen(program);
    PaintScreen(program);
    // The new line may lie below the last row shown: move the display on until it is there.
    if (!BringLineOnScreen(program, place.record, place.line_no + 1, place.line_no + 1)) {
      editor.area.PullCursorUpToLastRow();
    }
    editor.area.CursorColumn = 1;
  } else {
    BuildScreen(program);
    PaintScreen(program);
  }
}

}  // namespace quipster
