// The terminal console on a pseudo-terminal, opened as the program opens it: a child process
// has the slave side as its standard input and output, the test holds the master side as the
// terminal would, reading what the console writes and typing keys. What the frames hand ncurses
// and how the key tests pace themselves are both checked by counts and by what the terminal
// shows, never by how long anything took.
#include "console/terminal_console.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform_console.h"
#include "tests/support/pseudo_terminal.h"

namespace quipster {
namespace {

using namespace std::chrono_literals;

constexpr int kColumns = 80;
constexpr int kRows = 25;
// Each child writes this after a step, so that the output can be cut into the steps' parts.
constexpr std::string_view kStepMark = "\x1b_step\x1b\\";
// How long the test waits for a child before it gives up on it: only a hang comes near this.
constexpr int kHangGuardMs = 30000;

// The child's side: marks on the terminal between steps, and a line of report to the test.
class Child {
 public:
  explicit Child(int report_fd) : report_fd_(report_fd) {}
  void Mark() const { Write(STDOUT_FILENO, kStepMark); }
  void Report(const std::string& line) const { Write(report_fd_, line + "\n"); }
  // Waits until something typed is there to be read, without reading it.
  bool AwaitTyped() const {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, kHangGuardMs) == 1;
  }

 private:
  static void Write(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t written = write(fd, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(written));
    }
  }
  int report_fd_;
};

// Runs `body` in a child process with the terminal console open on a pseudo-terminal of
// 80 x 25 (xterm-256color, the C locale). The child ends when the body returns.
class ConsoleOnPty {
 public:
  using Body = std::function<void(PlatformConsole&, const Child&)>;

  explicit ConsoleOnPty(const Body& body, TerminalClock clock = nullptr) {
    int slave = testing::OpenPseudoTerminal(&master_, kColumns, kRows);
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      close(report[0]);
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
      close(slave);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C", 1);
      if (clock != nullptr) SetTerminalClock(clock);
      // The child never returns into the test program: whatever happens, it ends here.
      int code = 1;
      try {
        std::unique_ptr<PlatformConsole> console = OpenPlatformConsole();
        if (console) {
          body(*console, Child(report[1]));
          code = 0;
        }
      } catch (...) {
        code = 2;
      }
      _exit(code);
    }
    close(slave);
    close(report[1]);
    report_ = report[0];
  }

  ~ConsoleOnPty() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (report_ >= 0) close(report_);
    if (master_ >= 0) close(master_);
  }

  // The child's next line of report; empty, and a failure, if none came.
  std::string NextReport() {
    for (;;) {
      size_t end = reports_.find('\n');
      if (end != std::string::npos) {
        std::string line = reports_.substr(0, end);
        reports_.erase(0, end + 1);
        return line;
      }
      if (!Pump(report_)) {
        ADD_FAILURE() << "the child reported nothing more";
        return "";
      }
    }
  }

  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Waits for the child to end; what it wrote, cut at its marks (the part before the first
  // mark is what the console wrote as it started, the part after the last one its end).
  std::vector<std::string> Finish() {
    while (Pump(master_)) {
    }
    if (hung_) kill(pid_, SIGKILL);
    int status = -1;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = output_.find(kStepMark, from)) != std::string::npos;
         from = at + kStepMark.size()) {
      parts.push_back(output_.substr(from, at - from));
    }
    parts.push_back(output_.substr(from));
    return parts;
  }

 private:
  // Reads whatever comes, from the terminal or the report, until `until` has given something;
  // false when it has ended, or nothing came within the hang guard.
  bool Pump(int until) {
    if (hung_) return false;
    for (;;) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
      int ready = poll(fds, 2, kHangGuardMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        if (!hung_) ADD_FAILURE() << "the child hangs";
        hung_ = true;
        return false;
      }
      bool got = false;
      for (const pollfd& p : fds) {
        if (p.revents == 0) continue;
        char buffer[4096];
        ssize_t n = read(p.fd, buffer, sizeof buffer);
        if (n <= 0) {
          if (p.fd == until) return false;  // the child has closed it (EIO on the master)
          continue;
        }
        (p.fd == master_ ? output_ : reports_).append(buffer, static_cast<size_t>(n));
        got = got || p.fd == until;
      }
      if (got) return true;
    }
  }

  int master_ = -1;
  int report_ = -1;
  pid_t pid_ = -1;
  bool hung_ = false;  // once the child has hung, nothing more is waited for
  std::string output_;
  std::string reports_;
};

