#include "editor/editor_files.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "database/freshness.h"
#include "driver/run_sequence.h"
#include "tests/support/editor_test_fixture.h"

namespace quipster::testing {
namespace {

// The names in a directory, sorted.
std::vector<std::string> SortedNames(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class EditorFilesTest : public EditorTest {
 protected:
  // The names in the scratch directory, sorted.
  std::vector<std::string> DirectoryNames() { return SortedNames(scratch.path()); }
  // One edit through the window: the first line of the first tagline changed, then flushed.
  void EditFirstLine(const std::string& text) {
    Editor(*program).EditWindow[0].Text.Set(text);
    FlushWindow(*program);
  }
  std::vector<Tagline> db = {{{"Alpha", "beta"}, 5, {1990, 1, 2, 2}},
                             {{"Gamma"}, 9, {1991, 3, 4, 1}},
                             {{}, 1, {1992, 5, 6, 3}},
                             {{"Delta"}, 0, {1993, 7, 8, 4}}};
};

TEST_F(EditorFilesTest, WorkingCopiesAreHiddenBesideTheCompiledFilesAndGoWithDropEdits) {
  WriteDatabase(db);
  BeginEditing(*program);
  const EditorState& editor = Editor(*program);
  ASSERT_FALSE(editor.WorkLineFile.empty());
  ASSERT_FALSE(editor.WorkIndexFile.empty());
  std::vector<std::string> names = DirectoryNames();
  ASSERT_EQ(names.size(), 5u);
  for (const std::string& name : names) {
    if (name[0] != '.') continue;
    // ".Test1.dta.<8 hex digits>~": no case twin of any existing name.
    EXPECT_TRUE(name.rfind(".Test1.dta.", 0) == 0 || name.rfind(".Test1.idx.", 0) == 0) << name;
    EXPECT_EQ(name.back(), '~');
  }
  EXPECT_EQ(ReadWorking().taglines, db);
  DropEdits(*program);
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"Test1.dta", "Test1.idx", "Test1.txt"}));
  EXPECT_TRUE(Editor(*program).WorkLineFile.empty());
  EXPECT_EQ(Editor(*program).IndexFile, nullptr);
}

TEST_F(EditorFilesTest, BeginEditingAppliesTheFreshnessRule) {
  // Compiled files newer than the source: kept, counts and dates with them.
  WriteDatabase(db);
  BeginEditing(*program);
  EXPECT_EQ(ReadWorking().taglines, db);
  DropEdits(*program);

  // A source text edited since the last compile (as before a /D run): compiled anew first.
  std::vector<Tagline> edited = {{{"Edited since"}}};
  WriteSource(edited);
  files.SetLastWriteTime("Test1.txt", *files.LastWriteTime("Test1.idx") + 1'000'000'000);
  console.SetToday({2001, 2, 3, 6});
  BeginEditing(*program);
  CompiledFiles working = ReadWorking();
  ASSERT_EQ(working.taglines.size(), 1u);
  EXPECT_EQ(working.taglines[0].lines, edited[0].lines);
  EXPECT_EQ(working.taglines[0].added.year, 2001);
  DropEdits(*program);

  // Compiled files missing: compiled.
  std::filesystem::remove(scratch.path() / "Test1.idx");
  BeginEditing(*program);
  EXPECT_EQ(ReadWorking().taglines.size(), 1u);
  DropEdits(*program);
}

TEST_F(EditorFilesTest, DropEditsLeavesTheDatabaseByteForByte) {
  WriteDatabase(db);
  const std::string index = scratch.ReadFile("Test1.idx");
  const std::string lines = scratch.ReadFile("Test1.dta");
  const std::string source = scratch.ReadFile("Test1.txt");
  StartEditing();
  EditFirstLine("Changed and then dropped");
  program->run.CurrentRecord = 99;
  DropEdits(*program);
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), index);
  EXPECT_EQ(scratch.ReadFile("Test1.dta"), lines);
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), source);
  EXPECT_EQ(program->run.CurrentRecord, 3);  // kept within the restored database
}

TEST_F(EditorFilesTest, KeepEditsWritesTheSourceAndKeepsEveryUseCountAndDate) {
  WriteDatabase(db);
  StartEditing();
  EditFirstLine("Alpha, edited");
  KeepEdits(*program);

  std::vector<Tagline> want = db;
  want[0].lines[0] = "Alpha, edited";
  EXPECT_EQ(ReadCompiled().taglines, want);
  EXPECT_TRUE(ReadCompiled().compiler_layout);
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), SourceText(want));
  EXPECT_FALSE(SourceIsNewer(*program));  // the next freshness check keeps them
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"Test1.dta", "Test1.idx", "Test1.txt"}));
  EXPECT_EQ(Editor(*program).IndexFile, nullptr);
}

