// The window against a model: random edits of the slots, as the editing commands make them
// (lines and taglines added and removed, texts changed, bursts that build up large shifts),
// each round written back by FlushWindow, and both files compared record by record with a plain
// list of taglines after every flush. Seeded, so every failure can be replayed.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "editor/cursor_row.h"
#include "editor/line_insertion.h"
#include "editor/screen_builder.h"
#include "tests/support/editor_test_fixture.h"
#include "tests/support/indexed_vector_for_test.h"

namespace quipster::testing {
namespace {

struct SlotRun {
  int first = 0;
  int lines = 0;
};

class WindowModelTest : public EditorTest {
 protected:
  std::mt19937 rng;
  IndexedVector<Tagline> model;
  // The model tagline each tagline of the window stands for, in slot order.
  IndexedVector<int> at;
  int serial = 0;

  int Random(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

  std::string NewText() {
    std::string text = "t" + std::to_string(serial++);
    if (Random(0, 5) == 0) return "";
    if (Random(0, 5) == 0) text.resize(80, '=');  // a full row
    return text;
  }

  Tagline NewTagline(int lines) {
    Tagline t;
    for (int i = 0; i < lines; ++i) t.lines.push_back(NewText());
    t.uses = Random(0, 100000);
    t.added = CalendarDate{
        static_cast<uint16_t>(Random(1980, 2030)), static_cast<uint16_t>(Random(1, 12)),
        static_cast<uint16_t>(Random(1, 28)), static_cast<uint16_t>(Random(0, 6))};
    return t;
  }

  int RandomLineCount() {
    int kind = Random(0, 99);
    if (kind < 8) return 0;
    if (kind < 70) return Random(1, 3);
    if (kind < 90) return Random(4, 30);
    if (kind < 96) return Random(31, 100);
    return Random(101, 150);
  }

  auto& Window() { return Editor(*program).EditWindow; }

  int UsedSlots() {
    int k = 0;
    while (k < kWindowSlots && Window()[k].Used()) ++k;
    return k;
  }

  // The window's editable taglines, in slot order.
  IndexedVector<SlotRun> Runs() {
    IndexedVector<SlotRun> runs;
    for (int k = 0; k < kWindowSlots && Window()[k].Used() && !Window()[k].ReadOnly;) {
      SlotRun run{k, Window()[k].LineCount};
      runs.push_back(run);
      k += run.lines;
    }
    return runs;
  }

  // The model taglines the freshly loaded window holds, checked against its slots.
  void MapWindow() {
    at.clear();
    const EditorState& editor = Editor(*program);
    int m = editor.WindowFirstRecord;
    int k = 0;
    while (k < kWindowSlots && Window()[k].Used()) {
      while (m < model.Count() && model[m].lines.empty()) ++m;
      ASSERT_LT(m, model.Count()) << "slot " << k << " holds no tagline";
      const Tagline& t = model[m];
      const LineSlot& head = Window()[k];
      ASSERT_EQ(head.RecordNo, m);
      ASSERT_EQ(head.LineCount, t.lines.Count());
      ASSERT_EQ(head.UseCount, t.uses);
      const int shown =
          head.ReadOnly ? std::min<int>(kReadOnlyLines, kWindowSlots - k) : t.lines.Count();
      ASSERT_EQ(head.ReadOnly, t.lines.size() > kWindowSlots);
      for (int i = 0; i < shown; ++i) {
        ASSERT_EQ(Window()[k + i].LineNo, i + 1);
        ASSERT_EQ(Window()[k + i].Text.Text(), t.lines[i]) << "tagline " << m << " line " << i;
        ASSERT_EQ(Window()[k + i].ReadOnly, head.ReadOnly);
      }
      if (!head.ReadOnly) at.push_back(m);
      k += shown;
      ++m;
      if (head.ReadOnly) break;
    }
    for (int i = k; i < kWindowSlots; ++i) ASSERT_FALSE(Window()[i].Used()) << "slot " << i;
    // The fill stops only where the next tagline does not fit.
    if (k < kWindowSlots && (k == 0 || !Window()[k - 1].ReadOnly)) {
      while (m < model.Count() && model[m].lines.empty()) ++m;
      if (m < model.Count()) {
        ASSERT_GT(model[m].lines.Count(), kWindowSlots - k)
            << "tagline " << m << " would have fitted";
      }
    }
  }

  // Both working files against the model; `old_records` and `old_lines` are their sizes
  // before the flush, which a removal leaves them at.
  void CheckFiles(int64_t old_records, int64_t old_lines) {
    RecordFile index(files.Open(Editor(*program).WorkIndexFile, OpenMode::kRead), kIndexRecordSize);
    RecordFile lines(files.Open(Editor(*program).WorkLineFile, OpenMode::kRead), kLineRecordSize);
    int64_t model_lines = 0;
    for (const Tagline& t : model) model_lines += static_cast<int64_t>(t.lines.size());
    ASSERT_EQ(index.Count(), std::max<int64_t>(old_records, model.Count()));
    ASSERT_EQ(lines.Count(), std::max<int64_t>(old_lines, model_lines));
    int64_t first = 0;
    for (size_t i = 0; i < model.size(); ++i) {
      IndexRecord record = index.ReadIndex();
      const Tagline& t = model[i];
      ASSERT_EQ(record.FirstLine, first) << "record " << i;
      ASSERT_EQ(record.LineCount, t.lines.Count()) << "record " << i;
      ASSERT_EQ(record.UseCount, t.uses) << "record " << i;
      ASSERT_EQ(record.DateAdded.year, t.added.year) << "record " << i;
      ASSERT_EQ(record.DateAdded.month, t.added.month) << "record " << i;
      ASSERT_EQ(record.DateAdded.day, t.added.day) << "record " << i;
      ASSERT_EQ(record.DateAdded.day_of_week, t.added.day_of_week) << "record " << i;
      for (const std::string& text : t.lines) {
        ASSERT_EQ(lines.ReadLine().Text(), text) << "record " << i;
      }
      first += record.LineCount;
    }
  }

  // Cuts the stale records a removal leaves, as the removing command does, and loads the
  // window again.
  void CutStale() {
    EditorState& editor = Editor(*program);
    int64_t model_lines = 0;
    for (const Tagline& t : model) model_lines += static_cast<int64_t>(t.lines.size());
    editor.IndexFile->Seek(static_cast<int64_t>(model.size()));
    editor.IndexFile->Truncate();
    editor.LineFile->Seek(model_lines);
    editor.LineFile->Truncate();
    int32_t& current = program->run.CurrentRecord;
    current = std::clamp<int32_t>(current, 0,
                                  std::max<int32_t>(static_cast<int32_t>(model.size()), 1) - 1);
    LoadWindowAt(*program);
  }

  // --- the edits, each made in the slots as the commands make them and in the model ---

  void ChangeText() {
    auto runs = Runs();
    if (runs.empty()) return;
    int t = Random(0, runs.Count() - 1);
    int i = Random(0, runs[t].lines - 1);
    std::string text = NewText();
    Window()[runs[t].first + i].Text.Set(text);
    model[at[t]].lines[i] = text;
  }

  // Opens a slot at k, moving every slot from k on one place up.
  void OpenSlot(int k) {
    for (int s = kWindowSlots - 1; s > k; --s) Window()[s] = Window()[s - 1];
  }
  void CloseSlot(int k) {
    for (int s = k; s < kWindowSlots - 1; ++s) Window()[s] = Window()[s + 1];
    Window()[kWindowSlots - 1].LineCount = 0;
    Window()[kWindowSlots - 1].FirstLine = 0;
    Window()[kWindowSlots - 1].ReadOnly = false;
  }
  void ShiftAfter(int k, int records, int lines) {
    for (int s = k; s < kWindowSlots && Window()[s].Used(); ++s) {
      Window()[s].RecordNo += records;
      Window()[s].FirstLine += lines;
    }
  }

  void AddLine() {
    auto runs = Runs();
    if (runs.empty() || UsedSlots() >= kWindowSlots) return;
    int t = Random(0, runs.Count() - 1);
    if (runs[t].lines >= kWindowSlots) return;
    int i = Random(0, runs[t].lines);  // the new line's place, 0..lines
    int k = runs[t].first + i;
    OpenSlot(k);
    Window()[k] = Window()[runs[t].first + (i == 0 ? 1 : 0)];
    std::string text = NewText();
    Window()[k].Text.Set(text);
    for (int s = runs[t].first; s <= runs[t].first + runs[t].lines; ++s) {
      Window()[s].LineCount = static_cast<int16_t>(runs[t].lines + 1);
      Window()[s].LineNo = static_cast<int16_t>(s - runs[t].first + 1);
    }
    ShiftAfter(runs[t].first + runs[t].lines + 1, 0, 1);
    model[at[t]].lines.insert(model[at[t]].lines.begin() + i, text);
  }

  void RemoveLine() {
    auto runs = Runs();
    if (runs.empty()) return;
    int t = Random(0, runs.Count() - 1);
    if (runs[t].lines < 2) return;
    int i = Random(0, runs[t].lines - 1);
    CloseSlot(runs[t].first + i);
    for (int s = runs[t].first; s < runs[t].first + runs[t].lines - 1; ++s) {
      Window()[s].LineCount = static_cast<int16_t>(runs[t].lines - 1);
      Window()[s].LineNo = static_cast<int16_t>(s - runs[t].first + 1);
    }
    ShiftAfter(runs[t].first + runs[t].lines - 1, 0, -1);
    model[at[t]].lines.erase(model[at[t]].lines.begin() + i);
  }

  // A new tagline in front of window tagline t, or at the end of the database when t is the
  // number of window taglines and the window reaches the end.
  void AddTagline() {
    auto runs = Runs();
    const EditorState& editor = Editor(*program);
    int used = UsedSlots();
    if (used >= kWindowSlots) return;
    // At the end of the database: the window reaches it, or only an over-long last tagline,
    // shown read-only, lies between.
    const bool behind_read_only = used > 0 && Window()[used - 1].ReadOnly;
    const bool at_end =
        editor.WindowEndRecord + (behind_read_only ? 1 : 0) == editor.IndexFile->Count();
    const int last = runs.Count() - (at_end ? 0 : 1);
    if (last < 0) return;
    int t = Random(0, last);
    Tagline fresh = NewTagline(1);
    LineSlot slot;
    if (t < runs.Count()) {
      slot = Window()[runs[t].first];
    } else {
      slot.RecordNo = slot.LoadedRecordNo = static_cast<int32_t>(editor.IndexFile->Count());
      slot.FirstLine = slot.LoadedFirstLine = static_cast<int32_t>(editor.LineFile->Count());
    }
    slot.LineNo = 1;
    slot.LineCount = 1;
    slot.UseCount = fresh.uses;
    slot.DateAdded = fresh.added;
    slot.Text.Set(fresh.lines[0]);
    slot.ReadOnly = false;
    const int k = t < runs.Count() ? runs[t].first : used;
    OpenSlot(k);
    Window()[k] = slot;
    ShiftAfter(k + 1, 1, 1);
    const int m = t < runs.Count() ? at[t] : model.Count();
    model.insert(model.begin() + m, fresh);
    for (int j = t; j < at.Count(); ++j) ++at[j];
    at.insert(at.begin() + t, m);
  }

  void RemoveTagline() {
    auto runs = Runs();
    if (runs.empty()) return;
    int t = Random(0, runs.Count() - 1);
    for (int i = 0; i < runs[t].lines; ++i) CloseSlot(runs[t].first);
    ShiftAfter(runs[t].first, -1, -runs[t].lines);
    model.erase(model.begin() + at[t]);
    for (int j = t + 1; j < at.Count(); ++j) --at[j];
    at.erase(at.begin() + t);
  }

  // Lines added as Enter, ^N and word wrap add them: through InsertLine at a random text row of
  // the screen, which flushes a full window and lets its last tagline go. Uses a generator of
  // its own, so the other edits' sequences stay as they were. The window's taglines are found
  // again afterwards from their record numbers, which every edit keeps current.
  std::mt19937 insert_rng;
  void InsertThroughTheScreen() {
    auto random = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(insert_rng);
    };
    EditorState& editor = Editor(*program);
    if (Runs().empty()) return;
    program->run.CurrentRecord = Window()[0].RecordNo;
    BuildScreen(*program);
    const int count = random(1, 6);
    for (int n = 0; n < count; ++n) {
      IndexedVector<int> rows;
      for (int r = 1; r <= editor.area.LastScreenRow; ++r) {
        if (!IsHeaderRow(editor.area.ScreenLines[r]) && !editor.area.RowReadOnly[r])
          rows.push_back(r);
      }
      if (rows.empty()) return;
      editor.area.PutCursorOn(rows[random(0, rows.Count() - 1)]);
      const CursorPlace place = PlaceOfCursor(editor);
      const std::string text = "i" + std::to_string(serial++);
      EditLine line;
      line.Set(text);
      IndexedVector<std::string>& lines = model[place.record].lines;
      if (!CanInsertLine(*program)) {
        ASSERT_EQ(lines.size(), static_cast<size_t>(kMaxTaglineLines));
        continue;
      }
      ASSERT_TRUE(InsertLine(*program, line));
      lines.insert(lines.begin() + place.line_no, text);
      BuildScreen(*program);
    }
    at.clear();
    for (const SlotRun& run : Runs()) {
      const int m = Window()[run.first].RecordNo;
      at.push_back(m);
      for (int i = 0; i < run.lines; ++i) {
        ASSERT_EQ(Window()[run.first + i].Text.Text(), model[m].lines[i]) << "tagline " << m;
        ASSERT_EQ(Window()[run.first + i].LineCount, model[m].lines.Count());
      }
    }
  }

