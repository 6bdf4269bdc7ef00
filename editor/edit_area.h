// The editing area: the 19 rows that show the taglines on screen rows 6 to 24, the marks of the
// rows that may not be edited, and the cursor. The rest of the editor asks it by area row (1 to
// 19); the one place where area rows and screen rows are converted is here.
#pragma once

#include "editor/edit_line.h"
#include "editor/indexed_array.h"

namespace quipster {

inline constexpr int kEditRows = 19;     // editing-area rows 1..19
inline constexpr int kFirstEditRow = 6;  // screen row of editing-area row 1

struct EditArea {
  // The first row a tagline's text can be on: row 1 holds the first tagline's header.
  static constexpr int kFirstTextRow = 2;

  // Rows 1..19, laid out by BuildScreen; index 0 is not used.
  IndexedArray<EditLine, kEditRows + 1> ScreenLines;
  // Set by BuildScreen for the text rows of a read-only slot (see LineSlot::ReadOnly): the
  // cursor may be shown there only when nothing else is, and no key may change such a row.
  IndexedArray<bool, kEditRows + 1> RowReadOnly{};
  // The cursor: its screen row, 6..24, where the terminal's cursor goes, and its column, 1..80.
  int CursorRow = 7;
  int CursorColumn = 1;
  // The last row in use; 0 when the area is blank.
  int LastScreenRow = 0;

  // The screen row of area row `row`, and back.
  static constexpr int ScreenRowOf(int row) { return row + (kFirstEditRow - 1); }
  static constexpr int AreaRowOf(int screen_row) { return screen_row - (kFirstEditRow - 1); }

  EditLine& Row(int row) { return ScreenLines[row]; }
  const EditLine& Row(int row) const { return ScreenLines[row]; }
  bool ReadOnly(int row) const { return RowReadOnly[row]; }
  // True for the rows 1 to LastScreenRow.
  bool InUse(int row) const { return row >= 1 && row <= LastScreenRow && row <= kEditRows; }
  // The row's length for the cursor keys: a row after the last one in use counts as empty,
  // whatever length byte it kept.
  int RowLength(int row) const { return InUse(row) ? Row(row).length : 0; }
  // True when the cursor may stand on the row: a text row in use that is not read-only, or a
  // read-only one when all the text rows in use are (the cursor has to stand somewhere).
  bool CursorMayStandOn(int row) const;

  // The cursor's area row, and moving it.
  int CursorAreaRow() const { return AreaRowOf(CursorRow); }
  void PutCursorOn(int row) { CursorRow = ScreenRowOf(row); }
  void StepCursor(int rows) { CursorRow += rows; }
  // A cursor below the last row in use goes up onto it.
  void PullCursorUpToLastRow() {
    if (CursorAreaRow() > LastScreenRow) PutCursorOn(LastScreenRow);
  }
  EditLine& CursorLine() { return Row(CursorAreaRow()); }
  const EditLine& CursorLine() const { return Row(CursorAreaRow()); }
  // The rows above and below the cursor's, and their lines.
  int RowAboveCursor() const { return CursorAreaRow() - 1; }
  int RowBelowCursor() const { return CursorAreaRow() + 1; }
  EditLine& LineAboveCursor() { return Row(RowAboveCursor()); }
  EditLine& LineBelowCursor() { return Row(RowBelowCursor()); }

  // The header row at or above `row` among the rows in use, or 0 when there is none (nothing is
  // shown: an empty database).
  int HeaderRowAtOrAbove(int row) const;
  // The header row at or above the cursor among the rows in use, or 0.
  int CursorHeaderRow() const { return HeaderRowAtOrAbove(CursorAreaRow()); }
  // The row of the header at or above the cursor, the cursor's row kept within the area; row 1
  // when no header lies above it.
  int TaglineRowOfCursor() const;
};

}  // namespace quipster
