// Times the editor's record commands on a large database, in process on the in-memory console:
// ^Y on a line of a multi-line tagline, ^K R inserting in front of the first tagline (both move
// the rest of both files), and ^Q F for a text found nowhere (reads every line once). Beside
// them, as the baseline, one plain pass reading both files record by record.
//
// Usage: commands_bench DIRECTORY [RUNS]   (DIRECTORY holds Test1.txt; compiled when needed)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "database/compiler.h"
#include "database/database_names.h"
#include "database/record_file.h"
#include "editor/commands/add_tagline.h"
#include "editor/commands/delete_line.h"
#include "editor/commands/quick_commands.h"
#include "editor/editor_files.h"
#include "editor/editor_window.h"
#include "editor/screen_builder.h"

using namespace quipster;

namespace {

double Seconds(const std::function<void()>& action) {
  auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BeforeKey(Program& program) {
  Editor(program).LastIndexRecord = static_cast<int32_t>(Editor(program).IndexFile->Count()) - 1;
}

// Shows the first tagline of two lines or more near the start, the cursor on its second line.
void OnSecondLine(Program& program) {
  EditorState& editor = Editor(program);
  program.run.CurrentRecord = 0;
  BuildScreen(program);
  for (int k = 0; k < kWindowSlots && editor.EditWindow[k].Used(); ++k) {
    if (editor.EditWindow[k].LineCount >= 2) {
      program.run.CurrentRecord = editor.EditWindow[k].RecordNo;
      break;
    }
  }
  BuildScreen(program);
  PaintScreen(program);
  editor.area.PutCursorOn(EditArea::kFirstTextRow + 1);
  editor.area.CursorColumn = 1;
}

void OnFirstTagline(Program& program) {
  program.run.CurrentRecord = 0;
  BuildScreen(program);
  PaintScreen(program);
  Editor(program).area.PutCursorOn(EditArea::kFirstTextRow);
  Editor(program).area.CursorColumn = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: commands_bench DIRECTORY [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
  FileSystem files{HostPath(argv[1])};
  MemoryConsole console;
  Program program(console, files, {});
  program.run.DatabaseName = "Test1";
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
  if (!files.Exists(program.names.IndexFile)) CompileDatabase(program);
  BeginEditing(program);
  LoadWindowFromStart(program);
  OnFirstTagline(program);
  const int64_t taglines = Editor(program).IndexFile->Count();
  const int64_t lines = Editor(program).LineFile->Count();

  std::vector<double> read, del, insert, find;
  for (int run = 0; run < runs; ++run) {
    read.push_back(Seconds([&] {
      RecordFile index(files.Open(Editor(program).WorkIndexFile, OpenMode::kRead),
                       kIndexRecordSize);
      RecordFile text(files.Open(Editor(program).WorkLineFile, OpenMode::kRead), kLineRecordSize);
      int64_t sum = 0;
      while (!index.AtEnd()) sum += index.ReadIndex().LineCount;
      while (!text.AtEnd()) sum += text.ReadLine().length;
      if (sum < 0) std::puts("");
    }));

    OnSecondLine(program);
    BeforeKey(program);
    const int64_t lines_before = Editor(program).LineFile->Count();
    del.push_back(Seconds([&] { DeleteLineOrTagline(program); }));
    if (Editor(program).LineFile->Count() != lines_before - 1) {
      std::fprintf(stderr, "commands_bench: ^Y did not take one line out\n");
      return 1;
    }

    OnFirstTagline(program);
    BeforeKey(program);
    const int64_t records_before = Editor(program).IndexFile->Count();
    console.AddKeys("i");
    insert.push_back(Seconds([&] { AddTagline(program); }));
    if (Editor(program).IndexFile->Count() != records_before + 1) {
      std::fprintf(stderr, "commands_bench: ^K R did not add a tagline\n");
      return 1;
    }

    OnFirstTagline(program);
    BeforeKey(program);
    console.AddScript("fQZXJ nowhere<Enter>x");
    find.push_back(Seconds([&] { QuickCommand(program); }));
    if (console.KeysLeft() != 0 || console.Tones().empty()) {
      std::fprintf(stderr, "commands_bench: the search did not end as not found\n");
      return 1;
    }
  }
  DropEdits(program);

  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const double base = Median(read);
  std::printf("taglines\t%lld\nlines\t%lld\nruns\t%d\npeak_rss_kb\t%ld\n",
              static_cast<long long>(taglines), static_cast<long long>(lines), runs,
              usage.ru_maxrss);
  std::printf("read_both_files_s\t%.4f\n", base);
  std::printf("ctrl_y_line_s\t%.4f\t%.2f\n", Median(del), Median(del) / base);
  std::printf("ctrl_k_r_insert_s\t%.4f\t%.2f\n", Median(insert), Median(insert) / base);
  std::printf("ctrl_q_f_not_found_s\t%.4f\t%.2f\n", Median(find), Median(find) / base);
  return 0;
}
