// Keyboard decoding for the terminal console: what ncurses reads (characters and its key codes)
// turned into a PC console's key codes, 1-127 for plain keys and 0 followed by a scan
// code for extended keys. The translation itself is pure; SetUpKeyboard and ReadKeyCodes are
// the only parts that talk to ncurses.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace quipster {

// One thing read from ncurses.
struct CursesInput {
  enum class Kind { kNothing, kCharacter, kFunctionKey };
  Kind kind = Kind::kNothing;
  int value = 0;  // a character (Unicode) or an ncurses key code

  static CursesInput Nothing() { return {}; }
  static CursesInput Character(int c) { return {Kind::kCharacter, c}; }
  static CursesInput FunctionKey(int code) { return {Kind::kFunctionKey, code}; }
};

// The console codes of one key: none, one (plain key) or two (extended key); after an Esc that
// could not be read as Alt+key, the Esc and the key that followed it.
struct KeyCodes {
  uint8_t codes[3] = {};
  int count = 0;
  bool resized = false;  // the terminal changed size: redraw, no key

  void Add(uint8_t code) { codes[count++] = code; }
  std::vector<int> ToVector() const { return std::vector<int>(codes, codes + count); }
};

// What the translation needs to know about the terminal at hand.
struct KeyMap {
  // Key codes that ncurses assigns at run time (extended names such as kLFT5, and the fallback
  // definitions), each with its scan code.
  std::vector<std::pair<int, uint8_t>> extended;
  // The byte the terminal's Backspace key sends when ncurses does not turn it into
  // KEY_BACKSPACE; the other one of 8 and 127 is Ctrl+Backspace.
  int backspace_byte = 127;
};

// Base of the private ncurses key codes given to the fallback sequences: base + scan code.
inline constexpr int kPrivateKeyBase = 0x7000;

// The console codes for one ncurses input, Esc taken as a plain Esc. Nothing for keys that
// a PC keyboard does not have.
KeyCodes TranslateCursesKey(CursesInput input, const KeyMap& map);

// Decodes one key that began with `first`. `next` returns what is already waiting without
// waiting for more (Nothing when nothing is); it is only called after an Esc, which is
//   - a lone Esc (27) when nothing follows,
//   - the start of a sequence the terminal description does not know when '[' or 'O'
//     follows: swallowed up to its final byte, no key,
//   - Alt and the key that follows it (Esc y is 0, 21) otherwise.
KeyCodes DecodeKey(CursesInput first, const std::function<CursesInput()>& next, const KeyMap& map);

// Sets the current ncurses screen up for reading keys: raw mode, no echo, Enter as 13, keypad,
// a short Esc delay unless ESCDELAY is set, the extended keys looked up by name and fallback
// definitions for sequences of the common terminals. Returns the map for the translation.
KeyMap SetUpKeyboard();

// Reads one key from the current ncurses screen, waiting up to timeout_ms (-1: for ever) for
// its first part. Nothing read gives no codes.
KeyCodes ReadKeyCodes(const KeyMap& map, int timeout_ms);

}  // namespace quipster
