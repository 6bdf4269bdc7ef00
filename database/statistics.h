// The use statistics of the current database on one screen: how often the taglines have been
// put out, their extremes, and how they divide around the midpoint and into thirds of the
// highest use count. Reads only the UseCount of each index record; writes nothing of its own to
// disk (a commit that a killed run left is completed first, as by every run that reads).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/record_file.h"
#include "program/program.h"

namespace quipster {

// The counters of one report. Sums are kept in 64 bits so that large use counts cannot wrap.
struct UseStatistics {
  int64_t records = 0;  // index records in the file
  int64_t total = 0;
  int64_t highest = 0, lowest = 0;
  int64_t zero = 0, one = 0;
  int64_t average = 0, third = 0, two_thirds = 0;
  int64_t over_average = 0, under_average = 0;
  int64_t under_third = 0, over_two_thirds = 0, between = 0;
};

// Called before each record read inside the two passes, with the reads done so far and the
// progress base (twice the number of records, at least 1).
using ProgressShown = std::function<void(int64_t progress, int64_t base)>;

// The two passes over a non-empty index file, positioned anywhere; leaves it at its first
// record. `records` and `total` are as counted (not yet raised to 1).
UseStatistics GatherUseStatistics(RecordFile& index, const ProgressShown& progress);

// "% Complete: 45.00": the share of progress in base, in hundredths of a percent.
std::string ProgressLine(int64_t progress, int64_t base);

// The report's 23 lines for gathered statistics (records and total raised to at least 1 here).
std::vector<std::string> ReportLines(UseStatistics stats);

// Shows the report, waits until a key is waiting (leaving it unread) and clears the screen.
// An empty index file gets a short report saying so instead. A missing index file is
// FatalError(kIndexFileNotFound).
void StatisticsReport(Program& program);

}  // namespace quipster
