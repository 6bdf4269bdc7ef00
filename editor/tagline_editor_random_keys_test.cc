// Random key sequences through the whole editor, checked against a plain model of the taglines.
//
// Each session makes a small database (up to 30 taglines of 1 to 120 lines, a few too long for
// the window, some of no lines; now and then many short ones, or sizes that add up to a full
// window), starts the editor on the in-memory console and feeds it random commands from every
// part of its key table, one command (with the keys its prompts read) at a time, with runs of
// one key now and then (typing on full rows, splits, joins, ^Y, ^K R). The model applies each
// edit to a list of taglines as the keys are meant to, from the place of the cursor before the
// key; after every command the editing area must show exactly the model's lines for the
// taglines it shows, in order, with their headers, the cursor must stand on a text row in use,
// and the undelete stack must be the model's; a search must stop at the model's first hit. The
// session ends with ^K D, after which the source text and the compiled files must hold exactly
// the model (use counts and dates included, the files laid out whole and fresh, the text
// compiling back to the same lines), or with Esc, after which all three files must be byte for
// byte as before. A run that kept its edits may be followed by another on the files it left.
//
// Seeded and reproducible. QUIPSTER_EDITOR_SOAK=n runs n sessions for every seed of the suite
// (a longer soak); QUIPSTER_EDITOR_SEED=s runs seed s alone; QUIPSTER_EDITOR_STATS=1 counts
// what the sessions did. A failure names its seed and prints the commands so far as a key
// script.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/compiler.h"
#include "database/freshness.h"
#include "tests/support/editor_test_fixture.h"
#include "tests/support/indexed_vector_for_test.h"

namespace quipster::testing {
namespace {

constexpr int kSeeds = 32;
constexpr int kTallest = 100;               // the most lines a tagline may have to be edited
const CalendarDate kToday{1995, 6, 15, 4};  // the memory console's calendar

std::string Pad(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}
bool Blank(char c) { return c == ' '; }
bool WordCharacter(char c) { return static_cast<uint8_t>(c) > ' '; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

int EnvNumber(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : otherwise;
}

enum class Kind {
  kMove,        // changes no text
  kToggle,      // Ins, ^V
  kType,        // a printable key
  kDelete,      // Del, ^G
  kBackSpace,   // BackSpace
  kToStart,     // Ctrl+BackSpace
  kToEnd,       // Alt+Y, Ctrl+Del, ^Q Y
  kWord,        // ^T
  kUndelete,    // ^U
  kSplit,       // Enter, ^N
  kDeleteLine,  // ^Y, with the answer when it asks
  kAdd,         // ^K R with A, I or Q
  kFind,        // ^Q F
  kFindNext,    // ^L
  kGoto,        // ^Q I
  kExit,        // ^K D or Esc
};

struct Command {
  Kind kind = Kind::kMove;
  std::string keys;   // a key script
  char key = 0;       // kType: the character; kDeleteLine: 'y' or 'n'; kAdd: a, i or q
  bool save = false;  // kExit: ^K D
  std::string text;   // kFind: the text as the prompt ends up holding it; kGoto: the number
  int turns = 1;      // key-loop turns the command takes
};

// Where the cursor stands before a command, read back from the editing area.
struct Place {
  bool on_text = false;  // on a text row in use, under a header row
  int32_t record = -1;   // the header row at or above the cursor
  int line = 0;          // the cursor line within the tagline, from 1
  int column = 1;
};

struct Hit {
  int32_t record = 0;
  int line = 0;
  int column = 0;
};

class EditorRandomKeys : public EditorRunTest, public ::testing::WithParamInterface<int> {
 protected:
  std::mt19937 rng;
  IndexedVector<Tagline> model;
  IndexedVector<Tagline> original;
  // For each tagline of the model, its number in `original`: a new one takes that of the
  // tagline it was put in front of, an appended one the number of taglines of `original`.
  std::vector<int32_t> origin;
  std::array<std::string, kUndeleteSlots> stack;
  bool insert = false;
  // The cursor at column 80 stands in front of the character there, not after the row: a
  // character typed at column 79 in insert mode has just pushed it there.
  bool in_front = false;
  std::string last_search;  // upper-cased
  Hit last_hit;             // line 0: none
  std::string script;       // every command so far
  uint32_t seed = 0;
  int step = 0;
  // What the sessions did, shown with QUIPSTER_EDITOR_STATS=1, to see that the mix reaches the
  // cases that matter.
  std::map<std::string, int> counts;
  void Count(const std::string& what) { ++counts[what]; }
  ~EditorRandomKeys() override {
    if (EnvNumber("QUIPSTER_EDITOR_STATS", 0) == 0) return;
    for (const auto& [what, n] : counts) std::cerr << what << " " << n << "\n";
  }

  int Random(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
  bool Chance(int percent) { return Random(1, 100) <= percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Random(0, static_cast<int>(items.size()) - 1))];
  }

  std::string Where() {
    std::ostringstream out;
    const EditorState& ed = Editor(*program);
    out << "seed " << seed << ", command " << step << "\nmodel sizes:";
    for (const Tagline& t : model) out << " " << t.lines.size();
    out << "\nCurrentRecord " << program->run.CurrentRecord << ", cursor " << ed.area.CursorColumn
        << "," << ed.area.CursorRow << ", last row " << ed.area.LastScreenRow << ", window:";
    for (int k = 0; k < kWindowSlots && ed.EditWindow[static_cast<size_t>(k)].Used(); ++k) {
      const LineSlot& slot = ed.EditWindow[static_cast<size_t>(k)];
      if (slot.LineNo == 1)
        out << " " << slot.RecordNo << (slot.ReadOnly ? "r" : "") << "x" << slot.LineCount;
    }
    out << "\nkeys so far:\n" << script;
    return out.str();
  }

  // ---------------------------------------------------------------------------------------
  // The database

  std::string Word() {
    static const std::vector<std::string> kWords = {
        "a",      "an",     "the",     "fox", "Fox", "quip",    "wit", "soul",
        "needle", "NEEDLE", "brevity", "is",  "of",  "tagline", "x",   "supercalifragilistic",
        "42",     "ok!"};
    return Pick(kWords);
  }

  std::string NewLineText() {
    const int kind = Random(0, 99);
    if (kind < 6) return "";
    if (kind < 9) return std::string(static_cast<size_t>(Random(1, 3)), ' ');
    if (kind < 14) return std::string(80, static_cast<char>('a' + Random(0, 25)));  // no blank
    std::string text;
    const size_t want =
        kind < 40 ? static_cast<size_t>(Random(70, 80)) : static_cast<size_t>(Random(1, 60));
    while (text.size() < want) {
      if (!text.empty()) text += Chance(85) ? " " : "  ";
      text += Word();
    }
    text.resize(std::min<size_t>(text.size(), Chance(30) ? 80 : want));
    if (Chance(5) && text.size() < 80) text += ' ';
    return text;
  }

  void MakeDatabase() {
    model.clear();
    const int count = Chance(5) ? 0 : Chance(5) ? 1 : Random(2, 30);
    // Now and then many short taglines, so that the window (100 lines) holds fewer taglines
    // than the database has and reloads as the cursor goes.
    const bool many = Chance(8);
    // Or taglines whose sizes add up to about a full window, so that one of them reaches its
    // last slot.
    const bool filling = !many && Chance(15);
    int left = Random(98, 101);
    for (int i = 0; i < (many ? Random(90, 250) : count); ++i) {
      int size = 0;
      const int kind = many ? Random(0, 70) : Random(0, 99);
      if (filling) {
        size = left <= 3 || Chance(40) ? std::max(left, 1) : Random(1, left - 1);
        left -= size;
        if (left <= 0) left = Random(98, 101);
      } else if (kind < 6) {
        size = 0;
      } else if (kind < 55) {
        size = Random(1, 3);
      } else if (kind < 83) {
        size = Random(4, 20);
      } else if (kind < 95) {
        size = Chance(25) ? 100 : Random(21, 100);
      } else {
        size = Random(101, 120);
      }
      Tagline t;
      for (int l = 0; l < size; ++l) t.lines.push_back(NewLineText());
      t.uses = Random(0, 99999);
      t.added = CalendarDate{
          static_cast<uint16_t>(Random(1985, 2030)), static_cast<uint16_t>(Random(1, 12)),
          static_cast<uint16_t>(Random(1, 28)), static_cast<uint16_t>(Random(0, 6))};
      model.push_back(t);
    }
    original = model;
    WriteDatabase(model);
  }

  // Starts a session in an empty scratch directory with a fresh program.
  void FreshStart() {
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
      std::filesystem::remove_all(entry.path());
    }
    NewProgram();
    NameDatabase();
  }

