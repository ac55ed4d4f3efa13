// One row of a contact list: a contact, which of its addresses (home,
// business or other) and the station texts its note's tags give for it.
#pragma once
#include <array>
#include <cstdint>

#include "platform/wide_text.h"

namespace ruvex {

enum ContactKind : int32_t {
  HomeContact = 0,      // also every tag without a TYPE
  BusinessContact = 1,
  OtherContact = 2,
  OtherCityContact = 3,  // while a note is parsed: a tag of another city, skipped
};

// The letter of each kind in a label.
inline constexpr char16_t kindLetters[3] = {u'H', u'B', u'O'};

inline constexpr int kStationCacheSize = 20;
inline constexpr int16_t kStationCacheUnknown = -1;  // element 0: not yet computed
inline constexpr int16_t kStationCacheNone = -3;     // element 0: computed, none found

struct ContactEntry {
  WideText address;  // the address of the row's kind, line breaks as spaces
  int32_t kind = HomeContact;
  WideText stationText;  // the tags' station texts of this kind, joined by ";"
  WideText firstName;
  WideText lastName;
  // Stations of stationText as the station details resolved them: -1 at
  // [0] not yet computed, -3 none found, else StationIds ended by -1.
  std::array<int16_t, kStationCacheSize> stationCache;
  // The row's place in the order the last SortContactList computed.
  uint32_t sortRank = 0;

  ContactEntry() { stationCache.fill(kStationCacheUnknown); }
};

// "@" + (firstName + " " when there is one) + lastName + "(" kind letter ")".
WideText ContactLabel(const ContactEntry& entry);

}  // namespace ruvex
