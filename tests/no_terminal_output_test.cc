// What a run without a terminal leaves on standard error: the screen's rows as a terminal shows
// them (never a raw control byte, code 0 as a blank), the help's two pages, and a failure to
// write it all reported rather than ignored.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/headless_console.h"
#include "driver/run_sequence.h"
#include "tests/support/tagging_test_fixture.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

struct ShownCase {
  std::string bytes;  // written at the top left of a blank screen
  std::string utf8;
  std::string ascii;
};

TEST(ShownRowTest, ShowsGlyphsNeverControlBytes) {
  const ShownCase cases[] = {
      {std::string("ab\0cd tail", 10), "ab cd tail", "ab cd tail"},
      {"\x1b[2J\x07\n", "←[2J•◙", "<[2J**"},
      {"\x02 header \x18\x19\x1a\x1b", "☻ header ↑↓→←", "* header ^v><"},
      {"\xc4\xb3\xdb\x7f", "─│█⌂", "-|#*"},
      // Trailing blanks and code-0 cells are left out; leading ones stay.
      {std::string("  x\0\0  \0", 8), "  x", "  x"},
      {std::string(80, '\0'), "", ""},
  };
  for (const ShownCase& c : cases) {
    ScreenModel screen;
    for (char byte : c.bytes) screen.WriteChar(static_cast<uint8_t>(byte));
    EXPECT_EQ(ShownRow(screen, 1, true), c.utf8);
    EXPECT_EQ(ShownRow(screen, 1, false), c.ascii);
  }
}

// The console that takes its glyphs from the locale asks for it only at a row that is not plain
// ASCII: such a row reads the same either way.
TEST(ShownRowTest, PlainAsciiReadsTheSameInBothGlyphs) {
  for (int code = 32; code < 127; ++code) {
    ScreenModel screen;
    screen.WriteChar(static_cast<uint8_t>(code));
    screen.WriteChar('x');
    bool plain = true;
    EXPECT_EQ(ShownRow(screen, 1, true), ShownRow(screen, 1, false, &plain)) << code;
    EXPECT_TRUE(plain) << code;
  }
  for (int code : {1, 7, 27, 31, 127, 128, 196, 255}) {
    ScreenModel screen;
    screen.WriteChar(static_cast<uint8_t>(code));
    bool plain = true;
    ShownRow(screen, 1, false, &plain);
    EXPECT_FALSE(plain) << code;
  }
}

// A whole run with the locale's glyphs: the environment's LC_CTYPE decides them, and a run whose
// rows are all plain ASCII never loads it.
TEST(NoTerminalLocaleTest, GlyphsFromTheLocaleWhenARowNeedsThem) {
  const struct {
    const char* locale;
    std::string tagline;
    std::string shown;  // its row
    bool loaded;        // LC_CTYPE is the environment's after the run
  } cases[] = {
      {"C.UTF-8", "Only plain words.", "|_| Only plain words.", false},
      {"C.UTF-8", "A box \xc4\xc4 and a bell\x07.", "|_| A box ── and a bell•.", true},
      {"C", "A box \xc4\xc4 and a bell\x07.", "|_| A box -- and a bell*.", true},
  };
  const char* kept = std::getenv("LC_ALL");
  const std::string kept_value = kept ? kept : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ": " + c.tagline);
    ScratchDirectory scratch;
    FileSystem files(HostPath(scratch.path().string()));
    WriteDatabase(scratch, files, "Test1", {{{c.tagline}}});
    setenv("LC_ALL", c.locale, 1);
    std::setlocale(LC_CTYPE, "C");
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    std::unique_ptr<NoTerminalConsole> console = NoTerminalConsole::WithLocaleGlyphs(out);
    Program program(*console, files, {"/O", "/N"});
    EXPECT_EQ(RunProgram(program), 0);
    console->Finish();
    const std::string loaded = std::setlocale(LC_CTYPE, nullptr);
    std::rewind(out);
    std::string written;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) written.append(buf, n);
    std::fclose(out);
    EXPECT_NE(written.find("\n" + c.shown + "\n"), std::string::npos) << written;
    EXPECT_EQ(loaded, c.loaded ? std::string(c.locale) : std::string("C"));
  }
  if (kept) {
    setenv("LC_ALL", kept_value.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  std::setlocale(LC_CTYPE, "C");
}

// A real run's console without a terminal, writing into a file the test reads back.
class NoTerminalRunTest : public ::testing::TestWithParam<bool> {
 protected:
  NoTerminalRunTest() : files(HostPath(scratch.path().string())) {}
  ~NoTerminalRunTest() override {
    if (out != nullptr) std::fclose(out);
  }

  // Runs the program to its end as main does; returns the exit code, leaves the output in
  // `written`.
  int Run(std::vector<std::string> arguments, const char* output_path = nullptr) {
    out = output_path ? std::fopen(output_path, "w") : std::tmpfile();
    console = std::make_unique<NoTerminalConsole>(out, GetParam());
    Program program(*console, files, std::move(arguments));
    int code = RunProgram(program);
    console->Finish();
    if (output_path == nullptr) {
      std::rewind(out);
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) written.append(buf, n);
    }
    return code;
  }

  ScratchDirectory scratch;
  FileSystem files;
  std::FILE* out = nullptr;
  std::unique_ptr<NoTerminalConsole> console;
  std::string written;
};

