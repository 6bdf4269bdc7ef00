// The tagline editor: a small database chosen by the first bytes, then any sequence of editor
// commands, in a /D run that opens the editor from the menu and leaves it with Esc or ^K D. After
// Esc, and after any run without an edit, the source text and both compiled files are byte for
// byte as they were; after ^K D the compiled files are laid out whole, not older than the source
// text, and hold exactly the taglines the source text compiles to. Either way the directory holds
// the three files and nothing else: no working copy is left.
//
// Input: one byte of settings (bits 0-2: taglines of 1 to 3 lines; bit 3: one of no lines as
// well; bit 4: one of 100 to 107 lines as well; bit 5: leave with ^K D, otherwise Esc; bits 6-7:
// how long the lines are), two bytes that seed the texts, sizes, places, use counts and dates,
// then one command per byte: a printable byte types itself, every other byte one entry of the
// key table below (a key, or a key with the keys its prompt reads). Commands are taken until 400
// keys are queued.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/compiler.h"
#include "database/freshness.h"
#include "database/records.h"
#include "driver/run_sequence.h"
#include "editor/editor_state.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/database_bytes.h"

using namespace quipster;

namespace {

// Keys queued for one input at most (commands are taken while the count is below it), so that
// every input stays quick.
constexpr size_t kMaxKeys = 400;

// Every command leaves the editor waiting for its next key, whatever state it meets: a prompt's
// keys end with the key that closes it, an answer that is not asked for is typed, and a search
// is followed by an extended key that does nothing (F2, which the memory console's scripts do
// not name: "<F2>" is queued here), which the "not found" line reads when there is one. Esc and
// ^K D are left to the end.
// clang-format off
constexpr const char* kCommands[] = {
    // Cursor and screen movement, and keys that do nothing.
    "<Up>", "<Down>", "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>", "<PgDn>", "<C-Left>",
    "<C-Right>", "<C-Home>", "<C-End>", "<C-A>", "<C-C>", "<C-D>", "<C-E>", "<C-F>", "<C-R>",
    "<C-S>", "<C-W>", "<C-X>", "<C-Z>", "<Tab>", "<C-O>", "<C-P>", "<C-B>", "<F2>", "<Up>",
    "<Down>", "<Down>", "<Left>", "<Right>", "<End>", "<Home>",
    // Insert mode.
    "<Ins>", "<C-V>",
    // Line editing.
    "<Enter>", "<C-N>", "<BS>", "<C-BS>", "<Del>", "<C-G>", "<C-Del>", "<A-Y>", "<C-T>", "<C-U>",
    "<Enter>", "<BS>", "<Del>", "<C-U>", "<BS>",
    // The help screen: the key after it is read as a command.
    "<F1>",
    // ^Y, with an answer for when it asks whether to remove the tagline.
    "<C-Y>y", "<C-Y>n", "<C-Y>Y", "<C-Y>N", "<C-Y>xy", "<C-Y><Down>n", "<C-Y><Idle 800>y",
    // ^K R: append, insert, or neither.
    "<C-K>ra", "<C-K>ri", "<C-K>rq", "<C-K>RA", "<C-K><C-R>I", "<C-K>rz<PgUp>i",
    // ^K with a second key that is no command.
    "<C-K>x", "<C-K><F1>", "<C-K><Esc>", "<C-K><C-K>",
    // ^Q with a letter, in either case or as its control code.
    "<C-Q>s", "<C-Q>D", "<C-Q>e", "<C-Q>X", "<C-Q>r", "<C-Q>C", "<C-Q>p", "<C-Q>y", "<C-Q><C-Y>",
    "<C-Q><C-S>", "<C-Q><C-D>", "<C-Q><C-E>", "<C-Q><C-X>", "<C-Q><C-R>", "<C-Q><C-C>",
    "<C-Q><C-P>", "<C-Q>z", "<C-Q><Up>", "<C-Q><Esc>",
    // ^Q I: a record number, sound or not, with the prompt's editing keys.
    "<C-Q>i0<Enter>", "<C-Q>i1<Enter>", "<C-Q>I2<Enter>", "<C-Q>i5<Enter>", "<C-Q>i-1<Enter>",
    "<C-Q><Tab> 3 <Enter>", "<C-Q>iabc<Enter>", "<C-Q>i99999999999<Enter>", "<C-Q>i+2<Enter>",
    "<C-Q>i<Enter>", "<C-Q>i7<BS>4<Enter>", "<C-Q>i9<Esc>1<Enter>", "<C-Q>i<Home>3<Enter>",
    // ^Q F and ^L: texts found and not found, in any case, with the prompt's editing keys.
    "<C-Q>ffox<Enter><F2>", "<C-Q>FOWL<Enter><F2>", "<C-Q>fe<Enter><F2>", "<C-Q>f <Enter><F2>",
    "<C-Q>fzqzq<Enter><F2>", "<C-Q>f<Enter><F2>", "<C-Q><C-F>tea<BS><Enter><F2>",
    "<C-Q>fjunk<Esc>moss<Enter><F2>", "<C-Q>fa k<Enter><F2>",
    // A text longer than the prompt holds.
    ("<C-Q>fqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
     "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq<Enter><F2>"),
    "<C-L><F2>", "<C-L><F2>",
};
// clang-format on
constexpr size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

// Taglines and their lines, from a small seeded generator.
struct Generator {
  uint32_t state;
  uint32_t Next(uint32_t k) {
    state = state * 134775813u + 1;
    return (state >> 16) % k;
  }
};

std::string LineText(Generator& g, int style) {
  static const char* const kWords[] = {"owl",    "kettle",   "Quip",    "lantern",
                                       "moss",   "FOX",      "fox",     "a",
                                       "of",     "the",      "brevity", "x",
                                       "12",     "ok?",      "tea",     "wit",
                                       "puddle", "kilowatt", "snug",    "unbelievably-long-word"};
  if (style == 3 && g.Next(2) == 0) return std::string(80, static_cast<char>('a' + g.Next(26)));
  // Now and then an empty line, or one of blanks only.
  if (g.Next(12) == 0) return std::string(g.Next(3), ' ');
  const bool full = style == 1 || (style >= 2 && g.Next(2) == 0);
  const size_t want = full ? 70 + g.Next(11) : 3 + g.Next(38);
  std::string text;
  while (text.size() < want) {
    if (!text.empty()) text += g.Next(6) == 0 ? "  " : " ";
    text += kWords[g.Next(sizeof kWords / sizeof kWords[0])];
  }
  // Cut to the length wanted, or now and then to a full row.
  const size_t cut = full && g.Next(3) == 0 ? 80 : want;
  if (text.size() > cut) text.resize(cut);
  return text;
}

struct Tagline {
  std::vector<std::string> lines;
  int32_t uses = 0;
  CalendarDate added;
};

std::vector<Tagline> MakeDatabase(uint8_t settings, Generator& g) {
  std::vector<Tagline> taglines;
  const int style = settings >> 6;
  auto add = [&](int size, size_t at) {
    Tagline t;
    for (int i = 0; i < size; ++i) t.lines.push_back(LineText(g, style));
    t.uses = static_cast<int32_t>(g.Next(100000));
    t.added = {static_cast<uint16_t>(1985 + g.Next(40)), static_cast<uint16_t>(1 + g.Next(12)),
               static_cast<uint16_t>(1 + g.Next(28)), static_cast<uint16_t>(g.Next(7))};
    taglines.insert(taglines.begin() + static_cast<ptrdiff_t>(std::min(at, taglines.size())), t);
  };
  for (int i = 0; i < (settings & 7); ++i) add(1 + static_cast<int>(g.Next(3)), taglines.size());
  if (settings & 8) add(0, g.Next(static_cast<uint32_t>(taglines.size()) + 1));
  if (settings & 16) add(100 + static_cast<int>(g.Next(8)), g.Next(4) == 0 ? 0 : taglines.size());
  return taglines;
}

// The source text as the export writes it (an empty line as the blank-line mark, code 0).
std::string SourceText(const std::vector<Tagline>& taglines) {
  std::string text;
  for (const Tagline& t : taglines) {
    for (const std::string& line : t.lines) {
      text += (line.empty() ? std::string(1, '\0') : line) + "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

// The compiled files, laid out as the compiler lays them out, with the taglines' counts and dates.
testing::DatabaseBytes Compiled(const std::vector<Tagline>& taglines) {
  std::vector<testing::CompiledTagline> compiled;
  for (const Tagline& t : taglines) compiled.push_back({t.lines, t.uses, t.added});
  return testing::EncodeDatabase(compiled);
}

// The taglines' lines in compiled files, an empty line read as the single blank a compile stores
// for it; null when the files are not laid out whole.
std::optional<std::vector<std::vector<std::string>>> Texts(const std::string& index,
                                                           const std::string& lines) {
  std::vector<IndexRecord> records;
  if (!testing::ConsistentDatabase(index, lines, &records)) return std::nullopt;
  std::vector<std::vector<std::string>> texts;
  for (const IndexRecord& record : records) {
    std::vector<std::string>& text = texts.emplace_back();
    for (int i = 0; i < record.LineCount; ++i) {
      const size_t at = static_cast<size_t>(record.FirstLine + i) * kLineRecordSize;
      LineRecord line = DecodeLineRecord(reinterpret_cast<const uint8_t*>(lines.data() + at));
      text.emplace_back(line.Text().empty() ? std::string_view(" ") : line.Text());
    }
  }
  return texts;
}

// A command of the table: a key script, "<F2>" queued as that extended key.
void QueueCommand(MemoryConsole& console, std::string_view command) {
  constexpr std::string_view kF2 = "<F2>";
  for (size_t at; (at = command.find(kF2)) != std::string_view::npos;) {
    console.AddScript(command.substr(0, at));
    console.AddExtendedKey(60);
    command.remove_prefix(at + kF2.size());
  }
  console.AddScript(command);
}

// The memory console, counting the keys dropped as waiting: the menu drops them when an item
// returns, so an editor that ended before its last command would go unnoticed otherwise.
class CountingConsole : public MemoryConsole {
 public:
  void DiscardWaitingKeys() override {
    const size_t before = KeysLeft();
    MemoryConsole::DiscardWaitingKeys();
    dropped += before - KeysLeft();
  }
  size_t dropped = 0;
};

// Stops the fuzzer with the commands of the input as a key script (a typed '<' shows as itself)
// and the screen the run left.
[[noreturn]] void Finding(const std::string& keys, MemoryConsole& console, const char* what) {
  std::fprintf(stderr, "keys: %s\nscreen:\n%s\n", keys.c_str(),
               console.Screen().ToString().c_str());
  fuzz::Violation(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox sandbox("editor_keys");
  if (size < 3) return 0;
  const uint8_t settings = data[0];
  Generator g{static_cast<uint32_t>(data[1] | (data[2] << 8))};
  const bool save = (settings & 32) != 0;

  sandbox.Reset();
  const std::vector<Tagline> taglines = MakeDatabase(settings, g);
  const std::string source = SourceText(taglines);
  const testing::DatabaseBytes compiled = Compiled(taglines);
  sandbox.WriteFile("Test1.txt", source);
  sandbox.WriteFile("Test1.idx", compiled.index);
  sandbox.WriteFile("Test1.dta", compiled.lines);
  // Compiled an hour ago from a text older still: fresh, and ^K D need not wait for the clock to
  // pass the compiled files' time.
  FileSystem& files = sandbox.files();
  const FileTime compiled_time = *files.LastWriteTime("Test1.idx") - 3'600'000'000'000;
  if (!files.SetLastWriteTime("Test1.idx", compiled_time) ||
      !files.SetLastWriteTime("Test1.dta", compiled_time) ||
      !files.SetLastWriteTime("Test1.txt", compiled_time - 3'600'000'000'000)) {
    fuzz::Violation("cannot date the scratch files");
  }

  // Item 1 of the menu, the commands, the way out, then Esc in the menu after a pause (the menu
  // drops the keys waiting when the editor returns).
  CountingConsole console;
  std::string keys;
  console.AddScript("<Enter>");
  for (size_t i = 3; i < size && console.KeysLeft() < kMaxKeys; ++i) {
    const uint8_t byte = data[i];
    if (byte >= 32 && byte <= 126) {
      console.AddKey(byte);  // as a code: '<' would start a key name in a script
      keys += static_cast<char>(byte);
    } else {
      const std::string_view command = kCommands[(byte < 32 ? byte : byte - 95) % kCommandCount];
      QueueCommand(console, command);
      keys += command;
    }
  }
  const char* end = save ? (settings & 1 ? "<C-K>D" : "<C-K><C-D>") : "<Esc>";
  console.AddScript(end);
  keys += end;
  console.AddScript("<Idle 1><Esc>");

  Program program(console, files, {"/D"});
  int code = 0;
  try {
    code = RunProgram(program);
  } catch (const ScriptExhausted&) {
    Finding(keys, console, "the run waited for more keys than a command gives");
  }
  if (code != 0) Finding(keys, console, "the editing run ended with an error");
  if (console.dropped != 0 || console.KeysLeft() != 0) {
    Finding(keys, console, "the editor ended before its last command");
  }

  const std::vector<std::string> left = sandbox.Names();
  if (left != std::vector<std::string>{"Test1.dta", "Test1.idx", "Test1.txt"}) {
    for (const std::string& name : left) std::fprintf(stderr, "left: %s\n", name.c_str());
    Finding(keys, console, "the run left other files than the database's three");
  }
  const std::string index = sandbox.ReadFile("Test1.idx");
  const std::string lines = sandbox.ReadFile("Test1.dta");
  if (!save || !Editor(program).EditsMade) {
    if (sandbox.ReadFile("Test1.txt") != source || index != compiled.index ||
        lines != compiled.lines) {
      Finding(keys, console,
              save ? "^K D without an edit changed the database"
                   : "Esc did not leave the database as it was");
    }
    return 0;
  }

  // ^K D after edits: the compiled files whole, fresh, and what the new source text compiles to.
  const auto kept = Texts(index, lines);
  if (!kept) Finding(keys, console, "^K D left compiled files that are not laid out whole");
  fuzz::Session check(sandbox);
  fuzz::NameSandboxFiles(check.program);
  if (SourceIsNewer(check.program)) {
    Finding(keys, console, "^K D left the source newer than the compiled files");
  }
  sandbox.WriteFile("Again.txt", sandbox.ReadFile("Test1.txt"));
  FileNames& names = check.program.names;
  names.SourceFile = "Again.txt";
  names.LineFile = "Again.dta";
  names.IndexFile = "Again.idx";
  check.program.run.DatabaseName = "Again";
  check.program.run.DatabaseBase = "Again";
  if (fuzz::RunStage(check.program, [](Program& p) { CompileDatabase(p); }) != 0) {
    Finding(keys, console, "the source text ^K D left does not compile");
  }
  const auto again = Texts(sandbox.ReadFile("Again.idx"), sandbox.ReadFile("Again.dta"));
  if (!again || *again != *kept) {
    Finding(keys, console,
            "the source text ^K D left compiles to other taglines than its compiled files");
  }
  return 0;
}
