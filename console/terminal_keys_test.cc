// Key decoding as the terminal console does it: the bytes each terminal sends for every key
// the editor knows, fed through a pseudo-terminal to ncurses set up exactly as the console sets
// it up, must come out as the PC console's codes.
#include "console/terminal_keys.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "tests/support/pseudo_terminal.h"

namespace quipster {
namespace {

using Codes = std::vector<int>;

struct KeyCase {
  const char* key;
  Codes expected;
  std::string xterm;  // xterm and VTE in application keypad mode
  std::string tmux;   // what tmux passes to the program in its pane
};

std::vector<KeyCase> EditorKeys() {
  std::vector<KeyCase> keys = {
      {"BackSpace", {8}, "\x7f", "\x7f"},
      {"Ctrl+BackSpace", {127}, "\x08", "\x08"},
      {"Enter", {13}, "\r", "\r"},
      {"Alt+Y", {0, 21}, "\x1by", "\x1by"},
      {"F1", {0, 59}, "\x1bOP", "\x1bOP"},
      {"Home", {0, 71}, "\x1bOH", "\x1b[1~"},
      {"Up", {0, 72}, "\x1bOA", "\x1bOA"},
      {"PgUp", {0, 73}, "\x1b[5~", "\x1b[5~"},
      {"Left", {0, 75}, "\x1bOD", "\x1bOD"},
      {"Right", {0, 77}, "\x1bOC", "\x1bOC"},
      {"End", {0, 79}, "\x1bOF", "\x1b[4~"},
      {"Down", {0, 80}, "\x1bOB", "\x1bOB"},
      {"PgDn", {0, 81}, "\x1b[6~", "\x1b[6~"},
      {"Ins", {0, 82}, "\x1b[2~", "\x1b[2~"},
      {"Del", {0, 83}, "\x1b[3~", "\x1b[3~"},
      {"Ctrl+Left", {0, 115}, "\x1b[1;5D", "\x1b[1;5D"},
      {"Ctrl+Right", {0, 116}, "\x1b[1;5C", "\x1b[1;5C"},
      {"Ctrl+End", {0, 117}, "\x1b[1;5F", "\x1b[1;5F"},
      {"Ctrl+Home", {0, 119}, "\x1b[1;5H", "\x1b[1;5H"},
      {"Ctrl+Del", {0, 255}, "\x1b[3;5~", "\x1b[3;5~"},
      {"space", {32}, " ", " "},
      {"a", {97}, "a", "a"},
      {"Z", {90}, "Z", "Z"},
      {"~", {126}, "~", "~"},
  };
  // The control keys of the editor's table, ^C, ^Q, ^S, ^Z among them: raw mode makes them keys.
  for (int code : {1, 3, 4, 5, 6, 7, 11, 12, 14, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}) {
    std::string bytes(1, static_cast<char>(code));
    keys.push_back({"Ctrl+letter", {code}, bytes, bytes});
  }
  return keys;
}

// An ncurses screen on a pseudo-terminal whose other side the test writes the keys into.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(const char* term) {
    int slave = testing::OpenPseudoTerminal(&master_, 80, 25);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    output_ = fdopen(dup(slave), "w");
    input_ = fdopen(slave, "r");
    screen_ = newterm(term, output_, input_);
    EXPECT_NE(screen_, nullptr) << term;
    set_term(screen_);
    map_ = SetUpKeyboard();
    refresh();  // sends the keypad mode on, as the console's first frame does
    Drain();
  }
  ~PseudoTerminal() {
    endwin();
    delscreen(screen_);
    std::fclose(output_);
    std::fclose(input_);
    close(master_);
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // One read as the console does it: up to a second for the key's first part.
  KeyCodes Read() {
    KeyCodes codes = ReadKeyCodes(map_, 1000);
    Drain();
    return codes;
  }
  Codes ReadCodes() { return Read().ToVector(); }

 private:
  // Throws away what ncurses wrote, so that the pseudo-terminal never fills up.
  void Drain() {
    char buffer[4096];
    while (read(master_, buffer, sizeof buffer) > 0) {
    }
  }

  int master_ = -1;
  FILE* output_ = nullptr;
  FILE* input_ = nullptr;
  SCREEN* screen_ = nullptr;
  KeyMap map_;
};

class TerminalKeysTest : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { unsetenv("ESCDELAY"); }
  bool IsXterm() const { return std::string(GetParam()).rfind("xterm", 0) == 0; }
};

TEST_P(TerminalKeysTest, EveryEditorKeyGivesItsConsoleCodes) {
  PseudoTerminal terminal(GetParam());
  for (const KeyCase& key : EditorKeys()) {
    terminal.Send(IsXterm() ? key.xterm : key.tmux);
    EXPECT_EQ(terminal.ReadCodes(), key.expected) << key.key;
  }
}

TEST_P(TerminalKeysTest, LoneEscIsEscAfterTheDelay) {
  PseudoTerminal terminal(GetParam());
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.ReadCodes(), Codes{27});
  // and the next key is itself again
  terminal.Send("y");
  EXPECT_EQ(terminal.ReadCodes(), Codes{121});
}

