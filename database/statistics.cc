#include "database/statistics.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/commit_record.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

std::string Field(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%12lld", static_cast<long long>(value));
  return text;
}

// " (29%)": the whole part of 100 x part / base.
std::string Percent(int64_t part, int64_t base) {
  return " (" + std::to_string(100 * part / base) + "%)";
}

// Positions the cursor for the progress line and writes it over the previous one.
void ShowProgress(Program& program, int64_t progress, int64_t base) {
  program.screen().WriteAt(1, 12, ProgressLine(progress, base));
  program.console.Refresh();
}

// The index, opened once a commit that a killed or failed run left in its directory is
// completed, as every run that reads the database does first under the directory's lock. Where
// the directory may not be written nothing could be completed there, and the files are read as
// they are. The lock is not held while the report waits for its key: picks would wait on it, and
// the index open here stays whole whatever a later commit puts in its place.
std::unique_ptr<File> OpenIndex(Program& program) {
  FileSystem& files = program.files;
  const std::string_view index_name = program.names.IndexFile;
  std::unique_ptr<DirectoryLock> lock;
  if (faccessat(AT_FDCWD, DirectoryOfHostPath(files.HostPathOf(index_name)).c_str(), W_OK,
                AT_EACCESS) == 0) {
    const size_t separator = index_name.find_last_of("\\:");
    lock = files.LockDirectory(
        separator == std::string_view::npos ? "" : index_name.substr(0, separator + 1));
  }
  return files.Open(index_name, OpenMode::kRead);
}

void WaitForKey(Console& console) {
  while (!console.KeyPressed()) console.Delay(100);
}

}  // namespace

std::string ProgressLine(int64_t progress, int64_t base) {
  int64_t x = progress * 10000 / base;
  char text[48];
  std::snprintf(text, sizeof text, "%% Complete: %lld.%02lld", static_cast<long long>(x / 100),
                static_cast<long long>(x % 100));
  return text;
}

UseStatistics GatherUseStatistics(RecordFile& index, const ProgressShown& progress) {
  UseStatistics s;
  index.Seek(0);
  // The first record seeds the extremes before either pass.
  int64_t first = index.ReadIndex().UseCount;
  s.highest = s.lowest = s.total = first;
  s.zero = first == 0 ? 1 : 0;
  s.one = first == 1 ? 1 : 0;
  const int64_t base = std::max<int64_t>(2 * index.Count(), 1);
  int64_t done = 0;

  while (!index.AtEnd()) {
    progress(done, base);
    int64_t count = index.ReadIndex().UseCount;
    s.total += count;
    s.highest = std::max(s.highest, count);
    s.lowest = std::min(s.lowest, count);
    if (count == 0) ++s.zero;
    if (count == 1) ++s.one;
    ++done;
  }

  index.Seek(0);
  s.average = (s.highest + s.lowest) / 2;
  s.third = s.highest / 3;
  s.two_thirds = 2 * s.highest / 3;
  while (!index.AtEnd()) {
    progress(done, base);
    int64_t c = index.ReadIndex().UseCount;
    if (c > s.two_thirds) ++s.over_two_thirds;
    if (c <= s.third) ++s.under_third;
    if (c > s.average) ++s.over_average;
    if (c <= s.average) ++s.under_average;
    if (c > s.third && c <= s.two_thirds) ++s.between;
    ++done;
  }
  index.Seek(0);
  s.records = index.Count();
  return s;
}

std::vector<std::string> ReportLines(UseStatistics s) {
  s.records = std::max<int64_t>(s.records, 1);
  s.total = std::max<int64_t>(s.total, 1);
  return {
      "Statistical Breakdown",
      "",
      "Total number of records: " + Field(s.records),
      "Total number of calls  : " + Field(s.total),
      "Highest number of calls: " + Field(s.highest) + Percent(s.highest, s.total),
      "Lowest  number of calls: " + Field(s.lowest) + Percent(s.lowest, s.total),
      "",
      "Number with 0 calls    : " + Field(s.zero) + Percent(s.zero, s.records),
      "Number with 1 call only: " + Field(s.one) + Percent(s.one, s.records),
      "",
      "Average number of calls: " + Field(s.average),
      "Number of tags over avg: " + Field(s.over_average) + Percent(s.over_average, s.records),
      "Number / tags under avg: " + Field(s.under_average) + Percent(s.under_average, s.records),
      "",
      "1/3 of the total calls : " + Field(s.third),
      "Number / tags under 3rd: " + Field(s.under_third) + Percent(s.under_third, s.records),
      "",
      "2/3 of the total calls : " + Field(s.two_thirds),
      "Number/Tags over 2-3rds: " + Field(s.over_two_thirds) +
          Percent(s.over_two_thirds, s.records),
      "",
      "Number of tags between 1/3 and 2/3 : " + Field(s.between) + Percent(s.between, s.records),
      "",
      "Evaluation complete",
  };
}

void StatisticsReport(Program& program) {
  ScreenModel& screen = program.screen();
  // Without a terminal each screen goes out as it is shown, before the report clears it: the
  // run's lines above (the database the report is on), then the report itself.
  program.console.HoldPage();
  screen.ClearScreen();
  screen.WriteAt(1, 10, "Analyzing Statistical Breakdown");

  std::unique_ptr<File> file = OpenIndex(program);
  if (!file) FatalError(program, FatalCode::kIndexFileNotFound);
  RecordFile index(std::move(file), kIndexRecordSize);

  std::vector<std::string> lines;
  if (index.Count() == 0) {
    // Nothing to count: say so rather than read a first record that is not there.
    lines = {"Statistical Breakdown",
             "",
             "Total number of records: " + Field(0),
             "",
             "There are no taglines in this database.",
             "",
             "Evaluation complete"};
  } else {
    UseStatistics stats = GatherUseStatistics(
        index, [&](int64_t progress, int64_t base) { ShowProgress(program, progress, base); });
    lines = ReportLines(stats);
  }
  index.Close();

  screen.ClearScreen();
  for (const std::string& line : lines) screen.WriteLine(line);
  program.console.HoldPage();
  WaitForKey(program.console);
  screen.ClearScreen();
}

}  // namespace quipster
