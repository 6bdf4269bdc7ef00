// A pseudo-terminal of a given size for the tests of the terminal console and its keys.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quipster::testing {

// Opens a pseudo-terminal of `columns` x `rows`; the test's side goes to `*master`, and the
// terminal's side, where the console under test reads and writes, is returned.
inline int OpenPseudoTerminal(int* master, unsigned short columns, unsigned short rows) {
  *master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(*master, 0);
  grantpt(*master);
  unlockpt(*master);
  int slave = open(ptsname(*master), O_RDWR | O_NOCTTY);
  EXPECT_GE(slave, 0);
  winsize size{};
  size.ws_col = columns;
  size.ws_row = rows;
  ioctl(slave, TIOCSWINSZ, &size);
  return slave;
}

}  // namespace quipster::testing
