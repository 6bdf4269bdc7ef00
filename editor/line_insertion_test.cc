/*
 * Checks how inserting a line rearranges the window's slots when no reload is needed. Each test
 * lays taglines out with Show, which also sets the cursor's screen row, calls InsertLine and then
 * compares the slots. On success ExpectSlots goes through the whole window, so a slot that should
 * have stayed put or stayed empty is checked as well as the new one. The refusal test compares
 * with a copy taken beforehand instead.
 */
#include "editor/line_insertion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/indexed_vector_for_test.h"
#include "tests/support/line_editing_fixture.h"

namespace quipster::testing {
namespace {

// The slots expected after an insertion: record, line number, line count, the shift in lines
// (FirstLine - LoadedFirstLine) and the text.
struct SlotExpect {
  int32_t record;
  int line_no;
  int count;
  int line_shift;
  std::string text;
};

class InsertLineTest : public WindowInMemoryTest {
 protected:
  EditLine Line(const std::string& text) {
    EditLine line;
    line.Set(text);
    return line;
  }
  // The list must name every used slot in order from slot 0, since whatever lies beyond it is
  // required to be empty.
  void ExpectSlots(const std::vector<SlotExpect>& expected) {
    for (size_t s = 0; s < expected.size(); ++s) {
      const LineSlot& slot = Slot(static_cast<int>(s));
      const SlotExpect& e = expected[s];
      SCOPED_TRACE("slot " + std::to_string(s));
      EXPECT_EQ(slot.RecordNo, e.record);
      EXPECT_EQ(slot.LoadedRecordNo, e.record) << "no tagline was added or removed";
      EXPECT_EQ(slot.LineNo, e.line_no);
      EXPECT_EQ(slot.LineCount, e.count);
      EXPECT_EQ(slot.FirstLine - slot.LoadedFirstLine, e.line_shift);
      EXPECT_EQ(std::string(slot.Text.Text()), e.text);
      // The cells past the text's length must be blanks up to 80, which InsertLine fills in
      // itself.
      EXPECT_EQ(std::string(slot.Text.cells.begin() + slot.Text.length, slot.Text.cells.end()),
                std::string(80 - slot.Text.length, ' '));
    }
    for (size_t s = expected.size(); s < kWindowSlots; ++s) {
      EXPECT_EQ(Slot(static_cast<int>(s)).LineCount, 0) << "slot " << s;
      EXPECT_EQ(Slot(static_cast<int>(s)).FirstLine, 0) << "slot " << s;
    }
  }
};

TEST_F(InsertLineTest, OneLineTaglineInTheMiddleOfTheWindow) {
  // Each tagline takes a header row and then its lines, from row 6 on, so the fifth tagline has
  // its header on row 14 and "x" on row 15.
  Show({{"t0"}, {"t1"}, {"t2"}, {"t3"}, {"x"}, {"t5a", "t5b"}, {"t6"}}, 1, 15);
  const int32_t x_first = Slot(4).FirstLine;
  ASSERT_TRUE(InsertLine(*program, Line("new")));
  ExpectSlots({{0, 1, 1, 0, "t0"},
               {1, 1, 1, 0, "t1"},
               {2, 1, 1, 0, "t2"},
               {3, 1, 1, 0, "t3"},
               {4, 1, 2, 0, "x"},
               {4, 2, 2, 0, "new"},
               {5, 1, 2, 1, "t5a"},
               {5, 2, 2, 1, "t5b"},
               {6, 1, 1, 1, "t6"}});
  EXPECT_EQ(Slot(5).FirstLine, x_first) << "the new line shares the tagline's first line";
  EXPECT_EQ(Slot(5).LoadedFirstLine, x_first);
}

TEST_F(InsertLineTest, AfterEachLineOfAThreeLineTagline) {
  struct Case {
    int cursor_line;
    IndexedVector<std::string> after;
  };
  const Case cases[] = {
      {1, {"a", "new", "b", "c"}},
      {2, {"a", "b", "new", "c"}},
      {3, {"a", "b", "c", "new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("after line " + std::to_string(c.cursor_line));
    Show({{"a", "b", "c"}, {"next"}}, 1, 6 + c.cursor_line);
    ASSERT_TRUE(InsertLine(*program, Line("new")));
    std::vector<SlotExpect> expected;
    for (int k = 0; k < 4; ++k) expected.push_back({0, k + 1, 4, 0, c.after[k]});
    expected.push_back({1, 1, 1, 1, "next"});
    ExpectSlots(expected);
  }
}

TEST_F(InsertLineTest, LastTaglineOfTheWindowGrowsIntoAFreeSlot) {
  Show({{"a"}, {"b"}}, 1, 9);
  ASSERT_TRUE(InsertLine(*program, Line("")));
  ExpectSlots({{0, 1, 1, 0, "a"}, {1, 1, 2, 0, "b"}, {1, 2, 2, 0, ""}});
}

TEST_F(InsertLineTest, ATaglineOfTheMostLinesTakesNoMore) {
  std::vector<std::string> lines(kMaxTaglineLines, "line");
  // The refusal comes before any write-back or reload, so the full window must be left as it was.
  Show({lines}, 1, 7);
  const auto before = editor().EditWindow;
  EXPECT_FALSE(CanInsertLine(*program));
  EXPECT_FALSE(InsertLine(*program, Line("new")));
  for (int s = 0; s < kWindowSlots; ++s) {
    EXPECT_EQ(Slot(s).LineCount, before[s].LineCount);
    EXPECT_EQ(Slot(s).Text, before[s].Text);
  }
}

TEST_F(InsertLineTest, TheRecordUnderTheCursorIsReadFromItsHeaderRow) {
  // Records numbered from 1000, as in a window loaded further into the database.
  Show({{"a"}, {"b1", "b2"}, {"c"}}, 1, 10, 1000, 5000);
  ASSERT_TRUE(InsertLine(*program, Line("new")));
  ExpectSlots({{1000, 1, 1, 0, "a"},
               {1001, 1, 3, 0, "b1"},
               {1001, 2, 3, 0, "b2"},
               {1001, 3, 3, 0, "new"},
               {1002, 1, 1, 1, "c"}});
  EXPECT_EQ(Slot(4).FirstLine, 5004);
}

}  // namespace
}  // namespace quipster::testing