  std::set<std::string> DirectoryNames() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // ---------------------------------------------------------------------------------------
  // The model's view of the cursor and of the search

  const EditLine& ScreenRow(int r) { return Editor(*program).area.ScreenLines[r]; }

  Place PlaceOfCursor() {
    const EditorState& ed = Editor(*program);
    Place place;
    place.column = ed.area.CursorColumn;
    int r = ed.area.CursorAreaRow();
    if (r < 1 || r > ed.area.LastScreenRow) return place;
    int h = r;
    while (h >= 1 && !IsHeaderRow(ScreenRow(h))) --h;
    if (h < 1) return place;
    place.record = HeaderRecordNo(ScreenRow(h));
    // The first tagline may be shown from a later line on.
    place.line = r - h + ScreenRow(h).shown_from - 1;
    place.on_text = place.line >= 1;
    return place;
  }

  // An edit of the cursor line can be made: a text row of a tagline the window can hold.
  bool Editable(const Place& place) {
    if (!place.on_text || place.record < 0 || place.record >= static_cast<int32_t>(model.size()))
      return false;
    const auto& lines = model[place.record].lines;
    return lines.size() <= kTallest && place.line <= lines.Count();
  }

  std::string& LineAt(const Place& place) { return model[place.record].lines[place.line - 1]; }

  std::optional<Hit> Search(const std::string& text, int32_t record, int line, int column) {
    if (record < 0) record = 0;
    for (size_t r = static_cast<size_t>(record); r < model.size(); ++r) {
      const auto& lines = model[r].lines;
      const int first = static_cast<int32_t>(r) == record ? line : 1;
      for (int t = first; t <= lines.Count(); ++t) {
        std::string cells = Pad(lines[t - 1], 80);
        for (char& c : cells) c = Upper(c);
        const int from = static_cast<int32_t>(r) == record && t == line ? column : 1;
        if (from < 1 || static_cast<size_t>(from) > cells.size()) continue;
        size_t at = cells.find(text, static_cast<size_t>(from - 1));
        if (at != std::string::npos) {
          return Hit{static_cast<int32_t>(r), t, static_cast<int>(at + text.size())};
        }
      }
    }
    return std::nullopt;
  }

  void Push(std::string text) {
    std::move(stack.begin() + 1, stack.end(), stack.begin());
    stack.back() = std::move(text);
  }
  void Pop() { std::copy_backward(stack.begin(), stack.end() - 1, stack.end()); }

  // ---------------------------------------------------------------------------------------
  // Commands

  Command Simple(Kind kind, std::string keys) {
    Command c;
    c.kind = kind;
    c.keys = std::move(keys);
    return c;
  }

  char TypedCharacter() {
    if (Chance(22)) return ' ';
    static const std::string kChars =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,;:!?'\"()-+*/"
        "=_@#$%&|~^`{}[]\\>";
    return kChars[static_cast<size_t>(Random(0, static_cast<int>(kChars.size()) - 1))];
  }

