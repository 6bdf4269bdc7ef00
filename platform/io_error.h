// Input/output failures that no part of the program handles itself, and the run-time error
// numbers they end the program with.
#pragma once

#include <stdexcept>
#include <string>

namespace quipster {

// The run-time error numbers used as exit codes for input/output failures.
enum IoErrorCode : int {
  kIoFileNotFound = 2,
  kIoPathNotFound = 3,
  kIoTooManyOpenFiles = 4,
  kIoAccessDenied = 5,
  kIoReadPastEnd = 100,
  kIoWriteFailed = 101,
};

// An input/output failure that no part of the program handles itself.
class IoError : public std::runtime_error {
 public:
  IoError(int code, std::string operation, std::string file, std::string cause);
  int code() const { return code_; }
  const std::string& operation() const { return operation_; }
  const std::string& file() const { return file_; }
  const std::string& cause() const { return cause_; }
  // "I/O error 101: write failed on GOLDED.MSG: No space left on device"
  std::string Report() const;

 private:
  int code_;
  std::string operation_, file_, cause_;
};

}  // namespace quipster
