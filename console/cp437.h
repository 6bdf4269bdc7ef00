// Code page 437 glyphs: the character each screen byte stands for, as a PC console draws it, so
// the terminal can show the screen model in its own character set.
#pragma once

#include <cstdint>

namespace quipster {

// The Unicode character of a screen byte: the console's pictures for the control codes 1-31 and
// 127 (2 is the header mark, 24-27 the arrows), a blank for 0, code page 437 for the rest.
char32_t Cp437Glyph(uint8_t code);

// A printable ASCII stand-in for a screen byte, for terminals whose locale is not UTF-8.
char Cp437AsciiGlyph(uint8_t code);

// The screen byte that shows as the given character, or 0 when code page 437 has none (or the
// character is the blank of code 0). Used for typed characters outside ASCII.
uint8_t Cp437FromUnicode(char32_t character);

}  // namespace quipster