  // The text for a search: mostly a piece of some line, in any case, sometimes one found
  // nowhere; with the prompt's editing keys now and then.
  void SearchText(Command& c) {
    std::string text;
    std::vector<const std::string*> lines;
    for (const auto& t : model)
      for (const auto& l : t.lines)
        if (!l.empty()) lines.push_back(&l);
    if (!lines.empty() && Chance(80)) {
      const std::string& l = *Pick(lines);
      size_t from = static_cast<size_t>(Random(0, static_cast<int>(l.size()) - 1));
      text = l.substr(from, static_cast<size_t>(Random(1, 8)));
      for (char& ch : text) {
        if (Chance(30)) ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : Upper(ch);
      }
    } else {
      text = Chance(50) ? "zqzq" : "needle";
    }
    std::string keys;
    if (Chance(10)) keys += "junk<Esc>";
    if (Chance(10)) keys += "q<BS>";
    for (char ch : text) keys += ch == '<' ? '(' : ch;
    for (char& ch : text) ch = ch == '<' ? '(' : ch;
    c.text = text;
    c.keys += keys + "<Enter>";
  }

  Command TypeCommand(char key) {
    Command c = Simple(Kind::kType, std::string(1, key));
    c.key = key;
    return c;
  }

  // ^Y, with the answer to its question when the line is the only one of its tagline.
  Command DeleteLineCommand(const Place& place) {
    Command c = Simple(Kind::kDeleteLine, "<C-Y>");
    c.key = Chance(70) ? 'y' : 'n';
    if (Editable(place) && model[place.record].lines.size() == 1) {
      if (Chance(20)) c.keys += "<Idle 800>";
      if (Chance(15)) c.keys += "x";
      if (Chance(10)) c.keys += "<Down>";
      c.keys += Chance(50) ? std::string(1, c.key) : std::string(1, Upper(c.key));
    }
    return c;
  }

  // Runs of one kind of key: typing on at the end of full rows (word wrap), lines split one
  // after another without a write-back, joins, deletions. Each is made when its turn comes,
  // from the cursor's place then.
  std::deque<std::function<Command(const Place&)>> queued;

  void QueueBurst() {
    const int kind = Random(0, 9);
    const int n = Random(3, 30);
    if (kind < 4) {
      // Typing, mostly in insert mode and from the end of the row, with words of any length.
      if (!insert && Chance(80))
        queued.push_back([this](const Place&) { return Simple(Kind::kToggle, "<Ins>"); });
      if (Chance(60))
        queued.push_back([this](const Place&) { return Simple(Kind::kMove, "<End>"); });
      const int blanks = Random(0, 30);
      for (int i = 0; i < n + Random(0, 60); ++i) {
        queued.push_back([this, blanks](const Place&) {
          return TypeCommand(Random(1, 100) <= blanks ? ' '
                                                      : static_cast<char>('a' + Random(0, 25)));
        });
      }
    } else if (kind < 6) {
      for (int i = 0; i < n; ++i) {
        queued.push_back([this](const Place&) {
          return Simple(Kind::kSplit, Chance(70) ? "<C-N>" : "<Enter>");
        });
        if (Chance(30))
          queued.push_back([this](const Place&) { return Simple(Kind::kMove, "<Down>"); });
      }
    } else if (kind < 7) {
      for (int i = 0; i < n; ++i) {
        queued.push_back([this](const Place&) { return Simple(Kind::kBackSpace, "<BS>"); });
      }
    } else if (kind < 8) {
      for (int i = 0; i < n; ++i) {
        queued.push_back([this](const Place& place) { return DeleteLineCommand(place); });
      }
    } else {
      for (int i = 0; i < n; ++i) {
        queued.push_back([this](const Place&) {
          return Simple(Kind::kAdd, Chance(50) ? "<C-K>ri" : "<C-K>ra");
        });
        queued.back() = [f = queued.back()](const Place& place) {
          Command c = f(place);
          c.key = c.keys.back();
          return c;
        };
        if (Chance(50)) queued.push_back([this](const Place&) { return TypeCommand('w'); });
      }
    }
  }

  Command Generate(const Place& place) {
    if (queued.empty() && Chance(6)) QueueBurst();
    if (!queued.empty()) {
      auto make = std::move(queued.front());
      queued.pop_front();
      return make(place);
    }
    const int kind = Random(0, 999);
    if (kind < 300) {
      static const std::vector<std::string> kMoves = {
          "<Up>",   "<Down>",     "<Left>",     "<Right>",   "<Home>",  "<End>",      "<PgUp>",
          "<PgDn>", "<C-Left>",   "<C-Right>",  "<C-Home>",  "<C-End>", "<C-A>",      "<C-C>",
          "<C-D>",  "<C-E>",      "<C-F>",      "<C-R>",     "<C-S>",   "<C-W>",      "<C-X>",
          "<C-Z>",  "<Up>",       "<Down>",     "<Down>",    "<Right>", "<Left>",     "<End>",
          "<C-Q>s", "<C-Q>D",     "<C-Q><C-E>", "<C-Q>x",    "<C-Q>r",  "<C-Q><C-C>", "<C-Q>p",
          "<C-Q>P", "<C-Q><C-S>", "<C-Q>d",     "<C-Q><Up>", "<C-Q>z",  "<C-K>x",     "<C-K><F1>",
          "<C-B>",  "<Tab>",      "<C-O>",      "<C-P>"};
      return Simple(Kind::kMove, Pick(kMoves));
    }
    if (kind < 310) {
      Command c = Simple(Kind::kMove, "<F1><Home>");
      c.turns = 2;
      return c;
    }
    if (kind < 340) return Simple(Kind::kToggle, Chance(50) ? "<Ins>" : "<C-V>");
    if (kind < 560) return TypeCommand(TypedCharacter());
    if (kind < 610) return Simple(Kind::kDelete, Chance(50) ? "<Del>" : "<C-G>");
    if (kind < 680) return Simple(Kind::kBackSpace, "<BS>");
    if (kind < 695) return Simple(Kind::kToStart, "<C-BS>");
    if (kind < 715)
      return Simple(Kind::kToEnd,
                    Pick(std::vector<std::string>{"<A-Y>", "<C-Del>", "<C-Q>y", "<C-Q><C-Y>"}));
    if (kind < 740) return Simple(Kind::kWord, "<C-T>");
    if (kind < 780) return Simple(Kind::kUndelete, "<C-U>");
    if (kind < 840) return Simple(Kind::kSplit, Chance(50) ? "<Enter>" : "<C-N>");
    if (kind < 880) return DeleteLineCommand(place);
    if (kind < 920) {
      Command c = Simple(Kind::kAdd, Chance(50) ? "<C-K>r" : Chance(50) ? "<C-K>R" : "<C-K><C-R>");
      const int answer = Random(0, 9);
      c.key = answer < 4 ? 'a' : answer < 9 ? 'i' : 'q';
      if (Chance(15)) c.keys += "z";
      if (Chance(10)) c.keys += "<PgUp>";
      c.keys += Chance(50) ? std::string(1, c.key) : std::string(1, Upper(c.key));
      return c;
    }
    if (kind < 945) {
      Command c = Simple(Kind::kFind, Chance(50) ? "<C-Q>f" : "<C-Q><C-F>");
      if (Chance(5)) {
        c.keys += "<Enter>";  // an empty text searches nothing
      } else {
        SearchText(c);
      }
      return c;
    }
    if (kind < 965) return Simple(Kind::kFindNext, "<C-L>");
    {
      Command c = Simple(Kind::kGoto, Chance(50) ? "<C-Q>i" : "<C-Q><Tab>");
      const int n = model.Count();
      const int form = Random(0, 9);
      if (form < 6) {
        c.text = std::to_string(Random(0, std::max(0, n - 1)));
      } else if (form < 7) {
        c.text = std::to_string(n + Random(0, 3));
      } else if (form < 8) {
        c.text = "-" + std::to_string(Random(1, 5));
      } else if (form < 9) {
        c.text = " " + std::to_string(Random(0, std::max(0, n - 1))) + " ";
      } else {
        c.text = "abc";
      }
      c.keys += c.text + "<Enter>";
      return c;
    }
  }

