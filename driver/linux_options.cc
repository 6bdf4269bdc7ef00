// Linux options: one table row per option, each with its handler; the arguments that begin with
// "--" are taken out in order, and everything else is left for the program's own parser.
#include "driver/linux_options.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "database/charset.h"
#include "database/import.h"

namespace quipster {
namespace {

enum class Value { kNone, kRequired };

// A handler checks the value and stores it; false refuses the argument.
using Handler = bool (*)(LinuxOptions& options, std::string_view value,
                         std::string_view current_directory, std::string_view home);

// Rows are filled by position, so the order of the fields matters. The views point at string
// literals, which last as long as the program.
struct LinuxOptionSpec {
  std::string_view name;  // without the leading "--"
  Value value;
  Handler handler;
  std::string_view placeholder;  // the value as --help shows it: "=PATH", or none
  std::string_view usage;        // what --help says of it
};

// A whole number from `low` to `high`, digits only.
bool ReadNumber(std::string_view value, int low, int high, int& out) {
  // Four digits at most keep the sum at 9999 or below, so it cannot overflow. Leading zeros count:
  // "0080" is read as 80, "00080" is refused.
  if (value.empty() || value.size() > 4) return false;
  int number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < low || number > high) return false;
  // Written only after all checks have passed, so a refused value leaves the earlier setting in
  // place.
  out = number;
  return true;
}

// Throws where a handler would return false, so that a path that cannot be named is reported as
// such and not as a syntax error.
std::string ProgramPathOrRefuse(std::string_view value, std::string_view current_directory,
                                std::string_view home) {
  std::optional<std::string> path = ProgramPath(value, current_directory, home);
  if (!path) throw LinuxPathRefused{std::string(value)};
  return *path;
}

bool TakeMessage(LinuxOptions& options, std::string_view value, std::string_view directory,
                 std::string_view home) {
  options.message = ProgramPathOrRefuse(value, directory, home);
  return true;
}

// One of the database's own files names the database: its extension goes, in any case.
std::string_view WithoutDatabaseExtension(std::string_view path) {
  if (path.size() <= 4 || path[path.size() - 4] != '.' || path[path.size() - 5] == '/') {
    return path;
  }
  std::string extension(path.substr(path.size() - 3));
  for (char& c : extension) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (extension == "txt" || extension == "dta" || extension == "idx") path.remove_suffix(4);
  return path;
}

// The last component names the database's files; "", "." and ".." would make "sub/.txt" or
// "..txt", files of no name.
bool NamesAFile(std::string_view path) {
  std::string_view last = path.substr(path.rfind('/') + 1);
  return !last.empty() && last != "." && last != "..";
}

bool TakeDatabase(LinuxOptions& options, std::string_view value, std::string_view directory,
                  std::string_view home) {
  if (!NamesAFile(WithoutDatabaseExtension(value))) return false;
  std::optional<std::string> path = DatabasePath(value, directory, home);
  if (!path) throw LinuxPathRefused{std::string(value)};
  options.database = std::move(*path);
  return true;
}

bool TakePrint(LinuxOptions& options, std::string_view, std::string_view, std::string_view) {
  options.print = true;
  return true;
}

bool TakeSign(LinuxOptions& options, std::string_view value, std::string_view directory,
              std::string_view home) {
  options.sign = ProgramPathOrRefuse(value, directory, home);
  return true;
}

bool TakeMatch(LinuxOptions& options, std::string_view value, std::string_view, std::string_view) {
  options.match = std::string(value);
  return true;
}

bool TakeMaxLines(LinuxOptions& options, std::string_view value, std::string_view,
                  std::string_view) {
  // A false from here, as for "0" or "101", becomes a LinuxOptionError in TakeLinuxOptions.
  return ReadNumber(value, 1, 100, options.shape.max_lines);
}

bool TakeMaxWidth(LinuxOptions& options, std::string_view value, std::string_view,
                  std::string_view) {
  return ReadNumber(value, 1, 80, options.shape.max_width);
}

bool TakeLeastUsed(LinuxOptions& options, std::string_view, std::string_view, std::string_view) {
  options.shape.least_used = true;
  return true;
}

bool TakeImport(LinuxOptions& options, std::string_view value, std::string_view directory,
                std::string_view home) {
  if (value == "-") {
    options.import_from_standard_input = true;
    options.import_file.emplace(1, '-');
  } else {
    options.import_file = ProgramPathOrRefuse(value, directory, home);
  }
  return true;
}

bool TakeExport(LinuxOptions& options, std::string_view value, std::string_view directory,
                std::string_view home) {
  // Only a lone "-" means standard output. "./-" goes through ProgramPath and names a file.
  if (value == "-") {
    options.export_to_standard_output = true;
    // Filled for standard output too, so export_file has a value whenever an export was asked for.
    options.export_file.emplace(1, '-');
  } else {
    options.export_file = ProgramPathOrRefuse(value, directory, home);
  }
  return true;
}

bool TakeFormat(LinuxOptions& options, std::string_view value, std::string_view, std::string_view) {
  // The name is checked here but kept as text, so an unknown format is refused before the import
  // begins.
  if (!ImportFormatNamed(value)) return false;
  options.format = std::string(value);
  return true;
}

bool TakeCharset(LinuxOptions& options, std::string_view value, std::string_view,
                 std::string_view) {
  options.charset = std::string(value);
  return true;
}

bool TakeHelp(LinuxOptions& options, std::string_view, std::string_view, std::string_view) {
  options.help = true;
  return true;
}

bool TakeVersion(LinuxOptions& options, std::string_view, std::string_view, std::string_view) {
  options.version = true;
  return true;
}

// Every Linux option. A new one is a row here, a field in LinuxOptions and a handler.
constexpr LinuxOptionSpec kLinuxOptions[] = {
    {"message", Value::kRequired, TakeMessage, "=PATH", "the message file (as /I), a Linux path"},
    {"database", Value::kRequired, TakeDatabase, "=PATH",
     "the database (as /F): PATH.txt, PATH.dta, PATH.idx"},
    {"print", Value::kNone, TakePrint, "", "one tagline on standard output, for a signature"},
    {"sign", Value::kRequired, TakeSign, "=PATH",
     "sign the e-mail draft PATH: \"-- \" and a tagline at its end"},
    {"match", Value::kRequired, TakeMatch, "=TEXT",
     "every tagline holding TEXT, as fortune -i -m shows them"},
    {"max-lines", Value::kRequired, TakeMaxLines, "=N",
     "pick only taglines of at most N lines (1 to 100)"},
    {"max-width", Value::kRequired, TakeMaxWidth, "=N",
     "pick only taglines whose lines are at most N wide (1 to 80)"},
    {"least-used", Value::kNone, TakeLeastUsed, "", "pick only among the taglines used least"},
    {"import", Value::kRequired, TakeImport, "=FILE",
     "add the taglines of FILE (- for standard input), then end"},
    {"format", Value::kRequired, TakeFormat, "=F",
     "the import's format: fortune, lines or quipster"},
    {"export", Value::kRequired, TakeExport, "=FILE",
     "write the database as a fortune file (- for standard output)"},
    {"charset", Value::kRequired, TakeCharset, "=SET",
     "the database's character set for the run: utf-8 or cp437"},
    {"help", Value::kNone, TakeHelp, "", "this summary"},
    {"version", Value::kNone, TakeVersion, "", "the program's name and version"},
};
constexpr size_t kOptionCount = std::size(kLinuxOptions);

// Options that cannot be given together; the later of the two is refused.
struct Exclusive {
  // The order within a pair has no meaning, as both directions are tested. Both names must be rows
  // of kLinuxOptions, because Which relies on finding them.
  std::string_view first, second;
};
constexpr Exclusive kExclusive[] = {
    {"print", "message"},  // a print run has no message
    // A signed draft is a run's only output: no message, no tagline on standard output.
    {"sign", "print"},
    {"sign", "message"},
    {"import", "sign"},
    {"export", "sign"},
    {"format", "sign"},
    // A match run only shows taglines.
    {"match", "print"},
    {"match", "sign"},
    {"match", "message"},
    {"match", "import"},
    {"match", "export"},
    {"match", "format"},
    // An import or an export is a run of its own: no message, no pick.
    {"import", "export"},
    {"import", "print"},
    {"import", "message"},
    {"import", "max-lines"},
    {"import", "max-width"},
    {"import", "least-used"},
    {"export", "print"},
    {"export", "message"},
    {"export", "max-lines"},
    {"export", "max-width"},
    {"export", "least-used"},
    {"export", "format"},
    {"format", "print"},
    {"format", "message"},
};

// Compares the whole name, case included, so "--Print" and the short form "--max" are unknown. A
// bare "--" gives an empty name and is unknown too.
const LinuxOptionSpec* FindOption(std::string_view name) {
  for (const LinuxOptionSpec& option_row : kLinuxOptions) {
    if (option_row.name == name) return &option_row;
  }
  return nullptr;
}

// Gives the row number, which is also the index into `seen`. The name must be in the table, since
// there is no row to count from otherwise.
size_t Which(std::string_view name) {
  return static_cast<size_t>(FindOption(name) - kLinuxOptions);
}

}  // namespace

