// What each command-line combination does to the message, the console and the use counts, run
// through the whole sequence. The menu's own behaviour is not looked at: it is given a few Esc
// keys to leave by, whatever it does with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run_sequence.h"
#include "tagging/tagging_test_fixture.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

enum class Output { kNone, kInsert, kConsole, kInsertAndConsole };

struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;
  Output output;
};

const OptionCase kOptions[] = {
    {"NoOptions", {}, Output::kInsert},
    {"N", {"/N"}, Output::kInsert},
    {"D", {"/D"}, Output::kNone},
    {"O", {"/O"}, Output::kConsole},
    {"A", {"/A"}, Output::kInsertAndConsole},
    {"ON", {"/O", "/N"}, Output::kConsole},
    {"DN", {"/D", "/N"}, Output::kInsert},
};

const std::string kMessage = Lines({"Dear all,", "see you soon.", "--- Ed 2.0"});
const std::string kTagged = Lines(
    {"Dear all,", "see you soon.", "|_| Only one to pick", "|X| Quipster 1.04", "--- Ed 2.0"});

class RunOptionsTest : public ProgramTest, public ::testing::WithParamInterface<OptionCase> {
 protected:
  RunOptionsTest() {
    // One tagline, so the pick is the same whatever the draw.
    WriteDatabase(scratch, files, "Test1", {{{"Only one to pick"}, 3}});
    scratch.WriteFile("GOLDED.MSG", kMessage);
    console.AddScript("<Esc><Esc><Esc><Esc>");
  }
  bool ShowsTagline() {
    for (const std::string& row : ScreenLines(console)) {
      if (row == "|_| Only one to pick") return true;
    }
    return false;
  }
};

TEST_P(RunOptionsTest, RunsItsStages) {
  const OptionCase& c = GetParam();
  ASSERT_EQ(Run(c.arguments), 0) << ScreenLines(console).back();
  const bool inserted = c.output == Output::kInsert || c.output == Output::kInsertAndConsole;
  const bool shown = c.output == Output::kConsole || c.output == Output::kInsertAndConsole;
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), inserted ? kTagged : kMessage);
  EXPECT_EQ(ShowsTagline(), shown);
  EXPECT_EQ(UseCounts(files, "Test1"), (std::vector<int32_t>{c.output == Output::kNone ? 3 : 4}));
  // Only a scan makes the copy, and the output that follows it removes it again.
  EXPECT_FALSE(scratch.Exists("Quipster.Tmp"));
}

INSTANTIATE_TEST_SUITE_P(Table, RunOptionsTest, ::testing::ValuesIn(kOptions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quipster::testing
