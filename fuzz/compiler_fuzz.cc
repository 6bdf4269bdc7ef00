// The source compiler: any bytes as the source text. A compile that completes leaves a
// consistent database (every tagline's lines follow the previous one's, the last ends at the end
// of the line file, no line longer than 80); one that does not leaves the old files as they were.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/compiler.h"
#include "database/records.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/database_bytes.h"

using namespace quipster;

namespace {

void CheckConsistent(const std::string& index, const std::string& lines) {
  if (index.size() % kIndexRecordSize != 0 || lines.size() % kLineRecordSize != 0) {
    fuzz::Violation("a compiled file is not a whole number of records");
  }
  int64_t next = 0;
  for (size_t at = 0; at < index.size(); at += kIndexRecordSize) {
    IndexRecord record = DecodeIndexRecord(reinterpret_cast<const uint8_t*>(index.data() + at));
    if (record.FirstLine != next || record.LineCount < 0 || record.UseCount != 0) {
      fuzz::Violation("an index record does not follow the one before it");
    }
    next += record.LineCount;
  }
  if (next * static_cast<int64_t>(kLineRecordSize) != static_cast<int64_t>(lines.size())) {
    fuzz::Violation("the index does not cover the line file exactly");
  }
  for (size_t at = 0; at < lines.size(); at += kLineRecordSize) {
    if (static_cast<uint8_t>(lines[at]) > kMaxLineText) fuzz::Violation("a line is too long");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox sandbox("compiler");
  std::string_view source(reinterpret_cast<const char*>(data), size);

  sandbox.Reset();
  // An older database the compile replaces.
  static const testing::DatabaseBytes old =
      testing::EncodeTaglines({{"Old one."}, {"Old", "two."}}, 7);
  sandbox.WriteFile("Test1.idx", old.index);
  sandbox.WriteFile("Test1.dta", old.lines);
  sandbox.WriteFile("Test1.txt", source);

  fuzz::Session session(sandbox);
  fuzz::NameSandboxFiles(session.program);
  int code = fuzz::RunStage(session.program, [](Program& p) { CompileDatabase(p); });

  std::string index = sandbox.ReadFile("Test1.idx");
  std::string lines = sandbox.ReadFile("Test1.dta");
  if (code == 0) {
    CheckConsistent(index, lines);
  } else if (index != old.index || lines != old.lines) {
    fuzz::Violation("a compile that failed did not leave the old database");
  }
  if (sandbox.ReadFile("Test1.txt") != source) fuzz::Violation("the compile changed the source");

  // The text was read mapped; through the reader's buffer (as a larger text, or one under a
  // plan of read faults, is) it must compile to the same files, or fail with the same code.
  sandbox.WriteFile("Test1.idx", old.index);
  sandbox.WriteFile("Test1.dta", old.lines);
  fuzz::Session buffered(sandbox);
  fuzz::NameSandboxFiles(buffered.program);
  sandbox.files().SetFaultPlan({FaultKind::kRead, INT_MAX});
  const int buffered_code =
      fuzz::RunStage(buffered.program, [](Program& p) { CompileDatabase(p); });
  sandbox.files().SetFaultPlan({});
  if (buffered_code != code || sandbox.ReadFile("Test1.idx") != index ||
      sandbox.ReadFile("Test1.dta") != lines) {
    fuzz::Violation("the text read through the buffer compiled otherwise than mapped");
  }
  return 0;
}
