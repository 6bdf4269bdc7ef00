// The window of line slots: filling it from the files, copying the editing area into it, and
// writing it back with the move of everything after it.
#include "editor/editor_window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "database/record_file.h"
#include "database/records.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

constexpr std::string_view kWorking = "Working ...";
// Taglines kept before the last one when the window is loaded at the end of the database.
constexpr int kTaglinesBeforeLast = 40;
// The records moved at once when the rest of a file moves: about a megabyte, so that moving a
// large database costs few system calls, while memory stays the same whatever its size.
constexpr size_t kMoveBytes = 1 << 20;

// Written into the screen only: a flush that is over before the next key is waited for never
// shows it, so a key makes one frame; a long move of the files refreshes as it goes.
void ShowWorking(Program& program) { program.screen().WriteAt(1, 5, kWorking); }

void ClearRow5(Program& program) {
  program.screen().GotoXY(1, 5);
  program.screen().ClearToEndOfLine();
}

void CloseFiles(EditorState& editor) {
  // Closing reports the failures of the last writes; the handles go either way.
  std::unique_ptr<RecordFile> index = std::move(editor.IndexFile);
  std::unique_ptr<RecordFile> lines = std::move(editor.LineFile);
  if (index) index->Close();
  if (lines) lines->Close();
}

// Opens both working files for reading and writing; false when either cannot be opened (the
// other is then closed again), with the code of the one that failed.
bool OpenFiles(Program& program, FatalCode index_code, FatalCode line_code, FatalCode* failed) {
  EditorState& editor = Editor(program);
  CloseFiles(editor);
  std::unique_ptr<File> index = program.files.Open(editor.WorkIndexFile, OpenMode::kReadWrite);
  if (!index) {
    *failed = index_code;
    return false;
  }
  std::unique_ptr<File> lines = program.files.Open(editor.WorkLineFile, OpenMode::kReadWrite);
  if (!lines) {
    *failed = line_code;
    return false;
  }
  editor.IndexFile = std::make_unique<RecordFile>(std::move(index), kIndexRecordSize);
  editor.LineFile = std::make_unique<RecordFile>(std::move(lines), kLineRecordSize);
  return true;
}

void OpenOrFail(Program& program, FatalCode index_code, FatalCode line_code) {
  FatalCode failed = index_code;
  if (!OpenFiles(program, index_code, line_code, &failed)) FatalError(program, failed);
}

// Closes both files and opens them again, so that what was written is in the files and the
// record counts are current.
void Reopen(Program& program) {
  CloseFiles(Editor(program));
  OpenOrFail(program, FatalCode::kBufferProcedure, FatalCode::kBufferProcedure);
}

void MarkEmpty(LineSlot& slot) {
  slot.FirstLine = 0;
  slot.LineCount = 0;
  slot.ReadOnly = false;
}

// Line `line_no` of tagline `r`, as loaded from the files (the text's length and characters,
// blanks after them).
void LoadSlot(LineSlot& slot, int64_t r, const IndexRecord& record, int line_no, bool read_only,
              const LineRecord& text) {
  slot.RecordNo = slot.LoadedRecordNo = static_cast<int32_t>(r);
  slot.FirstLine = slot.LoadedFirstLine = record.FirstLine;
  slot.LineCount = record.LineCount;
  slot.DateAdded = record.DateAdded;
  slot.UseCount = record.UseCount;
  slot.LineNo = static_cast<int16_t>(line_no);
  slot.ReadOnly = read_only;
  slot.Text.Set(text.Text());
}

// ---------------------------------------------------------------------------------------------
// Moving the rest of the files

// A run of consecutive records that keeps its order and moves by one distance.
struct Block {
  int64_t from = 0;   // first record, where it lies now
  int64_t count = 0;  // records in the run
  int64_t to = 0;     // where its first record goes
  // Index records only: the FirstLine each record of the run gets (a run of taglines of no
  // lines), or, when set_first_line is false, the distance to add to FirstLine.
  bool set_first_line = false;
  int64_t first_line = 0;
  int64_t line_shift = 0;
  bool Changes() const { return count > 0 && (to != from || set_first_line || line_shift != 0); }
};

