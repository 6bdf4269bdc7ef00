// The record commands through the editor's key loop: ^K R, ^Y, ^Q and ^L as keys, and what the
// database and its source text hold after ^K D or Esc.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/record_file.h"
#include "editor/tagline_editor.h"
#include "tests/support/editor_test_fixture.h"

namespace quipster::testing {
namespace {

using TaglineTexts = std::vector<std::vector<std::string>>;

class RecordKeysTest : public EditorRunTest {
 protected:
  void Database(const TaglineTexts& taglines) {
    std::vector<Tagline> db;
    for (const auto& lines : taglines) db.push_back({lines});
    WriteDatabase(db);
    source_before = scratch.ReadFile("Test1.txt");
    index_before = scratch.ReadFile("Test1.idx");
    lines_before = scratch.ReadFile("Test1.dta");
  }
  // The whole run, keys to the end of editing.
  void RunEditor(std::string_view script) {
    console.AddScript(script);
    TaglineEditor(*program);
  }
  // The compiled taglines, each as its lines.
  TaglineTexts Compiled() {
    TaglineTexts all;
    for (const Tagline& tagline : ReadCompiled().taglines) all.push_back(tagline.lines);
    return all;
  }
  // The source text the export writes for these taglines (an empty line as code 0).
  static std::string Source(const TaglineTexts& taglines) {
    std::string text;
    for (const auto& tagline : taglines) {
      for (const std::string& line : tagline) {
        text += (line.empty() ? std::string(1, '\0') : line) + "\r\n";
      }
      text += "\r\n";
    }
    return text;
  }
  void ExpectUnchanged() {
    EXPECT_EQ(scratch.ReadFile("Test1.txt"), source_before);
    EXPECT_EQ(scratch.ReadFile("Test1.idx"), index_before);
    EXPECT_EQ(scratch.ReadFile("Test1.dta"), lines_before);
  }
  // After ^K D: the compiled files hold the taglines and the source text says the same.
  void ExpectSaved(const TaglineTexts& taglines) {
    EXPECT_EQ(Compiled(), taglines);
    EXPECT_EQ(scratch.ReadFile("Test1.txt"), Source(taglines));
  }

