// The fixed parts of the database system's screens: the four title rows with the current
// database, the menu's frame and its four items.
#pragma once

#include <string>
#include <string_view>

#include "program/program.h"

namespace quipster {

inline constexpr int kMenuItems = 4;

// Rows 1 to 4: the version, two rows of slashes, and the current database and its directory.
// Written in the order 1, 2, 4, 3 so that a long path running on into row 4 stays readable.
void ShowTitleLines(Program& program);
// The frame around the items, the marker row and the two help lines.
void ShowMenuFrame(Program& program);
// Items 1 to 4 on rows 14 to 17, the one numbered `selection` highlighted.
void ShowMenuItems(Program& program, int selection);

// Blanks rows first to last, one row at a time from column 1.
void ClearRows(ScreenModel& screen, int first, int last);
// `text` right-aligned in a field of `width` characters; a longer text shows its first ones.
std::string RightAligned(std::string_view text, size_t width);

}  // namespace quipster
