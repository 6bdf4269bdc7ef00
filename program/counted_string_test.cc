/*
 * Checks that a counted string cuts at its maximum, whether text is assigned whole or appended
 * character by character, and that room freed by PopBack can be filled again.
 */
#include "program/counted_string.h"

#include <gtest/gtest.h>

namespace quipster {
namespace {

TEST(CountedStringTest, AssigningKeepsTheFirstCharacters) {
  CountedString<8> base = "ABCDEFGHIJ";
  EXPECT_EQ(base.view(), "ABCDEFGH");
  CountedString<5> hard = "~";
  EXPECT_EQ(hard.view(), "~");
  hard = "12345678";
  EXPECT_EQ(hard.view(), "12345");
  NameString name(std::string(85, 'x'));
  EXPECT_EQ(name.size(), 80u);
}

TEST(CountedStringTest, AppendStopsAtTheMaximum) {
  CountedString<5> s;
  for (char c : std::string("abcdefg")) s.Append(c);
  EXPECT_EQ(s.view(), "abcde");
  EXPECT_FALSE(s.Append('z'));
  s.PopBack();
  EXPECT_TRUE(s.Append('z'));
  EXPECT_EQ(s.view(), "abcdz");
}

}  // namespace
}  // namespace quipster
