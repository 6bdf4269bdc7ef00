#include "editor/commands/add_tagline.h"

#include <string>

#include "editor/commands/command_rows.h"
#include "editor/editor_window.h"
#include "editor/screen_builder.h"
#include "editor/search_hit.h"

namespace quipster {
namespace {

LineSlot NewTaglineSlot(const CalendarDate& today) {
  LineSlot slot;
  slot.LineNo = 1;
  slot.LineCount = 1;
  slot.UseCount = 0;
  slot.DateAdded = today;
  slot.Text = EditLine();
  return slot;
}

void MarkEmpty(LineSlot& slot) {
  slot.LineCount = 0;
  slot.FirstLine = 0;
  slot.ReadOnly = false;
}

// Gives the window, just loaded, back its last tagline: its slots are emptied and the window's
// range ends in front of it, so the flush leaves it in the files and moves it with the rest.
// (Emptying the slots alone would remove it from the database.)
void UnloadLastTagline(EditorState& editor) {
  auto& window = editor.EditWindow;
  int last = LastUsedSlot(editor);
  if (last < 0) return;
  if (window[last].ReadOnly) {
    // The first lines of a tagline too long for the window, shown only: outside the range.
    for (; last >= 0 && window[last].ReadOnly; --last) MarkEmpty(window[last]);
    return;
  }
  for (; last >= 0 && window[last].LineNo != 1; --last) MarkEmpty(window[last]);
  MarkEmpty(window[last]);
  --editor.LoadedTaglines;
  editor.WindowEndRecord = editor.LoadedRecords[editor.LoadedTaglines];
  editor.WindowEndLine = editor.LoadedFirstLines[editor.LoadedTaglines];
}

// The key that answers the prompt: A, I or Q in lower case. Extended keys are read whole, so
// that a scan code (PgUp is 73, the code of I) never answers.
char ReadAnswer(Program& program) {
  for (;;) {
    uint8_t key = program.console.ReadKey();
    if (key == kKeyExtended) {
      program.console.ReadKey();
      continue;
    }
    char c = static_cast<char>(key >= 'A' && key <= 'Z' ? key + ('a' - 'A') : key);
    if (c == 'a' || c == 'i' || c == 'q') return c;
  }
}

// Puts the new tagline after the last one. The window is written back first, then loaded past
// the last tagline, where it is empty and its range is the ends of both files: the new
// tagline, the only one in it, is written there.
void Append(Program& program, std::string_view progress) {
  EditorState& editor = Editor(program);
  ShowPrompt(program, progress);
  FlushWindow(program);
  const int32_t records = static_cast<int32_t>(editor.IndexFile->Count());
  const int32_t lines = static_cast<int32_t>(editor.LineFile->Count());
  program.run.CurrentRecord = records;
  LoadWindowAt(program);
  LineSlot& slot = editor.EditWindow[0];
  slot = NewTaglineSlot(program.console.Today());
  slot.RecordNo = slot.LoadedRecordNo = records;
  slot.FirstLine = slot.LoadedFirstLine = lines;
  program.run.CurrentRecord = records - 1;  // the former last tagline, shown first
  FlushWindow(program);
  editor.TaglineMoves.push_back({true, records});
  HitAfterTaglineAdded(editor, records);

  BuildScreen(program);
  if (editor.LastShownRecord != records) {
    // The former last tagline fills the editing area: show the new one first instead.
    program.run.CurrentRecord = records;
    BuildScreen(program);
  }
  PaintScreen(program);
  editor.area.PutCursorOn(editor.area.LastScreenRow);
  editor.area.CursorColumn = 1;
}

// Makes room for a new tagline in front of tagline `record` when the window has none (it is
// full, or the tagline reaches slot 99, or is too long for the window): the window is written
// back and loaded again from the tagline on, then gives back taglines from its end until the
// new one fits. An empty window's range starts at the tagline, so the new one goes there.
void InsertAfterReload(Program& program, int32_t record, const CalendarDate& today) {
  EditorState& editor = Editor(program);
  const int32_t shown = program.run.CurrentRecord;
  program.run.CurrentRecord = record;
  FlushWindow(program);
  program.run.CurrentRecord = record;
  LoadWindowAt(program);
  program.run.CurrentRecord = shown;
  while (!InsertTaglineInWindow(editor, record, today)) {
    if (LastUsedSlot(editor) < 0) {
      LineSlot& slot = editor.EditWindow[0];
      slot = NewTaglineSlot(today);
      slot.RecordNo = slot.LoadedRecordNo = record;
      slot.FirstLine = slot.LoadedFirstLine = editor.WindowFirstLine;
      return;
    }
    UnloadLastTagline(editor);
  }
}

void Insert(Program& program, int32_t record) {
  EditorState& editor = Editor(program);
  ShowPrompt(program, "Inserting New Tagline at Record " + std::to_string(record));
  const CalendarDate today = program.console.Today();
  if (!InsertTaglineInWindow(editor, record, today)) InsertAfterReload(program, record, today);
  FlushWindow(program);
  editor.TaglineMoves.push_back({true, record});
  HitAfterTaglineAdded(editor, record);
  BuildScreen(program);
  PaintScreen(program);

  // The cursor goes onto the new tagline's empty line, the row under its header.
  for (int row = 1; row < editor.area.LastScreenRow; ++row) {
    const EditLine& line = editor.area.Row(row);
    if (IsHeaderRow(line) && HeaderRecordNo(line) == record) {
      editor.area.PutCursorOn(row + 1);
      editor.area.CursorColumn = 1;
      return;
    }
  }
  while (editor.area.CursorAreaRow() < kEditRows && IsHeaderRow(editor.area.CursorLine())) {
    editor.area.StepCursor(1);
  }
  editor.area.CursorColumn = 1;
}

}  // namespace

bool InsertTaglineInWindow(EditorState& editor, int32_t record, const CalendarDate& today) {
  auto& window = editor.EditWindow;
  const int first = SlotOfTagline(editor, record);
  if (first < 0 || window[first].ReadOnly || window[kWindowSlots - 1].Used()) return false;
  // Every slot from the tagline's first line on moves one place up, one record and one line
  // further on (for the header rows; the flush lays the window out again from its slots).
  for (int k = LastUsedSlot(editor); k >= first; --k) {
    window[k + 1] = window[k];
    ++window[k + 1].RecordNo;
    if (!window[k + 1].ReadOnly) ++window[k + 1].FirstLine;
  }
  // The new tagline takes the first slot with its numbers: the loaded record number tells the
  // flush it goes in front of the tagline that came from there.
  LineSlot& slot = window[first];
  LineSlot fresh = NewTaglineSlot(today);
  fresh.RecordNo = slot.RecordNo;
  fresh.LoadedRecordNo = slot.LoadedRecordNo;
  fresh.FirstLine = slot.FirstLine;
  fresh.LoadedFirstLine = slot.LoadedFirstLine;
  slot = fresh;
  return true;
}

void AddTagline(Program& program) {
  EditorState& editor = Editor(program);
  const int header = editor.area.CursorHeaderRow();
  const int32_t record = header > 0 ? HeaderRecordNo(editor.area.Row(header)) : 0;
  ShowPrompt(program, "<A>ppend file? <I>nsert @ " + std::to_string(record) + " <Q>uit? ");
  const char answer = ReadAnswer(program);
  if (answer == 'q') {
    ClearPromptRow(program);
    return;
  }
  editor.ScrollRecord = -1;  // each tagline shown from its first line
  if (answer == 'a') {
    Append(program, "Appending New Tagline");
  } else if (header == 0) {
    // An empty database: an insert at record 0 is the same as an append.
    Append(program, "Inserting New Tagline at Record 0");
  } else {
    Insert(program, record);
  }
  // A new tagline is a change to the database, kept by ^K D and dropped by Esc like any other.
  editor.LineDirty = true;
  editor.EditsMade = true;
  ClearPromptRow(program);
}

}  // namespace quipster
