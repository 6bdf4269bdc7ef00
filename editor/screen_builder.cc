// The editing area built from the window: a header row in front of every tagline, then its
// lines, from CurrentRecord on.
#include "editor/screen_builder.h"

#include <algorithm>
#include <string>

#include "editor/editor_window.h"

namespace quipster {
namespace {

// The number in decimal, right-aligned in `width` columns; a wider number is written whole.
void AppendRight(std::string& row, int64_t value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) row.append(width - digits.size(), ' ');
  row += digits;
}

int LastUsedSlot(const EditorState& editor) {
  int k = kWindowSlots - 1;
  while (k >= 0 && !editor.EditWindow[k].Used()) --k;
  return k;
}

int FirstSlotFrom(const EditorState& editor, int k, int32_t record) {
  int j = 0;
  while (j <= k && editor.EditWindow[j].RecordNo < record) ++j;
  return j;
}

// The last tagline with lines before `record` in the files, or -1.
int32_t LastTaglineWithLinesBefore(Program& program, int32_t record) {
  RecordFile& index = *Editor(program).IndexFile;
  for (int64_t r = std::min<int64_t>(record, index.Count()) - 1; r >= 0; --r) {
    index.Seek(r);
    if (index.ReadIndex().LineCount > 0) return static_cast<int32_t>(r);
  }
  return -1;
}

// From CurrentRecord on there is nothing to show: only taglines of no lines are left, at the end
// of the database. That is no place to stand (the area would be blank, and leaving the editor
// there would choose a tagline never shown), so the last tagline with lines is shown instead.
void BackToTheLastTaglineWithLines(Program& program) {
  EditorState& editor = Editor(program);
  int32_t& current = program.run.CurrentRecord;
  const int k = LastUsedSlot(editor);
  if (k >= 0) {
    // The window was loaded up to the end of the database: its last tagline is that one.
    current = editor.EditWindow[k].RecordNo;
    return;
  }
  // An empty window: the taglines before it are in the files only.
  FlushWindow(program);
  const int32_t last = LastTaglineWithLinesBefore(program, current);
  if (last < 0) return;  // no tagline has lines
  current = last;
  FlushWindow(program);
}

}  // namespace

EditLine HeaderRow(const LineSlot& slot) {
  std::string row(1, kHeaderMark);
  row += " Record: ";
  AppendRight(row, slot.RecordNo, 12);
  row += "    Size: ";
  AppendRight(row, slot.LineCount, 3);
  row += "    Calls: ";
  AppendRight(row, slot.UseCount, 12);
  row += "    Added: ";
  AppendRight(row, slot.DateAdded.month, 2);
  row += "/";
  AppendRight(row, slot.DateAdded.day, 2);
  row += "/";
  AppendRight(row, slot.DateAdded.year, 4);
  EditLine line;
  line.Set(row);  // cut at 80
  line.header = true;
  return line;
}

void BuildScreen(Program& program) {
  EditorState& editor = Editor(program);
  auto& window = editor.EditWindow;
  int32_t& current = program.run.CurrentRecord;

  int k = LastUsedSlot(editor);
  if (k < 0) {
    // An empty window: reload it when CurrentRecord has left the part of the files it was
    // filled from, unless the database has no taglines at all.
    const bool has_records = editor.IndexFile && editor.IndexFile->Count() > 0;
    if (has_records && (current < editor.WindowFirstRecord || current >= editor.WindowEndRecord)) {
      FlushWindow(program);
    }
  } else if (current < window[0].RecordNo && current < editor.WindowFirstRecord) {
    // Reload from up to 40 taglines earlier, for paging back. (A CurrentRecord from the
    // window's first record on, before slot 0, is a tagline of no lines the window was filled
    // from: it is in the window already, and a reload could lose the taglines shown below.)
    const int32_t wanted = current;
    current -= 40;
    FlushWindow(program);
    current = wanted;
    // Forty taglines of several lines each do not all fit: then the window starts at the
    // tagline to be shown, or the screen would come up without it.
    k = LastUsedSlot(editor);
    if (k >= 0 && (window[k].RecordNo < current || (k > 70 && current > window[70].RecordNo))) {
      FlushWindow(program);
    }
  } else if (window[k].RecordNo < current || (k > 70 && current > window[70].RecordNo)) {
    // The taglines shown always start within the first 71 slots.
    FlushWindow(program);
  }
  k = LastUsedSlot(editor);

  int j = FirstSlotFrom(editor, k, current);
  if (j > k && current > 0 && editor.IndexFile && editor.IndexFile->Count() > 0) {
    BackToTheLastTaglineWithLines(program);
    k = LastUsedSlot(editor);
    j = FirstSlotFrom(editor, k, current);
  }
  // The first tagline shown from a later line on, while it is the one scrolled (never one too
  // long for the window, whose slots hold only its first lines).
  int skip = 0;
  if (editor.ScrollRecord != current) {
    editor.ScrollRecord = -1;
  } else if (j <= k && window[j].RecordNo == current && !window[j].ReadOnly) {
    skip = std::clamp<int>(editor.ScrollLine, 1, window[j].LineCount) - 1;
  }
  EditArea& area = editor.area;
  int r = 1;
  area.RowReadOnly.fill(false);
  while (r < 18 && j <= k) {
    if (window[j].LineNo == 1) {
      area.Row(r) = HeaderRow(window[j]);
      if (r == 1 && skip > 0) {
        area.Row(r).shown_from = static_cast<int16_t>(skip + 1);
        j += skip;
      }
      ++r;
    }
    const LineSlot& slot = window[j];
    area.Row(r) = slot.Text;
    area.RowReadOnly[r] = slot.ReadOnly;
    ++r;
    ++j;
  }
  editor.LastShownRecord = r > 1 ? window[j - 1].RecordNo : current;
  area.LastScreenRow = r - 1;
  for (; r <= kEditRows; ++r) {
    area.Row(r).cells = EditLine::Blanks();
    area.Row(r).header = false;
    area.Row(r).shown_from = 1;
  }
}

void PaintScreen(Program& program) {
  ScreenModel& screen = program.screen();
  for (int row = 1; row <= kEditRows; ++row) {
    const EditLine& line = Editor(program).area.Row(row);
    for (int column = 1; column <= kLineCells; ++column) {
      screen.GotoXY(column, EditArea::ScreenRowOf(row));
      screen.WriteChar(static_cast<uint8_t>(line.At(column)));
    }
  }
}

}  // namespace quipster
