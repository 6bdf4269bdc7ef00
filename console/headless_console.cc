#include "console/headless_console.h"

#include <langinfo.h>
#include <signal.h>

#include <algorithm>
#include <clocale>
#include <cstring>

#include "console/cp437.h"
#include "console/host_clock.h"

namespace quipster {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string ShownRow(const ScreenModel& screen, int row, bool utf8, bool* plain) {
  // Up to the last cell that is not a blank: most rows of a last screen are empty or short, and
  // every run without a terminal writes all 25.
  const uint8_t* cells = screen.RowCells(row);
  int last = kScreenColumns;
  while (last > 0 && (cells[last - 1] == ' ' || cells[last - 1] == 0)) --last;
  std::string shown;
  shown.reserve(static_cast<size_t>(utf8 ? 3 * last : last));
  for (int column = 1; column <= last; ++column) {
    uint8_t code = cells[column - 1];
    if (code >= 32 && code < 127) {  // plain ASCII: its own glyph either way
      shown += static_cast<char>(code);
      continue;
    }
    if (plain != nullptr && code != 0) *plain = false;
    if (utf8) {
      AppendUtf8(shown, Cp437Glyph(code));
    } else {
      shown += Cp437AsciiGlyph(code);
    }
  }
  return shown;
}

std::unique_ptr<NoTerminalConsole> NoTerminalConsole::WithLocaleGlyphs(std::FILE* out) {
  auto console = std::make_unique<NoTerminalConsole>(out, false);
  console->glyphs_ = Glyphs::kFromLocale;
  return console;
}

std::string NoTerminalConsole::Row(int row) {
  if (glyphs_ == Glyphs::kFromLocale) {
    bool plain = true;
    std::string shown = ShownRow(screen_, row, false, &plain);
    if (plain) return shown;
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    bool utf8 = codeset != nullptr &&
                (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    glyphs_ = utf8 ? Glyphs::kUtf8 : Glyphs::kAscii;
  }
  return ShownRow(screen_, row, glyphs_ == Glyphs::kUtf8);
}

TimeOfDay NoTerminalConsole::Now() { return HostTimeOfDay(); }
CalendarDate NoTerminalConsole::Today() { return HostToday(); }
uint32_t NoTerminalConsole::KernelRandom() { return HostRandomNumber(); }

int NoTerminalConsole::FirstUnheldRow() const {
  // A screen cleared since the page was held is all new.
  if (!holding_ || screen_.Clears() != held_clears_) return 1;
  // The held rows have moved up by as many rows as have scrolled off since.
  int64_t moved = static_cast<int64_t>(screen_.Scrolls() - held_scrolls_);
  return static_cast<int>(std::max<int64_t>(1, held_cursor_row_ - moved));
}

void NoTerminalConsole::Put(const std::vector<std::string>& rows) {
  if (out_ == nullptr) return;  // the silent console shows nothing
  PutTo(out_, rows);
}

void NoTerminalConsole::PutTo(std::FILE* out, const std::vector<std::string>& rows) {
  if (rows.empty() || out == nullptr) return;
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) write_failed_ = true;
  if (std::fflush(out) != 0 || std::ferror(out)) write_failed_ = true;
}

void NoTerminalConsole::HoldPage() {
  std::vector<std::string> rows;
  for (int row = FirstUnheldRow(); row < screen_.CursorRow(); ++row) {
    rows.push_back(Row(row));
  }
  // Shown as it is held: a run that is killed later has put it out already.
  Put(rows);
  holding_ = true;
  held_cursor_row_ = screen_.CursorRow();
  held_scrolls_ = screen_.Scrolls();
  held_clears_ = screen_.Clears();
}

void NoTerminalConsole::Finish() {
  if (finished_) return;
  finished_ = true;
  std::vector<std::string> rows;
  if (out_ == nullptr) {
    // The silent console shows no screen: what the screen would have told, and the notes, go
    // aside (standard error) all the same.
    PutTo(aside_, Told());
    PutTo(aside_, Notes());
    return;
  }
  for (int row = FirstUnheldRow(); row <= kScreenRows; ++row) {
    rows.push_back(Row(row));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // Then the lines the screen showed cut to their rows, whole, and the notes.
  for (const std::string& line : KeptWhole()) rows.push_back(line);
  for (const std::string& line : Notes()) rows.push_back(line);
  Put(rows);
}

std::unique_ptr<PlatformConsole> OpenNoTerminalConsole() {
  // Standard error may be a pipe whose reader has gone (`quipster /N 2>&1 | head -1`): the last
  // screen then fails to go out like any other write, rather than the signal ending the run.
  signal(SIGPIPE, SIG_IGN);
  return NoTerminalConsole::WithLocaleGlyphs(stderr);
}

std::unique_ptr<PlatformConsole> OpenSilentConsole() {
  // The reader of the answer may stop reading; the write then fails and is reported.
  signal(SIGPIPE, SIG_IGN);
  return std::make_unique<NoTerminalConsole>(nullptr, false, stderr);
}

}  // namespace quipster
