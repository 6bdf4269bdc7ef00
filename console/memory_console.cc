/*
 * Plays a scripted run: key codes and idle stretches wait in one queue, used up from the front,
 * while a virtual clock moves only through idle tests, skipped idle time and delays. Tone records
 * and the time of day are worked out from that clock. Key tests, key reads and tone starts first
 * offer the screen for keeping, so a copy shows it as it stood before the call took effect.
 */
#include "console/memory_console.h"

#include <map>

namespace quipster {

void MemoryConsole::AddKeys(std::string_view codes) {
  for (char c : codes) AddKey(static_cast<uint8_t>(c));
}

void MemoryConsole::AddScript(std::string_view script) {
  static const std::map<std::string, std::vector<uint8_t>, std::less<>> kNames = {
      {"Enter", {13}},     {"Esc", {27}},        {"BS", {8}},          {"C-BS", {127}},
      {"Tab", {9}},        {"0", {0}},           {"Up", {0, 72}},      {"Down", {0, 80}},
      {"Left", {0, 75}},   {"Right", {0, 77}},   {"PgUp", {0, 73}},    {"PgDn", {0, 81}},
      {"Home", {0, 71}},   {"End", {0, 79}},     {"Ins", {0, 82}},     {"Del", {0, 83}},
      {"F1", {0, 59}},     {"A-Y", {0, 21}},     {"C-Left", {0, 115}}, {"C-Right", {0, 116}},
      {"C-End", {0, 117}}, {"C-Home", {0, 119}}, {"C-Del", {0, 255}},
  };
  size_t i = 0;
  while (i < script.size()) {
    if (script[i] != '<') {
      AddKey(static_cast<uint8_t>(script[i++]));
      continue;
    }
    // A '<' here opens a name every time, so a literal one has to be queued through AddKeys or
    // AddKey.
    size_t close = script.find('>', i + 1);
    if (close == std::string_view::npos) throw std::invalid_argument("unclosed key name");
    std::string_view name = script.substr(i + 1, close - i - 1);
    i = close + 1;
    if (name.starts_with("Idle ")) {
      AddIdle(std::stoi(std::string(name.substr(5))));
    } else if (name.size() == 3 && name.starts_with("C-") && name[2] >= 'A' && name[2] <= 'Z') {
      // Control letters become codes 1 to 26: <C-K> gives 'K' - 'A' + 1 = 11. Longer names such as
      // C-Left fail the length test and are looked up in kNames.
      AddKey(static_cast<uint8_t>(name[2] - 'A' + 1));
    } else if (auto it = kNames.find(name); it != kNames.end()) {
      for (uint8_t code : it->second) AddKey(code);
    } else {
      throw std::invalid_argument("unknown key name <" + std::string(name) + ">");
    }
  }
}

bool MemoryConsole::KeyPressed() {
  KeepShownScreen();
  ++key_tests_;
  if (script_.empty()) throw ScriptExhausted();
  Entry& next = script_.front();
  // An entry of 3 idle tests answers false three times and passes 3 ms; the test after that sees
  // the next entry. A waiting key stays queued until ReadKey takes it.
  if (next.idle > 0) {
    ++now_ms_;
    if (--next.idle == 0) script_.pop_front();
    return false;
  }
  return true;
}

uint8_t MemoryConsole::ReadKey() {
  KeepShownScreen();
  // Waiting for a key passes any idle time first.
  while (!script_.empty() && script_.front().idle > 0) {
    now_ms_ += script_.front().idle;
    script_.pop_front();
  }
  if (script_.empty()) throw ScriptExhausted();
  uint8_t code = script_.front().code;
  script_.pop_front();
  return code;
}

// Stops at the first idle entry, so keys scripted behind a pause still arrive later.
void MemoryConsole::DiscardWaitingKeys() {
  while (!script_.empty() && script_.front().idle == 0) script_.pop_front();
}

void MemoryConsole::StartTone(int hertz) {
  KeepShownScreen();
  tones_.push_back({hertz, now_ms_, 0});
  tone_on_ = true;
}

void MemoryConsole::StopTone() {
  // Only a tone still sounding gets its length; a repeated stop leaves the record alone.
  if (tone_on_ && !tones_.empty()) tones_.back().duration_ms = now_ms_ - tones_.back().start_ms;
  tone_on_ = false;
}

void MemoryConsole::KeepShownScreen() {
  if (!keep_shown_) return;
  if (!shown_.empty() && shown_.back().Version() == screen_.Version()) return;
  shown_.push_back(screen_);
}

std::vector<std::string> MemoryConsole::ShownRows(int row) const {
  std::vector<std::string> rows;
  for (const ScreenModel& screen : shown_) {
    std::string text = screen.Row(row);
    if (rows.empty() || rows.back() != text) rows.push_back(std::move(text));
  }
  return rows;
}

// Counts hundredths since midnight and wraps after 24 hours: 12:34:56.78 with 250 ms elapsed gives
// 78 + 25 = 103 hundredths, so 12:34:57.03.
TimeOfDay MemoryConsole::Now() {
  int64_t total = ((start_time_.hour * 60 + start_time_.minute) * 60 + start_time_.second) * 100 +
                  start_time_.hundredths + now_ms_ / 10;
  TimeOfDay t;
  t.hundredths = static_cast<int>(total % 100);
  total /= 100;
  t.second = static_cast<int>(total % 60);
  total /= 60;
  t.minute = static_cast<int>(total % 60);
  total /= 60;
  t.hour = static_cast<int>(total % 24);
  return t;
}

}  // namespace quipster
