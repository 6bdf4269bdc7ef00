#include "editor/commands/delete_line.h"

#include <algorithm>
#include <string>

#include "editor/commands/command_rows.h"
#include "editor/cursor_row.h"
#include "editor/editor_window.h"
#include "editor/screen_builder.h"
#include "editor/search_hit.h"
#include "editor/undelete_stack.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

constexpr int kBlinkOn = 750;
constexpr int kBlinkCycle = 1500;
constexpr std::string_view kConfirmPrompt = "**** Delete this tagline??? ****";

void MarkEmpty(LineSlot& slot) {
  slot.LineCount = 0;
  slot.FirstLine = 0;
  slot.ReadOnly = false;
}

// The record counts of both files as the window left them after its last flush.
struct FileCounts {
  int64_t records = 0;
  int64_t lines = 0;
};

// Writes every pending change back, so that the files' sizes are the database's (a line split
// with ^N waits in the window until the next flush, and the cut must not take it), and makes
// sure the window holds the tagline.
FileCounts SettleWindow(Program& program, int32_t record) {
  EditorState& editor = Editor(program);
  const int32_t shown = program.run.CurrentRecord;
  FlushWindow(program);
  const FileCounts counts{editor.IndexFile->Count(), editor.LineFile->Count()};
  if (SlotOfTagline(editor, record) < 0) {
    program.run.CurrentRecord = record;
    LoadWindowAt(program);
  }
  program.run.CurrentRecord = shown;
  return counts;
}

// Cuts a working copy after `keep` records and opens it again.
void CutFile(Program& program, std::unique_ptr<RecordFile>& file, const std::string& name,
             size_t record_size, int64_t keep) {
  if (keep >= 0 && file->Count() > keep) {
    file->Seek(keep);
    file->Truncate();
  }
  file->Close();
  std::unique_ptr<File> reopened = program.files.Open(name, OpenMode::kReadWrite);
  if (!reopened) FatalError(program, FatalCode::kUpdatingIndexFile);
  file = std::make_unique<RecordFile>(std::move(reopened), record_size);
}

// After the change: the cursor on the row above the deleted line, or on the same row when that
// is a header row; always on a text row that is shown.
void PlaceCursor(EditorState& editor) {
  EditArea& area = editor.area;
  if (area.LastScreenRow < EditArea::kFirstTextRow) {
    area.PutCursorOn(EditArea::kFirstTextRow);
    editor.area.CursorColumn = 1;
    return;
  }
  int row = std::max(area.RowAboveCursor(), 1);
  if (IsHeaderRow(area.Row(row))) ++row;
  // Read-only rows (a tagline too long for the window) are passed over like header rows.
  while (row > EditArea::kFirstTextRow && (row > kEditRows || row > area.LastScreenRow ||
                                           IsHeaderRow(area.Row(row)) || area.ReadOnly(row))) {
    --row;
  }
  area.PutCursorOn(row);
}

}  // namespace

bool RemoveTaglineFromWindow(EditorState& editor, int32_t record) {
  auto& window = editor.EditWindow;
  const int first = SlotOfTagline(editor, record);
  if (first < 0 || window[first].ReadOnly) return false;
  const int count = window[first].LineCount;
  int k = first;
  for (; k + count < kWindowSlots && window[k + count].Used(); ++k) {
    window[k] = window[k + count];
    window[k].RecordNo -= 1;
    if (!window[k].ReadOnly) window[k].FirstLine -= count;
  }
  for (int j = k; j < k + count && j < kWindowSlots; ++j) MarkEmpty(window[j]);
  return true;
}

bool DeleteLineFromWindow(EditorState& editor, int32_t record, int line) {
  auto& window = editor.EditWindow;
  const int first = SlotOfTagline(editor, record);
  if (first < 0 || window[first].ReadOnly) return false;
  const int count = window[first].LineCount;
  if (line < 1 || line > count || count < 2) return false;
  const int end = first + count;  // the slot after the tagline
  for (int k = first; k < end; ++k) --window[k].LineCount;
  for (int k = first + line - 1; k + 1 < end; ++k) {
    window[k] = window[k + 1];
    --window[k].LineNo;
  }
  // Slot end - 1 is left over; everything after the tagline moves one slot down, one line on.
  int k = end - 1;
  for (; k + 1 < kWindowSlots && window[k + 1].Used(); ++k) {
    window[k] = window[k + 1];
    if (!window[k].ReadOnly) --window[k].FirstLine;
  }
  MarkEmpty(window[k]);
  return true;
}

