// The editing keys through the editor's key loop, on a database in files: the rows they leave
// and, after ^K D or Esc, the source text and the compiled files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/tagline_editor.h"
#include "tests/support/editor_test_fixture.h"

namespace quipster::testing {
namespace {

using Taglines = std::vector<std::vector<std::string>>;

class EditingKeysTest : public EditorTest {
 protected:
  static std::vector<Tagline> AsTaglines(const Taglines& taglines) {
    std::vector<Tagline> result;
    for (const auto& lines : taglines) result.push_back({lines});
    return result;
  }
  // The database Test1 as a source text only; the editor compiles it when it starts.
  void MakeDatabase(const Taglines& taglines) {
    NameDatabase();
    WriteSource(AsTaglines(taglines));
  }
  // The source text the export writes for these taglines.
  static std::string Source(const Taglines& taglines) { return SourceText(AsTaglines(taglines)); }
  // Runs the editor on `keys`, which end the editing run.
  void Edit(std::string_view keys) {
    console.AddScript(keys);
    TaglineEditor(*program);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
  // Runs the editor on `keys` and stops it where they end, to look at the screen.
  void Type(std::string_view keys) {
    console.AddScript(keys);
    EXPECT_THROW(TaglineEditor(*program), ScriptExhausted);
  }
  EditorState& editor() { return Editor(*program); }
  std::string Text(int row) {
    return std::string(Editor(*program).area.ScreenLines[row - 5].Text());
  }
  int Tones() { return static_cast<int>(console.Tones().size()); }
};

// Each editing key reaches its command: the first line afterwards.
struct KeyCase {
  const char* name;
  const char* keys;
  std::string line;  // screen row 7, exactly its length
  int column;
  std::string next = "second";  // screen row 8
};

class EditingKeyDispatchTest : public EditingKeysTest,
                               public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EditingKeyDispatchTest, ChangesTheFirstLine) {
  const KeyCase& c = GetParam();
  MakeDatabase({{"Hello big world", "second"}, {"other"}});
  Type(c.keys);
  EXPECT_EQ(Text(7), c.line);
  EXPECT_EQ(editor().area.CursorRow, 7);
  EXPECT_EQ(editor().area.CursorColumn, c.column);
  EXPECT_EQ(Row(7), c.line.substr(0, c.line.find_last_not_of(' ') + 1));
  EXPECT_EQ(Text(8), c.next);
}

const KeyCase kKeyCases[] = {
    {"Del", "<Del>", "ello big world", 1},
    {"CtrlG", "<C-G>", "ello big world", 1},
    {"BackSpace", "<End><BS>", "Hello big worl ", 15},
    {"BackSpaceInsertMode", "<Ins><End><BS>", "Hello big worl", 15},
    {"CtrlBackSpace", "<Right><Right><C-BS>", "llo big world", 1},
    {"AltY", "<Right><A-Y>", "H ", 2},
    {"CtrlDel", "<Right><C-Del>", "H ", 2},
    {"CtrlT", "<C-T>", "big world", 1},
    {"CtrlU", "<Del><Right><C-U>", "eHllo big world", 2},
    {"Overwrite", "xy", "xyllo big world", 3},
    {"InsertWithIns", "<Ins>xy", "xyHello big world", 3},
    {"InsertWithCtrlV", "<C-V>xy", "xyHello big world", 3},
    {"CtrlN", "<Right><Right><C-N>", "He", 3, "llo big world"},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditingKeyDispatchTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(EditingKeysTest, EnterSplitsTheLineAndGoesToTheNewOne) {
  MakeDatabase({{"Hello world"}, {"other"}});
  Type("<Right><Right><Right><Right><Right><Enter>");
  EXPECT_EQ(Text(7), "Hello");
  EXPECT_EQ(Text(8), " world");
  EXPECT_EQ(HeaderLineCount(editor().area.ScreenLines[1]), 2);
  EXPECT_EQ(HeaderRecordNo(editor().area.ScreenLines[4]), 1);
  EXPECT_EQ(editor().area.CursorRow, 8);
  EXPECT_EQ(editor().area.CursorColumn, 1);
  EXPECT_EQ(Row(8), " world");
}

TEST_F(EditingKeysTest, SplitsReachTheSourceTextWithCtrlKD) {
  MakeDatabase({{"one two three"}, {"middle"}, {"last one"}});
  // ^N twice on the first tagline (the shift builds up unflushed), Enter after the end of the
  // third tagline's line.
  Edit("<Right><Right><Right><Right><C-N><C-N><Down><Down><Down><Down><End><Enter>x<C-K>D");
  EXPECT_EQ(scratch.ReadFile("Test1.txt"),
            Source({{"one ", "", "two three"}, {"middle"}, {"last one", "x"}}));
}

TEST_F(EditingKeysTest, EscDropsASplit) {
  MakeDatabase({{"Hello world"}, {"other"}});
  const std::string source = scratch.ReadFile("Test1.txt");
  Edit("<Esc>");  // the first run compiles
  const std::string lines = scratch.ReadFile("Test1.dta");
  const std::string index = scratch.ReadFile("Test1.idx");
  NewProgram();
  MakeDatabase({{"Hello world"}, {"other"}});
  Edit("<Right><Enter><Esc>");
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), source);
  EXPECT_EQ(scratch.ReadFile("Test1.dta"), lines);
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), index);
}

