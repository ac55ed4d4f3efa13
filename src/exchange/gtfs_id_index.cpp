// Ids of a feed's table to their index.
#include "exchange/gtfs_id_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <random>

namespace ruvex {
namespace {

// Drawn once per process; odd, so that no word multiplies to zero by it.
const std::array<uint64_t, 2>& ProcessKey() {
  static const std::array<uint64_t, 2> key = [] {
    std::random_device device;
    auto draw = [&] { return ((uint64_t(device()) << 32) ^ uint64_t(device())) | 1; };
    return std::array<uint64_t, 2>{draw() ^ 0xa0761d6478bd642full, draw() ^ 0xe7037ed1a0b428dbull};
  }();
  return key;
}

// Small numbers are kept in the array while it stays within this many
// slots per entry (and a few to start with): its memory follows the ids.
constexpr size_t kNumberSlotsPerEntry = 4, kNumberSlotsAtFirst = 1024;

}  // namespace

GtfsIdIndex::GtfsIdIndex() {
  key_[0] = ProcessKey()[0];
  key_[1] = ProcessKey()[1];
}

void GtfsIdIndex::reserve(size_t count) {
  entries_.reserve(count);
  if (count * 2 <= slots_.size()) return;
  size_t size = 64;
  while (size < count * 2) size *= 2;
  Grow(size);
}

void GtfsIdIndex::Place(size_t entry, uint64_t hash) {
  size_t at = size_t(hash >> shift_);
  while (slots_[at].entry >= 0) at = (at + 1) & (slots_.size() - 1);
  slots_[at] = {int32_t(entry), uint32_t(hash)};
}

void GtfsIdIndex::Grow(size_t size) {
  shift_ = 64 - std::countr_zero(size);
  slots_.assign(size, Slot{-1, 0});
  for (size_t e = 0; e < entries_.size(); ++e) Place(e, Hash(entries_[e].first));
}

void GtfsIdIndex::CoverNumber(uint32_t number) {
  const size_t limit = kNumberSlotsAtFirst + kNumberSlotsPerEntry * entries_.size();
  if (number < numbers_.size() || number >= limit) return;
  // Doubled at least, so that it grows only a few times.
  numbers_.resize(std::min(limit, std::max({size_t(number) + 1, 2 * numbers_.size(), kNumberSlotsAtFirst})), -1);
  // The entries entered before, whose numbers it now reaches.
  size_t kept = 0;
  for (const auto& [n, e] : outside_) {
    if (n < numbers_.size()) {
      numbers_[n] = e;
    } else {
      outside_[kept++] = {n, e};
    }
  }
  outside_.resize(kept);
}

std::pair<GtfsIdIndex::Entry*, bool> GtfsIdIndex::emplace(std::string_view id, int value) {
  if (const Entry* known = find(id)) return {const_cast<Entry*>(known), false};
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow(slots_.empty() ? 64 : slots_.size() * 2);
  const size_t e = entries_.size();
  entries_.push_back({std::string(id), value});
  Place(e, Hash(id));
  uint32_t number;
  if (SmallNumber(id, number)) {
    CoverNumber(number);
    if (number < numbers_.size()) {
      numbers_[number] = int32_t(e);
    } else {
      outside_.push_back({number, int32_t(e)});
    }
  }
  return {&entries_.back(), true};
}

}  // namespace ruvex
