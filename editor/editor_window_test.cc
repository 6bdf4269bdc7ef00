/*
 * Checks loading, screen copying and flushing of the line window against small databases whose
 * expected slots and records can be worked out by hand. A test writes a database, starts editing,
 * which leaves the window filled, then changes slots, screen rows or CurrentRecord directly and
 * calls the operation under test. Results are read from the slots or, after a flush, from the
 * working files. Edits are made by hand in the slots, so a test has to leave them as a command
 * would: one unbroken run from slot 0, with LineNo and LineCount right for each changed tagline.
 */
#include "editor/editor_window.h"

#include <string>
#include <vector>

#include "editor/screen_builder.h"
#include "tests/support/editor_test_fixture.h"

namespace quipster::testing {
namespace {

class EditorWindowTest : public EditorTest {
 protected:
  auto& Window() { return Editor().EditWindow; }
  // Hides the namespace function of the same name inside the class, so the qualified call is
  // required: unqualified, the name would find this member, which takes no argument.
  EditorState& Editor() { return quipster::Editor(*program); }

  // The window's taglines as "record:lines" and its read-only ones as "record:lines ro".
  std::vector<std::string> WindowTaglines() {
    std::vector<std::string> out;
    for (int k = 0; k < kWindowSlots && Window()[k].Used(); ++k) {
      // Counts a tagline at its first line and walks slot by slot. Stepping by LineCount would
      // fail for a read-only tagline, whose LineCount is its full length: 150 lines may have just
      // 16 slots.
      if (Window()[k].LineNo != 1) continue;
      out.push_back(std::to_string(Window()[k].RecordNo) + ":" +
                    std::to_string(Window()[k].LineCount) + (Window()[k].ReadOnly ? " ro" : ""));
    }
    return out;
  }
  int UsedSlots() {
    // Stops at the first unused slot, so the result is also the index where an appended tagline
    // goes.
    int k = 0;
    while (k < kWindowSlots && Window()[k].Used()) ++k;
    return k;
  }
  // A header row naming the record, as the screen builder marks it.
  static EditLine HeaderFor(int32_t record) {
    LineSlot slot;
    slot.RecordNo = record;
    return HeaderRow(slot);
  }
  // Texts are the prefix and a number from 0: Lines(2, "a") holds "a0" and "a1". With n of 0 the
  // tagline has no lines and takes no slot.
  static Tagline Lines(int n, const std::string& prefix) {
    Tagline t;
    for (int i = 0; i < n; ++i) t.lines.push_back(prefix + std::to_string(i));
    return t;
  }
};

TEST_F(EditorWindowTest, LoadingFillsSlotsWithEachTaglinesLinesAndRecord) {
  std::vector<Tagline> db = {{{"one", "two"}, 7, {1999, 12, 31, 5}}, {{"three"}, 3}};
  WriteDatabase(db);
  StartEditing();
  ASSERT_EQ(UsedSlots(), 3);
  const LineSlot& second = Window()[1];
  EXPECT_EQ(second.RecordNo, 0);
  EXPECT_EQ(second.LoadedRecordNo, 0);
  EXPECT_EQ(second.LineNo, 2);
  // FirstLine belongs to the tagline, not to the slot: both slots of record 0 have 0, and record 1
  // starts at 2, after those two lines.
  EXPECT_EQ(second.FirstLine, 0);
  EXPECT_EQ(second.LineCount, 2);
  EXPECT_EQ(second.UseCount, 7);
  EXPECT_EQ(second.DateAdded.year, 1999);
  EXPECT_EQ(second.DateAdded.day, 31);
  EXPECT_EQ(second.Text.Text(), "two");
  EXPECT_EQ(second.Text.cells[3], ' ');  // blanks after the text
  EXPECT_EQ(Window()[2].FirstLine, 2);
  EXPECT_EQ(Window()[2].RecordNo, 1);
  EXPECT_EQ(Row(5), "");  // "Working ..." cleared again
  EXPECT_FALSE(Window()[3].Used());
}

TEST_F(EditorWindowTest, FillStopsAtTheFirstTaglineThatDoesNotFit) {
  struct Case {
    const char* name;
    std::vector<int> lines;
    std::vector<std::string> window;
  };
  // Worked against 100 slots: 60 + 40 fills them exactly, while 60 + 41 is one too many, and the
  // one-line tagline behind it must not be pulled forward, or the window would skip a record.
  // Taglines without lines still use up record numbers, hence "1:50" and "4:50". After 90 lines
  // there is room for 10 read-only ones, yet the slot still reports 120.
  const std::vector<Case> cases = {
      {"exactly fills the last slots", {60, 40, 1}, {"0:60", "1:40"}},
      {"stops, later ones would fit", {60, 41, 1}, {"0:60"}},
      {"empty taglines take no slot", {0, 50, 0, 0, 50}, {"1:50", "4:50"}},
      {"longer than the window: shown read-only", {3, 150, 1}, {"0:3", "1:150 ro"}},
      {"read-only lines only as many as fit", {90, 120}, {"0:90", "1:120 ro"}},
      {"read-only at the start", {101}, {"0:101 ro"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Tagline> db;
    for (size_t i = 0; i < c.lines.size(); ++i)
      db.push_back(Lines(c.lines[i], "r" + std::to_string(i) + "."));
    WriteDatabase(db);
    StartEditing();
    EXPECT_EQ(WindowTaglines(), c.window);
    // Ends this case's editing run before the next case writes a database of its own.
    DropEdits(*program);
  }
  // The read-only lines are the tagline's first lines; at most what the editing area shows.
  WriteDatabase({Lines(3, "a"), Lines(150, "b")});
  StartEditing();
  // 3 editable slots and 16 read-only ones, 19 in all, although tagline 1 has 150 lines.
  EXPECT_EQ(UsedSlots(), 3 + kReadOnlyLines);
  EXPECT_EQ(Window()[3].Text.Text(), "b0");
  EXPECT_EQ(Window()[3 + kReadOnlyLines - 1].Text.Text(), "b" + std::to_string(kReadOnlyLines - 1));
  EXPECT_EQ(Editor().WindowEndRecord, 1);  // the long one stays outside the window's range
}

TEST_F(EditorWindowTest, LoadWindowAtStartsAtCurrentRecordAndIsEmptyPastTheEnd) {
  WriteDatabase(NumberedTaglines(5));
  StartEditing();
  program->run.CurrentRecord = 3;
  LoadWindowAt(*program);
  EXPECT_EQ(WindowTaglines(), (std::vector<std::string>{"3:1", "4:1"}));
  program->run.CurrentRecord = 9;
  LoadWindowAt(*program);
  EXPECT_EQ(UsedSlots(), 0);
  EXPECT_EQ(Editor().WindowFirstRecord, 5);  // a range that begins at the end
}

TEST_F(EditorWindowTest, AnEmptyDatabaseGivesAnEmptyWindowAndFlushWritesNothing) {
  WriteDatabase({});
  StartEditing();
  EXPECT_EQ(UsedSlots(), 0);
  program->run.CurrentRecord = 5;
  FlushWindow(*program);
  EXPECT_EQ(program->run.CurrentRecord, 0);
  EXPECT_EQ(UsedSlots(), 0);
  EXPECT_TRUE(ReadWorking().taglines.empty());
  EXPECT_EQ(ReadWorking().line_records, 0);
}

TEST_F(EditorWindowTest, FlushWithoutEditsRewritesNothingDifferent) {
  // Records 1, 3 and 4 have no lines and so no slots; the flush must still write them back in
  // place. Losing one or changing its order would show in the byte comparison of the index.
  std::vector<Tagline> db = {Lines(2, "x"), {{}}, Lines(1, "y"), {{}}, {{}}, Lines(3, "z")};
  db[0].uses = 12;
  WriteDatabase(db);
  StartEditing();
  const std::string index = scratch.ReadFile("Test1.idx");
  const std::string lines = scratch.ReadFile("Test1.dta");
  FlushWindow(*program);
  // CopyName may carry a directory, which is cut off here. Without a backslash rfind gives npos,
  // and npos + 1 wraps to 0, so the whole name is kept.
  const std::string copy_index = scratch.ReadFile(Editor().IndexCopy->CopyName().str().substr(
      Editor().IndexCopy->CopyName().str().rfind('\\') + 1));
  const std::string copy_lines = scratch.ReadFile(Editor().LineCopy->CopyName().str().substr(
      Editor().LineCopy->CopyName().str().rfind('\\') + 1));
  EXPECT_EQ(copy_index, index);
  EXPECT_EQ(copy_lines, lines);
}

TEST_F(EditorWindowTest, FlushReloadsAtCurrentRecordKeptWithinTheDatabase) {
  struct Case {
    int taglines;
    int lines_each;
    int32_t current;
    int32_t want_current;
    int32_t want_first;  // the window's first record
  };
  // At the last record the window starts 40 earlier: 99 - 40 = 59. With three lines each, 33
  // taglines take 99 slots and a 34th would need 102, so the window starts at 99 - 32 = 67.
  const std::vector<Case> cases = {
      {100, 1, 99, 99, 59},   // the last one, with 40 before it
      {30, 1, 29, 29, 0},     // fewer than 40 before the last
      {100, 1, 500, 99, 59},  // past the end: the last
      {100, 1, -4, 0, 0},     // below 0: the first
      {100, 1, 50, 50, 50},   // elsewhere: from CurrentRecord
      {100, 3, 99, 99, 67},   // at the end only as many as fit with the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.taglines) + "x" + std::to_string(c.lines_each) + " at " +
                 std::to_string(c.current));
    std::vector<Tagline> db;
    for (int i = 0; i < c.taglines; ++i) db.push_back(Lines(c.lines_each, "l"));
    WriteDatabase(db);
    StartEditing();
    program->run.CurrentRecord = c.current;
    FlushWindow(*program);
    EXPECT_EQ(program->run.CurrentRecord, c.want_current);
    EXPECT_EQ(Window()[0].RecordNo, c.want_first);
    DropEdits(*program);
  }
}

TEST_F(EditorWindowTest, ARemovalInFrontOfManyMovesThemAllAndLeavesStaleCopiesAtTheEnd) {
  WriteDatabase(NumberedTaglines(500));
  StartEditing();
  // Tagline 0 goes, as the removing command takes it out of the slots.
  for (int k = 0; k < kWindowSlots - 1; ++k) Window()[k] = Window()[k + 1];
  // The shift leaves record 99 in both slot 98 and slot 99. Emptying the last slot drops the
  // duplicate, which the flush would otherwise write as another tagline. The record numbers in the
  // slots stay as loaded, since the flush goes by order and counts.
  Window()[kWindowSlots - 1].LineCount = 0;
  FlushWindow(*program);
  CompiledFiles after = ReadWorking();
  // 499 taglines remain, but the files keep their 500 records until the removing command cuts
  // them.
  ASSERT_EQ(after.taglines.size(), 500u);
  EXPECT_EQ(after.line_records, 500);
  for (int i = 0; i < 499; ++i) {
    ASSERT_EQ(after.taglines[i].lines, std::vector<std::string>{"quip " + std::to_string(i + 1)});
    ASSERT_EQ(after.taglines[i].uses, i + 1);
  }
  // The last record is a stale copy of the one before, left for the command to cut.
  EXPECT_EQ(after.taglines[499].lines, std::vector<std::string>{"quip 499"});
}

TEST_F(EditorWindowTest, ALineAddedToTheLastTaglineOfTheWindowMovesTheRest) {
  // The window holds the 50-line taglines 0 and 1; tagline 2 lies after it.
  WriteDatabase({Lines(50, "a"), Lines(49, "b"), Lines(2, "c")});
  // 50 + 49 lines leave one slot free, too few for the two lines of tagline 2, so that tagline
  // must be moved file to file.
  StartEditing();
  ASSERT_EQ(WindowTaglines(), (std::vector<std::string>{"0:50", "1:49"}));
  // A line added at the end of tagline 1, which no later slot records.
  Window()[99] = Window()[98];
  Window()[99].Text.Set("b49");
  for (int k = 50; k < 100; ++k) {
    Window()[k].LineCount = 50;
    Window()[k].LineNo = static_cast<int16_t>(k - 49);
  }
  FlushWindow(*program);
  CompiledFiles after = ReadWorking();
  EXPECT_TRUE(after.compiler_layout);
  EXPECT_EQ(after.taglines[1], Lines(50, "b"));
  EXPECT_EQ(after.taglines[2], Lines(2, "c"));
}

TEST_F(EditorWindowTest, ATaglineAppendedBehindAnOverLongLastOneComesAfterIt) {
  WriteDatabase({Lines(2, "a"), Lines(130, "long")});
  StartEditing();
  ASSERT_EQ(WindowTaglines(), (std::vector<std::string>{"0:2", "1:130 ro"}));
  // Appended as the add command appends: the slot after the last used one, numbered after
  // every record and line of the files.
  LineSlot& slot = Window()[UsedSlots()];
  // Starts from a default slot, so nothing left from an earlier fill is carried into the new
  // tagline.
  slot = LineSlot{};
  // Records 0 and 1 exist, so 2 is the number of index records, the mark of an appended tagline.
  // The line number is 2 + 130 = 132, counting the lines of the long tagline that were never
  // loaded.
  slot.RecordNo = slot.LoadedRecordNo = 2;
  slot.FirstLine = slot.LoadedFirstLine = 132;
  slot.LineNo = slot.LineCount = 1;
  slot.UseCount = 4;
  slot.Text.Set("appended");
  program->run.CurrentRecord = 2;
  FlushWindow(*program);
  CompiledFiles after = ReadWorking();
  EXPECT_TRUE(after.compiler_layout);
  ASSERT_EQ(after.taglines.size(), 3u);
  EXPECT_EQ(after.taglines[1], Lines(130, "long"));
  EXPECT_EQ(after.taglines[2].lines, std::vector<std::string>{"appended"});
  EXPECT_EQ(after.taglines[2].uses, 4);
}

TEST_F(EditorWindowTest, SyncCopiesEachTextRowIntoItsSlotWithItsLength) {
  WriteDatabase({{{"first line", "second"}}, {{"other"}}});
  StartEditing();
  EditorState& e = Editor();
  e.area.LastScreenRow = 5;
  e.area.ScreenLines[1] = HeaderFor(0);
  e.area.ScreenLines[2].Set("first");    // shortened
  e.area.ScreenLines[2].cells[6] = 'X';  // cells after the length travel too
  e.area.ScreenLines[3].Set("second, longer");
  e.area.ScreenLines[4] = HeaderFor(1);
  e.area.ScreenLines[5].Set("changed");
  SyncScreenToWindow(*program);
  EXPECT_EQ(Window()[0].Text.Text(), "first");
  EXPECT_EQ(Window()[0].Text.cells[6], 'X');
  EXPECT_EQ(Window()[1].Text.Text(), "second, longer");
  EXPECT_EQ(Window()[2].Text.Text(), "changed");
}

TEST_F(EditorWindowTest, SyncLeavesReadOnlySlotsAndOtherTaglinesAlone) {
  WriteDatabase({Lines(1, "a"), Lines(120, "long")});
  StartEditing();
  EditorState& e = Editor();
  e.area.LastScreenRow = 6;
  e.area.ScreenLines[1] = HeaderFor(0);
  e.area.ScreenLines[2].Set("a edited");
  // Record 0 has one line, so this second row under its header matches no slot. Taking simply the
  // next slot would overwrite "long0".
  e.area.ScreenLines[3].Set("a row with no slot of its own");
  e.area.ScreenLines[4] = HeaderFor(1);
  e.area.ScreenLines[5].Set("typed over a read-only row");
  e.area.ScreenLines[6].Set("and another");
  SyncScreenToWindow(*program);
  EXPECT_EQ(Window()[0].Text.Text(), "a edited");
  EXPECT_EQ(Window()[1].Text.Text(), "long0");
  EXPECT_EQ(Window()[2].Text.Text(), "long1");
  // The flush shows that the typed rows did not reach the files either: the long tagline comes out
  // with its 120 lines unchanged.
  FlushWindow(*program);
  CompiledFiles after = ReadWorking();
  EXPECT_EQ(after.taglines[0].lines, std::vector<std::string>{"a edited"});
  EXPECT_EQ(after.taglines[1], Lines(120, "long"));
}

TEST_F(EditorWindowTest, MissingWorkingFilesAreTheDesignatedFatalErrors) {
  WriteDatabase(NumberedTaglines(2));
  // BeginEditing alone makes the working copies without loading the window, so a name can be
  // spoilt before the first load. The second call sets up both copies again, leaving just the line
  // file missing in the second half.
  BeginEditing(*program);
  Editor().WorkIndexFile = "Nowhere.idx";
  EXPECT_THROW(LoadWindowAt(*program), ProgramEnd);
  EXPECT_NE(console.Screen().ToString().find("Index file not found"), std::string::npos);
  BeginEditing(*program);
  Editor().WorkLineFile = "Nowhere.dta";
  EXPECT_THROW(LoadWindowAt(*program), ProgramEnd);
  EXPECT_NE(console.Screen().ToString().find("Database file not found"), std::string::npos);
}

}  // namespace
}  // namespace quipster::testing
