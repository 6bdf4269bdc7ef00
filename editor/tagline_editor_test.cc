#include "editor/tagline_editor.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "database/compiler.h"
#include "driver/run_sequence.h"
#include "editor/screen_builder.h"
#include "program/fatal_error.h"
#include "tests/support/database_bytes.h"
#include "tests/support/editor_test_fixture.h"
#include "tests/support/indexed_vector_for_test.h"

namespace quipster::testing {
namespace {

const std::vector<Tagline> kThree = {
    {{"Brevity is the soul of wit."}, 4},
    {{"Two lines", "of the same quip"}, 0},
    {{"A third one."}, 12},
};

// The text written at the columns of an otherwise blank row.
std::string RowWith(const std::vector<std::pair<size_t, std::string>>& pieces) {
  std::string row(80, ' ');
  for (const auto& [column, text] : pieces) row.replace(column - 1, text.size(), text);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

const std::string kStatusOff =
    RowWith({{14, "<* Insert is OFF *>"}, {45, "<* Press F1 for Help *>"}});
const std::string kStatusOn =
    RowWith({{14, "<* Insert is  ON *>"}, {45, "<* Press F1 for Help *>"}});

TEST_F(EditorRunTest, FirstScreen) {
  WriteDatabase(kThree);
  StartEditor("");
  EXPECT_EQ(Row(4), kStatusOff);
  EXPECT_EQ(Row(5), "");  // "Working ..." is gone again
  EXPECT_EQ(Area(1), Header(0, 1, 4));
  EXPECT_EQ(Area(2), "Brevity is the soul of wit.");
  EXPECT_EQ(Area(3), Header(1, 2));
  EXPECT_EQ(Area(4), "Two lines");
  EXPECT_EQ(Area(5), "of the same quip");
  EXPECT_EQ(Area(6), Header(2, 1, 12));
  EXPECT_EQ(Area(7), "A third one.");
  for (int r = 8; r <= kEditRows; ++r) EXPECT_EQ(Area(r), "") << r;
  EXPECT_EQ(static_cast<int>(screen().Cell(1, 6)), kHeaderMark);
  EXPECT_EQ(screen().CursorColumn(), 1);
  EXPECT_EQ(screen().CursorRow(), 7);
  EXPECT_EQ(Editor(*program).RecordAtCursor, 0);
}

TEST_F(EditorRunTest, StartsAtCurrentRecord) {
  WriteDatabase(NumberedTaglines(150, "Tagline number"));
  program->run.CurrentRecord = 120;
  StartEditor("");
  EXPECT_EQ(Area(1), Header(120, 1, 120));
  EXPECT_EQ(Area(2), "Tagline number 120");
  EXPECT_EQ(Cursor(), std::make_pair(1, 7));
}

TEST_F(EditorRunTest, WideNumbersPushTheHeaderRowAndItIsCutAt80) {
  WriteDatabase({{{"Brevity is the soul of wit."}, 2147483647, {2026, 12, 22, 2}},
                 // A damaged date: five and three digits.
                 {{"Two lines", "of the same quip"}, 0, {65535, 100, 31, 0}},
                 {{"A third one."}, 123456789}});
  StartEditor("");
  EXPECT_EQ(Area(1),
            "\x02 Record:            0    Size:   1    Calls:   2147483647    Added: 12/22/2026");
  std::string pushed = Header(1, 2, 0, {65535, 100, 31, 0});
  EXPECT_EQ(pushed.size(), 80u);
  EXPECT_EQ(Area(3), pushed);
  EXPECT_EQ(Area(3).substr(68), " 100/31/6553");
  EXPECT_EQ(Area(6), Header(2, 1, 123456789));
}

TEST_F(EditorRunTest, InsertToggles) {
  WriteDatabase(kThree);
  struct Case {
    const char* keys;
    bool on;
  };
  for (const Case& c : {Case{"<Ins>", true}, Case{"<C-V>", true}, Case{"<Ins><C-V>", false},
                        Case{"<C-V><C-V><Ins>", true}}) {
    NewProgram();
    NameDatabase();
    StartEditor(c.keys);
    EXPECT_EQ(Editor(*program).InsertMode, c.on) << c.keys;
    EXPECT_EQ(Row(4), c.on ? kStatusOn : kStatusOff) << c.keys;
  }
}

TEST_F(EditorRunTest, RecordAtCursorFollowsTheCursor) {
  WriteDatabase(kThree);
  StartEditor("<Down><Down><Down>");  // onto the third tagline
  EXPECT_EQ(Editor(*program).RecordAtCursor, 2);
  EXPECT_EQ(Editor(*program).PreviousRecordAtCursor, 1);
  Keys("<Up>");
  EXPECT_EQ(Editor(*program).RecordAtCursor, 1);
  EXPECT_EQ(Editor(*program).PreviousRecordAtCursor, 2);
}

// A line of a tagline may begin with code 1 or 2 (the smiley glyphs), even with a whole header
// row's text: it is a text row like any other. Taken for a header row, it made the lines after
// it go into the tagline whose number it seemed to hold.
TEST_F(EditorRunTest, LinesBeginningWithTheHeaderMarksAreText) {
  const std::string forged = "\x02 Record:            0    Size:   1";
  WriteDatabase({{{"alpha one", "alpha two"}}, {{forged, "beta two"}}, {{"\x01 smile", "gamma"}}});
  StartEditor("X<Down><Down>");
  EXPECT_EQ(Cursor(), std::make_pair(2, 10));  // on the forged line
  EXPECT_EQ(Editor(*program).RecordAtCursor, 1);
  Keys("<Down>B<Down>");
  EXPECT_EQ(Cursor(), std::make_pair(3, 13));  // on the smile line
  EXPECT_EQ(Editor(*program).RecordAtCursor, 2);
  Keys("<Down>G<C-K>d");
  ASSERT_TRUE(Editor(*program).Done);
  EndEditing(*program);
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), Lines({"Xlpha one", "alpha two", "", forged, "bBta two",
                                                  "", "\x01 smile", "gaGma", ""}));
}

TEST_F(EditorRunTest, HelpScreenListsTheKeys) {
  WriteDatabase(kThree);
  StartEditor("<Down><F1>");  // the help waits for a key
  EXPECT_EQ(Row(4), kStatusOff);
  EXPECT_EQ(Row(5), "");
  EXPECT_EQ(Row(6),
            RowWith({{9, "\x18 -or- ^E => Cursor Up"}, {43, "^\x1a  -or- ^F => Word Right"}}));
  EXPECT_EQ(Row(7),
            RowWith({{9, "\x19 -or- ^X => Cursor Dn"}, {43, "^\x1b  -or- ^A => Word Left"}}));
  EXPECT_EQ(Row(8), RowWith({{9, "\x1a -or- ^D => Cursor Rt"}, {42, "PgUp -or- ^R => Screen Up"}}));
  EXPECT_EQ(Row(9), RowWith({{9, "\x1b -or- ^S => Cursor Lt"}, {42, "PgDn -or- ^C => Screen Dn"}}));
  EXPECT_EQ(Row(10), RowWith({{43, "Ins -or- ^V => Insert Toggle"}}));
  EXPECT_EQ(Row(11), RowWith({{6, "Home -or- ^Q-S => Start of Line"}}));
  EXPECT_EQ(Row(12), RowWith({{6, "End  -or- ^Q-D => End of Line"}, {42, "^Del -or-"}}));
  EXPECT_EQ(Row(13), RowWith({{6, "Del -or- ^G => Delete character"}, {43, "@Y  -or-"}}));
  EXPECT_EQ(Row(14), RowWith({{42, "^Q-Y  =>  Delete to End of Line"}}));
  EXPECT_EQ(Row(15), "^K-R => Insert/Add a Tagline");
  EXPECT_EQ(Row(16),
            RowWith({{1, "^Q-I => Goto Record number"}, {42, "^End  -or- ^Q-C => End of File"}}));
  EXPECT_EQ(Row(17), RowWith({{1, "^Q-X => Goto Bottom of current column"},
                              {42, "^Home -or- ^Q-R => Start of File"}}));
  EXPECT_EQ(Row(18), RowWith({{1, "^Q-E => Goto Top of current column"},
                              {43, "Esc  => Abort Changes and Exit"}}));
  EXPECT_EQ(Row(19), RowWith({{1, "^Q-F => Find text"}, {43, "^K-D => Save  Changes and Exit"}}));
  EXPECT_EQ(Row(20), RowWith({{2, "^Z  => Scroll up"},
                              {22, "^U => Derase text"},
                              {43, "BackSpace => Delete Character Left"}}));
  EXPECT_EQ(Row(21), RowWith({{2, "^W  => Scroll Dn"},
                              {22, "^T => Word Delete"},
                              {42, "^BackSpace => Delete to Start of Line"}}));
  EXPECT_EQ(Row(22), " ^Y  => Delete line and/or record");
  EXPECT_EQ(Row(23), " ^N  => Insert CR at cursor and leave cursor at current location");
  EXPECT_EQ(Row(24), " CR  => Insert CR at cursor and move cursor to next line");
}

TEST_F(EditorRunTest, HelpScreenAndBack) {
  WriteDatabase(kThree);
  StartEditor("<Down>");
  IndexedVector<std::string> before;
  for (int row = 6; row <= 24; ++row) before.push_back(Row(row));
  // The key that ends the help is not read by it: the key loop acts on it next.
  Keys("<F1><Idle 3><Up>");
  for (int row = 6; row <= 24; ++row) EXPECT_EQ(Row(row), before[row - 6]) << row;
  EXPECT_EQ(Row(5), "");
  EXPECT_EQ(Cursor(), std::make_pair(1, 7));
  EXPECT_GE(console.ElapsedMs(), 300);  // the key was tested every 100 ms

  // F1 while the help is shown: the help again at once.
  Keys("<F1><F1>");
  EXPECT_EQ(Row(15), "^K-R => Insert/Add a Tagline");
}

TEST_F(EditorRunTest, EscEndsTheHelpAndTheEditor) {
  WriteDatabase(kThree);
  StartEditor("<F1><Esc>");
  EXPECT_TRUE(Editor(*program).Done);
  EXPECT_EQ(Area(2), "Brevity is the soul of wit.");
}

struct TwoKeyCase {
  const char* keys;
  const char* row5;
  bool done;
};

class TwoKeyCommand : public EditorRunTest, public ::testing::WithParamInterface<TwoKeyCase> {};

TEST_P(TwoKeyCommand, ReadsTheSecondKeyWhole) {
  WriteDatabase(kThree);
  StartEditor(GetParam().keys);
  EXPECT_EQ(Editor(*program).Done, GetParam().done) << GetParam().keys;
  EXPECT_EQ(Editor(*program).SaveOnExit, GetParam().done) << GetParam().keys;
  EXPECT_EQ(Row(5), GetParam().row5) << GetParam().keys;
  // Nothing else happened: no help, no movement, no edit.
  EXPECT_EQ(Area(1), Header(0, 1, 4));
  EXPECT_EQ(Area(2), "Brevity is the soul of wit.");
  EXPECT_EQ(Cursor(), std::make_pair(1, 7));
  EXPECT_FALSE(Editor(*program).LineDirty);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TwoKeyCommand,
    ::testing::Values(TwoKeyCase{"<C-K>d", "^KD", true}, TwoKeyCase{"<C-K>D", "^KD", true},
                      TwoKeyCase{"<C-K><C-D>", "^K\x04", true}, TwoKeyCase{"<C-K>x", "^KX", false},
                      TwoKeyCase{"<C-K>;", "^K;", false},
                      // An extended key after ^K is read whole and does nothing: F1 shows no
                      // help and types no semicolon, Down does not move.
                      TwoKeyCase{"<C-K><F1>", "^K", false},
                      TwoKeyCase{"<C-K><Down>", "^K", false}));

// The end of editing, with and without edits.
class EndOfEditing : public EditorRunTest {
 protected:
  void SetUp() override {
    WriteDatabase(kThree);
    for (const char* name : {"Test1.txt", "Test1.idx", "Test1.dta"}) {
      original.push_back(scratch.ReadFile(name));
    }
  }
  // Runs the keys; with `edit`, types over the line under the cursor; then the end keys and
  // the end of editing.
  void EditAndEnd(std::string_view keys, bool edit, std::string_view end_keys) {
    StartEditor(keys);
    // Typed over the line under the cursor (overwriting, and longer than any line there).
    if (edit) Keys("Changed while editing");
    Keys(end_keys);
    ASSERT_TRUE(Editor(*program).Done);
    EndEditing(*program);
  }
  void ExpectDatabaseAsItWas() {
    EXPECT_EQ(scratch.ReadFile("Test1.txt"), original[0]);
    EXPECT_EQ(scratch.ReadFile("Test1.idx"), original[1]);
    EXPECT_EQ(scratch.ReadFile("Test1.dta"), original[2]);
  }
  // Only the database's own three files are left in the directory.
  void ExpectNoWorkingCopies() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Test1.dta", "Test1.idx", "Test1.txt"}));
  }
  void ExpectEditingAreaCleared() {
    for (int row = 6; row <= 24; ++row) EXPECT_EQ(Row(row), "") << row;
  }
  std::vector<std::string> original;
};

