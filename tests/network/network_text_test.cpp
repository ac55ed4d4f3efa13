/*
 * Tests how network text is measured and decoded when a marker byte selects the encoding: two-byte
 * units, single bytes with a pad byte after the terminator, or plain single bytes. Fixed byte
 * tables pin down the single-text functions first. The randomized test then uses the single-text
 * measure as the reference for the one that measures many texts in a call, under both settings of
 * measureTextsWide.
 */
#include "network/network_text.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/text_services.h"

namespace ruvex {
namespace {

// length counts the terminator and any pad byte, and is compared only when ends is true. decoded
// is checked either way, since decoding also accepts text that stops at the buffer's end.
struct TextCase {
  const char* name;
  uint8_t marker;
  std::vector<uint8_t> bytes;
  bool ends;
  size_t length;
  WideText decoded;
};

TEST(NetworkText, MeasureAndDecodeByEncoding) {
  // The narrow case with byte 0xC9 expects U+00C9, which depends on this code page.
  SetAnsiCodePage("windows-1252");
  // The bytes 41 42 00 7F measure 4 with marker 'K' (two characters, terminator, pad) but 3 with
  // '0'. In the UTF-16 case 41 00 42, the odd last byte is dropped and only "A" is decoded.
  const TextCase cases[] = {
      {"utf16", 'U', {0xC9, 0, 0x74, 0, 0xE9, 0, 0, 0}, true, 8, u"\u00C9t\u00E9"},
      {"padded", 'K', {0x41, 0x42, 0, 0x7F}, true, 4, u"AB"},
      {"narrow", '0', {0x41, 0x42, 0, 0x7F}, true, 3, u"AB"},
      {"narrow zero marker", 0, {0xC9, 0x74, 0}, true, 3, u"\u00C9t"},
      {"utf16 without end", 'U', {0x41, 0, 0x42}, false, 0, u"A"},
      {"narrow without end", '0', {0x41, 0x42}, false, 0, u"AB"},
      {"pad byte missing", 'K', {0x41, 0}, false, 0, u"A"},
      {"empty text", 'U', {0, 0}, true, 2, u""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextEncoding enc = EncodingFromMarker(c.marker);
    const uint8_t* end = c.bytes.data() + c.bytes.size();
    size_t length = 0;
    EXPECT_EQ(MeasureNetworkText(c.bytes.data(), end, enc, length), c.ends);
    if (c.ends) {
      EXPECT_EQ(length, c.length);
    }
    EXPECT_EQ(DecodeNetworkText(c.bytes.data(), end, TextEncoding{enc.utf16, false}), c.decoded);
  }
}

TEST(NetworkText, Utf16AtOddOffset) {
  // Decoding starts after the 0xFF, so units sit at offset 1, low byte first: 3A 04 becomes
  // U+043A.
  const uint8_t bytes[] = {0xFF, 0x41, 0x00, 0x3A, 0x04, 0x00, 0x00};
  EXPECT_EQ(DecodeNetworkText(bytes + 1, bytes + sizeof bytes, TextEncoding{true, false}), u"A\u043A");
}

// The record-wide measure of many names must agree with measuring them one
// by one: names of 0 to 40 characters (several ends in one block, none in
// many, a block of nothing but ends), lists long enough for the widest
// blocks, data with further 0 units after the names, buffers that end
// inside a name, and names that start at an odd address.
TEST(NetworkText, MeasuringManyTextsAgreesWithMeasuringEach) {
  for (const bool wide : {true, false}) {
    measureTextsWide = wide;
    // Seeding inside the loop gives both measureTextsWide settings the same data.
    std::mt19937 random(11);
    for (const uint8_t marker : {uint8_t('U'), uint8_t('K'), uint8_t('0')}) {
      const TextEncoding enc = EncodingFromMarker(marker);
      for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes(1 + random() % 2, 0x20);  // an odd or even start
        const size_t start = bytes.size();
        const int names = int(random() % (round % 4 == 1 ? 600 : 60));
        const int longest = round % 5 == 0 ? 0 : round % 3 == 0 ? 3 : 40;
        for (int i = 0; i < names; ++i) {
          const int characters = int(random() % (longest + 1));
          for (int c = 0; c < characters; ++c) {
            bytes.push_back(uint8_t('a' + random() % 26));
            // The high byte may be 0 but the low byte is a letter, so a lone zero byte must not
            // end a UTF-16 text.
            if (enc.utf16) bytes.push_back(uint8_t(random() % 3));
          }
          bytes.push_back(0);
          if (enc.utf16 || enc.padded) bytes.push_back(enc.utf16 ? 0 : 0x7F);
        }
        for (int i = int(random() % 40); i > 0; --i) bytes.push_back(uint8_t(random() % 2 ? 0 : 'z'));
        const size_t size = start + size_t(random() % (bytes.size() - start + 1));  // maybe cut short
        // count can be below the number of names or up to 9 above it, so either the count or the
        // data may stop the measuring.
        const size_t count = size_t(random() % (names + 10));
        // The extra last slot keeps its -1 unless the call writes beyond count.
        std::vector<int32_t> lengths(count + 1, -1);
        const uint8_t* p = bytes.data() + start;
        const uint8_t* end = bytes.data() + size;
        const size_t measured = MeasureNetworkTexts(p, end, enc, count, lengths.data());
        size_t expected = 0;
        for (const uint8_t* q = p; expected < count; ++expected) {
          size_t length = 0;
          if (!MeasureNetworkText(q, end, enc, length)) break;
          ASSERT_EQ(lengths[expected], int32_t(length)) << "wide " << wide << " marker " << marker << " round " << round
                                              << " text " << expected;
          q += length;
        }
        ASSERT_EQ(measured, expected) << "wide " << wide << " marker " << marker << " round " << round;
        EXPECT_EQ(lengths[count], -1) << "written past the count";
      }
    }
  }
  measureTextsWide = true;
}

TEST(NetworkText, EncodingNames) {
  EXPECT_EQ(EncodingName(0), u"Standard");
  EXPECT_EQ(EncodingName(4), u"Russian");
  EXPECT_EQ(EncodingName(12), u"unknown");
  EXPECT_EQ(EncodingName(13), u"");
  // Values 14 and 200 give the same name as 0, not the "unknown" of 12.
  EXPECT_EQ(EncodingName(14), u"Standard");
  EXPECT_EQ(EncodingName(200), u"Standard");
}

}  // namespace
}  // namespace ruvex
