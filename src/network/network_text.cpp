// Measuring and decoding the texts of a network file.
#include "network/network_text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/cpu_features.h"
#include "platform/text_services.h"

namespace ruvex {

bool measureTextsWide = true;

TextEncoding EncodingFromMarker(uint8_t marker) {
  TextEncoding enc;
  if (marker == 'U') {
    enc.utf16 = true;
  } else if (marker != '0' && marker != 0) {
    enc.padded = true;
  }
  return enc;
}

bool MeasureNetworkText(const uint8_t* p, const uint8_t* end, TextEncoding enc, size_t& length) {
  if (p >= end) return false;
  const uint8_t* q = p;
  if (enc.utf16) {
    // Skip eight units at a time while none of them is 0 (a vector compare
    // the compiler maps to the machine's SIMD instructions), then four.
    using Units = uint16_t __attribute__((vector_size(16)));
    using Words = uint64_t __attribute__((vector_size(16)));
    while (end - q >= 16) {
      Units v;
      std::memcpy(&v, q, 16);
      const Words zero = reinterpret_cast<Words>(v == Units{});
      if ((zero[0] | zero[1]) != 0) {
        // The first 0 unit: each lane of the compare is 16 bits wide.
        const int unit = zero[0] ? __builtin_ctzll(zero[0]) / 16 : 4 + __builtin_ctzll(zero[1]) / 16;
        length = size_t(q - p) + 2 * size_t(unit) + 2;
        return true;
      }
      q += 16;
    }
    while (end - q >= 8) {
      uint64_t v;
      std::memcpy(&v, q, 8);
      if (((v - 0x0001000100010001ull) & ~v & 0x8000800080008000ull) != 0) break;
      q += 8;
    }
    while (end - q >= 2) {
      bool zero = q[0] == 0 && q[1] == 0;
      q += 2;
      if (zero) {
        length = size_t(q - p);
        return true;
      }
    }
    return false;
  }
  while (q < end) {
    if (*q++ == 0) {
      if (enc.padded) {
        if (q >= end) return false;
        ++q;
      }
      length = size_t(q - p);
      return true;
    }
  }
  return false;
}

namespace {

// The number of set bits, in plain arithmetic (a popcount instruction is
// not part of the baseline instruction set).
inline unsigned BitCount(uint64_t m) {
  m = m - (m >> 1 & 0x5555555555555555ull);
  m = (m & 0x3333333333333333ull) + (m >> 2 & 0x3333333333333333ull);
  m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return unsigned((m * 0x0101010101010101ull) >> 56);
}

#if defined(__SSE2__)
// Bit i set when 16-bit unit i of the 128 bytes at q is 0.
inline uint64_t ZeroUnits(const uint8_t* q) {
  const __m128i zero = _mm_setzero_si128();
  uint64_t m = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32 * i + 16));
    const __m128i packed = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    m |= uint64_t(unsigned(_mm_movemask_epi8(packed))) << (16 * i);
  }
  return m;
}
#endif

// Stores where each 0 unit marked in `m` ends a text (the unit after it:
// base + its unit + 1) at out: the first two without a branch (of none to
// four, two measured fastest for names of 3 to 30 characters), what lies
// past the real ends being overwritten later. `found` is the number of
// bits set in `m`; returns it.
inline unsigned StoreEnds(uint64_t m, unsigned found, uint32_t base, uint32_t* out) {
  for (int i = 0; i < 2; ++i) {
    out[i] = base + uint32_t(__builtin_ctzll(m | 1ull << 63));
    m &= m - 1;
  }
  for (int i = 2; m != 0; ++i, m &= m - 1) out[i] = base + uint32_t(__builtin_ctzll(m));
  return found;
}

#if defined(__x86_64__)
// The 64-unit blocks of FindUtf16TextEnds with AVX-512: one compare per 32
// units gives their mask directly. Starts at `stop` and leaves it where it
// stopped; returns how many ends it found.
__attribute__((target("avx512f,avx512bw,popcnt,bmi"))) size_t FindEndsWide(const uint8_t* p, const uint8_t* end,
                                                                           size_t count, uint32_t* next,
                                                                           const uint8_t*& stop) {
  size_t found = 0;
  const uint8_t* q = stop;
  const __m512i zero = _mm512_setzero_si512();
  while (found + 64 <= count && end - q >= 128) {
    const uint64_t m = uint64_t(_mm512_cmpeq_epi16_mask(_mm512_loadu_si512(q), zero)) |
                       uint64_t(_mm512_cmpeq_epi16_mask(_mm512_loadu_si512(q + 64), zero)) << 32;
    found += StoreEnds(m, unsigned(__builtin_popcountll(m)), uint32_t((q - p) / 2) + 1, next + found);
    q += 128;
  }
  stop = q;
  return found;
}
#endif

}  // namespace