class BlockMover {
 public:
  BlockMover(Console& console, File& file, size_t record_size, bool index)
      : console_(console), file_(file), record_size_(record_size), index_(index) {}

  void Move(const Block& block) {
    if (!block.Changes()) return;
    const int64_t per_chunk = static_cast<int64_t>(kMoveBytes / record_size_);
    if (buffer_.empty()) buffer_.resize(static_cast<size_t>(per_chunk) * record_size_);
    const int64_t distance = block.to - block.from;
    if (distance > 0) {
      // Towards the end: from the last records back, so that nothing is written over a record
      // still to be read.
      for (int64_t end = block.from + block.count; end > block.from;) {
        int64_t n = std::min(per_chunk, end - block.from);
        end -= n;
        Chunk(block, end, n, distance);
      }
    } else {
      for (int64_t start = block.from; start < block.from + block.count;) {
        int64_t n = std::min(per_chunk, block.from + block.count - start);
        Chunk(block, start, n, distance);
        start += n;
      }
    }
  }

 private:
  void Chunk(const Block& block, int64_t start, int64_t n, int64_t distance) {
    const size_t bytes = static_cast<size_t>(n) * record_size_;
    file_.Seek(static_cast<uint64_t>(start) * record_size_);
    file_.ReadExact(buffer_.data(), bytes);
    if (index_) {
      for (int64_t i = 0; i < n; ++i) {
        uint8_t* at = buffer_.data() + static_cast<size_t>(i) * record_size_;
        IndexRecord record = DecodeIndexRecord(at);
        record.FirstLine = static_cast<int32_t>(
            block.set_first_line ? block.first_line : record.FirstLine + block.line_shift);
        EncodeIndexRecord(record, at);
      }
    }
    file_.Seek(static_cast<uint64_t>(start + distance) * record_size_);
    file_.Write(buffer_.data(), bytes);
    console_.Refresh();  // "Working ..." shows while a large database moves
  }

  Console& console_;
  File& file_;
  size_t record_size_;
  bool index_;
  std::vector<uint8_t> buffer_;
};

// Moves the blocks of one file so that no block overwrites records of another it has not read
// yet. The blocks keep their order and do not overlap in either place, and nothing else is
// written into the places they leave until they have moved: so first every block that moves
// towards the end, the last one first, then every other block, the first one first.
void MoveBlocks(BlockMover& mover, const std::vector<Block>& blocks) {
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    if (it->to > it->from) mover.Move(*it);
  }
  for (const Block& block : blocks) {
    if (block.to <= block.from) mover.Move(block);
  }
}

// One tagline of the window, as the flush lays it out: slots [first_slot, first_slot + lines).
struct WindowTagline {
  int first_slot = 0;
  int lines = 0;
};

// The window's taglines in slot order, up to the first read-only or empty slot; and after the
// read-only lines of an over-long tagline (which stays outside the window's range), the
// taglines appended behind it.
struct WindowTaglines {
  std::vector<WindowTagline> in_range;
  std::vector<WindowTagline> appended;
};

WindowTaglines TaglinesOfWindow(const SlotWindow& window) {
  WindowTaglines out;
  out.in_range.reserve(kWindowSlots);
  for (int k = 0; k < kWindowSlots && window[k].Used();) {
    if (window[k].ReadOnly) {
      ++k;
      continue;
    }
    WindowTagline t{k, 1};
    // A tagline goes on until a slot opens the next one: line 1, or another record number.
    while (k + t.lines < kWindowSlots && window[k + t.lines].Used() &&
           !window[k + t.lines].ReadOnly && window[k + t.lines].LineNo != 1 &&
           window[k + t.lines].RecordNo == window[k].RecordNo) {
      ++t.lines;
    }
    const bool behind = k > 0 && (window[k - 1].ReadOnly || !out.appended.empty());
    (behind ? out.appended : out.in_range).push_back(t);
    k += t.lines;
  }
  return out;
}

