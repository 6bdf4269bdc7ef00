// Finding taglines: what an entry holds, as a table, and the run as a table of command lines
// with what goes to standard output, the exit code, and the database left as it was.
#include "driver/match_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/records.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

using testing::Lines;

// Each row hands EntryHolds a whole entry, every line ended by LF, and compares the answer with
// `holds`. The rows fix these rules: a match lies within one line and may be the whole of it,
// ASCII letters match in either case while other bytes must be equal, and an empty text is not
// held even by an entry of one empty line.
TEST(EntryHoldsTest, Table) {
  const struct {
    const char* entry;
    const char* text;
    bool holds;
  } cases[] = {
      {"Quips are cheap.\n", "cheap", true},
      {"Quips are cheap.\n", "CHEAP", true},
      {"QUIPS ARE CHEAP.\n", "quips are", true},
      {"Quips are cheap.\n", "Quips are cheap.", true},
      {"Quips are cheap.\n", "Quips are cheap. ", false},
      {"Two\nlines\n", "lines", true},
      {"Two\nlines\n", "Two lines", false},  // a match never spans two lines
      {"Two\nlines\n", "o\nl", false},
      {"Caf\xc3\xa9\n", "caf\xc3\xa9", true},
      {"Caf\xc3\xa9\n", "CAF\xc3\x89", false},  // only ASCII letters are made alike
      {"a_b\n", "A_B", true},
      {"[x]\n", "{X}", false},  // the codes beside the letters are not letters
      {"100%\n", "100%", true},
      {"\n", "", false},
  };
  for (const auto& c : cases) {
    // Several rows share an entry, so the trace needs both strings to tell them apart.
    SCOPED_TRACE(std::string(c.entry) + " / " + c.text);
    EXPECT_EQ(EntryHolds(c.entry, c.text), c.holds);
  }
}

// A row that leaves out `exit_code` and `error` expects exit code 0 and nothing to report; a run
// that finds nothing must name kNoneMatched itself.
struct MatchCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code = 0;
  std::string output = "";
  // "{dir}" stands for the scratch directory, which is known only at run time; MatchTest puts it
  // in before comparing.
  std::string error = "";
};

// Built from a count and a character, since a "\0" literal taken as a C string would end at once
// and give an empty string. An empty string is a line that separates taglines; this one stays
// inside its tagline.
const std::string kBlank(1, '\0');

// All rows run against the five taglines that MatchTest writes. "mail" is in records 0, 2 and 4:
// --max-lines=2 drops the last, which has three lines, and --max-width=12 drops "Mail is fast."
// (13 characters) and "with a blank line." (18), leaving record 2. In the rows that join --match
// with another mode, the error names whichever argument comes second.
const MatchCase kRuns[] = {
    {.name = "one tagline", .args = {"--match=pigeon"}, .output = "A pigeon never bounces.\n%\n"},
    {.name = "in either case, in database order",
     .args = {"--match", "MAIL"},
     .output = "Mail is fast.\n%\nA mail of\ntwo lines.\n%\nEmail,\n\nwith a blank line.\n%\n"},
    {.name = "the shaping options narrow it",
     .args = {"--match=mail", "--max-lines=2"},
     .output = "Mail is fast.\n%\nA mail of\ntwo lines.\n%\n"},
    {.name = "narrow enough",
     .args = {"--match=mail", "--max-width=12"},
     .output = "A mail of\ntwo lines.\n%\n"},
    // --least-used lets through the taglines used least in the database, as a pick has them.
    {.name = "those used least",
     .args = {"--match=mail", "--least-used"},
     .output = "Email,\n\nwith a blank line.\n%\n"},
    {.name = "one holds it, used more than the least",
     .args = {"--match=pigeon", "--least-used"},
     .exit_code = kNoneMatched},
    {.name = "a line that reads % is shown as the export shows it",
     .args = {"--match=%"},
     .output = "% \n%\n"},
    {.name = "none holds it", .args = {"--match=owl"}, .exit_code = kNoneMatched},
    {.name = "some hold it, none fits",
     .args = {"--match=blank", "--max-lines=2"},
     .exit_code = kNoneMatched},
    {.name = "no database",
     .args = {"--match=x", "--database=none"},
     .exit_code = 9,
     .error = "quipster: Index file not found: {dir}/none.idx; to begin this database, write "
              "{dir}/none.txt with one tagline per paragraph (an empty line between them), or "
              "run quipster --import=FILE\n"},
    {.name = "a message option",
     .args = {"--match=x", "/N"},
     .exit_code = 9,
     .error = "quipster: Command line parameter syntax error (Argument: /N)\n"},
    {.name = "with --print",
     .args = {"--match=x", "--print"},
     .exit_code = 9,
     .error = "quipster: Command line parameter syntax error (Argument: --print)\n"},
    {.name = "with --export",
     .args = {"--export=-", "--match=x"},
     .exit_code = 9,
     .error = "quipster: Command line parameter syntax error (Argument: --match=x)\n"},
    {.name = "with --import",
     .args = {"--match=x", "--import=more"},
     .exit_code = 9,
     .error = "quipster: Command line parameter syntax error (Argument: --import=more)\n"},
    {.name = "an empty text",
     .args = {"--match="},
     .exit_code = 9,
     .error = "quipster: Command line parameter syntax error (Argument: --match=)\n"},
};

