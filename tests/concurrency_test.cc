// Several runs of the real program at the same moment: in one directory (they share the name of
// the temporary copy) and on one database (they share its index file). Each run starts without
// a terminal, as from a batch file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "tests/support/tagging_test_fixture.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

constexpr int kRuns = 10;

struct Finished {
  int exit_code;
  std::string screen;  // what the run left on standard error
  std::string output;  // and on standard output
};

std::string TakeLog(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(log);
  return text;
}

// Starts one run per argument list in `directory`, all let go at once, and waits for them.
std::vector<Finished> RunAtOnce(const ScratchDirectory& scratch,
                                const std::vector<std::vector<std::string>>& argument_lists) {
  const std::string binary = QUIPSTER_BINARY;
  const std::string directory = scratch.path().string();
  int gate[2];
  if (pipe(gate) != 0) ADD_FAILURE() << "pipe";
  std::vector<pid_t> children;
  for (size_t run = 0; run < argument_lists.size(); ++run) {
    // Everything the child needs is made before the fork.
    std::vector<std::string> words = {binary};
    words.insert(words.end(), argument_lists[run].begin(), argument_lists[run].end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string log = (scratch.path().parent_path() /
                             (scratch.path().filename().string() + ".run" + std::to_string(run)))
                                .string();
    pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char ignored;
      while (read(gate[0], &ignored, 1) < 0) {
      }
      int null = open("/dev/null", O_RDWR);
      int out = open((log + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (chdir(directory.c_str()) != 0 || null < 0 || out < 0 || err < 0) _exit(126);
      dup2(null, 0);
      dup2(out, 1);
      dup2(err, 2);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // every child reads end of file now and goes
  std::vector<Finished> finished;
  for (size_t run = 0; run < children.size(); ++run) {
    int status = 0;
    waitpid(children[run], &status, 0);
    std::filesystem::path log = scratch.path().parent_path() /
                                (scratch.path().filename().string() + ".run" + std::to_string(run));
    std::string screen = TakeLog(log);
    std::string output = TakeLog(log.string() + ".out");
    finished.push_back(
        {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), screen, output});
  }
  return finished;
}

const std::vector<FixtureTagline> kTaglines = {
    {{"An apple a day"}, 0},      {{"Measure twice"}, 0},     {{"Slow and steady"}, 0},
    {{"Look before leaping"}, 0}, {{"Haste makes waste"}, 0},
};

// The message path is cut at 80 characters, so the scratch directory (named after the test)
// is kept short.
class Concurrent : public ::testing::Test {
 protected:
  Concurrent() : files(HostPath(scratch.path().string())) {
    WriteDatabase(scratch, files, "Test1", kTaglines);
  }
  int TotalUses() {
    std::vector<int32_t> counts = UseCounts(files, "Test1");
    return std::accumulate(counts.begin(), counts.end(), 0);
  }
  ScratchDirectory scratch;
  FileSystem files;
};

TEST_F(Concurrent, OwnMessages) {
  std::vector<std::vector<std::string>> arguments;
  for (int run = 0; run < kRuns; ++run) {
    std::string name = "M" + std::to_string(run) + ".MSG";
    std::vector<std::string> body;
    for (int line = 0; line < 200; ++line) {
      body.push_back("Message " + std::to_string(run) + ", line " + std::to_string(line));
    }
    body.push_back("--- Ed");
    scratch.WriteFile(name, Lines(body));
    arguments.push_back({"/N", "/I" + name});
  }
  std::vector<Finished> finished = RunAtOnce(scratch, arguments);

  std::set<std::string> texts;
  for (const FixtureTagline& t : kTaglines) texts.insert(t.lines[0]);
  for (int run = 0; run < kRuns; ++run) {
    EXPECT_EQ(finished[run].exit_code, 0) << finished[run].screen;
    std::string message = scratch.ReadFile("M" + std::to_string(run) + ".MSG");
    std::string body;
    for (int line = 0; line < 200; ++line) {
      body += "Message " + std::to_string(run) + ", line " + std::to_string(line) + "\r\n";
    }
    const std::string tail = "\r\n|X| Quipster 1.04\r\n--- Ed\r\n";
    ASSERT_TRUE(message.starts_with(body + "|_| ")) << "message " << run;
    ASSERT_TRUE(message.ends_with(tail)) << "message " << run;
    std::string tagline = message.substr(body.size() + 4);
    tagline.resize(tagline.size() - tail.size());
    EXPECT_TRUE(texts.contains(tagline)) << "message " << run << ": " << tagline;
  }
  EXPECT_EQ(TotalUses(), kRuns);
  EXPECT_FALSE(scratch.Exists("Quipster.Tmp"));
}

TEST_F(Concurrent, EveryUse) {
  std::vector<std::vector<std::string>> arguments(kRuns, {"/O", "/N"});
  std::vector<Finished> finished = RunAtOnce(scratch, arguments);
  for (const Finished& run : finished) EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_EQ(TotalUses(), kRuns);
}

// Runs let go in the same instant share the time of day, the seed of a run without Linux options;
// with one they seed from the kernel and pick apart. Among a thousand taglines, 40 independent
// picks fall on fewer than 20 different ones with a chance far below one in 10^20; runs seeded
// alike fall on a handful.
TEST(ConcurrentPicks, RunsWithALinuxOptionPickApart) {
  ScratchDirectory scratch;
  FileSystem files(HostPath(scratch.path().string()));
  std::vector<FixtureTagline> taglines;
  for (int n = 0; n < 1000; ++n) taglines.push_back({{"Quip number " + std::to_string(n)}, 0});
  WriteDatabase(scratch, files, "Test1", taglines);
  constexpr int kPicks = 40;
  std::vector<std::vector<std::string>> arguments(kPicks, {"--print"});
  std::vector<Finished> finished = RunAtOnce(scratch, arguments);
  std::set<std::string> printed;
  for (const Finished& run : finished) {
    EXPECT_EQ(run.exit_code, 0) << run.screen;
    EXPECT_TRUE(run.output.starts_with("Quip number ")) << run.output;
    printed.insert(run.output);
  }
  EXPECT_GE(printed.size(), kPicks / 2u);
  std::vector<int32_t> counts = UseCounts(files, "Test1");
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), kPicks);
}

}  // namespace
}  // namespace quipster::testing