// Enough of an xterm to read back what ncurses writes for these frames: text, cursor
// movements and erasing; attributes and modes are passed over. Anything else is kept in
// `unread`, so that a check never passes over output it could not read.
class TerminalScreen {
 public:
  TerminalScreen() { cells_.fill(' '); }

  void Feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }

  // Row 1 to 25, without its trailing spaces.
  std::string Row(int row) const {
    std::string text(&cells_[static_cast<size_t>((row - 1) * kColumns)], kColumns);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  int CursorRow() const { return row_ + 1; }
  int CursorColumn() const { return column_ + 1; }
  const std::vector<std::string>& unread() const { return unread_; }

 private:
  size_t Step(std::string_view b, size_t i) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c == 0x1b && i + 1 < b.size() && b[i + 1] == '[') return Csi(b, i + 2);
    if (c == 0x1b && i + 1 < b.size()) {
      char next = b[i + 1];
      if (next == '=' || next == '>') return i + 2;  // keypad modes
      if (next == '(') return i + 3;                 // character set
      unread_.push_back(std::string("ESC ") + next);
      return i + 2;
    }
    if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      row_ = std::min(row_ + 1, kRows - 1);
    } else if (c == '\b') {
      column_ = std::max(column_ - 1, 0);
    } else if (c < 0x20) {
      unread_.push_back("control " + std::to_string(c));
    } else {
      Print(static_cast<char>(c));
    }
    return i + 1;
  }

  size_t Csi(std::string_view b, size_t i) {
    bool private_mode = i < b.size() && (b[i] == '?' || b[i] == '!');
    if (private_mode) ++i;
    std::vector<int> args{0};
    while (i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) {
      if (b[i] == ';') {
        args.push_back(0);
      } else {
        args.back() = args.back() * 10 + (b[i] - '0');
      }
      ++i;
    }
    if (i >= b.size()) {
      unread_.push_back("cut CSI");
      return i;
    }
    char final = b[i];
    auto arg = [&](size_t k) { return k < args.size() && args[k] > 0 ? args[k] : 1; };
    const int at = row_ * kColumns + column_;
    const int row_start = row_ * kColumns;
    if (private_mode || final == 'm' || final == 'h' || final == 'l' || final == 't' ||
        final == 'r') {
      // Modes, attributes, window operations, soft reset; the scrolling region is the screen.
      if (final == 'r') row_ = column_ = 0;
      return i + 1;
    }
    switch (final) {
      case 'H':
        row_ = std::clamp(arg(0), 1, kRows) - 1;
        column_ = std::clamp(arg(1), 1, kColumns) - 1;
        break;
      case 'd':
        row_ = std::clamp(arg(0), 1, kRows) - 1;
        break;
      case 'G':
        column_ = std::clamp(arg(0), 1, kColumns) - 1;
        break;
      case 'A':
        row_ = std::max(0, row_ - arg(0));
        break;
      case 'B':
        row_ = std::min(kRows - 1, row_ + arg(0));
        break;
      case 'C':
        column_ = std::min(kColumns - 1, column_ + arg(0));
        break;
      case 'D':
        column_ = std::max(0, column_ - arg(0));
        break;
      case 'K':  // to the end of the line, from its start, or all of it
        if (args[0] == 0) Clear(at, row_start + kColumns);
        if (args[0] == 1) Clear(row_start, at + 1);
        if (args[0] == 2) Clear(row_start, row_start + kColumns);
        break;
      case 'J':
        if (args[0] == 0) Clear(at, kRows * kColumns);
        if (args[0] == 1) Clear(0, at + 1);
        if (args[0] == 2) Clear(0, kRows * kColumns);
        break;
      case 'X':
        Clear(at, row_start + std::min(kColumns, column_ + arg(0)));
        break;
      case 'b':  // the last character again
        for (int k = 0; k < arg(0); ++k) Print(last_);
        break;
      default:
        unread_.push_back(std::string("CSI ") + final);
    }
    return i + 1;
  }

  // Writes at the cursor; at the last column the cursor stays (nothing here writes past it).
  void Print(char c) {
    cells_[static_cast<size_t>(row_ * kColumns + column_)] = c;
    last_ = c;
    column_ = std::min(column_ + 1, kColumns - 1);
  }

  void Clear(int from, int to) {
    std::fill(cells_.begin() + from, cells_.begin() + std::max(from, to), ' ');
  }

  std::array<char, kRows * kColumns> cells_{};
  int row_ = 0;
  int column_ = 0;
  char last_ = ' ';
  std::vector<std::string> unread_;
};

