#include "editor/commands/add_tagline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/commands_test_fixture.h"
#include "tests/support/indexed_vector_for_test.h"
#include "tests/support/window_slots_for_test.h"

namespace quipster::testing {
namespace {

using ::testing::ElementsAre;

const CalendarDate kToday{1996, 2, 29, 4};

TEST(InsertTaglineInWindow, TheNewTaglineTakesTheFirstSlotAndEverythingMovesOn) {
  EditorState editor;
  LoadSlots(editor, {1, 3, 1}, 4, 10);
  ASSERT_TRUE(InsertTaglineInWindow(editor, 5, kToday));
  EXPECT_THAT(SlotView(editor), ElementsAre("4/4 10/10 1 of 1 r4l1", "5/5 11/11 1 of 1 ",
                                            "6/5 12/11 1 of 3 r5l1", "6/5 12/11 2 of 3 r5l2",
                                            "6/5 12/11 3 of 3 r5l3", "7/6 15/14 1 of 1 r6l1"));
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

TEST(InsertTaglineInWindow, RefusesWithoutRoomOrWithoutTheTagline) {
  EditorState editor;
  std::vector<int> sizes(32, 3);
  sizes.push_back(4);  // slots 96 to 99: a full window
  LoadSlots(editor, sizes);
  auto before = SlotView(editor);
  EXPECT_FALSE(InsertTaglineInWindow(editor, 2, kToday));
  EXPECT_EQ(SlotView(editor), before);
  LoadSlots(editor, {90, 9});
  EXPECT_FALSE(InsertTaglineInWindow(editor, 2, kToday));  // not in the window
  for (int k = 90; k < 99; ++k) editor.EditWindow[k].ReadOnly = true;
  EXPECT_FALSE(InsertTaglineInWindow(editor, 1, kToday));  // read-only
  EXPECT_TRUE(InsertTaglineInWindow(editor, 0, kToday));
}

const std::string kPrompt0 = "<A>ppend file? <I>nsert @ 0 <Q>uit? ";

class AddTaglineTest : public CommandsTest {
 protected:
  AddTaglineTest() { console.SetToday(kToday); }

  // Runs ^K R's command with the cursor on line `line` of tagline `record` and these keys.
  void Add(int32_t record, int line, std::string_view keys) {
    CursorOn(record, line, 5);
    console.AddScript(keys);
    AddTagline(*program);
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_EQ(Row(5), "");
  }
  // The cursor stands on column 1 of the empty line under tagline `record`'s header.
  void ExpectCursorOnNew(int32_t record) {
    const EditLine& header = editor().area.LineAboveCursor();
    EXPECT_TRUE(IsHeaderRow(header));
    EXPECT_EQ(HeaderRecordNo(header), record);
    EXPECT_EQ(Row(editor().area.CursorRow), "");
    EXPECT_EQ(editor().area.CursorColumn, 1);
    EXPECT_TRUE(editor().EditsMade);
  }
};

TEST_F(AddTaglineTest, QuitChangesNothingAndOtherKeysAreIgnored) {
  for (const char* keys : {"q", "Q", "x<PgUp><PgDn><Enter>Q"}) {
    SCOPED_TRACE(keys);
    Open(Db({{"one"}, {"two"}}));
    const auto before = Shown();
    Add(1, 1, keys);
    EXPECT_EQ(Taglines(), (TaglineTexts{{"one"}, {"two"}}));
    EXPECT_EQ(Shown(), before);
    EXPECT_FALSE(editor().EditsMade);
  }
}

TEST_F(AddTaglineTest, ThePromptNamesTheTaglineUnderTheCursor) {
  Open(Db({{"one"}, {"t1", "t2", "t3"}}));
  CursorOn(1, 3);
  console.AddScript("z");  // the key script runs out while the prompt waits
  EXPECT_THROW(AddTagline(*program), ScriptExhausted);
  EXPECT_EQ(Row(5), "<A>ppend file? <I>nsert @ 1 <Q>uit?");
}

TEST_F(AddTaglineTest, AppendAddsARecordAndAnEmptyLineAtTheEnds) {
  Open(Db({{"one"}, {"t1", "t2", "t3"}, {"three"}}));
  Add(0, 1, "a");
  EXPECT_EQ(Taglines(), (TaglineTexts{{"one"}, {"t1", "t2", "t3"}, {"three"}, {""}}));
  const IndexRecord added = IndexRecords().at(3);
  EXPECT_EQ(added.FirstLine, 5);
  EXPECT_EQ(added.LineCount, 1);
  EXPECT_EQ(added.UseCount, 0);
  EXPECT_EQ(added.DateAdded.year, 1996);
  EXPECT_EQ(added.DateAdded.month, 2);
  EXPECT_EQ(added.DateAdded.day, 29);
  EXPECT_EQ(added.DateAdded.day_of_week, 4);
  EXPECT_EQ(LineRecords(), 6);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"#2", "three", "#3"}));
  EXPECT_EQ(editor().area.CursorRow, 9);
  ExpectCursorOnNew(3);
  // The header shows the date as month/day/year.
  EXPECT_TRUE(Row(8).ends_with(" 2/29/1996")) << Row(8);
}

