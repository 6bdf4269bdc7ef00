#include "editor/commands/typing.h"

#include <algorithm>

#include "editor/cursor_row.h"
#include "editor/editor_window.h"
#include "editor/line_insertion.h"
#include "editor/screen_builder.h"

namespace quipster {

namespace {

// The last column of the row holding a blank, or 0 when none does.
int LastBlank(const EditLine& row) {
  for (int p = kLineCells; p >= 1; --p) {
    if (row.cells[p - 1] == ' ') return p;
  }
  return 0;
}

// Makes sure the line after the cursor line, which is to take `moving` positions from it, is on
// the screen right under the cursor row and has room for them, opening an empty line for them
// when it does not. Moves the display on when that line lies below the editing area; CursorRow
// follows the cursor line. False, with nothing changed, when the line cannot be brought on.
bool PrepareWrap(Program& program, int moving) {
  EditorState& editor = Editor(program);
  const CursorPlace place = PlaceOfCursor(editor);
  const int first = FirstSlotOf(editor, place.record);
  const int count = editor.EditWindow[first].LineCount;
  const int line_no = place.line_no;

  bool open = line_no == count;
  if (!open) {
    // The tagline goes on below: its next line must be on the screen.
    if (!BringLineOnScreen(program, place.record, line_no + 1, line_no)) return false;
    open = editor.area.LineBelowCursor().length + moving >= kLineCells;
  }
  if (!open) return true;
  if (!CanInsertLine(program)) return false;
  SyncScreenToWindow(program);
  EditLine empty;
  if (!InsertLine(program, empty)) return false;
  // The tagline as it was found above: InsertLine may have loaded the window again from it
  // without the screen being rebuilt yet, so the screen no longer tells.
  const int32_t record = place.record;
  BuildScreen(program);
  PaintScreen(program);
  // The new line may have landed below the last row shown.
  if (BringLineOnScreen(program, record, line_no + 1, line_no)) return true;
  // The tagline comes first on the screen and still the new line cannot be shown: take it back.
  TakeBackLine(program, record, line_no + 1);
  BuildScreen(program);
  PaintScreen(program);
  return false;
}

// Insert mode, a blank typed at column 80: it ends the row as a line end does. The cursor goes to
// column 1 of the tagline's next line (opened when there is none or it has no room), whose old
// text moves one place on behind a blank, so the next word typed starts there and is joined to
// neither side. Taken as the blank a row keeps after its end, the blank would be lost and the
// next letter typed would replace it, joining the two words.
void EndRowWithBlank(Program& program) {
  EditorState& editor = Editor(program);
  if (!PrepareWrap(program, 1)) {
    RefuseKey(program);
    return;
  }
  editor.LineDirty = true;
  editor.CursorInFrontOfColumn80 = false;
  EditLine& row = editor.area.CursorLine();
  row.length = kLineCells;  // lengthened up to the cursor, as typing after the end does
  EditLine& next = editor.area.LineBelowCursor();
  for (int j = next.length + 1; j >= 2; --j) next.cells[j - 1] = next.cells[j - 2];
  next.cells[0] = ' ';
  ++next.length;
  editor.area.StepCursor(1);
  editor.area.CursorColumn = 1;
  RepaintRow(program, editor.area.RowAboveCursor());
  RepaintCursorRowAndNext(program);
}

}  // namespace

void TypeCharacter(Program& program, char key) {
  EditorState& editor = Editor(program);
  if (!CursorRowEditable(editor)) return;
  const bool insert = editor.InsertMode;
  // At column 80 in insert mode the cursor stands after the row's last character, unless a
  // character typed at column 79 has just pushed the one there.
  const bool after_row =
      insert && editor.area.CursorColumn == kLineCells && !editor.CursorInFrontOfColumn80;
  if (after_row && key == ' ') {
    EndRowWithBlank(program);
    return;
  }

  int moving = 0;  // d: the positions that go to the next row
  // In insert mode a row of 80 pushes its last cell past column 80. When that cell is a blank
  // nothing of the text is lost: the blank is dropped and the row stays at 80. Wrapping it would
  // only put a stray blank in front of the next line, or open a line holding just that blank.
  const bool pushes_text_out = editor.area.CursorLine().cells[kLineCells - 1] != ' ';
  if (insert &&
      std::max<int>(editor.area.CursorLine().length, editor.area.CursorColumn) == kLineCells &&
      pushes_text_out) {
    // The row would pass 80 characters: it wraps at its last blank. Everything that can refuse
    // is decided before anything changes.
    const int p = LastBlank(editor.area.CursorLine());
    if (p == 0 || !PrepareWrap(program, kLineCells + 1 - p)) {
      RefuseKey(program);
      return;
    }
    moving = kLineCells + 1 - p;
  }

  editor.LineDirty = true;
  int c = editor.area.CursorColumn;
  EditLine* row = &editor.area.CursorLine();
  if (c > row->length) row->length = static_cast<uint8_t>(c);
  if (insert && row->length < kLineCells) ++row->length;

  if (moving > 0) {
    // Word wrap: the row's characters after its last blank, and the position pushed past column
    // 80, go to the start of the next line, followed by a blank and that line's old text.
    const int p = kLineCells + 1 - moving;
    EditLine& next = editor.area.LineBelowCursor();
    next.length = static_cast<uint8_t>(next.length + moving);
    for (int j = next.length; j >= 1; --j) {
      if (j > moving) {
        next.cells[j - 1] = next.cells[j - moving - 1];
      } else if (j == moving) {
        next.cells[j - 1] = ' ';
      } else {
        next.cells[j - 1] = row->cells[p + j - 1];
        row->cells[p + j - 1] = ' ';
      }
    }
    row->length = static_cast<uint8_t>(p);
  }

  if (c > kLineCells + 1 - moving && moving > 0) {
    // The cursor stood inside the part that moved: it follows it onto the next row. A cursor
    // after the row at column 80 stands for the position after the last character.
    if (c == kLineCells && after_row) c = kLineCells + 1;
    editor.area.CursorColumn = c - (kLineCells + 1 - moving);
    editor.area.StepCursor(1);
    row = &editor.area.CursorLine();
    // It receives the typed character. Only when the row's one blank was in column 1 did the
    // whole rest of it move, and the blank that followed the word is what drops out at column 80.
    if (row->length < kLineCells) ++row->length;
    RepaintRow(program, editor.area.RowAboveCursor());
  }

  const int column = editor.area.CursorColumn;
  if (insert) {
    for (int k = kLineCells; k >= column + 1; --k) row->cells[k - 1] = row->cells[k - 2];
  }
  row->cells[column - 1] = key;

  if (insert) {
    RepaintCursorRowAndNext(program);
  } else {
    program.screen().WriteAt(column, editor.area.CursorRow, std::string_view(&key, 1));
  }
  if (editor.area.CursorColumn < kLineCells) ++editor.area.CursorColumn;
  // Typed at column 79 of a row that is now full: the cursor went on in front of the character
  // pushed onto column 80.
  editor.CursorInFrontOfColumn80 = insert && column == kLineCells - 1 &&
                                   editor.area.CursorColumn == kLineCells &&
                                   row->cells[kLineCells - 1] != ' ';
}

}  // namespace quipster