// ^K D writes the source text with the line ends of the text it replaces.
TEST_F(EditorFilesTest, KeepEditsKeepsTheSourceTextsLineEnds) {
  const struct {
    const char* name;
    std::string from, to;  // CR LF in the text as written, and in the old and new texts
  } cases[] = {{"LF", "\n", "\n"}, {"CR LF", "\r\n", "\r\n"}, {"CR", "\r", "\r\n"}};
  auto with_ends = [](const std::string& text, const std::string& ends) {
    std::string out;
    for (size_t at = 0, next; at < text.size(); at = next + 2) {
      next = text.find("\r\n", at);
      out += text.substr(at, next - at) + ends;
    }
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewProgram();
    NameDatabase();
    scratch.WriteFile("Test1.txt", with_ends(SourceText(db), c.from));
    WriteCompiled(db);
    StartEditing();
    EditFirstLine("Alpha, edited");
    KeepEdits(*program);
    std::vector<Tagline> want = db;
    want[0].lines[0] = "Alpha, edited";
    EXPECT_EQ(ReadCompiled().taglines, want);
    EXPECT_EQ(scratch.ReadFile("Test1.txt"), with_ends(SourceText(want), c.to));
  }
}

TEST_F(EditorFilesTest, KeepEditsThroughLinksReplacesTheCompiledFilesAtTheirTargets) {
  WriteDatabase(db);
  const std::filesystem::path dir = scratch.path();
  std::filesystem::create_directory(dir / "store");
  for (const char* name : {"Test1.dta", "Test1.idx"}) {
    std::filesystem::rename(dir / name, dir / "store" / name);
    std::filesystem::create_symlink(std::string("store/") + name, dir / name);
  }
  StartEditing();
  EditFirstLine("Alpha, edited");
  KeepEdits(*program);

  std::vector<Tagline> want = db;
  want[0].lines[0] = "Alpha, edited";
  for (const char* name : {"Test1.dta", "Test1.idx"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name));
  }
  EXPECT_EQ(ReadCompiled().taglines, want);
}

TEST_F(EditorFilesTest, KeepEditsRightAfterACompileStillDatesTheSourceAfterTheOldFiles) {
  // Compiled a moment ago: the new source text must still be newer than the old files, so a run
  // ended before they are replaced compiles it.
  WriteSource(db);
  BeginEditing(*program);  // compiles now
  DropEdits(*program);
  const FileTime compiled = *files.LastWriteTime("Test1.idx");
  StartEditing();
  EditFirstLine("quick");
  KeepEdits(*program);
  EXPECT_GT(*files.LastWriteTime("Test1.txt"), compiled);
  EXPECT_FALSE(SourceIsNewer(*program));
}

// Compiled files copied from a machine whose clock runs a day ahead: ^K D gives the files the
// dates they need at once. (Waiting for the clock to pass their dates would keep this test
// asleep for a day, until the test runner gives up on it.)
TEST_F(EditorFilesTest, KeepEditsOverCompiledFilesDatedAheadOfTheClockDoesNotWaitForIt) {
  WriteDatabase(db);
  const FileTime ahead = *files.LastWriteTime("Test1.idx") + 86'400'000'000'000;
  ASSERT_TRUE(files.SetLastWriteTime("Test1.idx", ahead));
  ASSERT_TRUE(files.SetLastWriteTime("Test1.dta", ahead));
  StartEditing();
  EditFirstLine("Alpha, edited");
  KeepEdits(*program);

  std::vector<Tagline> want = db;
  want[0].lines[0] = "Alpha, edited";
  EXPECT_EQ(ReadCompiled().taglines, want);  // every use count and date kept
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), SourceText(want));
  EXPECT_GT(*files.LastWriteTime("Test1.txt"), ahead);
  EXPECT_FALSE(SourceIsNewer(*program));  // the next freshness check keeps them
}

TEST_F(EditorFilesTest, CopiesGoWithTheProgramWhenTheRunEndsAnotherWay) {
  WriteDatabase(db);
  StartEditing();
  EditFirstLine("lost with the run");
  program.reset();  // a fatal error or an input/output error ends the run
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"Test1.dta", "Test1.idx", "Test1.txt"}));
  NewProgram();
  NameDatabase();
  EXPECT_EQ(ReadCompiled().taglines, db);
}

TEST_F(EditorFilesTest, AFailedExportLeavesTheDatabaseAsItWas) {
  WriteDatabase(db);
  const std::string index = scratch.ReadFile("Test1.idx");
  const std::string source = scratch.ReadFile("Test1.txt");
  StartEditing();
  EditFirstLine("never saved");
  files.SetFaultPlan({FaultKind::kWrite, 1, /*sticky=*/true});
  EXPECT_THROW(KeepEdits(*program), IoError);
  files.SetFaultPlan({});
  program.reset();
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), index);
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), source);
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"Test1.dta", "Test1.idx", "Test1.txt"}));
}

