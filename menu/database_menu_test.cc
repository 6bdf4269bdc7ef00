#include "menu/database_menu.h"

#include <gtest/gtest.h>

#include "database/database_names.h"
#include "editor/editor_state.h"
#include "menu/menu_screens.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

const std::string kItems[4][2] = {
    {"                   ***   Edit/View the current DBase   **",
     "                   *** < Edit/View the current DBase > **"},
    {"                   ***   Change the current Database   **",
     "                   *** < Change the current Database > **"},
    {"                   ***   Compute statistical info.     **",
     "                   *** < Compute statistical info.   > **"},
    {"                   ***   Merge separate DataBases      **",
     "                   *** < Merge separate DataBases    > **"},
};
const std::string kMarkerLine = "                   *******                        *******";

class DatabaseMenuTest : public ProgramTest {
 protected:
  DatabaseMenuTest() { program->run.DatabaseName = "C:\\TAGS\\Test1"; }

  // Runs the menu until the key script runs out, which happens while it waits for a key, so
  // the screen shows the menu as it waits.
  void RunUntilWaiting(std::string_view script) {
    console.AddScript(script);
    EXPECT_THROW(RunDatabaseMenu(*program), ScriptExhausted);
  }

  // The one highlighted item, 0 when none or more than one is.
  int Highlighted() {
    int found = 0;
    for (int item = 1; item <= 4; ++item) {
      std::string row = this->Row(13 + item);
      if (row == kItems[item - 1][1]) {
        if (found != 0) return 0;
        found = item;
      } else if (row != kItems[item - 1][0]) {
        return 0;
      }
    }
    return found;
  }
};

struct SelectionCase {
  const char* keys;
  int highlighted;
};

class MenuSelection : public DatabaseMenuTest,
                      public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(MenuSelection, HighlightsTheItem) {
  RunUntilWaiting(GetParam().keys);
  EXPECT_EQ(Highlighted(), GetParam().highlighted) << GetParam().keys;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuSelection,
    ::testing::Values(SelectionCase{"", 1}, SelectionCase{"<Up>", 1}, SelectionCase{"<Down>", 2},
                      SelectionCase{"<Down><Down>", 3}, SelectionCase{"<Down><Down><Down>", 4},
                      SelectionCase{"<Down><Down><Down><Down>", 4},
                      // Up from 4 or 3 lands on 2.
                      SelectionCase{"<Down><Down><Down><Up>", 2},
                      SelectionCase{"<Down><Down><Up>", 2}, SelectionCase{"<Down><Up>", 1},
                      SelectionCase{"<Down><Down><Down><Up><Up>", 1},
                      // Other keys do nothing.
                      SelectionCase{"<Down><Left><PgDn>x<Tab>", 2}));

TEST_F(DatabaseMenuTest, ShowsTitleFrameAndItems) {
  RunUntilWaiting("");
  EXPECT_EQ(Row(1), "Quipster Version 1.04");
  std::string slashes = Row(2);
  ASSERT_EQ(slashes.size(), 79u);
  EXPECT_EQ(slashes.substr(0, 4), "\\/\\/");
  EXPECT_EQ(slashes.back(), '\\');
  std::string reverse = Row(4);
  ASSERT_EQ(reverse.size(), 79u);
  EXPECT_EQ(reverse.substr(0, 4), "/\\/\\");
  EXPECT_EQ(reverse.back(), '/');
  EXPECT_EQ(slashes.find("//"), std::string::npos);
  EXPECT_EQ(reverse.find("\\\\"), std::string::npos);
  // The base name right-aligned in 8, the path from column 49.
  EXPECT_EQ(Row(3), "Current Database:    Test1        Current Path: C:\\TAGS\\");
  EXPECT_EQ(Row(3).find("C:\\TAGS"), 48u);

  const std::string stars = "                   " + std::string(38, '*');
  EXPECT_EQ(Row(10), stars);
  EXPECT_EQ(Row(11), "                   ****** Quipster Database System ******");
  EXPECT_EQ(Row(12), stars);
  EXPECT_EQ(Row(13), "                   ***                                 **");
  EXPECT_EQ(Highlighted(), 1);
  EXPECT_EQ(Row(18), "                   ***                                 **");
  EXPECT_EQ(Row(19), stars);
  EXPECT_EQ(Row(20), kMarkerLine);
  EXPECT_EQ(Row(21), stars);
  EXPECT_EQ(Row(22), "");
  EXPECT_EQ(Row(23), "                   <CR> to execute a selection");
  EXPECT_EQ(Row(24), "                    ESC to exit database system");
  for (int row : {5, 6, 7, 8, 9, 25}) EXPECT_EQ(Row(row), "") << row;
}

TEST_F(DatabaseMenuTest, TitleShowsAnEightLetterNameWholeAndALongPathRunsOnIntoRowFour) {
  program->run.DatabaseName = "C:\\QUIPSTER\\TAGLINES\\COLLECTED\\BY_TOPIC\\COOKIES8";
  RunUntilWaiting("");
  EXPECT_EQ(Row(3),
            "Current Database: COOKIES8        Current Path: C:\\QUIPSTER\\TAGLINES\\COLLECTED\\B");
  // Row 3 is written last, so the rest of the path stands at the start of row 4.
  EXPECT_EQ(Row(4).substr(0, 10), "Y_TOPIC\\/\\");
  EXPECT_EQ(Row(4).size(), 79u);
}

