#include "driver/run_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quipster::testing {
namespace {

TEST(RunKindTest, TheOptionsNamesChooseTheRun) {
  struct Case {
    std::vector<std::string> args;
    RunKind kind;
  };
  const Case cases[] = {
      {{}, RunKind::kTagging},
      {{"/N", "/M", "cookies"}, RunKind::kTagging},
      {{"/N", "--print", "cookies"}, RunKind::kPrint},
      // --help and --version, found before any other argument is looked at, even a faulty one.
      {{"--help"}, RunKind::kHelp},
      {{"--version"}, RunKind::kVersion},
      {{"--help", "--bogus"}, RunKind::kHelp},
      {{"--bogus", "--help"}, RunKind::kHelp},
      {{"--version", "--database="}, RunKind::kVersion},
      {{"--help", "--help"}, RunKind::kHelp},
      {{"--message", "--help"}, RunKind::kHelp},
      {{"--database=a\\b", "--version"}, RunKind::kVersion},
      {{"--help", "--version"}, RunKind::kHelp},
      {{"--version", "--help"}, RunKind::kVersion},
      {{"--print", "--sign=d", "--help"}, RunKind::kHelp},
      // Only the argument itself asks.
      {{"--help=yes"}, RunKind::kTagging},
      {{"--HELP"}, RunKind::kTagging},
      {{"/F--help"}, RunKind::kTagging},
      {{"x --help"}, RunKind::kTagging},
      {{"--print=yes"}, RunKind::kTagging},
      // The value options alone or with their value.
      {{"--import=x"}, RunKind::kTransfer},
      {{"/M", "--export", "x"}, RunKind::kTransfer},
      {{"--imports=x"}, RunKind::kTagging},
      {{"--print", "import"}, RunKind::kPrint},
      {{"--sign=draft"}, RunKind::kSign},
      {{"--database=x", "--sign", "draft"}, RunKind::kSign},
      {{"--print"}, RunKind::kPrint},
      {{"--signature=x"}, RunKind::kTagging},
      {{"--match=cat"}, RunKind::kMatch},
      {{"--match", "cat"}, RunKind::kMatch},
      {{"--matches=cat"}, RunKind::kTagging},
      // Several together (a syntax error the run itself reports): the first in RunKind's order.
      {{"--sign=d", "--print"}, RunKind::kPrint},
      {{"--export=-", "--print"}, RunKind::kPrint},
      {{"--sign=d", "--import=x"}, RunKind::kTransfer},
      {{"--match=x", "--sign=d"}, RunKind::kSign},
      {{"--match=x", "--export=-"}, RunKind::kTransfer},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(KindOfRun(c.args), c.kind);
  }
}

}  // namespace
}  // namespace quipster::testing
