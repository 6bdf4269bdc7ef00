// The screen lines of a copy that writes a source text, as the source export shows them: the
// heading on row 10 and the record counter on row 12.
#pragma once

#include <cstdint>
#include <string_view>

#include "database/merge.h"
#include "program/program.h"

namespace quipster {

class ScreenCopyProgress : public CopyProgress {
 public:
  explicit ScreenCopyProgress(Program& program) : program_(program) {}
  void Started(std::string_view heading) override;
  // After its first showing only the number is written again: the screen ends as if the whole
  // line had been written for every record.
  void Written(int64_t records) override;

 private:
  Program& program_;
  bool shown_ = false;
};

}  // namespace quipster
