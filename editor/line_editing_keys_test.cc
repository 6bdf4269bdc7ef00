// The editing keys through the editor's key loop, on a database in files: the rows they leave
// and, after ^K D or Esc, the source text and the compiled files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_test_fixture.h"
#include "editor/tagline_editor.h"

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
  EditorState& editor() { return program->editor; }
  std::string Text(int row) { return std::string(program->editor.ScreenLines[row - 5].Text()); }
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
  EXPECT_EQ(editor().CursorRow, 7);
  EXPECT_EQ(editor().CursorColumn, c.column);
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
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditingKeysTest, EnterSplitsTheLineAndGoesToTheNewOne) {
  MakeDatabase({{"Hello world"}, {"other"}});
  Type("<Right><Right><Right><Right><Right><Enter>");
  EXPECT_EQ(Text(7), "Hello");
  EXPECT_EQ(Text(8), " world");
  EXPECT_EQ(HeaderLineCount(editor().ScreenLines[1]), 2);
  EXPECT_EQ(HeaderRecordNo(editor().ScreenLines[4]), 1);
  EXPECT_EQ(editor().CursorRow, 8);
  EXPECT_EQ(editor().CursorColumn, 1);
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
  EXPECT_EQ(HeaderRecordNo(editor().ScreenLines[1]), 2) << "the tagline now comes first";
  EXPECT_EQ(HeaderLineCount(editor().ScreenLines[1]), 99);
  EXPECT_EQ(editor().CursorRow, 7);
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
  ASSERT_EQ(Text(editor().CursorRow), "huge 1");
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
  const int last_row = editor().LastScreenRow + 5;
  ASSERT_EQ(editor().CursorRow, last_row);
  const std::string line = Text(last_row);
  NewProgram();
  MakeDatabase({{"zero"}, lines});
  Type(keys + "<End><Enter>");
  EXPECT_EQ(Text(editor().CursorRow), "");
  EXPECT_EQ(Text(editor().CursorRow - 1), line);
  EXPECT_EQ(editor().CursorColumn, 1);
  EXPECT_LE(editor().CursorRow - 5, editor().LastScreenRow);
}

}  // namespace
}  // namespace quipster::testing
