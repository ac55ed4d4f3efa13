// The settings store: the user's preferences and the state of the last run,
// held in globals while the program runs, read once from the registry key
// "Software\Ruvex\Ruvex" at start and written back once on Quit.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "network/network.h"
#include "platform/wide_text.h"

namespace ruvex {

inline constexpr char16_t kSettingsKey[] = u"Software\\Ruvex\\Ruvex";

// Buffer sizes in characters, the terminating zero included: a stored text
// that does not fit counts as absent.
inline constexpr size_t kNetworkPathChars = 1000;
inline constexpr size_t kLanguageChars = 128;
inline constexpr size_t kFontNameChars = 32;
inline constexpr size_t kSiteFilterChars = 255;
inline constexpr size_t kPimAppChars = 255;
inline constexpr size_t kHistoryReadChars = 1000;
inline constexpr size_t kExtraFoldersChars = 4000;
// Longest station-history entry written; longer entries are cut.
inline constexpr size_t kHistoryEntryMax = 63;
inline constexpr int kHistoryEntries = 10;

// Option bits of OptionRecord::flags.
enum OptionFlag : uint8_t {
  ShowStatistics = 1,
  ClearResetsTime = 2,
  StationAutoFill = 4,
  FewestChangesFirst = 8,
};

// Stored as 12 little-endian bytes in this order.
struct OptionRecord {
  uint32_t reserved0 = 0;
  uint32_t reserved1 = 0;
  uint8_t flags = 0;
  uint8_t dayHour = 0;  // bits 0-2 day index, bits 3-7 hour 0-23
  uint16_t reserved2 = 0;
  bool operator==(const OptionRecord&) const = default;
};
inline constexpr uint8_t kDefaultOptionFlags = ShowStatistics | ClearResetsTime;
inline constexpr uint8_t kDefaultDayHour = 9 << 3;

// The settings, owned here. The current language is `currentLanguage`
// (texts/texts.h) and the network path `net.currentNetworkPath`.
struct SettingsState {
  WideText fontName;    // at most 31 characters
  WideText siteFilter;  // at most 254 characters
  WideText pimApp;      // at most 254 characters
  OptionRecord options;
  uint32_t quitFlag = 0;
  uint32_t disclaimerFlag = 0;
  uint32_t updateFlag = 0;
  // Group and line states of the last run's network, and its date stamp.
  std::array<uint8_t, kMaxGroups> savedGroupState{};
  std::array<uint8_t, kMaxLines> savedLineState{};
  int savedLineCount = 0;  // how many bytes of savedLineState were stored
  uint32_t savedNetworkDate = 0;
  // "Current Database Name" as read at start.
  WideText storedNetworkName;
};
extern SettingsState settingsState;
// Each setting by the name the program uses for it.
inline WideText& fontName = settingsState.fontName;
inline WideText& siteFilter = settingsState.siteFilter;
inline WideText& pimApp = settingsState.pimApp;
inline OptionRecord& options = settingsState.options;
inline uint32_t& quitFlag = settingsState.quitFlag;
inline uint32_t& disclaimerFlag = settingsState.disclaimerFlag;
inline uint32_t& updateFlag = settingsState.updateFlag;
inline std::array<uint8_t, kMaxGroups>& savedGroupState = settingsState.savedGroupState;
inline std::array<uint8_t, kMaxLines>& savedLineState = settingsState.savedLineState;
inline int& savedLineCount = settingsState.savedLineCount;
inline uint32_t& savedNetworkDate = settingsState.savedNetworkDate;
inline WideText& storedNetworkName = settingsState.storedNetworkName;

// A station field with its drop-down history list.
struct StationFieldAccess {
  virtual ~StationFieldAccess() = default;
  virtual int Count() = 0;
  virtual WideText Entry(int index) = 0;
  virtual void Append(const WideText& text) = 0;
  virtual void SetText(const WideText& text) = 0;
};

// Tests: every setting back to its initial empty or zero value, the
// language to "English".
void ResetSettings();

// Reads every setting, applies the defaults, loads the station history
// into both fields; returns "Current Database Name".
WideText LoadSettings(StationFieldAccess& departure, StationFieldAccess& arrival);
// Writes every setting and the history of `historyField`. 1 when the
// settings reached the file, else 0 (reported).
int SaveSettings(StationFieldAccess& historyField);
// After the start-up network opened: the saved group and line states come
// back when the network's date stamp is the saved one. 1 when restored.
int RestoreNetworkState();
// F0..F9 from the field's list; the names beyond its entries are deleted.
int SaveStationHistory(StationFieldAccess& field);
// F0..F9 appended to both lists; F0 and F1 become the two fields' texts.
void LoadStationHistory(StationFieldAccess& departure, StationFieldAccess& arrival);

}  // namespace ruvex