TEST_F(EndOfEditing, WithoutEditsBothWaysWriteNothing) {
  for (const char* end : {"<Esc>", "<C-K>D"}) {
    NewProgram();
    NameDatabase();
    screen().ClearScreen();
    EditAndEnd("<Down><Down><PgDn><C-Home><Down>", false, end);
    EXPECT_EQ(Row(5), "Terminating Editor") << end;
    ExpectEditingAreaCleared();
    ExpectDatabaseAsItWas();
    ExpectNoWorkingCopies();
    EXPECT_FALSE(Editor(*program).EditsMade);
    // The tagline under the cursor (the first line of the second tagline) is chosen.
    EXPECT_EQ(program->run.CurrentRecord, 1) << end;
  }
}

TEST_F(EndOfEditing, EscAfterAnEditRestoresTheDatabaseByteForByte) {
  EditAndEnd("<Down><Down><Down>", true, "<Esc>");
  EXPECT_TRUE(Editor(*program).EditsMade);
  EXPECT_EQ(Row(5), "Restoring DataBase to Original Form");
  ExpectEditingAreaCleared();
  ExpectDatabaseAsItWas();
  ExpectNoWorkingCopies();
  EXPECT_EQ(program->run.CurrentRecord, 2);
}

TEST_F(EndOfEditing, KeepingEditsWritesTheSourceAndKeepsUseCountsAndDates) {
  EditAndEnd("<Down><Down>", true, "<C-K>d");
  EXPECT_TRUE(Editor(*program).EditsMade);
  EXPECT_EQ(Row(5), "Making Changes Permanent");
  // The export shows its progress in the cleared area.
  EXPECT_EQ(Row(6), "");
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(Row(10), "                   Saving Source in: Test1.TXT");
  ExpectNoWorkingCopies();
  EXPECT_EQ(scratch.ReadFile("Test1.txt"),
            Lines({"Brevity is the soul of wit.", "", "Two lines", "Changed while editing", "",
                   "A third one.", ""}));
  // The index is the one the editor started with: same places, dates and use counts.
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), original[1]);
  LineRecord changed;
  changed.SetText("Changed while editing");
  std::string dta = scratch.ReadFile("Test1.dta");
  ASSERT_EQ(dta.size(), 4 * kLineRecordSize);
  uint8_t bytes[kLineRecordSize];
  EncodeLineRecord(changed, bytes);
  EXPECT_EQ(dta.substr(2 * kLineRecordSize, kLineRecordSize),
            std::string(reinterpret_cast<char*>(bytes), kLineRecordSize));
  EXPECT_EQ(dta.substr(0, 2 * kLineRecordSize), original[2].substr(0, 2 * kLineRecordSize));
  // The compiled files are fresh: the next run does not compile them again.
  EXPECT_GE(*files.LastWriteTime("Test1.idx"), *files.LastWriteTime("Test1.txt"));
  EXPECT_GE(*files.LastWriteTime("Test1.dta"), *files.LastWriteTime("Test1.txt"));
  EXPECT_EQ(program->run.CurrentRecord, 1);
}

