// The console of a real run: an ncurses terminal showing the screen model, or, when standard
// input or output is not a terminal, a console that never waits and leaves its last screen on
// standard error.
#include "console/terminal_console.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <exception>

#include "console/cp437.h"
#include "console/headless_console.h"
#include "console/host_clock.h"
#include "console/platform_console.h"
#include "console/shown_rows.h"
#include "console/terminal_keys.h"
#include "platform/unfinished_copies.h"

namespace quipster {
namespace {

constexpr int kMinimumColumns = 80;
constexpr int kMinimumRows = kFewestShownRows;
constexpr auto kFrameInterval = std::chrono::milliseconds(16);  // about 60 frames a second
constexpr auto kBellInterval = std::chrono::milliseconds(500);
constexpr auto kKeyTestWait = std::chrono::milliseconds(1);
constexpr auto kKeyWaitBatch = std::chrono::milliseconds(10);
constexpr auto kKeyLookInterval = std::chrono::milliseconds(2);
constexpr int kPitClock = 1193182;  // the PC speaker's timer input, for KIOCSOUND

using Clock = std::chrono::steady_clock;
TerminalClock g_clock = Clock::now;

// What the program's own handlers need to give the terminal back; filled while the terminal is
// set up and read by signal handlers, so only plain buffers and flags.
struct TerminalRescue {
  termios saved_modes{};
  bool modes_saved = false;
  bool speaker = false;
  char restore[256] = {};  // keypad off, cursor visible, attributes off
  size_t restore_length = 0;
  char exit_position[64] = {};  // to a fresh line below the last shown row
  volatile sig_atomic_t exit_position_length = 0;
  volatile sig_atomic_t in_use = 0;  // the terminal is in the program's modes
};
TerminalRescue g_rescue;

void WriteAll(const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(STDOUT_FILENO, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    length -= static_cast<size_t>(written);
  }
}

// Async-signal-safe: raw writes, tcsetattr and ioctl only.
void RescueTerminal() {
  if (!g_rescue.in_use) return;
  g_rescue.in_use = 0;
  if (g_rescue.speaker) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
  WriteAll(g_rescue.exit_position, static_cast<size_t>(g_rescue.exit_position_length));
  WriteAll(g_rescue.restore, g_rescue.restore_length);
  if (g_rescue.modes_saved) tcsetattr(STDOUT_FILENO, TCSADRAIN, &g_rescue.saved_modes);
}

void OnTerminationSignal(int signal_number) {
  RescueTerminal();
  RemoveUnfinishedCopies();
  _exit(128 + signal_number);
}

void OnCrashSignal(int signal_number) {
  RescueTerminal();
  RemoveUnfinishedCopies();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnTerminationSignal;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the run was started with ignored (nohup, a background job) stays ignored.
    struct sigaction inherited {};
    if (sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal_number, &action, nullptr);
  }
  action.sa_handler = OnCrashSignal;
  action.sa_flags = SA_RESETHAND;
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) {
    sigaction(signal_number, &action, nullptr);
  }
}

void AppendCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  size_t length = std::strlen(value);
  if (g_rescue.restore_length + length >= sizeof g_rescue.restore) return;
  std::memcpy(g_rescue.restore + g_rescue.restore_length, value, length);
  g_rescue.restore_length += length;
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Date and time from the host clock, random numbers from its kernel.
class HostConsole : public PlatformConsole {
 public:
  TimeOfDay Now() override { return HostTimeOfDay(); }
  CalendarDate Today() override { return HostToday(); }
  uint32_t KernelRandom() override { return HostRandomNumber(); }
};

class TerminalConsole;
TerminalConsole* g_open_terminal = nullptr;

class TerminalConsole : public HostConsole {
 public:
  TerminalConsole(SCREEN* screen, KeyMap keys, bool unicode)
      : screen_handle_(screen), keys_(std::move(keys)), unicode_(unicode) {
    int keyboard_type = 0;
    speaker_ = ioctl(STDOUT_FILENO, KDGKBTYPE, &keyboard_type) == 0;
    g_rescue.speaker = speaker_;
    g_open_terminal = this;
    Render(true);
  }
  ~TerminalConsole() override { Finish(); }

