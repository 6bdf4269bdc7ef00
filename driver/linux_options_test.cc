// The Linux options as a table: each row is a list of process arguments and what is taken out
// of it, or the argument refused.
#include "driver/linux_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quipster {
namespace {

// The program's own spelling, as TakeLinuxOptions expects it. It lies one level below the home
// directory so that a result shows which base completed it: "tags/cookies" must give
// "C:\home\ann\mail\tags\cookies", while "~/cookies.Idx" must give "C:\home\ann\cookies".
constexpr const char* kDirectory = "C:\\home\\ann\\mail";
// In Linux spelling, unlike kDirectory, because $HOME is handed over as it stands and the
// conversion has to turn it round too.
constexpr const char* kHome = "/home/ann";

// A row names only the fields that matter to it, in the order declared here, as designated
// initializers require. At most one of `refused` and `path_refused` is set, and the fields after
// them count only when neither is.
struct LinuxOptionsCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> rest = {};
  // Null when no syntax error is expected. A value given as the next argument is joined to its
  // option with one blank, so {"--max-width", "81"} is refused as "--max-width 81"; an option that
  // found no value is named alone.
  const char* refused = nullptr;       // the argument named by the syntax error
  // The path just as it was given, without its option's name and with its slashes unchanged.
  const char* path_refused = nullptr;  // the path that cannot be named
  // Null means the option must stay unset, except in the long path's row, where the test works out
  // the expected value itself.
  const char* message = nullptr;
  const char* database = nullptr;
  bool print = false;
  bool help = false;
  bool version = false;
  // A row without a shape still has it compared, so an option that set a limit by mistake would
  // show up there.
  PickShape shape = {};
};

