/*
 * Keeps a copy's progress at fixed screen positions: the heading once, then a record counter whose
 * label is written on the first call and whose digits are overwritten on later ones.
 */
#include "database/copy_progress.h"

#include <charconv>

namespace quipster {
namespace {

constexpr std::string_view kLabel = "ReWriting Record: ";

}  // namespace

void ScreenCopyProgress::Started(std::string_view heading) {
  program_.screen().WriteAt(20, 10, heading);
  program_.screen().NewLine();
}

void ScreenCopyProgress::Written(int64_t records) {
  ScreenModel& screen = program_.screen();
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, records);
  static_cast<void>(ec);  // 24 characters hold any 64-bit number
  if (shown_) {
    // The label has 18 characters, so the digits start at column 38.
    screen.GotoXY(20 + static_cast<int>(kLabel.size()), 12);
  } else {
    screen.WriteAt(20, 12, kLabel);
    shown_ = true;
  }
  screen.Write(std::string_view(digits, static_cast<size_t>(end - digits)));
  screen.NewLine();
  program_.console.Refresh();
}

}  // namespace quipster
