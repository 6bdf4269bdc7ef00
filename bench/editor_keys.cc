// Times the tagline editor's paging keys on a compiled database, in process: the real key loop
// (TaglineEditor) on an in-memory console whose key reads are timestamped, so the time between
// reading one key and asking for the next is the work that key did. Also counts the console
// refreshes each key asks for (a terminal shows one frame when the program waits for the next
// key, and one more for every refresh that falls due meanwhile).
//
// Usage: editor_keys DIRECTORY [REPEATS]   (DIRECTORY holds Test1.txt, Test1.dta, Test1.idx)
// Prints one line per measured key: "key NAME n N median_ms M max_ms X refreshes R", and first
// "open ms T" (from the editor's start to its first key read: the freshness check, the working
// copies, the first window and screen).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "database/database_names.h"
#include "editor/tagline_editor.h"
#include "program/program.h"

namespace {

using Clock = std::chrono::steady_clock;

class TimedConsole : public quipster::MemoryConsole {
 public:
  uint8_t ReadKey() override {
    reads.push_back({Clock::now(), refreshes});
    return MemoryConsole::ReadKey();
  }
  void Refresh() override { ++refreshes; }

  struct Read {
    Clock::time_point at;
    int refreshes_before;
  };
  std::vector<Read> reads;
  int refreshes = 0;
};

struct Key {
  const char* name;
  uint8_t scan;
};
constexpr Key kPgDn{"PgDn", 81}, kPgUp{"PgUp", 73}, kCtrlEnd{"Ctrl+End", 117},
    kCtrlHome{"Ctrl+Home", 119};

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: editor_keys DIRECTORY [REPEATS]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 200;
  TimedConsole console;
  quipster::FileSystem files{quipster::HostPath(argv[1])};
  quipster::Program program(console, files, {});
  program.run.DatabaseName = "Test1";
  quipster::SplitDatabaseName(program);
  quipster::NameDatabaseFiles(program);

  // The script, every key extended (0 and its scan code): pages on, to the end, pages back, to
  // the start, then the two ends in turn.
  std::vector<const Key*> keys;
  for (int i = 0; i < repeats; ++i) keys.push_back(&kPgDn);
  keys.push_back(&kCtrlEnd);
  for (int i = 0; i < repeats; ++i) keys.push_back(&kPgUp);
  for (int i = 0; i < repeats / 4 + 1; ++i) {
    keys.push_back(&kCtrlHome);
    keys.push_back(&kCtrlEnd);
  }
  for (const Key* key : keys) console.AddExtendedKey(key->scan);
  console.AddKey(27);  // Esc, no edits: nothing written

  const Clock::time_point start = Clock::now();
  quipster::TaglineEditor(program);

  const auto& reads = console.reads;
  if (reads.size() < 2 * keys.size() + 1) {
    std::fprintf(stderr, "editor_keys: the editor read %zu codes of %zu\n", reads.size(),
                 2 * keys.size() + 1);
    return 1;
  }
  std::printf("open ms %.2f\n", Ms(start, reads[0].at));
  for (const Key* kind : {&kPgDn, &kPgUp, &kCtrlEnd, &kCtrlHome}) {
    std::vector<double> times;
    int refreshes = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != kind) continue;
      // From the read of the key's scan code to the read of the next key's first code.
      const auto& done = reads[2 * i + 1];
      const auto& next = reads[2 * i + 2];
      times.push_back(Ms(done.at, next.at));
      refreshes = std::max(refreshes, next.refreshes_before - done.refreshes_before);
    }
    std::sort(times.begin(), times.end());
    std::printf("key %s n %zu median_ms %.3f max_ms %.3f refreshes %d\n", kind->name, times.size(),
                times[times.size() / 2], times.back(), refreshes);
  }

  // That the keys did their work: a second session pages on only, then leaves with Esc, which
  // names the tagline at the cursor.
  TimedConsole again;
  quipster::Program second(again, files, {});
  second.run.DatabaseName = "Test1";
  quipster::SplitDatabaseName(second);
  quipster::NameDatabaseFiles(second);
  for (int i = 0; i < repeats; ++i) again.AddExtendedKey(kPgDn.scan);
  again.AddKey(27);
  quipster::TaglineEditor(second);
  std::printf("paged PgDn x %d to record %d\n", repeats, second.run.CurrentRecord);
  return 0;
}