const LinuxOptionsCase kCases[] = {
    {.name = "nothing", .args = {}},
    {.name = "the program's own options stay, in order",
     .args = {"/N", "cookies", "/L2"},
     .rest = {"/N", "cookies", "/L2"}},
    {.name = "an option with =",
     .args = {"--message=/tmp/mutt-host-1000-1234"},
     .message = "C:\\tmp\\mutt-host-1000-1234"},
    {.name = "an option with its value as the next argument",
     .args = {"/N", "--message", "/tmp/mutt x", "/M"},
     .rest = {"/N", "/M"},
     .message = "C:\\tmp\\mutt x"},
    {.name = "a value with blanks and slashes",
     .args = {"--database=/home/ann/my tags/cookies"},
     .database = "C:\\home\\ann\\my tags\\cookies"},
    {.name = "a relative path is taken from the current directory",
     .args = {"--database=tags/cookies"},
     .database = "C:\\home\\ann\\mail\\tags\\cookies"},
    {.name = "a relative name with a colon second is no drive",
     .args = {"--message=a:b"},
     .message = "C:\\home\\ann\\mail\\a:b"},
    {.name = "~/ is taken from HOME",
     .args = {"--database=~/.local/share/quipster/tags"},
     .database = "C:\\home\\ann\\.local\\share\\quipster\\tags"},
    {.name = "~ without a slash is a name like any other",
     .args = {"--message=~draft"},
     .message = "C:\\home\\ann\\mail\\~draft"},
    {.name = "a database named by its source text",
     .args = {"--database=tags/cookies.txt"},
     .database = "C:\\home\\ann\\mail\\tags\\cookies"},
    {.name = "a database named by its line file, in capitals",
     .args = {"--database", "/tags/COOKIES.DTA"},
     .database = "C:\\tags\\COOKIES"},
    {.name = "a database named by its index, in mixed case",
     .args = {"--database=~/cookies.Idx"},
     .database = "C:\\home\\ann\\cookies"},
    {.name = "only the last extension goes",
     .args = {"--database=cookies.txt.txt"},
     .database = "C:\\home\\ann\\mail\\cookies.txt"},
    {.name = "another extension is part of the name",
     .args = {"--database=cookies.tag"},
     .database = "C:\\home\\ann\\mail\\cookies.tag"},
    {.name = "a file called .txt alone is a name",
     .args = {"--database=tags/.txt"},
     .database = "C:\\home\\ann\\mail\\tags\\.txt"},
    {.name = "a long path is kept whole",
     .args = {"--message=/" + std::string(200, 'm')},
     .message = nullptr},  // checked below: length only
    {.name = "--print", .args = {"--print", "/M"}, .rest = {"/M"}, .print = true},
    {.name = "--help", .args = {"--help"}, .help = true},
    {.name = "--version", .args = {"--version"}, .version = true},
    {.name = "the shaping options",
     .args = {"--max-lines=4", "--max-width", "72", "--least-used"},
     .shape = {.max_lines = 4, .max_width = 72, .least_used = true}},
    {.name = "the limits themselves",
     .args = {"--max-lines=100", "--max-width=80"},
     .shape = {.max_lines = 100, .max_width = 80}},
    {.name = "the lowest limits",
     .args = {"--max-lines=1", "--max-width=1"},
     .shape = {.max_lines = 1, .max_width = 1}},

    // Refused: the syntax error names the argument.
    {.name = "an unknown option", .args = {"/N", "--colour=red"}, .refused = "--colour=red"},
    {.name = "an option in another case", .args = {"--PRINT"}, .refused = "--PRINT"},
    {.name = "a lone --", .args = {"--"}, .refused = "--"},
    {.name = "a value option at the end", .args = {"--message"}, .refused = "--message"},
    {.name = "a value option with an empty value",
     .args = {"--database="},
     .refused = "--database="},
    {.name = "a character set that is no database's",
     .args = {"--print", "--charset=latin1"},
     .refused = "--charset=latin1"},
    {.name = "a character set with an import, which converts none",
     .args = {"--import=tags", "--charset=cp437"},
     .refused = "--charset=cp437"},
    {.name = "an iconv name with an import",
     .args = {"--charset=latin1", "--import=tags"},
     .refused = "--charset=latin1"},
    {.name = "a value option followed by another option",
     .args = {"--database", "--print"},
     .refused = "--database"},
    {.name = "a flag with a value", .args = {"--print=yes"}, .refused = "--print=yes"},
    {.name = "given twice", .args = {"--print", "--print"}, .refused = "--print"},
    {.name = "a value option given twice",
     .args = {"--message=a", "--message", "b"},
     .refused = "--message b"},
    {.name = "--max-lines 0", .args = {"--max-lines=0"}, .refused = "--max-lines=0"},
    {.name = "--max-lines 101", .args = {"--max-lines=101"}, .refused = "--max-lines=101"},
    {.name = "--max-width 81", .args = {"--max-width", "81"}, .refused = "--max-width 81"},
    {.name = "--max-width not a number", .args = {"--max-width=7x"}, .refused = "--max-width=7x"},
    {.name = "--max-width negative", .args = {"--max-width=-1"}, .refused = "--max-width=-1"},
    {.name = "--max-lines far too many digits",
     .args = {"--max-lines=0000000000004"},
     .refused = "--max-lines=0000000000004"},

    // A database path whose last component names no file: its files would be "sub/.txt" or
    // "..txt".
    {.name = "a database path ending in a slash",
     .args = {"--database=sub/"},
     .refused = "--database=sub/"},
    {.name = "the root as a database", .args = {"--database", "/"}, .refused = "--database /"},
    {.name = "the current directory as a database",
     .args = {"--database=."},
     .refused = "--database=."},
    {.name = "the parent directory as a database",
     .args = {"--database=.."},
     .refused = "--database=.."},
    {.name = "a directory's . as a database",
     .args = {"--database=sub/."},
     .refused = "--database=sub/."},
    {.name = "a directory's .. as a database",
     .args = {"--database=/tmp/sub/.."},
     .refused = "--database=/tmp/sub/.."},
    {.name = "home itself as a database", .args = {"--database=~/"}, .refused = "--database=~/"},
    {.name = "a hidden name is a name",
     .args = {"--database=sub/.tags"},
     .database = "C:\\home\\ann\\mail\\sub\\.tags"},
    {.name = "three dots are a name",
     .args = {"--database=..."},
     .database = "C:\\home\\ann\\mail\\..."},

    // Paths the program's syntax cannot hold.
    {.name = "a backslash in a message path",
     .args = {"--message=/tmp/a\\b"},
     .path_refused = "/tmp/a\\b"},
    {.name = "a backslash in a database path",
     .args = {"--database", "c\\d"},
     .path_refused = "c\\d"},
};

