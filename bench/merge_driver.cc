// The merge benchmark's driver: runs the merge dialogue with its keys given in advance, or a
// compile, in a program over the in-memory console, so that both are timed the same way.
//
//   merge_driver merge DIR A B C   merges A and B of DIR into C, destroying neither
//   merge_driver compile DIR NAME  compiles NAME of DIR from its source text
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "database/compiler.h"
#include "database/database_names.h"
#include "menu/merge_dialogue.h"
#include "platform/files.h"
#include "program/program.h"

using namespace quipster;

int main(int argc, char** argv) {
  const bool merge = argc == 6 && std::strcmp(argv[1], "merge") == 0;
  const bool compile = argc == 4 && std::strcmp(argv[1], "compile") == 0;
  if (!merge && !compile) {
    std::fprintf(stderr, "usage: %s merge DIR A B C | compile DIR NAME\n", argv[0]);
    return 2;
  }
  MemoryConsole console;
  FileSystem files{HostPath(argv[2])};
  Program program(console, files, {});
  try {
    if (compile) {
      program.run.DatabaseName = argv[3];
      SplitDatabaseName(program);
      NameDatabaseFiles(program);
      CompileDatabase(program);
      return 0;
    }
    // Each picker starts on the first listed name: its characters are taken back, then the name
    // is typed.
    const std::string first = files.List("", "*.IDX").at(0);
    std::string erase;
    for (size_t i = 0; i + 4 < first.size(); ++i) erase += "<BS>";
    program.run.DatabaseName = argv[3];
    console.AddScript(erase + argv[3] + "<Enter>" + erase + argv[4] + "<Enter>" + erase + argv[5] +
                      "<Enter>nn");
    MergeDatabases(program);
    if (console.KeysLeft() != 0) throw std::runtime_error("the dialogue ended early");
  } catch (const ProgramEnd& end) {
    std::fprintf(stderr, "%s\n", console.Screen().ToString().c_str());
    return end.exit_code;
  } catch (const IoError& error) {
    std::fprintf(stderr, "%s\n", error.Report().c_str());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
