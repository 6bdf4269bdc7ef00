// The file system's operation counters and the planned faults they trigger.
#include <signal.h>

#include <algorithm>

#include "platform/files.h"

namespace quipster {

void FileSystem::SetFaultPlan(const FaultPlan& plan) {
  plan_ = plan;
  std::fill(std::begin(counts_), std::end(counts_), 0);
}

int FileSystem::OperationCount(FaultKind kind) const { return counts_[static_cast<int>(kind)]; }

bool FileSystem::InjectFault(FaultKind kind) {
  int count = ++counts_[static_cast<int>(kind)];
  if (plan_.countdown <= 0 || plan_.kind != kind) return false;
  const bool hit = plan_.sticky ? count >= plan_.countdown : count == plan_.countdown;
  if (hit && plan_.kill) ::raise(SIGKILL);
  return hit;
}

}  // namespace quipster