  Command Exit() {
    Command c = Simple(Kind::kExit, "");
    c.save = Chance(70);
    c.keys = c.save ? Pick(std::vector<std::string>{"<C-K>d", "<C-K>D", "<C-K><C-D>"}) : "<Esc>";
    if (Chance(10)) {
      // The key that leaves the help screen is then read as a command.
      c.keys = "<F1>" + c.keys;
      c.turns = 2;
    }
    return c;
  }

  // ---------------------------------------------------------------------------------------
  // The model's edits. Each returns false when the tone of a refusal is what it expects.

  // A printable key at column c: inserted or put over the cell there; the line is lengthened up
  // to the cursor first.
  static void TypeInto(std::string& line, int c, char key, bool insert_mode) {
    std::string cells = Pad(line, 80);
    size_t length = std::max<size_t>(line.size(), static_cast<size_t>(c));
    if (insert_mode) {
      if (length < 80) ++length;
      cells.insert(cells.begin() + (c - 1), key);
      cells.resize(80);
    } else {
      cells[static_cast<size_t>(c - 1)] = key;
    }
    line = cells.substr(0, length);
  }

  // ---------------------------------------------------------------------------------------
  // The words typed. Apart from the cells the keys are meant to change, a run of keys typed in
  // insert mode is checked by what the user reads: from the first key of the run on, the
  // tagline must read word for word as its text then with every character taken put in at that
  // place (a line end parts two words as a blank does). Word wrap moves words from line to line;
  // it may drop the blanks at a line's end, never a character typed, and never join two words.

  struct TypedRun {
    bool on = false;
    int32_t record = 0;
    std::vector<std::string> before;  // the tagline's lines when the run began
    int line = 0;                     // where it began
    int column = 0;
    std::string typed;  // every character taken since, in order
  };
  TypedRun typed_run;

  static std::vector<std::string> Words(const std::vector<std::string>& lines) {
    std::vector<std::string> words;
    for (const std::string& line : lines) {
      std::istringstream in(line);
      for (std::string word; in >> word;) words.push_back(word);
    }
    return words;
  }

  // Called for every command before the model applies it: a key typed in insert mode goes on
  // the run, or begins one; any other command ends it.
  void FollowTypedRun(const Command& c, const Place& place) {
    if (c.kind != Kind::kType || !insert || !Editable(place)) {
      typed_run.on = false;
      return;
    }
    if (typed_run.on) return;
    const auto& lines = model[place.record].lines;
    typed_run = TypedRun{true, place.record, lines, place.line, place.column, ""};
    // A cursor after the row at column 80 stands for the position after the last character.
    const std::string& line = lines[place.line - 1];
    if (place.column == 80 && !in_front && line.size() == 80 && !Blank(line[79])) {
      typed_run.column = 81;
    }
  }
  // After it: the character taken, and the tagline checked.
  void TypedRunTook(const Command& c, bool refused) {
    if (typed_run.on && !refused) typed_run.typed += c.key;
  }

  void CheckTypedRun() {
    if (!typed_run.on) return;
    std::vector<std::string> expected = typed_run.before;
    std::string& line = expected[static_cast<size_t>(typed_run.line - 1)];
    line = Pad(line, static_cast<size_t>(typed_run.column - 1));
    line.insert(static_cast<size_t>(typed_run.column - 1), typed_run.typed);
    const auto& now = model[typed_run.record].lines;
    auto shown = [](const std::vector<std::string>& lines) {
      std::string text;
      for (const std::string& l : lines) text += "\n  |" + l + "|";
      return text;
    };
    ASSERT_TRUE(Words(now) == Words(expected))
        << "the tagline:" << shown(now) << "\nwanted, word for word:" << shown(expected) << "\n"
        << "typing in insert mode lost a character or joined two words (typed \"" << typed_run.typed
        << "\" from line " << typed_run.line << ", column " << typed_run.column << "); " << Where();
  }

