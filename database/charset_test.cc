// The character-set decision and the conversions between code page 437, UTF-8 and the sets
// iconv knows.
#include "database/charset.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quipster {
namespace {

struct Utf8Case {
  const char* name;
  std::string text;
  size_t first_invalid;  // std::string::npos: valid
};

// For a malformed sequence a row gives the offset where the sequence begins, not of the byte that
// breaks it: x E2 80 gives 1, though what is missing would stand at 3.
const std::vector<Utf8Case>& Utf8Cases() {
  static const std::vector<Utf8Case> cases = {
      {"empty", "", std::string::npos},
      {"ascii", "Plain words, and a few more than eight.", std::string::npos},
      {"two-byte", "Caf\xC3\xA9", std::string::npos},
      {"three-byte", "\xE2\x80\x9Cquotes\xE2\x80\x9D \xE2\x80\x94 dash", std::string::npos},
      {"four-byte", "smile \xF0\x9F\x98\x80", std::string::npos},
      {"last scalar", "\xF4\x8F\xBF\xBF", std::string::npos},
      {"non-ascii after sixteen ascii", "0123456789abcdef\xC3\xA9", std::string::npos},
      {"cp437 e acute", "Caf\x82", 3},
      {"cp437 box line", "\xC4\xC4\xC4", 0},
      {"stray continuation", "ab\x80", 2},
      {"lead at the end", "abc\xC3", 3},
      {"lead before ascii",
       "\xC3"
       "a",
       0},
      {"three-byte cut short", "x\xE2\x80", 1},
      {"overlong two-byte", "\xC0\xAF", 0},
      {"overlong C1", "\xC1\xBF", 0},
      {"overlong three-byte", "\xE0\x80\xAF", 0},
      {"overlong four-byte", "\xF0\x80\x80\xAF", 0},
      {"surrogate", "a\xED\xA0\x80", 1},
      {"last surrogate", "\xED\xBF\xBF", 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"F5 lead", "\xF5\x80\x80\x80", 0},
      {"FF byte", "ok \xFF", 3},
      {"valid then invalid far on", "0123456789abcdef\xC3\xA9 and then \xE9t\xE9", 28},
  };
  return cases;
}

TEST(CharsetTest, Utf8Validation) {
  for (const Utf8Case& c : Utf8Cases()) {
    // For valid text FirstInvalidUtf8 returns the size, so npos is turned into that before
    // comparing.
    const size_t expected = c.first_invalid == std::string::npos ? c.text.size() : c.first_invalid;
    EXPECT_EQ(FirstInvalidUtf8(c.text), expected) << c.name;
    EXPECT_EQ(IsUtf8(c.text), c.first_invalid == std::string::npos) << c.name;
    // The eight-byte steps must not change the answer wherever the text starts.
    for (size_t start = 1; start < c.text.size(); ++start) {
      // ASCII put in front shifts the text against the eight-byte steps, and the answer must shift
      // by as much. "Caf\x82" is refused at 3, so after two x's it is refused at 5.
      const std::string shifted = std::string(start, 'x') + c.text;
      EXPECT_EQ(FirstInvalidUtf8(shifted), expected + start) << c.name << " after " << start;
    }
  }
}

TEST(CharsetTest, DatabaseDecision) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    Charset expected;
  };
  const Case cases[] = {
      {"no lines", {}, Charset::kUtf8},
      {"ascii", {"One line.", "Another."}, Charset::kUtf8},
      {"utf-8", {"Caf\xC3\xA9", "na\xC3\xAFve \xE2\x80\x94 yes"}, Charset::kUtf8},
      {"cp437", {"Caf\x82", "\xC4\xC4 box"}, Charset::kCp437},
      {"mixed, cp437 last", {"Caf\xC3\xA9", "plain", "Caf\x82"}, Charset::kCp437},
      {"mixed, cp437 first", {"Caf\x82", "Caf\xC3\xA9"}, Charset::kCp437},
      {"a surrogate", {"ok", "\xED\xA0\x80"}, Charset::kCp437},
      {"an overlong form", {"\xC0\xAF"}, Charset::kCp437},
  };
  for (const Case& c : cases) {
    CharsetDecision decision;
    for (const std::string& line : c.lines) decision.Add(line);
    EXPECT_EQ(decision.Result(), c.expected) << c.name;
    // Only the code page 437 answer is final. While every line has been valid the result is UTF-8
    // but still open, since a later line can overturn it.
    EXPECT_EQ(decision.Decided(), c.expected == Charset::kCp437) << c.name;
  }
}

