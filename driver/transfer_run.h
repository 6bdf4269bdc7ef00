// The runs that bring taglines into a database or take them out (--import, --export): the
// command line parsed, the database named, the work done, and one line about it for the user.
// No message is read or written, no menu shown, no tagline picked.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "program/program.h"

namespace quipster {

struct TransferResult {
  int exit_code = 0;
  std::string error;  // one line with its LF after a failure; empty otherwise
};

// Runs the import or the export the command line asks for. `standard_output` gets the import's
// report line (with its LF), or the export's text when its file is "-"; it throws IoError when
// it cannot write. Never throws.
TransferResult RunTransfer(Program& program,
                           const std::function<void(std::string_view)>& standard_output);

}  // namespace quipster