  // Typing; true when the editor had to refuse the key (nothing changes then).
  void ApplyType(const Place& place, char key, bool refused) {
    std::string& line = LineAt(place);
    const int c = place.column;
    auto& lines = model[place.record].lines;
    const int L = place.line;
    const bool after = insert && c == 80 && !in_front;
    // Set below where a character typed at column 79 pushes another onto column 80; a refused
    // key leaves the cursor as it was.
    if (!refused) in_front = false;
    if (after && key == ' ') {
      // The blank ends the row: the next line (a new one when there is none or it has no room)
      // starts with it.
      const bool open = L == lines.Count() || lines[L].size() + 1 >= 80;
      Count(refused ? "blank at column 80 refused" : "blank at column 80");
      if (refused) {
        ASSERT_TRUE(open && lines.size() >= kTallest)
            << "a blank at column 80 was refused at line " << L << "; " << Where();
        return;
      }
      line = Pad(line, 80);
      if (open) lines.insert(lines.begin() + L, std::string());
      std::string& next = lines[L];
      next = " " + next;
      return;
    }
    const bool wraps = insert && line.size() == 80 && !Blank(line[79]);
    if (!wraps) {
      Count(insert ? "type insert" : "type over");
      ASSERT_FALSE(refused) << "a key that needs no wrap was refused; " << Where();
      TypeInto(line, c, key, insert);
      in_front = insert && c == 79 && line.size() == 80 && !Blank(line[79]);
      return;
    }
    const size_t last_blank = line.find_last_of(' ');
    const int p = last_blank == std::string::npos ? 0 : static_cast<int>(last_blank) + 1;
    const int d = 81 - p;
    const bool open = L == lines.Count() || static_cast<int>(lines[L].size()) + d >= 80;
    Count(!refused ? (open ? "wrap opening a line" : "wrap")
          : p == 0 ? "wrap refused: no blank"
                   : "wrap refused: 100 lines");
    if (L > 16) Count("wrap below line 16");
    if (refused) {
      // No blank to wrap at, or no room for a line. (A next line below the rows a tagline
      // shown first has is brought on the screen.)
      ASSERT_TRUE(p == 0 || (open && lines.size() >= kTallest))
          << "a wrap was refused at line " << L << " (blank " << p << ", " << lines.size()
          << " lines); " << Where();
      return;
    }
    ASSERT_NE(p, 0) << "a row without a blank was wrapped; " << Where();
    const std::string word = line.substr(static_cast<size_t>(p));
    std::string row = line.substr(0, static_cast<size_t>(p));
    if (open) lines.insert(lines.begin() + L, std::string());
    std::string& next = lines[L];
    next = word + " " + next;
    if (c > p) {
      const int put = (c == 80 && after ? 81 : c) - p;
      TypeInto(next, put, key, true);
      in_front = put == 79 && next.size() == 80 && !Blank(next[79]);
    } else {
      row =
          (row.substr(0, static_cast<size_t>(c - 1)) + key + row.substr(static_cast<size_t>(c - 1)))
              .substr(0, static_cast<size_t>(p));
    }
    lines[L - 1] = row;
  }

  void ApplyWord(const Place& place) {
    std::string& line = LineAt(place);
    const std::string cells = Pad(line, 80);
    auto cell = [&](int column) {
      return column >= 1 && column <= 80 ? cells[static_cast<size_t>(column - 1)] : ' ';
    };
    const int s = place.column;
    int column = s + 1;
    bool on_blank = Blank(cell(column));
    ++column;
    if (WordCharacter(cell(column))) {
      if (on_blank) {
        on_blank = false;
        column -= 2;
      } else {
        column -= 1;
      }
    }
    while (column < 80 && (on_blank || WordCharacter(cell(column)))) {
      ++column;
      on_blank = on_blank && column < 80 && Blank(cell(column));
    }
    column = column < 80 ? column + 1 : 80;
    const int n = column - s;
    Push(cells.substr(static_cast<size_t>(s - 1), static_cast<size_t>(n)));
    const int length = static_cast<int>(line.size());
    int new_length = length;
    if (s <= length) new_length = length - std::min(n, length - s + 1);
    std::string moved = cells;
    moved.erase(static_cast<size_t>(s - 1), static_cast<size_t>(n));
    line = Pad(moved, 80).substr(0, static_cast<size_t>(new_length));
  }

