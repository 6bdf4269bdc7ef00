// For bench/lineedit.sh: runs quipster in-process with /D on a scripted console over the
// database Test1 in the current directory, and prints how long the program worked on each key
// (from the moment the key was read to the next time it asked for input), one line a key:
// "key CODE MILLISECONDS". The first key is the menu's Enter that opens the editor.
// Usage: quipster_lineedit_bench KEYS   (the keys after that Enter, as the test console writes
// them: "<Enter><Esc>"; an Esc that leaves the menu is added)
//        quipster_lineedit_bench --pause MS KEYS   (the same, with a real pause of MS ms, which
// no key's time counts, after the first of KEYS: a user's moment between an edit and the next key)
//        quipster_lineedit_bench --export   (ExportSource alone on the same database, the
// baseline of ^K D: prints "export MILLISECONDS")
// Each form also prints "rss KILOBYTES", the process's peak resident memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "console/memory_console.h"
#include "database/database_names.h"
#include "database/source_export.h"
#include "driver/command_line.h"
#include "driver/run_sequence.h"
#include "platform/files.h"
#include "program/program.h"

namespace {

class TimedConsole : public quipster::MemoryConsole {
 public:
  bool KeyPressed() override {
    Asked();
    return MemoryConsole::KeyPressed();
  }
  explicit TimedConsole(int pause_ms) : pause_ms_(pause_ms) {}
  uint8_t ReadKey() override {
    Asked();
    if (++reads_ == 3 && pause_ms_ > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms_));
    }
    uint8_t code = MemoryConsole::ReadKey();
    pending_ = true;
    code_ = code;
    read_at_ = Clock::now();
    return code;
  }
  // The editor has returned to the menu: a key's time ends here, not at the menu's next wait.
  void DiscardWaitingKeys() override {
    Asked();
    MemoryConsole::DiscardWaitingKeys();
  }
  void Report() const {
    for (const auto& [code, ms] : keys_) std::printf("key %d %.3f\n", code, ms);
  }

 private:
  using Clock = std::chrono::steady_clock;
  void Asked() {
    if (!pending_) return;
    pending_ = false;
    keys_.emplace_back(code_,
                       std::chrono::duration<double, std::milli>(Clock::now() - read_at_).count());
  }
  int pause_ms_;
  int reads_ = 0;
  bool pending_ = false;
  int code_ = 0;
  Clock::time_point read_at_;
  std::vector<std::pair<int, double>> keys_;
};

void ReportPeakMemory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("rss %ld\n", usage.ru_maxrss);
}

// The source text written from the compiled files, named as a /D run names them.
int ExportAlone() {
  quipster::MemoryConsole console;
  quipster::FileSystem files(quipster::FileSystem::HostWorkingDirectory());
  quipster::Program program(console, files, {"/D"});
  quipster::ParseCommandLine(program);
  quipster::SplitDatabaseName(program);
  quipster::NameDatabaseFiles(program);
  auto start = std::chrono::steady_clock::now();
  quipster::ExportSource(program);
  std::printf(
      "export %.3f\n",
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  ReportPeakMemory();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int pause_ms = 0;
  if (args.size() == 3 && args[0] == "--pause") {
    pause_ms = std::stoi(args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: %s [--pause MS] KEYS | --export\n", argv[0]);
    return 2;
  }
  if (args[0] == "--export") return ExportAlone();
  TimedConsole console(pause_ms);
  console.AddScript("<Enter>");
  console.AddScript(args[0]);
  // The menu throws away keys typed ahead when an item ends; a pause keeps its Esc.
  console.AddScript("<Idle 1><Esc>");
  quipster::FileSystem files(quipster::FileSystem::HostWorkingDirectory());
  quipster::Program program(console, files, {"/D"});
  int code = 0;
  try {
    code = quipster::RunProgram(program);
  } catch (const quipster::ScriptExhausted&) {
    std::fprintf(stderr, "the key script ran out\n");
    code = 3;
  }
  console.Report();
  ReportPeakMemory();
  return code;
}