  // A key test with nothing waiting stands for a wait of about 1 ms, which paces the loops that
  // test without a delay of their own (the menu's marker, a blinking prompt). Waking up a
  // thousand times a second would cost a few percent of a core, so the waits are taken
  // together: the tests run ahead on a clock of their own, and once it is kKeyWaitBatch ahead
  // of the real one, one wait for a key makes up the difference. That wait ends as soon as a
  // key comes, so nothing is answered later; between such waits the terminal is looked at
  // every kKeyLookInterval, for loops that wait by other means between their tests.
  bool KeyPressed() override {
    if (!waiting_.empty()) return true;
    Clock::time_point now = g_clock();
    if (now - last_frame_ >= kFrameInterval) Render(false);
    paced_until_ = std::max(paced_until_, now) + kKeyTestWait;
    if (paced_until_ - now >= kKeyWaitBatch) {
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(paced_until_ - now);
      Queue(ReadKeyCodes(keys_, static_cast<int>(wait.count())));
      last_look_ = g_clock();
    } else if (now - last_look_ >= kKeyLookInterval) {
      Queue(ReadKeyCodes(keys_, 0));
      last_look_ = now;
    }
    return !waiting_.empty();
  }

  uint8_t ReadKey() override {
    while (waiting_.empty()) {
      Render(false);
      Queue(ReadKeyCodes(keys_, -1));
    }
    uint8_t code = waiting_.front();
    waiting_.pop_front();
    return code;
  }

  void DiscardWaitingKeys() override {
    waiting_.clear();
    for (;;) {
      KeyCodes codes = ReadKeyCodes(keys_, 0);
      if (codes.resized) Render(true);
      if (codes.count == 0 && !codes.resized) break;
    }
  }

  void Delay(int milliseconds) override {
    Render(false);
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    long long ns = deadline.tv_nsec + static_cast<long long>(std::max(milliseconds, 0)) * 1000000;
    deadline.tv_sec += static_cast<time_t>(ns / 1000000000);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
  }

  void StartTone(int hertz) override {
    Render(false);
    if (hertz <= 0) return;
    if (speaker_) {
      ioctl(STDOUT_FILENO, KIOCSOUND, kPitClock / hertz);
      return;
    }
    // Without a speaker of its own a terminal can only ring its bell; a run of tones rings once.
    Clock::time_point now = g_clock();
    if (!rang_ || now - last_bell_ >= kBellInterval) {
      beep();
      rang_ = true;
      last_bell_ = now;
    }
  }

  void StopTone() override {
    if (speaker_) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
  }

  void Refresh() override {
    // Long loops call this for every line they show; look at the clock only now and then.
    if (++refresh_calls_ % 64 != 0) return;
    if (g_clock() - last_frame_ >= kFrameInterval) Render(false);
  }

  void Finish() override {
    if (screen_handle_ == nullptr) return;
    Render(false);
    StopTone();
    Release();
    // Below the last screen, once the terminal is given back: lines the screen showed cut.
    for (const std::string& line : KeptWhole()) std::fprintf(stderr, "%s\n", line.c_str());
    for (const std::string& line : Notes()) std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }

  // Gives the terminal back: the program's modes off, the cursor on a fresh line below the
  // last shown row. Also the way out for atexit and std::terminate.
  void Release() {
    if (screen_handle_ == nullptr) return;
    endwin();
    std::fflush(stdout);
    WriteAll(g_rescue.exit_position, static_cast<size_t>(g_rescue.exit_position_length));
    if (g_rescue.modes_saved) tcsetattr(STDOUT_FILENO, TCSADRAIN, &g_rescue.saved_modes);
    g_rescue.in_use = 0;
    delscreen(screen_handle_);
    screen_handle_ = nullptr;
    g_open_terminal = nullptr;
  }

 private:
  unsigned refresh_calls_ = 0;

  void Queue(const KeyCodes& codes) {
    if (codes.resized) {
      clearok(curscr, TRUE);
      Render(true);
    }
    for (int i = 0; i < codes.count; ++i) waiting_.push_back(codes.codes[i]);
  }

  wchar_t GlyphOf(uint8_t code) const {
    if (unicode_) {
      wchar_t glyph = static_cast<wchar_t>(Cp437Glyph(code));
      if (wcwidth(glyph) == 1) return glyph;
    }
    return static_cast<wchar_t>(Cp437AsciiGlyph(code));
  }

