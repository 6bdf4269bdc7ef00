// The terminal console's own clock, by which it paces its frames and key tests. The program
// keeps the steady clock; tests of the key tests' pace put in one they move themselves.
#pragma once

#include <chrono>

namespace quipster {

using TerminalClock = std::chrono::steady_clock::time_point (*)();
void SetTerminalClock(TerminalClock now);

}  // namespace quipster
