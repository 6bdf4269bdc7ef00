// The console of a run without a terminal (standard input or output is not one, or the terminal
// cannot move its cursor): every key reads as Esc, nothing waits, and at the end the screen's
// rows go to standard error as a terminal would show them.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/platform_console.h"

namespace quipster {

// Row `row` of the screen as a terminal shows it, trailing blanks left out: each byte as its
// code page 437 glyph in UTF-8, or as its ASCII stand-in; code 0 as a blank. Never a control
// byte. With `plain`, false is put there when a cell shown is not plain ASCII (its glyph and its
// stand-in differ).
std::string ShownRow(const ScreenModel& screen, int row, bool utf8, bool* plain = nullptr);

class NoTerminalConsole : public PlatformConsole {
 public:
  // The rows go to `out` (nowhere when it is null); `utf8` chooses the glyphs over the ASCII
  // stand-ins. With no rows shown, the lines told (Console::Tell) and the notes go to `aside`.
  NoTerminalConsole(std::FILE* out, bool utf8, std::FILE* aside = stderr)
      : out_(out), aside_(aside), glyphs_(utf8 ? Glyphs::kUtf8 : Glyphs::kAscii) {}
  // Glyphs as the locale (LC_CTYPE from the environment) allows, the locale asked only when a
  // row first holds a character that is not plain ASCII: loading it costs more than a short run.
  static std::unique_ptr<NoTerminalConsole> WithLocaleGlyphs(std::FILE* out);

  bool KeyPressed() override { return true; }
  uint8_t ReadKey() override { return kKeyEsc; }
  void DiscardWaitingKeys() override {}
  void Delay(int) override {}
  void StartTone(int) override {}
  void StopTone() override {}
  TimeOfDay Now() override;
  CalendarDate Today() override;
  uint32_t KernelRandom() override;

  // Writes the rows above the cursor that no page held before has written, at once; the rows
  // written after them follow with the next page or at the end.
  void HoldPage() override;
  // Writes the last screen's rows not written with a page, trailing blank rows left out.
  void Finish() override;
  bool WriteFailed() const override { return write_failed_; }

 private:
  // The first row of the screen that no held page has taken yet.
  int FirstUnheldRow() const;

  // Writes the rows, each ending its line; notes a failure.
  void Put(const std::vector<std::string>& rows);
  void PutTo(std::FILE* out, const std::vector<std::string>& rows);

  // The row as ShownRow gives it in the glyphs chosen; plain ASCII rows read the same in both.
  std::string Row(int row);

  enum class Glyphs { kAscii, kUtf8, kFromLocale };
  std::FILE* out_;
  std::FILE* aside_;
  Glyphs glyphs_;
  int held_cursor_row_ = 1;    // the cursor's row when the page was held
  uint64_t held_scrolls_ = 0;  // the screen's scroll count then
  uint64_t held_clears_ = 0;   // and its clear count
  bool holding_ = false;
  bool finished_ = false;
  bool write_failed_ = false;
};

// The console without a terminal on standard error, with glyphs as the locale allows.
std::unique_ptr<PlatformConsole> OpenNoTerminalConsole();
// The console without a terminal that shows nothing at all, for a run whose standard output
// is its whole answer.
std::unique_ptr<PlatformConsole> OpenSilentConsole();

}  // namespace quipster
