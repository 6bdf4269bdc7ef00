/*
 * Tells UTF-8 from code page 437 and converts between the two, with iconv for other sets.
 * Validation skips runs of ASCII and measures each sequence that follows; the conversion to code
 * page 437 takes the same measure first, so only well-formed sequences are decoded. For a tagline
 * on its way out, ASCII passes at once, then the set is settled, and only a code page 437 text
 * asks the locale.
 */
#include "database/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "console/cp437.h"

namespace quipster {
namespace {

// The length of the well-formed sequence at text[i] (a byte of 128 or more), or 0.
size_t SequenceLength(std::string_view text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  // C0 and C1 could start only overlong two-byte forms, F5 and up lie past U+10FFFF, and 80 to BF
  // are continuation bytes, so none of these has a length.
  const size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                        : lead >= 0xe0 && lead <= 0xef ? 3
                        : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                       : 0;
  // A sequence cut short by the end of the text counts as malformed, which also keeps the loop
  // below inside the text.
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    unsigned char low = 0x80, high = 0xbf;
    if (k == 1) {
      if (lead == 0xe0) low = 0xa0;   // overlong three-byte forms
      if (lead == 0xed) high = 0x9f;  // surrogates
      if (lead == 0xf0) low = 0x90;   // overlong four-byte forms
      if (lead == 0xf4) high = 0x8f;  // past U+10FFFF
    }
    if (next < low || next > high) return 0;
  }
  return length;
}

// The first byte at or after `i` that is 128 or more, or text.size().
size_t NextNonAscii(std::string_view text, size_t i) {
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  while (i + 8 <= text.size()) {
    uint64_t word;
    // Copied, not read through a cast pointer, because this address need not be aligned for a
    // uint64_t. The mask is alike in every byte, so byte order does not matter.
    std::memcpy(&word, text.data() + i, 8);
    // Some byte of this word is high; the byte loop below finds which, and also takes a tail
    // shorter than eight bytes.
    if (word & kHighBits) break;
    i += 8;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

// Checks nothing, so `length` must come from SequenceLength. The lead gives its low bits and each
// later byte six more: E2 82 AC goes 0x2, 0x82, 0x20AC.
char32_t Decode(std::string_view text, size_t i, size_t length) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  char32_t c = length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
  for (size_t k = 1; k < length; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
  }
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 comes here: 0xc0 | 3 and 0x80 | 0x29 give C3 A9.
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// Only `a` is folded, so `b` must already be lower case. The fold covers ASCII letters and does
// not depend on the locale.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

size_t FirstInvalidUtf8(std::string_view text) {
  size_t i = NextNonAscii(text, 0);
  while (i < text.size()) {
    const size_t length = SequenceLength(text, i);
    if (length == 0) return i;
    // Steps over the whole sequence, so its continuation bytes are never judged as leads.
    i = NextNonAscii(text, i + length);
  }
  return text.size();
}

bool IsUtf8(std::string_view text) { return FirstInvalidUtf8(text) == text.size(); }

bool HasNonAscii(std::string_view text) { return NextNonAscii(text, 0) < text.size(); }

bool LocaleIsUtf8() {
  static const bool utf8 = [] {
    // Only the character type is taken from the environment: numbers and messages stay as the
    // C locale has them.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }();
  return utf8;
}

std::optional<Charset> CharsetNamed(std::string_view name) {
  for (std::string_view utf8 : {"utf-8", "utf8"}) {
    if (EqualIgnoringCase(name, utf8)) return Charset::kUtf8;
  }
  for (std::string_view cp437 : {"cp437", "ibm437"}) {
    if (EqualIgnoringCase(name, cp437)) return Charset::kCp437;
  }
  return std::nullopt;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  // Half as much again is only an estimate: a high code can take two or three bytes, and the
  // string grows if needed.
  out.reserve(text.size() + text.size() / 2);
  for (char c : text) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      out += c;
    } else {
      AppendUtf8(out, Cp437Glyph(code));
    }
  }
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char code = static_cast<unsigned char>(text[i]);
    if (code < 0x80) {
      out += text[i++];
      continue;
    }
    const size_t length = SequenceLength(text, i);
    if (length == 0) return std::nullopt;
    // The pictures the console draws for the control codes are not taken for characters: a
    // control code in a tagline would be a control code in every mail it goes into.
    const uint8_t stored = Cp437FromUnicode(Decode(text, i, length));
    // The character came from a multi-byte sequence, so a code below 128 cannot stand for it; one
    // such character refuses the whole text.
    if (stored < 0x80) return std::nullopt;
    out += static_cast<char>(stored);
    i += length;
  }
  return out;
}

std::string TaglineForLinux(std::string text, std::optional<Charset> set,
                            bool (*locale_is_utf8)()) {
  if (!HasNonAscii(text)) return text;
  const Charset text_set = set ? *set : IsUtf8(text) ? Charset::kUtf8 : Charset::kCp437;
  if (text_set == Charset::kUtf8 || !locale_is_utf8()) return text;
  return Cp437ToUtf8(text);
}

std::optional<std::string> IconvConvert(std::string_view text, const std::string& from,
                                        const std::string& to) {
  iconv_t converter = iconv_open(to.c_str(), from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    throw std::invalid_argument("no conversion from " + from + " to " + to);
  }
  // A first guess of room; the loop doubles it whenever iconv reports E2BIG.
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* next = out.data();
  size_t out_left = out.size();
  bool whole = true;
  while (in_left > 0) {
    // iconv moves both pointers and both counts as it converts, so the call after an E2BIG goes on
    // where this one stopped.
    if (iconv(converter, &in, &in_left, &next, &out_left) != static_cast<size_t>(-1)) break;
    if (errno != E2BIG) {
      whole = false;  // EILSEQ: not convertible or not valid; EINVAL: cut short
      break;
    }
    const size_t used = static_cast<size_t>(next - out.data());
    out.resize(out.size() * 2);
    // The resize may have moved the buffer, so the write position is rebuilt from its offset.
    next = out.data() + used;
    out_left = out.size() - used;
  }
  // A stateful target's closing shift sequence.
  if (whole && iconv(converter, nullptr, nullptr, &next, &out_left) == static_cast<size_t>(-1)) {
    whole = false;
  }
  iconv_close(converter);
  if (!whole) return std::nullopt;
  // Cuts the unused room, which would otherwise stay as zero bytes at the end of the result.
  out.resize(static_cast<size_t>(next - out.data()));
  return out;
}

bool IconvKnows(const std::string& name) {
  iconv_t converter = iconv_open("UTF-8", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(converter);
  return true;
}

}  // namespace quipster
