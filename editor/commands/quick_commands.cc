#include "editor/commands/quick_commands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "database/tagline_walk.h"
#include "editor/commands/command_rows.h"
#include "editor/cursor_row.h"
#include "editor/editor_window.h"
#include "editor/screen_builder.h"
#include "editor/undelete_stack.h"

namespace quipster {
namespace {

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// Carries edits typed on the screen into the window before other taglines are shown.
void CarryEditsOver(Program& program) {
  if (!Editor(program).LineDirty) return;
  SyncScreenToWindow(program);
  Editor(program).LineDirty = false;
}

// Shows the editing area from CurrentRecord on. When the window, moved back from further on,
// does not reach that far (taglines of several lines each), it is written back and started at
// CurrentRecord itself.
void Show(Program& program) {
  EditorState& editor = Editor(program);
  editor.ScrollRecord = -1;  // each tagline shown from its first line
  BuildScreen(program);
  const int32_t current = program.run.CurrentRecord;
  const bool shown = editor.area.LastScreenRow > 0 && IsHeaderRow(editor.area.Row(1)) &&
                     HeaderRecordNo(editor.area.Row(1)) == current;
  if (!shown && current >= 0 && current < editor.IndexFile->Count()) {
    FlushWindow(program);
    program.run.CurrentRecord = current;
    LoadWindowAt(program);
    BuildScreen(program);
  }
  PaintScreen(program);
}

void ToRowEnd(EditorState& editor) {
  int end = editor.area.CursorLine().length + 1;
  editor.area.CursorColumn = end > kLineCells ? kLineCells : end;
}

// The last area row in use, or the first text row when nothing is shown.
int LastTextRow(const EditorState& editor) {
  const int last = editor.area.LastScreenRow;
  return last >= EditArea::kFirstTextRow ? last : EditArea::kFirstTextRow;
}

void GotoRecord(Program& program) {
  EditorState& editor = Editor(program);
  program.screen().WriteAt(1, kPromptRow, "Goto record number: ");
  std::optional<int32_t> number = ParseRecordNumber(ReadPromptLine(program, 21));
  if (number && *number <= editor.LastIndexRecord) {
    CarryEditsOver(program);
    program.run.CurrentRecord = *number < 0 ? 0 : *number;
    editor.area.CursorColumn = 1;
    editor.area.PutCursorOn(EditArea::kFirstTextRow);
    Show(program);
    return;
  }
  SoundTone(program.console, 200, 200);
  ClearPromptRow(program);
  PaintScreen(program);
}

void DeleteToEndOfLine(Program& program) {
  EditorState& editor = Editor(program);
  if (!CursorRowEditable(editor)) return;  // no tagline here, or a read-only row
  EditLine& line = editor.area.CursorLine();
  editor.LineDirty = true;
  CountedString<80> removed;
  for (int c = editor.area.CursorColumn; c <= kLineCells; ++c) {
    if (c <= line.length) removed.Append(line.cells[c - 1]);
    line.cells[c - 1] = ' ';
  }
  PushUndelete(editor, removed);
  // The text before the cursor stays, followed by the blank at the cursor's column.
  line.length = static_cast<uint8_t>(editor.area.CursorColumn);
  RepaintRow(program, editor.area.CursorAreaRow());
}

struct Hit {
  int32_t record = 0;
  int line = 0;    // LineNo, from 1
  int column = 0;  // the column of the match's last character
};

// Searches every line of every tagline once, in order, from line `line` of tagline `record` on,
// starting at column `column` in that first line. The window has been written back, so the
// files hold every edit; they are read straight, one record at a time.
std::optional<Hit> SearchFiles(Program& program, std::string_view text, int32_t record, int line,
                               int column) {
  EditorState& editor = Editor(program);
  RecordFile& index = *editor.IndexFile;
  RecordFile& lines = *editor.LineFile;
  const std::string of = " of " + std::to_string(editor.LastIndexRecord);
  const int64_t records = index.Count();
  if (record < 0) record = 0;
  if (record >= records) return std::nullopt;
  std::array<char, kLineCells> cells;
  TaglineWalk walk(index, lines, kDamagedRead);
  walk.Seek(record);
  for (int64_t r = record; r < records; ++r) {
    program.IndexBuffer = walk.Next();
    const IndexRecord& entry = program.IndexBuffer;
    const int first = r == record ? line : 1;
    if (first > entry.LineCount) continue;
    // One progress line for each tagline: every line of it would show the same text.
    ShowPrompt(program, "Scanning record " + std::to_string(r) + of);
    program.console.Refresh();
    walk.SeekLines(entry, first - 1);
    for (int t = first; t <= entry.LineCount; ++t) {
      program.LineBuffer = walk.ReadLine();
      std::string_view stored = program.LineBuffer.Text();
      cells.fill(' ');
      for (size_t i = 0; i < stored.size(); ++i) cells[i] = stored[i];
      const int from = r == record && t == line ? column : 1;
      const int end = MatchColumn(std::string_view(cells.data(), cells.size()), text, from);
      if (end > 0) return Hit{static_cast<int32_t>(r), t, end};
    }
  }
  return std::nullopt;
}

// Runs the search and shows its outcome: the tagline of the hit first on the screen with the
// cursor on the hit's last character, or the tone, the "not found" line and a key, after which
// the screen and CurrentRecord are as before.
void Search(Program& program, int32_t record, int line, int column) {
  EditorState& editor = Editor(program);
  const int32_t before = program.run.CurrentRecord;
  const std::string text = editor.SearchText.str();  // as typed, for the "not found" line
  // The window is written back once; the scan reads the files it leaves.
  FlushWindow(program);
  std::optional<Hit> hit = SearchFiles(program, editor.LastSearchText, record, line, column);
  if (hit) {
    program.run.CurrentRecord = hit->record;
    editor.area.CursorColumn = hit->column;
    editor.area.PutCursorOn(1 + hit->line);  // its header on row 1
    editor.LastFoundRecord = hit->record;
    editor.LastFoundColumn = hit->column;
    editor.LastFoundLine = hit->line;
    Show(program);
    // A hit below what the editing area shows of a long tagline: the cursor stays on its last
    // shown line.
    if (editor.area.CursorAreaRow() > LastTextRow(editor)) {
      editor.area.PutCursorOn(LastTextRow(editor));
    }
    return;
  }
  ClearPromptRow(program);
  SoundTone(program.console, 150, 150);
  ShowPrompt(program, "\"" + text + "\" not found");
  while (!program.console.KeyPressed()) program.console.Delay(100);
  if (program.console.ReadKey() == kKeyExtended) program.console.ReadKey();
  ClearPromptRow(program);
  program.run.CurrentRecord = before;
  editor.LastFoundRecord = 0;
  editor.LastFoundColumn = 0;
  editor.LastFoundLine = 0;
  FlushWindow(program);
}

void FindText(Program& program) {
  EditorState& editor = Editor(program);
  ScreenModel& screen = program.screen();
  screen.WriteAt(1, kPromptRow, "Find text: ");
  screen.ClearToEndOfLine();
  editor.SearchText = ReadPromptLine(program, 12);
  if (!editor.SearchText.empty()) {
    CountedString<80> upper;
    for (char c : editor.SearchText.view()) upper.Append(UpperCase(c));
    editor.LastSearchText = upper;
  }
  ShowPrompt(program, "Searching for: " + editor.SearchText.str());
  CarryEditsOver(program);
  if (editor.SearchText.empty()) return;
  Search(program, 0, 1, 1);
}

}  // namespace

CountedString<80> ReadPromptLine(Program& program, int column) {
  ScreenModel& screen = program.screen();
  CountedString<80> text;
  const size_t room = static_cast<size_t>(kLineCells - column);  // the cursor keeps one cell
  for (;;) {
    std::string_view shown = text.view();
    if (shown.size() > room) shown = shown.substr(shown.size() - room);
    screen.GotoXY(column, kPromptRow);
    screen.Write(shown);
    screen.ClearToEndOfLine();
    uint8_t key = program.console.ReadKey();
    if (key == kKeyEnter) return text;
    if (key == kKeyExtended) {
      program.console.ReadKey();
    } else if (key == kKeyBackspace) {
      text.PopBack();
    } else if (key == kKeyEsc) {
      text.Clear();
    } else if (key >= 32 && key <= 126) {
      text.Append(static_cast<char>(key));
    }
  }
}

std::optional<int32_t> ParseRecordNumber(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  size_t last = text.find_last_not_of(' ');
  std::string_view number = text.substr(first, last - first + 1);
  // from_chars takes no plus sign; a plus is allowed as the sign of a decimal number.
  bool negative = false;
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
    negative = number[0] == '-';
    number.remove_prefix(1);
  }
  if (number.empty() || number[0] < '0' || number[0] > '9') return std::nullopt;
  int64_t value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

int MatchColumn(std::string_view cells, std::string_view text, int from) {
  const size_t length = text.size();
  if (length == 0 || length > cells.size() || from < 1) return 0;
  std::array<char, kLineCells> upper;
  for (size_t i = 0; i < cells.size() && i < upper.size(); ++i) upper[i] = UpperCase(cells[i]);
  std::string_view line(upper.data(), cells.size() < upper.size() ? cells.size() : upper.size());
  // Every start column up to the one whose match ends in the last column.
  size_t at = line.find(text, static_cast<size_t>(from - 1));
  if (at == std::string_view::npos) return 0;
  return static_cast<int>(at + length);
}

void QuickCommand(Program& program) {
  EditorState& editor = Editor(program);
  ScreenModel& screen = program.screen();
  screen.WriteAt(1, kPromptRow, "^Q");
  uint8_t key = program.console.ReadKey();
  if (key == kKeyExtended) {
    // An extended key is read whole and does nothing.
    program.console.ReadKey();
    ClearPromptRow(program);
    return;
  }
  const char shown = UpperCase(static_cast<char>(key));
  screen.WriteChar(static_cast<uint8_t>(shown));
  screen.GotoXY(4, kPromptRow);
  // The letter in either case or its control code.
  const char command = key < 32 ? static_cast<char>(key + 64) : shown;
  switch (command) {
    case 'S':
      editor.area.CursorColumn = 1;
      break;
    case 'D':
      ToRowEnd(editor);
      break;
    case 'E':
      editor.area.PutCursorOn(EditArea::kFirstTextRow);
      break;
    case 'X':
      editor.area.PutCursorOn(LastTextRow(editor));
      break;
    case 'I':
      GotoRecord(program);
      break;
    case 'P':
      CarryEditsOver(program);
      // That tagline may have been removed since: the last one left, or 0 when none is.
      program.run.CurrentRecord =
          std::max(std::min(editor.PreviousRecordAtCursor, editor.LastIndexRecord), 0);
      editor.area.CursorColumn = 1;
      editor.area.PutCursorOn(EditArea::kFirstTextRow);
      Show(program);
      break;
    case 'R':
      CarryEditsOver(program);
      editor.area.CursorColumn = 1;
      editor.area.PutCursorOn(EditArea::kFirstTextRow);
      program.run.CurrentRecord = 0;
      Show(program);
      break;
    case 'C':
      CarryEditsOver(program);
      program.run.CurrentRecord = editor.LastIndexRecord < 0 ? 0 : editor.LastIndexRecord;
      Show(program);
      editor.area.PutCursorOn(LastTextRow(editor));
      ToRowEnd(editor);
      break;
    case 'Y':
      DeleteToEndOfLine(program);
      break;
    case 'F':
      FindText(program);
      break;
    default:
      break;
  }
  ClearPromptRow(program);
}

void FindNext(Program& program) {
  EditorState& editor = Editor(program);
  editor.SearchText = editor.LastSearchText;
  ShowPrompt(program, "Searching for: " + editor.SearchText.str());
  if (editor.LineDirty) SyncScreenToWindow(program);
  editor.LineDirty = false;
  if (editor.SearchText.empty()) return;
  if (editor.LastFoundLine != 0) {
    Search(program, editor.LastFoundRecord, editor.LastFoundLine, editor.LastFoundColumn + 1);
  } else {
    Search(program, editor.LastFoundRecord, 1, 1);
  }
}

}  // namespace quipster