TEST_F(AddTaglineTest, AppendAfterATaglineThatFillsTheScreenShowsTheNewOne) {
  Open(Db({{"one"}, Numbered("long", 20)}));
  Add(0, 1, "A");
  EXPECT_EQ(Taglines().size(), 3u);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"#2"}));
  ExpectCursorOnNew(2);
}

TEST_F(AddTaglineTest, AppendOrInsertToAnEmptyDatabase) {
  for (const char* keys : {"a", "i"}) {
    SCOPED_TRACE(keys);
    Open({});
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    console.AddScript(keys);
    AddTagline(*program);
    EXPECT_EQ(Taglines(), (TaglineTexts{{""}}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"#0"}));
    ExpectCursorOnNew(0);
  }
}

struct InsertCase {
  const char* name;
  TaglineTexts before;
  int32_t first_shown;
  int32_t record;
  int line;
  TaglineTexts after;
};

class InsertKey : public AddTaglineTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertKey, PutsAnEmptyTaglineInFrontOfTheOneUnderTheCursor) {
  const InsertCase& c = GetParam();
  Open(Db(c.before), c.first_shown);
  Add(c.record, c.line, "i");
  EXPECT_EQ(Taglines(), c.after);
  IndexedVector<IndexRecord> index = IndexRecords();
  int32_t first = 0;
  for (const IndexRecord& record : index) {
    EXPECT_EQ(record.FirstLine, first);
    first += record.LineCount;
  }
  EXPECT_EQ(LineRecords(), first);
  EXPECT_EQ(index.at(c.record).UseCount, 0);
  EXPECT_EQ(index.at(c.record).DateAdded.day, 29);
  ExpectCursorOnNew(c.record);
}

TaglineTexts OneLinersThen(int count, const std::vector<std::string>& last) {
  TaglineTexts taglines;
  for (int i = 0; i < count; ++i) taglines.push_back({"tagline " + std::to_string(i)});
  taglines.push_back(last);
  return taglines;
}

TaglineTexts WithNewAt(TaglineTexts taglines, size_t at) {
  taglines.insert(taglines.begin() + static_cast<std::ptrdiff_t>(at), std::vector<std::string>{""});
  return taglines;
}

const InsertCase kInsertCases[] = {
    {"TaglineZero", {{"one"}, {"two"}}, 0, 0, 1, {{""}, {"one"}, {"two"}}},
    {"ThreeLineTagline",
     {{"one"}, {"t1", "t2", "t3"}, {"three"}},
     0,
     1,
     2,
     {{"one"}, {""}, {"t1", "t2", "t3"}, {"three"}}},
    {"LastTagline", {{"one"}, {"two"}}, 0, 1, 1, {{"one"}, {""}, {"two"}}},
    // 100 one-line taglines fill the window; the one in slot 99 leaves it and is moved on.
    {"FullWindow", OneLinersThen(99, {"tagline 99"}), 0, 3, 1,
     WithNewAt(OneLinersThen(99, {"tagline 99"}), 3)},
    // The tagline under the cursor ends in slot 99: the window starts again at it.
    {"TaglineReachingSlot99", OneLinersThen(70, Numbered("x", 30)), 65, 70, 1,
     WithNewAt(OneLinersThen(70, Numbered("x", 30)), 70)},
    // Taglines the window cannot hold together with a new one.
    {"InFrontOf100Lines",
     {{"one"}, Numbered("b", 100), {"three"}},
     1,
     1,
     1,
     {{"one"}, {""}, Numbered("b", 100), {"three"}}},
    {"InFrontOf100LinesAtZero",
     {Numbered("b", 100), {"two"}},
     0,
     0,
     1,
     {{""}, Numbered("b", 100), {"two"}}},
};

