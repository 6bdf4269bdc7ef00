#include "editor/commands/add_tagline.h"

#include <string>

#include "editor/commands/command_rows.h"
#include "editor/commands/screen_builder.h"
#include "editor/editor_window.h"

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
}

void ClearWindow(EditorState& editor) {
  for (LineSlot& slot : editor.EditWindow) MarkEmpty(slot);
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

// Puts the new tagline after the last one. The window is written back first, then holds only the
// new tagline at the ends of both files, so nothing in it depends on how far the window reached.
void Append(Program& program, std::string_view progress) {
  EditorState& editor = program.editor;
  ShowPrompt(program, progress);
  program.run.CurrentRecord = static_cast<int32_t>(editor.IndexFile->Count()) - 1;
  FlushWindow(program);
  const int32_t records = static_cast<int32_t>(editor.IndexFile->Count());
  const int32_t lines = static_cast<int32_t>(editor.LineFile->Count());
  program.run.CurrentRecord = records - 1;  // FlushWindow keeps it at 0 at least

  ClearWindow(editor);
  LineSlot& slot = editor.EditWindow[0];
  slot = NewTaglineSlot(program.console.Today());
  slot.RecordNo = slot.LoadedRecordNo = records;
  slot.FirstLine = slot.LoadedFirstLine = lines;
  FlushWindow(program);

  BuildScreen(program);
  if (editor.LastShownRecord != records) {
    // The former last tagline fills the editing area: show the new one first instead.
    program.run.CurrentRecord = records;
    BuildScreen(program);
  }
  PaintScreen(program);
  editor.CursorRow = editor.LastScreenRow + 5;
  editor.CursorColumn = 1;
}

// The window written back and reloaded so that it starts at tagline `record`.
void ReloadWindowAt(Program& program, int32_t record) {
  const int32_t shown = program.run.CurrentRecord;
  program.run.CurrentRecord = record;
  FlushWindow(program);
  program.run.CurrentRecord = record;
  LoadWindowAt(program);
  program.run.CurrentRecord = shown;
}

// Inserts in front of a tagline the window cannot hold together with a new one (one of 100
// lines or more). The window, written back, holds only the new tagline; its loaded numbers are
// set one record and one line before its own, as if it had been read there and moved on, so
// that the flush moves the former tagline `record` and everything after it one record and one
// line on and reads them from where they are now.
void InsertInFrontOfUnloaded(Program& program, int32_t record) {
  EditorState& editor = program.editor;
  editor.IndexFile->Seek(record);
  program.IndexBuffer = editor.IndexFile->ReadIndex();
  ClearWindow(editor);
  LineSlot& slot = editor.EditWindow[0];
  slot = NewTaglineSlot(program.console.Today());
  slot.RecordNo = record;
  slot.LoadedRecordNo = record - 1;
  slot.FirstLine = program.IndexBuffer.FirstLine;
  slot.LoadedFirstLine = program.IndexBuffer.FirstLine - 1;
}

void Insert(Program& program, int32_t record) {
  EditorState& editor = program.editor;
  ShowPrompt(program, "Inserting New Tagline at Record " + std::to_string(record));
  const CalendarDate today = program.console.Today();
  if (!InsertTaglineInWindow(editor, record, today)) {
    // The tagline reaches slot 99 (or lies outside the window): start the window at it.
    ReloadWindowAt(program, record);
    if (!InsertTaglineInWindow(editor, record, today)) InsertInFrontOfUnloaded(program, record);
  }
  FlushWindow(program);
  BuildScreen(program);
  PaintScreen(program);

  // The cursor goes onto the new tagline's empty line, the row under its header.
  for (int row = 1; row < editor.LastScreenRow; ++row) {
    const EditLine& line = editor.ScreenLines[row];
    if (IsHeaderRow(line) && HeaderRecordNo(line) == record) {
      editor.CursorRow = row + 1 + 5;
      editor.CursorColumn = 1;
      return;
    }
  }
  while (editor.CursorRow < kFirstEditRow + kEditRows - 1 && IsHeaderRow(editor.CursorLine())) {
    ++editor.CursorRow;
  }
  editor.CursorColumn = 1;
}

}  // namespace

bool InsertTaglineInWindow(EditorState& editor, int32_t record, const CalendarDate& today) {
  auto& window = editor.EditWindow;
  const int first = SlotOfTagline(editor, record);
  if (first < 0 || first + window[first].LineCount - 1 >= kWindowSlots - 1) return false;

  if (window[kWindowSlots - 1].Used()) {
    const int32_t leaving = window[kWindowSlots - 1].RecordNo;
    for (int k = kWindowSlots - 1; k >= 0 && window[k].Used() && window[k].RecordNo == leaving;
         --k) {
      MarkEmpty(window[k]);
    }
  }
  // Every slot from the tagline's first line on moves one place up, one record and one line
  // further on; the loaded numbers stay, so the flush moves the rest of both files with them.
  for (int k = LastUsedSlot(editor); k >= first; --k) {
    window[k + 1] = window[k];
    ++window[k + 1].RecordNo;
    ++window[k + 1].FirstLine;
  }
  // The new tagline takes the first slot with its numbers (record, first line and the loaded
  // ones), so it is written where the tagline it pushed on stood.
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
  EditorState& editor = program.editor;
  const int header = CursorHeaderRow(editor);
  const int32_t record = header > 0 ? HeaderRecordNo(editor.ScreenLines[header]) : 0;
  ShowPrompt(program, "<A>ppend file? <I>nsert @ " + std::to_string(record) + " <Q>uit? ");
  const char answer = ReadAnswer(program);
  if (answer == 'q') {
    ClearPromptRow(program);
    return;
  }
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
