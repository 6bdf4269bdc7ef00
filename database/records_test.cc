/*
 * Pins the disk bytes of both record formats and checks that decoding gives the fields back. The
 * expected bytes are written out by hand, so a change of layout fails here even if encoder and
 * decoder still agree.
 */
#include "database/records.h"

#include <gtest/gtest.h>

#include <string>

namespace quipster {
namespace {

std::string Bytes(const uint8_t* data, size_t n) {
  return std::string(reinterpret_cast<const char*>(data), n);
}

TEST(RecordsTest, LineRecordIsLengthThenTextPaddedWithSpaces) {
  LineRecord record;
  record.SetText("Hello");
  uint8_t out[kLineRecordSize];
  EncodeLineRecord(record, out);
  // One length byte, 5 characters and 75 spaces make the 81 bytes.
  EXPECT_EQ(Bytes(out, sizeof out), std::string("\x05Hello") + std::string(75, ' '));
  EXPECT_EQ(DecodeLineRecord(out).Text(), "Hello");
}

TEST(RecordsTest, LineRecordKeepsAtMost80Characters) {
  LineRecord record;
  record.SetText(std::string(80, 'a') + "b");
  uint8_t out[kLineRecordSize];
  EncodeLineRecord(record, out);
  // 0x50 is the length 80; the 81st character is dropped and no padding is left.
  EXPECT_EQ(Bytes(out, sizeof out), "\x50" + std::string(80, 'a'));
}

TEST(RecordsTest, LineRecordDecodeIgnoresOtherPadding) {
  uint8_t in[kLineRecordSize];
  // Filled with something other than spaces, so that a decode that relied on the padding would
  // show.
  std::fill(std::begin(in), std::end(in), uint8_t{'#'});
  in[0] = 2;
  in[1] = 'o';
  in[2] = 'k';
  EXPECT_EQ(DecodeLineRecord(in).Text(), "ok");
  in[0] = 200;  // a damaged length never reads past the record
  EXPECT_EQ(DecodeLineRecord(in).Text().size(), kMaxLineText);
}

TEST(RecordsTest, IndexRecordFieldsAreLittleEndian) {
  IndexRecord record;
  // Four different bytes, so that a swapped order shows.
  record.FirstLine = 0x01020304;
  record.LineCount = -2;
  record.DateAdded = {1995, 12, 31, 0};
  // Above 65535, so the third byte is needed: 70000 = 0x11170.
  record.UseCount = 70000;
  uint8_t out[kIndexRecordSize];
  EncodeIndexRecord(record, out);
  const uint8_t expected[kIndexRecordSize] = {
      0x04, 0x03, 0x02, 0x01,  // FirstLine
      0xFE, 0xFF,              // LineCount -2
      0xCB, 0x07,              // Year 1995
      0x0C, 0x00,              // Month
      0x1F, 0x00,              // Day
      0x00, 0x00,              // DayOfWeek
      0x70, 0x11, 0x01, 0x00,  // UseCount 70000
  };
  EXPECT_EQ(Bytes(out, sizeof out), Bytes(expected, sizeof expected));

  // Decodes the table and not the encoder's output, so that matching mistakes in the two cannot
  // cancel out.
  IndexRecord back = DecodeIndexRecord(expected);
  EXPECT_EQ(back.FirstLine, 0x01020304);
  EXPECT_EQ(back.LineCount, -2);
  EXPECT_EQ(back.DateAdded.year, 1995);
  EXPECT_EQ(back.DateAdded.month, 12);
  EXPECT_EQ(back.DateAdded.day, 31);
  EXPECT_EQ(back.DateAdded.day_of_week, 0);
  EXPECT_EQ(back.UseCount, 70000);
}

}  // namespace
}  // namespace quipster
