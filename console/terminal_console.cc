// Placeholder until the terminal implementation lands: always the console without a terminal.
#include <cstdio>
#include <ctime>
#include <sys/time.h>

#include "console/platform_console.h"

namespace quipster {
namespace {

class NoTerminalConsole : public PlatformConsole {
 public:
  bool KeyPressed() override { return true; }
  uint8_t ReadKey() override { return 27; }
  void DiscardWaitingKeys() override {}
  void Delay(int) override {}
  void StartTone(int) override {}
  void StopTone() override {}
  TimeOfDay Now() override {
    timeval tv;
    gettimeofday(&tv, nullptr);
    tm local;
    localtime_r(&tv.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 10000)};
  }
  CalendarDate Today() override {
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
            static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_wday)};
  }
  void Finish() override {
    int last = kScreenRows;
    while (last > 0 && screen_.Row(last).empty()) --last;
    for (int row = 1; row <= last; ++row) std::fprintf(stderr, "%s\n", screen_.Row(row).c_str());
  }
};

}  // namespace

std::unique_ptr<PlatformConsole> OpenPlatformConsole() {
  return std::make_unique<NoTerminalConsole>();
}

}  // namespace quipster
