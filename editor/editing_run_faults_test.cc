// Every failure point of an editing run from the menu (/D): the editor opened, one tagline
// changed, then ^K D or Esc. For each kind of file operation and each n the n-th one fails (once,
// and from then on, as a full disk would), until a run passes without reaching it. After each
// run, as after the process ends, the working copies must be gone (but for those that the record
// of a commit failed halfway names, which the next run puts in place), and the next run's
// freshness check must see exactly the old taglines or exactly the edited ones, the source text
// saying the same: never the old compiled files taken as fresh beside the new text, never a torn
// file.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "database/random_pick.h"
#include "platform/commit_record.h"
#include "program/fatal_error.h"
#include "tests/support/commit_leftovers.h"
#include "tests/support/editor_test_fixture.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<Tagline> kOldTaglines = {{{"Alpha", "beta"}, 5, {1990, 1, 2, 2}},
                                           {{"Gamma"}, 9, {1991, 3, 4, 1}},
                                           {{"Delta"}, 0, {1993, 7, 8, 4}}};
// Typed over the first line: overwriting, and longer than it.
constexpr const char* kTyped = "Changed while editing";

const char* KindName(FaultKind kind) {
  static const char* const kNames[] = {"open",  "read",     "write", "rename",
                                       "close", "truncate", "delete"};
  return kNames[static_cast<int>(kind)];
}

std::vector<std::vector<std::string>> Texts(const std::vector<Tagline>& taglines) {
  std::vector<std::vector<std::string>> texts;
  for (const Tagline& tagline : taglines) texts.push_back(tagline.lines);
  return texts;
}

class EditingRunFaults : public EditorTest {
 protected:
  EditingRunFaults() {
    edited = kOldTaglines;
    edited[0].lines[0] = kTyped;
    Prepare();
    old_files = {scratch.ReadFile("Test1.txt"), scratch.ReadFile("Test1.idx"),
                 scratch.ReadFile("Test1.dta")};
  }

  // The old database, compiled an hour ago from a text older still (so ^K D need not wait for
  // the clock to pass the compiled files' time).
  void Prepare() {
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove_all(entry.path());
    WriteDatabase(kOldTaglines);
    const FileTime compiled = *files.LastWriteTime("Test1.idx") - 3'600'000'000'000;
    ASSERT_TRUE(files.SetLastWriteTime("Test1.idx", compiled));
    ASSERT_TRUE(files.SetLastWriteTime("Test1.dta", compiled));
    ASSERT_TRUE(files.SetLastWriteTime("Test1.txt", compiled - 3'600'000'000'000));
  }

  // One run from the menu: its first item, the line typed over, `end`, then the menu left.
  int RunEditing(const std::string& end) {
    screen().ClearScreen();
    console.AddScript(std::string("<Enter>") + kTyped + end + "<Idle 1><Esc>");
    int code = -1;
    try {
      code = Run({"/D"});
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "the run waited for more keys\n" << screen().ToString();
    }
    while (console.KeysLeft() > 0) console.ReadKey();
    return code;
  }

  std::vector<std::string> DirectoryNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  enum class State { kOld, kNew, kRebuilt };

