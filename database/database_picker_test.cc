#include "database/database_picker.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

std::string Entry(int i) { return (i < 10 ? "DB0" : "DB") + std::to_string(i); }

class DatabasePickerTest : public ProgramTest {
 protected:
  // A relative directory keeps the names short whatever the scratch directory is called.
  DatabasePickerTest() { program->run.DatabaseName = ".\\Test1"; }

  void MakeIndexFiles(int n) {
    for (int i = 0; i < n; ++i) scratch.WriteFile(Entry(i) + ".IDX", "");
  }
  std::string Dir() { return ".\\"; }

  // Picks with the keys given; the script runs out while the picker waits for its next key,
  // which leaves the screen as the user sees it.
  void PickUntilWaiting(std::string_view keys) {
    console.AddScript(keys);
    EXPECT_THROW(PickDatabase(*program, "Source DataBase:", 15), ScriptExhausted);
  }
  std::string Pick(std::string_view keys) {
    console.AddScript(keys);
    PickDatabase(*program, "Source DataBase:", 15);
    return program->run.DatabaseName.str();
  }

  // The 11 list rows as shown, and as they should be for a window and a selection.
  std::vector<std::string> ShownWindow() {
    std::vector<std::string> rows;
    for (int row = 10; row <= 20; ++row) rows.push_back(screen().Row(row, false).substr(59, 10));
    return rows;
  }
  static std::vector<std::string> Window(int top, int selection, int count) {
    std::vector<std::string> rows;
    for (int i = top; i < top + 11; ++i) {
      std::string name = i < count ? Entry(i) : "";
      std::string field = std::string(8 - name.size(), ' ') + name;
      rows.push_back(i == selection ? "[" + field + "]" : " " + field + " ");
    }
    return rows;
  }
  std::string NameField() { return screen().Row(15, false).substr(32, 8); }
  int Beeps() {
    int n = 0;
    for (const RecordedTone& tone : console.Tones()) {
      EXPECT_EQ(tone.hertz, 200);
      EXPECT_EQ(tone.duration_ms, 50);
      ++n;
    }
    return n;
  }
};

TEST_F(DatabasePickerTest, ShowsTheLabelTheListAndTheFirstName) {
  MakeIndexFiles(3);
  scratch.WriteFile("notes.txt", "");
  scratch.WriteFile("lower.idx", "");  // the pattern matches without regard to case
  PickUntilWaiting("");
  EXPECT_EQ(Row(14), "              Source DataBase:");
  EXPECT_EQ(ShownWindow(),
            (std::vector<std::string>{"[    DB00]", "     DB01 ", "     DB02 ", "    lower ",
                                      "          ", "          ", "          ", "          ",
                                      "          ", "          ", "          "}));
  EXPECT_EQ(NameField(), "    DB00");
}

struct WindowCase {
  int files;
  const char* keys;
  int top;
  int selection;
};

