// The merge's dialogue, menu item 4: the three pickers, the destroy questions and the refusals
// on screen. The merge itself is database/merge.h's.
#include "menu/merge_dialogue.h"

#include <cctype>
#include <string>
#include <vector>

#include "database/copy_progress.h"
#include "database/database_names.h"
#include "database/database_picker.h"
#include "database/merge.h"
#include "menu/menu_screens.h"
#include "platform/dos_paths.h"

namespace quipster {
namespace {

// The base name the picker left in DatabaseName: everything after its directory, so that a
// listed name longer than 8 characters still names its own files.
std::string PickedBase(const Program& program) {
  std::string_view name = program.run.DatabaseName;
  size_t separator = name.find_last_of("\\:");
  std::string_view base = separator == std::string_view::npos ? name : name.substr(separator + 1);
  return base.empty() ? program.run.DatabaseBase.str() : std::string(base);
}

// One of the three pickers; false when Esc cancelled it.
bool Pick(Program& program, std::string_view label, int column, std::string& base) {
  PickDatabase(program, label, column);
  if (program.run.DatabaseName.empty()) return false;
  SplitDatabaseName(program);
  base = PickedBase(program);
  return true;
}

// A destroy question on `row`: Y for yes, N or Enter for no; other keys are ignored. With
// `answered_no` the answer is No without a key.
bool AskDestroy(Program& program, int row, char which, bool answered_no) {
  ScreenModel& screen = program.screen();
  const std::string question = std::string("Destroy contents of ") + which + " when completed?";
  screen.WriteAt(5, row, question + " (y/N)");
  bool yes = false;
  if (!answered_no) {
    while (true) {
      uint8_t key = program.console.ReadKey();
      if (key == kKeyExtended) {
        // The scan code that follows is no answer, even where it reads as a letter.
        program.console.ReadKey();
        continue;
      }
      key = static_cast<uint8_t>(std::toupper(key));
      if (key == 'Y') {
        yes = true;
        break;
      }
      if (key == 'N' || key == kKeyEnter) break;
    }
  }
  screen.GotoXY(5, row);
  screen.ClearToEndOfLine();
  screen.Write(question + (yes ? "  Yes" : "  No"));
  return yes;
}

// Refuses the merge when one of `names` (the files it would replace or delete) may not be written
// by this user, before anything is changed: a rename or a delete would go through wherever the
// directory allows it, whatever the file's own permissions say. The refusal names the file and
// the cause, with the refusal tone, and waits for a key so that it can be read.
bool RefuseUnwritable(Program& program, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::string cause;
    if (program.files.MayWrite(name, &cause)) continue;
    ScreenModel& screen = program.screen();
    screen.WriteAt(7, 17, "ERROR: A database file may not be written; nothing was merged:");
    screen.GotoXY(7, 18);
    WriteReportLine(program.console, name + ": " + cause);
    SoundTone(program.console, 220, 500);
    screen.WriteAt(7, 20, "Press any key.");
    if (program.console.ReadKey() == kKeyExtended) program.console.ReadKey();
    return true;
  }
  return false;
}

}  // namespace

void MergeDatabases(Program& program) {
  ScreenModel& screen = program.screen();
  RunState& run = program.run;

  ClearRows(screen, 5, 24);
  SplitDatabaseName(program);
  // The current database, put back whenever the merge is left early and before the copy. Kept
  // as it stands rather than rebuilt from the split, whose base name is cut to 8 characters.
  const PathString saved = run.DatabaseName;
  auto restore = [&] {
    run.DatabaseName = saved;
    SplitDatabaseName(program);
  };

  std::string a, b, c;
  screen.WriteAt(10, 13, "Select First");
  if (!Pick(program, "Source DataBase:", 15, a)) return restore();
  screen.WriteAt(10, 13, "Select Second");
  run.DatabaseName = saved;
  if (!Pick(program, "Source DataBase:", 15, b)) return restore();
  if (EqualNoCase(a, b)) {
    screen.WriteAt(7, 18, "ERROR: Cannot merge filebase with itself!");
    SoundTone(program.console, 220, 500);
    return restore();
  }
  screen.GotoXY(1, 13);
  screen.ClearToEndOfLine();
  run.DatabaseName = saved;
  if (!Pick(program, "Name of Source DataBase:", 7, c)) return restore();

  ClearRows(screen, 5, 24);
  screen.WriteAt(5, 7, "Function: Merge Bases");
  screen.WriteAt(5, 9, "Source File A: " + a);
  screen.WriteAt(5, 10, "Source File B: " + b);
  screen.WriteAt(5, 12, "Desitation  C: " + c);
  const bool a_is_c = EqualNoCase(a, c);
  const bool b_is_c = EqualNoCase(b, c);
  const bool destroy_a = AskDestroy(program, 14, 'A', a_is_c);
  const bool destroy_b = AskDestroy(program, 15, 'B', b_is_c);

  restore();
  MergeRequest request;
  request.directory = run.DatabaseDir.str();
  request.a = a;
  request.b = b;
  request.c = c;
  request.destroy_a = destroy_a;
  request.destroy_b = destroy_b;
  if (RefuseUnwritable(program, MergeChangedFiles(request))) return;
  ScreenCopyProgress progress(program);
  Merge(program, request, progress);
}

}  // namespace quipster
