// quipster: puts a random tagline into the message a mail editor has just written.
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform_console.h"
#include "driver/command_line.h"
#include "driver/linux_options.h"
#include "driver/match_run.h"
#include "driver/print_run.h"
#include "driver/run_kind.h"
#include "driver/run_sequence.h"
#include "driver/sign_run.h"
#include "driver/transfer_run.h"
#include "platform/files.h"
#include "program/program.h"

namespace {

// The current directory cannot be named in the program's paths: it cannot be read, or its path
// holds a backslash, the separator paths are written with, so a path completed from it would
// lead somewhere else. Nothing has been touched when the run ends with this code.
constexpr int kUnnameableDirectory = 1;

// Writes all of `text` to `out`; false when it could not.
bool WriteAll(std::FILE* out, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0 &&
         !std::ferror(out);
}

int WriteFailedOn(const char* what) {
  std::fprintf(stderr, "quipster: I/O error %d: write failed on %s: %s\n", quipster::kIoWriteFailed,
               what, std::strerror(errno));
  return quipster::kIoWriteFailed;
}

// A reader of standard output that stops early (`quipster --export=- | head -1`) is no failure:
// the run ends quietly, as cat or fortune do when SIGPIPE ends them, with the status a shell
// shows for that, whether SIGPIPE was ignored or not. A write that fails otherwise (a full disk)
// is still I/O error 101.
constexpr int kReaderGone = 128 + SIGPIPE;
bool reader_gone = false;

// Writes `text` to standard output, flushed when `flush` is set; false when it could not, with
// errno saying why.
bool PutOut(std::string_view text, bool flush) {
  // An empty text may have no data at all, which fwrite must not be given.
  const bool written =
      (text.empty() || std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) &&
      (!flush || (std::fflush(stdout) == 0 && !std::ferror(stdout)));
  if (!written && errno == EPIPE) reader_gone = true;
  return written;
}

// The answer to --help or --version.
int Answer(std::string_view text) {
  if (PutOut(text, true)) return 0;
  return reader_gone ? kReaderGone : WriteFailedOn("standard output");
}

// A run whose text goes to standard output a piece at a time (an export to "-", a match):
// `run` gets the sink for the pieces and returns its result, whose error is empty unless it
// failed. The last piece is flushed before the run counts as done.
template <typename Run>
int WithStandardOutput(quipster::PlatformConsole& console, Run run) {
  auto result = run([](std::string_view text) {
    if (!PutOut(text, false)) {
      throw quipster::IoError(quipster::kIoWriteFailed, "write", "standard output",
                              std::strerror(errno));
    }
  });
  if (result.error.empty() && !PutOut({}, true)) {
    const quipster::IoError failed(quipster::kIoWriteFailed, "write", "standard output",
                                   std::strerror(errno));
    result = {failed.code(), "quipster: " + failed.Report() + "\n"};
  }
  console.Finish();
  if (reader_gone) return kReaderGone;
  if (!result.error.empty()) WriteAll(stderr, result.error);
  return result.exit_code;
}

// The current directory as the program's paths can name it; empty, after saying why, when it
// cannot be.
std::string NameableDirectory() {
  std::string directory = quipster::FileSystem::HostWorkingDirectory().str();
  if (directory.empty()) {
    std::perror("quipster: the current directory cannot be read");
  } else if (directory.find('\\') != std::string::npos) {
    std::fprintf(stderr,
                 "quipster: the current directory's path holds a backslash, which paths here "
                 "cannot name: %s\n",
                 directory.c_str());
    directory.clear();
  }
  return directory;
}

// The Linux options are looked at before the console opens: a path that cannot be named is
// refused on a plain standard error, and this is false. Any other fault in them is the run's
// syntax error, reported as the run reports it; `sound` is cleared when there is one.
bool PathsNameable(const std::vector<std::string>& arguments, quipster::FileSystem& files,
                   bool& sound) {
  quipster::LinuxOptions options;
  try {
    const char* home = std::getenv("HOME");
    quipster::TakeLinuxOptions(arguments, files.CurrentDirectory().str(), home ? home : "",
                               options);
  } catch (const quipster::LinuxPathRefused& refused) {
    std::fprintf(stderr, "%s\n", refused.Report().c_str());
    return false;
  } catch (const quipster::LinuxOptionError&) {
    sound = false;
  }
  return true;
}

// The runs without a screen of their own.
quipster::ConsoleUse Silent(const std::vector<std::string>&, quipster::FileSystem&, bool) {
  return quipster::ConsoleUse::kSilent;
}

// The program's own run reads keys unless its command line asks for a tagline put out without
// the menu and the report's pause.
quipster::ConsoleUse TaggingConsole(const std::vector<std::string>& arguments,
                                    quipster::FileSystem& files, bool options_sound) {
  return options_sound && quipster::ReadsNoKeys(arguments, files)
             ? quipster::ConsoleUse::kNoKeys
             : quipster::ConsoleUse::kInteractive;
}

int PrintRun(quipster::Program& program, quipster::PlatformConsole& console) {
  quipster::PrintResult result = quipster::RunPrint(program, [](std::string_view text) {
    return PutOut(text, true) ? std::string() : std::string(std::strerror(errno));
  });
  console.Finish();
  if (reader_gone) return kReaderGone;  // the tagline did not go out, and is not counted
  if (result.exit_code != 0) WriteAll(stderr, result.error);
  return result.exit_code;
}

int TransferRun(quipster::Program& program, quipster::PlatformConsole& console) {
  return WithStandardOutput(console,
                            [&](const auto& out) { return quipster::RunTransfer(program, out); });
}

int SignRun(quipster::Program& program, quipster::PlatformConsole& console) {
  quipster::SignResult result = quipster::RunSign(program);
  console.Finish();
  if (result.exit_code != 0) WriteAll(stderr, result.error);
  return result.exit_code;
}

int MatchRun(quipster::Program& program, quipster::PlatformConsole& console) {
  return WithStandardOutput(console,
                            [&](const auto& out) { return quipster::RunMatch(program, out); });
}

int TaggingRun(quipster::Program& program, quipster::PlatformConsole& console) {
  int code = quipster::RunProgram(program);
  console.Finish();
  // A run that did its work but could not leave its last screen has not ended well either.
  if (code == 0 && console.WriteFailed()) code = quipster::kIoWriteFailed;
  return code;
}

// Every kind of run but the two questions: the console it opens and what it does then.
struct RunRow {
  quipster::RunKind kind;
  quipster::ConsoleUse (*console)(const std::vector<std::string>& arguments,
                                  quipster::FileSystem& files, bool options_sound);
  int (*run)(quipster::Program& program, quipster::PlatformConsole& console);
};

constexpr RunRow kRuns[] = {
    {quipster::RunKind::kPrint, Silent, PrintRun},
    {quipster::RunKind::kTransfer, Silent, TransferRun},
    {quipster::RunKind::kSign, Silent, SignRun},
    {quipster::RunKind::kMatch, Silent, MatchRun},
    {quipster::RunKind::kTagging, TaggingConsole, TaggingRun},
};

}  // namespace

int main(int argc, char** argv) {
  // The compile's blocks (a few hundred KB) come from the heap and stay there until the run
  // ends, instead of each being mapped, faulted in and unmapped again on its own.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const quipster::RunKind kind = quipster::KindOfRun(arguments);
  // Answered before anything else is looked at, the current directory and the other options
  // included, on a plain standard output.
  if (kind == quipster::RunKind::kHelp) return Answer(quipster::LinuxUsage());
  if (kind == quipster::RunKind::kVersion) return Answer("quipster 1.04\n");
  const std::string directory = NameableDirectory();
  if (directory.empty()) return kUnnameableDirectory;
  quipster::FileSystem files{quipster::HostPath(directory)};
  bool options_sound = true;
  if (!PathsNameable(arguments, files, options_sound)) return quipster::kPathRefusedExitCode;
  const RunRow& row = *std::find_if(std::begin(kRuns), std::end(kRuns),
                                    [kind](const RunRow& r) { return r.kind == kind; });
  std::unique_ptr<quipster::PlatformConsole> console =
      quipster::OpenPlatformConsole(row.console(arguments, files, options_sound));
  if (!console) return 1;
  quipster::Program program(*console, files, std::move(arguments));
  return row.run(program, *console);
}