  // Applies a command to the model. `place` is where the cursor stood before it, `refused`
  // whether the editor sounded its refusal tone.
  void Apply(const Command& c, const Place& place, bool refused) {
    const bool editable = Editable(place);
    const int col = place.column;
    switch (c.kind) {
      case Kind::kMove:
      case Kind::kGoto:
      case Kind::kExit:
        return;
      case Kind::kToggle:
        insert = !insert;
        return;
      case Kind::kType:
        if (editable) ApplyType(place, c.key, refused);
        return;
      case Kind::kDelete:
        if (editable) {
          std::string& line = LineAt(place);
          Push(std::string(1, Pad(line, 80)[static_cast<size_t>(col - 1)]));
          if (col <= static_cast<int>(line.size())) line.erase(static_cast<size_t>(col - 1), 1);
        }
        return;
      case Kind::kBackSpace:
        if (!editable) return;
        if (col >= 2) {
          std::string& line = LineAt(place);
          Push(std::string(1, Pad(line, 80)[static_cast<size_t>(col - 2)]));
          if (col - 1 <= static_cast<int>(line.size())) {
            if (insert) {
              line.erase(static_cast<size_t>(col - 2), 1);
            } else {
              line[static_cast<size_t>(col - 2)] = ' ';
            }
          }
        } else if (place.line >= 2) {
          auto& lines = model[place.record].lines;
          std::string& above = lines[place.line - 2];
          std::string& line = LineAt(place);
          if (above.size() + line.size() <= 79) {
            Count("join");
            above += line;
            line.clear();
          }
        }
        return;
      case Kind::kToStart:
        if (editable) {
          std::string& line = LineAt(place);
          Push(Pad(line, 80).substr(0, static_cast<size_t>(col - 1)));
          line = col - 1 < static_cast<int>(line.size()) ? line.substr(static_cast<size_t>(col - 1))
                                                         : std::string();
        }
        return;
      case Kind::kToEnd:
        if (editable) {
          std::string& line = LineAt(place);
          Push(col <= static_cast<int>(line.size()) ? line.substr(static_cast<size_t>(col - 1))
                                                    : std::string());
          line = Pad(line.substr(0, static_cast<size_t>(col - 1)), static_cast<size_t>(col));
        }
        return;
      case Kind::kWord:
        if (editable) ApplyWord(place);
        return;
      case Kind::kUndelete: {
        if (!editable) return;
        std::string& line = LineAt(place);
        const std::string text = stack.back();
        const int n = static_cast<int>(text.size());
        const int length = static_cast<int>(line.size());
        const int new_length = std::max(length, col - 1) + n;
        if (new_length > 80) {
          ASSERT_TRUE(refused) << "^U past column 80 was not refused; " << Where();
          return;
        }
        ASSERT_FALSE(refused) << "^U refused; " << Where();
        if (n >= 1 && n <= 79) {
          Pop();
          line = Pad(line.substr(0, static_cast<size_t>(col - 1)), static_cast<size_t>(col - 1)) +
                 text + (col <= length ? line.substr(static_cast<size_t>(col - 1)) : std::string());
        }
        return;
      }
      case Kind::kSplit: {
        if (!editable) return;
        auto& lines = model[place.record].lines;
        if (lines.size() >= kTallest) {
          ASSERT_TRUE(refused) << "a split past 100 lines was not refused; " << Where();
          return;
        }
        ASSERT_FALSE(refused) << "a split was refused; " << Where();
        Count(c.keys == "<Enter>" ? "enter" : "^N");
        std::string& line = LineAt(place);
        std::string rest =
            col <= static_cast<int>(line.size()) ? line.substr(static_cast<size_t>(col - 1)) : "";
        line = line.substr(0, std::min(line.size(), static_cast<size_t>(col - 1)));
        lines.insert(lines.begin() + place.line, rest);
        return;
      }
      case Kind::kDeleteLine: {
        if (!editable) return;
        Push(LineAt(place));
        auto& lines = model[place.record].lines;
        if (lines.size() >= 2) {
          Count("delete line");
          lines.erase(lines.begin() + (place.line - 1));
          // ^L goes on after the hit: it moves up a line, or starts its line again.
          if (last_hit.line != 0 && last_hit.record == place.record) {
            if (place.line < last_hit.line) {
              --last_hit.line;
            } else if (place.line == last_hit.line) {
              last_hit.column = 0;
            }
          }
        } else if (c.key == 'y') {
          Count("remove tagline");
          model.erase(model.begin() + place.record);
          origin.erase(origin.begin() + place.record);
          // The hit moves with its tagline; when that goes, ^L starts at the next one.
          if (last_hit.line != 0 && last_hit.record > place.record) {
            --last_hit.record;
          } else if (last_hit.line != 0 && last_hit.record == place.record) {
            last_hit = {place.record, 1, 0};
          }
        }
        return;
      }
      case Kind::kAdd: {
        if (c.key == 'q') return;
        Tagline fresh;
        fresh.lines = {""};
        fresh.uses = 0;
        fresh.added = kToday;
        if (c.key == 'a' || place.record < 0) {
          Count("append");
          if (last_hit.line != 0 && last_hit.record >= static_cast<int32_t>(model.size())) {
            ++last_hit.record;
          }
          model.push_back(fresh);
          origin.push_back(static_cast<int32_t>(original.size()));
        } else {
          Count(model[place.record].lines.size() > kTallest ? "insert before a long tagline"
                                                            : "insert");
          model.insert(model.begin() + place.record, fresh);
          if (last_hit.line != 0 && last_hit.record >= place.record) ++last_hit.record;
          origin.insert(origin.begin() + place.record, origin[static_cast<size_t>(place.record)]);
        }
        return;
      }
      case Kind::kFind:
      case Kind::kFindNext:
        return;  // handled where the command is fed: it decides the keys
    }
  }

  // ---------------------------------------------------------------------------------------
  // Checks after every command

  void CheckScreen(const std::string& what) {
    const EditorState& ed = Editor(*program);
    const int32_t current = program->run.CurrentRecord;
    const int32_t count = static_cast<int32_t>(model.size());
    ASSERT_LE(ed.area.LastScreenRow, 18) << what << Where();
    ASSERT_GE(current, 0) << what << Where();
    ASSERT_LE(current, std::max(count - 1, 0)) << what << Where();
    // The first tagline shown: the first one from CurrentRecord on that has lines.
    int32_t expected = current;
    while (expected < count && model[expected].lines.empty()) ++expected;
    if (ed.area.LastScreenRow == 0) {
      ASSERT_EQ(expected, count) << "nothing is shown" << what << Where();
    }
    int r = 1;
    int32_t previous = -1;
    while (r <= ed.area.LastScreenRow) {
      const EditLine& header = ScreenRow(r);
      ASSERT_TRUE(IsHeaderRow(header)) << "row " << r << " is no header row" << what << Where();
      const int32_t x = HeaderRecordNo(header);
      ASSERT_LT(x, count) << "row " << r << what << Where();
      if (previous < 0) {
        ASSERT_EQ(x, expected) << "the first tagline shown" << what << Where();
      } else {
        ASSERT_GT(x, previous) << what << Where();
        for (int32_t between = previous + 1; between < x; ++between) {
          ASSERT_TRUE(model[between].lines.empty())
              << "tagline " << between << " is left out on the screen" << what << Where();
        }
      }
      const Tagline& t = model[x];
      ASSERT_EQ(std::string(header.Text()),
                Header(x, static_cast<int64_t>(t.lines.size()), t.uses, t.added))
          << "the header row of tagline " << x << what << Where();
      // Only the first tagline may be shown from a later line on, and only from one that leaves
      // none of its rows unused.
      const size_t from = static_cast<size_t>(header.shown_from);
      if (r > 1) {
        ASSERT_EQ(from, 1u) << "row " << r << what << Where();
      }
      ASSERT_GE(from, 1u) << what << Where();
      ASSERT_LE(from, std::max<size_t>(t.lines.size(), 1)) << what << Where();
      ++r;
      size_t i = from - 1;
      while (r <= ed.area.LastScreenRow && !IsHeaderRow(ScreenRow(r))) {
        ASSERT_LT(i, t.lines.size())
            << "tagline " << x << " shows too many rows" << what << Where();
        const EditLine& row = ScreenRow(r);
        ASSERT_EQ(std::string(row.Text()), t.lines[i])
            << "line " << i + 1 << " of tagline " << x << " on row " << r << what << Where();
        ASSERT_EQ(std::string(row.cells.begin() + row.length, row.cells.end()),
                  std::string(80 - row.length, ' '))
            << "the cells after line " << i + 1 << " of tagline " << x << what << Where();
        ++i;
        ++r;
      }
      ASSERT_GE(i, from) << "tagline " << x << " is shown without lines" << what << Where();
      if (i < t.lines.size()) {
        ASSERT_GT(r, ed.area.LastScreenRow)
            << "tagline " << x << " is cut short" << what << Where();
      }
      previous = x;
    }
    for (int row = ed.area.LastScreenRow + 1; row <= kEditRows; ++row) {
      ASSERT_EQ(std::string(ScreenRow(row).cells.begin(), ScreenRow(row).cells.end()),
                std::string(80, ' '))
          << "row " << row << " after the last in use" << what << Where();
    }
    // The screen shows the editing area.
    for (int row = 1; row <= kEditRows; ++row) {
      std::string cells(ScreenRow(row).cells.begin(), ScreenRow(row).cells.end());
      cells.erase(cells.find_last_not_of(' ') + 1);
      ASSERT_EQ(Area(row), cells) << "screen row " << row + 5 << what << Where();
    }
    // The cursor on a text row in use.
    ASSERT_GE(ed.area.CursorColumn, 1) << what << Where();
    ASSERT_LE(ed.area.CursorColumn, 80) << what << Where();
    if (ed.area.LastScreenRow >= 2) {
      ASSERT_GE(ed.area.CursorRow, 7) << what << Where();
      ASSERT_LE(ed.area.CursorRow, ed.area.LastScreenRow + 5) << what << Where();
      ASSERT_FALSE(IsHeaderRow(ed.area.CursorLine()))
          << "the cursor is on a header row" << what << Where();
    }
    // The undelete stack.
    for (int k = 0; k < kUndeleteSlots; ++k) {
      ASSERT_EQ(ed.UndeleteStack[static_cast<size_t>(k)].str(), stack[static_cast<size_t>(k)])
          << "undelete stack element " << k << what << Where();
    }
    ASSERT_EQ(ed.InsertMode, insert) << what << Where();
  }

