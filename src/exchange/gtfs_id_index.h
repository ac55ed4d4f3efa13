// The ids of a feed's table (routes, services, trips, stops) to their
// index, looked up by the views the table reader gives. Open addressing
// over a power-of-two table kept at most half full, each slot holding a
// part of its id's hash, so that a probe touches an id only when that part
// matches. Ids that are small decimal numbers, as many feeds number their
// stops, are found in a plain array without hashing.
//
// The hash is keyed with a secret drawn once per process (a multiply-mix of
// the id's words, in the manner of wyhash): ids crafted to collide under a
// fixed hash do not collide here, so a hostile feed cannot make lookups
// quadratic. Entries keep their insertion order, so nothing the import
// writes depends on the key.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruvex {

// Whether a[0, n) and b[0, n) are the same, a word at a time (the last one
// overlapping) without a call: ids are short.
inline bool SameIdBytes(const char* a, const char* b, size_t n) {
  auto load8 = [](const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  auto load4 = [](const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  if (n >= 8 && n <= 16) return ((load8(a) ^ load8(b)) | (load8(a + n - 8) ^ load8(b + n - 8))) == 0;
  if (n >= 4 && n < 8) return ((load4(a) ^ load4(b)) | (load4(a + n - 4) ^ load4(b + n - 4))) == 0;
  if (n < 4) {
    for (size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  for (size_t i = 0; i + 8 < n; i += 8) {
    if (load8(a + i) != load8(b + i)) return false;
  }
  return load8(a + n - 8) == load8(b + n - 8);
}

class GtfsIdIndex {
 public:
  struct Entry {
    std::string first;
    int second;
  };

  GtfsIdIndex();

  const Entry* find(std::string_view id) const {
    uint32_t number;
    if (SmallNumber(id, number) && number < numbers_.size()) {
      const int32_t e = numbers_[number];
      return e < 0 ? nullptr : &entries_[size_t(e)];
    }
    if (slots_.empty()) return nullptr;
    const uint64_t h = Hash(id);
    const uint32_t tag = uint32_t(h);
    for (size_t at = size_t(h >> shift_);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot s = slots_[at];
      if (s.entry < 0) return nullptr;
      if (s.tag == tag) {
        const Entry& e = entries_[size_t(s.entry)];
        if (e.first.size() == id.size() && SameIdBytes(e.first.data(), id.data(), id.size())) return &e;
      }
    }
  }
  const Entry* end() const { return nullptr; }
  size_t count(std::string_view id) const { return find(id) ? 1 : 0; }
  size_t size() const { return entries_.size(); }
  // The id's value, added as 0 when the id is new.
  int& operator[](std::string_view id) { return emplace(id, 0).first->second; }
  // Room for `count` ids without growing (the table's bytes bound it).
  void reserve(size_t count);
  // The id's entry, added with `value` when it is new (then true).
  std::pair<Entry*, bool> emplace(std::string_view id, int value);

  // The keyed hash of an id (exposed for the tests of its spread).
  uint64_t Hash(std::string_view id) const {
    const auto* p = reinterpret_cast<const unsigned char*>(id.data());
    const size_t n = id.size();
    uint64_t a, b, h = key_[0];
    if (n <= 16) {
      if (n >= 8) {
        a = Load8(p);
        b = Load8(p + n - 8);
      } else if (n >= 4) {
        a = Load4(p);
        b = Load4(p + n - 4);
      } else if (n > 0) {
        a = uint64_t(p[0]) << 16 | uint64_t(p[n >> 1]) << 8 | p[n - 1];
        b = 0;
      } else {
        a = b = 0;
      }
    } else {
      size_t i = 0;
      for (; n - i > 16; i += 16) h = Mix(Load8(p + i) ^ key_[1], Load8(p + i + 8) ^ h);
      a = Load8(p + n - 16);
      b = Load8(p + n - 8);
    }
    return Mix(key_[1] ^ n, Mix(a ^ key_[1], b ^ h));
  }

 private:
  struct Slot {
    int32_t entry;  // -1 when free
    uint32_t tag;   // the low half of the entry's hash
  };

  static uint64_t Mix(uint64_t a, uint64_t b) {
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return uint64_t(r) ^ uint64_t(r >> 64);
  }
  static uint64_t Load8(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static uint64_t Load4(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  // A decimal number as it is written once only ("7", not "07" or "+7"),
  // of at most nine digits.
  static bool SmallNumber(std::string_view id, uint32_t& number) {
    if (id.empty() || id.size() > 9 || (id[0] == '0' && id.size() > 1)) return false;
    uint32_t v = 0;
    for (char c : id) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + uint32_t(c - '0');
    }
    number = v;
    return true;
  }
  void Grow(size_t size);
  void Place(size_t entry, uint64_t hash);
  // Widens the array of small numbers to take `number` when that stays
  // within a few slots per entry.
  void CoverNumber(uint32_t number);

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
  // Every entry whose id is a small number below its size, at that number;
  // -1 where there is none.
  std::vector<int32_t> numbers_;
  std::vector<std::pair<uint32_t, int32_t>> outside_;  // small-number entries beyond it: number, entry
  int shift_ = 64;
  uint64_t key_[2];
};

}  // namespace ruvex
