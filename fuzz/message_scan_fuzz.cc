// The message scan, and the output that follows it: any bytes as the message file, scanned with
// and without a hard return, then put out with a small sound database. Whatever the message
// holds, a run that does not complete leaves the message file byte for byte as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tagging/message_scan.h"
#include "tagging/tagline_output.h"
#include "tests/support/database_bytes.h"

using namespace quipster;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox sandbox("message_scan");
  if (size == 0) return 0;
  // The first byte chooses the run's settings, the rest is the message.
  uint8_t settings = data[0];
  std::string_view message(reinterpret_cast<const char*>(data + 1), size - 1);

  sandbox.Reset();
  static const testing::DatabaseBytes db = testing::EncodeTaglines(
      {{"A pun a day keeps the thesaurus away."}, {}, {"Two lines,", "second one."}});
  sandbox.WriteFile("Test1.txt", "");
  sandbox.WriteFile("Test1.idx", db.index);
  sandbox.WriteFile("Test1.dta", db.lines);
  sandbox.WriteFile("GOLDED.MSG", message);

  fuzz::Session session(sandbox);
  Program& program = session.program;
  fuzz::NameSandboxFiles(program);
  static const char* const kHardReturns[] = {"", "~", "+=+"};
  program.run.HardReturn = kHardReturns[settings % 3];
  program.run.TagGap = (settings >> 2) & 3;
  program.run.EchoToConsole = (settings & 0x10) != 0;

  int code = fuzz::RunStage(program, ScanMessage);
  // The scan may rename the database; the files stay those of the sandbox.
  fuzz::NameSandboxFiles(program);
  if (code == 0 && program.run.TaggingWanted) {
    program.run.CurrentRecord = (settings >> 5) % 3;
    code = fuzz::RunStage(program, OutputTagline);
  }
  if (code != 0 && sandbox.ReadFile("GOLDED.MSG") != message) {
    fuzz::Violation("a run that failed changed the message file");
  }
  return 0;
}
