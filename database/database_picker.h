// Choosing a database of the current database directory: the list of its index files, a
// window of 11 of them with a highlight, and (in the picker) a base name that can be typed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "program/program.h"

namespace quipster {

inline constexpr int kIndexNameEntries = 51;
inline constexpr int kListWindowRows = 11;

// The databases of a directory, as its "*.IDX" listing returns them, at most 51.
struct IndexNameList {
  // The names as shown: the first 8 characters of each base name.
  std::array<CountedString<8>, kIndexNameEntries> names;
  // The whole base names (the host allows longer ones); these name the files.
  std::array<std::string, kIndexNameEntries> full_names;
  int count = 0;
};

// The highlighted entry and the entry shown on the window's first row.
struct ListWindow {
  int selection = 0;
  int top = 0;
};

// Splits DatabaseName and lists the index files in DatabaseDir.
void ReadIndexNameList(Program& program, IndexNameList& list);
// The 11 list rows at column 60, rows 10 to 20, the selection in brackets.
void ShowIndexNameWindow(Program& program, const IndexNameList& list, const ListWindow& window);
// Up, Down, PgUp and PgDn move the highlight and, where needed, the window; true when `scan`
// was one of them.
bool MoveInList(ListWindow& window, int count, uint8_t scan);
// DatabaseDir followed by `base`, whole: the directory may be a deep one completed from the
// current directory.
PathString DatabaseNameFor(const Program& program, std::string_view base);

// Shows `label` at `column` of row 14 and lets the user highlight or type a base name. Enter
// leaves DatabaseDir + the name in DatabaseName (the name need not exist); Esc leaves it empty.
void PickDatabase(Program& program, std::string_view label, int column);

// The refusal beep of the database lists.
void PickerBeep(Program& program);

}  // namespace quipster
