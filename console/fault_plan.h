// Fault injection for tests: a FaultPlan makes the n-th operation of a kind fail, so tests can
// walk every failure path of the file layer.
#pragma once

namespace quipster {

enum class FaultKind { kOpen, kRead, kWrite, kRename, kClose, kTruncate, kDelete };

// Counts operations of one kind across a FileSystem; the countdown-th one (from 1) fails, and
// with `sticky` every later one too.
struct FaultPlan {
  FaultKind kind = FaultKind::kOpen;
  int countdown = 0;  // 0: no fault
  bool sticky = false;
  int error = 5;  // errno to fail with (EIO)
  // The planned operation kills the process (SIGKILL) instead of failing: a test's kill at an
  // exact step, which nothing in the process can answer.
  bool kill = false;
};

}  // namespace quipster
