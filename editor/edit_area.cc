/*
 * Finds the header a row belongs to by walking upwards, and tests whether the cursor may stand on
 * a row.
 */
#include "editor/edit_area.h"

namespace quipster {

bool EditArea::CursorMayStandOn(int row) const {
  if (row < kFirstTextRow || !InUse(row) || IsHeaderRow(Row(row))) return false;
  if (!ReadOnly(row)) return true;
  for (int r = 1; r <= LastScreenRow; ++r) {
    if (!IsHeaderRow(Row(r)) && !ReadOnly(r)) return false;
  }
  return true;
}

int EditArea::HeaderRowAtOrAbove(int row) const {
  if (row > kEditRows) row = kEditRows;
  for (int r = row; r >= 1; --r) {
    // Rows past the last one in use are skipped, as they may keep a header from an earlier screen.
    if (r <= LastScreenRow && IsHeaderRow(Row(r))) return r;
  }
  return 0;
}

int EditArea::TaglineRowOfCursor() const {
  int row = CursorAreaRow();
  if (row < 1) row = 1;
  if (row > kEditRows) row = kEditRows;
  while (row > 1 && !IsHeaderRow(Row(row))) --row;
  return row;
}

}  // namespace quipster
