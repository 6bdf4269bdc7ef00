#include "console/console.h"

namespace quipster {

void SoundTone(Console& console, int hertz, int milliseconds) {
  console.StartTone(hertz);
  console.Delay(milliseconds);
  console.StopTone();
}

void WriteReportLine(Console& console, std::string_view line) {
  ScreenModel& screen = console.Screen();
  const size_t room = static_cast<size_t>(kScreenColumns - screen.CursorColumn() + 1);
  constexpr std::string_view kCut = "...";
  if (line.size() <= room) {
    screen.Write(line);
  } else {
    screen.Write(line.substr(0, room - kCut.size()));
    screen.Write(kCut);
    console.KeepWhole(line);
  }
  // A line that fills the row to its edge has moved the cursor on already.
  if (line.size() >= room) return;
  screen.ClearToEndOfLine();
  screen.NewLine();
}

}  // namespace quipster