  // Shows the model: all of it on a terminal of 25 rows or more, else a window of its rows that
  // holds the cursor (FirstShownRow says which).
  void Render(bool force) {
    int height = std::min(LINES, kScreenRows);
    int width = std::min(COLS, kScreenColumns);
    if (height <= 0 || width <= 0) return;
    int cursor_row = screen_.CursorRow();
    // The window follows from the model alone: unchanged while the model is.
    int first = shown_valid_ && screen_.Version() == shown_version_ && height == shown_height_
                    ? first_row_
                    : FirstShownRow(screen_, height);
    bool full = force || !shown_valid_ || first != first_row_ || height != shown_height_ ||
                width != shown_width_;
    bool cursor_moved =
        cursor_row != shown_cursor_row_ || screen_.CursorColumn() != shown_cursor_column_;
    if (!full && !cursor_moved && screen_.Version() == shown_version_) return;
    first_row_ = first;
    // Only the rows that differ from what the terminal shows are handed to ncurses: a screen
    // that waits for a key often writes the same text again, or only moves the cursor, and
    // making a whole frame for that would cost more than the wait itself.
    bool changed = false;
    int last_text_row = 0;  // terminal rows, from 1
    cchar_t cells[kScreenColumns];
    for (int row = 0; row < height; ++row) {
      bool blank = true;
      bool row_changed = full;
      for (int column = 0; column < width; ++column) {
        uint8_t code = screen_.Cell(column + 1, first + row);
        if (code != ' ' && code != 0) blank = false;
        uint8_t& shown =
            shown_cells_[static_cast<size_t>((first + row - 1) * kScreenColumns + column)];
        if (shown != code) {
          shown = code;
          row_changed = true;
        }
      }
      if (!blank) last_text_row = row + 1;
      if (!row_changed) continue;
      changed = true;
      for (int column = 0; column < width; ++column) {
        wchar_t text[2] = {GlyphOf(screen_.Cell(column + 1, first + row)), L'\0'};
        setcchar(&cells[column], text, A_NORMAL, 0, nullptr);
      }
      mvadd_wchnstr(row, 0, cells, width);
    }
    if (changed || cursor_moved || full) {
      move(cursor_row - first, std::min(screen_.CursorColumn(), width) - 1);
      wnoutrefresh(stdscr);
      doupdate();
    }
    shown_valid_ = true;
    shown_height_ = height;
    shown_width_ = width;
    shown_version_ = screen_.Version();
    shown_cursor_row_ = cursor_row;
    shown_cursor_column_ = screen_.CursorColumn();
    last_frame_ = g_clock();
    if (changed || full) RememberExitPosition(last_text_row);
  }

  // Where the shell's prompt goes after the end: the line below the last row with text.
  void RememberExitPosition(int last_text_row) {
    char* address = tigetstr("cup");
    if (address == nullptr || address == reinterpret_cast<char*>(-1)) return;
    int row = std::min(last_text_row, LINES - 1);
    const char* move_to = tiparm(address, row, 0);
    if (move_to == nullptr) return;
    char sequence[sizeof g_rescue.exit_position];
    int length = std::snprintf(sequence, sizeof sequence, "%s%s", move_to,
                               last_text_row >= LINES ? "\r\n" : "");
    if (length <= 0 || static_cast<size_t>(length) >= sizeof sequence) return;
    g_rescue.exit_position_length = 0;
    std::memcpy(g_rescue.exit_position, sequence, static_cast<size_t>(length));
    g_rescue.exit_position_length = length;
  }

  SCREEN* screen_handle_;
  KeyMap keys_;
  bool unicode_;
  bool speaker_ = false;
  std::deque<uint8_t> waiting_;
  int first_row_ = 1;
  uint64_t shown_version_ = ~uint64_t{0};
  // What the terminal shows, in the model's rows; valid after the first frame.
  std::array<uint8_t, kScreenColumns * kScreenRows> shown_cells_{};
  bool shown_valid_ = false;
  int shown_height_ = 0;
  int shown_width_ = 0;
  int shown_cursor_row_ = 0;
  int shown_cursor_column_ = 0;
  Clock::time_point last_frame_{};
  Clock::time_point paced_until_{};  // where the key tests' own clock stands
  Clock::time_point last_look_{};
  Clock::time_point last_bell_{};
  bool rang_ = false;
};