TEST_F(EditingKeysTest, JoinKeepsAnEmptyLineAndRefusalKeepsBoth) {
  MakeDatabase({{"Hello", "world"}, {std::string(60, 'a'), std::string(20, 'b')}});
  Edit("<Down><BS><Down><Down><Down><Home><BS><C-K>D");
  EXPECT_EQ(scratch.ReadFile("Test1.txt"),
            Source({{"Helloworld", ""}, {std::string(60, 'a'), std::string(20, 'b')}}));
}

TEST_F(EditingKeysTest, WrapOpeningALineReachesTheSourceText) {
  const std::string full = std::string(69, 'a') + " " + "0123456789";
  MakeDatabase({{full}, {"other"}});
  Edit("<Ins><End>XY<C-K>D");
  EXPECT_EQ(scratch.ReadFile("Test1.txt"),
            Source({{std::string(69, 'a') + " ", "0123456789XY "}, {"other"}}));
}

TEST_F(EditingKeysTest, TaglineReachingTheLastSlotIsLoadedAgainFromItsStart) {
  std::vector<std::string> long_one;
  for (int k = 1; k <= 98; ++k) long_one.push_back("line " + std::to_string(k));
  MakeDatabase({{"a"}, {"b"}, long_one, {"after"}});
  // Down twice: the first line of the 98-line tagline, whose last line is in slot 99.
  Type("<Down><Down><C-N>");
  EXPECT_EQ(program->run.CurrentRecord, 2);
  EXPECT_EQ(HeaderRecordNo(editor().area.ScreenLines[1]), 2) << "the tagline now comes first";
  EXPECT_EQ(HeaderLineCount(editor().area.ScreenLines[1]), 99);
  EXPECT_EQ(editor().area.CursorRow, 7);
  EXPECT_EQ(Text(7), "");
  EXPECT_EQ(Text(8), "line 1");
  EXPECT_EQ(editor().EditWindow[0].RecordNo, 2);

  NewProgram();
  MakeDatabase({{"a"}, {"b"}, long_one, {"after"}});
  Edit("<Down><Down><C-N><C-K>D");
  std::vector<std::string> grown = long_one;
  grown.insert(grown.begin(), "");
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), Source({{"a"}, {"b"}, grown, {"after"}}));
}

TEST_F(EditingKeysTest, FullWindowKeepsTheTaglineThatLeavesIt) {
  std::vector<std::string> filler;
  for (int k = 1; k <= 97; ++k) filler.push_back("fill " + std::to_string(k));
  // 1 + 1 + 97 + 1 lines: the window is full and "last" holds slot 99.
  MakeDatabase({{"a"}, {"x"}, filler, {"last"}});
  Edit("<Down><End><Enter>y<C-K>D");
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), Source({{"a"}, {"x", "y"}, filler, {"last"}}));
}

