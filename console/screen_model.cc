// The classic console's writing rules over a grid of bytes.
#include "console/screen_model.h"

#include <algorithm>

namespace quipster {

ScreenModel::ScreenModel() { cells_.fill(' '); }

void ScreenModel::GotoXY(int column, int row) {
  // The console ignores a position off the screen; so do we.
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  column_ = column;
  row_ = row;
  ++version_;
}

void ScreenModel::WriteChar(uint8_t code) {
  cells_[Index(column_, row_)] = code;
  ++version_;
  // The wrap comes at once, not with the next character: a byte in column 80 of row 25 scrolls the
  // screen immediately.
  if (++column_ > kScreenColumns) NewLine();
}

void ScreenModel::Write(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void ScreenModel::NewLine() {
  column_ = 1;
  if (row_ == kScreenRows) {
    ScrollUp();
  } else {
    ++row_;
  }
  ++version_;
}

void ScreenModel::WriteLine(std::string_view text) {
  Write(text);
  NewLine();
}

// With a position off the screen the cursor stays put, and the text is written there instead.
void ScreenModel::WriteAt(int column, int row, std::string_view text) {
  GotoXY(column, row);
  Write(text);
}

void ScreenModel::ClearScreen() {
  cells_.fill(' ');
  column_ = 1;
  row_ = 1;
  ++version_;
  ++clears_;
}

void ScreenModel::ClearToEndOfLine() {
  // With the cursor at column 5, row 4, this blanks cells 244 up to but not including 320.
  std::fill(cells_.begin() + Index(column_, row_), cells_.begin() + Index(1, row_) + kScreenColumns,
            ' ');
  ++version_;
}

// Leaves the version to NewLine, which raises it after the scroll.
void ScreenModel::ScrollUp() {
  ++scrolls_;
  // The ranges overlap; a forward copy works because the target begins before the source.
  std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kScreenColumns, cells_.end(), ' ');
}

std::string ScreenModel::Row(int row, bool trim) const {
  std::string text(reinterpret_cast<const char*>(&cells_[Index(1, row)]), kScreenColumns);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so everything is erased.
  if (trim) text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScreenModel::ToString() const {
  std::string all;
  for (int row = 1; row <= kScreenRows; ++row) {
    all += Row(row);
    all += '\n';
  }
  return all;
}

}  // namespace quipster
