#include "network/network_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/text_services.h"

namespace ruvex {
namespace {

struct TextCase {
  const char* name;
  uint8_t marker;
  std::vector<uint8_t> bytes;
  bool ends;
  size_t length;
  WideText decoded;
};

TEST(NetworkText, MeasureAndDecodeByEncoding) {
  SetAnsiCodePage("windows-1252");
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
  const uint8_t bytes[] = {0xFF, 0x41, 0x00, 0x3A, 0x04, 0x00, 0x00};
  EXPECT_EQ(DecodeNetworkText(bytes + 1, bytes + sizeof bytes, TextEncoding{true, false}), u"A\u043A");
}

TEST(NetworkText, EncodingNames) {
  EXPECT_EQ(EncodingName(0), u"Standard");
  EXPECT_EQ(EncodingName(4), u"Russian");
  EXPECT_EQ(EncodingName(12), u"unknown");
  EXPECT_EQ(EncodingName(13), u"");
  EXPECT_EQ(EncodingName(14), u"Standard");
  EXPECT_EQ(EncodingName(200), u"Standard");
}

}  // namespace
}  // namespace ruvex
