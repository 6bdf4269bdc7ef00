/*
 * Pins down when the in-memory console copies its screen and how ShownRows condenses the copies.
 * The tests write to the screen model, make calls that draw it and compare what was kept. Keys or
 * idle tests are queued first where a call reads the script, since an empty one throws.
 */
#include "console/memory_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quipster {
namespace {

using Rows = std::vector<std::string>;

TEST(MemoryConsoleShownScreens, NothingIsKeptUntilAsked) {
  MemoryConsole console;
  console.Screen().WriteAt(1, 5, "early");
  console.Refresh();
  console.Delay(10);
  EXPECT_TRUE(console.ShownScreens().empty());
  console.KeepShownScreens();
  console.Refresh();
  EXPECT_EQ(console.ShownRows(5), (Rows{"early"}));
  // Asked again, it starts afresh.
  console.Screen().WriteAt(1, 5, "later");
  console.KeepShownScreens();
  console.Refresh();
  EXPECT_EQ(console.ShownRows(5), (Rows{"later"}));
}

// Each of the moments a terminal draws keeps the screen as it stands then.
TEST(MemoryConsoleShownScreens, EveryDrawingMomentKeepsTheScreen) {
  struct Case {
    const char* name;
    void (*act)(MemoryConsole&);
  };
  const Case cases[] = {
      {"refresh", [](MemoryConsole& c) { c.Refresh(); }},
      {"key test", [](MemoryConsole& c) { c.KeyPressed(); }},
      {"key read", [](MemoryConsole& c) { c.ReadKey(); }},
      {"delay", [](MemoryConsole& c) { c.Delay(100); }},
      {"tone", [](MemoryConsole& c) { c.StartTone(440); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole console;
    console.AddKeys("k");
    console.KeepShownScreens();
    console.Screen().WriteAt(3, 5, "before");
    c.act(console);
    // Written after the call, so a kept screen that followed later changes would fail the check on
    // its row.
    console.Screen().WriteAt(3, 5, "after ");
    ASSERT_EQ(console.ShownScreens().size(), 1u);
    EXPECT_EQ(console.ShownScreens()[0].Row(5), "  before");
    // Six letters from column 3 leave the cursor at 3 + 6 = 9.
    EXPECT_EQ(console.ShownScreens()[0].CursorColumn(), 9);
  }
}

TEST(MemoryConsoleShownScreens, AnUnchangedScreenIsKeptOnce) {
  MemoryConsole console;
  // One idle test for each of the three KeyPressed calls below.
  console.AddIdle(3);
  console.KeepShownScreens();
  ScreenModel& screen = console.Screen();
  screen.WriteAt(1, 5, "Scanning record 0 of 2");
  console.Refresh();
  console.Refresh();
  console.KeyPressed();
  screen.WriteAt(1, 5, "Scanning record 1 of 2");
  console.Refresh();
  // Moving the cursor changes the screen too; its rows stay as they were.
  screen.GotoXY(1, 7);
  console.KeyPressed();
  screen.WriteAt(1, 5, "Scanning record 0 of 2");
  console.KeyPressed();
  // Record 0, record 1, the moved cursor and record 0 again; the second Refresh and the first key
  // test find the version unchanged.
  EXPECT_EQ(console.ShownScreens().size(), 4u);
  EXPECT_EQ(console.ShownRows(5),
            (Rows{"Scanning record 0 of 2", "Scanning record 1 of 2", "Scanning record 0 of 2"}));
  // Blank in all four copies, so they collapse into one empty string.
  EXPECT_EQ(console.ShownRows(6), (Rows{""}));
}

}  // namespace
}  // namespace quipster
