// The tag scanner. Tags are found in an upper-case copy of the note, unit
// for unit as long as the note, so that the station texts are cut from the
// note as written at the same positions.
#include "contacts/station_tags.h"

#include <unicode/uchar.h>

#include "network/network.h"
#include "platform/case_fold.h"

namespace ruvex {
namespace {

constexpr WideView kOpen = u"<RUVEX";
constexpr WideView kClose = u"</RUVEX>";
constexpr WideView kCity = u" CITY=\"";
constexpr WideView kCityEnd = u"\">";

WideText UpperCopy(WideView note) {
  WideText upper(note);
  for (char16_t& c : upper) {
    if (c < 0x80) {
      if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');  // as u_toupper, without the call
    } else if (c < 0xD800 || c > 0xDFFF) {
      c = char16_t(u_toupper(c));
    }
  }
  return upper;
}

bool At(WideView text, size_t pos, WideView word) { return text.substr(pos, word.size()) == word; }

// A city value passes when it is a prefix of the network's title, ignoring case.
bool CityPasses(WideView city) {
  WideView title = net.networkTitle;
  if (city.size() > title.size()) return false;
  return CompareFolded(city, title.substr(0, city.size())) == 0;
}

struct OpeningTag {
  int32_t kind = HomeContact;
  size_t stationStart = 0;
};

// Reads the attributes after "<RUVEX" at `pos` in the upper-case copy; false
// for any form the tag table does not allow.
bool ReadOpeningTag(WideView note, WideView upper, size_t pos, OpeningTag& tag) {
  struct TypeName {
    WideView text;
    int32_t kind;
  };
  static constexpr TypeName kTypes[] = {{u" TYPE=\"BUSINESS\"", BusinessContact},
                                        {u" TYPE=\"OTHER\"", OtherContact},
                                        {u" TYPE=\"HOME\"", HomeContact}};
  bool typed = false;
  for (const TypeName& type : kTypes) {
    if (At(upper, pos, type.text)) {
      tag.kind = type.kind;
      pos += type.text.size();
      typed = true;
      break;
    }
  }
  if (At(upper, pos, u">")) {
    tag.stationStart = pos + 1;
    return true;
  }
  if (!At(upper, pos, kCity)) return false;
  const size_t cityStart = pos + kCity.size();
  const size_t cityEnd = upper.find(kCityEnd, cityStart);
  if (cityEnd == WideView::npos) return false;
  if (!typed) tag.kind = HomeContact;
  if (!CityPasses(note.substr(cityStart, cityEnd - cityStart))) tag.kind = OtherCityContact;
  tag.stationStart = cityEnd + kCityEnd.size();
  return true;
}

void Append(WideText& target, WideView station) {
  if (!target.empty()) target += u';';
  target += station;
}

}  // namespace

void ParseStationTags(WideView note, WideText& businessText, WideText& otherText, ContactEntry& entry) {
  const WideText upperText = UpperCopy(note);
  const WideView upper = upperText;
  size_t t = upper.find(kOpen);
  while (t != WideView::npos) {
    OpeningTag tag;
    if (!ReadOpeningTag(note, upper, t + kOpen.size(), tag)) return;
    const size_t end = upper.find(kClose, tag.stationStart);
    if (end == WideView::npos) return;
    const WideView station = note.substr(tag.stationStart, end - tag.stationStart);
    switch (tag.kind) {
      case BusinessContact: Append(businessText, station); break;
      case OtherContact: Append(otherText, station); break;
      case HomeContact: Append(entry.stationText, station); break;
      default: break;  // another city
    }
    t = upper.find(kOpen, end + kClose.size());
  }
}

}  // namespace ruvex