// Gives the slots of `t` the place the flush lays the tagline out at: record `record`, its lines
// from line record `line` on.
void NumberSlots(SlotWindow& window, const WindowTagline& t, int64_t record, int64_t line) {
  for (int i = 0; i < t.lines; ++i) {
    LineSlot& slot = window[t.first_slot + i];
    slot.RecordNo = static_cast<int32_t>(record);
    slot.FirstLine = static_cast<int32_t>(line);
    slot.LineCount = static_cast<int16_t>(t.lines);
    slot.LineNo = static_cast<int16_t>(i + 1);
  }
}

// The window's range laid out anew: the index blocks that move within it, and where it now ends
// in both files.
struct RangeLayout {
  std::vector<Block> index_blocks;
  int64_t end_record = 0;
  int64_t end_line = 0;
};

// The runs of taglines of no lines inside the window's range: run g (0..LoadedTaglines) lies in
// front of loaded tagline g, the last one at the range's end.
int64_t GapStart(const EditorState& editor, int g) {
  return g == 0 ? editor.WindowFirstRecord : editor.LoadedRecords[g - 1] + 1;
}
int64_t GapEnd(const EditorState& editor, int g) {
  return g < editor.LoadedTaglines ? editor.LoadedRecords[g] : editor.WindowEndRecord;
}
// Where the run's lines begin in the files now.
int64_t GapFirstLine(const EditorState& editor, int g) {
  return g < editor.LoadedTaglines ? editor.LoadedFirstLines[g] : editor.WindowEndLine;
}

// Puts run `g` at the end of what is laid out so far.
void PlaceGap(const EditorState& editor, int g, RangeLayout& range) {
  Block block;
  block.from = GapStart(editor, g);
  block.count = GapEnd(editor, g) - block.from;
  block.to = range.end_record;
  block.set_first_line = GapFirstLine(editor, g) != range.end_line;
  block.first_line = range.end_line;
  if (block.count > 0) range.index_blocks.push_back(block);
  range.end_record += block.count;
}

// The window's taglines in order, and the runs of taglines of no lines that lay between the
// loaded ones, each in front of the first tagline that came from at or after its end.
RangeLayout LayOutRange(EditorState& editor, const std::vector<WindowTagline>& taglines) {
  auto& window = editor.EditWindow;
  const int loaded = editor.LoadedTaglines;
  RangeLayout range;
  range.index_blocks.reserve(static_cast<size_t>(loaded) + 2);
  range.end_record = editor.WindowFirstRecord;
  range.end_line = editor.WindowFirstLine;
  int gap = 0;  // the next run to place, 0..loaded
  for (const WindowTagline& t : taglines) {
    const int64_t came_from = window[t.first_slot].LoadedRecordNo;
    while (gap <= loaded && GapEnd(editor, gap) <= came_from) PlaceGap(editor, gap++, range);
    NumberSlots(window, t, range.end_record, range.end_line);
    ++range.end_record;
    range.end_line += t.lines;
  }
  while (gap <= loaded) PlaceGap(editor, gap++, range);
  return range;
}

// Everything after the range, in both files, moves by the difference its new end makes; the
// taglines appended behind an over-long last tagline go after everything. Adds the index file's
// block to `range` and returns the line file's.
Block LayOutRest(EditorState& editor, const std::vector<WindowTagline>& appended,
                 RangeLayout& range) {
  const int64_t end = editor.WindowEndRecord;
  const int64_t index_count = editor.IndexFile->Count();
  const int64_t line_count = editor.LineFile->Count();
  const int64_t line_shift = range.end_line - editor.WindowEndLine;
  Block index_rest;
  index_rest.from = end;
  index_rest.count = std::max<int64_t>(index_count - end, 0);
  index_rest.to = range.end_record;
  index_rest.line_shift = line_shift;
  range.index_blocks.push_back(index_rest);
  Block line_rest;
  line_rest.from = editor.WindowEndLine;
  line_rest.count = std::max<int64_t>(line_count - editor.WindowEndLine, 0);
  line_rest.to = editor.WindowEndLine + line_shift;

  int64_t record = index_rest.to + index_rest.count;
  int64_t line = line_rest.to + line_rest.count;
  for (const WindowTagline& t : appended) {
    NumberSlots(editor.EditWindow, t, record, line);
    ++record;
    line += t.lines;
  }
  return line_rest;
}

