// The character set of a database's taglines. In a UTF-8 locale a database whose every stored
// line is valid UTF-8 (an all-ASCII one included) is a UTF-8 database; one holding any other
// line is a code page 437 database, as the DOS program's were. --charset decides it for a run
// instead. In any other locale the stored bytes are used as they are, as the DOS program did.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quipster {

enum class Charset { kUtf8, kCp437 };

// True when `text` is well-formed UTF-8: no overlong form, no surrogate, nothing past U+10FFFF,
// no lone or missing continuation byte. ASCII is checked eight bytes at a time.
bool IsUtf8(std::string_view text);
// The offset of the first byte of `text` that does not begin a well-formed UTF-8 sequence, or
// text.size() when there is none.
size_t FirstInvalidUtf8(std::string_view text);
// True when `text` holds a byte of 128 or more.
bool HasNonAscii(std::string_view text);

// True when the user's locale (LC_CTYPE from the environment) uses UTF-8. The locale is loaded
// the first time this is asked and the answer kept, so a run that never asks never loads it.
bool LocaleIsUtf8();

// The set a --charset value names for a database ("utf-8", "utf8", "cp437", "ibm437", in any
// case), or none.
std::optional<Charset> CharsetNamed(std::string_view name);

// A database's set from its lines, as the caller hands them over: UTF-8 until a line that is not.
class CharsetDecision {
 public:
  void Add(std::string_view line) {
    if (utf8_ && !IsUtf8(line)) utf8_ = false;
  }
  bool Decided() const { return !utf8_; }  // no later line can change it
  Charset Result() const { return utf8_ ? Charset::kUtf8 : Charset::kCp437; }

 private:
  bool utf8_ = true;
};

// Code page 437 text as UTF-8: codes 128 to 255 become their characters, codes below 128 stay
// as they are (a control code is the same code in both, as iconv's CP437 has it).
std::string Cp437ToUtf8(std::string_view text);
// UTF-8 text as code page 437, or none when it holds a character code page 437 lacks (or is not
// valid UTF-8). Characters below 128 stay as they are.
std::optional<std::string> Utf8ToCp437(std::string_view text);

// One tagline's text as it goes out to a Linux program (--print, --sign): in a UTF-8 locale a
// text of a code page 437 database is converted to UTF-8. The set is `set` where --charset gave
// one, otherwise the text's own: valid UTF-8 stays as it is, anything else is code page 437. An
// all-ASCII text is the same in both and never asks the locale.
std::string TaglineForLinux(std::string text, std::optional<Charset> set,
                            bool (*locale_is_utf8)() = LocaleIsUtf8);

// Converts `text` from the character set `from` to `to` with the C library's iconv (any name
// iconv knows). Returns none when a character cannot be converted or the input is not valid in
// `from`; throws std::invalid_argument when iconv knows no such conversion.
std::optional<std::string> IconvConvert(std::string_view text, const std::string& from,
                                        const std::string& to);
// True when iconv can convert from the set named `name` to UTF-8.
bool IconvKnows(const std::string& name);

// The UTF-8 byte order mark, which a text may begin with.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace quipster
