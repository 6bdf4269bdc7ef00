/*
 * Forks a child that prepares replacement files and dies partway through committing them, so the
 * caller keeps a directory in mid-commit; the other function lists the copies still named there.
 */
#include "tests/support/commit_leftovers.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "platform/commit_record.h"
#include "platform/files.h"

namespace quipster::testing {

std::set<std::string> CopiesAwaitingCommit(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const HostPath& copy : CopiesNamedByCommitRecords(HostPath(directory.string()))) {
    names.insert(std::filesystem::path(copy.str()).filename().string());
  }
  return names;
}

bool LeaveKilledCommit(const std::filesystem::path& directory,
                       const std::vector<std::pair<std::string, std::string>>& files, int rename) {
  const pid_t pid = fork();
  if (pid == 0) {
    FileSystem killed(HostPath(directory.string()));
    std::vector<std::unique_ptr<FileReplacement>> copies;
    std::vector<CommitStep> steps;
    for (const auto& [name, bytes] : files) {
      copies.push_back(killed.BeginReplace(name));
      // _exit skips the exit handlers and stdio buffers inherited from the parent; a normal exit
      // makes the parent return false.
      if (!copies.back()) _exit(1);
      copies.back()->file().Write(bytes);
      copies.back()->file().Flush();
      // Steps borrow raw pointers that stay valid as the vector grows, since copies owns the
      // objects.
      steps.push_back({CommitStep::kPutInPlace, copies.back().get()});
    }
    // Read after the last write; files must not be empty, because back() needs an element.
    const std::optional<FileTime> dated = killed.LastWriteTime(copies.back()->CopyName().str());
    for (const auto& copy : copies) {
      if (!dated || !killed.SetLastWriteTime(copy->CopyName().str(), *dated)) _exit(1);
    }
    FaultPlan plan;
    plan.kind = FaultKind::kRename;
    plan.countdown = rename;
    plan.kill = true;
    // Set only now, so the countdown starts with the commit.
    killed.SetFaultPlan(plan);
    CommitTogether(killed, steps, Durability::kNone);
    _exit(0);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace quipster::testing
