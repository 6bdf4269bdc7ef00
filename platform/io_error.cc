/*
 * Builds the exception's two texts: what() has the bare sentence, and Report() puts the error
 * number in front.
 */
#include "platform/io_error.h"

namespace quipster {

// The base class is initialised first, so its message is composed before the strings are moved
// away.
IoError::IoError(int code, std::string operation, std::string file, std::string cause)
    : std::runtime_error(operation + " failed on " + file + ": " + cause),
      code_(code),
      operation_(std::move(operation)),
      file_(std::move(file)),
      cause_(std::move(cause)) {}

std::string IoError::Report() const {
  return "I/O error " + std::to_string(code_) + ": " + operation_ + " failed on " + file_ + ": " +
         cause_;
}

}  // namespace quipster
