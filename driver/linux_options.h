// Linux options: the arguments that begin with "--", taken out of the command line before the
// rest is joined and split in the program's own manner, so that their values may hold blanks and
// "/". Nothing a command line without them does changes.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/pick_shape.h"

namespace quipster {

struct LinuxOptions {
  // Paths in the program's own syntax ("C:\home\ann\tags\cookies"), made from the Linux paths
  // given; each is the value of its twin, /I or /F.
  std::optional<std::string> message;
  std::optional<std::string> database;
  bool print = false;  // one tagline on standard output, for a mail program's signature
  // --sign=PATH: the e-mail draft to sign ("-- " and a tagline at its end), in the program's
  // syntax.
  std::optional<std::string> sign;
  // --match=TEXT: every tagline holding TEXT on standard output, as fortune -m shows them.
  std::optional<std::string> match;
  bool help = false;
  bool version = false;
  PickShape shape;
  // --import=FILE and --export=FILE, in the program's syntax; "-" as the import's file is
  // standard input, as the export's standard output. --format is the import's format by its
  // name, checked as it is taken.
  std::optional<std::string> import_file;
  bool import_from_standard_input = false;
  std::optional<std::string> export_file;
  bool export_to_standard_output = false;
  std::optional<std::string> format;
  // --charset=NAME: the database's set for this run ("utf-8" or "cp437"), or with --import the
  // imported file's, any name iconv knows.
  std::optional<std::string> charset;
  // Another option adds its field here and its row to kLinuxOptions in linux_options.cc.

  // True when any option was given at all.
  bool any = false;
};

// A Linux option that is unknown, lacks its value, has a value it must not have or a value out
// of range, or is given twice: the command line's syntax error, naming the argument.
struct LinuxOptionError {
  std::string argument;
};

// A path the program's syntax cannot hold (a backslash in it): refused before anything is
// touched, with exit code 1.
struct LinuxPathRefused {
  std::string path;
  std::string Report() const;
};

inline constexpr int kPathRefusedExitCode = 1;

// Takes the Linux options out of `arguments` into `options` and returns the rest, in order.
// `current_directory` (the program's spelling, "C:\home\ann") completes relative paths, and
// `home` ($HOME) stands for a leading "~/". Throws LinuxOptionError or LinuxPathRefused.
std::vector<std::string> TakeLinuxOptions(const std::vector<std::string>& arguments,
                                          std::string_view current_directory, std::string_view home,
                                          LinuxOptions& options);

// A Linux path in the program's spelling: "~/" from `home`, a relative path from
// `current_directory`, every "/" a backslash. None when the path holds a backslash.
std::optional<std::string> ProgramPath(std::string_view linux_path,
                                       std::string_view current_directory, std::string_view home);

// A database named by a Linux path, as ProgramPath makes it; a last ".txt", ".dta" or ".idx" (in
// any case), one of the database's own files, is taken off, so that it names the database.
std::optional<std::string> DatabasePath(std::string_view linux_path,
                                        std::string_view current_directory, std::string_view home);

// The usage summary --help writes on standard output: the program's options and these.
std::string LinuxUsage();

}  // namespace quipster
