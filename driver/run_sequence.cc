#include "driver/run_sequence.h"

#include "database/compiler.h"
#include "database/random_pick.h"
#include "database/statistics.h"
#include "driver/command_line.h"
#include "driver/fatal_error.h"
#include "menu/database_menu.h"
#include "tagging/message_scan.h"
#include "tagging/tagline_output.h"

namespace quipster {

void ShowBanner(Program& program) {
  program.screen().WriteLine("Quipster Version 1.04");
  program.screen().WriteLine("");
  program.console.Delay(2500);
  program.console.Delay(500);
}

void SplitDatabaseName(Program& program) {
  RunState& run = program.run;
  std::string_view name = run.DatabaseName;
  run.DatabaseDir.Clear();
  run.DatabaseBase.Clear();
  bool separator_seen = false, separator_last = false, rooted = false;
  size_t last_separator = 0;  // counted from 1
  const size_t n = name.size();
  for (size_t i = 1; i <= n; ++i) {
    char c = name[i - 1];
    if (c == ':' && i != 2) FatalError(program, 18);
    if (c == '\\' || c == ':') {
      if (c == '\\' && i == 1) rooted = true;
      separator_seen = true;
      last_separator = i;
      separator_last = (i == n);
    }
  }
  std::string current = program.files.CurrentDirectory();
  if (rooted) run.DatabaseDir = std::string_view(current).substr(0, 2);
  if (separator_seen && !separator_last) {
    std::string dir = run.DatabaseDir.str();
    dir += name.substr(0, last_separator);
    run.DatabaseDir = dir;
    run.DatabaseBase = name.substr(last_separator);
  } else if (separator_seen) {
    run.DatabaseDir = name;
    run.DatabaseBase = "Quipster";
  } else {
    run.DatabaseBase = name;
    run.DatabaseDir = current;
  }
  if (run.DatabaseDir.empty() || run.DatabaseDir.back() != '\\') run.DatabaseDir.Append('\\');
}

void NameDatabaseFiles(Program& program) {
  std::string base = program.run.DatabaseName.str();
  program.names.SourceFile = base + ".txt";
  program.names.LineFile = base + ".dta";
  program.names.IndexFile = base + ".idx";
}

void RunSequence(Program& program) {
  RunState& run = program.run;
  ScreenModel& screen = program.screen();
  program.random.SeedFromTime(program.console.Now());

  program.console.DirectScreenMode = false;
  ShowBanner(program);
  program.console.DirectScreenMode = true;

  ParseCommandLine(program);

  program.names.MessageFile = run.MessagePath.str();
  program.names.TempFile = "Quipster.Tmp";

  if (run.TaggingWanted && run.InsertWanted) ScanMessage(program);

  SplitDatabaseName(program);

  screen.WriteLine("");
  screen.WriteLine("Using file: " + run.DatabaseName.str() + ".*");
  if (run.TaggingWanted && run.InsertWanted) {
    screen.WriteLine("Insert to : " + run.MessagePath.str());
  } else {
    screen.WriteLine("Insert to : ----");
  }
  screen.WriteLine("");

  NameDatabaseFiles(program);

  if (run.RecompileWanted) CompileDatabase(program);
  if (run.ReportWanted) StatisticsReport(program);
  if (run.TaggingWanted) PickTagline(program);
  if (run.MenuWanted) RunDatabaseMenu(program);
  if (run.TaggingWanted) OutputTagline(program);
}

int RunProgram(Program& program) {
  try {
    RunSequence(program);
    return 0;
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  } catch (const IoError& error) {
    ScreenModel& screen = program.screen();
    if (screen.CursorColumn() != 1) screen.NewLine();
    screen.WriteLine(error.Report());
    return error.code();
  }
}

}  // namespace quipster
