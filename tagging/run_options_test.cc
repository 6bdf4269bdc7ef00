// What each command-line combination does to the message, the console and the use counts, run
// through the whole sequence. The menu's own behaviour is not looked at: it is given a few Esc
// keys to leave by, whatever it does with them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/run_sequence.h"
#include "tests/support/tagging_test_fixture.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

enum class Output { kNone, kInsert, kConsole, kInsertAndConsole };

struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;
  Output output;
  bool recompiled = false;  // /M: the tagline comes from the source text, counted from 0
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

const OptionCase kOptions[] = {
    {"NoOptions", {}, Output::kInsert},
    {"N", {"/N"}, Output::kInsert},
    {"D", {"/D"}, Output::kNone},
    {"O", {"/O"}, Output::kConsole},
    {"A", {"/A"}, Output::kInsertAndConsole},
    {"ON", {"/O", "/N"}, Output::kConsole},
    {"DN", {"/D", "/N"}, Output::kInsert},
    {"M", {"/M"}, Output::kInsert, true},
    {"NM", {"/N", "/M"}, Output::kInsert, true},
    {"OM", {"/O", "/M"}, Output::kConsole, true},
    {"DM", {"/D", "/M"}, Output::kNone, true},
};

const std::string kMessage = Lines({"Dear all,", "see you soon.", "--- Ed 2.0"});
std::string Tagged(const std::string& tagline) {
  return Lines({"Dear all,", "see you soon.", "|_| " + tagline, "|X| Quipster 1.04", "--- Ed 2.0"});
}

class RunOptionsTest : public ProgramTest, public ::testing::WithParamInterface<OptionCase> {
 protected:
  RunOptionsTest() {
    // One tagline, so the pick is the same whatever the draw.
    WriteDatabase(scratch, files, "Test1", {{{"Only one to pick"}, 3}});
    // The source text holds another tagline but is older than the compiled files, so only a
    // forced compile brings it in.
    auto compiled = std::filesystem::last_write_time(scratch.path() / "Test1.idx");
    scratch.WriteFile("Test1.txt", Lines({"Fresh from the source"}));
    std::filesystem::last_write_time(scratch.path() / "Test1.txt",
                                     compiled - std::chrono::hours(1));
    scratch.WriteFile("GOLDED.MSG", kMessage);
    console.AddScript("<Esc><Esc><Esc><Esc>");
  }
  bool Shows(const std::string& tagline) {
    for (const std::string& row : ScreenLines(console)) {
      if (row == "|_| " + tagline) return true;
    }
    return false;
  }
};

TEST_P(RunOptionsTest, Runs) {
  const OptionCase& c = GetParam();
  ASSERT_EQ(Run(c.arguments), 0) << ScreenLines(console).back();
  const bool inserted = c.output == Output::kInsert || c.output == Output::kInsertAndConsole;
  const bool shown = c.output == Output::kConsole || c.output == Output::kInsertAndConsole;
  const std::string tagline = c.recompiled ? "Fresh from the source" : "Only one to pick";
  const int32_t uses = (c.recompiled ? 0 : 3) + (c.output == Output::kNone ? 0 : 1);
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), inserted ? Tagged(tagline) : kMessage);
  EXPECT_EQ(Shows(tagline), shown);
  EXPECT_EQ(UseCounts(files, "Test1"), (std::vector<int32_t>{uses}));
  // Only a scan makes the copy, and the output that follows it removes it again.
  EXPECT_FALSE(scratch.Exists("Quipster.Tmp"));
}

INSTANTIATE_TEST_SUITE_P(T, RunOptionsTest, ::testing::ValuesIn(kOptions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quipster::testing