std::string LinuxPathRefused::Report() const {
  return "quipster: a path with a backslash cannot be named here: " + path;
}

std::optional<std::string> ProgramPath(std::string_view linux_path,
                                       std::string_view current_directory, std::string_view home) {
  // Each "/" becomes a backslash below, so a backslash that belongs to a name could no longer be
  // told from a separator.
  if (linux_path.find('\\') != std::string_view::npos) return std::nullopt;
  std::string host;
  // Without a home directory "~" is a name like any other.
  if (linux_path.substr(0, 2) == "~/" && !home.empty()) {
    // The home directory becomes part of the path as well, and the test above has looked only at
    // what was typed.
    if (home.find('\\') != std::string_view::npos) return std::nullopt;
    // Drops the "~" and keeps the slash: with the home /srv/h, "~/x" becomes /srv/h/x and in the
    // end C:\srv\h\x.
    host = std::string(home) + std::string(linux_path.substr(1));
  } else {
    host = std::string(linux_path);
  }
  std::string path;
  if (!host.empty() && host[0] == '/') {
    path = "C:";
  } else {
    // Completed here, so that a relative name whose second character is a colon is not read as
    // a drive.
    path = std::string(current_directory);
    if (path.empty() || path.back() != '\\') path += '\\';
  }
  for (char c : host) path += c == '/' ? '\\' : c;
  return path;
}