class PickerWindow : public DatabasePickerTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(PickerWindow, MovesTheHighlightAndTheWindow) {
  const WindowCase& c = GetParam();
  MakeIndexFiles(c.files);
  PickUntilWaiting(c.keys);
  int listed = std::min(c.files, 51);
  EXPECT_EQ(ShownWindow(), Window(c.top, c.selection, listed)) << c.keys;
  EXPECT_EQ(NameField(), "    " + Entry(c.selection));
  EXPECT_EQ(Beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PickerWindow,
    ::testing::Values(WindowCase{3, "<Down><Down>", 0, 2},
                      WindowCase{3, "<Down><Down><Down>", 0, 2}, WindowCase{3, "<PgDn>", 0, 2},
                      WindowCase{3, "<Down><Up><Up>", 0, 0}, WindowCase{3, "<PgDn><PgUp>", 0, 0},
                      // Down from entry 10 scrolls by one.
                      WindowCase{30, "<PgDn><Down><Down>", 0, 10},
                      WindowCase{30, "<PgDn><Down><Down><Down>", 1, 11},
                      WindowCase{30, "<PgDn>", 0, 8}, WindowCase{30, "<PgDn><PgDn>", 6, 16},
                      WindowCase{30, "<PgDn><PgDn><PgUp>", 6, 8},
                      WindowCase{30, "<PgDn><PgDn><PgUp><Up><Up>", 6, 6},
                      WindowCase{30, "<PgDn><PgDn><PgUp><Up><Up><Up>", 5, 5},
                      WindowCase{30, "<PgDn><PgDn><PgDn><PgDn>", 19, 29},
                      // Only the first 51 are listed.
                      WindowCase{60, "<PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn>", 40, 50},
                      WindowCase{60, "<PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><Down>", 40, 50}));

TEST_F(DatabasePickerTest, TheFieldShowsTheTypedNameRightAligned) {
  MakeIndexFiles(1);
  const std::pair<const char*, const char*> cases[] = {
      {"<BS><BS><BS><BS>Five_", "   Five_"},
      {"<BS><BS><BS><BS>Five_abc", "Five_abc"},
      {"<BS><BS><BS><BS>Five_abcd", "Five_abc"},
      {"<BS><BS>", "      DB"},
  };
  for (const auto& [keys, shown] : cases) {
    PickUntilWaiting(keys);
    EXPECT_EQ(NameField(), shown) << keys;
  }
  EXPECT_EQ(Beeps(), 1);
}

struct TypingCase {
  const char* keys;
  const char* result;  // after DatabaseDir
  int beeps;
};

class PickerTyping : public DatabasePickerTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(PickerTyping, GivesTheName) {
  MakeIndexFiles(2);
  EXPECT_EQ(Pick(GetParam().keys), Dir() + GetParam().result) << GetParam().keys;
  EXPECT_EQ(Beeps(), GetParam().beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PickerTyping,
    ::testing::Values(
        // The highlighted entry, and one typed on after it.
        TypingCase{"<Enter>", "DB00", 0}, TypingCase{"<Down><Enter>", "DB01", 0},
        TypingCase{"X<Enter>", "DB00X", 0},
        // Five characters, three more fill the field, the ninth beeps.
        TypingCase{"<BS><BS><BS><BS>abcde123<Enter>", "abcde123", 0},
        TypingCase{"<BS><BS><BS><BS>abcde1234<Enter>", "abcde123", 1},
        // Eight Backspaces empty it, the ninth beeps; the empty field gives the directory.
        TypingCase{"<BS><BS><BS><BS>abcd<BS><BS><BS><BS><BS><BS><BS><BS><BS><Enter>", "", 5},
        // Typed characters keep their case; all the allowed kinds are taken.
        TypingCase{"<BS><BS><BS><BS> !)9Z_`z<Enter>", " !)9Z_`z", 0},
        // Other characters and extended keys do nothing.
        TypingCase{"*.:/\\<Tab><Left><Home><Enter>", "DB00", 0},
        // A movement key replaces what was typed by the highlighted entry.
        TypingCase{"<BS>Q<Down><Enter>", "DB01", 0},
        // Typing does not move the highlight.
        TypingCase{"<BS><BS><BS><BS>new<Down><Enter>", "DB01", 0},
        // A typed name need not exist.
        TypingCase{"<BS><BS><BS><BS>Nowhere<Enter>", "Nowhere", 0}));

TEST_F(DatabasePickerTest, CurrentDir) {
  // A database name without a directory lists the current directory and names the result in it.
  program->run.DatabaseName = "Test1";
  MakeIndexFiles(2);
  EXPECT_EQ(Pick("<Down><Enter>"), scratch.DosPath() + "\\DB01");
}

TEST_F(DatabasePickerTest, EscGivesTheEmptyNameWhateverWasTypedOrHighlighted) {
  MakeIndexFiles(3);
  EXPECT_EQ(Pick("<Down>abc<Esc>"), "");
  EXPECT_EQ(Pick("<Esc>"), "");
}

TEST_F(DatabasePickerTest, AnEmptyDirectoryGivesAnEmptyList) {
  PickUntilWaiting("<Down><PgDn><Up>");
  EXPECT_EQ(ShownWindow(), Window(0, 0, 0));
  EXPECT_EQ(NameField(), "        ");
  // Enter on the empty field names the directory alone, which splits to "Quipster".
  EXPECT_EQ(Pick("<Enter>"), Dir());
}

// The listing names the host's own files, whose base names may be longer than 8 characters.
// The list shows the first 8; choosing one names the whole file.
TEST_F(DatabasePickerTest, ALongNameIsShownCutAndChosenWhole) {
  scratch.WriteFile("Aphorisms.IDX", "");
  scratch.WriteFile("B.IDX", "");
  PickUntilWaiting("");
  EXPECT_EQ(ShownWindow()[0], "[Aphorism]");
  EXPECT_EQ(NameField(), "Aphorism");
  EXPECT_EQ(Pick("<Enter>"), Dir() + "Aphorisms");
  // A character cannot be added; Backspace takes away the last one shown.
  EXPECT_EQ(Pick("x<BS><Enter>"), Dir() + "Aphoris");
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(DatabasePickerTest, ADeepDirectoryGivesTheWholeName) {
  // The directory leaves no room for the name in the 80 characters a typed database name may
  // hold: the name is given whole all the same, since a cut one would name another file.
  std::string deep = std::string(38, 'd') + "/" + std::string(38, 'e');
  std::filesystem::create_directories(scratch.path() / deep);
  program->run.DatabaseName = std::string(38, 'd') + "\\" + std::string(38, 'e') + "\\T";
  scratch.WriteFile(deep + "/Deep.IDX", "");
  console.AddScript("<Enter>");
  PickDatabase(*program, "Source DataBase:", 15);
  EXPECT_EQ(program->run.DatabaseName,
            std::string(38, 'd') + "\\" + std::string(38, 'e') + "\\Deep");
  EXPECT_EQ(Beeps(), 0);
}

}  // namespace
}  // namespace quipster::testing