// The window's own taglines, written last: every place they take has been read by now.
void WriteTaglines(Program& program, const WindowTaglines& taglines) {
  EditorState& editor = Editor(program);
  for (const auto* list : {&taglines.in_range, &taglines.appended}) {
    for (const WindowTagline& t : *list) {
      const LineSlot& head = editor.EditWindow[t.first_slot];
      IndexRecord& out = program.IndexBuffer;
      out.FirstLine = head.FirstLine;
      out.LineCount = static_cast<int16_t>(t.lines);
      out.DateAdded = head.DateAdded;
      out.UseCount = head.UseCount;
      editor.IndexFile->Seek(head.RecordNo);
      editor.IndexFile->WriteIndex(out);
      editor.LineFile->Seek(head.FirstLine);
      for (int i = 0; i < t.lines; ++i) {
        program.LineBuffer.SetText(editor.EditWindow[t.first_slot + i].Text.Text());
        editor.LineFile->WriteLine(program.LineBuffer);
      }
    }
  }
}

// Reopens the files and loads the window again at CurrentRecord, kept within the database; at
// the last tagline, early enough to page back.
void ReloadAtCurrentRecord(Program& program) {
  Reopen(program);
  RecordFile& index_file = *Editor(program).IndexFile;
  const int32_t n = static_cast<int32_t>(index_file.Count());
  int32_t& current = program.run.CurrentRecord;
  if (current > n - 1) current = n - 1;
  if (current < 0) current = 0;
  int32_t start = current;
  if (n > 0 && current == n - 1) {
    // Start early enough to page back, but never so early that the last tagline does not fit.
    index_file.Seek(current);
    const int16_t last_lines = index_file.ReadIndex().LineCount;
    int used = last_lines > kWindowSlots ? kReadOnlyLines : last_lines;
    while (start > 0 && current - start < kTaglinesBeforeLast) {
      index_file.Seek(start - 1);
      const int16_t count = index_file.ReadIndex().LineCount;
      if (used + count > kWindowSlots) break;
      used += count;
      --start;
    }
  }
  index_file.Seek(start);
  FillWindow(program);
  Reopen(program);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Filling

void FillWindow(Program& program) {
  EditorState& editor = Editor(program);
  RecordFile& index = *editor.IndexFile;
  RecordFile& lines = *editor.LineFile;
  auto& window = editor.EditWindow;

  // Past the end the window is empty and its range begins at the end, so that nothing added to
  // it can land beyond the last record.
  if (index.Position() > index.Count()) index.Seek(index.Count());
  editor.WindowFirstRecord = static_cast<int32_t>(index.Position());
  editor.LoadedTaglines = 0;
  bool stopped = false;
  int64_t stop_first_line = 0;
  int s = 0;
  while (s < kWindowSlots && !index.AtEnd()) {
    const int64_t r = index.Position();
    const IndexRecord record = index.ReadIndex();
    program.IndexBuffer = record;
    if (record.LineCount > kWindowSlots - s) {
      // It does not fit; it stays outside the window's range, and so does every later one.
      index.Seek(r);
      stopped = true;
      stop_first_line = record.FirstLine;
      if (record.LineCount > kWindowSlots) {
        // It could never pass through the window: its first lines are shown, read-only.
        int shown = std::min(kReadOnlyLines, kWindowSlots - s);
        lines.Seek(record.FirstLine);
        for (int t = 1; t <= shown; ++t, ++s) {
          program.LineBuffer = lines.ReadLine();
          LoadSlot(window[s], r, record, t, /*read_only=*/true, program.LineBuffer);
        }
      }
      break;
    }
    if (record.LineCount <= 0) continue;
    editor.LoadedRecords[editor.LoadedTaglines] = static_cast<int32_t>(r);
    editor.LoadedFirstLines[editor.LoadedTaglines] = record.FirstLine;
    ++editor.LoadedTaglines;
    editor.WindowEndLine = record.FirstLine + record.LineCount;
    lines.Seek(record.FirstLine);
    for (int t = 1; t <= record.LineCount; ++t, ++s) {
      program.LineBuffer = lines.ReadLine();
      LoadSlot(window[s], r, record, t, /*read_only=*/false, program.LineBuffer);
    }
  }
  for (int k = s; k < kWindowSlots; ++k) MarkEmpty(window[k]);

  editor.WindowEndRecord = static_cast<int32_t>(index.Position());
  if (editor.LoadedTaglines > 0) {
    editor.WindowFirstLine = editor.LoadedFirstLines[0];
  } else {
    // No lines in the range: it begins where the next tagline's lines do, or at the end of the
    // line file.
    editor.WindowFirstLine = static_cast<int32_t>(stopped ? stop_first_line : lines.Count());
    editor.WindowEndLine = editor.WindowFirstLine;
  }
}

void LoadWindowAt(Program& program) {
  OpenOrFail(program, FatalCode::kIndexFileNotFound, FatalCode::kDatabaseFileNotFound);
  Editor(program).IndexFile->Seek(std::max<int32_t>(program.run.CurrentRecord, 0));
  FillWindow(program);
}

void LoadWindowFromStart(Program& program) {
  ShowWorking(program);
  OpenOrFail(program, FatalCode::kIndexFileNotFound, FatalCode::kDatabaseFileNotFound);
  Editor(program).IndexFile->Seek(0);
  FillWindow(program);
  Reopen(program);
  ClearRow5(program);
}

// ---------------------------------------------------------------------------------------------
// The editing area back into the window

void SyncScreenToWindow(Program& program) {
  EditorState& editor = Editor(program);
  auto& window = editor.EditWindow;
  const EditArea& area = editor.area;
  int r = 1;
  while (r <= area.LastScreenRow) {
    const int32_t record_no = HeaderRecordNo(area.Row(r));
    const int skipped = area.Row(r).shown_from - 1;  // lines above the screen
    ++r;
    int k = 0;
    while (k < kWindowSlots && window[k].RecordNo != record_no) ++k;
    k += skipped;
    while (r <= area.LastScreenRow && !IsHeaderRow(area.Row(r))) {
      // Only into the slots of this tagline: a row with no slot of its own is not written
      // over another tagline's line.
      if (k < kWindowSlots && window[k].Used() && window[k].RecordNo == record_no &&
          !window[k].ReadOnly) {
        window[k].Text = area.Row(r);
      }
      ++k;
      ++r;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Writing back

void FlushWindow(Program& program) {
  EditorState& editor = Editor(program);
  ShowWorking(program);
  Reopen(program);
  const WindowTaglines taglines = TaglinesOfWindow(editor.EditWindow);
  RangeLayout range = LayOutRange(editor, taglines.in_range);
  const Block line_rest = LayOutRest(editor, taglines.appended, range);

  BlockMover index_mover(program.console, editor.IndexFile->file(), kIndexRecordSize,
                         /*index=*/true);
  MoveBlocks(index_mover, range.index_blocks);
  BlockMover line_mover(program.console, editor.LineFile->file(), kLineRecordSize,
                        /*index=*/false);
  MoveBlocks(line_mover, {line_rest});
  WriteTaglines(program, taglines);

  ReloadAtCurrentRecord(program);
  ClearRow5(program);
}

}  // namespace quipster
