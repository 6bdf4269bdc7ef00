// The lines the program reads in a message and writes into it.
#pragma once

#include <string_view>

namespace quipster {

// An embedded command: "||| " followed by #, $, * or &, then its argument.
inline constexpr std::string_view kCommandLead = "||| ";
// The first line of a tagline; each further line begins with kTaglineNextLead.
inline constexpr std::string_view kTaglineLead = "|_| ";
inline constexpr std::string_view kTaglineNextLead = "| | ";
// What a bare tear line becomes, and the line put above every longer tear line.
inline constexpr std::string_view kBareTearReplacement = "--- Quipster 1.02";
inline constexpr std::string_view kMarkerLine = "|X| Quipster 1.04";

// "---" alone or followed by a character of code 32 or less.
inline bool IsTearLine(std::string_view line) {
  return line.starts_with("---") && (line.size() == 3 || static_cast<unsigned char>(line[3]) <= 32);
}

}  // namespace quipster