std::optional<std::string> DatabasePath(std::string_view linux_path,
                                        std::string_view current_directory, std::string_view home) {
  return ProgramPath(WithoutDatabaseExtension(linux_path), current_directory, home);
}

std::vector<std::string> TakeLinuxOptions(const std::vector<std::string>& arguments,
                                          std::string_view current_directory, std::string_view home,
                                          LinuxOptions& options) {
  std::vector<std::string> rest;
  bool seen[kOptionCount] = {};
  std::string format_given;  // the --format argument, for its refusal below
  std::string charset_given;
  for (size_t a = 0; a < arguments.size(); ++a) {
    std::string_view argument = arguments[a];
    if (argument.substr(0, 2) != "--") {
      rest.push_back(arguments[a]);
      continue;
    }
    std::string_view name = argument.substr(2);
    std::optional<std::string_view> value;
    size_t equals = name.find('=');
    if (equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const LinuxOptionSpec* option_row = FindOption(name);
    if (option_row == nullptr) throw LinuxOptionError{std::string(argument)};
    size_t which = static_cast<size_t>(option_row - kLinuxOptions);
    std::string named(argument);
    if (option_row->value == Value::kNone) {
      if (value) throw LinuxOptionError{named};
    } else if (!value) {
      // The value is the next argument; another option there means the value was left out.
      if (a + 1 == arguments.size() || arguments[a + 1].substr(0, 2) == "--") {
        throw LinuxOptionError{named};
      }
      ++a;
      named += " " + arguments[a];
      value = arguments[a];
    }
    if (seen[which]) throw LinuxOptionError{named};
    seen[which] = true;
    if (option_row->name == "format") format_given = named;
    if (option_row->name == "charset") charset_given = named;
    if (option_row->value == Value::kRequired && value->empty()) throw LinuxOptionError{named};
    if (!option_row->handler(options, value.value_or(""), current_directory, home)) {
      throw LinuxOptionError{named};
    }
    options.any = true;
    for (const Exclusive& pair : kExclusive) {
      size_t first = Which(pair.first);
      size_t second = Which(pair.second);
      if ((which == first && seen[second]) || (which == second && seen[first])) {
        throw LinuxOptionError{named};
      }
    }
  }
  // The format is the import's alone.
  if (seen[Which("format")] && !seen[Which("import")]) {
    throw LinuxOptionError{format_given};
  }
  // A database's set is one of two. An imported file is not converted from a named set yet, so
  // the option is refused with --import rather than taken and ignored.
  if (options.charset && (!CharsetNamed(*options.charset) || options.import_file)) {
    throw LinuxOptionError{charset_given};
  }
  return rest;
}

std::string LinuxUsage() {
  std::string usage =
      "Usage: quipster [options] [database]\n"
      "Puts a random tagline into a message, or keeps a database of taglines.\n"
      "\n"
      "  /N                no menu: insert a tagline and end (for scripts)\n"
      "  /D                the database menu only, no tagline put out\n"
      "  /O                show the tagline only, insert nothing\n"
      "  /A                show the tagline and insert it\n"
      "  /R                a report on the database's use\n"
      "  /M                compile the database now\n"
      "  /Fname            the database (no extension); a bare name does the same\n"
      "  /Ipath            the message file (default GOLDED.MSG)\n"
      "  /Cchars           characters put at the end of each line written (up to 5)\n"
      "  /Lcount           lines between the tagline and the tear line\n"
      "  /H, /?            the program's own help\n"
      "\n";
  for (const LinuxOptionSpec& option_row : kLinuxOptions) {
    std::string option =
        "  --" + std::string(option_row.name) + std::string(option_row.placeholder);
    option.resize(std::max<size_t>(option.size() + 2, 20), ' ');
    usage += option + std::string(option_row.usage) + '\n';
  }
  usage +=
      "\n"
      "A Linux option's value follows \"=\" or comes as the next argument, and may hold\n"
      "blanks and \"/\"; a path that begins with \"~/\" is taken from $HOME.\n"
      "QUIPSTER_DATABASE in the environment names the database where none is named.\n";
  return usage;
}

}  // namespace quipster