// A stray code 26 ends the source text: the taglines after it were never compiled and are only
// in the text that ^K D writes anew. They stay there, byte for byte, behind the end mark; Esc
// writes nothing.
TEST_F(EditorRunTest, KeepingEditsKeepsWhatFollowsAnEndMarkInTheSource) {
  const std::string after = "\x1A stray byte\r\n\r\nthree\r\n\r\nfour\r\n\r\nfive\r\n";
  const std::string source = "one\r\n\r\ntwo has a " + after;
  for (const char* end : {"<C-K>D", "<Esc>"}) {
    SCOPED_TRACE(end);
    scratch.WriteFile("Test1.txt", source);
    NewProgram();
    NameDatabase();
    CompileDatabase(*program);
    StartEditor(std::string("X") + end);
    ASSERT_TRUE(Editor(*program).Done);
    EndEditing(*program);
    EXPECT_TRUE(scratch.ReadFile("Test1.txt") ==
                (std::string(end) == "<Esc>" ? source : "Xne\r\n\r\ntwo has a \r\n\r\n" + after))
        << scratch.ReadFile("Test1.txt");
  }
}

TEST_F(EndOfEditing, EscKeepsCurrentRecordWithinTheRestoredDatabase) {
  // A tagline appended at the end as the add command leaves it in the window, with the cursor
  // on it: after Esc it no longer exists.
  StartEditor("<C-End>");
  EditorState& editor = Editor(*program);
  int used = 0;
  while (editor.EditWindow[used].Used()) ++used;
  LineSlot added = editor.EditWindow[used - 1];
  added.RecordNo = added.LoadedRecordNo = 3;
  added.FirstLine = added.LoadedFirstLine = 4;
  added.LineCount = 1;
  added.LineNo = 1;
  added.Text.Set("Appended");
  editor.EditWindow[used] = added;
  program->run.CurrentRecord = 3;
  BuildScreen(*program);
  PaintScreen(*program);
  editor.LineDirty = true;
  Keys("<Esc>");
  EndEditing(*program);
  EXPECT_EQ(Row(5), "Restoring DataBase to Original Form");
  ExpectDatabaseAsItWas();
  EXPECT_EQ(program->run.CurrentRecord, 2);
}

