// The 80 x 25 text screen that every part of the program writes to: code page 437 bytes and a
// cursor, with the classic console's rules for writing, line ends and scrolling. Both console
// implementations keep one; the terminal shows it, tests read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quipster {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

class ScreenModel {
 public:
  ScreenModel();

  // Positions are column, row, both counted from 1, as the console has them.
  void GotoXY(int column, int row);
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }

  // Writes at the cursor and advances it; past column 80 the text goes on at column 1 of the
  // next row, and past row 25 the screen scrolls up by one row.
  void Write(std::string_view text);
  void WriteChar(uint8_t code);
  // Moves to column 1 of the next row, scrolling at the bottom.
  void NewLine();
  // Write(text) followed by NewLine().
  void WriteLine(std::string_view text);
  void WriteAt(int column, int row, std::string_view text);

  void ClearScreen();
  // Blanks the cursor's row from the cursor to column 80; the cursor stays.
  void ClearToEndOfLine();

  uint8_t Cell(int column, int row) const { return cells_[Index(column, row)]; }
  // The row's 80 cells, left to right.
  const uint8_t* RowCells(int row) const { return &cells_[Index(1, row)]; }
  // The row's 80 bytes; with trim, trailing blanks are left out.
  std::string Row(int row, bool trim = true) const;
  // Every row joined with '\n', trailing blanks trimmed: handy in test failure output.
  std::string ToString() const;
  // Incremented on every change, so a terminal knows whether to redraw.
  uint64_t Version() const { return version_; }
  // How many rows have scrolled off the top so far.
  uint64_t Scrolls() const { return scrolls_; }
  // How many times the whole screen has been cleared so far.
  uint64_t Clears() const { return clears_; }

 private:
  static size_t Index(int column, int row) {
    return static_cast<size_t>((row - 1) * kScreenColumns + (column - 1));
  }
  void ScrollUp();

  std::array<uint8_t, kScreenColumns * kScreenRows> cells_;
  int column_ = 1;
  int row_ = 1;
  uint64_t version_ = 0;
  uint64_t scrolls_ = 0;
  uint64_t clears_ = 0;
};

}  // namespace quipster
