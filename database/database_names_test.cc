// Splitting a database name into its directory and base, and naming its three files.
#include "database/database_names.h"

#include <gtest/gtest.h>

#include <string>

#include "console/memory_console.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

struct SplitCase {
  const char* name;
  const char* current_dir;  // the host directory behind the current directory
  const char* dir;  // expected DatabaseDir, or nullptr for FatalError(kPathnameSpecification)
  // Null in the fault rows, where the test moves on before reading it.
  const char* base;
};

// A leading backslash borrows the drive of the current directory only when a base name follows:
// "\COOKIES" gives "C:\", but a lone "\" ends in a separator, so the name itself replaces the
// borrowed "C:" and the directory stays "\". In "C:\mail\10:3" the colon is character 11 and
// faults, because the name does not begin with the whole prefix "C:\mail\10:30\".
const SplitCase kSplitCases[] = {
    {"\\TAGS\\COOKIES", "/TAGS", "C:\\TAGS\\", "COOKIES"},
    {"\\COOKIES", "/TAGS", "C:\\", "COOKIES"},
    {"A:TAGS", "/TAGS", "A:\\", "TAGS"},
    {"TAGS\\COOKIES", "/TAGS", "TAGS\\", "COOKIES"},
    {"C:\\TAGS\\LONGNAMEDB", "/TAGS", "C:\\TAGS\\", "LONGNAME"},
    {"C:", "/TAGS", "C:\\", "Quipster"},
    {"TAGS\\", "/TAGS", "TAGS\\", "Quipster"},
    {"\\", "/TAGS", "\\", "Quipster"},
    {"ABCDEFGHIJ", "/TAGS", "C:\\TAGS\\", "ABCDEFGH"},
    {"ABCDEFGHIJ", "/", "C:\\", "ABCDEFGH"},
    {"Test1", "/home/ann/mail", "C:\\home\\ann\\mail\\", "Test1"},
    {"DATA:X", "/TAGS", nullptr, nullptr},
    {":X", "/TAGS", nullptr, nullptr},
    {"C:\\A:B", "/TAGS", nullptr, nullptr},
    // A host directory may hold a colon: the lists complete names from the current directory,
    // and only a colon beyond it is a fault.
    {"C:\\mail\\10:30\\Other", "/mail/10:30", "C:\\mail\\10:30\\", "Other"},
    {"C:\\mail\\10:30\\", "/mail/10:30", "C:\\mail\\10:30\\", "Quipster"},
    {"Other", "/mail/10:30", "C:\\mail\\10:30\\", "Other"},
    {"C:\\mail\\10:30\\sub:x", "/mail/10:30", nullptr, nullptr},
    {"C:\\mail\\10:3", "/mail/10:30", nullptr, nullptr},
    {"C:\\mail\\10:30x\\Other", "/mail/10:30", nullptr, nullptr},
};

TEST(SplitDatabaseNameTest, Table) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(std::string(c.name) + " in " + c.current_dir);
    MemoryConsole console;
    FileSystem files(HostPath(c.current_dir));
    Program program(console, files, {});
    program.run.DatabaseName = c.name;
    // Stays -1 unless ProgramEnd is caught, which tells a normal return from a fatal error.
    int exit_code = -1;
    try {
      SplitDatabaseName(program);
    } catch (const ProgramEnd& end) {
      exit_code = end.exit_code;
    }
    EXPECT_EQ(program.run.DatabaseName.view(), c.name) << "the name itself is not changed";
    if (c.dir == nullptr) {
      EXPECT_EQ(exit_code, kFatalExitCode);
      EXPECT_EQ(console.Screen().Row(2), "Pathname Specification Error.");
      // The fault leaves the split unfinished, and both expected strings may be null here, so the
      // directory and base are not compared.
      continue;
    }
    EXPECT_EQ(exit_code, -1);
    EXPECT_EQ(program.run.DatabaseDir.view(), c.dir);
    EXPECT_EQ(program.run.DatabaseBase.view(), c.base);
  }
}

TEST(NameDatabaseFilesTest, NamesComeFromTheWholeDatabaseName) {
  MemoryConsole console;
  FileSystem files(HostPath("/TAGS"));
  Program program(console, files, {});
  program.run.DatabaseName = "\\TAGS\\LONGNAMEDB";
  // Splitting first puts the cut base "LONGNAME" and the directory "C:\TAGS\" in the run state.
  // The file names below have neither the cut nor the drive, which shows they are built from
  // DatabaseName alone.
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
  EXPECT_EQ(program.names.SourceFile, "\\TAGS\\LONGNAMEDB.txt");
  EXPECT_EQ(program.names.LineFile, "\\TAGS\\LONGNAMEDB.dta");
  EXPECT_EQ(program.names.IndexFile, "\\TAGS\\LONGNAMEDB.idx");
}

}  // namespace
}  // namespace quipster
