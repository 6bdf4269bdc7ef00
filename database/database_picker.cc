/*
 * Lets the user pick a database from a scrolling list or by typing its name. The index names are
 * read once; then each turn of the loop redraws the window and the name field, takes a key and
 * changes the highlight or the text. Moving the highlight replaces the text, while typing leaves
 * the highlight alone. Enter joins the text to the DatabaseDir set when the list was read.
 */
#include "database/database_picker.h"

#include <algorithm>

#include "database/database_names.h"

namespace quipster {
namespace {

constexpr int kListColumn = 60;
constexpr int kListFirstRow = 10;
constexpr int kPageStep = 8;
constexpr size_t kTypedMax = 8;

// Pads on the left to exactly 8 characters, so that a shorter name fully covers a longer one drawn
// before it.
std::string Shown(std::string_view name) {
  std::string_view first = name.substr(0, std::min<size_t>(name.size(), 8));
  return std::string(8 - first.size(), ' ') + std::string(first);
}

// The gaps in the ranges keep out characters with a meaning in paths and patterns, such as * . / :
// and \.
bool Typable(uint8_t c) {
  return (c >= 32 && c <= 41) || (c >= 48 && c <= 57) || (c >= 65 && c <= 90) ||
         (c >= 95 && c <= 122);
}

}  // namespace

void PickerBeep(Program& program) { SoundTone(program.console, 200, 50); }

void ReadIndexNameList(Program& program, IndexNameList& list) {
  // The reset matters for an empty directory too: PickDatabase reads full_names[0] without looking
  // at count.
  list = IndexNameList{};
  SplitDatabaseName(program);
  for (const std::string& found : program.files.List(program.run.DatabaseDir, "*.IDX")) {
    if (list.count == kIndexNameEntries) break;
    // The pattern guarantees the ".IDX" at the end; everything before it names the database.
    std::string base = found.substr(0, found.size() - 4);
    list.full_names[list.count] = base;
    list.names[list.count] = base;
    ++list.count;
  }
}

void ShowIndexNameWindow(Program& program, const IndexNameList& list, const ListWindow& window) {
  ScreenModel& screen = program.screen();
  for (int i = 0; i < kListWindowRows; ++i) {
    // Rows past the end of the list are still written, as blanks.
    int entry = window.top + i;
    std::string_view name = entry < list.count ? list.names[entry].view() : std::string_view();
    bool selected = entry == window.selection;
    std::string row(1, selected ? '[' : ' ');
    row += Shown(name);
    row += selected ? ']' : ' ';
    screen.WriteAt(kListColumn, kListFirstRow + i, row);
    screen.NewLine();
  }
}

bool MoveInList(ListWindow& window, int count, uint8_t scan) {
  // An empty list gives 0 here, so the selection stays at 0 and never becomes negative.
  const int last = std::max(count - 1, 0);
  int& sel = window.selection;
  switch (scan) {
    case kScanUp:
      sel = std::max(sel - 1, 0);
      if (sel < window.top) window.top = sel;
      return true;
    case kScanDown:
      sel = std::min(sel + 1, last);
      if (sel > window.top + kListWindowRows - 1) ++window.top;
      return true;
    case kScanPgUp:
      sel = std::max(sel - kPageStep, 0);
      if (sel < window.top) window.top = sel;
      return true;
    case kScanPgDn:
      sel = std::min(sel + kPageStep, last);
      // Puts the selection on the bottom row: from 8 with top 0 in a list of 30, PgDn selects 16
      // and top becomes 6.
      if (sel > window.top + kListWindowRows - 1) window.top = sel - (kListWindowRows - 1);
      return true;
    default:
      return false;
  }
}

PathString DatabaseNameFor(const Program& program, std::string_view base) {
  return PathString(program.run.DatabaseDir.str() + std::string(base));
}

void PickDatabase(Program& program, std::string_view label, int column) {
  ScreenModel& screen = program.screen();
  Console& console = program.console;
  IndexNameList list;
  ReadIndexNameList(program, list);
  ListWindow window;
  // The name being typed or highlighted; a highlighted name may be longer than a typed one.
  std::string field = list.full_names[0];
  screen.WriteAt(column, 14, label);
  screen.NewLine();

  while (true) {
    ShowIndexNameWindow(program, list, window);
    screen.WriteAt(33, 15, Shown(field));
    uint8_t key = console.ReadKey();
    // An extended key takes two reads. The second is consumed even when MoveInList refuses it, so
    // a scan code is not taken for a typed character.
    if (key == kKeyExtended) {
      if (MoveInList(window, list.count, console.ReadKey())) {
        field = list.full_names[window.selection];
      }
    } else if (Typable(key)) {
      if (field.size() < kTypedMax) {
        field += static_cast<char>(key);
      } else {
        PickerBeep(program);
      }
    } else if (key == kKeyBackspace) {
      if (field.empty()) {
        PickerBeep(program);
      } else {
        // A long highlighted name shows its first 8 characters; take away the last one shown.
        field.resize(std::min(field.size(), kTypedMax) - 1);
      }
    } else if (key == kKeyEnter) {
      program.run.DatabaseName = DatabaseNameFor(program, field);
      return;
    } else if (key == kKeyEsc) {
      // Empty means cancelled; Enter on an empty field still gives the directory with its
      // backslash.
      program.run.DatabaseName.Clear();
      return;
    }
  }
}

}  // namespace quipster
