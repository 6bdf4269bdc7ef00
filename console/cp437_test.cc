// The glyph table against glibc's own code page 437 converter, and the console's pictures for
// the control codes that the converter leaves as controls.
#include "console/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace quipster {
namespace {

// Builds the UTF-8 form by hand in one, two or three bytes, so it holds only for code points below
// 0x10000. U+2302 (⌂) takes the last branch and gives E2 8C 82.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(Cp437Test, PrintableBytesMatchIconv) {
  iconv_t converter = iconv_open("UTF-8", "IBM437");
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
  for (int code = 0x20; code <= 0xFF; ++code) {
    // The converter leaves 127 as a control, so its picture is checked in the next test instead.
    if (code == 0x7F) continue;
    char in[1] = {static_cast<char>(code)};
    char out[8] = {};
    // iconv moves both pointers and lowers both counts, so all four are set afresh for each byte.
    // Afterwards out_ptr marks the end of the output, which bounds the string compared below.
    char* in_ptr = in;
    char* out_ptr = out;
    size_t in_left = 1;
    size_t out_left = sizeof out;
    ASSERT_NE(iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<size_t>(-1));
    EXPECT_EQ(Utf8(Cp437Glyph(static_cast<uint8_t>(code))), std::string(out, out_ptr))
        << "code " << code;
  }
  iconv_close(converter);
}

TEST(Cp437Test, ControlCodesShowTheConsolesPictures) {
  // The index is the control code itself, so the order matters: entry 0 is a blank, entry 24 the
  // up arrow and entry 26 the right arrow.
  const char* const pictures[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                    "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                    "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
  for (int code = 0; code < 32; ++code) {
    EXPECT_EQ(Utf8(Cp437Glyph(static_cast<uint8_t>(code))), pictures[code]) << "code " << code;
  }
  EXPECT_EQ(Utf8(Cp437Glyph(127)), "⌂");
}

TEST(Cp437Test, AsciiStandInsArePrintable) {
  for (int code = 0; code < 256; ++code) {
    char c = Cp437AsciiGlyph(static_cast<uint8_t>(code));
    // The upper bound leaves out 127, which is a control in ASCII.
    EXPECT_TRUE(c >= 32 && c < 127) << "code " << code;
  }
  EXPECT_EQ(Cp437AsciiGlyph('A'), 'A');
  EXPECT_EQ(Cp437AsciiGlyph(0), ' ');
  EXPECT_EQ(Cp437AsciiGlyph(26), '>');
  EXPECT_EQ(Cp437AsciiGlyph(24), '^');
  EXPECT_EQ(Cp437AsciiGlyph(205), '-');  // double horizontal line
  EXPECT_EQ(Cp437AsciiGlyph(219), '#');  // full block
}

TEST(Cp437Test, TypedCharactersFindTheirBytes) {
  EXPECT_EQ(Cp437FromUnicode(U'ö'), 148);
  EXPECT_EQ(Cp437FromUnicode(U'»'), 175);
  EXPECT_EQ(Cp437FromUnicode(U'☻'), 2);
  // The euro sign has no byte in this code page, and 0 is the answer for that.
  EXPECT_EQ(Cp437FromUnicode(U'€'), 0);
}

}  // namespace
}  // namespace quipster
