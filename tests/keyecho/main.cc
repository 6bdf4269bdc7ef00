// quipster_keyecho: shows the console codes that the terminal console makes of each key, for
// trying a terminal out by hand and for the end-to-end key test. q ends it, or the given
// number of keys.
#include <cstdlib>
#include <string>

#include "console/platform_console.h"

int main(int argc, char** argv) {
  int limit = argc > 1 ? std::atoi(argv[1]) : 0;
  std::unique_ptr<quipster::PlatformConsole> console = quipster::OpenPlatformConsole();
  if (!console) return 1;
  quipster::ScreenModel& screen = console->Screen();
  screen.ClearScreen();
  screen.WriteAt(1, 1, "Key echo: press keys, q ends");
  screen.WriteAt(1, 2, "Glyphs: \x02\x18\x19\x1a\x1b");
  int count = 0;
  std::string history;
  for (;;) {
    screen.WriteAt(1, 3, "Keys: " + std::to_string(count));
    screen.GotoXY(1, 5);
    uint8_t code = console->ReadKey();
    std::string shown = std::to_string(code);
    if (code == quipster::kKeyExtended) shown += "," + std::to_string(console->ReadKey());
    ++count;
    history += shown + " ";
    screen.GotoXY(1, 4);
    screen.ClearToEndOfLine();
    screen.Write("Last: " + shown);
    screen.GotoXY(1, 6);
    screen.Write(history);
    if (code == 'q' || (limit > 0 && count >= limit)) break;
  }
  screen.WriteAt(1, 3, "Keys: " + std::to_string(count) + " done");
  console->Finish();
  return 0;
}
