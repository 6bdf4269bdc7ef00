// One row of the editing area or line of a tagline: 80 cells and a length, and the header rows
// that open each tagline on the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "editor/indexed_array.h"

namespace quipster {

inline constexpr int kLineCells = 80;
inline constexpr char kHeaderMark = 2;  // first character of a header row

// A counted line of up to 80 characters with all 80 cells: cells after the length hold blanks
// (or, on the screen, whatever the screen builder and the commands left there; PaintScreen
// shows all 80).
struct EditLine {
  uint8_t length = 0;
  IndexedArray<char, kLineCells> cells = Blanks();
  // Set on the header rows the screen builder makes, and on no other line: a line of a tagline
  // may itself begin with code 1 or 2.
  bool header = false;
  // Header rows only: the line of the tagline on the row after it. 1, unless the screen shows
  // the first tagline from a later line on (EditorState::ScrollRecord).
  int16_t shown_from = 1;

  static constexpr IndexedArray<char, kLineCells> Blanks() {
    IndexedArray<char, kLineCells> b{};
    b.fill(' ');
    return b;
  }
  std::string_view Text() const { return std::string_view(cells.data(), length); }
  // Sets the text (cut to 80) and blanks every cell after it.
  void Set(std::string_view text) {
    length = static_cast<uint8_t>(text.size() < kLineCells ? text.size() : kLineCells);
    cells = Blanks();
    for (size_t i = 0; i < length; ++i) cells[i] = text[i];
  }
  char At(int column) const { return cells[column - 1]; }  // column from 1
  bool operator==(const EditLine&) const = default;
};

// A header row opens each tagline on the screen: code 2 first. It is known by its flag, not by
// that first character, which a tagline's own line may have too (☺ or ☻ at its start): such a
// line taken for a header row would send the rows after it into another tagline.
inline bool IsHeaderRow(const EditLine& row) { return row.header; }
// The characters above the blank in columns [first, last], read as decimal digits.
inline int64_t ReadHeaderNumber(const EditLine& row, int first, int last) {
  int64_t n = 0;
  for (int c = first; c <= last; ++c) {
    uint8_t ch = static_cast<uint8_t>(row.At(c));
    if (ch > ' ') n = n * 10 + (static_cast<int>(ch) - '0');
  }
  return n;
}
// The record number of a header row (columns 10 to 22) and its line count (32 to 35).
inline int32_t HeaderRecordNo(const EditLine& row) {
  return static_cast<int32_t>(ReadHeaderNumber(row, 10, 22));
}
inline int32_t HeaderLineCount(const EditLine& row) {
  return static_cast<int32_t>(ReadHeaderNumber(row, 32, 35));
}

}  // namespace quipster
