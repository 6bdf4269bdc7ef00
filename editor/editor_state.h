// The tagline editor's state: the window of line slots over the database files, the editing
// area laid out from it, the cursor, and the editor's own values. One EditorState lives in the
// Program from the editor's first use to the end of the run (Editor below); each editor file
// holds free functions on it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "database/record_file.h"
#include "editor/edit_area.h"
#include "editor/edit_line.h"
#include "editor/indexed_array.h"
#include "platform/files.h"
#include "program/counted_string.h"
#include "program/program.h"

namespace quipster {

inline constexpr int kWindowSlots = 100;
inline constexpr int kUndeleteSlots = 51;  // UndeleteStack 0..50, 50 the newest
// The rows a tagline shown first has for its lines: its header on row 1, its lines on rows 2 to
// 17 (no slot starts on row 18 or later).
inline constexpr int kFirstTaglineRows = 16;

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

// The window: slots 0..99, the used ones one unbroken run from slot 0.
using SlotWindow = IndexedArray<LineSlot, kWindowSlots>;

// The database's files as the editing run found them: ^K D refuses to save over files another
// run replaced or removed meanwhile, and carries over the use counts raised in place since
// (editor_files.h).
struct FilesAtStart {
  std::optional<FileIdentity> lines, index, source;
  std::optional<FileTime> source_time;
  std::vector<int32_t> use_counts;  // every tagline's, in the index's order
};

// A tagline added to or removed from the database while editing, by its record number then (an
// appended one by the number of records before it).
struct TaglineMove {
  bool added = false;
  int32_t record = 0;
};

struct EditorState {
  // The window of line slots, and the editing area laid out from it with the cursor.
  SlotWindow EditWindow;
  EditArea area;

  // What the screen shows. CurrentRecord is the run state's.
  int32_t LastShownRecord = 0;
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

  // The editor's own values, set afresh each time the editor starts.
  bool InsertMode = false;
  bool EditsMade = false;
  bool CopiesGoingOut = false;  // the working copies' write-out has been started (first edit)
  bool SaveOnExit = false;
  bool Done = false;
  IndexedArray<CountedString<80>, kUndeleteSlots> UndeleteStack;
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
  FilesAtStart AtStart;
  // The database directory's lock, taken by ^K D once it has found nothing changed and held
  // until the save is done, so that no other run changes the files in between.
  std::unique_ptr<DirectoryLock> SaveLock;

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
  IndexedArray<int32_t, kWindowSlots> LoadedRecords{};
  IndexedArray<int32_t, kWindowSlots> LoadedFirstLines{};
};

// The run's editor state, made on first use.
inline EditorState& Editor(Program& program) {
  if (!program.editor_state) program.editor_state.reset(new EditorState);
  return *program.editor_state;
}
// Reading it: the state is there for the whole run as far as any reader can tell, so making it
// here changes nothing a caller sees.
inline const EditorState& Editor(const Program& program) {
  return Editor(const_cast<Program&>(program));
}

}  // namespace quipster