bool RemoveTagline(Program& program) {
  EditorState& editor = Editor(program);
  ScreenModel& screen = program.screen();
  int passes = 0;
  bool yes = false;
  bool no = false;
  while (!yes && !no) {
    if (++passes == kBlinkOn) {
      screen.GotoXY(26, kPromptRow);
      screen.Write(kConfirmPrompt);
      screen.ClearToEndOfLine();
    } else if (passes == kBlinkCycle) {
      ClearPromptRow(program);
      passes = 0;
    }
    screen.GotoXY(editor.area.CursorColumn, editor.area.CursorRow);
    // The key test itself paces the loop (about a millisecond when no key is waiting).
    if (!program.console.KeyPressed()) continue;
    uint8_t key = program.console.ReadKey();
    if (key == 'Y' || key == 'y') {
      yes = true;
    } else if (key == 'N' || key == 'n') {
      no = true;
    } else {
      if (key == kKeyExtended) program.console.ReadKey();
      SoundTone(program.console, 220, 100);
    }
  }
  if (!yes) {
    ClearPromptRow(program);
    return false;
  }
  const int header = editor.area.CursorHeaderRow();
  const int32_t record = HeaderRecordNo(editor.area.Row(header));
  ShowPrompt(program, "Removing Record " + std::to_string(record));
  const bool removed = RemoveTaglineFromWindow(editor, record);
  ClearPromptRow(program);
  return removed;
}

bool DeleteLine(Program& program) {
  EditorState& editor = Editor(program);
  const EditArea& area = editor.area;
  const int header = area.HeaderRowAtOrAbove(area.RowAboveCursor());
  const int32_t record = HeaderRecordNo(area.Row(header));
  const int line = area.CursorAreaRow() - header + area.Row(header).shown_from - 1;
  if (!DeleteLineFromWindow(editor, record, line)) return false;
  HitAfterLineRemoved(editor, record, line);
  return true;
}

void DeleteLineOrTagline(Program& program) {
  EditorState& editor = Editor(program);
  // Only an editable text row of a shown tagline can be deleted (an empty database shows none;
  // the rows of a tagline too long for the window are read-only).
  if (!CursorRowEditable(editor)) return;
  const int header = editor.area.HeaderRowAtOrAbove(editor.area.RowAboveCursor());
  if (header == 0) return;

  if (editor.LineDirty) SyncScreenToWindow(program);
  editor.LineDirty = true;
  editor.EditsMade = true;
  PushUndelete(editor, editor.area.CursorLine().Text());
  const int32_t record = HeaderRecordNo(editor.area.Row(header));
  const int32_t size = HeaderLineCount(editor.area.Row(header));

  const FileCounts counts = SettleWindow(program, record);
  if (size < 2) {
    const bool removed = RemoveTagline(program);
    FlushWindow(program);
    if (removed) {
      CutFile(program, editor.IndexFile, editor.WorkIndexFile, kIndexRecordSize,
              counts.records - 1);
      CutFile(program, editor.LineFile, editor.WorkLineFile, kLineRecordSize, counts.lines - 1);
      editor.TaglineMoves.push_back({false, record});
      HitAfterTaglineRemoved(editor, record);
    }
  } else {
    const bool deleted = DeleteLine(program);
    FlushWindow(program);
    if (deleted) {
      CutFile(program, editor.LineFile, editor.WorkLineFile, kLineRecordSize, counts.lines - 1);
    }
  }

  // The flush reloaded the window before the cut, over the records left at the ends: load it
  // again, within the database as it is now.
  const int32_t records = static_cast<int32_t>(editor.IndexFile->Count());
  int32_t& current = program.run.CurrentRecord;
  if (current > records - 1) current = records - 1;
  if (current < 0) current = 0;
  LoadWindowAt(program);
  BuildScreen(program);
  PaintScreen(program);
  PlaceCursor(editor);
}

}  // namespace quipster
