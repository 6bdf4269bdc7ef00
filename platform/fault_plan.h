// Fault injection for tests: a FaultPlan makes the n-th operation of a kind fail, so tests can
// walk every failure path of the file layer.
#pragma once

#include <cstdint>

namespace quipster {

enum class FaultKind { kOpen, kRead, kWrite, kRename, kClose, kTruncate, kDelete };

// Counts operations of one kind across a FileSystem; the countdown-th one (from 1) fails, and
// with `sticky` every later one too.
struct FaultPlan {
  FaultKind kind = FaultKind::kOpen;
  int countdown = 0;  // 0: no fault
  bool sticky = false;
  int error = 5;  // errno to fail with (EIO)
  // Instead of failing, the process is killed there (SIGKILL): for tests that run the program in
  // a child process and look at what a kill at that moment leaves.
  bool kill = false;
  // At a read, instead of failing, the file is first cut to this many bytes, as another program
  // that cuts it short while it is read would (the read then goes on as usual); -1: no cut.
  int64_t cut_to = -1;
};

}  // namespace quipster