TEST_F(EditingKeysTest, FullWindowKeepsAnEditOfTheTaglineThatLeavesIt) {
  std::vector<std::string> filler;
  for (int k = 1; k <= 16; ++k) filler.push_back("fill " + std::to_string(k));
  Taglines taglines = {{"a"}, {"x"}};
  for (int t = 0; t < 6; ++t) taglines.push_back(filler);  // 2 + 96 lines
  taglines.push_back({"b", "c"});                          // slots 98 and 99
  MakeDatabase(taglines);
  // Page on until the last tagline is on the screen, change it, then split "x" with ^N.
  Edit("<C-End><Home>Z<C-Home><Down><End><C-N><C-K>D");
  Taglines expected = taglines;
  expected[1] = {"x", ""};
  expected.back() = {"b", "Z"};
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), Source(expected));
}

TEST_F(EditingKeysTest, RowsOfATaglineTooLongForTheWindowTakeNoEdit) {
  std::vector<std::string> huge;
  for (int k = 1; k <= 150; ++k) huge.push_back("huge " + std::to_string(k));
  // The long tagline is all the editing area shows, so the cursor stands on its rows.
  MakeDatabase({huge});
  const std::string source = scratch.ReadFile("Test1.txt");
  Type("");
  ASSERT_EQ(Text(editor().area.CursorRow), "huge 1");
  NewProgram();
  MakeDatabase({huge});
  Edit("Q<Ins>Q<Del><C-G><BS><C-BS><A-Y><C-Del><C-T><C-U><Enter><C-N><End>xyz<C-K>D");
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), source);
  EXPECT_FALSE(editor().EditsMade);
}

TEST_F(EditingKeysTest, TaglineOfTheMostLinesRefusesAnotherLine) {
  std::vector<std::string> hundred(100, "full");
  MakeDatabase({hundred, {"after"}});
  const std::string source = scratch.ReadFile("Test1.txt");
  Edit("<End><Enter><C-N><C-K>D");
  EXPECT_EQ(Tones(), 2);
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), source);
}

TEST_F(EditingKeysTest, EnterOnTheLastRowShownMovesTheDisplayOn) {
  std::vector<std::string> lines;
  for (int k = 1; k <= 30; ++k) lines.push_back("line " + std::to_string(k));
  MakeDatabase({{"zero"}, lines});
  // Down until the cursor stands on the last row shown, then split there.
  std::string keys;
  for (int k = 0; k < 14; ++k) keys += "<Down>";
  Type(keys);
  const int last_row = editor().area.LastScreenRow + 5;
  ASSERT_EQ(editor().area.CursorRow, last_row);
  const std::string line = Text(last_row);
  NewProgram();
  MakeDatabase({{"zero"}, lines});
  Type(keys + "<End><Enter>");
  EXPECT_EQ(Text(editor().area.CursorRow), "");
  EXPECT_EQ(Text(editor().area.CursorRow - 1), line);
  EXPECT_EQ(editor().area.CursorColumn, 1);
  EXPECT_LE(editor().area.CursorRow - 5, editor().area.LastScreenRow);
}

// Enter, and typing that wraps, on the last line a tagline shown first has rows for (line 16):
// the cursor goes on to the new line, which the display brings on by showing the tagline from a
// later line on; the typing goes into the new line and ^K D keeps both.
struct BelowTheRowsCase {
  const char* name;
  std::vector<std::string> lines;  // the first tagline, with "after" behind it
  const char* keys;                // from the start of the editor, before ^K D
  std::vector<std::string> saved;  // the first tagline as ^K D saves it
  std::string cursor_line;         // what the cursor row then shows
  int cursor_column;
};

