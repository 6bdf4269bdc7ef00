/*
 * Turns line and index records into their disk bytes and back. The number helpers work by shifts,
 * so the layout does not depend on the machine's byte order. Decoding takes the values as they
 * are, without range checks, which are left to the reader of the file.
 */
#include "database/records.h"

#include <algorithm>
#include <cstring>

namespace quipster {
namespace {

void Put16(uint8_t* out, uint16_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }
uint32_t Get32(const uint8_t* in) {
  // Each byte is widened before its shift; as an int, a top byte of 128 or more would run into the
  // sign bit.
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

}  // namespace

void LineRecord::SetText(std::string_view line) {
  // Cut before the cast: a line of 300 characters gives 80, where the cast alone would give 44.
  length = static_cast<uint8_t>(std::min(line.size(), kMaxLineText));
  std::copy_n(line.data(), length, text.data());
  std::fill(text.begin() + length, text.end(), ' ');
}

void EncodeLineRecord(const LineRecord& record, uint8_t* out) {
  out[0] = record.length;
  std::memcpy(out + 1, record.text.data(), kMaxLineText);
}

LineRecord DecodeLineRecord(const uint8_t* in) {
  LineRecord record;
  record.length = in[0];
  std::memcpy(record.text.data(), in + 1, kMaxLineText);
  return record;
}

void EncodeIndexRecord(const IndexRecord& record, uint8_t* out) {
  Put32(out + 0, static_cast<uint32_t>(record.FirstLine));
  Put16(out + 4, static_cast<uint16_t>(record.LineCount));
  Put16(out + 6, record.DateAdded.year);
  Put16(out + 8, record.DateAdded.month);
  Put16(out + 10, record.DateAdded.day);
  Put16(out + 12, record.DateAdded.day_of_week);
  Put32(out + 14, static_cast<uint32_t>(record.UseCount));
}

IndexRecord DecodeIndexRecord(const uint8_t* in) {
  IndexRecord record;
  record.FirstLine = static_cast<int32_t>(Get32(in + 0));
  // Goes through int16_t so that 0xFFFE comes back as -2 and not 65534.
  record.LineCount = static_cast<int16_t>(Get16(in + 4));
  record.DateAdded.year = Get16(in + 6);
  record.DateAdded.month = Get16(in + 8);
  record.DateAdded.day = Get16(in + 10);
  record.DateAdded.day_of_week = Get16(in + 12);
  record.UseCount = static_cast<int32_t>(Get32(in + 14));
  return record;
}

}  // namespace quipster
