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

// Stores where each 0 unit marked in `m` ends a text (base + 2 × its unit)
// at out: the first four without a branch, what lies past the real ends
// being overwritten later. Returns how many it found.
template <unsigned (*Count)(uint64_t)>
inline unsigned StoreEnds(uint64_t m, int32_t base, int32_t* out) {
  const unsigned found = Count(m);
  for (int i = 0; i < 4; ++i) {
    out[i] = base + 2 * __builtin_ctzll(m | 1ull << 63);
    m &= m - 1;
  }
  for (int i = 4; m != 0; ++i, m &= m - 1) out[i] = base + 2 * __builtin_ctzll(m);
  return found;
}

#if defined(__x86_64__)
__attribute__((target("popcnt"))) inline unsigned PopCount(uint64_t m) { return unsigned(__builtin_popcountll(m)); }

// The 64-unit blocks of MeasureNetworkTexts with AVX-512: one compare per
// 32 units gives their mask directly. Returns how far it got in texts and
// bytes.
__attribute__((target("avx512f,avx512bw,popcnt,bmi"))) size_t MeasureBlocksWide(const uint8_t* p, const uint8_t* end,
                                                                                size_t count, int32_t* lengths,
                                                                                const uint8_t*& q) {
  size_t measured = 0;
  const __m512i zero = _mm512_setzero_si512();
  while (measured + 64 <= count && end - q >= 128) {
    const uint64_t m = uint64_t(_mm512_cmpeq_epi16_mask(_mm512_loadu_si512(q), zero)) |
                       uint64_t(_mm512_cmpeq_epi16_mask(_mm512_loadu_si512(q + 64), zero)) << 32;
    measured += StoreEnds<PopCount>(m, int32_t(q - p) + 2, lengths + measured);
    q += 128;
  }
  return measured;
}
#endif

}  // namespace

size_t MeasureNetworkTexts(const uint8_t* p, const uint8_t* end, TextEncoding enc, size_t count, int32_t* lengths) {
  size_t measured = 0;
  if (enc.utf16) {
    // Every text is a whole number of units, so every 0 unit from p on ends
    // one: the record is scanned 64 units at a time into a mask of its 0
    // units, and each 0 unit closes the text that began after the previous
    // one. `lengths` first receives where each text ends (counted from p),
    // then the differences. The first four ends of a block are stored
    // without a branch (what is stored past the block's real ends is
    // overwritten later), so the scan does not stall on every name's end;
    // the number of ends is the only chain from block to block.
    const uint8_t* q = p;
    // Room for all 64 ends a block may hold, so that no store is clamped.
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("popcnt");
    if (wide && measureTextsWide) measured = MeasureBlocksWide(p, end, count, lengths, q);
#endif
#if defined(__SSE2__)
    while (measured + 64 <= count && end - q >= 128) {
      measured += StoreEnds<BitCount>(ZeroUnits(q), int32_t(q - p) + 2, lengths + measured);
      q += 128;
    }
#endif
    using Units = uint16_t __attribute__((vector_size(16)));
    using Words = uint64_t __attribute__((vector_size(16)));
    while (measured < count && end - q >= 16) {
      Units v;
      std::memcpy(&v, q, 16);
      const Words zero = reinterpret_cast<Words>(v == Units{});
      for (int half = 0; half < 2; ++half) {
        // A 0 unit's lane is all ones: its lowest bit is 16 times its lane.
        uint64_t w = zero[half];
        while (w != 0 && measured < count) {
          const int lane = __builtin_ctzll(w) / 16;
          w &= ~(uint64_t(0xFFFF) << (16 * lane));
          lengths[measured++] = int32_t(q + 8 * half + 2 * lane + 2 - p);
        }
      }
      q += 16;
    }
    int32_t previous = 0;
    for (size_t i = 0; i < measured; ++i) {
      const int32_t at = lengths[i];
      lengths[i] = at - previous;
      previous = at;
    }
    // The rest, near the end of the buffer, one text at a time.
    p += previous;
  }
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
