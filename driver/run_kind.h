// The kind of run a command line asks for, told by the Linux options' names before anything is
// parsed: main answers the questions at once and opens the console each other kind wants, so
// that a run whose options are at fault still reports it the way its kind reports.
#pragma once

#include <string>
#include <vector>

namespace quipster {

// In the order in which they win over each other when several are given, the questions first.
enum class RunKind {
  kHelp,      // --help: the usage summary on standard output
  kVersion,   // --version
  kPrint,     // --print: one tagline on standard output
  kTransfer,  // --import or --export
  kSign,      // --sign: a tagline at the end of an e-mail draft
  kMatch,     // --match: every tagline holding a text
  kTagging,   // none of these: the program's own run, with its menu unless told otherwise
};

// One pass over the arguments. --help and --version are answered whatever else is there, the
// first of the two given; only the argument itself asks ("--help", never "--help=yes"), and a
// value option never takes one beginning with "--" as its value ("--message --help" asks). Of the
// others the first in RunKind's order wins: "--print" itself, and "--import", "--export",
// "--sign" and "--match" alone or with "=VALUE".
RunKind KindOfRun(const std::vector<std::string>& arguments);

}  // namespace quipster