size_t FindUtf16TextEnds(const uint8_t* p, const uint8_t* end, size_t count, uint32_t* next) {
  // Every text is a whole number of units, so every 0 unit from p on ends
  // one: the record is scanned a block of units at a time into a mask of
  // its 0 units, and each 0 unit closes the text that began after the
  // previous one. The ends of a block are stored without a branch per end
  // (what is stored past the block's real ends is overwritten later), so
  // the scan does not stall on every name's end; the number of ends is the
  // only chain from block to block.
  size_t found = 0;
  const uint8_t* q = p;
#if defined(__x86_64__)
  static const bool wide = ProcessorFeatures().avx512bw && ProcessorFeatures().popcnt;
  if (wide && measureTextsWide) found = FindEndsWide(p, end, count, next, q);
#endif
#if defined(__SSE2__)
  // Room for all 64 ends a block may hold, so that no store is clamped.
  while (found + 64 <= count && end - q >= 128) {
    const uint64_t m = ZeroUnits(q);
    found += StoreEnds(m, BitCount(m), uint32_t((q - p) / 2) + 1, next + found);
    q += 128;
  }
#endif
  using Units = uint16_t __attribute__((vector_size(16)));
  using Words = uint64_t __attribute__((vector_size(16)));
  while (found < count && end - q >= 16) {
    Units v;
    std::memcpy(&v, q, 16);
    const Words zero = reinterpret_cast<Words>(v == Units{});
    for (int half = 0; half < 2; ++half) {
      // A 0 unit's lane is all ones: its lowest bit is 16 times its lane.
      uint64_t w = zero[half];
      while (w != 0 && found < count) {
        const int lane = __builtin_ctzll(w) / 16;
        w &= ~(uint64_t(0xFFFF) << (16 * lane));
        next[found++] = uint32_t((q - p) / 2) + uint32_t(4 * half + lane) + 1;
      }
    }
    q += 16;
  }
  // The rest, near the end of the buffer, one text at a time.
  uint32_t at = found ? next[found - 1] : 0;
  for (; found < count; ++found) {
    size_t length = 0;
    if (!MeasureNetworkText(p + 2 * size_t(at), end, TextEncoding{true, false}, length)) break;
    at += uint32_t(length / 2);
    next[found] = at;
  }
  return found;
}

size_t MeasureNetworkTexts(const uint8_t* p, const uint8_t* end, TextEncoding enc, size_t count, int32_t* lengths) {
  if (enc.utf16) {
    // The ends first, in place (an int32_t may be read as its unsigned
    // counterpart), then the differences in bytes.
    uint32_t* ends = reinterpret_cast<uint32_t*>(lengths);
    const size_t found = FindUtf16TextEnds(p, end, count, ends);
    uint32_t previous = 0;
    for (size_t i = 0; i < found; ++i) {
      const uint32_t at = ends[i];
      lengths[i] = int32_t(2 * (at - previous));
      previous = at;
    }
    return found;
  }
  size_t measured = 0;
  for (; measured < count; ++measured) {
    size_t length = 0;
    if (!MeasureNetworkText(p, end, enc, length)) break;
    lengths[measured] = int32_t(length);
    p += length;
  }
  return measured;
}

WideText DecodeNetworkText(const uint8_t* p, const uint8_t* end, TextEncoding enc) {
  WideText out;
  if (p >= end) return out;
  if (enc.utf16) {
    // Units are little-endian and may start at any byte offset.
    const uint8_t* q = p;
    while (end - q >= 2 && (q[0] | q[1]) != 0) q += 2;
    return DecodeUtf16Units(p, size_t(q - p) / 2);
  }
  const uint8_t* q = p;
  while (q < end && *q != 0) ++q;
  return AnsiToWide(reinterpret_cast<const char*>(p), size_t(q - p));
}

WideText DecodeUtf16Units(const uint8_t* p, size_t units) {
  WideText out(units, u'\0');
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data(), p, units * 2);
  } else {
    for (size_t i = 0; i < units; ++i) out[i] = char16_t(p[2 * i] | p[2 * i + 1] << 8);
  }
  return out;
}

WideText DecodeMeasuredText(const uint8_t* p, size_t length, TextEncoding enc) {
  if (enc.utf16) return DecodeUtf16Units(p, length >= 2 ? length / 2 - 1 : 0);
  size_t bytes = length - (enc.padded ? 2 : 1);
  return AnsiToWide(reinterpret_cast<const char*>(p), bytes);
}

void DecodeMeasuredTextInto(const uint8_t* p, size_t length, TextEncoding enc, WideText& out) {
  if (!enc.utf16) {
    out = DecodeMeasuredText(p, length, enc);
    return;
  }
  const size_t units = length >= 2 ? length / 2 - 1 : 0;
  out.resize(units);
  if constexpr (std::endian::native == std::endian::little) {
    if (units) std::memcpy(out.data(), p, units * 2);
  } else {
    for (size_t i = 0; i < units; ++i) out[i] = char16_t(p[2 * i] | p[2 * i + 1] << 8);
  }
}

WideText EncodingName(int charsetIndex) {
  static const char16_t* const kNames[14] = {
      u"Standard", u"Ascii 128",    u"Unicode",    u"Nordic sort", u"Russian", u"Greek", u"Korean",
      u"Chinese Big5", u"Chinese GB", u"Japanese", u"Thai",        u"Czech",   u"unknown", u""};
  if (charsetIndex < 0 || charsetIndex > 13) charsetIndex = 0;
  return kNames[charsetIndex];
}

}  // namespace ruvex
