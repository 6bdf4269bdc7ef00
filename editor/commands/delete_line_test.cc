#include "editor/commands/delete_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/commands/window_slots_for_test.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

using ::testing::ElementsAre;

TEST(RemoveTaglineFromWindow, LaterSlotsMoveDownOneRecordAndTheirLines) {
  EditorState editor;
  LoadSlots(editor, {2, 1, 3}, 10, 50);
  ASSERT_TRUE(RemoveTaglineFromWindow(editor, 11, true));
  EXPECT_THAT(SlotView(editor), ElementsAre("10/10 50/50 1 of 2 r10l1", "10/10 50/50 2 of 2 r10l2",
                                            "11/12 52/53 1 of 3 r12l1", "11/12 52/53 2 of 3 r12l2",
                                            "11/12 52/53 3 of 3 r12l3"));
  EXPECT_TRUE(TailEmpty(editor));
}

TEST(RemoveTaglineFromWindow, TheFirstTaglineOfTheWindow) {
  EditorState editor;
  LoadSlots(editor, {1, 2});
  ASSERT_TRUE(RemoveTaglineFromWindow(editor, 0, true));
  EXPECT_THAT(SlotView(editor), ElementsAre("0/1 0/1 1 of 2 r1l1", "0/1 0/1 2 of 2 r1l2"));
  EXPECT_TRUE(TailEmpty(editor));
}

TEST(RemoveTaglineFromWindow, AFullWindowLeavesSlot99Empty) {
  EditorState editor;
  std::vector<int> sizes(100, 1);
  LoadSlots(editor, sizes);
  ASSERT_TRUE(RemoveTaglineFromWindow(editor, 40, true));
  EXPECT_EQ(SlotView(editor).size(), 99u);
  EXPECT_EQ(SlotView(editor)[40], "40/41 40/41 1 of 1 r41l1");
  EXPECT_EQ(SlotView(editor)[98], "98/99 98/99 1 of 1 r99l1");
  EXPECT_TRUE(TailEmpty(editor));
}

// With nothing after it in the window, the tagline in front carries the move of the rest of the
// files in its loaded numbers: new minus loaded is one record and one line less.
TEST(RemoveTaglineFromWindow, TheTaglineInFrontCarriesTheShiftWhenTheFilesGoOn) {
  EditorState editor;
  LoadSlots(editor, {2, 1}, 5, 20);
  ASSERT_TRUE(RemoveTaglineFromWindow(editor, 6, true));
  EXPECT_THAT(SlotView(editor), ElementsAre("5/6 20/21 1 of 2 r5l1", "5/6 20/21 2 of 2 r5l2"));
}

TEST(RemoveTaglineFromWindow, TheLastTaglineOfTheDatabaseNeedsNoCarrier) {
  EditorState editor;
  LoadSlots(editor, {2, 1}, 5, 20);
  ASSERT_TRUE(RemoveTaglineFromWindow(editor, 6, false));
  EXPECT_THAT(SlotView(editor), ElementsAre("5/5 20/20 1 of 2 r5l1", "5/5 20/20 2 of 2 r5l2"));
  LoadSlots(editor, {1}, 7, 9);
  ASSERT_TRUE(RemoveTaglineFromWindow(editor, 7, false));
  EXPECT_TRUE(SlotView(editor).empty());
  EXPECT_TRUE(TailEmpty(editor));
}

TEST(RemoveTaglineFromWindow, RefusesWhenNothingCanCarryTheShift) {
  EditorState editor;
  LoadSlots(editor, {1}, 3, 3);
  auto before = SlotView(editor);
  EXPECT_FALSE(RemoveTaglineFromWindow(editor, 3, true));
  EXPECT_EQ(SlotView(editor), before);
  EXPECT_FALSE(RemoveTaglineFromWindow(editor, 9, false));  // not in the window
  EXPECT_EQ(SlotView(editor), before);
}

