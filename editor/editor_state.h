// The tagline editor's state: the window of line slots over the database files, the editing
// area laid out from it, the cursor, and the editor's own values. One EditorState lives in the
// Program for the whole run; each editor file holds free functions on it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "database/record_file.h"
#include "program/counted_string.h"

namespace quipster {

inline constexpr int kWindowSlots = 100;
inline constexpr int kEditRows = 19;     // editing-area rows 1..19
inline constexpr int kFirstEditRow = 6;  // screen row of editing-area row 1
inline constexpr int kLineCells = 80;
inline constexpr char kHeaderMark = 2;     // first character of a header row
inline constexpr int kUndeleteSlots = 51;  // UndeleteStack 0..50, 50 the newest
// The rows a tagline shown first has for its lines: its header on row 1, its lines on rows 2 to
// 17 (no slot starts on row 18 or later).
inline constexpr int kFirstTaglineRows = 16;

// A counted line of up to 80 characters with all 80 cells: cells after the length hold blanks
// (or, on the screen, whatever the screen builder and the commands left there; PaintScreen
// shows all 80).
struct EditLine {
  uint8_t length = 0;
  std::array<char, kLineCells> cells = Blanks();
  // Set on the header rows the screen builder makes, and on no other line: a line of a tagline
  // may itself begin with code 1 or 2.
  bool header = false;
  // Header rows only: the line of the tagline on the row after it. 1, unless the screen shows
  // the first tagline from a later line on (EditorState::ScrollRecord).
  int16_t shown_from = 1;

  static constexpr std::array<char, kLineCells> Blanks() {
    std::array<char, kLineCells> b{};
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

// One line of a tagline with a copy of its tagline's index record.
struct LineSlot {
  int32_t RecordNo = 0;
  int32_t LoadedRecordNo = 0;
  int16_t LineNo = 0;
  int32_t FirstLine = 0;
  int32_t LoadedFirstLine = 0;
  int16_t LineCount = 0;  // 0: an empty slot
  CalendarDate DateAdded;
  int32_t UseCount = 0;
  EditLine Text;
  // A slot of a tagline too long for the window (more than 100 lines): it holds one of the
  // first lines only for showing them. Such a tagline is never written back from the window
  // and its rows must not be edited; see FillWindow.
  bool ReadOnly = false;

  bool Used() const { return LineCount >= 1; }
};

// A header row opens each tagline on the screen: code 2 first. It is known by its flag, not by
// that first character, which a tagline's own line may have too (☺ or ☻ at its start): such a
// line taken for a header row would send the rows after it into another tagline.
inline bool IsHeaderRow(const EditLine& row) { return row.header; }
// The characters above the blank in columns [first, last], read as decimal digits.
inline int64_t ReadHeaderNumber(const EditLine& row, int first, int last) {
  int64_t n = 0;
  for (int c = first; c <= last; ++c) {
    uint8_t ch = static_cast<uint8_t>(row.cells[c - 1]);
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

// A tagline added to or removed from the database while editing, by its record number then (an
// appended one by the number of records before it).
struct TaglineMove {
  bool added = false;
  int32_t record = 0;
};

struct EditorState {
  // The window of line slots and the editing area (index 1..19; index 0 is not used).
  std::array<LineSlot, kWindowSlots> EditWindow;
  std::array<EditLine, kEditRows + 1> ScreenLines;

  // The cursor and what the screen shows. CurrentRecord is the run state's.
  int32_t LastShownRecord = 0;
  int CursorColumn = 1;  // 1..80
  int CursorRow = 7;     // screen row 6..24
  int LastScreenRow = 0;
  bool LineDirty = false;
  // The first tagline shown is shown from line ScrollLine on while it is CurrentRecord and
  // ScrollRecord: a line added below the 16 rows a tagline shown first has (Enter, word wrap)
  // is brought on the screen so. BuildScreen forgets it (-1) once another tagline comes first,
  // and so do the commands that choose the screen anew.
  int32_t ScrollRecord = -1;
  int ScrollLine = 1;
  // Insert mode: a cursor at column 80 of a full row stands for the place after its last
  // character, where the next character typed goes, except right after a character typed at
  // column 79 pushed another onto column 80: the cursor then stands in front of that one. Set
  // by typing then; every other key clears it (every key but a printable one, before it runs).
  bool CursorInFrontOfColumn80 = false;
  // Set by BuildScreen for the text rows of a read-only slot (see LineSlot::ReadOnly): the
  // cursor may be shown there only when nothing else is, and no key may change such a row.
  std::array<bool, kEditRows + 1> RowReadOnly{};

  // The editor's own values, set afresh each time the editor starts.
  bool InsertMode = false;
  bool EditsMade = false;
  bool CopiesGoingOut = false;  // the working copies' write-out has been started (first edit)
  bool SaveOnExit = false;
  bool Done = false;
  std::array<CountedString<80>, kUndeleteSlots> UndeleteStack;
  CountedString<80> SearchText;
  CountedString<80> LastSearchText;
  int32_t LastFoundRecord = 0;
  int LastFoundColumn = 0;
  int LastFoundLine = 0;
  int32_t RecordAtCursor = 0;
  int32_t PreviousRecordAtCursor = 0;
  int32_t LastIndexRecord = 0;

  // Every tagline added or removed since the editing run began, in order: Esc gives the chosen
  // tagline back its number in the database as it was (DropEdits).
  std::vector<TaglineMove> TaglineMoves;

  // The files the window reads and writes: the editing run's working copies of the line and
  // index files (see editor_files.h), open between the window's operations.
  std::string WorkLineFile;
  std::string WorkIndexFile;
  std::unique_ptr<RecordFile> LineFile;
  std::unique_ptr<RecordFile> IndexFile;
  // The working copies themselves: unfinished replacements of the compiled files, removed
  // again when they go without being put in place (editor_files.h).
  std::unique_ptr<FileReplacement> LineCopy;
  std::unique_ptr<FileReplacement> IndexCopy;

  // What the window was filled from, in the numbering of the files as they were then
  // (FillWindow sets it, FlushWindow relies on it): index records [WindowFirstRecord,
  // WindowEndRecord) and line records [WindowFirstLine, WindowEndLine). Inside that range lie
  // the taglines the window loaded (LoadedRecords, in order; their first lines in
  // LoadedFirstLines) and the taglines of no lines, which take no slot and are moved along by
  // the flush. A tagline the commands remove from the window is thus removed from the files;
  // nothing outside the range is ever dropped.
  int32_t WindowFirstRecord = 0;
  int32_t WindowEndRecord = 0;
  int32_t WindowFirstLine = 0;
  int32_t WindowEndLine = 0;
  int LoadedTaglines = 0;
  std::array<int32_t, kWindowSlots> LoadedRecords{};
  std::array<int32_t, kWindowSlots> LoadedFirstLines{};

  EditLine& Row(int row) { return ScreenLines[row]; }            // editing-area row 1..19
  EditLine& CursorLine() { return ScreenLines[CursorRow - 5]; }  // the row under the cursor
};

}  // namespace quipster
