#include "driver/run_kind.h"

#include <string_view>

namespace quipster {
namespace {

struct KindOption {
  std::string_view name;
  bool takes_value;  // also given as "NAME=VALUE"
  RunKind kind;
};

// The options that choose a run. Another kind of run is a row here and its place in RunKind.
constexpr KindOption kKindOptions[] = {
    {"--help", false, RunKind::kHelp},      {"--version", false, RunKind::kVersion},
    {"--print", false, RunKind::kPrint},    {"--import", true, RunKind::kTransfer},
    {"--export", true, RunKind::kTransfer}, {"--sign", true, RunKind::kSign},
    {"--match", true, RunKind::kMatch},
};

bool Names(std::string_view argument, const KindOption& option) {
  if (argument == option.name) return true;
  return option.takes_value && argument.size() > option.name.size() &&
         argument.starts_with(option.name) && argument[option.name.size()] == '=';
}

bool IsQuestion(RunKind kind) { return kind == RunKind::kHelp || kind == RunKind::kVersion; }

}  // namespace

RunKind KindOfRun(const std::vector<std::string>& arguments) {
  RunKind kind = RunKind::kTagging;
  for (const std::string& argument : arguments) {
    for (const KindOption& option : kKindOptions) {
      if (!Names(argument, option)) continue;
      if (IsQuestion(option.kind)) return option.kind;
      if (option.kind < kind) kind = option.kind;
    }
  }
  return kind;
}

}  // namespace quipster