  std::string source_before, index_before, lines_before;
};

struct SessionCase {
  const char* name;
  TaglineTexts before;
  const char* keys;    // the whole session, ending with ^K D or Esc
  TaglineTexts after;  // empty with `unchanged`: the database as it was
  bool unchanged;
};

class RecordSession : public RecordKeysTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(RecordSession, EndsWithTheFilesAgreeing) {
  const SessionCase& c = GetParam();
  Database(c.before);
  RunEditor(c.keys);
  EXPECT_EQ(console.KeysLeft(), 0u);
  if (c.unchanged) {
    ExpectUnchanged();
  } else {
    ExpectSaved(c.after);
  }
}

const SessionCase kSessions[] = {
    // An added tagline counts as an edit: Esc drops it, ^K D keeps it in both.
    {"AppendThenEsc", {{"one"}, {"two"}}, "<C-K>Ra<Esc>", {}, true},
    {"AppendThenSave", {{"one"}, {"two"}}, "<C-K>ra<C-K>D", {{"one"}, {"two"}, {""}}, false},
    {"InsertThenSave",
     {{"one"}, {"two"}},
     "<Down><Down><C-K><C-R>i<C-K>d",
     {{"one"}, {""}, {"two"}},
     false},
    {"QuitChangesNothing", {{"one"}}, "<C-K>Rq<C-K>D", {}, true},
    {"DeleteLineThenSave", {{"a1", "a2"}, {"two"}}, "<Down><C-Y><C-K>D", {{"a1"}, {"two"}}, false},
    {"DeleteLineThenEsc", {{"a1", "a2"}, {"two"}}, "<Down><C-Y><Esc>", {}, true},
    {"RemoveThenSave", {{"one"}, {"two"}}, "<C-Y>y<C-K>D", {{"two"}}, false},
    {"RemoveDeclined", {{"one"}, {"two"}}, "<C-Y><Idle 900>n<C-K>D", {{"one"}, {"two"}}, false},
    // The only tagline goes: an empty database, and ^K R A adds a first one to it.
    {"RemoveTheOnlyTagline", {{"alone"}}, "<C-Y>Y<C-K>D", {}, false},
    {"RemoveTheOnlyThenAppend", {{"alone"}}, "<C-Y>Y<C-K>Ra<C-K>D", {{""}}, false},
    {"QuickDeleteToLineEnd", {{"abcdef"}}, "<Right><Right><C-Q>y<C-K>D", {{"ab "}}, false},
};

INSTANTIATE_TEST_SUITE_P(Keys, RecordSession, ::testing::ValuesIn(kSessions),
                         [](const auto& test) { return std::string(test.param.name); });

// The tagline under the cursor is the one chosen for the message. Esc drops the taglines added
// and removed, and with them the numbers they gave the others: the chosen one keeps its number
// in the database as it was (a new one, that of the tagline it was put in front of). ^K D keeps
// the new numbers.
TEST_F(RecordKeysTest, TheChosenTaglineKeepsItsPlaceWhenEditsAreDropped) {
  struct Case {
    const char* name;
    const char* keys;
    int32_t chosen;
  };
  const Case cases[] = {
      {"InsertedInFront", "<C-K>ri<Down><Down><Esc>", 1},
      {"RemovedInFront", "<C-Y>y<Esc>", 1},
      {"RemovedTwiceInFront", "<C-Y>y<C-Y>y<Esc>", 2},
      {"InsertedTwiceThenRemoved", "<Down><C-K>ri<C-K>ri<Down><Down><C-Y>y<Esc>", 2},
      {"RemovalDeclined", "<C-Y>n<Down><Esc>", 1},
      {"InsertedUnderTheCursor", "<Down><C-K>ri<Esc>", 1},
      {"AppendedUnderTheCursor", "<C-K>ra<Esc>", 2},
      {"SavedKeepsTheNewNumber", "<C-K>ri<Down><Down><C-K>D", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewProgram();
    NameDatabase();
    Database({{"one"}, {"two"}, {"three"}});
    RunEditor(c.keys);
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_EQ(program->run.CurrentRecord, c.chosen);
  }
}

TEST_F(RecordKeysTest, AnExtendedKeyAfterCtrlQDoesNothing) {
  Database({{"one"}, {"two"}});
  StartEditor("<Right><C-Q><F1>");
  EXPECT_EQ(Area(2), "one");  // no ';' typed (F1's scan code is 59)
  EXPECT_EQ(Row(5), "");
  EXPECT_EQ(Cursor(), std::make_pair(2, 7));
  EXPECT_FALSE(Editor(*program).LineDirty);
}

TEST_F(RecordKeysTest, QuickLettersAsKeys) {
  Database({{"one"}, {"second tagline"}, {"three"}});
  StartEditor("<Down><C-Q>d");
  EXPECT_EQ(Cursor(), std::make_pair(15, 9));
  Keys("<C-Q><C-S>");
  EXPECT_EQ(Cursor(), std::make_pair(1, 9));
  Keys("<C-Q>x");
  EXPECT_EQ(Cursor(), std::make_pair(1, 11));
  Keys("<C-Q>E");
  EXPECT_EQ(Cursor(), std::make_pair(1, 7));
  Keys("<C-Q>c");
  EXPECT_EQ(Area(1), Header(2, 1));
  EXPECT_EQ(Cursor(), std::make_pair(6, 7));
  Keys("<C-Q><C-R>");
  EXPECT_EQ(Area(1), Header(0, 1));
  Keys("<C-Q>i 1 <Enter>");
  EXPECT_EQ(Area(1), Header(1, 1));
  EXPECT_EQ(Area(2), "second tagline");
}

TEST_F(RecordKeysTest, PreviousTaglineGoesBackToWhereTheCursorWas) {
  Database({{"one"}, {"two"}, {"three"}, {"four"}});
  StartEditor("<Down><C-Q>c<Right>");  // the cursor was in tagline 1, then in 3
  EXPECT_EQ(Area(1), Header(3, 1));
  Keys("<C-Q>P");
  EXPECT_EQ(Area(1), Header(1, 1));
  EXPECT_EQ(Cursor(), std::make_pair(1, 7));
}

TEST_F(RecordKeysTest, FindAndFindNextAsKeys) {
  Database({{"alpha"}, {"the fox", "and a fox"}, {"beta"}, {"last fox"}});
  StartEditor("<C-Q>fFOX<Enter>");
  EXPECT_EQ(Area(1), Header(1, 2));
  EXPECT_EQ(Cursor(), std::make_pair(7, 7));
  Keys("<C-L>");
  EXPECT_EQ(Cursor(), std::make_pair(9, 8));
  Keys("<C-L>");
  EXPECT_EQ(Area(1), Header(3, 1));
  EXPECT_EQ(Cursor(), std::make_pair(8, 7));
  Keys("<C-L>x");  // past the last: the tone, the line and a wait for a key
  EXPECT_EQ(Row(5), "");
  EXPECT_EQ(Area(1), Header(3, 1));
  EXPECT_EQ(Area(2), "last fox");  // the key that ended the wait is not typed
  ASSERT_EQ(console.Tones().size(), 1u);
  EXPECT_EQ(console.Tones()[0].hertz, 150);
}

// ^L goes on just after the last hit also when taglines or lines were added or removed in front
// of it since; when the hit's own tagline or line went, from the start of what took its place.
TEST_F(RecordKeysTest, FindNextFollowsTheHitAcrossAddsAndRemovals) {
  struct Case {
    const char* name;
    TaglineTexts taglines;
    const char* keys;  // a search, changes, then ^L
    int32_t record;    // the hit ^L goes to
    std::pair<int, int> cursor;
  };
  const Case cases[] = {
      {"TheHitsTaglineRemoved",
       {{"a fox"}, {"fox b"}, {"c fox"}},
       "<C-Q>ffox<Enter><C-Y>y<C-L>",
       0,
       {3, 7}},
      {"TheHitsLineRemoved", {{"fox one", "fox two"}}, "<C-Q>ffox<Enter><C-Y><C-L>", 0, {3, 7}},
      {"AnotherLineOfTheHitRemoved",
       {{"one", "fox a fox"}},
       "<C-Q>ffox<Enter><Up><C-Y><C-L>",
       0,
       {9, 7}},
      {"ATaglineInsertedInFront",
       {{"one"}, {"fox a fox"}},
       "<C-Q>ffox<Enter><C-K>ri<C-L>",
       2,
       {9, 7}},
      {"ATaglineRemovedInFront",
       {{"one"}, {"two fox"}, {"fox three"}},
       "<C-Q>ffox<Enter><C-Q>r<C-Y>y<C-L>",
       1,
       {3, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewProgram();
    NameDatabase();
    Database(c.taglines);
    StartEditor(c.keys);
    EXPECT_TRUE(console.Tones().empty());
    EXPECT_EQ(program->run.CurrentRecord, c.record);
    EXPECT_EQ(Editor(*program).LastFoundRecord, c.record);
    EXPECT_EQ(Cursor(), c.cursor);
  }
}

TEST_F(RecordKeysTest, FindInAOneTaglineDatabase) {
  Database({{"just one tagline"}});
  StartEditor("<C-Q>F one<Enter>");
  EXPECT_EQ(Cursor(), std::make_pair(8, 7));  // the blank typed first is searched too
  EXPECT_TRUE(console.Tones().empty());
}

TEST_F(RecordKeysTest, DeleteShowsTheBlinkingQuestion) {
  Database({{"one"}, {"two"}});
  StartEditor("<C-Y><Idle 800>");  // the script runs out while the question is shown
  EXPECT_EQ(Row(5), std::string(25, ' ') + "**** Delete this tagline??? ****");
}

TEST_F(RecordKeysTest, DeclinedAfterTheQuestionBlinkedOffAgain) {
  Database({{"one"}, {"two"}});
  StartEditor("<C-Y><Idle 1600>n");
  EXPECT_EQ(Row(5), "");
  EXPECT_EQ(Area(1), Header(0, 1));
  EXPECT_EQ(Area(2), "one");
  EXPECT_EQ(Cursor(), std::make_pair(1, 7));
}

// The search counts the taglines as the turn it starts in finds them: one added or removed
// before is in the "of" of every progress line.
TEST_F(RecordKeysTest, TheSearchCountsTaglinesAddedOrRemovedBefore) {
  struct Case {
    const char* name;
    const char* keys;
    int last;  // the last record number after them
  };
  const Case cases[] = {
      {"append", "<C-K>ra", 3}, {"insert", "<C-K>Ri", 3}, {"remove", "<C-Y>y", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewProgram();
    NameDatabase();
    Database({{"one"}, {"two"}, {"three"}});
    StartEditor(c.keys);
    console.KeepShownScreens();
    Keys("<C-Q>fzebra<Enter><Enter>");
    const std::vector<std::string> rows = console.ShownRows(5);
    auto typed = std::find(rows.begin(), rows.end(), "Find text: zebra");
    ASSERT_NE(typed, rows.end());
    std::vector<std::string> expected;
    for (int n = 0; n <= c.last; ++n) {
      expected.push_back("Scanning record " + std::to_string(n) + " of " + std::to_string(c.last));
    }
    // The tone with row 5 cleared, the line while the key is awaited, and row 5 cleared again
    // for the next key.
    expected.insert(expected.end(), {"", "\"zebra\" not found", ""});
    EXPECT_EQ(std::vector<std::string>(typed + 1, rows.end()), expected);
  }
}

}  // namespace
}  // namespace quipster::testing
