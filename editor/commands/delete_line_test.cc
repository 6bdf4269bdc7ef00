/*
 * Exercises the deletion key from the inside out: the window operations on a bare EditorState, the
 * confirmation loop on a scripted console, then the whole key against database files. The window
 * tests read the slots back as text, with each number as it is now before the slash and as it was
 * loaded after it. The key tests open a database, place the cursor, queue the answer before the
 * call, and then compare files, screen, cursor and undelete stack. The last two tests cover a
 * failing open and an edit that had not yet been flushed.
 */
#include "editor/commands/delete_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "editor/commands/quick_commands.h"
#include "tests/support/commands_test_fixture.h"
#include "tests/support/test_program.h"
#include "tests/support/window_slots_for_test.h"

namespace quipster::testing {
namespace {

using ::testing::ElementsAre;

// Tagline 11 has one line, so tagline 12 drops to record 11 and its first line from 53 (50 + 2 +
// 1) to 52. The loaded 12 and 53 must stay as they were, because the flush needs them to see that
// the records moved.
TEST(RemoveTaglineFromWindow, LaterSlotsMoveDownOneRecordAndTheirLines) {
  EditorState editor;
  LoadSlots(editor, {2, 1, 3}, 10, 50);
  ASSERT_TRUE(RemoveTaglineFromWindow(editor, 11));
  EXPECT_THAT(SlotView(editor), ElementsAre("10/10 50/50 1 of 2 r10l1", "10/10 50/50 2 of 2 r10l2",
                                            "11/12 52/53 1 of 3 r12l1", "11/12 52/53 2 of 3 r12l2",
                                            "11/12 52/53 3 of 3 r12l3"));
  EXPECT_TRUE(TailEmpty(editor));
}

// At the front every remaining slot is renumbered, and record 1 becomes 0. At the end no slot
// follows, so nothing is copied and the tagline's own slots are just marked empty.
TEST(RemoveTaglineFromWindow, TheFirstAndTheLastTaglineOfTheWindow) {
  EditorState editor;
  LoadSlots(editor, {1, 2});
  ASSERT_TRUE(RemoveTaglineFromWindow(editor, 0));
  EXPECT_THAT(SlotView(editor), ElementsAre("0/1 0/1 1 of 2 r1l1", "0/1 0/1 2 of 2 r1l2"));
  LoadSlots(editor, {2, 1}, 5, 20);
  ASSERT_TRUE(RemoveTaglineFromWindow(editor, 6));
  EXPECT_THAT(SlotView(editor), ElementsAre("5/5 20/20 1 of 2 r5l1", "5/5 20/20 2 of 2 r5l2"));
  LoadSlots(editor, {1}, 7, 9);
  ASSERT_TRUE(RemoveTaglineFromWindow(editor, 7));
  EXPECT_TRUE(SlotView(editor).empty());
  EXPECT_TRUE(TailEmpty(editor));
}

// With all 100 slots in use no empty slot stops the copying, so the bound on the slot number has
// to. Slot 99 has no successor and must be emptied, or record 99 would appear twice.
TEST(RemoveTaglineFromWindow, AFullWindowLeavesSlot99Empty) {
  EditorState editor;
  std::vector<int> sizes(100, 1);
  LoadSlots(editor, sizes);
  ASSERT_TRUE(RemoveTaglineFromWindow(editor, 40));
  EXPECT_EQ(SlotView(editor).size(), 99u);
  EXPECT_EQ(SlotView(editor)[40], "40/41 40/41 1 of 1 r41l1");
  EXPECT_EQ(SlotView(editor)[98], "98/99 98/99 1 of 1 r99l1");
  EXPECT_TRUE(TailEmpty(editor));
}

TEST(RemoveTaglineFromWindow, RefusesATaglineTheWindowDoesNotHold) {
  EditorState editor;
  LoadSlots(editor, {1, 16}, 3, 3);
  // Slot 0 holds record 3, so slots 1 to 16 are the lines of record 4. Record 9 is refused because
  // it is not in the window, record 4 because its slots are read-only.
  for (int k = 1; k <= 16; ++k) {
    // The first lines of a tagline of 150 lines, loaded for showing only.
    editor.EditWindow[k].ReadOnly = true;
    editor.EditWindow[k].LineCount = 150;
  }
  auto before = SlotView(editor);
  EXPECT_FALSE(RemoveTaglineFromWindow(editor, 9));
  EXPECT_FALSE(RemoveTaglineFromWindow(editor, 4));
  EXPECT_EQ(SlotView(editor), before);
}

// The three cases differ just in which texts survive. The line numbers close up to 1 and 2, the
// tagline's own first line stays 1, and the first line of the tagline after it falls from 4 to 3.
TEST(DeleteLineFromWindow, EachLineOfAThreeLineTagline) {
  struct Case {
    int line;
    std::vector<std::string> slots;
  };
  const Case cases[] = {
      {1,
       {"0/0 0/0 1 of 1 r0l1", "1/1 1/1 1 of 2 r1l2", "1/1 1/1 2 of 2 r1l3",
        "2/2 3/4 1 of 1 r2l1"}},
      {2,
       {"0/0 0/0 1 of 1 r0l1", "1/1 1/1 1 of 2 r1l1", "1/1 1/1 2 of 2 r1l3",
        "2/2 3/4 1 of 1 r2l1"}},
      {3,
       {"0/0 0/0 1 of 1 r0l1", "1/1 1/1 1 of 2 r1l1", "1/1 1/1 2 of 2 r1l2",
        "2/2 3/4 1 of 1 r2l1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EditorState editor;
    LoadSlots(editor, {1, 3, 1});
    ASSERT_TRUE(DeleteLineFromWindow(editor, 1, c.line));
    EXPECT_EQ(SlotView(editor), c.slots);
    EXPECT_TRUE(TailEmpty(editor));
  }
}

TEST(DeleteLineFromWindow, AFullWindowLeavesSlot99Empty) {
  EditorState editor;
  LoadSlots(editor, {50, 50});
  ASSERT_TRUE(DeleteLineFromWindow(editor, 0, 7));
  auto view = SlotView(editor);
  ASSERT_EQ(view.size(), 99u);
  EXPECT_EQ(view[6], "0/0 0/0 7 of 49 r0l8");
  EXPECT_EQ(view[49], "1/1 49/50 1 of 50 r1l1");
  EXPECT_EQ(view[98], "1/1 49/50 50 of 50 r1l50");
  EXPECT_TRUE(TailEmpty(editor));
}

TEST(DeleteLineFromWindow, RefusesALineItCannotTake) {
  EditorState editor;
  LoadSlots(editor, {1, 3});
  auto before = SlotView(editor);
  // Taking the sole line would leave a tagline without lines; that case belongs to
  // RemoveTaglineFromWindow.
  EXPECT_FALSE(DeleteLineFromWindow(editor, 0, 1));  // a one-line tagline
  EXPECT_FALSE(DeleteLineFromWindow(editor, 1, 4));  // no line 4
  EXPECT_FALSE(DeleteLineFromWindow(editor, 5, 1));  // not in the window
  for (int k = 1; k < 4; ++k) editor.EditWindow[k].ReadOnly = true;
  EXPECT_FALSE(DeleteLineFromWindow(editor, 1, 2));  // read-only
  for (int k = 1; k < 4; ++k) editor.EditWindow[k].ReadOnly = false;
  EXPECT_EQ(SlotView(editor), before);
}

// Keeps row 5 and the cursor as each key test finds them.
class WatchingConsole : public MemoryConsole {
 public:
  // The loop paints row 5 and puts the cursor back before it tests for a key, so entry n - 1 shows
  // what pass n left on the screen.
  bool KeyPressed() override {
    rows.push_back(Screen().Row(5));
    cursors.push_back({Screen().CursorColumn(), Screen().CursorRow()});
    return MemoryConsole::KeyPressed();
  }
  std::vector<std::string> rows;
  std::vector<std::pair<int, int>> cursors;
};

// No database is opened here, so these tests answer no: a yes would go on to read the header row
// above the cursor. The members are built in the order declared, and program needs console and
// files, so it must stay last.
class ConfirmationTest : public ::testing::Test {
 protected:
  ConfirmationTest() : files(HostPath(scratch.path().string())), program(console, files, {}) {
    Editor(program).area.CursorColumn = 9;
    Editor(program).area.CursorRow = 12;
  }
  ScratchDirectory scratch;
  WatchingConsole console;
  FileSystem files;
  Program program;
};

// The prompt is written from column 26, hence the 25 blanks.
const std::string kPromptShown = std::string(25, ' ') + "**** Delete this tagline??? ****";

// 3100 idle tests and the one that finds the key make 3101, two full cycles and the start of a
// third.
TEST_F(ConfirmationTest, BlinksHiddenForTheFirstHalfOfEach1500KeyTests) {
  console.AddIdle(3100);
  console.AddKeys("n");
  EXPECT_FALSE(RemoveTagline(program));
  ASSERT_EQ(console.rows.size(), 3101u);
  for (size_t pass = 1; pass <= console.rows.size(); ++pass) {
    // Pass 750 writes the prompt before its key test and pass 1500 clears it before its own, so
    // the prompt is seen from 750 to 1499, and 1500 (remainder 0) already counts as hidden.
    const bool shown = pass % 1500 >= 750;
    ASSERT_EQ(console.rows[pass - 1], shown ? kPromptShown : "") << "key test " << pass;
    ASSERT_EQ(console.cursors[pass - 1], std::make_pair(9, 12)) << "key test " << pass;
  }
  EXPECT_EQ(console.Screen().Row(5), "");
  EXPECT_TRUE(console.Tones().empty());
}

TEST_F(ConfirmationTest, OtherKeysSoundTheToneAndKeepAsking) {
  console.AddScript("x<Enter><F1>N");
  EXPECT_FALSE(RemoveTagline(program));
  EXPECT_EQ(console.KeysLeft(), 0u);
  ASSERT_EQ(console.Tones().size(), 3u);  // F1 is one key, read whole
  for (const RecordedTone& tone : console.Tones()) {
    EXPECT_EQ(tone.hertz, 220);
    EXPECT_EQ(tone.duration_ms, 100);
  }
}

// The keys answer the confirmation and are empty where a tagline of several lines is cut without
// asking. In the expected screen rows "#n" stands for the header of record n.
struct DeleteCase {
  const char* name;
  TaglineTexts before;
  int32_t record;  // the cursor's tagline
  int line;        // and line
  const char* keys;
  TaglineTexts after;
  std::vector<std::string> shown;
  int cursor_row;
};

class DeleteKey : public CommandsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteKey, DeletesAndCutsTheFiles) {
  const DeleteCase& c = GetParam();
  Open(Db(c.before));
  CursorOn(c.record, c.line, 3);
  // Copied before the key runs, since the row is rebuilt by the deletion and the undelete stack
  // must hold the old text.
  const std::string row = std::string(Row(editor().area.CursorRow));
  console.AddScript(c.keys);
  DeleteLineOrTagline(*program);
  EXPECT_EQ(console.KeysLeft(), 0u);

  EXPECT_EQ(Taglines(), c.after);
  int64_t lines = 0;
  for (const auto& tagline : c.after) lines += static_cast<int64_t>(tagline.size());
  EXPECT_EQ(LineRecords(), lines);  // nothing left over at the end of either file
  std::vector<IndexRecord> index = IndexRecords();
  int32_t first = 0;
  for (const IndexRecord& record : index) {
    EXPECT_EQ(record.FirstLine, first);
    first += record.LineCount;
  }
  EXPECT_EQ(Shown(), c.shown);
  EXPECT_EQ(editor().area.CursorRow, c.cursor_row);
  EXPECT_EQ(editor().area.CursorColumn, c.after.empty() ? 1 : 3);  // the start position when empty
  // Both flags are set before the question is asked, so they hold after a declined removal too.
  EXPECT_TRUE(editor().LineDirty);
  EXPECT_TRUE(editor().EditsMade);
  EXPECT_EQ(editor().UndeleteStack[50].view(), row);  // pushed, also when declined
  EXPECT_EQ(Row(5), "");
  EXPECT_TRUE(console.Tones().empty());
}

// The first header is on screen row 6, so "a1" under "#0", "one", "#1" is on row 9. Deleting "a2"
// on row 10 leads there; deleting "a1" finds a header above and stays on 9. In the last case row 9
// is read-only, so the cursor backs up past the header to row 7. The size 99 keeps the big tagline
// out of the 100 slots even after the deletion, as 2 + 99 is 101.
const DeleteCase kDeleteCases[] = {
    {"SecondLineOfThree",
     {{"one"}, {"a1", "a2", "a3"}, {"two"}},
     1,
     2,
     "",
     {{"one"}, {"a1", "a3"}, {"two"}},
     {"#0", "one", "#1", "a1", "a3", "#2", "two"},
     9},
    {"FirstLineOfThree",
     {{"one"}, {"a1", "a2", "a3"}, {"two"}},
     1,
     1,
     "",
     {{"one"}, {"a2", "a3"}, {"two"}},
     {"#0", "one", "#1", "a2", "a3", "#2", "two"},
     9},
    {"LastLineOfTheLastTagline",
     {{"one"}, {"a1", "a2"}},
     1,
     2,
     "",
     {{"one"}, {"a1"}},
     {"#0", "one", "#1", "a1"},
     9},
    {"OnlyLineDeclined",
     {{"one"}, {"two"}, {"three"}},
     1,
     1,
     "n",
     {{"one"}, {"two"}, {"three"}},
     {"#0", "one", "#1", "two", "#2", "three"},
     9},
    {"OnlyLineRemoved",
     {{"one"}, {"two"}, {"t1", "t2"}, {"four"}},
     1,
     1,
     "<Idle 10>Y",
     {{"one"}, {"t1", "t2"}, {"four"}},
     {"#0", "one", "#1", "t1", "t2", "#2", "four"},
     9},
    {"TheFirstTaglineRemoved", {{"one"}, {"two"}}, 0, 1, "y", {{"two"}}, {"#0", "two"}, 7},
    {"TheLastTaglineRemoved",
     {{"one"}, {"two"}, {"three"}},
     2,
     1,
     "y",
     {{"one"}, {"two"}},
     {"#0", "one", "#1", "two"},
     9},
    {"TheOnlyTaglineRemoved", {{"alone"}}, 0, 1, "y", {}, {}, 7},
    // The window ends before a tagline too large to join it: what follows still moves.
    {"BeforeATaglineThatDoesNotFit",
     {{"one"}, {"two"}, {"three"}, Numbered("big", 99)},
     2,
     1,
     "y",
     {{"one"}, {"two"}, Numbered("big", 99)},
     {"#0", "one", "#1", "two"},
     9},
    {"LineBeforeATaglineThatDoesNotFit",
     {{"one"}, {"a1", "a2"}, Numbered("big", 99)},
     1,
     2,
     "",
     {{"one"}, {"a1"}, Numbered("big", 99)},
     {"#0", "one", "#1", "a1"},
     9},
    {"BeforeATaglineTooLongForAnyWindow",
     {{"one"}, {"two"}, Numbered("huge", 150), {"last"}},
     1,
     1,
     "y",
     {{"one"}, Numbered("huge", 150), {"last"}},
     {"#0", "one", "#1", "huge1", "huge2", "huge3", "huge4", "huge5", "huge6", "huge7", "huge8",
      "huge9", "huge10", "huge11", "huge12", "huge13", "huge14"},
     7},
};

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteKey, ::testing::ValuesIn(kDeleteCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The next deletion reads the size from the header row to choose between cutting a line and asking
// about the whole tagline, so a stale 3 there would matter as much as one in the index file.
TEST_F(CommandsTest, DeleteLineShowsTheNewSizeInTheHeader) {
  Open(Db({{"a1", "a2", "a3"}}));
  CursorOn(0, 2);
  DeleteLineOrTagline(*program);
  EXPECT_EQ(HeaderLineCount(editor().area.ScreenLines[1]), 2);
  EXPECT_EQ(IndexRecords().at(0).LineCount, 2);
}

// At first 1 + 100 lines exceed the window, so it holds "one" alone. After the removal the big
// tagline fills all 100 slots, and the line file goes from 102 records to 101.
TEST_F(CommandsTest, RemovalInFrontOfAFullWindowTagline) {
  Open(Db({{"one"}, Numbered("big", 100), {"three"}}));
  CursorOn(0, 1);
  console.AddScript("y");
  DeleteLineOrTagline(*program);
  EXPECT_EQ(Taglines(), (TaglineTexts{Numbered("big", 100), {"three"}}));
  EXPECT_EQ(LineRecords(), 101);
}

// The first lines of a tagline too long for the window are shown read-only: ^Y and ^Q Y leave
// them alone.
TEST_F(CommandsTest, ReadOnlyRowsAreLeftAlone) {
  const TaglineTexts before = {{"one"}, Numbered("huge", 150)};
  Open(Db(before));
  CursorOn(1, 2, 4);
  ASSERT_TRUE(editor().area.RowReadOnly[editor().area.CursorRow - 5]);
  DeleteLineOrTagline(*program);
  // Queued after the first call, which must return without reading a key; this one is the second
  // half of ^Q Y.
  console.AddKeys("y");
  QuickCommand(*program);
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_EQ(Taglines(), before);
  EXPECT_EQ(Row(editor().area.CursorRow), "huge2");
  EXPECT_FALSE(editor().LineDirty);
  EXPECT_TRUE(editor().UndeleteStack[50].empty());
}

// Every open of the removal failing in turn: the run ends through FatalError with its message
// (the cut's own reopening with "Error updating Index File."), never otherwise.
TEST_F(CommandsTest, AFailedOpenDuringARemovalEndsWithItsFatalError) {
  Open(OneLiners(5));
  // Open number 0 matches none, as the loop below counts from 1: this run succeeds and tells how
  // many opens a removal makes.
  files.SetFaultPlan({FaultKind::kOpen, 0});
  CursorOn(2, 1);
  console.AddKeys("y");
  DeleteLineOrTagline(*program);
  const int opens = files.OperationCount(FaultKind::kOpen);
  ASSERT_GT(opens, 0);
  std::set<std::string> messages;
  for (int n = 1; n <= opens; ++n) {
    SCOPED_TRACE(n);
    // A run that ended halfway may leave its files in any state, so each round starts from a new
    // database.
    Open(OneLiners(5));
    CursorOn(2, 1);
    console.AddKeys("y");
    files.SetFaultPlan({FaultKind::kOpen, n});
    try {
      DeleteLineOrTagline(*program);
      ADD_FAILURE() << "the failed open went unnoticed";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 9);
      // The message is written over whatever its row showed.
      for (const char* message : {"Error updating Index File.", "Error in Buffer Procedure."}) {
        for (int row = 1; row <= 25; ++row) {
          if (Row(row).starts_with(message)) messages.insert(message);
        }
      }
    }
    // Cleared so that the Open of the next round cannot meet the fault.
    files.SetFaultPlan({});
  }
  EXPECT_TRUE(messages.count("Error updating Index File.")) << ::testing::PrintToString(messages);
}

// A line split with ^N waits in the window; the cut after a deletion must not take a line the
// database still needs.
TEST_F(CommandsTest, DeleteAfterAPendingSplitKeepsEveryLine) {
  Open(Db({{"a1", "a2"}, {"b1", "b2"}, {"c1"}}));
  // Tagline 0 gets a third line in the window only, as a split leaves it.
  auto& window = editor().EditWindow;
  // Goes from the top down so that no slot is overwritten before it has been copied. Slot 3
  // receives "b1", and the taglines after the split start one line later.
  for (int k = 99; k > 2; --k) {
    window[k] = window[k - 1];
    if (window[k].Used()) ++window[k].FirstLine;
  }
  window[2] = window[1];
  window[2].LineNo = 3;
  window[2].Text.Set("a3");
  for (int k = 0; k < 3; ++k) window[k].LineCount = 3;
  // The deletion takes the record and its size from the header rows, so the screen has to match
  // the changed window first.
  BuildScreen(*program);
  PaintScreen(*program);
  CursorOn(1, 1);
  DeleteLineOrTagline(*program);
  EXPECT_EQ(Taglines(), (TaglineTexts{{"a1", "a2", "a3"}, {"b2"}, {"c1"}}));
  // The file held 5 lines and the flush makes it 6, so the cut keeps 5. Counting before that flush
  // would keep 4 and lose "c1".
  EXPECT_EQ(LineRecords(), 5);
}

}  // namespace
}  // namespace quipster::testing