TEST(CharsetTest, CharsetNames) {
  EXPECT_EQ(CharsetNamed("utf-8"), Charset::kUtf8);
  EXPECT_EQ(CharsetNamed("UTF8"), Charset::kUtf8);
  EXPECT_EQ(CharsetNamed("CP437"), Charset::kCp437);
  EXPECT_EQ(CharsetNamed("ibm437"), Charset::kCp437);
  // iconv knows this name, as a test below shows, but a database can only be in one of the two
  // sets, so it gives none here.
  EXPECT_EQ(CharsetNamed("latin1"), std::nullopt);
  EXPECT_EQ(CharsetNamed(""), std::nullopt);
}

TEST(CharsetTest, Cp437AndUtf8) {
  struct Case {
    const char* name;
    std::string cp437;
    std::string utf8;
  };
  const Case cases[] = {
      {"ascii", "Plain.", "Plain."},
      {"accents", "Caf\x82 na\x8Bve", "Caf\xC3\xA9 na\xC3\xAFve"},
      {"box and shade", "\xC4\xB3\xB0", "\xE2\x94\x80\xE2\x94\x82\xE2\x96\x91"},
      {"greek and maths", "\xE0\xE3\xF1", "\xCE\xB1\xCF\x80\xC2\xB1"},
      {"no-break space", "\xFF", "\xC2\xA0"},
      {"tab stays a tab", "a\tb", "a\tb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.cp437), c.utf8) << c.name;
    // Each row is checked both ways, so it may hold only characters that come back to the same
    // code page 437 byte.
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.name;
    // The C library's converter agrees.
    EXPECT_EQ(IconvConvert(c.cp437, "CP437", "UTF-8"), c.utf8) << c.name;
    EXPECT_EQ(IconvConvert(c.utf8, "UTF-8", "CP437"), c.cp437) << c.name;
  }
  // Characters code page 437 lacks, and the pictures of its control codes.
  for (std::string lacking :
       {"\xE2\x82\xAC", "\xE2\x80\x94", "\xF0\x9F\x98\x80", "\xE2\x98\xBA", "Caf\x82"}) {
    // The leading x converts without trouble, so this also shows that no partial result is
    // returned. The last entry fails for another reason: its 82 is a stray continuation byte, not
    // valid UTF-8.
    EXPECT_EQ(Utf8ToCp437("x" + lacking), std::nullopt) << lacking;
  }
}

TEST(CharsetTest, IconvConversions) {
  EXPECT_EQ(IconvConvert("Caf\xE9", "latin1", "UTF-8"), "Caf\xC3\xA9");
  // In WINDOWS-1252 the byte 80 is the euro sign, while in latin1 it is a control code, so the
  // result depends on the set named.
  EXPECT_EQ(IconvConvert("\x80 5", "WINDOWS-1252", "UTF-8"), "\xE2\x82\xAC 5");
  // Longer than the first guess of room.
  const std::string many(5000, '\xE9');
  std::string expected;
  for (int i = 0; i < 5000; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(IconvConvert(many, "latin1", "UTF-8"), expected);
  // Not valid in the source set, or not in the target's.
  EXPECT_EQ(IconvConvert("Caf\x82", "UTF-8", "latin1"), std::nullopt);
  // This input is valid UTF-8; it fails because latin1 has no euro sign.
  EXPECT_EQ(IconvConvert("\xE2\x82\xAC", "UTF-8", "latin1"), std::nullopt);
  // C3 needs one more byte. iconv reports EINVAL, not E2BIG, so the loop gives up instead of
  // asking for more room.
  EXPECT_EQ(IconvConvert("cut \xC3", "UTF-8", "latin1"), std::nullopt);
  // An unknown set throws, while text that cannot be converted gives none, so a caller can tell a
  // bad name from bad text.
  EXPECT_THROW(IconvConvert("x", "NO-SUCH-SET", "UTF-8"), std::invalid_argument);
  EXPECT_TRUE(IconvKnows("cp437"));
  EXPECT_TRUE(IconvKnows("latin1"));
  EXPECT_FALSE(IconvKnows("NO-SUCH-SET"));
}

// EF BB BF is an ordinary three-byte sequence, U+FEFF. Validation neither refuses nor skips it, so
// a mark at the start does not turn a UTF-8 text into a code page 437 one.
TEST(CharsetTest, ByteOrderMarkIsValidUtf8) { EXPECT_TRUE(IsUtf8(kByteOrderMark)); }

}  // namespace
}  // namespace quipster
