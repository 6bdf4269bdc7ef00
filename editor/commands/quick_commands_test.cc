#include "editor/commands/quick_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

TEST(ParseRecordNumber, SignedDecimalWithBlanksAround) {
  struct Case {
    const char* text;
    std::optional<int32_t> number;
  };
  const Case cases[] = {
      {"9", 9},
      {"  12  ", 12},
      {"-3", -3},
      {"+7", 7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"-", std::nullopt},
      {"--1", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(ParseRecordNumber(c.text), c.number);
  }
}

std::string Cells(std::string text) {
  text.resize(80, ' ');
  return text;
}

TEST(MatchColumn, TheColumnOfTheMatchsLastCharacter) {
  struct Case {
    std::string line;
    std::string text;  // upper case, as the search keeps it
    int from;
    int column;
  };
  const std::string eighty(80, 'Q');
  const Case cases[] = {
      {"The quick brown fox", "FOX", 1, 19},
      {"The quick brown Fox", "FOX", 1, 19},
      {"fox and fox", "FOX", 1, 3},
      {"fox and fox", "FOX", 2, 11},      // ^L goes on after the last hit
      {"fox and fox", "FOX", 12, 0},
      {std::string(77, '.') + "end", "END", 1, 80},  // ends in column 80
      {eighty, std::string(80, 'Q'), 1, 80},         // a text of 80 characters
      {"ab", "B ", 1, 3},                            // the blanks after the text count
      {"{[]}", "{[]}", 1, 4},                        // only letters change case
      {"no match here", "ZEBRA", 1, 0},
      {"x", "X", 81, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " / " + c.text);
    EXPECT_EQ(MatchColumn(Cells(c.line), c.text, c.from), c.column);
  }
}

class PromptLineTest : public ProgramTest {
 protected:
  // Reads from column `column` with these keys (ending with Enter), and keeps row 5 as shown.
  std::string Read(std::string_view keys, int column = 12) {
    console.AddScript(keys);
    std::string text = ReadPromptLine(*program, column).str();
    shown = Row(5);
    return text;
  }
  std::string shown;
};

TEST_F(PromptLineTest, EchoesEditsAndEnds) {
  struct Case {
    const char* keys;
    const char* text;
  };
  const Case cases[] = {
      {"fox<Enter>", "fox"},
      {"foxx<BS><Enter>", "fox"},
      {"<BS>ab<Enter>", "ab"},
      {"junk<Esc>fox<Enter>", "fox"},
      {"fo<Up><Left>x<F1><Enter>", "fox"},  // extended keys are read whole and ignored
      {"f<C-A>o<Tab>x<C-BS><Enter>", "fox"},
      {"<Enter>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    screen().WriteAt(1, 5, "Find text: ");
    EXPECT_EQ(Read(c.keys), c.text);
    std::string expected = std::string("Find text: ") + c.text;
    expected.erase(expected.find_last_not_of(' ') + 1);  // rows compare without trailing blanks
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(screen().CursorColumn(), 12 + static_cast<int>(std::string(c.text).size()));
    EXPECT_EQ(screen().CursorRow(), 5);
  }
}

TEST_F(PromptLineTest, TakesAtMost80CharactersAndShowsTheirEnd) {
  std::string typed;
  for (int i = 0; i < 85; ++i) typed += static_cast<char>('a' + i % 26);
  screen().WriteAt(1, 5, "Find text: ");
  std::string text = Read(typed + "<Enter>");
  EXPECT_EQ(text, typed.substr(0, 80));
  // Columns 12 to 79 show the last 68 characters; the cursor waits in column 80.
  EXPECT_EQ(shown, "Find text: " + text.substr(12));
  EXPECT_EQ(Row(6), "");
}

}  // namespace
}  // namespace quipster::testing
