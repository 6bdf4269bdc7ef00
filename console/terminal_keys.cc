/*
 * Turns one key press as ncurses delivers it into the short list of bytes a PC console program
 * expects. ReadKeyCodes takes the first input within the caller's timeout and hands it to
 * DecodeKey, which asks for further input only after an Esc; single inputs go through
 * TranslateCursesKey and its scan code lookup. SetUpKeyboard has to run first, on an initialised
 * ncurses screen: it adds key definitions to ncurses and returns the KeyMap that the later calls
 * need.
 */
#include "console/terminal_keys.h"

#include <curses.h>
#include <term.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/cp437.h"

namespace quipster {
namespace {

// Scan codes of Alt with a letter or a digit, as a PC keyboard gives them.
uint8_t AltScanCode(int character) {
  // The scan code is the row's first code plus the letter's place in the string: D is at index 2
  // of the middle row, so 30 + 2 = 32. The digits start at 1, so 0 comes last with 129.
  static constexpr char kRows[] = "QWERTYUIOP";    // 16-25
  static constexpr char kMiddle[] = "ASDFGHJKL";   // 30-38
  static constexpr char kBottom[] = "ZXCVBNM";     // 44-50
  static constexpr char kDigits[] = "1234567890";  // 120-129
  if (character <= 0 || character > 127) return 0;
  char c = static_cast<char>(std::toupper(character));
  // strchr also finds a string's closing zero, hence the test of c beside that of p.
  if (const char* p = std::strchr(kRows, c); p && c) return static_cast<uint8_t>(16 + (p - kRows));
  if (const char* p = std::strchr(kMiddle, c); p && c)
    return static_cast<uint8_t>(30 + (p - kMiddle));
  if (const char* p = std::strchr(kBottom, c); p && c)
    return static_cast<uint8_t>(44 + (p - kBottom));
  if (const char* p = std::strchr(kDigits, c); p && c)
    return static_cast<uint8_t>(120 + (p - kDigits));
  return 0;
}

// Returns 0 for a key without a scan code, which callers take as no key.
uint8_t ScanCodeOf(int key, const KeyMap& map) {
  switch (key) {
    case KEY_UP:
      return kScanUp;
    case KEY_DOWN:
      return kScanDown;
    case KEY_LEFT:
      return kScanLeft;
    case KEY_RIGHT:
      return kScanRight;
    case KEY_HOME:
    case KEY_FIND:
      return kScanHome;
    case KEY_END:
    case KEY_SELECT:
      return kScanEnd;
    case KEY_PPAGE:
      return kScanPgUp;
    case KEY_NPAGE:
      return kScanPgDn;
    case KEY_IC:
      return kScanIns;
    case KEY_DC:
      return kScanDel;
    case KEY_F(1):
      return kScanF1;
    // DefineFallback leaves a sequence alone that the description already binds, so Ctrl+End can
    // still arrive under this code.
    case KEY_EOL:
      return kScanCtrlEnd;
  }
  // These codes carry their scan code in the low byte and need no map entry. The base itself is
  // left out, since it would give scan code 0.
  if (key > kPrivateKeyBase && key <= kPrivateKeyBase + 255) {
    return static_cast<uint8_t>(key - kPrivateKeyBase);
  }
  for (const auto& [code, scan] : map.extended) {
    if (code == key) return scan;
  }
  return 0;
}

CursesInput ReadInput(int timeout_ms) {
  // The timeout stays set on the window, so each read sets its own: negative blocks, 0 returns at
  // once.
  wtimeout(stdscr, timeout_ms);
  wint_t character = 0;
  int result = wget_wch(stdscr, &character);
  // The result must be kept apart from the value, because the numbers overlap: 258 is KEY_DOWN as
  // a key code but U+0102 as a character.
  if (result == KEY_CODE_YES) return CursesInput::FunctionKey(static_cast<int>(character));
  if (result == OK) return CursesInput::Character(static_cast<int>(character));
  return CursesInput::Nothing();
}

// Defines a sequence for a key code unless the terminal description already has it.
void DefineFallback(const char* sequence, int code) {
  // key_defined gives -1 when the sequence is the beginning of a longer bound one; that is left
  // alone too.
  if (key_defined(sequence) == 0) define_key(sequence, code);
}

}  // namespace

KeyCodes TranslateCursesKey(CursesInput input, const KeyMap& map) {
  KeyCodes result;
  if (input.kind == CursesInput::Kind::kCharacter) {
    int c = input.value;
    // This test must precede the next two: with backspace_byte 8, 8 is Backspace and 127
    // Ctrl+Backspace; with 127 it is the reverse.
    if (c == map.backspace_byte) {
      result.Add(kKeyBackspace);
    } else if (c == 8 || c == 127) {
      result.Add(kKeyCtrlBackspace);
    } else if (c > 0 && c < 128) {
      result.Add(static_cast<uint8_t>(c));
    } else if (c >= 128) {
      // A typed character outside ASCII reaches the program as its code page 437 byte.
      uint8_t code = Cp437FromUnicode(static_cast<char32_t>(c));
      // Lower results are dropped, so that such a character cannot pass for a plain key or for the
      // 0 that starts an extended one.
      if (code >= 128) result.Add(code);
    }
  } else if (input.kind == CursesInput::Kind::kFunctionKey) {
    if (input.value == KEY_RESIZE) {
      result.resized = true;
    } else if (input.value == KEY_BACKSPACE) {
      result.Add(kKeyBackspace);
    } else if (input.value == KEY_ENTER) {
      result.Add(kKeyEnter);
    } else if (uint8_t scan = ScanCodeOf(input.value, map); scan != 0) {
      result.Add(kKeyExtended);
      result.Add(scan);
    }
  }
  return result;
}

KeyCodes DecodeKey(CursesInput first, const std::function<CursesInput()>& next, const KeyMap& map) {
  if (first.kind != CursesInput::Kind::kCharacter || first.value != kKeyEsc) {
    return TranslateCursesKey(first, map);
  }
  KeyCodes result;
  CursesInput following = next();
  if (following.kind == CursesInput::Kind::kNothing) {
    result.Add(kKeyEsc);
    return result;
  }
  // Alt with a capital O ends up here as well and gives no key, while a small o goes on to the Alt
  // table as 16 + 8 = 24.
  if (following.kind == CursesInput::Kind::kCharacter &&
      (following.value == '[' || following.value == 'O')) {
    // A sequence the terminal description does not know: its parameters and intermediates
    // are 0x20-0x3F, its final byte 0x40-0x7E. None of it may reach the program as text.
    for (;;) {
      // In Esc [ 1 5 ~ the digits are skipped and the ~ (0x7E) ends the loop. Running out of input
      // ends it too, so a sequence cut short cannot block.
      CursesInput part = next();
      if (part.kind != CursesInput::Kind::kCharacter) break;
      if (part.value >= 0x40 && part.value <= 0x7E) break;
    }
    return result;
  }
  if (following.kind == CursesInput::Kind::kCharacter) {
    if (uint8_t scan = AltScanCode(following.value); scan != 0) {
      result.Add(kKeyExtended);
      result.Add(scan);
      return result;
    }
  }
  // Esc followed at once by something that is not an Alt key: both keys, in order.
  KeyCodes rest = TranslateCursesKey(following, map);
  result.Add(kKeyEsc);
  // Add does not check its bounds, so the limit of 3 protects the array. Esc and then Up fills it
  // exactly: 27, 0, scan code. If the second key has no codes, the Esc remains alone.
  for (int i = 0; i < rest.count && result.count < 3; ++i) result.Add(rest.codes[i]);
  result.resized = rest.resized;
  return result;
}

KeyMap SetUpKeyboard() {
  // Raw mode delivers Ctrl+C and its like as bytes instead of signals.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  // ncurses itself waits this many milliseconds after an Esc for the rest of a sequence, which is
  // why DecodeKey's further reads need no wait of their own.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(50);

  struct Fallback {
    const char* sequence;
    int code;
  };
  static const Fallback kFallbacks[] = {
      // Ctrl with the editing keys: xterm-style modifiers, rxvt's own forms.
      {"\033[1;5D", kPrivateKeyBase + kScanCtrlLeft},
      {"\033[1;5C", kPrivateKeyBase + kScanCtrlRight},
      {"\033[1;5F", kPrivateKeyBase + kScanCtrlEnd},
      {"\033[1;5H", kPrivateKeyBase + kScanCtrlHome},
      {"\033[3;5~", kPrivateKeyBase + kScanCtrlDel},
      {"\033Od", kPrivateKeyBase + kScanCtrlLeft},
      {"\033Oc", kPrivateKeyBase + kScanCtrlRight},
      {"\033[8^", kPrivateKeyBase + kScanCtrlEnd},
      {"\033[7^", kPrivateKeyBase + kScanCtrlHome},
      {"\033[3^", kPrivateKeyBase + kScanCtrlDel},
      // The plain keys in the forms of the other common terminals.
      {"\033[1~", KEY_HOME},
      {"\033[7~", KEY_HOME},
      {"\033[H", KEY_HOME},
      {"\033OH", KEY_HOME},
      {"\033[4~", KEY_END},
      {"\033[8~", KEY_END},
      {"\033[F", KEY_END},
      {"\033OF", KEY_END},
      {"\033[A", KEY_UP},
      {"\033[B", KEY_DOWN},
      {"\033[C", KEY_RIGHT},
      {"\033[D", KEY_LEFT},
      {"\033OA", KEY_UP},
      {"\033OB", KEY_DOWN},
      {"\033OC", KEY_RIGHT},
      {"\033OD", KEY_LEFT},
      {"\033OP", KEY_F(1)},
      {"\033[11~", KEY_F(1)},
      {"\033[[A", KEY_F(1)},
      {"\033[2~", KEY_IC},
      {"\033[3~", KEY_DC},
      {"\033[5~", KEY_PPAGE},
      {"\033[6~", KEY_NPAGE},
  };

  KeyMap map;
  // The terminal description's own names come first, so look them up before the fallbacks.
  static const std::pair<const char*, uint8_t> kNamed[] = {{"kLFT5", kScanCtrlLeft},
                                                           {"kRIT5", kScanCtrlRight},
                                                           {"kEND5", kScanCtrlEnd},
                                                           {"kHOM5", kScanCtrlHome},
                                                           {"kDC5", kScanCtrlDel}};
  for (const auto& [name, scan] : kNamed) {
    char* sequence = tigetstr(name);
    // tigetstr returns null for a capability that is absent and -1 for a name that is not a string
    // capability; neither may be dereferenced.
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
    int code = key_defined(sequence);
    if (code > 0) map.extended.emplace_back(code, scan);
  }
  for (const Fallback& fallback : kFallbacks) DefineFallback(fallback.sequence, fallback.code);

  char* kbs = tigetstr("kbs");
  // Only a single byte 8 or 127 is taken over; any other kbs leaves the default of 127.
  if (kbs != nullptr && kbs != reinterpret_cast<char*>(-1) && std::strlen(kbs) == 1 &&
      (kbs[0] == 8 || kbs[0] == 127)) {
    map.backspace_byte = static_cast<unsigned char>(kbs[0]);
  }
  return map;
}

KeyCodes ReadKeyCodes(const KeyMap& map, int timeout_ms) {
  // The caller's timeout covers this read alone; those after an Esc use 0 and take only what is
  // already waiting.
  CursesInput first = ReadInput(timeout_ms);
  if (first.kind == CursesInput::Kind::kNothing) return {};
  return DecodeKey(
      first, [] { return ReadInput(0); }, map);
}

}  // namespace quipster