std::vector<std::string> Numbered(int n,
                                  const std::vector<std::pair<int, std::string>>& changed = {}) {
  std::vector<std::string> lines;
  for (int k = 1; k <= n; ++k) lines.push_back("line " + std::to_string(k));
  for (auto& [k, text] : changed) lines[static_cast<size_t>(k - 1)] = text;
  return lines;
}
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const std::string kWrapped = std::string(69, 'w') + " 0123456789";

const BelowTheRowsCase kBelowTheRowsCases[] = {
    {"EnterAtTheEnd", Numbered(16), "<C-Q>x<End><Enter>new", Joined(Numbered(16), {"new"}), "new",
     4},
    {"EnterInTheLine", Numbered(16), "<C-Q>x<End><Left><Enter>new",
     Joined(Numbered(15), {"line 1", "new"}), "new", 4},
    {"EnterTwice", Numbered(16), "<C-Q>x<End><Enter>one<Enter>two",
     Joined(Numbered(16), {"one", "two"}), "two", 4},
    // Up at the top of a tagline shown from a later line on brings its line above back.
    {"EnterThenUpToTheFirstLine", Numbered(16), "<C-Q>x<End><Enter><C-Q>e<Up>first ",
     Joined(Numbered(16, {{1, "first "}}), {""}), "first ", 7},
    // BackSpace there joins the top row to the line above it, which comes back on the screen.
    {"EnterThenBackSpaceAtTheTop", Numbered(16), "<C-Q>x<End><Enter><C-Q>e<BS>",
     Joined(Numbered(16, {{1, "line 1line 2"}, {2, ""}}), {""}), "line 1line 2", 7},
    {"WrapAtColumn80", Numbered(16, {{16, kWrapped}}), "<C-Q>x<Ins><End>x",
     Joined(Numbered(15), {std::string(69, 'w') + " ", "0123456789x "}), "0123456789x ", 12},
    {"BlankAtColumn80", Numbered(16, {{16, std::string(79, 'w')}}), "<C-Q>x<Ins><End>  x",
     Joined(Numbered(15), {std::string(79, 'w') + " ", " x "}), " x ", 3},
};

class BelowTheRowsTest : public EditingKeysTest,
                         public ::testing::WithParamInterface<BelowTheRowsCase> {};

TEST_P(BelowTheRowsTest, CursorGoesOntoTheNewLineAndTheDisplayShowsIt) {
  const BelowTheRowsCase& c = GetParam();
  MakeDatabase({c.lines, {"after"}});
  Type(c.keys);
  EXPECT_EQ(Tones(), 0);
  EXPECT_EQ(Text(editor().area.CursorRow), c.cursor_line);
  EXPECT_EQ(editor().area.CursorColumn, c.cursor_column);
  EXPECT_EQ(HeaderLineCount(editor().area.ScreenLines[1]), static_cast<int32_t>(c.saved.size()));
  EXPECT_EQ(program->run.CurrentRecord, 0);
  NewProgram();
  MakeDatabase({c.lines, {"after"}});
  Edit(std::string(c.keys) + "<C-K>D");
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), Source({c.saved, {"after"}}));
}

// A tagline shown from a later line on that fills the window up to its last slot: a line added
// to it loads the window again from it, and the cursor stays on its line.
TEST_F(EditingKeysTest, SplitInATaglineShownFromALaterLineThatFillsTheWindow) {
  MakeDatabase({{"zero"}, Numbered(98)});
  const char* keys = "<C-Z><C-Q>x<End><Enter><C-N>kept";
  Type(keys);
  EXPECT_EQ(Tones(), 0);
  EXPECT_EQ(Text(editor().area.CursorRow), "kept");
  NewProgram();
  MakeDatabase({{"zero"}, Numbered(98)});
  Edit(std::string(keys) + "<C-K>D");
  std::vector<std::string> saved = Numbered(98);
  saved.insert(saved.begin() + 16, {"kept", ""});
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), Source({{"zero"}, saved}));
}

INSTANTIATE_TEST_SUITE_P(Cases, BelowTheRowsTest, ::testing::ValuesIn(kBelowTheRowsCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quipster::testing