void ReleaseAtExit() {
  if (g_open_terminal != nullptr) g_open_terminal->Release();
  RescueTerminal();
}

std::terminate_handler g_previous_terminate = nullptr;

void ReleaseOnTerminate() {
  ReleaseAtExit();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

// The terminal's size from the kernel, before ncurses touches anything; false if unknown.
bool TerminalSize(int& width, int& height) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return false;
  }
  width = size.ws_col;
  height = size.ws_row;
  return true;
}

// False for a terminal whose description cannot address the cursor (TERM=dumb and the like): it
// cannot show the screen, so the run goes on as without a terminal. An unknown terminal type is
// left to newterm, which reports it.
bool CanMoveCursor() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return error != 1;  // 1: hard copy
  char* address = tigetstr("cup");
  bool can = address != nullptr && address != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return can;
}

void ReportTooSmall(int width, int height) {
  std::fprintf(stderr, "quipster: terminal too small (%d x %d); it needs at least %d x %d.\n",
               width, height, kMinimumColumns, kMinimumRows);
}

// Stays on the normal screen rather than the alternate one, so the last screen is still there
// after the program ends. The capabilities are the library's own strings: emptying them keeps
// endwin from switching again.
void StayOnNormalScreen() {
  refresh();
  char* leave = tigetstr("rmcup");
  char* enter = tigetstr("smcup");
  bool has_leave = leave != nullptr && leave != reinterpret_cast<char*>(-1);
  bool has_enter = enter != nullptr && enter != reinterpret_cast<char*>(-1);
  if (has_leave) {
    putp(leave);
    std::fflush(stdout);
    leave[0] = '\0';
  }
  if (has_enter) enter[0] = '\0';
  clearok(curscr, TRUE);
}

}  // namespace

void SetTerminalClock(TerminalClock now) { g_clock = now; }

std::unique_ptr<PlatformConsole> OpenPlatformConsole(ConsoleUse use) {
  // With a terminal or without, a termination signal removes the unfinished copies on its way
  // out. Installed before ncurses starts so that it leaves SIGINT and SIGTERM to us.
  InstallSignalHandlers();
  if (use == ConsoleUse::kSilent) return OpenSilentConsole();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return OpenNoTerminalConsole();
  }
  std::setlocale(LC_ALL, "");
  // The terminal's own size counts, not LINES and COLUMNS left in the environment by a resize
  // long past (or another program's idea of the window).
  use_tioctl(TRUE);
  if (!CanMoveCursor()) return OpenNoTerminalConsole();
  int width = 0;
  int height = 0;
  if (TerminalSize(width, height) && (width < kMinimumColumns || height < kMinimumRows)) {
    // A split pane is no reason to refuse a run that needs nobody at the keyboard.
    if (use == ConsoleUse::kNoKeys) return OpenNoTerminalConsole();
    ReportTooSmall(width, height);
    return nullptr;
  }

  g_rescue.modes_saved = tcgetattr(STDOUT_FILENO, &g_rescue.saved_modes) == 0;
  static bool exit_hooks = false;
  if (!exit_hooks) {
    std::atexit(ReleaseAtExit);
    g_previous_terminate = std::set_terminate(ReleaseOnTerminate);
    exit_hooks = true;
  }

  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "quipster: unknown terminal type \"%s\"; running without the screen.\n",
                 term ? term : "");
    return OpenNoTerminalConsole();
  }
  g_rescue.in_use = 1;
  if (COLS < kMinimumColumns || LINES < kMinimumRows) {
    int too_small_columns = COLS;
    int too_small_rows = LINES;
    endwin();
    delscreen(screen);
    RescueTerminal();
    if (use == ConsoleUse::kNoKeys) return OpenNoTerminalConsole();
    ReportTooSmall(too_small_columns, too_small_rows);
    return nullptr;
  }
  AppendCapability("sgr0");
  AppendCapability("cnorm");
  AppendCapability("rmkx");
  KeyMap keys = SetUpKeyboard();
  StayOnNormalScreen();
  return std::make_unique<TerminalConsole>(screen, std::move(keys), LocaleIsUtf8());
}

}  // namespace quipster
