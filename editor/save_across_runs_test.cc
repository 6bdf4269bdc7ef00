// ^K D with another run at work on the same database while the editor was open: the other run's
// use counts are carried into the save; a change the save cannot carry over (the files replaced
// by a merge, a compile or another save) makes ^K D refuse on row 5 with a tone, the editor
// going on and the database left as the other run left it.
#include <filesystem>
#include <fstream>
#include <functional>

#include "database/random_pick.h"
#include "database/tagline_reader.h"
#include "menu/merge_dialogue.h"
#include "tests/support/editor_test_fixture.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;

const std::string kRefusal =
    "Not saved: another run changed this DataBase while it was edited. Esc leaves.";

class SaveAcrossRunsTest : public EditorRunTest {
 protected:
  // Another run of the program on the same directory: its own console and file layer.
  struct OtherRun {
    MemoryConsole console;
    FileSystem files;
    Program program;
    explicit OtherRun(const fs::path& dir)
        : files(HostPath(dir.string())), program(console, files, {}) {
      program.run.DatabaseName = "Test1";
      SplitDatabaseName(program);
      NameDatabaseFiles(program);
    }
  };

  std::string Bytes() {
    return scratch.ReadFile("Test1.txt") + "|" + scratch.ReadFile("Test1.idx") + "|" +
           scratch.ReadFile("Test1.dta");
  }

  std::vector<std::string> HiddenFiles() {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(".")) hidden.push_back(name);
    }
    return hidden;
  }
};

// The three changes that replace the files: each makes ^K D refuse, and Esc then leaves the
// database exactly as the other run left it.
TEST_F(SaveAcrossRunsTest, RefusesOverFilesAnotherRunReplaced) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> other_run;
  };
  const Case cases[] = {
      {"a merge of Beta into the database, Beta destroyed",
       [](const fs::path& dir) {
         OtherRun other(dir);
         // A: Test1, B: Beta, C: Test1; "Destroy B" answered Y.
         other.console.AddScript("<Down><Enter><Enter><Down><Enter>y");
         MergeDatabases(other.program);
         ASSERT_FALSE(fs::exists(dir / "Beta.idx")) << other.console.Screen().ToString();
       }},
      {"a source text edited by hand and compiled by a pick",
       [](const fs::path& dir) {
         std::ofstream(dir / "Test1.txt", std::ios::binary | std::ios::app)
             << "added by hand\r\n\r\n";
         fs::last_write_time(dir / "Test1.txt",
                             fs::last_write_time(dir / "Test1.idx") + std::chrono::seconds(5));
         OtherRun other(dir);
         PickTagline(other.program);
       }},
      {"a second editor that saved first",
       [](const fs::path& dir) {
         OtherRun other(dir);
         StartTaglineEditor(other.program);
         other.console.AddScript("SECOND<C-K>d");
         while (!Editor(other.program).Done) RunEditorTurn(other.program);
         EndEditing(other.program);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove(entry.path());
    WriteDatabase(NumberedTaglines(6));
    WriteCompiled({{{"beta one"}, 3}, {{"beta two"}, 4}}, "Beta");
    NewProgram();
    NameDatabase();
    StartEditor("FIRST");
    ASSERT_FALSE(Editor(*program).Done);
    c.other_run(scratch.path());
    const std::string left = Bytes();
    const size_t tones = console.Tones().size();

    Keys("<C-K>d");
    EXPECT_FALSE(Editor(*program).Done) << "the session ended";
    EXPECT_EQ(Row(5), kRefusal);
    EXPECT_EQ(console.Tones().size(), tones + 1) << "no tone";
    EXPECT_EQ(Bytes(), left);
    // The editor goes on: the screen as it was, and Esc leaves.
    EXPECT_EQ(Area(2), "FIRST0");
    Keys("<Esc>");
    ASSERT_TRUE(Editor(*program).Done);
    EndEditing(*program);
    EXPECT_EQ(Bytes(), left);
    EXPECT_EQ(HiddenFiles(), std::vector<std::string>{});
  }
}

// Picks meanwhile raise counts in place: the save keeps them, each on the tagline it was counted
// for, though the editor removed and added taglines before it.
TEST_F(SaveAcrossRunsTest, CarriesOverUseCountsRaisedMeanwhile) {
  WriteDatabase(NumberedTaglines(6));
  // The first tagline removed, a tagline added in front of the (old) fourth.
  StartEditor("<C-Home><C-Y>y");
  ASSERT_EQ(Editor(*program).TaglineMoves.size(), 1u);
  {
    OtherRun other(scratch.path());
    for (int32_t record : {0, 2, 2, 5, 5, 5}) {
      CountTagline(other.program, record, ReadTagline(other.program, record));
    }
  }
  Keys("<C-K>d");
  ASSERT_TRUE(Editor(*program).Done);
  EndEditing(*program);
  std::vector<Tagline> want = NumberedTaglines(6);
  want[2].uses += 2;
  want[5].uses += 3;
  want.erase(want.begin());  // its count went with it
  EXPECT_EQ(ReadCompiled().taglines, want);
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), SourceText(want));
  EXPECT_EQ(HiddenFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quipster::testing