// --- Frames -------------------------------------------------------------------------------

std::string FirstFrameRow(int row) {
  return "Row " + std::to_string(row) + " of the first frame, " + std::string(row, '=') + "|";
}

// Fills every row of the model and shows it; the cursor stays at column 5 of row 20. The
// output's first part is the console's start on a blank screen, its second this frame.
void ShowFirstFrame(PlatformConsole& console, const Child& child) {
  child.Mark();
  ScreenModel& screen = console.Screen();
  for (int row = 1; row <= kRows; ++row) screen.WriteAt(1, row, FirstFrameRow(row));
  screen.GotoXY(5, 20);
  console.Delay(0);  // every wait shows the model first
  child.Mark();
}

// Puts a mark into ncurses' own window on row 5, behind the console's back. It goes out with
// the next update of the terminal unless the console hands ncurses row 5 again, which writes
// the model's text over it: so it shows which rows a frame handed on, and whether it updated.
constexpr int kMarkedRow = 5;
constexpr std::string_view kMarkText = "<mark>";
void MarkRowFiveInNcursesOnly() { mvaddstr(kMarkedRow - 1, 50, std::string(kMarkText).c_str()); }

// The terminal after the first frame, checked: every row shown, nothing unreadable.
TerminalScreen ReadFirstFrame(const std::vector<std::string>& parts) {
  TerminalScreen terminal;
  terminal.Feed(parts[0]);
  terminal.Feed(parts[1]);
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(terminal.Row(row), FirstFrameRow(row)) << row;
  EXPECT_EQ(terminal.CursorRow(), 20);
  EXPECT_EQ(terminal.CursorColumn(), 5);
  EXPECT_EQ(terminal.unread(), std::vector<std::string>{});
  return terminal;
}

// A screen that waits for a key often writes the same text again, or moves the cursor away
// and back: such a frame must not update the terminal at all.
TEST(TerminalConsoleFramesTest, TheSameTextWrittenAgainSendsNothing) {
  ConsoleOnPty pty([](PlatformConsole& console, const Child& child) {
    ShowFirstFrame(console, child);
    MarkRowFiveInNcursesOnly();
    ScreenModel& screen = console.Screen();
    screen.WriteAt(1, 10, FirstFrameRow(10));
    screen.WriteAt(1, 11, "Row 11");  // written over and put back before the frame
    screen.WriteAt(1, 11, FirstFrameRow(11));
    screen.GotoXY(5, 20);
    console.Delay(0);
    child.Mark();
  });
  std::vector<std::string> parts = pty.Finish();
  ASSERT_EQ(parts.size(), 4u) << "start, first frame, the frame tested, end";
  ReadFirstFrame(parts);
  EXPECT_EQ(parts[2], "") << "the terminal was updated (the mark went out)";
}

// One row written anew: that row alone is handed to ncurses, and the terminal shows it; the
// frame is a small part of a whole one.
TEST(TerminalConsoleFramesTest, OnlyTheChangedRowIsHandedOn) {
  const std::string changed = "Row 12 written anew";
  ConsoleOnPty pty([&](PlatformConsole& console, const Child& child) {
    ShowFirstFrame(console, child);
    MarkRowFiveInNcursesOnly();
    ScreenModel& screen = console.Screen();
    screen.WriteAt(1, 12, changed);
    screen.ClearToEndOfLine();
    screen.GotoXY(5, 20);
    console.Delay(0);
    child.Mark();
  });
  std::vector<std::string> parts = pty.Finish();
  ASSERT_EQ(parts.size(), 4u) << "start, first frame, the frame tested, end";
  TerminalScreen terminal = ReadFirstFrame(parts);
  terminal.Feed(parts[2]);
  EXPECT_EQ(terminal.Row(12), changed);
  std::string marked = FirstFrameRow(kMarkedRow);
  marked.resize(50, ' ');
  EXPECT_EQ(terminal.Row(kMarkedRow), marked + std::string(kMarkText))
      << "row 5 was handed to ncurses again (its text went over the mark)";
  for (int row = 1; row <= kRows; ++row) {
    if (row != 12 && row != kMarkedRow) {
      EXPECT_EQ(terminal.Row(row), FirstFrameRow(row)) << row;
    }
  }
  EXPECT_EQ(terminal.CursorRow(), 20);
  EXPECT_EQ(terminal.CursorColumn(), 5);
  EXPECT_LT(parts[2].size() * 10, parts[1].size()) << "not a small part of a whole frame";
  EXPECT_EQ(terminal.unread(), std::vector<std::string>{});
}

