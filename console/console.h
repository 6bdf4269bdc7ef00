// The console as the program sees it: the screen, the keyboard, tones, fixed delays, the time of
// day, the calendar and a random number. One implementation drives a real terminal
// (terminal_console), one lives in memory for tests (memory_console); nothing above this folder
// knows which one it has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_model.h"

namespace quipster {

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

struct CalendarDate {
  uint16_t year = 1995;
  uint16_t month = 1;
  uint16_t day = 1;
  uint16_t day_of_week = 0;  // 0 = Sunday
};

// Key codes are a PC console's: 1-127 for plain keys, and 0 followed by a scan code for
// extended keys.
inline constexpr uint8_t kKeyExtended = 0;
inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeyEsc = 27;
inline constexpr uint8_t kKeyCtrlBackspace = 127;
inline constexpr uint8_t kScanAltY = 21;
inline constexpr uint8_t kScanF1 = 59;
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPgUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPgDn = 81;
inline constexpr uint8_t kScanIns = 82;
inline constexpr uint8_t kScanDel = 83;
inline constexpr uint8_t kScanCtrlLeft = 115;
inline constexpr uint8_t kScanCtrlRight = 116;
inline constexpr uint8_t kScanCtrlEnd = 117;
inline constexpr uint8_t kScanCtrlHome = 119;
inline constexpr uint8_t kScanCtrlDel = 255;

class Console {
 public:
  virtual ~Console() = default;

  // Everything the program shows is written here.
  ScreenModel& Screen() { return screen_; }
  const ScreenModel& Screen() const { return screen_; }

  // Is a key waiting? Does not read it. With nothing waiting the test itself takes about a
  // millisecond, which paces the loops that poll without a delay of their own.
  virtual bool KeyPressed() = 0;
  // Reads one key code, waiting for it if need be.
  virtual uint8_t ReadKey() = 0;
  // Reads and throws away every key that is waiting; returns at once when none is.
  virtual void DiscardWaitingKeys() = 0;

  virtual void Delay(int milliseconds) = 0;
  virtual void StartTone(int hertz) = 0;
  virtual void StopTone() = 0;

  virtual TimeOfDay Now() = 0;
  virtual CalendarDate Today() = 0;
  // A number from the kernel's random source, for a seed that runs started together do not
  // share.
  virtual uint32_t KernelRandom() = 0;

  // Shows the screen model when a frame is due (at most about 60 a second). The terminal
  // refreshes by itself whenever the program waits; a long loop that never waits calls this
  // as it goes, so its progress lines show. Cheap enough to call for every line.
  virtual void Refresh() {}

  // The screen holds a page the reader is to see before the program writes on (the help's
  // first page). A console that shows only its last screen at the end keeps this page for it.
  virtual void HoldPage() {}

  // A DOS console's two ways of writing (straight to the screen, or through the BIOS); on this
  // console they show the same text.
  bool DirectScreenMode = true;

  // A line the screen showed cut to its row (an error naming a long path), kept whole for the
  // end of the run: the platform consoles put these on standard error after the last screen.
  void KeepWhole(std::string_view line) { kept_whole_.emplace_back(line); }
  const std::vector<std::string>& KeptWhole() const { return kept_whole_; }

  // A line the screen shows too, for a console that shows no screen (a --print or --import run)
  // to put on standard error at the end.
  void Tell(std::string_view line) { told_.emplace_back(line); }
  const std::vector<std::string>& Told() const { return told_; }

  // A line for standard error at the end of the run, on every console, also one that shows
  // no screen: what a run that still did its work wants the user to know (a source text it
  // could not compile, old files it could not use).
  void Note(std::string_view line) { notes_.emplace_back(line); }
  const std::vector<std::string>& Notes() const { return notes_; }

 protected:
  ScreenModel screen_;

 private:
  std::vector<std::string> kept_whole_;
  std::vector<std::string> told_;
  std::vector<std::string> notes_;
};

// Writes a report line at the cursor and ends the line. One longer than what is left of the row
// is cut to fit, ending in "...", rather than running on into the next row, and kept whole.
void WriteReportLine(Console& console, std::string_view line);

// A tone of the given pitch and length, sounded as every tone of the program is: start, wait,
// stop.
void SoundTone(Console& console, int hertz, int milliseconds);

}  // namespace quipster