struct MarkerCase {
  int idle_tests;
  int column;  // 0: no marker shown
  uint8_t character;
};

class MenuMarker : public DatabaseMenuTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MenuMarker, StepsOneColumnPerThousandTests) {
  RunUntilWaiting("<Idle " + std::to_string(GetParam().idle_tests) + ">");
  std::string expected = kMarkerLine;
  if (GetParam().column > 0) {
    expected[static_cast<size_t>(GetParam().column - 1)] = static_cast<char>(GetParam().character);
  }
  EXPECT_EQ(Row(20), expected);
  EXPECT_EQ(screen().CursorColumn(), 58);
  EXPECT_EQ(screen().CursorRow(), 21);
}

INSTANTIATE_TEST_SUITE_P(IdleTests, MenuMarker,
                         ::testing::Values(MarkerCase{1, 0, 0}, MarkerCase{999, 0, 0},
                                           MarkerCase{1000, 27, '>'}, MarkerCase{1999, 27, '>'},
                                           MarkerCase{5000, 31, '>'}, MarkerCase{24000, 50, '>'},
                                           // The sweep ends after 24000; the next starts at 27.
                                           MarkerCase{25000, 50, '>'}, MarkerCase{25001, 27, 175},
                                           MarkerCase{2 * 24001 + 1000, 27, 247},
                                           MarkerCase{3 * 24001 + 1000, 27, 148},
                                           MarkerCase{4 * 24001 + 1000, 27, 238},
                                           MarkerCase{5 * 24001 + 3000, 29, 26},
                                           MarkerCase{6 * 24001 + 1000, 27, '>'}));

TEST_F(DatabaseMenuTest, MarkerCountsOnAcrossKeys) {
  RunUntilWaiting("<Idle 600><Down><Idle 1400>");
  std::string expected = kMarkerLine;
  expected[27] = '>';  // 2000 tests in all: column 28
  EXPECT_EQ(Row(20), expected);
  EXPECT_EQ(Highlighted(), 2);
}

// Keys typed while an item runs are thrown away: the Esc after Enter would otherwise leave the
// menu, and the menu would return instead of waiting for another key.
TEST_F(DatabaseMenuTest, EnterRunsTheItemThenDiscardsWaitingKeys) {
  program->run.DatabaseName = "Test1";
  WriteUseCounts(files, "Test1", {2, 5});
  NameDatabaseFiles(*program);
  // Esc ends the editor (item 1) and the key after the report (item 3); the x is thrown away.
  for (const char* keys :
       {"<Enter><Esc>x", "<Down><Down><Enter><Esc>x", "<Down><Down><Down><Enter><Esc>"}) {
    SCOPED_TRACE(keys);
    RunUntilWaiting(keys);
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_EQ(Row(11), "                   ****** Quipster Database System ******");
    EXPECT_EQ(Row(5), "");
    EXPECT_EQ(Row(6), "");
  }
}

TEST_F(DatabaseMenuTest, StatisticsItemShowsTheReportAndComesBack) {
  program->run.DatabaseName = "Test1";
  WriteUseCounts(files, "Test1", {2, 5});
  program->names.IndexFile = "Test1.idx";
  // The report waits for a key that is not there: the screen shows the report.
  console.AddScript("<Down><Down><Enter>");
  EXPECT_THROW(RunDatabaseMenu(*program), ScriptExhausted);
  EXPECT_EQ(Row(1), "Statistical Breakdown");
  EXPECT_EQ(Row(3), "Total number of records:            2");
}

TEST_F(DatabaseMenuTest, EscLeavesWithTheScreenClearedAndTheCursorOnRowFive) {
  Editor(*program).area.CursorColumn = 30;
  Editor(*program).area.CursorRow = 12;
  program->run.CurrentRecord = 6;
  console.AddScript("<Down><Esc>");
  RunDatabaseMenu(*program);
  EXPECT_EQ(screen().ToString(), std::string(25, '\n'));
  EXPECT_EQ(screen().CursorColumn(), 1);
  EXPECT_EQ(screen().CursorRow(), 5);
  EXPECT_EQ(Editor(*program).area.CursorColumn, 1);
  EXPECT_EQ(Editor(*program).area.CursorRow, 7);
  EXPECT_EQ(program->run.CurrentRecord, 6);  // the picked tagline is kept
}

TEST_F(DatabaseMenuTest, WithoutTaggingTheEditorStartsAtTheFirstTagline) {
  program->run.TaggingWanted = false;
  program->run.CurrentRecord = 6;
  console.AddScript("<Esc>");
  RunDatabaseMenu(*program);
  EXPECT_EQ(program->run.CurrentRecord, 0);
}

}  // namespace
}  // namespace quipster::testing