TaglineTexts OneLinersOnly(int count) {
  TaglineTexts taglines;
  for (int i = 0; i < count; ++i) taglines.push_back({"tagline " + std::to_string(i)});
  return taglines;
}

const InsertCase kMoreInsertCases[] = {
    // Loaded again from the tagline, the window is full once more: it gives back its last one.
    {"FullAgainFromTheTagline", OneLinersOnly(150), 0, 3, 1, WithNewAt(OneLinersOnly(150), 3)},
    {"InFrontOfATaglineTooLongForTheWindow",
     {{"one"}, Numbered("h", 150), {"three"}},
     1,
     1,
     1,
     {{"one"}, {""}, Numbered("h", 150), {"three"}}},
};

INSTANTIATE_TEST_SUITE_P(More, InsertKey, ::testing::ValuesIn(kMoreInsertCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AddTaglineTest, AppendAfterATaglineTooLongForTheWindow) {
  Open(Db({{"one"}, Numbered("h", 150)}), 1);
  Add(1, 1, "a");
  EXPECT_EQ(Taglines(), (TaglineTexts{{"one"}, Numbered("h", 150), {""}}));
  EXPECT_EQ(LineRecords(), 152);
  ExpectCursorOnNew(2);
}

INSTANTIATE_TEST_SUITE_P(Cases, InsertKey, ::testing::ValuesIn(kInsertCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AddTaglineTest, InsertShowsTheNewTaglineWhereTheCursorWas) {
  Open(Db({{"one"}, {"two"}}));
  CursorOn(1, 1);
  console.AddScript("I");
  AddTagline(*program);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"#0", "one", "#1", "", "#2", "two"}));
  EXPECT_EQ(editor().area.CursorRow, 9);
}

// ---- what ^K R shows while it works ----

struct ProgressCase {
  const char* name;
  TaglineTexts db;
  int32_t record;  // the cursor's tagline, shown first
  bool split;      // a line split with ^N waits in the window, in tagline 0
  const char* keys;
  std::vector<std::string> rows;  // row 5 at each screen shown while it works
};

void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class AddProgress : public AddTaglineTest, public ::testing::WithParamInterface<ProgressCase> {};

// The command's line stays on row 5 while the files move, the write-back's "Working ..." over its
// first eleven columns: the record number at its end tells which tagline the new one goes in
// front of.
TEST_P(AddProgress, ShowsItsLineWhileTheFilesMove) {
  const ProgressCase& c = GetParam();
  Open(Db(c.db), c.split ? 0 : c.record);
  if (c.split) SplitOffALineInTaglineZero();
  console.KeepShownScreens();
  Add(c.record, 1, c.keys);
  EXPECT_EQ(console.ShownRows(5), c.rows);
  EXPECT_EQ(Taglines().size(), c.db.size() + 1);
}

TaglineTexts ThreeLiners(int count) {
  TaglineTexts taglines;
  for (int i = 0; i < count; ++i) taglines.push_back(Numbered("t" + std::to_string(i) + "l", 3));
  return taglines;
}

// Forty taglines of three lines: the window holds 33 of them and has room for one more line, so
// an insert moves the seven after it.
const ProgressCase kProgressCases[] = {
    {"InsertInFrontOfTagline12",
     ThreeLiners(40),
     12,
     false,
     "i",
     {"<A>ppend file? <I>nsert @ 12 <Q>uit?", "Working ...ew Tagline at Record 12"}},
    {"InsertInFrontOfTagline0",
     ThreeLiners(40),
     0,
     false,
     "I",
     {"<A>ppend file? <I>nsert @ 0 <Q>uit?", "Working ...ew Tagline at Record 0"}},
    // The append writes the window back first, which moves every tagline after it.
    {"AppendAfterAPendingSplit",
     OneLinersOnly(150),
     2,
     true,
     "a",
     {"<A>ppend file? <I>nsert @ 2 <Q>uit?", "Working ...ew Tagline"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AddProgress, ::testing::ValuesIn(kProgressCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quipster::testing