// Permissions do not stop root: under root the scope runs with "nobody" as its effective user
// (the real one stays root, to come back to), in a scratch directory that user owns.
class AsUnprivilegedUser {
 public:
  explicit AsUnprivilegedUser(const std::filesystem::path& directory) {
    if (::geteuid() != 0) return;
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) throw std::runtime_error("no user nobody");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
      if (::chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) throw Failed();
    }
    if (::chown(directory.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) throw Failed();
    if (::setegid(nobody->pw_gid) != 0 || ::seteuid(nobody->pw_uid) != 0) throw Failed();
    root_ = true;
  }
  ~AsUnprivilegedUser() {
    if (root_ && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
  }

 private:
  static std::runtime_error Failed() { return std::runtime_error(std::strerror(errno)); }
  bool root_ = false;
};

// ^K D on a source text the user may not write (in a directory the user may write, where the
// rename could replace it): refused before anything changes, as a source text that cannot be
// made, with the cause; the database, the text's mode and the editing run's copies are as
// before the run.
TEST_F(EndOfEditing, KeepingEditsRefusesASourceTextTheUserMayNotWrite) {
  namespace fs = std::filesystem;
  fs::permissions(scratch.path() / "Test1.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  {
    AsUnprivilegedUser unprivileged(scratch.path());
    StartEditor("<Down><Down>");
    Keys("kept nowhere<C-K>D");
    ASSERT_TRUE(Editor(*program).Done);
    EXPECT_THROW(EndEditing(*program), ProgramEnd);
    program.reset();  // the run ends: the copies go with it
  }
  const std::string screen_text = screen().ToString();
  EXPECT_NE(screen_text.find("Source file not found\n"), std::string::npos) << screen_text;
  EXPECT_NE(screen_text.find("Test1.txt: Permission denied"), std::string::npos) << screen_text;
  EXPECT_EQ(screen_text.find("Saving Source in"), std::string::npos) << screen_text;
  ExpectDatabaseAsItWas();
  ExpectNoWorkingCopies();
  EXPECT_EQ(fs::status(scratch.path() / "Test1.txt").permissions(),
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Damage in a compiled file, found while editing: the error names the database's file, not the
// editing run's hidden working copy of it.
struct DamageCase {
  const char* name;
  DatabaseBytes db;
  const char* keys;  // typed after the start; ends with ^K D when the damage is found at the end
  const char* file;  // the file named
  const char* cause;
};

DatabaseBytes WithLine(DatabaseBytes db, size_t line, const std::string& bytes) {
  db.lines.replace(line * kLineRecordSize, kLineRecordSize, bytes);
  return db;
}
DatabaseBytes WithIndex(DatabaseBytes db, size_t record, const std::string& bytes) {
  db.index.replace(record * kIndexRecordSize, kIndexRecordSize, bytes);
  return db;
}
std::vector<std::vector<std::string>> ManyTaglines() {
  std::vector<std::vector<std::string>> taglines;
  for (int i = 0; i < 150; ++i) taglines.push_back({"Quip number " + std::to_string(i)});
  return taglines;
}

const DamageCase kDamageCases[] = {
    {"LineFoundAtTheStart", WithLine(EncodeTaglines(ManyTaglines()), 1, LineBytes("x", 90)), "",
     "Test1.dta", "damaged file: line record 1 is 90 characters long"},
    {"IndexFoundAtTheStart", WithIndex(EncodeTaglines(ManyTaglines()), 2, IndexBytes(2, 1, -3)), "",
     "Test1.idx", "damaged file: index record 2 has a UseCount below 0"},
    // Beyond the first window: only the export of ^K D reads it.
    {"LineFoundByTheExport", WithLine(EncodeTaglines(ManyTaglines()), 140, LineBytes("a\rb")),
     "edited<C-K>D", "Test1.dta", "damaged file: line record 140 holds a CR"},
};

class DamagedDatabase : public EditorRunTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedDatabase, ErrorNamesTheDatabasesFile) {
  const DamageCase& c = GetParam();
  scratch.WriteFile("Test1.txt", Lines({"Older text", ""}));
  scratch.WriteFile("Test1.idx", c.db.index);
  scratch.WriteFile("Test1.dta", c.db.lines);
  AgeSource();
  std::string file, report;
  try {
    StartEditor(c.keys);
    ASSERT_TRUE(Editor(*program).Done);
    EndEditing(*program);
  } catch (const IoError& error) {
    file = error.file();
    report = error.Report();
    EXPECT_EQ(error.cause(), c.cause);
  }
  EXPECT_EQ(file, c.file) << report;  // as the database is named
  EXPECT_EQ(report.find('~'), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedDatabase, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

TEST_F(EditorRunTest, EmptyDatabase) {
  WriteDatabase({});
  const std::string keys =
      "<Up><Down><PgDn><PgUp><C-C><C-R><C-End><C-Home><C-Z><C-W><Right><Left><End><Home>"
      "<C-Right><C-Left><C-F><C-A><C-E><C-X><C-D><C-S>";
  for (const char* end : {"<Esc>", "<C-K>D"}) {
    NewProgram();
    NameDatabase();
    screen().ClearScreen();
    std::string idx = scratch.ReadFile("Test1.idx"), dta = scratch.ReadFile("Test1.dta");
    StartEditor(keys);
    EXPECT_EQ(Row(4), kStatusOff);
    for (int row = 5; row <= 24; ++row) EXPECT_EQ(Row(row), "") << row;
    EXPECT_EQ(Cursor(), std::make_pair(1, 7));
    EXPECT_EQ(program->run.CurrentRecord, 0);
    EXPECT_EQ(Editor(*program).LastIndexRecord, -1);
    Keys(end);
    ASSERT_TRUE(Editor(*program).Done) << end;
    EndEditing(*program);
    EXPECT_EQ(Row(5), "Terminating Editor");
    EXPECT_EQ(program->run.CurrentRecord, 0);
    EXPECT_EQ(scratch.ReadFile("Test1.idx"), idx);
    EXPECT_EQ(scratch.ReadFile("Test1.dta"), dta);
  }
}

// Choosing a tagline by hand: the menu's first item, the cursor onto a tagline, Esc, Esc; the
// run puts exactly that tagline into the message.
// (A short test name: the message path is completed from the scratch directory's.)
TEST_F(EditorRunTest, ChoiceByHand) {
  struct Case {
    const char* editor_keys;
    const char* tagline;
  };
  for (const Case& c :
       {Case{"<C-Home>", "Tagline number 0"}, Case{"<C-Home><Down><Down>", "Tagline number 2"},
        Case{"<C-Home><PgDn><Down>", "Tagline number 9"}, Case{"<C-End>", "Tagline number 39"},
        Case{"<C-Home><Down><C-K>d", "Tagline number 1"},
        // Taglines removed before the one chosen, then windows loaded elsewhere, and Esc: it
        // is still the one chosen.
        Case{"<C-Home><C-Y>y<C-End>", "Tagline number 39"},
        Case{"<C-Home><Down><Down><C-Y>y<Up><C-Y>y<PgDn><Down><C-End><C-Home><PgDn><Down>",
             "Tagline number 11"}}) {
    WriteDatabase(NumberedTaglines(40, "Tagline number"));
    scratch.WriteFile("GOLDED.MSG", Lines({"Body", "---"}));
    console.AddScript("<Enter>");
    console.AddScript(c.editor_keys);
    if (!std::string_view(c.editor_keys).ends_with("<C-K>d")) console.AddScript("<Esc>");
    // The menu throws away the keys typed while an item ran; its Esc comes after a pause.
    console.AddScript("<Idle 1><Esc>");
    ASSERT_EQ(Run({}), 0) << c.editor_keys << "\n" << screen().ToString();
    EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"),
              Lines({"Body", std::string("|_| ") + c.tagline, "--- Quipster 1.02"}))
        << c.editor_keys;
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
}

// The editor starts from up-to-date files: a source text edited since the last compile is
// compiled first, so ^K D can never write stale compiled files over it.
TEST_F(EditorRunTest, StartsFromASourceTextNewerThanTheCompiledFiles) {
  WriteCompiled({{{"stale tagline"}}});
  WriteSource({{{"fresh tagline"}}, {{"and another"}}});
  files.SetLastWriteTime("Test1.txt", *files.LastWriteTime("Test1.idx") + 5'000'000'000);
  StartEditor("");
  EXPECT_EQ(Area(2), "fresh tagline");
  EXPECT_EQ(Area(4), "and another");
  EXPECT_EQ(ReadCompiled().taglines.size(), 2u);
}

}  // namespace
}  // namespace quipster::testing