class MatchTest : public testing::ProgramTest {};

TEST_F(MatchTest, Table) {
  // The empty strings split this into five taglines, records 0 to 4 in this order.
  scratch.WriteFile("Test1.txt",
                    Lines({"Mail is fast.", "", "A pigeon never bounces.", "", "A mail of",
                           "two lines.", "", "%", "", "Email,", kBlank, "with a blank line."}));
  // Compiled by a first run; then every tagline used once but the last, written into the index
  // (which leaves it newer than the text).
  NewProgram({"--match=x"});
  // No tagline holds an "x", so this run shows nothing, but it still has to compile the database
  // before it can search it.
  ASSERT_EQ(RunMatch(*program, [](std::string_view) {}).exit_code, kNoneMatched);
  std::string index = scratch.ReadFile("Test1.idx");
  // The loop below steps through the bytes by record, so the size has to be right before it
  // starts.
  ASSERT_EQ(index.size(), 5 * kIndexRecordSize);
  // Stops at record 3. Record 4, "Email,", keeps count 0 and so is alone in being used least:
  // --least-used finds it for "mail" and finds nothing for "pigeon".
  for (size_t record = 0; record + 1 < 5; ++record) {
    auto* bytes = reinterpret_cast<uint8_t*>(index.data()) + record * kIndexRecordSize;
    IndexRecord entry = DecodeIndexRecord(bytes);
    entry.UseCount = 1;
    EncodeIndexRecord(entry, bytes);
  }
  scratch.WriteFile("Test1.idx", index);
  // Taken after the counts are written, so it holds the state that each row must leave behind.
  const std::string before = scratch.ReadFile("Test1.idx") + scratch.ReadFile("Test1.dta");
  const std::string dir = scratch.path().string();
  for (const MatchCase& c : kRuns) {
    SCOPED_TRACE(c.name);
    std::string output;
    NewProgram(c.args);
    // The sink appends, so the comparison holds whether the text comes in one piece or in several.
    MatchResult result = RunMatch(*program, [&](std::string_view text) { output += text; });
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(output, c.output);
    std::string error = c.error;
    // Replaces one marker per turn and searches again from the start; the "no database" row has
    // two. The directory's own path must not contain the marker, or the loop would not end.
    for (size_t at; (at = error.find("{dir}")) != std::string::npos;) error.replace(at, 5, dir);
    EXPECT_EQ(result.error, error);
    // Checked after failed rows too: finding a tagline, unlike printing one, raises no use count.
    EXPECT_EQ(scratch.ReadFile("Test1.idx") + scratch.ReadFile("Test1.dta"), before)
        << "nothing counted or changed";
  }
}

}  // namespace
}  // namespace quipster
