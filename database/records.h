// The two record formats of the compiled database, encoded and decoded field by field,
// little-endian, exactly as they lie on disk.
//
// LineRecord (81 bytes):  0: length n (0..80), 1..80: the line's characters, then padding.
// IndexRecord (18 bytes): 0: FirstLine int32, 4: LineCount int16, 6: DateAdded as four uint16
//                          (Year, Month, Day, DayOfWeek), 14: UseCount int32.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace quipster {

inline constexpr size_t kLineRecordSize = 81;
inline constexpr size_t kIndexRecordSize = 18;
inline constexpr size_t kMaxLineText = 80;

struct LineRecord {
  uint8_t length = 0;  // may read above 80 in a damaged file; see Text()
  std::array<char, kMaxLineText> text{};

  // The stored line: the first `length` characters (at most 80).
  std::string_view Text() const {
    return std::string_view(text.data(), length > kMaxLineText ? kMaxLineText : length);
  }
  // Stores a line (cut to 80) and pads the rest with spaces, as the compiler does.
  void SetText(std::string_view line);
};

struct IndexRecord {
  int32_t FirstLine = 0;
  int16_t LineCount = 0;
  CalendarDate DateAdded;
  int32_t UseCount = 0;
};

void EncodeLineRecord(const LineRecord& record, uint8_t* out);  // writes kLineRecordSize bytes
LineRecord DecodeLineRecord(const uint8_t* in);
void EncodeIndexRecord(const IndexRecord& record, uint8_t* out);  // writes kIndexRecordSize bytes
IndexRecord DecodeIndexRecord(const uint8_t* in);

}  // namespace quipster
