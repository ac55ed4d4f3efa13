// Station name matching: the one comparison of station names and the
// resolver that turns a typed or stored station text into a station, a list
// of stations or a contact's stations.
//
// Station text grammar, applied in this order: trailing ";" are ignored; only
// the part between the first "[" and the first "]" after it counts, when
// both are present; ";" separates a list of station texts; "@label" names a
// contact; "name%N" adds N minutes; anything else is a station name or a
// piece of one.
#pragma once
#include <array>
#include <cstdint>

#include "network/ids.h"
#include "platform/wide_text.h"

namespace ruvex {

// Result codes of ResolveStationText besides a StationId (0 .. stationCount-1).
inline constexpr int NoStation = -1;        // empty, unknown, or a contact without station
inline constexpr int SeveralStations = -2;  // a ";" list; the stations are in stationCandidates
inline constexpr int ContactResultBase = -10;  // contact in row r gives ContactResultBase - r

inline constexpr int kCandidateSlots = 20;  // 19 stations and the end mark -1
inline constexpr int kMaxCandidates = kCandidateSlots - 1;

// Stations of the last list or contact resolved, ended by -1, and the extra
// time (units of 10 seconds) of each.
extern std::array<StationId, kCandidateSlots> stationCandidates;  // ends at the first kNoStation
extern std::array<uint8_t, kCandidateSlots> candidateExtraTimes;

// Compares two station names without regard to case, accents, punctuation,
// symbols and character width. A length of -1 means up to the terminating
// zero. Returns -1, 0 or 1.
int CompareStationNames(const char16_t* a, int lengthA, const char16_t* b, int lengthB);

// The characters between the first "[" and the first "]" after it, or the
// whole text when there is no such pair.
WideText BracketedPart(WideView text);

// Resolves a station text against the loaded network. Removes trailing ";"
// from `text` itself (one character always stays). Returns a StationId,
// NoStation, SeveralStations or ContactResultBase - row; `extraTime` is
// the "%" suffix in time units when a single station was resolved, else 0.
int ResolveStationText(WideText& text, int& extraTime);

// The contact list as the resolver sees it. The contacts subsystem installs
// its own; without one there are no rows.
struct ContactLabelSource {
  virtual ~ContactLabelSource() = default;
  virtual void Refresh() = 0;                    // reread the list (it hints when empty)
  virtual int RowCount() = 0;
  virtual WideText Label(int row) = 0;           // "@" name "(" kind ")"
  virtual WideText StationText(int row) = 0;     // the station text of the row's tags
};
// nullptr restores the empty default. The source must outlive its use.
void SetContactLabelSource(ContactLabelSource* source);

// Drops the folded station names; the next resolution folds the names of the
// loaded network again. Call when a network has been loaded.
void ResetStationMatchIndex();

}  // namespace ruvex