TEST(LinuxOptionsTest, Table) {
  for (const LinuxOptionsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row: a value or `any` left from the row before would spoil the
    // comparisons, and could make a single option look given twice.
    LinuxOptions options;
    std::vector<std::string> rest;
    std::string refused;
    std::string path_refused;
    try {
      // When this throws, the assignment does not happen and `rest` stays empty; one of the
      // handlers then keeps what the exception names. An exception of another type would end the
      // test with the remaining rows unchecked.
      rest = TakeLinuxOptions(c.args, kDirectory, kHome, options);
    } catch (const LinuxOptionError& error) {
      refused = error.argument;
    } catch (const LinuxPathRefused& error) {
      path_refused = error.path;
    }
    // Null becomes "" because a std::string must not be compared with a null pointer. Both kinds
    // of refusal are checked in every row, so one reported as the other kind fails twice.
    EXPECT_EQ(refused, c.refused ? c.refused : "");
    EXPECT_EQ(path_refused, c.path_refused ? c.path_refused : "");
    // After a refusal nothing is expected of `options`: in "given twice", the first --print may
    // already have been stored.
    if (c.refused || c.path_refused) continue;
    EXPECT_EQ(rest, c.rest);
    // Meant for the long path alone: its single argument has 11 + 200 = 211 characters. Another
    // row with one argument above 200 would land here too and be compared with the run of m's.
    if (c.args.size() == 1 && c.args[0].size() > 200) {
      // An assertion, since the next line dereferences the optional.
      ASSERT_TRUE(options.message);
      EXPECT_EQ(*options.message, "C:\\" + std::string(200, 'm'));
    } else {
      // "(none)" stands for an unset option on both sides, which keeps it distinct from one set to
      // an empty path.
      EXPECT_EQ(options.message.value_or("(none)"), c.message ? c.message : "(none)");
    }
    EXPECT_EQ(options.database.value_or("(none)"), c.database ? c.database : "(none)");
    EXPECT_EQ(options.print, c.print);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.version, c.version);
    EXPECT_EQ(options.shape.max_lines, c.shape.max_lines);
    EXPECT_EQ(options.shape.max_width, c.shape.max_width);
    EXPECT_EQ(options.shape.least_used, c.shape.least_used);
    // Taking an option always shortens the list, so `any` must be true exactly when the sizes
    // differ: four arguments with "--message" and its value taken leave two, while "/N",
    // "cookies", "/L2" stay three.
    EXPECT_EQ(options.any, rest.size() != c.args.size());
  }
}

// Calls ProgramPath directly, as the table always passes kHome. The path itself is harmless here;
// the backslash comes in with the home directory and must refuse the result all the same.
TEST(LinuxOptionsTest, HomeWithABackslashCannotBeNamed) {
  EXPECT_FALSE(ProgramPath("~/tags", kDirectory, "/home/a\\b"));
}

// main passes an empty home when HOME is not set. The path then counts as relative, and "~"
// becomes an ordinary directory name below the current one.
TEST(LinuxOptionsTest, WithoutAHomeATildeIsAName) {
  // An empty optional compares unequal to the text, so a refusal fails here without being
  // dereferenced.
  EXPECT_EQ(ProgramPath("~/tags", kDirectory, ""), "C:\\home\\ann\\mail\\~\\tags");
}

TEST(LinuxOptionsTest, UsageNamesEveryOptionOnALineOfItsOwn) {
  std::string usage = LinuxUsage();
  // A blank after a name makes sure that it ends there, so that a longer option beginning the same
  // way cannot stand in for it.
  for (const char* option :
       {"/N ", "/D ", "/O ", "/A ", "/R ", "/M ", "/Fname", "/Ipath", "/Cchars", "/Lcount",
        "/H, /?", "--message=PATH", "--database=PATH", "--print ", "--max-lines=N", "--max-width=N",
        "--least-used ", "--help ", "--version "}) {
    // The line feed and two blanks tie the match to the start of an indented line; a mention
    // inside another option's description does not count.
    EXPECT_NE(usage.find("\n  " + std::string(option)), std::string::npos) << option;
  }
  EXPECT_NE(usage.find("\n  --match=TEXT "), std::string::npos);
  size_t start = 0;
  while (start < usage.size()) {
    size_t end = usage.find('\n', start);
    // This has to stop the test: with `end` at npos, `end + 1` wraps round to 0 and the loop would
    // begin again at the first line without end.
    ASSERT_NE(end, std::string::npos) << "the last line ends too";
    // The line feed is not counted, so a line of 80 bytes passes and one of 81 fails.
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    // An empty line has `end` equal to `start` and still moves on by one. After the last line feed
    // `start` equals the size, which ends the loop.
    start = end + 1;
  }
}

}  // namespace
}  // namespace quipster
