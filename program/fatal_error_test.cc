// The fatal error report: an empty line, the code's message, a 150 Hz tone for 100 ms, and the
// end of the run with exit code 9, except for the tone-only codes from 99 on, which return.
#include "program/fatal_error.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/memory_console.h"

namespace quipster {
namespace {

// One call of FatalError and the screen it must leave. The code is a signed byte rather than a
// FatalCode, so a row can hold a number on either side of a limit, negative ones too.
struct FatalCase {
  int8_t code;
  const char* message;  // row 2; the text before the call stays on row 1
  bool returns;
};

// The rows stand at the limits: 18 has a message and 19 has none; 98 still ends the run and 99
// returns. The -1 row holds the code to a signed reading, since the same byte read as unsigned
// would be 255 and fall among the codes that return.
const FatalCase kFatalCases[] = {
    {7, "Command line parameter syntax error", false},
    {1, "Source file not found", false},
    {18, "Pathname Specification Error.", false},
    {0, "", false},
    {19, "", false},
    {50, "", false},
    {98, "", false},
    {-1, "", false},
    {99, "", true},
    {127, "", true},
};

TEST(FatalErrorTest, Table) {
  for (const FatalCase& c : kFatalCases) {
    // Without the cast the trace would print the int8_t as a character, not as a number.
    SCOPED_TRACE(static_cast<int>(c.code));
    // Each row gets its own console, so the tones and the elapsed time checked below come from one
    // call alone.
    MemoryConsole console;
    FileSystem files(HostPath("/"));
    Program program(console, files, {});
    console.Screen().Write("before");
    // Stays -1 when FatalError returns, which no caught ProgramEnd with kFatalExitCode could leave
    // behind.
    int exit_code = -1;
    try {
      FatalError(program, static_cast<FatalCode>(c.code));
    } catch (const ProgramEnd& end) {
      exit_code = end.exit_code;
    }
    EXPECT_EQ(exit_code, c.returns ? -1 : kFatalExitCode);
    EXPECT_EQ(console.Screen().Row(1), "before") << "the line at the cursor is ended, not cleared";
    EXPECT_EQ(console.Screen().Row(2), c.message);
    bool has_message = c.message[0] != '\0';
    // A message takes row 2 and moves the cursor on to row 3; an empty one writes no line, so the
    // cursor stays at the start of row 2.
    EXPECT_EQ(console.Screen().CursorRow(), has_message ? 3 : 2);
    EXPECT_EQ(console.Screen().CursorColumn(), 1);
    EXPECT_EQ(console.Tones(), (std::vector<RecordedTone>{{150, 0, 100}}));
    EXPECT_EQ(console.ElapsedMs(), 100);
  }
}

// The cause line below the message: one that fits stands whole on its row; a longer one (a
// deep path) is cut to the row, never running on into the next, and kept whole.
TEST(FatalErrorTest, CauseLongerThanItsRowIsCutAndKeptWhole) {
  // 3 + 90 + 30 = 123 characters: the row must show the first 77 and three dots, 80 in all, while
  // KeptWhole holds all 123.
  const std::string deep = "C:\\" + std::string(90, 'p') + "\\GOLDED.MSG: Permission denied";
  const struct {
    std::string cause;
    std::string row;
    std::vector<std::string> kept;
  } cases[] = {
      {"GOLDED.MSG: Permission denied", "GOLDED.MSG: Permission denied", {}},
      {std::string(80, 'x'), std::string(80, 'x'), {}},
      {deep, deep.substr(0, 77) + "...", {deep}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    MemoryConsole console;
    FileSystem files(HostPath("/"));
    Program program(console, files, {});
    // Row 4 is filled before the call and the cursor put back on row 1, so the message lands on
    // row 2 and the cause on row 3. Any part of the cause that ran on would overwrite this text.
    console.Screen().WriteAt(1, 4, "the row below stays");
    console.Screen().GotoXY(1, 1);
    EXPECT_THROW(FatalErrorWithCause(program, FatalCode::kCreatingOutboundMessage, c.cause),
                 ProgramEnd);
    EXPECT_EQ(console.Screen().Row(2), "Error creating Outbound Message.");
    EXPECT_EQ(console.Screen().Row(3), c.row);
    EXPECT_EQ(console.Screen().Row(4), "the row below stays");
    EXPECT_EQ(console.KeptWhole(), c.kept);
  }
}

TEST(FatalErrorTest, MessagesOnlyForOneToEighteen) {
  EXPECT_EQ(FatalErrorMessage(9), "Line Number error");
  EXPECT_EQ(FatalErrorMessage(6), "Tagline all ready installed in this message");
  EXPECT_EQ(FatalErrorMessage(0), "");
  EXPECT_EQ(FatalErrorMessage(19), "");
  EXPECT_EQ(FatalErrorMessage(-5), "");
}

// Each code's name says what its message does.
TEST(FatalErrorTest, EachNamedCodeHasItsMessage) {
  // Pairs names with literal texts instead of numbers, so a code given the wrong number shows up
  // as another code's message.
  const std::pair<FatalCode, const char*> kNamed[] = {
      {FatalCode::kSourceFileNotFound, "Source file not found"},
      {FatalCode::kIndexFileNotFound, "Index file not found"},
      {FatalCode::kDatabaseFileNotFound, "Database file not found"},
      {FatalCode::kMessageFileNotFound, "Message file not found"},
      {FatalCode::kDiskError, "Read/Write disk error"},
      {FatalCode::kTaglineAlreadyInstalled, "Tagline all ready installed in this message"},
      {FatalCode::kParameterSyntax, "Command line parameter syntax error"},
      {FatalCode::kEmbeddedCommandSyntax, "Embedded Command Sequence Syntax Error"},
      {FatalCode::kLineNumber, "Line Number error"},
      {FatalCode::kSourceLineTooLong, "Error in Source (Text) File - Line too long."},
      {FatalCode::kBufferProcedure, "Error in Buffer Procedure."},
      {FatalCode::kCreatingMessageTemplate, "Error creating Message Template."},
      {FatalCode::kCreatingDataFile, "Error creating Data File."},
      {FatalCode::kCreatingIndexFile, "Error creating Index File."},
      {FatalCode::kCreatingOutboundMessage, "Error creating Outbound Message."},
      {FatalCode::kClosingPreviousDatabase, "Error closing previous database."},
      {FatalCode::kUpdatingIndexFile, "Error updating Index File."},
      {FatalCode::kPathnameSpecification, "Pathname Specification Error."},
      {FatalCode::kRefusalTone, ""},
  };
  for (const auto& [code, message] : kNamed) {
    EXPECT_EQ(FatalErrorMessage(code), message) << static_cast<int>(code);
  }
}

}  // namespace
}  // namespace quipster
