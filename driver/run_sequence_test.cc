// The driver's own steps: the banner, the run lines, and the way an input/output failure
// ends the run.
#include "driver/run_sequence.h"

#include <gtest/gtest.h>

#include <string>

#include "console/memory_console.h"
#include "driver/print_run.h"
#include "program/fatal_error.h"
#include "tests/support/reference_generator.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

class RunSequenceTest : public testing::ProgramTest {};

TEST_F(RunSequenceTest, BannerThenThreeSeconds) {
  screen().GotoXY(1, 3);
  ShowBanner(*program);
  EXPECT_EQ(Row(3), "Quipster Version 1.04");
  EXPECT_EQ(Row(4), "");
  EXPECT_EQ(screen().CursorRow(), 5);
  EXPECT_EQ(console.ElapsedMs(), 2500 + 500);
}

// The later stages are not looked at here: only the lines the driver writes before them.
TEST_F(RunSequenceTest, RunLinesWithoutInsertion) {
  console.AddScript("<Esc><Esc><Esc>");
  try {
    Run({"/O", "/N", "/Fnothere"});
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(Row(1), "Quipster Version 1.04");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(4), "Using file: nothere.*");
  EXPECT_EQ(Row(5), "Insert to : ----");
  EXPECT_EQ(Row(6), "");
}

TEST_F(RunSequenceTest, RunLinesWithInsertion) {
  scratch.WriteFile("GOLDED.MSG",
                    testing::Lines({"Hello Ann,", "", "the cookies are in the jar.", "",
                                    "--- GoldED 2.50", " * Origin: Kitchen (1:2/3)"}));
  console.AddScript("<Esc><Esc><Esc>");
  try {
    Run({"/N"});
  } catch (const ScriptExhausted&) {
  }
  // The scan may write lines of its own first, and a long path wraps: look for the four lines
  // as whole screen rows anywhere on the screen.
  std::string cells;
  for (int row = 1; row <= kScreenRows; ++row) cells += screen().Row(row, false);
  auto rows = [](std::string line) {
    line.resize((line.size() / kScreenColumns + 1) * kScreenColumns, ' ');
    return line;
  };
  std::string expected = rows("") + rows("Using file: Test1.*") +
                         rows("Insert to : " + scratch.DosPath() + "\\GOLDED.MSG") + rows("");
  size_t at = cells.find(expected);
  ASSERT_NE(at, std::string::npos) << screen().ToString();
  EXPECT_EQ(at % kScreenColumns, 0u);
}

// A console whose delay fails, standing in for any stage whose file operation fails after
// the file was opened.
class FailingConsole : public MemoryConsole {
 public:
  void Delay(int) override {
    Screen().Write("half a line");
    throw IoError(kIoWriteFailed, "write", "GOLDED.MSG", "No space left on device");
  }
};

TEST(RunProgramTest, AnInputOutputErrorIsOneLineAndItsNumber) {
  FailingConsole console;
  FileSystem files(HostPath("/TAGS"));
  Program program(console, files, {"/N"});
  EXPECT_EQ(RunProgram(program), kIoWriteFailed);
  EXPECT_EQ(console.Screen().Row(3), "half a line");
  EXPECT_EQ(console.Screen().Row(4),
            "I/O error 101: write failed on GOLDED.MSG: No space left on device");
  EXPECT_EQ(console.Screen().Row(5), "");
}

// The report's rows are cleared to their end, so nothing of what stood there before is left
// behind it, also when a long file name wraps it onto a second row.
class ScreenFullConsole : public MemoryConsole {
 public:
  explicit ScreenFullConsole(std::string file) : file_(std::move(file)) {}
  void Delay(int) override {
    for (int row = 4; row <= 6; ++row) Screen().WriteAt(1, row, std::string(78, 'o') + "e:");
    Screen().GotoXY(1, 4);
    throw IoError(kIoWriteFailed, "write", file_, "No space left on device");
  }

 private:
  std::string file_;
};

