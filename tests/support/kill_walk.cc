#include "tests/support/kill_walk.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "console/memory_console.h"
#include "database/database_names.h"
#include "database/random_pick.h"
#include "platform/files.h"
#include "program/program.h"

namespace quipster::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The shares of the timed run, in percent, every walk kills at.
constexpr double kSpread[] = {2,  8,  15, 25, 35,  45,  55,  65,  75,
                              82, 88, 93, 97, 100, 104, 110, 150, 200};
// The latest a later kill may come, in percent of the timed run. A run that ends by itself
// before its moment is not waited for beyond its end, so a late moment costs no more than the
// run itself.
constexpr double kLatest = 25600;
// Earlier kills halve the earliest share until this, then one kills at once.
constexpr double kEarliest = 0.1;

// Hidden entries of `directory` the next run should have removed.
std::vector<std::string> LeftHidden(const std::filesystem::path& directory) {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".")) continue;
    struct stat st;
    // Made, not yet locked, when the kill came: it has no permissions, and a later run removes
    // it once it is old enough not to be a live run's.
    if (name.ends_with("~") && ::lstat(entry.path().c_str(), &st) == 0 &&
        (st.st_mode & 07777) == 0) {
      continue;
    }
    left.push_back(name);
  }
  std::sort(left.begin(), left.end());
  return left;
}

// Starts a run and kills it `after` its start, unless it has ended by itself by then.
void RunKilledAfter(const KillWalk& walk, std::chrono::nanoseconds after) {
  const auto start = Clock::now();
  const pid_t pid = walk.start();
  ASSERT_GT(pid, 0);
  const auto deadline = start + after;
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    ASSERT_NE(ended, -1);
    if (ended == pid) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "the " << walk.what << " failed without a kill";
      return;
    }
    const auto now = Clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(
        std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(1)));
  }
  kill(pid, SIGKILL);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
}

}  // namespace

std::string ReadWhole(const std::filesystem::path& path) {
  std::string bytes;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return bytes;
  bytes.resize(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

DatabaseFiles ReadDatabase(const std::filesystem::path& directory, const std::string& base) {
  return {ReadWhole(directory / (base + ".idx")), ReadWhole(directory / (base + ".dta")),
          ReadWhole(directory / (base + ".txt"))};
}

std::string CheckAppendedDatabase(const std::filesystem::path& directory, const std::string& base,
                                  const DatabaseFiles& old_files, const DatabaseFiles& complete,
                                  bool* text_complete) {
  const DatabaseFiles now = ReadDatabase(directory, base);
  const bool compiled_old = now.index == old_files.index && now.lines == old_files.lines;
  const bool compiled_complete = now.index == complete.index && now.lines == complete.lines;
  // Between the two renames: the old index beside the new line file, whose first lines are the
  // old ones, so the old index still names exactly the old taglines.
  const bool old_beside_new = now.index == old_files.index && now.lines == complete.lines;
  EXPECT_TRUE(compiled_old || compiled_complete || old_beside_new)
      << now.index.size() << " index bytes, " << now.lines.size() << " line bytes";
  EXPECT_TRUE(now.text == old_files.text || now.text == complete.text);
  if (now.text == complete.text) {
    EXPECT_TRUE(compiled_complete);
    // Never a text newer than the compiled files, which the next run would compile.
    const auto text_time = std::filesystem::last_write_time(directory / (base + ".txt"));
    EXPECT_GE(std::filesystem::last_write_time(directory / (base + ".idx")), text_time);
    EXPECT_GE(std::filesystem::last_write_time(directory / (base + ".dta")), text_time);
  }
  if (text_complete != nullptr) *text_complete = compiled_complete && now.text == complete.text;
  return compiled_complete ? (now.text == complete.text ? "complete" : "compiled, old text")
                           : (old_beside_new ? "old index, new lines" : "old");
}

void PickFrom(const std::filesystem::path& directory, const std::string& database) {
  MemoryConsole console;
  FileSystem files(HostPath(directory.string()));
  Program program(console, files, {});
  program.run.DatabaseName = database;
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
  PickTagline(program);
}

std::chrono::nanoseconds TimeWholeRun(const KillWalk& walk) {
  walk.prepare();
  const auto start = Clock::now();
  const pid_t pid = walk.start();
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  const auto whole = Clock::now() - start;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the " << walk.what << " without a kill failed";
  return std::chrono::duration_cast<std::chrono::nanoseconds>(whole);
}

std::map<std::string, int> KillThroughoutTheRun(const KillWalk& walk,
                                                std::chrono::nanoseconds whole) {
  std::map<std::string, int> seen;
  auto kill_at = [&](double percent) {
    char moment[64];
    std::snprintf(moment, sizeof moment, " killed at %g%% of the timed run", percent);
    SCOPED_TRACE(walk.what + moment);
    walk.prepare();
    RunKilledAfter(walk, std::chrono::nanoseconds(static_cast<int64_t>(
                             static_cast<double>(whole.count()) * percent / 100)));
    seen[walk.check_left()]++;
    walk.check_next_run();
    EXPECT_EQ(LeftHidden(walk.directory), std::vector<std::string>{})
        << "left behind after the next run";
  };
  for (double percent : kSpread) kill_at(percent);
  // The kills fell inside the run, not only before or after it: where the machine's load made
  // them miss one end, more follow towards it.
  for (double percent = 2 * kSpread[std::size(kSpread) - 1];
       seen["complete"] == 0 && percent <= kLatest; percent *= 2) {
    kill_at(percent);
  }
  for (double percent = kSpread[0] / 2; seen["old"] == 0 && percent >= kEarliest; percent /= 2) {
    kill_at(percent);
  }
  if (seen["old"] == 0) kill_at(0);
  // One line a state, "merge killed: old 15", read by tools/reliability.
  for (const auto& [state, count] : seen) {
    std::printf("%s killed: %s %d\n", walk.what.c_str(), state.c_str(), count);
  }
  EXPECT_GE(seen["old"], 1) << "no kill came before the " << walk.what << " changed anything";
  EXPECT_GE(seen["complete"], 1) << "no kill came after the " << walk.what << " was done";
  return seen;
}

}  // namespace quipster::testing
