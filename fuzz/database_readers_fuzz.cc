// The readers of the compiled database: any bytes as the index file and the line file, driven
// through the pick, the tagline output, the statistics report and the source export. Whatever
// the two files hold, a run that does not complete leaves the message and the source text byte
// for byte as they were.
//
// Input: one byte of settings, two bytes (little-endian) giving the index file's length, the
// index file, and the rest as the line file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/random_pick.h"
#include "database/source_export.h"
#include "database/statistics.h"
#include "fuzz/fuzz_support.h"
#include "tagging/tagline_output.h"

using namespace quipster;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox sandbox("database_readers");
  if (size < 3) return 0;
  uint8_t settings = data[0];
  size_t index_size = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
  std::string_view index(reinterpret_cast<const char*>(data + 3), index_size);
  std::string_view lines(reinterpret_cast<const char*>(data + 3 + index_size),
                         size - 3 - index_size);

  static const std::string kMessage = fuzz::Lines({"Hello,", "", "bye.", "--- Editor 1"});
  static const std::string kCopy =
      fuzz::Lines({"Hello,", "", "bye.", "|X| Quipster 1.04", "--- Editor 1"});
  static const std::string kSource = fuzz::Lines({"Kept source.", ""});
  sandbox.Reset();
  // The source first, so the compiled files are not older and the pick does not recompile.
  sandbox.WriteFile("Test1.txt", kSource);
  sandbox.WriteFile("Test1.idx", index);
  sandbox.WriteFile("Test1.dta", lines);
  sandbox.WriteFile("GOLDED.MSG", kMessage);
  sandbox.WriteFile("Quipster.Tmp", kCopy);

  fuzz::Session session(sandbox);
  Program& program = session.program;
  fuzz::NameSandboxFiles(program);
  RunState& run = program.run;
  run.MessageLineNo = 3;
  run.TagGap = 0;
  run.InsertWanted = (settings & 1) == 0;
  run.EchoToConsole = (settings & 2) != 0;

  int code = 0;
  if (settings & 4) {
    // A record number as a menu or editor might leave it, sound or not.
    run.CurrentRecord = static_cast<int8_t>(settings & 0xf8) / 8;
  } else {
    code = fuzz::RunStage(program, PickTagline);
  }
  if (code == 0) code = fuzz::RunStage(program, OutputTagline);
  if (code != 0 && sandbox.ReadFile("GOLDED.MSG") != kMessage) {
    fuzz::Violation("an output that failed changed the message file");
  }

  fuzz::Session report(sandbox);
  fuzz::NameSandboxFiles(report.program);
  fuzz::RunStage(report.program, StatisticsReport);
  if (sandbox.ReadFile("Test1.txt") != kSource) fuzz::Violation("the report changed the source");

  // The export writes the source anew from the two files, or leaves it as it was.
  fuzz::Session export_run(sandbox);
  fuzz::NameSandboxFiles(export_run.program);
  if (fuzz::RunStage(export_run.program, ExportSource) != 0 &&
      sandbox.ReadFile("Test1.txt") != kSource) {
    fuzz::Violation("an export that failed changed the source text");
  }
  return 0;
}