  // After ^K D with edits: the files hold the model, laid out whole, the source text is the
  // export of it and compiles back to the same lines, and the compiled files are fresh.
  void CheckSaved() {
    CompiledFiles compiled = ReadCompiled();
    ASSERT_TRUE(compiled.compiler_layout)
        << "the compiled files are not laid out whole; " << Where();
    ASSERT_EQ(compiled.taglines.size(), model.size()) << Where();
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(compiled.taglines[i], model[i]) << "tagline " << i << "; " << Where();
    }
    ASSERT_EQ(scratch.ReadFile("Test1.txt"), SourceText(model)) << Where();
    ASSERT_FALSE(SourceIsNewer(*program)) << "the compiled files are older than the source text";
    // The source text compiles to the same lines (an empty line comes back as one blank, as
    // the compiler stores the blank-line mark).
    scratch.WriteFile("Again.txt", scratch.ReadFile("Test1.txt"));
    NameDatabase("Again");
    CompileDatabase(*program);
    CompiledFiles again = ReadFiles("Again.idx", "Again.dta");
    NameDatabase();
    ASSERT_EQ(again.taglines.size(), model.size()) << Where();
    for (size_t i = 0; i < model.size(); ++i) {
      std::vector<std::string> lines = model[i].lines;
      for (std::string& l : lines) {
        if (l.empty()) l = " ";
      }
      ASSERT_EQ(again.taglines[i].lines, lines)
          << "tagline " << i << " compiled again; " << Where();
    }
    for (const char* name : {"Again.txt", "Again.dta", "Again.idx"}) {
      std::filesystem::remove(scratch.path() / name);
    }
  }

  // ---------------------------------------------------------------------------------------
  // The session

  // A database, then editing runs on it: after one that kept its edits, another may follow on
  // the files it left, which must be taken as they are (no compile: use counts and dates
  // survive).
  void RunSessions(uint32_t session_seed) {
    seed = session_seed;
    rng.seed(seed);
    script.clear();
    MakeDatabase();
    for (int run = 0; run < 3; ++run) {
      if (run > 0) script += "-- the editor again\n";
      bool kept = false;
      ASSERT_NO_FATAL_FAILURE(RunEditor(&kept));
      if (!kept || !Chance(40)) break;
      original = model;
      NewProgram();
      NameDatabase();
    }
  }

