// The command line: flags and values into the run state, bare database names, the help text,
// and the refusal of anything malformed.
#include "driver/command_line.h"

#include <cstdlib>
#include <string_view>

#include "console/memory_console.h"
#include "driver/linux_options.h"
#include "program/fatal_error.h"

namespace quipster {

std::vector<std::string> SplitCommandTail(const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  std::string word;
  for (size_t a = 0; a < arguments.size(); ++a) {
    // The blank that joined the arguments separates them too.
    for (char c : arguments[a] + ' ') {
      if (static_cast<unsigned char>(c) <= 32) {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
  }
  return words;
}

namespace {

constexpr FatalCode kSyntaxError = FatalCode::kParameterSyntax;
constexpr FatalCode kLineNumberError = FatalCode::kLineNumber;

// The four value options; each may be given once.
enum ValueKind { kDatabaseValue, kMessageValue, kHardReturnValue, kTagGapValue, kValueKinds };

// What a value does with each character it meets.
enum class Take { kKeep, kSkip, kEnd, kRefuse };

Take Classify(ValueKind kind, unsigned char c) {
  switch (kind) {
    case kDatabaseValue:
      // A "." ends the name, so a database name never carries an extension.
      if (c == '"') return Take::kSkip;
      if (c == '.' || c == '/') return Take::kEnd;
      return (c >= 48 && c <= 126 && c != '?') ? Take::kKeep : Take::kRefuse;
    case kMessageValue:
      if (c == '"') return Take::kSkip;
      if (c == '/') return Take::kEnd;
      return (c == '.' || (c >= 48 && c <= 126 && c != '?')) ? Take::kKeep : Take::kRefuse;
    case kHardReturnValue:
      if (c == '"') return Take::kSkip;
      if (c == '/') return Take::kEnd;
      return (c >= 33 && c <= 127) ? Take::kKeep : Take::kRefuse;
    case kTagGapValue:
    case kValueKinds:
      break;
  }
  if (c == '/') return Take::kEnd;
  return (c >= '0' && c <= '9') ? Take::kKeep : Take::kRefuse;
}

bool BeginsBareWord(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         c == '`';
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One call's parser state. The scan position is a full-width count, not a signed byte:
// arguments on this system can be far longer than 127 characters, and they are read to
// their end like short ones.
class CommandLineParser {
 public:
  explicit CommandLineParser(Program& program) : program_(program), run_(program.run) {}

  const LinuxOptions& Parse() {
    SetInitialValues();
    // The Linux options come out first, whole, so that blanks and "/" in their values never
    // reach the split below.
    std::vector<std::string> rest = TakeLinux();
    for (const std::string& argument : SplitCommandTail(rest)) {
      ParseArgument(argument);
    }
    if (linux_.message) run_.MessagePath = *linux_.message;
    if (linux_.database) {
      run_.DatabaseName = *linux_.database;
    } else if (!marks_[kDatabaseValue]) {
      DefaultFromEnvironment();
    }
    CompleteMessagePath();
    return linux_;
  }

 private:
  [[noreturn]] void Refuse(FatalCode code) {
    FatalError(program_, code);
    throw ProgramEnd{kFatalExitCode};  // not reached: FatalError ends the run below 99
  }

  // The syntax error with a second line that names the argument at fault.
  [[noreturn]] void RefuseArgument(std::string_view argument) {
    FatalErrorWithCause(program_, kSyntaxError, "Argument: " + std::string(argument));
  }

  std::vector<std::string> TakeLinux() {
    const char* home = std::getenv("HOME");
    try {
      std::vector<std::string> rest = TakeLinuxOptions(
          program_.arguments, program_.files.CurrentDirectory().str(), home ? home : "", linux_);
      ShareRequests();
      return rest;
    } catch (const LinuxOptionError& error) {
      ShareRequests();
      RefuseArgument(error.argument);
    } catch (const LinuxPathRefused& refused) {
      ShareRequests();
      // main refuses such a path before the run begins; this is the same end for a run made
      // in the program itself.
      program_.failure = {0, refused.Report(), ""};
      program_.screen().WriteLine(refused.Report());
      throw ProgramEnd{kPathRefusedExitCode};
    }
  }

  // What the other stages read of the Linux options, as far as they were taken.
  void ShareRequests() {
    program_.linux_options = {linux_.any, linux_.message.has_value(), linux_.shape,
                              linux_.charset.value_or("")};
  }

  // A database named nowhere on the command line is the one QUIPSTER_DATABASE names (a Linux
  // path, as --database takes it), when it names one; otherwise the program's own default.
  void DefaultFromEnvironment() {
    const char* value = std::getenv("QUIPSTER_DATABASE");
    if (value == nullptr || *value == '\0') return;
    const char* home = std::getenv("HOME");
    std::optional<std::string> path =
        DatabasePath(value, program_.files.CurrentDirectory().str(), home ? home : "");
    if (!path) {
      const std::string report =
          "a path with a backslash cannot be named here: QUIPSTER_DATABASE=" + std::string(value);
      program_.failure = {0, report, ""};
      program_.screen().WriteLine("quipster: " + report);
      throw ProgramEnd{kPathRefusedExitCode};
    }
    run_.DatabaseName = *path;
  }

  // A print, sign, import or export run neither reads nor writes a message of the program's
  // kind, so every option about one is refused.
  static bool IsMessageOption(char letter) {
    return std::string_view("IAONDRLCH?").find(letter) != std::string_view::npos;
  }

  void SetInitialValues() {
    run_.EchoToConsole = false;
    run_.InsertWanted = true;
    run_.ReportWanted = false;
    run_.MenuWanted = true;
    run_.TaggingWanted = true;
    run_.RecompileWanted = false;
    run_.DatabaseName = "Test1";
    run_.MessagePath = "GOLDED.MSG";
    run_.HardReturn.Clear();
    run_.TagGap = 0;
  }

  void ParseArgument(std::string_view argument) {
    if (argument.size() < 2) Refuse(kSyntaxError);
    arg_ = argument;
    p_ = 0;
    while (p_ < arg_.size()) {
      char c = arg_[p_++];
      if (c != '/') {
        BareWord(c);
      } else if (p_ < arg_.size()) {  // a "/" that ends the argument is ignored
        Option(Upper(arg_[p_++]));
      }
    }
  }

  void Option(char letter) {
    if ((linux_.print || linux_.sign || linux_.match || linux_.import_file || linux_.export_file) &&
        IsMessageOption(letter)) {
      RefuseArgument(arg_);
    }
    switch (letter) {
      case 'N':
        run_.MenuWanted = false;
        run_.TaggingWanted = true;
        break;
      case 'D':
        run_.MenuWanted = true;
        run_.TaggingWanted = false;
        break;
      case 'O':
        run_.EchoToConsole = true;
        run_.InsertWanted = false;
        break;
      case 'A':
        run_.EchoToConsole = true;
        run_.InsertWanted = true;
        break;
      case 'R':
        run_.ReportWanted = true;
        break;
      case 'M':
        run_.RecompileWanted = true;
        break;
      case 'H':
      case '?':
        ShowHelp(program_);
      case 'F':
        if (linux_.database) RefuseArgument(arg_);  // --database names it already
        BeginValue(kDatabaseValue);
        ReadText(kDatabaseValue, run_.DatabaseName, PathString::kTypedMax);
        break;
      case 'I':
        if (linux_.message) RefuseArgument(arg_);  // --message names it already
        BeginValue(kMessageValue);
        ReadText(kMessageValue, run_.MessagePath, PathString::kTypedMax);
        break;
      case 'C':
        BeginValue(kHardReturnValue);
        ReadText(kHardReturnValue, run_.HardReturn, decltype(run_.HardReturn)::kMax);
        break;
      case 'L':
        BeginValue(kTagGapValue);
        ReadTagGap();
        break;
      default:
        break;  // an unknown option letter is no fault
    }
  }

  // A bare word is the database name, read like the value of /F from its first character on.
  void BareWord(char first) {
    if (!BeginsBareWord(static_cast<unsigned char>(first))) Refuse(kSyntaxError);
    if (linux_.database) RefuseArgument(arg_);
    if (marks_[kDatabaseValue]) Refuse(kSyntaxError);
    marks_[kDatabaseValue] = true;
    --p_;
    ReadText(kDatabaseValue, run_.DatabaseName, PathString::kTypedMax);
  }

  void BeginValue(ValueKind kind) {
    if (marks_[kind]) Refuse(kSyntaxError);
    marks_[kind] = true;
    if (p_ == arg_.size()) Refuse(kSyntaxError);  // the option letter ends the argument
  }

  // Reads a value up to the end of the argument or an ending character, which is left for the
  // argument scan. Characters beyond `max` are consumed and dropped.
  template <typename Target>
  void ReadText(ValueKind kind, Target& target, size_t max) {
    target.Clear();
    for (; p_ < arg_.size(); ++p_) {
      unsigned char c = static_cast<unsigned char>(arg_[p_]);
      switch (Classify(kind, c)) {
        case Take::kEnd:
          return;
        case Take::kRefuse:
          Refuse(kSyntaxError);
        case Take::kKeep:
          if (target.size() < max) target.Append(static_cast<char>(c));
          break;
        case Take::kSkip:
          break;
      }
    }
  }

  // Up to five significant digits; a sixth is refused before it is added, so the value never
  // grows past 99,999.
  void ReadTagGap() {
    for (; p_ < arg_.size(); ++p_) {
      unsigned char c = static_cast<unsigned char>(arg_[p_]);
      Take take = Classify(kTagGapValue, c);
      if (take == Take::kEnd) return;
      if (take == Take::kRefuse) Refuse(kSyntaxError);
      if (run_.TagGap > 9999) Refuse(kLineNumberError);
      run_.TagGap = run_.TagGap * 10 + (c - '0');
    }
  }

  // A message path without a drive is taken from the current directory, even one that begins
  // with a backslash. The completed path is kept whole, however deep the directory.
  void CompleteMessagePath() {
    if (run_.MessagePath.size() >= 2 && run_.MessagePath[1] == ':') return;
    std::string path = program_.files.CurrentDirectory().str();
    if (path.empty() || path.back() != '\\') path += '\\';
    path += run_.MessagePath.view();
    run_.MessagePath = path;
  }

  Program& program_;
  RunState& run_;
  LinuxOptions linux_;
  std::string_view arg_;
  size_t p_ = 0;  // characters of arg_ consumed so far
  bool marks_[kValueKinds] = {};
};

constexpr std::string_view kHelpBeforePause[] = {
    "",
    "    /H - Help [ this text ]",
    "    /? - Help also",
    "",
    "    /N - Cancels implementation of menu system.",
    "         Very fast insertion of random taglines.",
    "         Good during operation in batch file settings.",
    "",
    "    /F - Specify data file to use. Default is COOKIES",
    "         DO NOT include file extensions. Use full path",
    "         AND FILENAME if not in current directory.",
    "",
    "    /C - Declare hard carraige return insertion character",
    "         for those editors/readers which require them.",
    "         Default is <CR> only.",
    "",
    "    /M - Forces a recompilation of the database currently",
    "         specified, or the default if no file has been selected.",
    "",
    "    /L - Specifies which line to place the tagline on. Count indicates",
    "         how many lines *between* the tag and tear lines. Default is 0.",
    "",
    " <press any key to continue>",
};

constexpr std::string_view kHelpAfterPause[] = {
    "    /D - Cancels implementation of tagline insertion.",
    "         Handy when you only wish to work with the database.",
    "",
    "    /I - Specifies the path and filename of the message text",
    "         into which you wish your tagline to be inserted. The",
    "         defaults are the current directory and Golded.MSG",
    "         File extensions ARE okay in this parameter.",
    "",
    "    /R - Generates a report on currently specified database.",
    "",
    "    /O - Returns tagline to CRT only. Does not insert a tagline",
    "         into the message. Handy for spicing up batch files or",
    "         testing a new database.",
    "",
    "    /A - Returns tagline to CRT and inserts same into the message.",
    "         Nice for those who wish to watch the program work, or just",
    "         casually curious.",
    "",
};

}  // namespace

LinuxOptions ParseCommandLine(Program& program) {
  CommandLineParser parser(program);
  return parser.Parse();
}

bool ReadsNoKeys(const std::vector<std::string>& arguments, FileSystem& files) {
  MemoryConsole quiet;  // the parse's screen lines and tones go nowhere
  Program program(quiet, files, arguments);
  LinuxOptions options;
  try {
    options = ParseCommandLine(program);
  } catch (...) {
    return false;
  }
  const RunState& run = program.run;
  return options.print || options.sign ||
         (!run.MenuWanted && run.TaggingWanted && !run.ReportWanted);
}

void ShowHelp(Program& program) {
  ScreenModel& screen = program.screen();
  for (std::string_view line : kHelpBeforePause) screen.WriteLine(line);
  program.console.HoldPage();
  // Keys typed before the prompt do not count; the key that ends the pause stays unread.
  program.console.DiscardWaitingKeys();
  while (!program.console.KeyPressed()) program.console.Delay(100);
  for (std::string_view line : kHelpAfterPause) screen.WriteLine(line);
  throw ProgramEnd{0};
}

}  // namespace quipster