  // Right after a load, the last tagline let go from the window's end, as a command that needs
  // room does: its slots emptied and the window's range ended in front of it. It stays in the
  // files untouched.
  void LetGoOfLastTagline() {
    EditorState& editor = Editor(*program);
    auto runs = Runs();
    int used = UsedSlots();
    if (used == 0) return;
    if (Window()[used - 1].ReadOnly) {
      for (int s = used - 1; s >= 0 && Window()[s].ReadOnly; --s) Window()[s].LineCount = 0;
      return;
    }
    if (runs.empty() || editor.LoadedTaglines == 0) return;
    for (int i = 0; i < runs.back().lines; ++i) Window()[runs.back().first + i].LineCount = 0;
    --editor.LoadedTaglines;
    editor.WindowEndRecord = editor.LoadedRecords[editor.LoadedTaglines];
    editor.WindowEndLine = editor.LoadedFirstLines[editor.LoadedTaglines];
    at.pop_back();
  }

  void RunSeed(unsigned seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(seed);
    insert_rng.seed(seed);
    model.clear();
    int size_kind = Random(0, 9);
    int size = size_kind == 0  ? 0
               : size_kind < 4 ? Random(1, 12)
               : size_kind < 8 ? Random(13, 300)
                               : Random(1000, 3000);
    for (int i = 0; i < size; ++i) model.push_back(NewTagline(RandomLineCount()));
    WriteCompiled(model);
    StartEditing();
    ASSERT_NO_FATAL_FAILURE(MapWindow());

    for (int round = 0; round < 25; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      if (Random(0, 7) == 0) LetGoOfLastTagline();
      if (std::uniform_int_distribution<int>(0, 2)(insert_rng) == 0) {
        ASSERT_NO_FATAL_FAILURE(InsertThroughTheScreen());
      }
      const int64_t old_records = Editor(*program).IndexFile->Count();
      const int64_t old_lines = Editor(*program).LineFile->Count();
      int edits = Random(0, 6);
      for (int e = 0; e < edits; ++e) {
        switch (Random(0, 9)) {
          case 0:
          case 1:
            ChangeText();
            break;
          case 2:
            AddLine();
            break;
          case 3:
            RemoveLine();
            break;
          case 4:
            AddTagline();
            break;
          case 5:
            RemoveTagline();
            break;
          case 6: {
            // A burst: the window filled up with new lines and taglines, a shift far beyond
            // what one pass could carry.
            int n = Random(10, 100);
            for (int b = 0; b < n; ++b) Random(0, 1) ? AddLine() : AddTagline();
            break;
          }
          default:
            ChangeText();
        }
      }
      const int n = model.Count();
      switch (Random(0, 5)) {
        case 0:
          program->run.CurrentRecord = n - 1;
          break;
        case 1:
          program->run.CurrentRecord = Random(-3, n + 3);
          break;
        default:
          program->run.CurrentRecord = Random(0, std::max(n - 1, 0));
      }
      FlushWindow(*program);
      ASSERT_NO_FATAL_FAILURE(CheckFiles(old_records, old_lines));
      ASSERT_GE(program->run.CurrentRecord, 0);
      ASSERT_LE(program->run.CurrentRecord,
                std::max(0, static_cast<int>(std::max<int64_t>(n, old_records)) - 1));
      if (Editor(*program).IndexFile->Count() != n || Editor(*program).LineFile->Count() != [&] {
            int64_t lines = 0;
            for (const Tagline& t : model) lines += static_cast<int64_t>(t.lines.size());
            return lines;
          }()) {
        CutStale();
      }
      ASSERT_NO_FATAL_FAILURE(MapWindow());
      const int32_t current = program->run.CurrentRecord;
      if (n > 0 && current == n - 1 && !model[current].lines.empty()) {
        // At the last tagline the window ends with it.
        int k = UsedSlots() - 1;
        ASSERT_GE(k, 0);
        ASSERT_EQ(Window()[k].RecordNo, current);
      }
    }
    DropEdits(*program);
  }
};

TEST_F(WindowModelTest, EveryFlushLeavesTheFilesAsTheModel) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    RunSeed(seed);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace quipster::testing
