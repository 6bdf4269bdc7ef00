#include "console/cp437.h"

#include <iconv.h>

#include <array>
#include <cstring>

namespace quipster {
namespace {

// iconv treats these as control codes; the console drew a picture for each of them.
constexpr char32_t kControlPictures[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
constexpr char32_t kHouse = U'\u2302';  // code 127

// Converts one code page 437 byte with glibc's converter; '?' if it cannot.
char32_t ConvertWithIconv(uint8_t code) {
  // Opened once and kept for the life of the process.
  static iconv_t converter = iconv_open("UTF-32LE", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return U'?';
  char in[1] = {static_cast<char>(code)};
  unsigned char out[8] = {};
  char* in_ptr = in;
  char* out_ptr = reinterpret_cast<char*>(out);
  size_t in_left = 1;
  size_t out_left = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // One character must fill exactly four of the eight bytes. Code 0xC4 gives 00 25 00 00, put
  // together below as U+2500.
  if (iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) ||
      out_left != sizeof out - 4) {
    return U'?';
  }
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

const std::array<char32_t, 256>& GlyphTable() {
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> glyphs{};
    for (int code = 0; code < 256; ++code) {
      if (code < 32) {
        glyphs[code] = kControlPictures[code];
      } else if (code == 127) {
        glyphs[code] = kHouse;
      } else if (code < 128) {
        glyphs[code] = static_cast<char32_t>(code);
      } else {
        glyphs[code] = ConvertWithIconv(static_cast<uint8_t>(code));
      }
    }
    return glyphs;
  }();
  return table;
}

}  // namespace

char32_t Cp437Glyph(uint8_t code) { return GlyphTable()[code]; }

char Cp437AsciiGlyph(uint8_t code) {
  if (code >= 32 && code < 127) return static_cast<char>(code);
  switch (code) {
    case 0:
      return ' ';
    case 16:
    case 26:
      return '>';
    case 17:
    case 27:
      return '<';
    case 24:
    case 30:
      return '^';
    case 25:
    case 31:
      return 'v';
    case 18:
    case 23:
    case 29:
      return '|';
  }
  char32_t glyph = Cp437Glyph(code);
  // The straight lines lie inside the box-drawing range tested below, so they must be picked out
  // first: 0xC4 gives '-', while the corner 0xDA (U+250C) gives '+'.
  if (glyph == U'\u2500' || glyph == U'\u2550') return '-';
  if (glyph == U'\u2502' || glyph == U'\u2551') return '|';
  if (glyph >= U'\u2500' && glyph <= U'\u257F') return '+';  // corners and crossings
  if (glyph >= U'\u2580' && glyph <= U'\u259F') return '#';  // blocks and shades
  if (glyph == U'\u00A0') return ' ';
  return '*';
}

uint8_t Cp437FromUnicode(char32_t character) {
  const std::array<char32_t, 256>& table = GlyphTable();
  // Starts at 1 because 0 means not found; a space is therefore found at 32, though code 0 has the
  // same glyph. With duplicates the lowest code wins, so '?' gives 63 even if a failed conversion
  // put it higher up too.
  for (int code = 1; code < 256; ++code) {
    if (table[code] == character) return static_cast<uint8_t>(code);
  }
  return 0;
}

}  // namespace quipster
