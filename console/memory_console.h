// The console for tests: the screen model, a script of key codes, a virtual clock that a delay
// advances at once, a record of the tones sounded, and a settable date, time of day and kernel
// random number. A key script that runs out fails loudly instead of letting a polling loop spin.
// On request it keeps a copy of the screen at every moment a terminal would draw it, so that a
// test can see what a command showed while it worked and not only what it left.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace quipster {

class ScriptExhausted : public std::logic_error {
 public:
  ScriptExhausted() : std::logic_error("the test's key script ran out") {}
};

struct RecordedTone {
  int hertz;
  int64_t start_ms;     // virtual time the tone started
  int64_t duration_ms;  // virtual time until it stopped
  bool operator==(const RecordedTone&) const = default;
};

class MemoryConsole : public Console {
 public:
  // Queues key codes.
  void AddKeys(std::string_view codes);
  void AddKey(uint8_t code) { script_.push_back({code, 0}); }
  void AddExtendedKey(uint8_t scan) {
    AddKey(0);
    AddKey(scan);
  }
  // The next `tests` key tests find no key waiting (each advances the clock 1 ms).
  void AddIdle(int tests) { script_.push_back({0, tests}); }
  // Queues keys written as text with names in angle brackets: "<Down><Enter>x<Esc>",
  // "<F1>", "<Idle 5000>", "<0>" for code 0, "<C-K>" for ^K.
  void AddScript(std::string_view script);
  size_t KeysLeft() const { return script_.size(); }

  bool KeyPressed() override;
  uint8_t ReadKey() override;
  void DiscardWaitingKeys() override;
  void Delay(int milliseconds) override {
    KeepShownScreen();
    now_ms_ += milliseconds;
  }
  void StartTone(int hertz) override;
  void StopTone() override;
  TimeOfDay Now() override;
  CalendarDate Today() override { return today_; }
  uint32_t KernelRandom() override { return kernel_random_; }
  void Refresh() override { KeepShownScreen(); }

  int64_t ElapsedMs() const { return now_ms_; }
  const std::vector<RecordedTone>& Tones() const { return tones_; }
  int KeyTests() const { return key_tests_; }
  void SetTimeOfDay(const TimeOfDay& t) { start_time_ = t; }
  void SetToday(const CalendarDate& d) { today_ = d; }
  void SetKernelRandom(uint32_t number) { kernel_random_ = number; }

  // From now on, keeps a copy of the screen at every Refresh, key test, key read, delay and tone
  // start: the moments a terminal draws the screen model. A screen not changed since the last
  // copy is not kept again. Copies kept before are dropped.
  void KeepShownScreens() {
    keep_shown_ = true;
    shown_.clear();
  }
  const std::vector<ScreenModel>& ShownScreens() const { return shown_; }
  // Row `row` of each kept screen, trailing blanks left out, a run of the same text kept once.
  std::vector<std::string> ShownRows(int row) const;

 private:
  void KeepShownScreen();

  struct Entry {
    uint8_t code;
    int idle;  // > 0: key tests that find nothing
  };
  std::deque<Entry> script_;
  int64_t now_ms_ = 0;
  int key_tests_ = 0;
  std::vector<RecordedTone> tones_;
  bool tone_on_ = false;
  TimeOfDay start_time_{12, 34, 56, 78};
  CalendarDate today_{1995, 6, 15, 4};
  uint32_t kernel_random_ = 0x5EED0001;
  bool keep_shown_ = false;
  std::vector<ScreenModel> shown_;
};

}  // namespace quipster