TEST(RunProgramTest, AnInputOutputErrorClearsTheRestOfItsRows) {
  const std::string long_name = "C:\\" + std::string(60, 'd') + "\\Test1.txt";
  const struct {
    std::string file;
    bool cut;  // the report is longer than a row
  } cases[] = {{"GOLDED.MSG", false}, {long_name, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ScreenFullConsole console(c.file);
    FileSystem files(HostPath("/TAGS"));
    Program program(console, files, {"/N"});
    EXPECT_EQ(RunProgram(program), kIoWriteFailed);
    const std::string report =
        "I/O error 101: write failed on " + c.file + ": No space left on device";
    // A report longer than its row is cut to it, never running on into the next, and kept
    // whole for standard error.
    const std::string shown = c.cut ? report.substr(0, kScreenColumns - 3) + "..." : report;
    EXPECT_EQ(console.Screen().Row(4), shown);
    EXPECT_EQ(console.KeptWhole(),
              c.cut ? std::vector<std::string>{report} : std::vector<std::string>{});
    EXPECT_EQ(console.Screen().Row(5), std::string(78, 'o') + "e:")
        << "the row below is not the report's";
  }
}

TEST_F(RunSequenceTest, ExitCodesOfTheDriver) {
  EXPECT_EQ(Run({"x"}), kFatalExitCode);
  EXPECT_EQ(Run({"/O", "/N", "/Fdata:x"}), kFatalExitCode);
  EXPECT_NE(screen().ToString().find("Pathname Specification Error."), std::string::npos);
}

// The tagline a seed leads to, by the generator as written down: 1 to 1000 steps, chosen by the
// first draw, then the value that counts.
int32_t PickFrom(uint32_t seed, uint32_t taglines) {
  testing::ReferenceGenerator reference{seed};
  const uint32_t steps = reference.Draw(1000);
  uint32_t pick = 0;
  for (uint32_t i = 0; i <= steps; ++i) pick = reference.Draw(taglines);
  return static_cast<int32_t>(pick);
}

// The time of day as a seed: hour and minute in the low half, second and hundredths above.
uint32_t TimeSeed(const TimeOfDay& t) {
  return static_cast<uint32_t>(t.second * 256 + t.hundredths) << 16 |
         static_cast<uint32_t>(t.hour * 256 + t.minute);
}

// A run with a Linux option picks from the kernel's number, one without from the time of day,
// taken as the run begins.
TEST_F(RunSequenceTest, ALinuxOptionSeedsFromTheKernel) {
  constexpr uint32_t kTaglines = 97;
  std::vector<std::string> source;
  for (uint32_t n = 0; n < kTaglines; ++n) {
    if (n > 0) source.push_back("");
    source.push_back("Quip " + std::to_string(n));
  }
  scratch.WriteFile("Test1.txt", testing::Lines(source));
  const struct {
    std::vector<std::string> args;
    bool from_kernel;
  } cases[] = {
      {{"/O", "/N"}, false},
      {{"/O", "/N", "/FTest1", "/M"}, false},
      {{"/O", "/N", "--database=Test1"}, true},
      {{"--database", "Test1", "/O/N/M"}, true},
      {{"--print"}, true},
      {{"--print", "Test1"}, true},
  };
  for (const auto& c : cases) {
    for (uint32_t kernel : {0x9E3779B9u, 0x0BADF00Du}) {
      SCOPED_TRACE(c.args[0] + " " + c.args.back() + " " + std::to_string(kernel));
      console.SetKernelRandom(kernel);
      const uint32_t time_seed = TimeSeed(console.Now());
      const int32_t expected = PickFrom(c.from_kernel ? kernel : time_seed, kTaglines);
      // Seeds that would pick alike could not tell one from the other.
      ASSERT_NE(PickFrom(kernel, kTaglines), PickFrom(time_seed, kTaglines));
      if (c.args[0] == "--print") {
        NewProgram(c.args);
        PrintResult result = RunPrint(*program);
        ASSERT_EQ(result.exit_code, 0) << result.error;
        EXPECT_EQ(result.output, "Quip " + std::to_string(expected) + "\n");
      } else {
        ASSERT_EQ(Run(c.args), 0) << screen().ToString();
        EXPECT_EQ(program->run.CurrentRecord, expected);
      }
      console.Delay(1230);  // the next run at another time of day
    }
  }
}

}  // namespace
}  // namespace quipster
