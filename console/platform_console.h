// Chooses the console for a real run: the terminal when standard input and output are one,
// otherwise the console without a terminal (keys read as Esc, no waiting, the last screen on
// standard error).
#pragma once

#include <memory>

#include "console/console.h"

namespace quipster {

class PlatformConsole : public Console {
 public:
  // Gives the terminal back as it was and leaves the last screen readable (on the terminal, or
  // on standard error without one).
  virtual void Finish() = 0;
  // True when Finish could not write what it had to (standard error on a full disk, say).
  virtual bool WriteFailed() const { return false; }
};

// What the run wants of the console.
enum class ConsoleUse {
  kInteractive,  // the menu or a pause may read keys: a terminal too small is refused
  kNoKeys,       // reads no key: a terminal too small is run as no terminal at all
  kSilent,       // never the terminal, and no last screen anywhere (--print)
};

// Null, with a message on standard error, when the terminal is too small for the screen and
// the run may read keys.
std::unique_ptr<PlatformConsole> OpenPlatformConsole(ConsoleUse use = ConsoleUse::kInteractive);

}  // namespace quipster
