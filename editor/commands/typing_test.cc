#include "editor/commands/typing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_test_fixture.h"
#include "tests/support/line_editing_fixture.h"

namespace quipster::testing {
namespace {

std::string Repeat(const std::string& unit, size_t length) {
  std::string s;
  while (s.size() < length) s += unit;
  return s.substr(0, length);
}

// Typing without a wrap: the row afterwards (exactly its length) and the cursor column.
struct TypeCase {
  const char* name;
  bool insert;
  std::string line;
  int column;
  std::string after;
  int cursor_column;
};

class TypeTest : public WindowInMemoryTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(TypeTest, PutsTheCharacterAtTheCursor) {
  const TypeCase& c = GetParam();
  Show({{c.line, "below"}}, c.column, 7);
  editor().InsertMode = c.insert;
  TypeCharacter(*program, 'X');
  EXPECT_EQ(Text(7), c.after);
  EXPECT_EQ(editor().area.CursorColumn, c.cursor_column);
  EXPECT_EQ(editor().area.CursorRow, 7);
  EXPECT_TRUE(editor().LineDirty);
  EXPECT_EQ(Text(8), "below");
  EXPECT_EQ(Row(7), c.after.substr(0, c.after.find_last_not_of(' ') + 1));
  EXPECT_EQ(Tones(), 0);
}

const TypeCase kTypeCases[] = {
    {"OverwriteInTheMiddle", false, "abcdefgh", 5, "abcdXfgh", 6},
    {"OverwriteAfterTheEnd", false, "abc", 12, "abc        X", 13},
    {"OverwriteAtColumn80", false, std::string(80, 'a'), 80, std::string(79, 'a') + "X", 80},
    {"InsertInTheMiddle", true, "abc", 2, "aXbc", 3},
    {"InsertAtTheEndLeavesABlank", true, "abc", 4, "abcX ", 5},
    {"InsertAtColumn80OfAShortRow", true, "abc", 80, "abc" + std::string(76, ' ') + "X", 80},
    {"InsertOnA79RowAt80", true, std::string(79, 'a'), 80, std::string(79, 'a') + "X", 80},
    // A row of 80 ending in a blank drops that blank instead of wrapping it.
    {"InsertIntoA80RowEndingInABlank", true, std::string(79, 'a') + " ", 1,
     "X" + std::string(79, 'a'), 2},
};

INSTANTIATE_TEST_SUITE_P(Typing, TypeTest, ::testing::ValuesIn(kTypeCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Word wrap in insert mode on a full row.
class WrapTest : public WindowInMemoryTest {
 protected:
  // 69 characters, a blank in column 70, ten characters after it.
  const std::string kFull = Repeat("abcdefghi ", 69) + " " + "0123456789";
};

TEST_F(WrapTest, LastWordMovesToTheNextLineAndTheCursorStays) {
  const std::string next = Repeat("next line ", 20);
  Show({{kFull, next}}, 30, 7);
  editor().InsertMode = true;
  TypeCharacter(*program, 'X');
  EXPECT_EQ(Text(7), kFull.substr(0, 29) + "X" + kFull.substr(29, 40));
  EXPECT_EQ(Area(7).length, 70);
  EXPECT_EQ(Text(8), "0123456789 " + next);
  EXPECT_EQ(editor().area.CursorRow, 7);
  EXPECT_EQ(editor().area.CursorColumn, 31);
  EXPECT_EQ(Row(8), "0123456789 " + next.substr(0, next.find_last_not_of(' ') + 1));
}

TEST_F(WrapTest, CursorInsideTheMovedWordFollowsIt) {
  const std::string next = Repeat("next line ", 20);
  Show({{kFull, next}}, 75, 7);
  editor().InsertMode = true;
  TypeCharacter(*program, 'X');
  EXPECT_EQ(Text(7), kFull.substr(0, 70));
  EXPECT_EQ(Text(8), "0123X456789 " + next);
  EXPECT_EQ(Area(8).length, 32);
  EXPECT_EQ(editor().area.CursorRow, 8);
  EXPECT_EQ(editor().area.CursorColumn, 6);
  EXPECT_EQ(Row(7), kFull.substr(0, 69));
  EXPECT_EQ(Row(8), "0123X456789 " + next.substr(0, next.find_last_not_of(' ') + 1));
}

TEST_F(WrapTest, TypingOnAtTheEndGoesOnBehindTheMovedWord) {
  // 75 characters: typing goes on at the end; the word being typed moves at the 81st position.
  const std::string start = Repeat("word ", 75);
  Show({{start, "tail"}}, 76, 7);
  editor().InsertMode = true;
  for (char c : std::string("abcdefghij")) TypeCharacter(*program, c);
  // "word ... word " fills 75 columns and "abcde" the last five; at "f" the word moves to the
  // next line and typing goes on behind it there.
  EXPECT_EQ(Text(7), start);
  EXPECT_EQ(Text(8), "abcdefghij tail");
  EXPECT_EQ(editor().area.CursorRow, 8);
  EXPECT_EQ(editor().area.CursorColumn, 11);
}

TEST_F(WrapTest, LastLineOfATaglineOpensANewLine) {
  Show({{"first", kFull}, {"other"}}, 80, 8);
  editor().InsertMode = true;
  TypeCharacter(*program, 'X');
  EXPECT_EQ(Text(8), kFull.substr(0, 70));
  EXPECT_EQ(Text(9), "0123456789X ");
  EXPECT_EQ(editor().area.CursorRow, 9);
  EXPECT_EQ(editor().area.CursorColumn, 12);
  EXPECT_EQ(HeaderLineCount(Area(6)), 3) << "the header row shows the new size";
  EXPECT_TRUE(IsHeaderRow(Area(10)));
  EXPECT_EQ(HeaderRecordNo(Area(10)), 1);
  // The new line is in the window; the next tagline is one line further on.
  EXPECT_EQ(Slot(2).LineCount, 3);
  EXPECT_EQ(Slot(2).LineNo, 3);
  EXPECT_EQ(Slot(3).FirstLine - Slot(3).LoadedFirstLine, 1);
  EXPECT_EQ(Row(9), "0123456789X");
}

TEST_F(WrapTest, NextLineWithoutRoomGetsANewLineInFront) {
  const std::string next = Repeat("x", 70);  // 70 + 11 moving positions would pass 80
  Show({{kFull, next}}, 1, 7);
  editor().InsertMode = true;
  TypeCharacter(*program, 'X');
  EXPECT_EQ(Text(7), "X" + kFull.substr(0, 69));
  EXPECT_EQ(Text(8), "0123456789 ");
  EXPECT_EQ(Text(9), next);
  EXPECT_EQ(editor().area.CursorColumn, 2);
  EXPECT_EQ(editor().area.CursorRow, 7);
  EXPECT_EQ(Slot(0).LineCount, 3);
}

TEST_F(WrapTest, RowWhoseOnlyBlankIsInColumn1MovesAllButIt) {
  const std::string row = " " + std::string(79, 'x');
  Show({{row}, {"other"}}, 40, 7);
  editor().InsertMode = true;
  TypeCharacter(*program, 'X');
  EXPECT_EQ(Text(7), " ");
  EXPECT_EQ(Text(8), std::string(38, 'x') + "X" + std::string(41, 'x'));
  EXPECT_EQ(Area(8).length, 80);
  EXPECT_EQ(editor().area.CursorRow, 8);
  EXPECT_EQ(editor().area.CursorColumn, 40);
}

TEST_F(WrapTest, RowWithoutABlankIsRefused) {
  const std::string solid(80, 'z');
  Show({{solid, "below"}}, 40, 7);
  editor().InsertMode = true;
  const auto rows = editor().area.ScreenLines;
  TypeCharacter(*program, 'X');
  EXPECT_EQ(Tones(), 1);
  EXPECT_EQ(console.Tones()[0].hertz, 150);
  EXPECT_EQ(editor().area.ScreenLines, rows);
  EXPECT_EQ(editor().area.CursorColumn, 40);
  EXPECT_FALSE(editor().LineDirty);
  EXPECT_EQ(Row(7), solid);
  EXPECT_EQ(Row(25), "") << "the refusal's empty line does not scroll the screen";
}

// The cursor row is the last row shown and the tagline goes on below the editing area.
class WrapAtTheBottomTest : public WrapTest {
 protected:
  // Tagline 0 of one line, tagline 1 of 20 lines whose line 14 is the last row shown (row 17,
  // screen row 22) and is full.
  void ShowLongTagline(int column) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 20; ++k) lines.push_back("line " + std::to_string(k));
    lines[13] = kFull;
    Show({{"zero"}, lines}, column, 22);
    ASSERT_EQ(editor().area.LastScreenRow, 17);
    ASSERT_EQ(Text(22), kFull);
  }
};

TEST_F(WrapAtTheBottomTest, NextLineIsBroughtOnTheScreenFirst) {
  ShowLongTagline(30);
  editor().InsertMode = true;
  TypeCharacter(*program, 'X');
  // The display moved on by one tagline: tagline 1 comes first, its line 14 on row 15.
  EXPECT_EQ(program->run.CurrentRecord, 1);
  EXPECT_EQ(HeaderRecordNo(Area(6)), 1);
  EXPECT_EQ(editor().area.CursorRow, 20);
  EXPECT_EQ(editor().area.CursorColumn, 31);
  EXPECT_EQ(Text(20), kFull.substr(0, 29) + "X" + kFull.substr(29, 40));
  EXPECT_EQ(Text(21), "0123456789 line 15");
  EXPECT_EQ(Row(21), "0123456789 line 15");
  EXPECT_EQ(Slot(1).Text.Text(), "line 1") << "the screen was carried into the window";
}

TEST_F(WrapAtTheBottomTest, CursorFollowingTheWordStaysOnTheTypedCharacter) {
  ShowLongTagline(78);
  editor().InsertMode = true;
  TypeCharacter(*program, 'X');
  EXPECT_EQ(editor().area.CursorRow, 21);
  EXPECT_EQ(editor().area.CursorColumn, 9);
  EXPECT_EQ(Text(21), "0123456X789 line 15");
  EXPECT_EQ(Area(editor().area.CursorRow).cells[editor().area.CursorColumn - 2], 'X');
}

TEST_F(WrapAtTheBottomTest, LastLineShownOpensALineAndMovesTheDisplayOn) {
  std::vector<std::string> lines;
  for (int k = 1; k <= 14; ++k) lines.push_back("line " + std::to_string(k));
  lines[13] = kFull;
  Show({{"zero"}, lines, {"after"}}, 80, 22);
  ASSERT_EQ(editor().area.LastScreenRow, 17);
  editor().InsertMode = true;
  TypeCharacter(*program, 'X');
  EXPECT_EQ(program->run.CurrentRecord, 1);
  EXPECT_EQ(Text(editor().area.CursorRow), "0123456789X ");
  EXPECT_EQ(editor().area.CursorAreaRow(), 16)
      << "line 15 of the tagline, under its header on row 1";
  EXPECT_EQ(HeaderLineCount(Area(6)), 15);
}

TEST_F(WrapAtTheBottomTest, NextLineBelowATaglineShownFirstIsBroughtOnTheScreen) {
  // The tagline already comes first and its next line lies below the editing area: the tagline
  // is shown from its second line on, so that line 17 is on the last row it has.
  std::vector<std::string> lines;
  for (int k = 1; k <= 20; ++k) lines.push_back("line " + std::to_string(k));
  lines[15] = kFull;
  Show({lines}, 30, 22);
  ASSERT_EQ(Text(22), kFull);
  ASSERT_EQ(editor().area.LastScreenRow, 17);
  editor().InsertMode = true;
  TypeCharacter(*program, 'X');
  EXPECT_EQ(Tones(), 0);
  EXPECT_EQ(program->run.CurrentRecord, 0);
  EXPECT_EQ(Area(6).shown_from, 2);
  EXPECT_EQ(Text(7), "line 2");
  EXPECT_EQ(editor().area.CursorRow, 21);
  EXPECT_EQ(editor().area.CursorColumn, 31);
  EXPECT_EQ(Text(21), kFull.substr(0, 29) + "X" + kFull.substr(29, 40));
  EXPECT_EQ(Text(22), "0123456789 line 17");
  EXPECT_EQ(Row(22), "0123456789 line 17");
  EXPECT_TRUE(editor().LineDirty);
  // The rows go back to their own lines.
  SyncScreenToWindow(*program);
  EXPECT_EQ(Slot(0).Text.Text(), "line 1");
  EXPECT_EQ(Slot(16).Text.Text(), "0123456789 line 17");
}

TEST_F(WrapAtTheBottomTest, NewLineBelowATaglineShownFirstIsShown) {
  std::vector<std::string> lines;
  for (int k = 1; k <= 16; ++k) lines.push_back("line " + std::to_string(k));
  lines[15] = kFull;
  Show({lines, {"after"}}, 80, 22);
  ASSERT_EQ(Text(22), kFull);
  editor().InsertMode = true;
  TypeCharacter(*program, 'X');
  EXPECT_EQ(Tones(), 0);
  EXPECT_EQ(Slot(0).LineCount, 17);
  EXPECT_EQ(HeaderLineCount(Area(6)), 17);
  EXPECT_EQ(Area(6).shown_from, 2);
  EXPECT_EQ(Text(21), kFull.substr(0, 70));
  EXPECT_EQ(Text(22), "0123456789X ");
  EXPECT_EQ(editor().area.CursorRow, 22);
  EXPECT_EQ(editor().area.CursorColumn, 12);
  EXPECT_EQ(Slot(17).RecordNo, 1);
  EXPECT_EQ(Slot(17).FirstLine - Slot(17).LoadedFirstLine, 1) << "the next tagline moves on";
}

// Typing on in insert mode through column 80, as a user types, then ^K D: no character typed is
// lost and no two words are joined. A blank typed at column 80 ends the row as a line end does;
// a word that would pass column 80 moves to the next line with the letter just typed.
struct TypingOnCase {
  const char* name;
  std::vector<std::string> lines;  // the tagline typed into, after a one-line tagline
  std::string keys;                // after Down, Ins, End
  std::vector<std::string> saved;  // the tagline as ^K D saves it
};

std::string Sentence(int from, int to) {
  std::string text;
  for (int k = from; k <= to; ++k) text += (k < 10 ? " w00" : " w0") + std::to_string(k);
  return text;
}

const TypingOnCase kTypingOnCases[] = {
    // The blank typed at column 80 ends the row; "fgh" starts the next line.
    {"BlankTypedAtColumn80",
     {std::string(73, 'x')},
     " abcde fgh",
     {std::string(73, 'x') + " abcde ", "fgh "}},
    // The same, with the tagline going on below: the blank parts "fgh" from that line's text.
    {"BlankTypedAtColumn80BeforeALine",
     {std::string(73, 'x'), "below"},
     " abcde fgh",
     {std::string(73, 'x') + " abcde ", "fgh below"}},
    // A letter at column 80 takes the blank the row keeps after its end; the next one moves the
    // word on.
    {"WordThroughColumn80",
     {std::string(73, 'x')},
     " abcdefgh",
     {std::string(73, 'x') + " ", "abcdefgh "}},
    // Two blanks at column 80: the second is kept at the start of the next line.
    {"TwoBlanksAtColumn80",
     {std::string(73, 'x')},
     " abcde  fg",
     {std::string(73, 'x') + " abcde ", " fg "}},
    // Typing inside a word pushes its end on to column 80; what is typed next still goes in
    // front of it, and the word moves on whole.
    {"TypingInFrontOfAPushedLetter",
     {std::string(73, 'x') + " of"},
     "<Left>abcde",
     {std::string(73, 'x') + " ", "oabcdef "}},
    // A sentence typed on without pause: every fifth column is a blank, so one falls in column
    // 80 after "w013" and after "w029", and the next word starts the next line each time.
    {"SentenceTypedOn",
     {"Hello world"},
     Sentence(1, 30),
     {"Hello world" + Sentence(1, 13) + " ", "w014" + Sentence(15, 29) + " ", "w030 "}},
};

class TypingOn : public EditorRunTest, public ::testing::WithParamInterface<TypingOnCase> {};

TEST_P(TypingOn, KeepsEveryCharacterAndEveryWordApart) {
  const TypingOnCase& c = GetParam();
  WriteDatabase({{{"first"}}, {c.lines}});
  StartEditor("<Down><Ins><End>");
  Keys(c.keys);
  EXPECT_TRUE(console.Tones().empty());
  Keys("<C-K>d");
  ASSERT_TRUE(Editor(*program).Done);
  EndEditing(*program);
  const std::vector<Tagline> taglines = ReadCompiled().taglines;
  ASSERT_EQ(taglines.size(), 2u);
  EXPECT_EQ(taglines[0].lines, std::vector<std::string>{"first"});
  EXPECT_EQ(taglines[1].lines, c.saved);
}

INSTANTIATE_TEST_SUITE_P(Typing, TypingOn, ::testing::ValuesIn(kTypingOnCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A wrap that opens a line in a tagline reaching the window's last slot, shown below another
// tagline: the window is loaded again from that tagline to give it room, and the wrap goes on
// in it (it once read the tagline back from the screen before the screen was rebuilt, took
// the other tagline for it, refused the key and left the opened line behind).
TEST_F(EditorRunTest, WrapInATaglineThatFillsTheWindowToItsLastSlot) {
  const std::string full = Repeat("abcdefghi ", 69) + " " + "0123456789";
  std::vector<std::string> lines(99, "line");
  lines[0] = full;
  lines[1] = full;  // no room for the moved word: a line is opened for it
  WriteDatabase({{{"zero"}}, {lines}});
  StartEditor("<Down><Ins><End>x");
  EXPECT_TRUE(console.Tones().empty());
  EXPECT_EQ(program->run.CurrentRecord, 1);
  EXPECT_EQ(Area(1), Header(1, 100));
  EXPECT_EQ(Cursor(), std::make_pair(12, 8));
  Keys("<C-K>d");
  EndEditing(*program);
  std::vector<std::string> want = lines;
  want[0] = full.substr(0, 70);
  want.insert(want.begin() + 1, "0123456789x ");
  const std::vector<Tagline> taglines = ReadCompiled().taglines;
  ASSERT_EQ(taglines.size(), 2u);
  EXPECT_EQ(taglines[1].lines, want);
}

}  // namespace
}  // namespace quipster::testing