TEST_F(EditorFilesTest, ACopyThatFailsToWriteEndsTheRunWithTheDatabaseUntouched) {
  WriteDatabase(db);
  const std::string lines = scratch.ReadFile("Test1.dta");
  files.SetFaultPlan({FaultKind::kWrite, 1});
  EXPECT_THROW(BeginEditing(*program), IoError);
  files.SetFaultPlan({});
  program.reset();
  EXPECT_EQ(scratch.ReadFile("Test1.dta"), lines);
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"Test1.dta", "Test1.idx", "Test1.txt"}));
}

TEST_F(EditorFilesTest, ACopyThatCannotBeMadeIsAFatalErrorWithTheDatabaseUntouched) {
  WriteDatabase(db);
  const std::string index = scratch.ReadFile("Test1.idx");
  // The open of the index copy (the compiled file's, then the copy's own) fails.
  files.SetFaultPlan({FaultKind::kOpen, 4});
  EXPECT_THROW(BeginEditing(*program), ProgramEnd);
  files.SetFaultPlan({});
  EXPECT_NE(console.Screen().ToString().find("Error creating Index File."), std::string::npos);
  program.reset();
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), index);
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"Test1.dta", "Test1.idx", "Test1.txt"}));
}

// Another run on the database while the editor is open with edits in its working copies (a /N in
// a second window): it reads and updates the compiled files as they were; the run after ^K D
// finds the edited ones. The editor holds the directory's lock only while it copies or replaces
// the files, so the other run, here in the same process, takes it at once.
class EditingBesideAnotherRun : public EditorRunTest {
 protected:
  // A /N run of a program of its own (a console and a file system of its own) on GOLDED.MSG: the
  // tagline it put into the message.
  std::string TagMessage() {
    scratch.WriteFile("GOLDED.MSG", Lines({"Hello,", "---"}));
    MemoryConsole other_console;
    FileSystem other_files(HostPath(scratch.path().string()));
    Program other(other_console, other_files, {"/N"});
    EXPECT_EQ(RunProgram(other), 0) << other_console.Screen().ToString();
    const std::string message = scratch.ReadFile("GOLDED.MSG");
    const size_t at = message.find("|_| ");
    if (at == std::string::npos) return "";
    return message.substr(at + 4, message.find('\r', at) - at - 4);
  }
  static std::vector<std::string> Firsts(const std::vector<Tagline>& taglines) {
    std::vector<std::string> texts;
    for (const Tagline& tagline : taglines) texts.push_back(tagline.lines.at(0));
    return texts;
  }
};

TEST_F(EditingBesideAnotherRun, SeesTheCompiledFilesUntilTheEditsAreKept) {
  const std::vector<Tagline> old = {{{"Old one"}, 2}, {{"Old two"}, 4}, {{"Old three"}, 6}};
  std::vector<Tagline> edited = old;
  edited[0].lines[0] = "New one, edited";
  edited[1].lines[0] = "New two, edited";
  edited[2].lines[0] = "New three, edited";
  WriteDatabase(old);
  // Every tagline typed over (so whichever the other run picks shows which files it read), then
  // a search, which writes the window into the copies first.
  StartEditor(
      "New one, edited<Home><Down>New two, edited<Home><Down>New three, edited"
      "<C-Q>FNew<Enter>");
  ASSERT_FALSE(Editor(*program).Done);
  ASSERT_EQ(Firsts(ReadWorking().taglines), Firsts(edited));
  ASSERT_EQ(ReadCompiled().taglines, old);

  const std::vector<std::string> old_texts = Firsts(old), edited_texts = Firsts(edited);
  const std::string meanwhile = TagMessage();
  EXPECT_THAT(old_texts, ::testing::Contains(meanwhile));
  // Its freshness check kept the compiled files: the texts as they were (one use count up).
  EXPECT_EQ(Firsts(ReadCompiled().taglines), old_texts);
  EXPECT_EQ(Firsts(ReadWorking().taglines), edited_texts);

  Keys("<C-K>D");
  ASSERT_TRUE(Editor(*program).Done);
  EndEditing(*program);
  const std::string after = TagMessage();
  EXPECT_THAT(edited_texts, ::testing::Contains(after));
  EXPECT_EQ(Firsts(ReadCompiled().taglines), edited_texts);
  EXPECT_EQ(SortedNames(scratch.path()),
            (std::vector<std::string>{"GOLDED.MSG", "Test1.dta", "Test1.idx", "Test1.txt"}));
}

}  // namespace
}  // namespace quipster::testing