// The cursor moved and nothing else: the terminal's cursor goes there, and no row is written.
TEST(TerminalConsoleFramesTest, ACursorMoveAloneMovesTheCursor) {
  ConsoleOnPty pty([](PlatformConsole& console, const Child& child) {
    ShowFirstFrame(console, child);
    console.Screen().GotoXY(30, 7);
    console.Delay(0);
    child.Mark();
  });
  std::vector<std::string> parts = pty.Finish();
  ASSERT_EQ(parts.size(), 4u) << "start, first frame, the frame tested, end";
  TerminalScreen terminal = ReadFirstFrame(parts);
  terminal.Feed(parts[2]);
  EXPECT_EQ(terminal.CursorRow(), 7);
  EXPECT_EQ(terminal.CursorColumn(), 30);
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(terminal.Row(row), FirstFrameRow(row)) << row;
  EXPECT_EQ(terminal.unread(), std::vector<std::string>{});
}

// --- Key tests' pace ----------------------------------------------------------------------

// The child's clock for the key tests: it stands still unless the test moves it.
std::chrono::steady_clock::time_point g_test_now;
std::chrono::steady_clock::time_point TestNow() { return g_test_now; }
TerminalClock StandingClock() {
  g_test_now = std::chrono::steady_clock::now();
  return TestNow;
}

// Each round moves the clock on, makes one key test with nothing typed, then has a key typed
// and counts the tests up to the one that sees it. With the clock standing still only the wait
// for a key reads the terminal (the looks in between come every 2 ms of the clock), and it
// comes once the tests have counted 10 ms ahead of the clock: the count is the tests' pace.
struct PaceRound {
  const char* what;
  std::chrono::milliseconds clock_moves;
  int seen_at_test;
};
const PaceRound kPaceRounds[] = {
    {"ten tests of 1 ms make the first wait", 0ms, 10},
    {"the clock caught up with the tests: ten more", 10ms, 10},
    {"the tests are 6 ms ahead of the clock: four more", 4ms, 4},
    {"a second without tests is not banked: ten again", 1000ms, 10},
    {"8 ms ahead: the second test waits", 2ms, 2},
};
constexpr int kMostTests = 100;

TEST(TerminalConsoleKeysTest, KeyTestsWaitOnceTheyAreTenMillisecondsAhead) {
  ConsoleOnPty pty(
      [](PlatformConsole& console, const Child& child) {
        for (const PaceRound& round : kPaceRounds) {
          g_test_now += round.clock_moves;
          child.Report(console.KeyPressed() ? "a key before any was typed" : "ready");
          if (!child.AwaitTyped()) return;
          int test = 2;
          while (test <= kMostTests && !console.KeyPressed()) ++test;
          child.Report(std::to_string(test));
          child.Report(std::to_string(console.ReadKey()));
        }
      },
      StandingClock());
  for (const PaceRound& round : kPaceRounds) {
    SCOPED_TRACE(round.what);
    ASSERT_EQ(pty.NextReport(), "ready");
    pty.Type("x");
    EXPECT_EQ(pty.NextReport(), std::to_string(round.seen_at_test)) << "the test that saw the key";
    EXPECT_EQ(pty.NextReport(), "120");
  }
  pty.Finish();
}

// With the tests an hour ahead of the clock the next one waits an hour for a key, and a key
// typed meanwhile ends the wait: the test says so, and the key is there to be read.
TEST(TerminalConsoleKeysTest, AKeyTypedDuringTheWaitEndsIt) {
  ConsoleOnPty pty(
      [](PlatformConsole& console, const Child& child) {
        console.KeyPressed();  // the tests' clock is now 1 ms ahead; the clock goes back an hour
        g_test_now -= std::chrono::hours(1);
        child.Report("waiting");
        child.Report(console.KeyPressed() ? "seen" : "not seen");
        child.Report(std::to_string(console.ReadKey()));
      },
      StandingClock());
  ASSERT_EQ(pty.NextReport(), "waiting");
  // Typed once the child is well inside the wait; a wait that was not made would have ended.
  usleep(100 * 1000);
  pty.Type("y");
  EXPECT_EQ(pty.NextReport(), "seen");
  EXPECT_EQ(pty.NextReport(), "121");
  pty.Finish();
}

}  // namespace
}  // namespace quipster
