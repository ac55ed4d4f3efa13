// The loaded network's tables and the read helpers other subsystems use.
#include "network/network.h"

#include <algorithm>

#include "network/network_text.h"

namespace ruvex {

// Holds the one loaded network and turns its stored bytes into names, kinds and colours. Pool
// texts are decoded anew at each call, so callers own the result. Line lookups index the tables
// unchecked, so an id must belong to the network now loaded.
Network net;

void ResetNetwork() { net = Network{}; }

void StationNameTable::push_back(WideView name) {
  Own();
  // The first entry is the start of name 0; adding "Ab" and "C" gives starts 0, 3, 5.
  if (starts_.empty()) starts_.push_back(0);
  units_.insert(units_.end(), name.begin(), name.end());
  units_.push_back(u'\0');
  starts_.push_back(uint32_t(units_.size()));
}

void StationNameTable::Assign(const std::vector<WideText>& names) {
  clear();
  for (const WideText& name : names) push_back(name);
}

void StationNameTable::Set(size_t i, WideView name) {
  // Copied out first because Assign clears the block the views point into; i must be below size().
  std::vector<WideText> names(begin(), end());
  names[i] = WideText(name);
  Assign(names);
}

void StationNameTable::resize(size_t count, WideView name) {
  const size_t keep = std::min(count, size());
  std::vector<WideText> names(begin(), begin() + std::ptrdiff_t(keep));
  names.resize(count, WideText(name));
  Assign(names);
}

uint8_t LineKindFromByte(uint8_t stored) {
  if (stored >= 'a' && stored <= 'z') return uint8_t(stored - 'a' + 1);
  if (stored == '{') return kKindOneWayOut;
  if (stored == '}') return kKindOneWayBack;
  if (stored == ' ') return 0;
  return stored;
}

WideText PoolText(uint16_t offset) {
  if (offset >= net.textPool.size()) return {};
  const uint8_t* begin = net.textPool.data();
  TextEncoding enc;
  enc.utf16 = net.textsAreUtf16;
  return DecodeNetworkText(begin + offset, begin + net.textPool.size(), enc);
}

WideText LineName(LineId id) { return PoolText(LineAt(id).nameOffset); }

WideText LineNote(LineId id) { return LineHasNote(id) ? PoolText(LineAt(id).noteOffset) : WideText(); }

std::optional<WideText> SiteName(int site) {
  if (site < 0 || size_t(site) >= net.siteNameOffsets.size()) return std::nullopt;
  const uint16_t offset = net.siteNameOffsets[size_t(site)];
  if (offset == 0xFFFF) return std::nullopt;
  const uint8_t* pool = net.siteNamePool.data();
  return DecodeNetworkText(pool + offset, pool + net.siteNamePool.size(), TextEncoding{net.textsAreUtf16, false});
}

LineColour LineColours(LineId id) {
  const Line& line = LineAt(id);
  LineColour c{line.red, line.green, line.blue, 0};
  // Black counts as no colour and becomes white with black text.
  if (c.red == 0 && c.green == 0 && c.blue == 0) {
    c.red = c.green = c.blue = 255;
    c.text = 0;
    return c;
  }
  // The weights add up to 100, so the limit is a brightness of 150: pure red gives 7650 and white
  // text, yellow 22695 and black.
  c.text = (30 * c.red + 59 * c.green + 11 * c.blue < 15000) ? 255 : 0;
  return c;
}

}  // namespace ruvex
