#include "editor/commands/line_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/commands/cursor_movement.h"
#include "tests/support/line_editing_fixture.h"

namespace quipster::testing {
namespace {

using Op = void (*)(Program&);

// One key on one row of a two-line tagline: the row's text and length afterwards, the cursor
// and the text pushed.
struct RowCase {
  const char* name;
  Op key;
  std::string line;  // the tagline's second line (screen row 8); its first line is "first"
  int column;
  bool insert;
  std::string after;  // the row's text, exactly its length
  int cursor_column;
  std::string pushed;
};

class RowKeyTest : public WindowInMemoryTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowKeyTest, ChangesTheRowAndPushesTheDeletedText) {
  const RowCase& c = GetParam();
  Show({{"first", c.line}, {"next"}}, c.column, 8);
  editor().InsertMode = c.insert;
  c.key(*program);
  EXPECT_EQ(Text(8), c.after);
  EXPECT_EQ(editor().area.CursorColumn, c.cursor_column);
  EXPECT_EQ(editor().area.CursorRow, 8);
  EXPECT_EQ(Newest(), c.pushed);
  EXPECT_TRUE(editor().LineDirty);
  // Cells after the length stay blank, and the screen shows the row as it now is.
  EXPECT_EQ(std::string(Area(8).cells.begin() + Area(8).length, Area(8).cells.end()),
            std::string(80 - Area(8).length, ' '));
  EXPECT_EQ(Row(8), c.after.substr(0, c.after.find_last_not_of(' ') + 1));
  EXPECT_EQ(Text(7), "first");
}

const RowCase kRowCases[] = {
    {"DelFirstCharacter", DeleteCharacter, "Hello", 1, false, "ello", 1, "H"},
    {"DelAfterTheEnd", DeleteCharacter, "Hello", 6, false, "Hello", 6, " "},
    {"DelLastCharacter", DeleteCharacter, "Hello", 5, true, "Hell", 5, "o"},
    {"DelInColumn80", DeleteCharacter, std::string(79, 'a') + "z", 80, false, std::string(79, 'a'),
     80, "z"},
    {"BackSpaceInsertMode", DeleteLeft, "Hello", 3, true, "Hllo", 2, "e"},
    {"BackSpaceOverwriteMode", DeleteLeft, "Hello", 3, false, "H llo", 2, "e"},
    {"BackSpaceAfterTheEnd", DeleteLeft, "Hello", 8, true, "Hello", 7, " "},
    {"CtrlBackSpace", DeleteToLineStart, "Hello world", 7, false, "world", 1, "Hello "},
    {"CtrlBackSpaceInColumn1", DeleteToLineStart, "Hello world", 1, false, "Hello world", 1, ""},
    {"CtrlBackSpaceAfterTheEnd", DeleteToLineStart, "Hi", 6, false, "", 1, "Hi   "},
    {"AltY", DeleteToLineEnd, "Hello world", 6, false, "Hello ", 6, " world"},
    {"AltYAfterTheEnd", DeleteToLineEnd, "Hello", 8, false, "Hello   ", 8, ""},
    {"AltYInColumn1", DeleteToLineEnd, "Hello", 1, false, " ", 1, "Hello"},
    {"CtrlTFirstWord", DeleteWord, "Hello big world", 1, false, "big world", 1, "Hello "},
    {"CtrlTMiddleOfWord", DeleteWord, "Hello big world", 8, false, "Hello bworld", 8, "ig "},
    {"CtrlTSingleWord", DeleteWord, "Hello", 1, false, "", 1, "Hello "},
    // From blanks, word right runs through the next word to the blank after it.
    {"CtrlTOnBlanks", DeleteWord, "a   b c", 2, false, "ac", 2, "   b "},
    {"CtrlTAfterTheEnd", DeleteWord, "Hi", 5, false, "Hi", 5, std::string(75, ' ')},
    {"CtrlTInColumn80", DeleteWord, std::string(80, 'x'), 80, false, std::string(80, 'x'), 80, ""},
};

INSTANTIATE_TEST_SUITE_P(LineKeys, RowKeyTest, ::testing::ValuesIn(kRowCases),
                         [](const auto& test) { return std::string(test.param.name); });

// BackSpace in column 1: the join with the line above, and where there is nothing to join.
struct JoinCase {
  const char* name;
  std::vector<std::string> lines;  // one tagline; the cursor is on its line `cursor_line`
  int cursor_line;
  std::vector<std::string> after;  // the tagline's rows afterwards
  int cursor_row;
  int cursor_column;
};

class JoinTest : public WindowInMemoryTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(JoinTest, JoinsOrLeavesTheCursorInColumn1) {
  const JoinCase& c = GetParam();
  Show({c.lines, {"after"}}, 1, 6 + c.cursor_line);
  editor().InsertMode = true;
  const std::string before_stack = Newest();
  DeleteLeft(*program);
  for (size_t k = 0; k < c.after.size(); ++k) {
    EXPECT_EQ(Text(7 + static_cast<int>(k)), c.after[k]) << "line " << k + 1;
    EXPECT_EQ(Row(7 + static_cast<int>(k)), c.after[k]) << "screen line " << k + 1;
  }
  EXPECT_EQ(editor().area.CursorRow, c.cursor_row);
  EXPECT_EQ(editor().area.CursorColumn, c.cursor_column);
  EXPECT_TRUE(editor().LineDirty);
  EXPECT_EQ(Newest(), before_stack) << "a join pushes nothing";
  // Joining never removes a line: the header row of the next tagline stays where it was.
  EXPECT_TRUE(IsHeaderRow(Area(7 + static_cast<int>(c.lines.size()))));
}

const JoinCase kJoinCases[] = {
    {"JoinsSecondLine", {"Hello", "world"}, 2, {"Helloworld", ""}, 7, 6},
    {"JoinsThirdLine", {"a", "b c", "d"}, 3, {"a", "b cd", ""}, 8, 4},
    {"JoinsIntoAnEmptyLine", {"", "text"}, 2, {"text", ""}, 7, 1},
    {"JoinOf79Fits",
     {std::string(60, 'a'), std::string(19, 'b')},
     2,
     {std::string(60, 'a') + std::string(19, 'b'), ""},
     7,
     61},
    {"JoinOf80IsRefused",
     {std::string(60, 'a'), std::string(20, 'b')},
     2,
     {std::string(60, 'a'), std::string(20, 'b')},
     8,
     1},
    {"FirstLineJoinsNothing", {"Hello", "world"}, 1, {"Hello", "world"}, 7, 1},
};

INSTANTIATE_TEST_SUITE_P(BackSpace, JoinTest, ::testing::ValuesIn(kJoinCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WindowInMemoryTest, FirstLineBackSpaceRepaintsTheRowAndTheOneBelow) {
  Show({{"Hello", "world"}}, 1, 7);
  // Scribble over both screen lines: the key must paint them again from the editing area.
  screen().WriteAt(1, 7, "xxxxxxxx");
  screen().WriteAt(1, 8, "yyyyyyyy");
  screen().WriteAt(1, 9, "zzzzzzzz");
  DeleteLeft(*program);
  EXPECT_EQ(Row(7), "Hello");
  EXPECT_EQ(Row(8), "world");
  EXPECT_EQ(Row(9), "zzzzzzzz") << "the last row in use is the row below at most";
  EXPECT_EQ(editor().area.CursorColumn, 1);
  EXPECT_TRUE(editor().LineDirty);
}

// ^T deletes exactly what ^F passes over within the line, from every column of rows of every
// kind: words, runs of blanks, a full row, a word up to column 80, an empty row.
TEST_F(WindowInMemoryTest, CtrlTDeletesWhatCtrlFPassesOver) {
  const std::string rows[] = {
      "Hello big world",
      "a  b   c    d",
      "  leading and trailing  ",
      std::string(80, 'w'),
      std::string(70, ' ') + "0123456789",
      std::string(39, 'a') + " " + std::string(40, 'b'),
      "",
  };
  for (const std::string& text : rows) {
    for (int column = 1; column <= kLineCells; ++column) {
      SCOPED_TRACE("row \"" + text + "\" column " + std::to_string(column));
      Show({{text}}, column, 7);
      WordRightInLine(*program);
      ASSERT_EQ(editor().area.CursorRow, 7);
      const int passed = editor().area.CursorColumn - column;
      Show({{text}}, column, 7);
      DeleteWord(*program);
      ASSERT_EQ(static_cast<int>(Newest().size()), passed);
      ASSERT_EQ(editor().area.CursorColumn, column);
      std::string expected = text;
      expected.resize(kLineCells, ' ');
      const auto erased = expected.begin() + (column - 1);
      expected.erase(erased, erased + passed);
      expected.resize(kLineCells, ' ');
      ASSERT_EQ(std::string(Area(7).cells.begin(), Area(7).cells.end()), expected);
    }
  }
}

TEST_F(WindowInMemoryTest, KeysOnARowNotInUseDoNothing) {
  Show({{"only"}}, 1, 9);  // row 9 lies after the last row in use (8)
  const EditLine before = Area(9);
  DeleteCharacter(*program);
  DeleteLeft(*program);
  DeleteToLineEnd(*program);
  DeleteWord(*program);
  Undelete(*program);
  SplitLine(*program, false);
  EXPECT_EQ(Area(9), before);
  EXPECT_FALSE(editor().LineDirty);
  EXPECT_EQ(Newest(), "");
}

TEST_F(WindowInMemoryTest, KeysOnATaglineOutsideTheWindowDoNothing) {
  // A tagline shown on the screen without slots (one too long for the window) takes no edit.
  Show({{"one"}, {"two"}});
  editor().EditWindow[1].LineCount = 0;
  editor().EditWindow[1].FirstLine = 0;
  editor().area.CursorRow = 9;  // "two"
  DeleteCharacter(*program);
  SplitLine(*program, false);
  EXPECT_EQ(Text(9), "two");
  EXPECT_FALSE(editor().LineDirty);
}

// ^U puts back the newest text at the cursor.
struct UndeleteCase {
  const char* name;
  std::string line;
  int column;
  std::string newest;
  std::string after;
  bool popped;
  bool refused;
};

class UndeleteTest : public WindowInMemoryTest,
                     public ::testing::WithParamInterface<UndeleteCase> {};

TEST_P(UndeleteTest, PutsTheNewestTextBack) {
  const UndeleteCase& c = GetParam();
  Show({{c.line}}, c.column, 7);
  PushUndelete(editor(), "older");
  PushUndelete(editor(), c.newest);
  Undelete(*program);
  EXPECT_EQ(Text(7), c.after);
  EXPECT_EQ(Newest(), c.popped ? "older" : c.newest);
  EXPECT_EQ(editor().LineDirty, c.popped);
  EXPECT_EQ(Tones(), c.refused ? 1 : 0);
  EXPECT_EQ(editor().area.CursorColumn, c.column) << "^U leaves the cursor where it was";
  EXPECT_EQ(Row(7), c.after.substr(0, c.after.find_last_not_of(' ') + 1));
}

const UndeleteCase kUndeleteCases[] = {
    {"InTheMiddle", "Hello world", 7, "big ", "Hello big world", true, false},
    {"AtTheStart", "world", 1, "Hello ", "Hello world", true, false},
    {"AfterTheEndTheLengthReachesTheText", "Hi", 6, "there", "Hi   there", true, false},
    {"FillsTo80", std::string(70, 'a'), 71, std::string(10, 'b'),
     std::string(70, 'a') + std::string(10, 'b'), true, false},
    {"PastColumn80IsRefused", std::string(71, 'a'), 72, std::string(10, 'b'), std::string(71, 'a'),
     false, true},
    {"AfterTheEndPast80IsRefused", "Hi", 75, "eight ch", "Hi", false, true},
    {"EmptyNewestDoesNothing", "Hello", 1, "", "Hello", false, false},
    {"Text80DoesNothing", "", 1, std::string(80, 'c'), "", false, false},
};

INSTANTIATE_TEST_SUITE_P(CtrlU, UndeleteTest, ::testing::ValuesIn(kUndeleteCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WindowInMemoryTest, FiftyTwoDeletionsGiveBackTheLast51AndTheOldestAgain) {
  // 52 characters, each deleted by Del at column 1: 0-9, A-Z, a-p.
  std::string text;
  for (int k = 0; k < 52; ++k) text += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop"[k];
  Show({{text}}, 1, 7);
  for (int k = 0; k < 52; ++k) DeleteCharacter(*program);
  EXPECT_EQ(Text(7), "");
  // The texts come back newest first (the 52nd ... the 2nd deleted), then the oldest kept one
  // once more; each goes in at column 1, so the row reads them in reverse.
  std::string put_back;
  for (size_t k = 51; k >= 1; --k) put_back += text[k];
  put_back += text[1];
  for (int k = 0; k < 52; ++k) Undelete(*program);
  EXPECT_EQ(Text(7), std::string(put_back.rbegin(), put_back.rend()));
  EXPECT_EQ(Text(7).find('0'), std::string::npos) << "the first deletion fell off the stack";
}

TEST_F(WindowInMemoryTest, AnEmptyNewestTextHidesTheOlderOnes) {
  Show({{"Hello world"}}, 1, 7);
  DeleteCharacter(*program);    // pushes "H"
  DeleteToLineStart(*program);  // column 1: pushes an empty text
  Undelete(*program);
  EXPECT_EQ(Text(7), "ello world");
  DeleteCharacter(*program);  // a new deletion makes the stack reachable again: pushes "e"
  Undelete(*program);
  Undelete(*program);  // the empty text again: nothing
  EXPECT_EQ(Text(7), "ello world");
}

TEST_F(WindowInMemoryTest, DeletedWordGoesBackAtTheNewPlace) {
  Show({{"Hello big world"}}, 1, 7);
  DeleteWord(*program);
  EXPECT_EQ(Text(7), "big world");
  editor().area.CursorColumn = 5;
  Undelete(*program);
  EXPECT_EQ(Text(7), "big Hello world");
}

// ^N splits the line in the window at once and leaves the cursor where it was.
struct SplitCase {
  const char* name;
  std::string line;
  int column;
  std::string stays;
  std::string moves;
};

class SplitStayTest : public WindowInMemoryTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitStayTest, AddsTheRestAsTheNextLine) {
  const SplitCase& c = GetParam();
  Show({{"above", c.line, "below"}, {"next"}}, c.column, 8);
  SplitLine(*program, false);
  EXPECT_EQ(Text(8), c.stays);
  EXPECT_EQ(Text(9), c.moves);
  EXPECT_EQ(Text(10), "below");
  EXPECT_EQ(HeaderLineCount(Area(6)), 4) << "the header row shows the new size";
  EXPECT_EQ(HeaderRecordNo(Area(11)), 1);
  EXPECT_EQ(editor().area.CursorRow, 8);
  EXPECT_EQ(editor().area.CursorColumn, c.column);
  EXPECT_TRUE(editor().LineDirty);
  EXPECT_EQ(SlotTexts(), (std::vector<std::string>{"above", c.stays, c.moves, "below", "next"}));
  EXPECT_EQ(Slot(4).FirstLine - Slot(4).LoadedFirstLine, 1);
  EXPECT_EQ(Row(9), c.moves.substr(0, c.moves.find_last_not_of(' ') + 1));
}

const SplitCase kSplitCases[] = {
    {"InTheMiddle", "Hello world", 6, "Hello", " world"},
    {"AtColumn1", "Hello", 1, "", "Hello"},
    {"AfterTheEnd", "Hello", 9, "Hello", ""},
    {"AtTheLastCharacter", "Hello", 5, "Hell", "o"},
};

INSTANTIATE_TEST_SUITE_P(CtrlN, SplitStayTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WindowInMemoryTest, SplitOfATaglineOfTheMostLinesIsRefused) {
  Show({std::vector<std::string>(100, "line")}, 3, 7);
  SplitLine(*program, false);
  EXPECT_EQ(Tones(), 1);
  EXPECT_EQ(Text(7), "line");
  EXPECT_EQ(Slot(0).LineCount, 100);
  EXPECT_FALSE(editor().LineDirty);
}

TEST(UndeleteStackTest, PushDropsTheOldestAndPopKeepsIt) {
  EditorState editor;
  for (int k = 0; k < kUndeleteSlots + 1; ++k) PushUndelete(editor, std::to_string(k));
  EXPECT_EQ(editor.UndeleteStack[kUndeleteSlots - 1], "51");
  EXPECT_EQ(editor.UndeleteStack[0], "1") << "text 0 fell off";
  PopUndelete(editor);
  EXPECT_EQ(editor.UndeleteStack[kUndeleteSlots - 1], "50");
  EXPECT_EQ(editor.UndeleteStack[0], "1");
  EXPECT_EQ(editor.UndeleteStack[1], "1");
}

}  // namespace
}  // namespace quipster::testing
