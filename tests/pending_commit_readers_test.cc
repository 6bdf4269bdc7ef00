// Every run that reads a database finds the files of a commit a killed run left complete: it
// takes the directory's lock first, which completes the commit, before it reads anything. The
// commit here replaces all three files of a database and is killed before its first rename, so a
// run that read without completing it would show the old database.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "driver/print_run.h"
#include "driver/transfer_run.h"
#include "tests/support/commit_leftovers.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;

// Test1's three files as WriteDatabase and its text make them: `text` the source text's bytes.
struct Bytes {
  std::string text, index, lines;
};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

Bytes MakeDatabase(const fs::path& directory, const std::vector<TestTagline>& taglines) {
  FileSystem files(HostPath(directory.string()));
  WriteDatabase(files, "Test1", taglines);
  std::vector<std::string> lines;
  for (const TestTagline& tagline : taglines) {
    lines.insert(lines.end(), tagline.lines.begin(), tagline.lines.end());
    lines.push_back("");
  }
  std::ofstream(directory / "Test1.txt", std::ios::binary) << Lines(lines);
  // The text older than the compiled files, as after a compile.
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(directory / "Test1.txt", now - std::chrono::seconds(20));
  fs::last_write_time(directory / "Test1.idx", now - std::chrono::seconds(10));
  fs::last_write_time(directory / "Test1.dta", now - std::chrono::seconds(10));
  return {Read(directory / "Test1.txt"), Read(directory / "Test1.idx"),
          Read(directory / "Test1.dta")};
}

class PendingCommitReadersTest : public ProgramTest {};

TEST_F(PendingCommitReadersTest, EachReadingRunCompletesTheCommitFirst) {
  ScratchDirectory made;
  const Bytes fresh = MakeDatabase(made.path(), {{{"new one"}, 3}, {{"new two", "second"}, 5}});
  const struct {
    const char* name;
    // Runs the reader; returns what it showed or put out.
    std::function<std::string()> read;
    std::string shown;  // found in what it showed or put out
  } cases[] = {
      {"the statistics report (/R)",
       [this] {
         EXPECT_THROW(Run({"/R", "/D"}), ScriptExhausted);  // waiting for its key
         return Row(3) + "\n" + Row(4);
       },
       "Total number of records:            2\nTotal number of calls  :            8"},
      {"--print",
       [this] {
         NewProgram({"--print"});
         return RunPrint(*program).output;
       },
       "new "},
      {"--export",
       [this] {
         NewProgram({"--export=-"});
         std::string out;
         RunTransfer(*program, [&](std::string_view text) { out += text; });
         return out;
       },
       "new one\n%\nnew two\nsecond\n%\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove(entry.path());
    MakeDatabase(scratch.path(), {{{"old one"}, 1}});
    ASSERT_TRUE(LeaveKilledCommit(
        scratch.path(),
        {{"Test1.dta", fresh.lines}, {"Test1.idx", fresh.index}, {"Test1.txt", fresh.text}}, 1));
    const std::string shown = c.read();
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    // Completed, not compiled again: the counts are kept (--print raises the one it put out).
    EXPECT_EQ(scratch.ReadFile("Test1.txt"), fresh.text);
    EXPECT_EQ(scratch.ReadFile("Test1.dta"), fresh.lines);
    if (std::string(c.name) != "--print") {
      EXPECT_EQ(scratch.ReadFile("Test1.idx"), fresh.index);
    }
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
  }
}

}  // namespace
}  // namespace quipster::testing