TEST_P(TerminalKeysTest, UnknownSequencesAreSwallowedWhole) {
  PseudoTerminal terminal(GetParam());
  for (const char* sequence : {"\x1b[1;9X", "\x1b[24;2~", "\x1bOZ", "\x1b[?1;2c"}) {
    terminal.Send(std::string(sequence) + "x");
    KeyCodes swallowed = terminal.Read();
    EXPECT_EQ(swallowed.ToVector(), Codes{}) << sequence + 1;
    EXPECT_EQ(terminal.ReadCodes(), Codes{'x'}) << sequence + 1;
  }
}

// The sequences of the other common terminals (rxvt, the Linux console, xterm without keypad
// mode) decode under any of these descriptions, by the fallback definitions.
TEST_P(TerminalKeysTest, OtherTerminalsSequencesDecodeToo) {
  struct Case {
    const char* bytes;
    Codes expected;
  };
  const Case cases[] = {{"\x1bOd", {0, 115}},  {"\x1bOc", {0, 116}},   {"\x1b[8^", {0, 117}},
                        {"\x1b[7^", {0, 119}}, {"\x1b[3^", {0, 255}},  {"\x1b[7~", {0, 71}},
                        {"\x1b[8~", {0, 79}},  {"\x1b[H", {0, 71}},    {"\x1b[F", {0, 79}},
                        {"\x1b[A", {0, 72}},   {"\x1b[D", {0, 75}},    {"\x1b[11~", {0, 59}},
                        {"\x1b[[A", {0, 59}},  {"\x1b[1;5D", {0, 115}}};
  PseudoTerminal terminal(GetParam());
  for (const Case& c : cases) {
    terminal.Send(c.bytes);
    EXPECT_EQ(terminal.ReadCodes(), c.expected) << c.bytes + 1;
  }
}

TEST_P(TerminalKeysTest, NothingWaitingGivesNoKey) {
  PseudoTerminal terminal(GetParam());
  EXPECT_EQ(ReadKeyCodes(KeyMap{}, 0).count, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysTest,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// The translation alone, with the terminal's answers made up.
TEST(TranslateCursesKeyTest, MapsWhatNcursesReturns) {
  using In = CursesInput;
  struct Case {
    const char* what;
    In input;
    int backspace_byte;
    Codes expected;
  };
  const Case cases[] = {
      {"kbs key", In::FunctionKey(KEY_BACKSPACE), 127, {8}},
      {"^H when Backspace sends ^?", In::Character(8), 127, {127}},
      {"^? when Backspace sends ^H", In::Character(127), 8, {127}},
      {"Backspace byte without kbs", In::Character(127), 127, {8}},
      {"keypad Enter", In::FunctionKey(KEY_ENTER), 127, {13}},
      {"rxvt Home", In::FunctionKey(KEY_FIND), 127, {0, 71}},
      {"rxvt End", In::FunctionKey(KEY_SELECT), 127, {0, 79}},
      {"rxvt Ctrl+End", In::FunctionKey(KEY_EOL), 127, {0, 117}},
      {"run-time Ctrl+Left", In::FunctionKey(600), 127, {0, 115}},
      {"fallback Ctrl+Del", In::FunctionKey(kPrivateKeyBase + 255), 127, {0, 255}},
      {"F2 is not a console key here", In::FunctionKey(KEY_F(2)), 127, {}},
      {"o umlaut typed", In::Character(0xF6), 127, {148}},
      {"a character without a code page 437 byte", In::Character(0x4E2D), 127, {}},
      {"Ctrl+Space", In::Character(0), 127, {}},
  };
  for (const Case& c : cases) {
    KeyMap map;
    map.backspace_byte = c.backspace_byte;
    map.extended = {{600, 115}};
    EXPECT_EQ(TranslateCursesKey(c.input, map).ToVector(), c.expected) << c.what;
  }
  EXPECT_TRUE(TranslateCursesKey(In::FunctionKey(KEY_RESIZE), KeyMap{}).resized);
  EXPECT_EQ(TranslateCursesKey(In::FunctionKey(KEY_RESIZE), KeyMap{}).count, 0);
}

TEST(DecodeKeyTest, WhatFollowsAnEsc) {
  using In = CursesInput;
  struct Case {
    const char* what;
    std::vector<In> following;
    Codes expected;
    size_t left_over;
  };
  const Case cases[] = {
      {"nothing", {}, {27}, 0},
      {"y", {In::Character('y')}, {0, 21}, 0},
      {"Y", {In::Character('Y')}, {0, 21}, 0},
      {"q", {In::Character('q')}, {0, 16}, 0},
      {"1", {In::Character('1')}, {0, 120}, 0},
      {"another Esc", {In::Character(27)}, {27, 27}, 0},
      {"a comma", {In::Character(',')}, {27, ','}, 0},
      {"an arrow", {In::FunctionKey(KEY_UP)}, {27, 0, 72}, 0},
      {"CSI and its final byte, then a key",
       {In::Character('['), In::Character('9'), In::Character('z'), In::Character('k')},
       {},
       1},
      {"SS3 cut short", {In::Character('O')}, {}, 0},
  };
  for (const Case& c : cases) {
    std::deque<In> waiting(c.following.begin(), c.following.end());
    auto next = [&waiting] {
      if (waiting.empty()) return In::Nothing();
      In in = waiting.front();
      waiting.pop_front();
      return in;
    };
    EXPECT_EQ(DecodeKey(In::Character(27), next, KeyMap{}).ToVector(), c.expected) << c.what;
    EXPECT_EQ(waiting.size(), c.left_over) << c.what;
  }
}

}  // namespace
}  // namespace quipster
