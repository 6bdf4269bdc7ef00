/*
 * Takes a run from the banner to its last stage and reports its outcome as a number. RunProgram
 * wraps RunSequence, which hands one Program to each stage in turn. Command line parsing comes
 * before whatever reads the run flags, the database name or the Linux options. The tagline is
 * picked before the menu and put out after it.
 */
#include "driver/run_sequence.h"

#include "database/compiler.h"
#include "database/database_names.h"
#include "database/random_pick.h"
#include "database/statistics.h"
#include "driver/command_line.h"
#include "menu/database_menu.h"
#include "program/fatal_error.h"
#include "tagging/message_scan.h"
#include "tagging/tagline_output.h"

namespace quipster {

void ShowBanner(Program& program) {
  program.screen().WriteLine("Quipster Version 1.04");
  program.screen().WriteLine("");
  program.console.Delay(2500);
  program.console.Delay(500);
}

void SeedForLinuxOptions(Program& program) {
  if (program.linux_options.any) program.random.seed = program.console.KernelRandom();
}

void RunSequence(Program& program) {
  RunState& run = program.run;
  ScreenModel& screen = program.screen();
  // Read before the banner's delays, so the seed is the time the run began and not three seconds
  // later.
  program.random.SeedFromTime(program.console.Now());

  program.console.DirectScreenMode = false;
  ShowBanner(program);
  program.console.DirectScreenMode = true;

  ParseCommandLine(program);
  SeedForLinuxOptions(program);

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
  // An exception of another type than these two passes on to the caller.
  try {
    RunSequence(program);
    return 0;
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  } catch (const IoError& error) {
    ScreenModel& screen = program.screen();
    // Column 1 means the row is free. After "half a line" the cursor stands further right, so the
    // report starts on the next row.
    if (screen.CursorColumn() != 1) screen.NewLine();
    // The rows may hold a screen's text: what the report does not cover is cleared. A report
    // naming a long path is cut to its row, and the whole of it goes to standard error.
    WriteReportLine(program.console, error.Report());
    return error.code();
  }
}

}  // namespace quipster
