// Reading and writing the settings under "Software\Ruvex\Ruvex": every
// value has its buffer size and its default, and is read in a fixed order.
#include "shell/settings.h"

#include <algorithm>
#include <string>
#include <vector>

#include "network/service.h"
#include "platform/file_store.h"
#include "platform/registry.h"
#include "texts/texts.h"

namespace ruvex {

// Moves the program's settings between shared variables and one registry key. LoadSettings fills
// the variables, keeps the stored group and line states in saved copies and ends by filling both
// station fields. RestoreNetworkState can then copy those states into the loaded network, provided
// its date equals the saved one. SaveSettings takes the states from the live network, not from the
// saved copies, and flushes at the end. Numbers pass through little-endian helpers, so the stored
// bytes do not depend on the host's byte order.
SettingsState settingsState;

namespace {

// Buffer of the two binary state values.
constexpr uint32_t kStateBufferBytes = 2000;

void ReportDamage() {
  RegistryParseProblem problem;
  if (!TakeRegistryDamage(problem)) return;
  std::string format = "The settings file [%s] is damaged at line " + std::to_string(problem.line) + " (" +
                       problem.reason + "); the default settings are used.";
  ShowError(0, FromUtf8(format), FromUtf8(RegistryFilePath()));
}

// On false the error box has already been shown, and the callers return without changing any
// setting.
bool OpenSettingsKey(RegistryKey& key) {
  if (OpenOrCreateKey(kSettingsKey, key) != RegistryResult::Ok) {
    ShowError(0, u"Could not open registry", u"");
    return false;
  }
  ReportDamage();
  return true;
}

// The target is written in both cases: a failed read gives the fallback, never the earlier
// content.
void ReadText(RegistryKey key, WideView name, size_t bufferChars, WideText& target, WideView fallback) {
  WideText text;
  if (QueryTextValue(key, name, bufferChars, text) == RegistryResult::Ok)
    target = text;
  else
    target = WideText(fallback);
}

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void PutLe32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
}
uint32_t GetLe32(const uint8_t* in) {
  // Each byte is widened to unsigned before its shift; as a plain int, a high byte of 0x80 or more
  // would be shifted into the sign bit.
  return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

// Two 32-bit words at 0 and 4, the flags at 8, the day and hour at 9 and a 16-bit word at 10, low
// byte first. The reserved fields are carried along so that loading and saving again keeps them.
// OptionFromBytes must mirror any change here.
std::array<uint8_t, 12> OptionBytes(const OptionRecord& o) {
  std::array<uint8_t, 12> b{};
  PutLe32(&b[0], o.reserved0);
  PutLe32(&b[4], o.reserved1);
  b[8] = o.flags;
  b[9] = o.dayHour;
  b[10] = uint8_t(o.reserved2);
  b[11] = uint8_t(o.reserved2 >> 8);
  return b;
}

OptionRecord OptionFromBytes(const std::array<uint8_t, 12>& b) {
  OptionRecord o;
  o.reserved0 = GetLe32(&b[0]);
  o.reserved1 = GetLe32(&b[4]);
  o.flags = b[8];
  o.dayHour = b[9];
  o.reserved2 = uint16_t(b[10] | b[11] << 8);
  return o;
}

// A 4-byte value read straight into its variable: a shorter stored value
// replaces only its leading bytes, as the platform's read would.
void ReadStraight(RegistryKey key, WideView name, uint32_t& target, uint32_t fallback) {
  uint8_t bytes[4];
  // The current value fills the buffer first: with 0x11223344 in the target and the single byte AA
  // stored, the result is 0x112233AA. A failed read gives the fallback instead.
  PutLe32(bytes, target);
  uint32_t size = sizeof bytes;
  target = QueryValue(key, name, bytes, size) == RegistryResult::Ok ? GetLe32(bytes) : fallback;
}

void WriteBinary(RegistryKey key, WideView name, const uint8_t* data, size_t size) {
  SetValue(key, name, kRegBinary, data, uint32_t(size));
}

void WriteLe32(RegistryKey key, WideView name, uint32_t v) {
  uint8_t bytes[4];
  PutLe32(bytes, v);
  WriteBinary(key, name, bytes, sizeof bytes);
}

WideText HistoryName(int i) { return u"F" + FromUtf8(std::to_string(i)); }

// An entry cut to the stored length, never inside a surrogate pair.
WideText HistoryEntryToStore(WideText entry) {
  if (entry.size() <= kHistoryEntryMax) return entry;
  size_t cut = kHistoryEntryMax;
  // A high surrogate as the last unit kept would lose its partner. With a limit of 10 and a pair
  // in units 9 and 10 (counted from 0), the cut moves to 9 and the whole pair goes.
  if (entry[cut - 1] >= 0xD800 && entry[cut - 1] <= 0xDBFF) --cut;
  entry.resize(cut);
  return entry;
}

// Slots past the field's count are deleted, or entries of an earlier, longer list would come back
// at the next load. With 3 entries F0 to F2 are written and the rest removed.
void WriteStationHistory(RegistryKey key, StationFieldAccess& field) {
  const int count = field.Count();
  for (int i = 0; i < kHistoryEntries; ++i) {
    if (i < count)
      SetTextValue(key, HistoryName(i), HistoryEntryToStore(field.Entry(i)));
    else
      DeleteValue(key, HistoryName(i));
  }
}

// "Extra Folders": host folders, separated by ";", that belong to the file
// store besides the device root (the folder walk searches them too).
void ReadExtraFolders(RegistryKey key) {
  WideText text;
  std::vector<std::string> folders;
  if (QueryTextValue(key, u"Extra Folders", kExtraFoldersChars, text) == RegistryResult::Ok) {
    size_t start = 0;
    // Text such as "/a; /b ;c" gives "/a" and "/b": blanks around a piece are trimmed, and a piece
    // that is empty or does not begin with "/" is dropped. The last piece sets start past the
    // size, which ends the loop.
    while (start <= text.size()) {
      size_t end = text.find(u';', start);
      if (end == WideText::npos) end = text.size();
      std::string folder = ToUtf8(WideView(text).substr(start, end - start));
      while (!folder.empty() && folder.back() == ' ') folder.pop_back();
      while (!folder.empty() && folder.front() == ' ') folder.erase(folder.begin());
      if (!folder.empty() && folder[0] == '/') folders.push_back(folder);
      start = end + 1;
    }
  }
  // Also reached when the value could not be read: the empty list then replaces the folders set
  // before.
  SetExtraStoreFolders(std::move(folders));
}

// Returns 1 once written. A failure shows its own box before 0 is returned, so callers just pass
// the result on.
int Flush() {
  RegistryResult result = FlushRegistry();
  if (result == RegistryResult::Ok) return 1;
  if (result == RegistryResult::DamagedKept)
    ShowError(0, u"The damaged settings file [%s] could not be copied aside: it is kept as it is and the settings "
                 u"were not saved.",
              FromUtf8(RegistryFilePath()));
  else
    ShowError(0, u"Could not save the settings to [%s]", FromUtf8(RegistryFilePath()));
  return 0;
}

}  // namespace

// Resets memory only; the stored values stay and the next LoadSettings reads them again.
void ResetSettings() {
  currentLanguage = u"English";
  settingsState = {};
  net.currentNetworkPath.clear();
  SetExtraStoreFolders({});
}

// Returns the stored network name, or an empty text when the key could not be opened; the fields
// and variables are then untouched.
WideText LoadSettings(StationFieldAccess& departure, StationFieldAccess& arrival) {
  RegistryKey key;
  if (!OpenSettingsKey(key)) return {};

  ReadText(key, u"Current Database", kNetworkPathChars, net.currentNetworkPath, u"");
  WideText name;
  ReadText(key, u"Current Database Name", kNetworkPathChars, name, u"");

  std::vector<uint8_t> buffer(kStateBufferBytes);
  uint32_t size = kStateBufferBytes;
  savedGroupState.fill(kGroupOpen);
  // A shorter value leaves the remaining groups open.
  if (QueryValue(key, u"Current Database Groups", buffer.data(), size) == RegistryResult::Ok)
    std::copy_n(buffer.begin(), std::min<size_t>(size, kMaxGroups), savedGroupState.begin());

  // The query before left the stored length in size, so the capacity has to be set again.
  size = kStateBufferBytes;
  // A network has at most 256 lines: bytes beyond them are not taken.
  if (QueryValue(key, u"Current Database Lines", buffer.data(), size) == RegistryResult::Ok) {
    // RestoreNetworkState copies no more than this count, so it must match the bytes taken: 300
    // stored bytes count as 256. When the read fails, the count keeps its earlier value.
    savedLineCount = int(std::min<size_t>(size, kMaxLines));
    std::copy_n(buffer.begin(), savedLineCount, savedLineState.begin());
  }

  ReadStraight(key, u"Current Database Version", savedNetworkDate, 0);
  ReadText(key, u"Language", kLanguageChars, currentLanguage, u"English");
  ReadText(key, u"Font", kFontNameChars, fontName, u"");
  ReadText(key, u"Filtre1", kSiteFilterChars, siteFilter, u"No entry fee");
  ReadText(key, u"PimApp", kPimAppChars, pimApp, u"Pocket Outlook");

  // The buffer starts from the current options, not from zeros, as in ReadStraight.
  std::array<uint8_t, 12> optionBytes = OptionBytes(options);
  size = uint32_t(optionBytes.size());
  if (QueryValue(key, u"Option", optionBytes.data(), size) == RegistryResult::Ok) {
    options = OptionFromBytes(optionBytes);
  } else {
    options = OptionRecord{};
    options.flags = kDefaultOptionFlags;
    options.dayHour = kDefaultDayHour;
    selectedDay = 0;
  }

  ReadStraight(key, u"Quit", quitFlag, 0);
  ReadStraight(key, u"Disclaimer", disclaimerFlag, 0);
  ReadStraight(key, u"Update", updateFlag, 0);
  ReadExtraFolders(key);

  LoadStationHistory(departure, arrival);
  storedNetworkName = name;
  return name;
}

int SaveSettings(StationFieldAccess& historyField) {
  RegistryKey key;
  if (!OpenSettingsKey(key)) return 0;

  SetTextValue(key, u"Current Database", net.currentNetworkPath);
  SetTextValue(key, u"Language", currentLanguage);
  WriteBinary(key, u"Current Database Groups", net.groupState.data(), net.groupState.size());
  // A negative line count becomes 0 before the conversion; -1 turned into size_t would be huge,
  // and the whole array would be written.
  size_t lines = std::min(size_t(std::max(net.lineCount, 0)), net.lineStates.size());
  WriteBinary(key, u"Current Database Lines", net.lineStates.data(), lines);
  WriteLe32(key, u"Current Database Version", net.networkDate);
  // An empty font, filter or contacts program is not written, so a value stored earlier stays in
  // the registry.
  if (!fontName.empty()) SetTextValue(key, u"Font", fontName);
  if (!siteFilter.empty()) SetTextValue(key, u"Filtre1", siteFilter);
  if (!pimApp.empty()) SetTextValue(key, u"PimApp", pimApp);
  std::array<uint8_t, 12> optionBytes = OptionBytes(options);
  WriteBinary(key, u"Option", optionBytes.data(), optionBytes.size());
  WriteLe32(key, u"Quit", quitFlag);
  WriteLe32(key, u"Disclaimer", disclaimerFlag);
  WriteLe32(key, u"Update", updateFlag);
  WriteStationHistory(key, historyField);
  return Flush();
}

// Needs LoadSettings and a loaded network first. Returns 0 with the network's states unchanged
// when the dates differ, since the saved bytes are matched to groups and lines by position alone.
int RestoreNetworkState() {
  if (net.networkDate != savedNetworkDate) return 0;
  net.groupState = savedGroupState;
  // Only the lines that were stored: the others keep the loader's state.
  size_t lines = std::min({size_t(std::max(net.lineCount, 0)), net.lineStates.size(), size_t(savedLineCount)});
  // With 10 states stored and 14 lines loaded, the first 10 are copied and the last 4 are left.
  std::copy_n(savedLineState.begin(), lines, net.lineStates.begin());
  return 1;
}

int SaveStationHistory(StationFieldAccess& field) {
  RegistryKey key;
  if (!OpenSettingsKey(key)) return 0;
  WriteStationHistory(key, field);
  return Flush();
}

// Opens the key without an error box or damage report. Entries are appended to both fields without
// emptying their lists first.
void LoadStationHistory(StationFieldAccess& departure, StationFieldAccess& arrival) {
  RegistryKey key;
  if (OpenOrCreateKey(kSettingsKey, key) != RegistryResult::Ok) return;
  for (int i = 0; i < kHistoryEntries; ++i) {
    WideText text;
    if (QueryTextValue(key, HistoryName(i), kHistoryReadChars, text) != RegistryResult::Ok) continue;
    departure.Append(text);
    arrival.Append(text);
    // F0 also becomes the departure text and F1 the arrival text. The slot number decides, not the
    // order of successful reads: if F0 is missing, F1 still goes to the arrival field.
    if (i == 0) departure.SetText(text);
    if (i == 1) arrival.SetText(text);
  }
}

}  // namespace ruvex