  // What the run left, read the way the next run reads it: the program gone (its copies with
  // it), then the freshness check of a new run.
  State CheckLeftWhole() {
    const std::string new_source = SourceText(edited);
    program.reset();
    // A commit that failed after its first step leaves its record and the copies it names, for
    // the next run to complete (below); nothing else.
    const std::set<std::string> named = CopiesAwaitingCommit(scratch.path());
    for (const std::string& name : DirectoryNames()) {
      if (IsCommitRecordName(name) || named.contains(name)) continue;
      EXPECT_FALSE(name.starts_with(".") && name.ends_with("~")) << "left behind: " << name;
    }
    const std::string source = scratch.ReadFile("Test1.txt");
    const bool is_new = source == new_source;
    EXPECT_TRUE(is_new || source == old_files[0]) << "source text torn";
    NewProgram();
    NameDatabase();
    PickTagline(*program);
    const std::vector<Tagline> seen = ReadCompiled().taglines;
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"Test1.dta", "Test1.idx", "Test1.txt"}));
    if (!is_new) {
      // Nothing of the edit may show: the compiled files byte for byte, counts and dates kept.
      EXPECT_EQ(seen, kOldTaglines) << "the old source text beside other compiled files";
      EXPECT_EQ(scratch.ReadFile("Test1.idx"), old_files[1]);
      EXPECT_EQ(scratch.ReadFile("Test1.dta"), old_files[2]);
      return State::kOld;
    }
    EXPECT_EQ(Texts(seen), Texts(edited)) << "the new source text beside other taglines";
    if (seen == edited) return State::kNew;
    // Compiled again from the new text (the old files were older than it, or the index was
    // gone): the texts are the edited ones, the counts start again.
    for (const Tagline& tagline : seen) EXPECT_EQ(tagline.uses, 0);
    return State::kRebuilt;
  }

  struct Outcome {
    int failed_old = 0;             // failed, the database as it was
    int failed_rebuilt = 0;         // failed with the new text in place, compiled again from it
    int failed_new = 0;             // failed after a rename, the commit completed by the next run
    std::set<std::string> reports;  // the input/output error reports shown
  };

  // The walk over every kind and n, for a run that ends with `end`, which keeps the edits or not.
  Outcome Walk(const std::string& end, bool keeps) {
    Outcome outcome;
    for (FaultKind kind :
         {FaultKind::kOpen, FaultKind::kRead, FaultKind::kWrite, FaultKind::kRename,
          FaultKind::kClose, FaultKind::kTruncate, FaultKind::kDelete}) {
      for (bool sticky : {false, true}) {
        for (int n = 1;; ++n) {
          SCOPED_TRACE(std::string(KindName(kind)) + " #" + std::to_string(n) +
                       (sticky ? " and after" : ""));
          Prepare();
          files.SetFaultPlan({kind, n, sticky});
          const int code = RunEditing(end);
          const bool hit = files.OperationCount(kind) >= n;
          files.SetFaultPlan({});
          const std::string shown = screen().ToString();
          if (!hit) {
            EXPECT_EQ(code, 0) << shown;
          }
          if (code != 0) {
            // The input/output error report, or one of the program's own fatal errors.
            const std::string report = "I/O error " + std::to_string(code) + ": ";
            const size_t at = shown.find(report);
            EXPECT_TRUE(at != std::string::npos || code == kFatalExitCode)
                << "exit " << code << "\n"
                << shown;
            if (at != std::string::npos) {
              outcome.reports.insert(shown.substr(at, shown.find('\n', at) - at));
            }
          }
          const State state = CheckLeftWhole();
          if (!keeps) {
            EXPECT_EQ(state, State::kOld) << "Esc, and the edits were kept";
          }
          if (code == 0) {
            // A run that says it is done has done all of it.
            EXPECT_EQ(state, keeps ? State::kNew : State::kOld) << "exit 0 without the result";
          } else if (state == State::kOld) {
            ++outcome.failed_old;
          } else if (state == State::kRebuilt) {
            ++outcome.failed_rebuilt;
          } else {
            ++outcome.failed_new;
          }
          if (!hit) break;  // past the last operation of this kind
        }
      }
    }
    return outcome;
  }

  std::vector<Tagline> edited;
  std::vector<std::string> old_files;  // source text, index, line file
};

TEST_F(EditingRunFaults, KeepingEditsFailsWhole) {
  // The run without faults: the edited database, fresh.
  ASSERT_EQ(RunEditing("<C-K>D"), 0) << screen().ToString();
  ASSERT_EQ(scratch.ReadFile("Test1.txt"), SourceText(edited));
  ASSERT_EQ(CheckLeftWhole(), State::kNew);

  Outcome outcome = Walk("<C-K>D", /*keeps=*/true);
  // The walk reached every step after the export: the old index's removal and both commits
  // (their close, which comes after the wait for the disk, and their rename). The dating of the
  // new text and of the copies cannot be made to fail here; a failure there would come before
  // the commit, leaving the files as they were.
  for (const char* step :
       {"delete failed on Test1.idx", "rename failed on Test1.dta", "rename failed on Test1.idx",
        "close failed on Test1.dta", "close failed on Test1.idx"}) {
    bool seen = false;
    for (const std::string& report : outcome.reports) {
      seen |= report.find(step) != std::string::npos;
    }
    EXPECT_TRUE(seen) << step;
  }
  EXPECT_GT(outcome.failed_old, 0);
  // A failure after the new text is in place leaves the rest of the commit for the next run,
  // which completes it with the counts kept; compiling the new text again would reset them.
  EXPECT_GT(outcome.failed_new, 0);
  EXPECT_EQ(outcome.failed_rebuilt, 0);
}

TEST_F(EditingRunFaults, DroppingEditsLeavesTheOriginals) {
  ASSERT_EQ(RunEditing("<Esc>"), 0) << screen().ToString();
  ASSERT_EQ(CheckLeftWhole(), State::kOld);
  Outcome outcome = Walk("<Esc>", /*keeps=*/false);
  EXPECT_GT(outcome.failed_old, 0);
}

}  // namespace
}  // namespace quipster::testing
