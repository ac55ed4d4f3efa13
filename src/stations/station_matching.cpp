// The station resolver: trailing ";", bracketed parts, ";" lists, contact
// labels, "%" extra minutes, then the name lookup over the loaded network.
#include "stations/station_matching.h"

#include <algorithm>
#include <climits>

#include "platform/collation.h"
#include "platform/text_services.h"
#include "stations/station_match_index.h"

namespace ruvex {

std::array<StationId, kCandidateSlots> stationCandidates = {kNoStation};
std::array<uint8_t, kCandidateSlots> candidateExtraTimes = {};

namespace {

// Room for the decomposed comparison key; a longer decomposition leaves the
// text as typed as its key (the collator treats both forms alike).
constexpr size_t kKeyCapacity = 500;
// Minutes beyond this are taken as this (keeps N x 6 far from overflow).
constexpr long kMaxExtraMinutes = 1000000;

ContactLabelSource* contactSource = nullptr;

struct CandidateList {
  int count = 0;
  int16_t ids[kMaxCandidates] = {};
  uint8_t times[kMaxCandidates] = {};
  void Add(int id, uint8_t time) {
    if (count == kMaxCandidates) return;  // further stations are dropped
    ids[count] = int16_t(id);
    times[count] = time;
    ++count;
  }
  void Publish() const {
    for (int i = 0; i < count; ++i) {
      stationCandidates[size_t(i)] = StationId(ids[i]);
      candidateExtraTimes[size_t(i)] = times[i];
    }
    stationCandidates[size_t(count)] = kNoStation;
  }
};

// The byte an extra time takes in candidateExtraTimes: negative times give
// 0, times beyond a byte give its largest value.
uint8_t CandidateTime(int extraTime) { return uint8_t(std::clamp(extraTime, 0, 255)); }

void TrimTrailingSemicolons(WideText& text) {
  while (text.size() > 1 && text.back() == u';') text.pop_back();
}

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Decimal number after leading blanks and an optional sign; stops at the
// first non-digit; no digits give 0.
long ReadMinutes(WideView text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = std::min(value * 10 + (text[i] - u'0'), kMaxExtraMinutes);
  }
  return negative ? -value : value;
}

WideText ComparisonKey(const WideText& text) {
  WideText key = CanonicalDecomposition(text);
  return key.size() <= kKeyCapacity ? key : text;
}

int Resolve(WideText text, int& extraTime, bool followContacts);

// Every element is resolved on its own; a contact element contributes its
// stations. At most kMaxCandidates stations are kept, in order.
int ResolveList(const WideText& part, bool followContacts) {
  CandidateList list;
  size_t begin = 0;
  for (;;) {
    size_t end = part.find(u';', begin);
    WideText element = part.substr(begin, end == WideText::npos ? WideText::npos : end - begin);
    int time = 0;
    int r = Resolve(element, time, followContacts);
    if (r >= 0) {
      list.Add(r, CandidateTime(time));
    } else if (r == SeveralStations || r <= ContactResultBase) {
      for (int i = 0; i < kMaxCandidates && stationCandidates[size_t(i)] != kNoStation; ++i) {
        list.Add(stationCandidates[size_t(i)].value, candidateExtraTimes[size_t(i)]);
      }
    }
    if (end == WideText::npos) break;
    begin = end + 1;
  }
  list.Publish();
  return list.count > 0 ? SeveralStations : NoStation;
}

// The first row whose label equals the part; its station text is resolved
// without following contact labels again, so that a contact naming itself
// (or a cycle of contacts) ends.
bool ResolveContact(const WideText& part, int& result) {
  if (!contactSource) return false;
  contactSource->Refresh();
  int rows = contactSource->RowCount();
  for (int row = 0; row < rows; ++row) {
    if (contactSource->Label(row) != part) continue;
    int time = 0;
    int r = Resolve(contactSource->StationText(row), time, false);
    if (r == NoStation) {
      result = NoStation;
    } else {
      if (r >= 0) {
        stationCandidates[0] = StationId(int16_t(r));
        stationCandidates[1] = kNoStation;
        candidateExtraTimes[0] = CandidateTime(time);
      }
      result = ContactResultBase - row;
    }
    return true;
  }
  return false;
}

int Resolve(WideText text, int& extraTime, bool followContacts) {
  extraTime = 0;
  TrimTrailingSemicolons(text);
  WideText key = ComparisonKey(text);
  WideText part = BracketedPart(text);
  if (part.empty()) return NoStation;
  key = BracketedPart(key);

  if (part.find(u';') != WideText::npos) return ResolveList(part, followContacts);

  if (part[0] == u'@' && followContacts) {
    int result = NoStation;
    if (ResolveContact(part, result)) return result;
  }

  size_t percent = part.find(u'%');
  if (percent != WideText::npos) {
    extraTime = int(ReadMinutes(WideView(part).substr(percent + 1)) * 6);
    part.resize(percent);
    key = part;
    // A bare "%N" names no station (an empty piece would match every name).
    if (part.empty()) {
      extraTime = 0;
      return NoStation;
    }
  }

  int station = FindStationByName(part, key);
  if (station == NoStation) extraTime = 0;
  return station;
}

}  // namespace

int CompareStationNames(const char16_t* a, int lengthA, const char16_t* b, int lengthB) {
  return CollateNames(a, lengthA, b, lengthB);
}

WideText BracketedPart(WideView text) {
  size_t open = text.find(u'[');
  if (open != WideView::npos) {
    size_t close = text.find(u']', open + 1);
    if (close != WideView::npos) return WideText(text.substr(open + 1, close - open - 1));
  }
  return WideText(text);
}

int ResolveStationText(WideText& text, int& extraTime) {
  TrimTrailingSemicolons(text);
  return Resolve(text, extraTime, true);
}

void SetContactLabelSource(ContactLabelSource* source) { contactSource = source; }

}  // namespace ruvex