TEST(DeleteLineFromWindow, EachLineOfAThreeLineTagline) {
  struct Case {
    int line;
    std::vector<std::string> slots;
  };
  const Case cases[] = {
      {1, {"0/0 0/0 1 of 1 r0l1", "1/1 1/1 1 of 2 r1l2", "1/1 1/1 2 of 2 r1l3",
           "2/2 3/4 1 of 1 r2l1"}},
      {2, {"0/0 0/0 1 of 1 r0l1", "1/1 1/1 1 of 2 r1l1", "1/1 1/1 2 of 2 r1l3",
           "2/2 3/4 1 of 1 r2l1"}},
      {3, {"0/0 0/0 1 of 1 r0l1", "1/1 1/1 1 of 2 r1l1", "1/1 1/1 2 of 2 r1l2",
           "2/2 3/4 1 of 1 r2l1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EditorState editor;
    LoadSlots(editor, {1, 3, 1});
    ASSERT_TRUE(DeleteLineFromWindow(editor, 1, c.line, true));
    EXPECT_EQ(SlotView(editor), c.slots);
    EXPECT_TRUE(TailEmpty(editor));
  }
}

TEST(DeleteLineFromWindow, TheLastTaglineOfTheWindowCarriesTheLineShift) {
  EditorState editor;
  LoadSlots(editor, {1, 2}, 0, 0);
  ASSERT_TRUE(DeleteLineFromWindow(editor, 1, 1, true));
  EXPECT_THAT(SlotView(editor), ElementsAre("0/0 0/0 1 of 1 r0l1", "1/1 1/2 1 of 1 r1l2"));
  LoadSlots(editor, {1, 2}, 0, 0);
  ASSERT_TRUE(DeleteLineFromWindow(editor, 1, 2, false));
  EXPECT_THAT(SlotView(editor), ElementsAre("0/0 0/0 1 of 1 r0l1", "1/1 1/1 1 of 1 r1l1"));
}

TEST(DeleteLineFromWindow, AFullWindowLeavesSlot99Empty) {
  EditorState editor;
  LoadSlots(editor, {50, 50});
  ASSERT_TRUE(DeleteLineFromWindow(editor, 0, 7, true));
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
  EXPECT_FALSE(DeleteLineFromWindow(editor, 0, 1, true));  // a one-line tagline
  EXPECT_FALSE(DeleteLineFromWindow(editor, 1, 4, true));  // no line 4
  EXPECT_FALSE(DeleteLineFromWindow(editor, 5, 1, true));  // not in the window
  EXPECT_EQ(SlotView(editor), before);
}

// Keeps row 5 and the cursor as each key test finds them.
class WatchingConsole : public MemoryConsole {
 public:
  bool KeyPressed() override {
    rows.push_back(Screen().Row(5));
    cursors.push_back({Screen().CursorColumn(), Screen().CursorRow()});
    return MemoryConsole::KeyPressed();
  }
  std::vector<std::string> rows;
  std::vector<std::pair<int, int>> cursors;
};

class ConfirmationTest : public ::testing::Test {
 protected:
  ConfirmationTest() : files(scratch.path().string()), program(console, files, {}) {
    program.editor.CursorColumn = 9;
    program.editor.CursorRow = 12;
  }
  ScratchDirectory scratch;
  WatchingConsole console;
  FileSystem files;
  Program program;
};

const std::string kPromptShown = std::string(25, ' ') + "**** Delete this tagline??? ****";

TEST_F(ConfirmationTest, BlinksHiddenForTheFirstHalfOfEach1500KeyTests) {
  console.AddIdle(3100);
  console.AddKeys("n");
  EXPECT_FALSE(RemoveTagline(program));
  ASSERT_EQ(console.rows.size(), 3101u);
  for (size_t pass = 1; pass <= console.rows.size(); ++pass) {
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

}  // namespace
}  // namespace quipster::testing