  void RunEditor(bool* kept) {
    stack = {};
    insert = false;
    in_front = false;
    last_search.clear();
    last_hit = Hit{};
    queued.clear();
    typed_run = TypedRun{};
    origin.clear();
    for (size_t r = 0; r < model.size(); ++r) origin.push_back(static_cast<int32_t>(r));
    const std::string source = scratch.ReadFile("Test1.txt");
    const std::string line_file = scratch.ReadFile("Test1.dta");
    const std::string index_file = scratch.ReadFile("Test1.idx");
    const std::set<std::string> names = DirectoryNames();

    program->run.CurrentRecord = model.empty() ? 0 : Random(0, model.Count() - 1);
    StartTaglineEditor(*program);
    ASSERT_NO_FATAL_FAILURE(CheckScreen(" at the start; "));

    const int commands = Random(60, 400);
    Command command;
    for (step = 0; step <= commands; ++step) {
      const Place place = PlaceOfCursor();
      command = step == commands ? Exit() : Generate(place);
      // Find and find next: the model tells whether the search ends with a hit or waits for a
      // key after "not found".
      std::optional<Hit> hit;
      bool searches = false;
      if (command.kind == Kind::kFind && !command.text.empty()) {
        std::string upper = command.text;
        for (char& ch : upper) ch = Upper(ch);
        last_search = upper;
        searches = true;
        hit = Search(last_search, 0, 1, 1);
      } else if (command.kind == Kind::kFindNext && !last_search.empty()) {
        searches = true;
        hit = last_hit.line != 0
                  ? Search(last_search, last_hit.record, last_hit.line, last_hit.column + 1)
                  : Search(last_search, last_hit.record, 1, 1);
      }
      if (searches && !hit) command.keys += "x";
      script += command.keys + "\n";

      const size_t tones = console.Tones().size();
      const int32_t current_before = program->run.CurrentRecord;
      console.AddScript(command.keys);
      try {
        for (int turn = 0; turn < command.turns && !Editor(*program).Done; ++turn) {
          RunEditorTurn(*program);
        }
      } catch (const ScriptExhausted&) {
        FAIL() << "the command waited for more keys; " << Where();
      }
      ASSERT_EQ(console.KeysLeft(), 0u) << "the command left keys unread; " << Where();
      bool refused = false;
      for (size_t t = tones; t < console.Tones().size(); ++t) {
        const RecordedTone& tone = console.Tones()[t];
        if (tone.hertz == 150 && tone.duration_ms == 100) refused = true;
      }
      FollowTypedRun(command, place);
      const bool editable = Editable(place);
      if (command.kind != Kind::kType) in_front = false;
      ASSERT_NO_FATAL_FAILURE(Apply(command, place, refused));
      TypedRunTook(command, refused);
      ASSERT_NO_FATAL_FAILURE(CheckTypedRun());
      if (command.kind == Kind::kSplit && command.keys == "<Enter>" && editable && !refused) {
        // Enter goes to the start of the new line, wherever the tagline is shown.
        const Place after = PlaceOfCursor();
        ASSERT_TRUE(after.on_text && after.record == place.record && after.line == place.line + 1 &&
                    after.column == 1)
            << "after Enter the cursor stands on line " << after.line << " of tagline "
            << after.record << ", column " << after.column << "; " << Where();
      }
      if (!refused && (command.kind == Kind::kType || command.kind == Kind::kSplit ||
                       command.kind == Kind::kUndelete)) {
        // Checked in Apply where a refusal is expected.
      }
      if (command.kind == Kind::kGoto) {
        // A signed decimal number, blanks around it allowed, up to the last record: the screen
        // then starts there (a negative number at record 0); anything else changes nothing.
        std::istringstream in(command.text);
        long long number = 0;
        std::string rest;
        const bool parsed = (in >> number) && !(in >> rest);
        const int32_t last_record = static_cast<int32_t>(model.size()) - 1;
        if (parsed && number <= last_record) {
          // Only taglines of no lines from there on: the last tagline with lines comes first.
          int32_t expected = std::max<int32_t>(static_cast<int32_t>(number), 0);
          int32_t with_lines = last_record;
          while (with_lines >= 0 && model[with_lines].lines.empty()) {
            --with_lines;
          }
          if (with_lines >= 0 && expected > with_lines) expected = with_lines;
          ASSERT_EQ(program->run.CurrentRecord, expected) << Where();
        } else {
          ASSERT_EQ(program->run.CurrentRecord, current_before) << Where();
          ASSERT_FALSE(console.Tones().size() == tones) << "no tone for " << command.text;
        }
      }
      if (searches) {
        Count(hit ? "search hit" : "search miss");
        if (hit) {
          ASSERT_EQ(Editor(*program).LastFoundRecord, hit->record) << Where();
          ASSERT_EQ(Editor(*program).LastFoundLine, hit->line) << Where();
          ASSERT_EQ(Editor(*program).LastFoundColumn, hit->column) << Where();
          ASSERT_EQ(program->run.CurrentRecord, hit->record) << Where();
          last_hit = *hit;
        } else {
          ASSERT_EQ(Editor(*program).LastFoundLine, 0)
              << "a search found what is nowhere; " << Where();
          last_hit = Hit{};
        }
      }
      if (command.kind == Kind::kExit) break;
      ASSERT_NO_FATAL_FAILURE(CheckScreen("; "));
    }
    ASSERT_TRUE(Editor(*program).Done) << Where();

    const Place last = PlaceOfCursor();
    const bool edits = Editor(*program).EditsMade;
    EndEditing(*program);
    ASSERT_EQ(DirectoryNames(), names) << "files left behind; " << Where();
    const int32_t chosen = last.record < 0 ? 0 : last.record;
    Count(command.save ? (edits ? "saved" : "saved unchanged") : "dropped");
    if (command.save && edits) {
      ASSERT_EQ(program->run.CurrentRecord, chosen) << Where();
      ASSERT_NO_FATAL_FAILURE(CheckSaved());
      *kept = true;
    } else {
      ASSERT_EQ(scratch.ReadFile("Test1.txt"), source) << Where();
      ASSERT_EQ(scratch.ReadFile("Test1.dta"), line_file) << Where();
      ASSERT_EQ(scratch.ReadFile("Test1.idx"), index_file) << Where();
      if (command.save) {
        // ^K D without an edit: nothing may have changed.
        ASSERT_EQ(model, original) << "an edit was not counted as one; " << Where();
      }
      // The chosen tagline by its number in the database as it was again.
      const int32_t was = static_cast<size_t>(chosen) < origin.size()
                              ? origin[static_cast<size_t>(chosen)]
                              : static_cast<int32_t>(original.size());
      const int32_t last_record = std::max(static_cast<int32_t>(original.size()) - 1, 0);
      ASSERT_EQ(program->run.CurrentRecord, std::min(was, last_record)) << Where();
    }
  }
};

TEST_P(EditorRandomKeys, NoKeyLosesDuplicatesCutsOrReordersALineOrATagline) {
  const int only = EnvNumber("QUIPSTER_EDITOR_SEED", -1);
  if (only >= 0) {
    if (GetParam() == 0) RunSessions(static_cast<uint32_t>(only));
    return;
  }
  const int rounds = std::max(EnvNumber("QUIPSTER_EDITOR_SOAK", 1), 1);
  for (int round = 0; round < rounds && !HasFailure(); ++round) {
    if (round > 0) FreshStart();
    RunSessions(static_cast<uint32_t>(GetParam() + kSeeds * round));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditorRandomKeys, ::testing::Range(0, kSeeds));

}  // namespace
}  // namespace quipster::testing