TEST_P(NoTerminalRunTest, TaglineRowsAsTheTerminalShowsThem) {
  WriteDatabase(scratch, files, "Test1",
                {{{std::string("ab\0cd tail", 10),
                   "bell\x07 escape\x1b[31m line\x0c"
                   "feed"}}});
  EXPECT_EQ(Run({"/O", "/N"}), 0);
  for (char c : written) {
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 || c == '\n')
        << "control byte " << static_cast<int>(c) << " in\n"
        << written;
  }
  EXPECT_NE(written.find("\n|_| ab cd tail\n"), std::string::npos) << written;
  std::string second =
      GetParam() ? "| | bell• escape←[31m line♀feed" : "| | bell* escape<[31m line*feed";
  EXPECT_NE(written.find("\n" + second + "\n"), std::string::npos) << written;
}

TEST_P(NoTerminalRunTest, HelpWritesBothPagesOnce) {
  EXPECT_EQ(Run({"/H"}), 0);
  const std::string lines[] = {
      "    /H - Help [ this text ]",
      "    /N - Cancels implementation of menu system.",
      " <press any key to continue>",
      "    /D - Cancels implementation of tagline insertion.",
      "    /A - Returns tagline to CRT and inserts same into the message.",
      "         casually curious.",
  };
  size_t at = 0;
  for (const std::string& line : lines) {
    size_t found = written.find(line + "\n", at);
    ASSERT_NE(found, std::string::npos) << line << " missing or out of order in\n" << written;
    EXPECT_EQ(written.find(line + "\n", found + 1), std::string::npos) << line << " twice";
    at = found + line.size();
  }
  // The first page scrolled the banner's first line away: its empty line stays, then the 41
  // help lines less the trailing empty one.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1 + 40) << written;
}

TEST_P(NoTerminalRunTest, AFailedWriteIsReported) {
  WriteDatabase(scratch, files, "Test1", {{{"A full disk takes no more."}}});
  EXPECT_EQ(Run({"/O", "/N"}, "/dev/full"), 0);
  EXPECT_TRUE(console->WriteFailed());
}

TEST_P(NoTerminalRunTest, AWrittenScreenIsNoFailure) {
  WriteDatabase(scratch, files, "Test1", {{{"Plenty of room."}}});
  EXPECT_EQ(Run({"/O", "/N"}), 0);
  EXPECT_FALSE(console->WriteFailed());
  EXPECT_NE(written.find("|_| Plenty of room."), std::string::npos) << written;
}

// The report's screen goes out as it is shown, with the run's lines before it and what the run
// shows after it (a tagline on the console) after it; the analysis' progress screen does not.
TEST_P(NoTerminalRunTest, ReportScreensGoOutAsTheyAreShown) {
  WriteDatabase(scratch, files, "Test1", {{{"Reported on."}, 4}, {{"Reported too."}, 0}});
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;  // in this order, each once
  } cases[] = {
      {{"/R", "/D"},
       {"Using file: Test1.*", "Insert to : ----", "Statistical Breakdown",
        "Total number of records:            2", "Total number of calls  :            4",
        "Number with 0 calls    :            1 (50%)", "Evaluation complete"}},
      {{"/R", "/O", "/N"},
       {"Using file: Test1.*", "Statistical Breakdown", "Evaluation complete", "|_| Reported"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
    written.clear();
    if (out != nullptr) std::fclose(out);
    out = nullptr;
    EXPECT_EQ(Run(c.arguments), 0);
    size_t at = 0;
    for (const std::string& line : c.lines) {
      size_t found = written.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << " missing or out of order in\n" << written;
      EXPECT_EQ(written.find(line, found + 1), std::string::npos) << line << " twice";
      at = found + line.size();
    }
    EXPECT_EQ(written.find("% Complete"), std::string::npos) << written;
  }
}

// An error line longer than a row: the row shows it cut, and the whole line follows the rows.
TEST_P(NoTerminalRunTest, AnErrorLongerThanItsRowFollowsWhole) {
  const std::string directory(70, 'd');
  std::filesystem::create_directory(scratch.path() / directory);
  scratch.WriteFile(directory + "/Test1.txt", "Cut to fit.\r\n");
  scratch.WriteFile(directory + "/Test1.dta", std::string(kLineRecordSize, ' '));
  scratch.WriteFile(directory + "/Test1.idx", "not a whole number of records");
  // Compiled after its source text, so the damaged index is read as it is.
  const auto source = scratch.path() / directory / "Test1.txt";
  std::filesystem::last_write_time(
      source, std::filesystem::last_write_time(source) - std::chrono::hours(1));
  EXPECT_EQ(Run({"/O", "/N", "/F" + directory + "\\Test1"}), kIoReadPastEnd);
  const std::string report = "I/O error 100: read failed on " + directory + "\\Test1.idx";
  const size_t whole = written.find("\n" + report);
  ASSERT_NE(whole, std::string::npos) << written;
  EXPECT_NE(written.find("damaged file", whole), std::string::npos) << written;
  // The row before it is the same line, cut.
  const size_t cut = written.rfind("\n" + report.substr(0, 40), whole - 1);
  ASSERT_NE(cut, std::string::npos) << written;
  const std::string row = written.substr(cut + 1, written.find('\n', cut + 1) - cut - 1);
  EXPECT_EQ(row.size(), size_t{kScreenColumns});
  EXPECT_TRUE(row.ends_with("...")) << row;
}

INSTANTIATE_TEST_SUITE_P(Glyphs, NoTerminalRunTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Utf8" : "Ascii"; });

}  // namespace
}  // namespace quipster::testing
