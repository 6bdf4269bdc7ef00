#include "editor/commands/add_tagline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/commands/window_slots_for_test.h"

namespace quipster::testing {
namespace {

using ::testing::ElementsAre;

const CalendarDate kToday{1996, 2, 29, 4};

TEST(InsertTaglineInWindow, TheNewTaglineTakesTheFirstSlotAndEverythingMovesOn) {
  EditorState editor;
  LoadSlots(editor, {1, 3, 1}, 4, 10);
  ASSERT_TRUE(InsertTaglineInWindow(editor, 5, kToday));
  EXPECT_THAT(SlotView(editor),
              ElementsAre("4/4 10/10 1 of 1 r4l1", "5/5 11/11 1 of 1 ", "6/5 12/11 1 of 3 r5l1",
                          "6/5 12/11 2 of 3 r5l2", "6/5 12/11 3 of 3 r5l3",
                          "7/6 15/14 1 of 1 r6l1"));
  const LineSlot& fresh = editor.EditWindow[1];
  EXPECT_EQ(fresh.UseCount, 0);
  EXPECT_EQ(fresh.DateAdded.year, 1996);
  EXPECT_EQ(fresh.DateAdded.month, 2);
  EXPECT_EQ(fresh.DateAdded.day, 29);
  EXPECT_EQ(fresh.DateAdded.day_of_week, 4);
  EXPECT_EQ(fresh.Text, EditLine());
  EXPECT_TRUE(TailEmpty(editor));
}

TEST(InsertTaglineInWindow, InFrontOfTheFirstTagline) {
  EditorState editor;
  LoadSlots(editor, {2});
  ASSERT_TRUE(InsertTaglineInWindow(editor, 0, kToday));
  EXPECT_THAT(SlotView(editor),
              ElementsAre("0/0 0/0 1 of 1 ", "1/0 1/0 1 of 2 r0l1", "1/0 1/0 2 of 2 r0l2"));
}

// A full window: the tagline in slot 99 leaves it whole, to be read back moved by the flush.
TEST(InsertTaglineInWindow, AFullWindowLetsItsLastTaglineGo) {
  EditorState editor;
  std::vector<int> sizes(32, 3);
  sizes.push_back(4);  // slots 96 to 99
  LoadSlots(editor, sizes);
  ASSERT_TRUE(InsertTaglineInWindow(editor, 2, kToday));
  auto view = SlotView(editor);
  ASSERT_EQ(view.size(), 97u);
  EXPECT_EQ(view[6], "2/2 6/6 1 of 1 ");
  EXPECT_EQ(view[7], "3/2 7/6 1 of 3 r2l1");
  EXPECT_EQ(view[96], "32/31 94/93 3 of 3 r31l3");
  EXPECT_TRUE(TailEmpty(editor));
}

TEST(InsertTaglineInWindow, RefusesATaglineThatReachesSlot99OrIsNotHeld) {
  EditorState editor;
  LoadSlots(editor, {90, 10});
  auto before = SlotView(editor);
  EXPECT_FALSE(InsertTaglineInWindow(editor, 1, kToday));
  EXPECT_FALSE(InsertTaglineInWindow(editor, 2, kToday));
  EXPECT_EQ(SlotView(editor), before);
  LoadSlots(editor, {100});
  EXPECT_FALSE(InsertTaglineInWindow(editor, 0, kToday));
}

}  // namespace
}  // namespace quipster::testing
