// quipster: puts a random tagline into the message a mail editor has just written.
#include <malloc.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform_console.h"
#include "driver/command_line.h"
#include "driver/linux_options.h"
#include "driver/match_run.h"
#include "driver/print_run.h"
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

}  // namespace

int main(int argc, char** argv) {
  // The compile's blocks (a few hundred KB) come from the heap and stay there until the run
  // ends, instead of each being mapped, faulted in and unmapped again on its own.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // Answered before anything else is looked at, the current directory and the other options
  // included, on a plain standard output.
  switch (quipster::FirstQuestion(arguments)) {
    case quipster::LinuxQuestion::kHelp:
      return Answer(quipster::LinuxUsage());
    case quipster::LinuxQuestion::kVersion:
      return Answer("quipster 1.04\n");
    case quipster::LinuxQuestion::kNone:
      break;
  }
  std::string directory = quipster::FileSystem::HostWorkingDirectory();
  if (directory.empty()) {
    std::perror("quipster: the current directory cannot be read");
    return kUnnameableDirectory;
  }
  if (directory.find('\\') != std::string::npos) {
    std::fprintf(stderr,
                 "quipster: the current directory's path holds a backslash, which paths here "
                 "cannot name: %s\n",
                 directory.c_str());
    return kUnnameableDirectory;
  }
  quipster::FileSystem files(directory);

  // The Linux options are looked at before the console opens: a path that cannot be named is
  // refused on a plain standard error. Any other fault in them is the run's syntax error,
  // reported as the run reports it.
  bool print = false;
  for (const std::string& argument : arguments) print = print || argument == "--print";
  quipster::LinuxOptions options;
  bool options_sound = true;
  try {
    const char* home = std::getenv("HOME");
    quipster::TakeLinuxOptions(arguments, files.CurrentDirectory(), home ? home : "", options);
  } catch (const quipster::LinuxPathRefused& refused) {
    std::fprintf(stderr, "%s\n", refused.Report().c_str());
    return quipster::kPathRefusedExitCode;
  } catch (const quipster::LinuxOptionError&) {
    options_sound = false;
  }

  const bool transfer = quipster::IsTransferRun(arguments);
  const bool sign = !print && !transfer && quipster::IsSignRun(arguments);
  const bool match = !print && !transfer && !sign && quipster::IsMatchRun(arguments);
  quipster::ConsoleUse use = quipster::ConsoleUse::kInteractive;
  if (print || transfer || sign || match) {
    use = quipster::ConsoleUse::kSilent;
  } else if (options_sound && quipster::ReadsNoKeys(arguments, files)) {
    use = quipster::ConsoleUse::kNoKeys;
  }
  std::unique_ptr<quipster::PlatformConsole> console = quipster::OpenPlatformConsole(use);
  if (!console) return 1;
  quipster::Program program(*console, files, std::move(arguments));

  if (print) {
    quipster::PrintResult result = quipster::RunPrint(program, [](std::string_view text) {
      return PutOut(text, true) ? std::string() : std::string(std::strerror(errno));
    });
    console->Finish();
    if (reader_gone) return kReaderGone;  // the tagline did not go out, and is not counted
    if (result.exit_code != 0) WriteAll(stderr, result.error);
    return result.exit_code;
  }

  if (match) {
    return WithStandardOutput(*console,
                              [&](const auto& out) { return quipster::RunMatch(program, out); });
  }

  if (sign) {
    quipster::SignResult result = quipster::RunSign(program);
    console->Finish();
    if (result.exit_code != 0) WriteAll(stderr, result.error);
    return result.exit_code;
  }

  if (transfer) {
    return WithStandardOutput(*console,
                              [&](const auto& out) { return quipster::RunTransfer(program, out); });
  }

  int code = quipster::RunProgram(program);
  console->Finish();
  // A run that did its work but could not leave its last screen has not ended well either.
  if (code == 0 && console->WriteFailed()) code = quipster::kIoWriteFailed;
  return code;
}
