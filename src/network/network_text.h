// How texts inside a network file are measured and decoded: UTF-16
// little-endian, or narrow text in the device's ANSI code page, optionally
// with one pad byte after each station name.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/wide_text.h"

namespace ruvex {

struct TextEncoding {
  bool utf16 = false;   // textsAreUtf16
  bool padded = false;  // namesPadded
};

// The encoding that properties byte 0 selects.
TextEncoding EncodingFromMarker(uint8_t marker);

// Measures the text at p, which must end before `end`. On success returns
// true and sets `length` to the byte length including the terminator (and
// the pad byte when padded). False when the text has no end before `end`
// (or its pad byte lies past `end`).
bool MeasureNetworkText(const uint8_t* p, const uint8_t* end, TextEncoding enc, size_t& length);

// Measures `count` texts that follow one another from p (the station names
// of record 5): lengths[i] receives the byte length of text i as
// MeasureNetworkText gives it. Returns how many texts ended before `end`.
size_t MeasureNetworkTexts(const uint8_t* p, const uint8_t* end, TextEncoding enc, size_t count, int32_t* lengths);
// Finds the ends of `count` UTF-16 texts that follow one another from p:
// next[i] receives the unit (counted from p) just after text i's 0 unit,
// where text i + 1 starts. Returns how many texts ended before `end`.
size_t FindUtf16TextEnds(const uint8_t* p, const uint8_t* end, size_t count, uint32_t* next);
// Whether FindUtf16TextEnds may use AVX-512 where the processor has it
// (the default); tests clear it to reach the narrower code as well.
extern bool measureTextsWide;

// Decodes the text at p, reading no further than `end`. Texts are decoded up
// to their terminator; a text that reaches `end` first is cut there.
WideText DecodeNetworkText(const uint8_t* p, const uint8_t* end, TextEncoding enc);

// Decodes a text that MeasureNetworkText measured as `length` bytes.
WideText DecodeMeasuredText(const uint8_t* p, size_t length, TextEncoding enc);
// The same into `out`, reusing its storage (a reload decodes into the
// strings of the network it replaced before).
void DecodeMeasuredTextInto(const uint8_t* p, size_t length, TextEncoding enc, WideText& out);
// `units` little-endian UTF-16 units at any byte offset.
WideText DecodeUtf16Units(const uint8_t* p, size_t units);

// The character-set name for properties byte 1; above 13 counts as 0.
WideText EncodingName(int charsetIndex);

}  // namespace ruvex
