/*
 * Runs the settings code against a registry text file in a temporary folder. A test sets the
 * global settings, the loaded network and a fake station field, saves them, clears the memory with
 * NextRun and loads again, so what comes back has passed through the file. The fixture collects
 * the error boxes, which lets a test check the messages next to the return values and the bytes on
 * disk. Other tests write odd, oversized or damaged data first, bypassing the save code, and check
 * which values are taken, cut or replaced by defaults.
 */
#include "shell/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../platform/file_size_limit.h"
#include "main/reset_state.h"
#include "network/service.h"
#include "platform/file_store.h"
#include "platform/message_host.h"
#include "platform/registry.h"
#include "texts/texts.h"

namespace ruvex {
namespace {
namespace fs = std::filesystem;

// Plays the part of a station input field with its drop-down list. `texts` counts the SetText
// calls, so a test can tell a field that was never set from one set to an empty text. Entry uses
// at(), so an index outside the list throws instead of reading past it.
struct FakeField : StationFieldAccess {
  std::vector<WideText> list;
  WideText text;
  int texts = 0;
  int Count() override { return int(list.size()); }
  WideText Entry(int index) override { return list.at(size_t(index)); }
  void Append(const WideText& t) override { list.push_back(t); }
  void SetText(const WideText& t) override {
    text = t;
    ++texts;
  }
};

// Binary mode keeps the bytes exact for comparisons. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Takes ints so that letters and hex values can stand in one list without narrowing errors; each
// is cut to its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(uint8_t(b));
  return out;
}

// n counts UTF-16 units, the unit in which the length limits below are checked.
WideText Repeat(char16_t c, size_t n) { return WideText(n, c); }

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Tests of one process
    // share the folder name, so leftovers are removed before the folder is made.
    dir_ = fs::temp_directory_path() / ("ruvex-settings-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "registry.reg";
    SetRegistryFile(file_.string());
    // One test sets this to true; with it still set, the tests that count messages would see none.
    silentMode = false;
    // The handler captures this fixture, so it must be removed before the fixture goes away;
    // TearDown does that first. Both the handler and the file path stay in force across NextRun,
    // which the tests rely on when they load after it.
    SetMessageHandler([this](const MessageRequest& r) {
      messages_.push_back(r.text);
      return MessageAnswer::Ok;
    });
    NextRun();
  }
  void TearDown() override {
    SetMessageHandler({});
    SetRegistryFile("");
    ResetAllState();
    fs::remove_all(dir_);
  }
  // What a new start of the program sees: the file only.
  void NextRun() { ResetAllState(); }
  // A network as its loader leaves it.
  static void LoadedNetwork(int lines, uint32_t date, const WideText& path = u"\\Storage Card\\Paris.pdb") {
    // lineStates gets one entry per line, all open, and every group is open too. A test closes
    // some afterwards, so a restored state can be told from the loader's.
    net.lineCount = lines;
    net.lineStates.assign(size_t(lines), kLineOpen);
    net.groupState.fill(kGroupOpen);
    net.networkDate = date;
    net.currentNetworkPath = path;
  }
  // A failed open is recorded as a test failure, but the key is still returned and the test goes
  // on.
  RegistryKey Key() {
    RegistryKey key;
    EXPECT_EQ(OpenOrCreateKey(kSettingsKey, key), RegistryResult::Ok);
    return key;
  }
  // Writes straight to the registry, so it can store what SaveSettings would refuse or cut. The
  // flush matters: without it the value would be lost in NextRun. A failed ASSERT here leaves only
  // this helper, not the calling test.
  void StoreText(WideView name, WideView text) {
    SetTextValue(Key(), name, text);
    ASSERT_EQ(FlushRegistry(), RegistryResult::Ok);
  }
  // The type is binary whatever the name, so this can also store a text setting under the wrong
  // type.
  void StoreBytes(WideView name, const std::vector<uint8_t>& bytes) {
    SetValue(Key(), name, kRegBinary, bytes.data(), uint32_t(bytes.size()));
    ASSERT_EQ(FlushRegistry(), RegistryResult::Ok);
  }
  // Value names and data of the settings key as they are in the file.
  std::vector<RegistryValueImage> FileValues() {
    // Parses the file itself instead of asking the registry, so only what was really flushed is
    // seen, in file order. A file without the settings key gives an empty list.
    std::vector<RegistryKeyImage> keys;
    RegistryParseProblem problem;
    EXPECT_TRUE(ParseRegistryText(ReadAll(file_), keys, problem)) << problem.reason;
    for (const RegistryKeyImage& k : keys)
      if (k.path == kSettingsKey) return k.values;
    return {};
  }
  // For tests that look only at the globals or the returned name; the station fields are thrown
  // away.
  WideText Load() {
    FakeField departure, arrival;
    return LoadSettings(departure, arrival);
  }

  fs::path dir_, file_;
  std::vector<WideText> messages_;
};

TEST_F(SettingsTest, FirstStartTakesTheDefaultsAndQuitWritesEveryValue) {
  FakeField departure, arrival;
  // A day other than 0, so that the check below shows loading sets it.
  selectedDay = 5;
  EXPECT_EQ(LoadSettings(departure, arrival), u"");
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(currentLanguage, u"English");
  EXPECT_EQ(fontName, u"");
  EXPECT_EQ(siteFilter, u"No entry fee");
  EXPECT_EQ(pimApp, u"Pocket Outlook");
  EXPECT_EQ(options, (OptionRecord{0, 0, 3, 0x48, 0}));
  EXPECT_EQ(selectedDay, 0);  // "Option" absent: day 0
  EXPECT_EQ(net.currentNetworkPath, u"");
  std::array<uint8_t, kMaxGroups> allOpen;
  allOpen.fill(kGroupOpen);
  EXPECT_EQ(savedGroupState, allOpen);
  EXPECT_EQ(savedLineCount, 0);
  EXPECT_EQ(savedNetworkDate, 0u);
  // The OR is 0 only when all three flags are 0.
  EXPECT_EQ(quitFlag | disclaimerFlag | updateFlag, 0u);
  EXPECT_TRUE(departure.list.empty());
  EXPECT_TRUE(arrival.list.empty());
  // The counters never go down, so a sum of 0 means neither field had its text set.
  EXPECT_EQ(departure.texts + arrival.texts, 0);

  // The font layer stores the system font's name; a network is opened.
  fontName = u"Tahoma";
  LoadedNetwork(3, 0xB1C2D3E4);
  net.lineStates[1] = kLineClosed;
  // The font name had to be set first: an empty text is not written, and "Font" would be missing
  // from the names below.
  ASSERT_EQ(SaveSettings(arrival), 1);
  EXPECT_TRUE(messages_.empty());

  std::vector<RegistryValueImage> values = FileValues();
  std::vector<std::string> names;
  for (const auto& v : values) names.push_back(ToUtf8(v.name));
  // The whole list is compared, so an additional, missing or reordered value fails. There is no F0
  // because the station list is empty.
  EXPECT_EQ(names, (std::vector<std::string>{"Current Database", "Language", "Current Database Groups",
                                             "Current Database Lines", "Current Database Version", "Font",
                                             "Filtre1", "PimApp", "Option", "Quit", "Disclaimer", "Update"}));
  // An unknown name gives an empty image, so the comparison fails instead of reading something
  // invalid.
  auto value = [&](const char* name) {
    for (const auto& v : values)
      if (ToUtf8(v.name) == name) return v;
    return RegistryValueImage{};
  };
  EXPECT_EQ(value("Language").type, kRegSz);
  // Texts are stored as UTF-16, low byte first, with the closing zero: 7 letters and the zero make
  // 16 bytes.
  EXPECT_EQ(value("Language").data, Bytes({'E', 0, 'n', 0, 'g', 0, 'l', 0, 'i', 0, 's', 0, 'h', 0, 0, 0}));
  // The path has 23 characters; with the closing zero that is 24 * 2 = 48 bytes.
  EXPECT_EQ(value("Current Database").data.size(), (std::u16string(u"\\Storage Card\\Paris.pdb").size() + 1) * 2);
  // One byte for each group; 0x13 is 19, the value of an open group.
  EXPECT_EQ(value("Current Database Groups").data, std::vector<uint8_t>(50, 0x13));
  EXPECT_EQ(value("Current Database Lines").data, Bytes({1, 0, 1}));
  // 0xB1C2D3E4 is stored with its low byte first.
  EXPECT_EQ(value("Current Database Version").data, Bytes({0xE4, 0xD3, 0xC2, 0xB1}));
  EXPECT_EQ(value("Option").type, kRegBinary);
  // The record takes 12 bytes: two 32-bit fields in bytes 0 to 7, then 3 and 0x48 in bytes 8 and
  // 9, and a 16-bit field in the last two.
  EXPECT_EQ(value("Option").data, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 3, 0x48, 0, 0}));
  EXPECT_EQ(value("Quit").data, Bytes({0, 0, 0, 0}));
}

TEST_F(SettingsTest, EverySettingComesBackFromTheRegistry) {
  currentLanguage = u"Fran\u00e7ais";
  fontName = u"Nina";
  siteFilter = u"Museum";
  pimApp = u"Contacts";
  // Each field has a different value, so two swapped fields would show. The two flags together
  // make 12, the number compared after loading, and 17 << 3 | 5 is 141.
  options = OptionRecord{0x11223344, 0x55667788, StationAutoFill | FewestChangesFirst, uint8_t(17 << 3 | 5), 0xBEEF};
  quitFlag = 7;
  disclaimerFlag = 0xDEADBEEF;
  updateFlag = 0x01020304;
  LoadedNetwork(4, 0x0C0FFEE1);
  net.lineStates = {kLineClosed, kLineOpen, kLineInService, kLineClosed};
  net.groupState[2] = kGroupClosed;
  FakeField history;
  // Two entries more than are kept, so Station 10 and Station 11 must not come back.
  for (int i = 0; i < 12; ++i) history.list.push_back(u"Station " + FromUtf8(std::to_string(i)) + u";");
  ASSERT_EQ(SaveSettings(history), 1);
  StoreText(u"Current Database Name", u"Paris");  // written by others, only read here

  NextRun();
  FakeField departure, arrival;
  // LoadSettings returns the stored network name and also leaves it in storedNetworkName.
  EXPECT_EQ(LoadSettings(departure, arrival), u"Paris");
  EXPECT_EQ(storedNetworkName, u"Paris");
  EXPECT_EQ(currentLanguage, u"Fran\u00e7ais");
  EXPECT_EQ(fontName, u"Nina");
  EXPECT_EQ(siteFilter, u"Museum");
  EXPECT_EQ(pimApp, u"Contacts");
  EXPECT_EQ(options, (OptionRecord{0x11223344, 0x55667788, 12, uint8_t(17 << 3 | 5), 0xBEEF}));
  EXPECT_EQ(quitFlag, 7u);
  EXPECT_EQ(disclaimerFlag, 0xDEADBEEFu);
  EXPECT_EQ(updateFlag, 0x01020304u);
  EXPECT_EQ(net.currentNetworkPath, u"\\Storage Card\\Paris.pdb");
  EXPECT_EQ(savedNetworkDate, 0x0C0FFEE1u);
  EXPECT_EQ(savedLineCount, 4);
  EXPECT_EQ(savedGroupState[2], kGroupClosed);
  EXPECT_EQ(savedGroupState[3], kGroupOpen);
  EXPECT_TRUE(messages_.empty());

  // F0..F9 hold the first ten entries; both lists get them, and the first
  // two are the last run's departure and arrival.
  std::vector<WideText> expected(history.list.begin(), history.list.begin() + 10);
  EXPECT_EQ(departure.list, expected);
  EXPECT_EQ(arrival.list, expected);
  EXPECT_EQ(departure.text, u"Station 0;");
  EXPECT_EQ(arrival.text, u"Station 1;");
  // One call each: the text is set once, not again for every entry appended.
  EXPECT_EQ(departure.texts, 1);
  EXPECT_EQ(arrival.texts, 1);

  // The same network version gets its states back; another one keeps the
  // loader's states.
  LoadedNetwork(4, 0x0C0FFEE1);
  // The stored states are applied only when the date saved with them equals that of the loaded
  // network.
  EXPECT_EQ(RestoreNetworkState(), 1);
  // Closed is 0, open 1 and in service 3, in the order saved above.
  EXPECT_EQ(net.lineStates, (std::vector<uint8_t>{0, 1, 3, 0}));
  EXPECT_EQ(net.groupState[2], kGroupClosed);
  // The date differs by one in its last digit. Group 2 is still closed in savedGroupState, but
  // must not reach the network.
  LoadedNetwork(4, 0x0C0FFEE2);
  EXPECT_EQ(RestoreNetworkState(), 0);
  EXPECT_EQ(net.lineStates, (std::vector<uint8_t>{1, 1, 1, 1}));
  EXPECT_EQ(net.groupState[2], kGroupOpen);
}

TEST_F(SettingsTest, EmptiedTextsAreNotWrittenAndTheStoredOnesComeBack) {
  FakeField history;
  fontName = u"Nina";
  siteFilter = u"Museum";
  pimApp = u"Contacts";
  ASSERT_EQ(SaveSettings(history), 1);

  NextRun();
  // Loading brings the three stored texts back into memory; clearing them afterwards is what makes
  // the next save skip them. A skipped value stays in the registry as it was, unlike a surplus
  // history entry, which is deleted.
  Load();
  fontName.clear();
  siteFilter.clear();
  pimApp.clear();
  ASSERT_EQ(SaveSettings(history), 1);
  NextRun();
  Load();
  EXPECT_EQ(fontName, u"Nina");
  EXPECT_EQ(siteFilter, u"Museum");
  EXPECT_EQ(pimApp, u"Contacts");

  // Never stored: the defaults.
  fs::remove(file_);
  // The registry keeps its content in memory, so removing the file takes effect only after this
  // reset.
  NextRun();
  Load();
  siteFilter.clear();
  pimApp.clear();
  ASSERT_EQ(SaveSettings(history), 1);
  NextRun();
  Load();
  // The defaults were cleared before the save, so they come from this load and not from the file.
  EXPECT_EQ(siteFilter, u"No entry fee");
  EXPECT_EQ(pimApp, u"Pocket Outlook");
  EXPECT_EQ(fontName, u"");
}

TEST_F(SettingsTest, HistoryHoldsAtMostTenEntriesOfAtMost63Characters) {
  FakeField ten;
  // Fills F0 to F9, so the shorter list saved next has old entries to remove.
  for (int i = 0; i < 10; ++i) ten.list.push_back(u"Old " + FromUtf8(std::to_string(i)));
  ASSERT_EQ(SaveSettings(ten), 1);

  // Three entries: F3..F9 of the previous run are deleted.
  FakeField three;
  three.list = {u"A;", u"B;", Repeat(u'x', 70)};
  // Called without SaveSettings: the deletions are checked after NextRun, so this call must write
  // the file itself.
  ASSERT_EQ(SaveStationHistory(three), 1);
  NextRun();
  RegistryKey key = Key();
  WideText text;
  for (int i = 3; i < 10; ++i)
    EXPECT_EQ(QueryTextValue(key, u"F" + FromUtf8(std::to_string(i)), 100, text), RegistryResult::NotFound) << i;
  FakeField departure, arrival;
  LoadStationHistory(departure, arrival);
  EXPECT_EQ(departure.list, (std::vector<WideText>{u"A;", u"B;", Repeat(u'x', 63)}));
  EXPECT_EQ(arrival.text, u"B;");

  // A cut never splits a character outside the basic plane.
  FakeField wide;
  // The character after the 62 y takes two UTF-16 units, at positions 62 and 63. A plain cut at 63
  // would keep its first half, so the whole character is dropped and 62 units remain.
  wide.list = {Repeat(u'y', 62) + u"\U0001F687" + u";"};
  ASSERT_EQ(SaveStationHistory(wide), 1);
  EXPECT_EQ(QueryTextValue(Key(), u"F0", 100, text), RegistryResult::Ok);
  EXPECT_EQ(text, Repeat(u'y', 62));
}

TEST_F(SettingsTest, TextsThatDoNotFitTheirBufferCountAsAbsent) {
  // Pairs a value name with the global it is loaded into. The target pointer stays valid across
  // NextRun, which changes the content of the globals but not their place.
  struct Case {
    const char16_t* name;
    size_t longest;  // characters that fit
    WideText* target;
    WideText fallback;
  };
  const std::vector<Case> cases = {
      {u"Current Database", 999, &net.currentNetworkPath, u""},
      {u"Language", 127, &currentLanguage, u"English"},
      {u"Font", 31, &fontName, u""},
      {u"Filtre1", 254, &siteFilter, u"No entry fee"},
      {u"PimApp", 254, &pimApp, u"Pocket Outlook"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    StoreText(c.name, Repeat(u'k', c.longest));
    NextRun();
    EXPECT_EQ(Load(), u"");
    EXPECT_EQ(*c.target, Repeat(u'k', c.longest));
    // One character more makes the whole value absent; it is not cut. The long value stays in the
    // file, but since it counts as absent it does not disturb the later cases.
    StoreText(c.name, Repeat(u'k', c.longest + 1));
    NextRun();
    Load();
    EXPECT_EQ(*c.target, c.fallback);
  }
  // The cut to 63 characters is made when saving; loading takes up to 999. F1 is one too long, so
  // there is no second entry and the arrival text is never set.
  StoreText(u"F0", Repeat(u'h', 999));
  StoreText(u"F1", Repeat(u'h', 1000));
  NextRun();
  FakeField departure, arrival;
  LoadSettings(departure, arrival);
  EXPECT_EQ(departure.list, std::vector<WideText>{Repeat(u'h', 999)});
  EXPECT_EQ(arrival.texts, 0);

  // The stored type is not looked at.
  StoreBytes(u"Language", Bytes({'D', 0, 'u', 0, 't', 0, 'c', 0, 'h', 0, 0, 0}));
  NextRun();
  Load();
  EXPECT_EQ(currentLanguage, u"Dutch");
}

TEST_F(SettingsTest, StoredStatesOfOddLengthsAreTakenSafely) {
  // Groups: a short value sets its groups, the others stay open; one longer
  // than its buffer is absent.
  StoreBytes(u"Current Database Groups", Bytes({7, 7, 7}));
  NextRun();
  Load();
  // The stored byte is taken as it is. Group 3 lies past the three stored bytes and keeps 19, the
  // open state.
  EXPECT_EQ(savedGroupState[2], 7);
  EXPECT_EQ(savedGroupState[3], 19);
  StoreBytes(u"Current Database Groups", std::vector<uint8_t>(2001, 7));
  NextRun();
  Load();
  EXPECT_EQ(savedGroupState[0], 19);

  // Lines: more than a network can have are cut to 256, more than the
  // buffer are absent.
  std::vector<uint8_t> many(300, 0);
  // Marks the last line that is kept: after the cut to 256, index 255 must still hold its own
  // byte.
  many[255] = 9;
  StoreBytes(u"Current Database Lines", many);
  NextRun();
  Load();
  EXPECT_EQ(savedLineCount, 256);
  EXPECT_EQ(savedLineState[255], 9);
  StoreBytes(u"Current Database Lines", std::vector<uint8_t>(2001, 0));
  NextRun();
  Load();
  EXPECT_EQ(savedLineCount, 0);

  // The same date but fewer stored lines: only those are restored, the
  // others keep the loader's state. Nothing stored at all (a date of 0 on
  // both sides) leaves every line open.
  StoreBytes(u"Current Database Lines", Bytes({0, 0}));
  // Low byte first, this is the date 0x11223344, the same as that of the network loaded below.
  StoreBytes(u"Current Database Version", Bytes({0x44, 0x33, 0x22, 0x11}));
  NextRun();
  Load();
  LoadedNetwork(4, 0x11223344);
  EXPECT_EQ(RestoreNetworkState(), 1);
  EXPECT_EQ(net.lineStates, (std::vector<uint8_t>{0, 0, 1, 1}));
  fs::remove(file_);
  NextRun();
  Load();
  LoadedNetwork(3, 0);
  // The result is 1 because 0 equals 0, but with a saved line count of 0 no line is touched.
  EXPECT_EQ(RestoreNetworkState(), 1);
  EXPECT_EQ(net.lineStates, (std::vector<uint8_t>{1, 1, 1}));

  // An "Option" longer than its 12 bytes is absent: the defaults.
  selectedDay = 5;
  // One byte too many, all 0xFF: if any part of it were taken, the options would differ from the
  // defaults.
  StoreBytes(u"Option", std::vector<uint8_t>(13, 0xFF));
  NextRun();
  Load();
  EXPECT_EQ(options, (OptionRecord{0, 0, 3, 0x48, 0}));
  EXPECT_EQ(selectedDay, 0);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SettingsTest, KeyThatCannotBeOpenedIsReportedAndNothingIsWritten) {
  // A folder in the place of the file makes every attempt to open the key fail. The registry reads
  // its file only when first used after a reset, so creating it after SetUp is early enough.
  fs::create_directories(file_);  // the registry file cannot be read
  currentLanguage = u"English";
  FakeField departure, arrival;
  EXPECT_EQ(LoadSettings(departure, arrival), u"");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], ErrorMessageText(0, u"Could not open registry", u""));
  EXPECT_EQ(messages_[0], u"Error\r\nCould not open registry");
  // No defaults either: every setting keeps its initial value.
  EXPECT_EQ(currentLanguage, u"English");
  EXPECT_EQ(siteFilter, u"");
  EXPECT_EQ(pimApp, u"");
  EXPECT_EQ(options, OptionRecord{});
  // Open groups would be 19; 0 shows that loading stopped before it filled in the saved states.
  EXPECT_EQ(savedGroupState[0], 0);

  siteFilter = u"Museum";
  EXPECT_EQ(SaveSettings(arrival), 0);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[1], u"Error\r\nCould not open registry");
  // A save that fails must not replace what stands at the registry path.
  EXPECT_TRUE(fs::is_directory(file_));

  // Silenced error boxes stay silent.
  silentMode = true;
  EXPECT_EQ(LoadSettings(departure, arrival), u"");
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(SettingsTest, DamagedFileIsReportedOnceAndReplacedOnlyOnQuit) {
  const std::string damaged =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ruvex\\Ruvex]\n\"Filtre1\"=\"Museum\"\n\"Language\"=\"German\n";
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // anything reads it.
  std::ofstream(file_, std::ios::binary) << damaged;
  NextRun();
  FakeField departure, arrival;
  LoadSettings(departure, arrival);
  ASSERT_EQ(messages_.size(), 1u);
  std::string message = ToUtf8(messages_[0]);
  EXPECT_NE(message.find(file_.string()), std::string::npos) << message;
  // The quote opened before German on the fifth line is never closed; the blank line after the
  // header counts.
  EXPECT_NE(message.find("line 5"), std::string::npos) << message;
  EXPECT_NE(message.find("unterminated"), std::string::npos) << message;
  EXPECT_EQ(currentLanguage, u"English");
  EXPECT_EQ(siteFilter, u"No entry fee");  // nothing of the damaged file is taken
  // Loading only reports the damage. The file is first replaced by the save below.
  EXPECT_EQ(ReadAll(file_), damaged);

  currentLanguage = u"Dutch";
  ASSERT_EQ(SaveSettings(arrival), 1);
  // Copying the damaged file aside and writing a new one succeeds without a further message.
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(ReadAll(file_.string() + ".damaged"), damaged);
  NextRun();
  Load();
  EXPECT_EQ(currentLanguage, u"Dutch");
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(SettingsTest, ExtraFoldersOfTheStoreComeFromTheirSetting) {
  std::ofstream(file_) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ruvex\\Ruvex]\n"
                          "\"Extra Folders\"=\"/media/card; /mnt/b ;relative;;\"\n";
  NextRun();
  FakeField departure, arrival;
  LoadSettings(departure, arrival);
  // The text is split at semicolons and the blanks around each part are dropped. The relative path
  // and the empty parts are left out.
  EXPECT_EQ(ExtraStoreFolders(), (std::vector<std::string>{"/media/card", "/mnt/b"}));
  // Saved again with the other settings, untouched.
  ASSERT_EQ(SaveSettings(arrival), 1);
  // The stored text keeps its blanks and its unusable parts: saving does not write the parsed list
  // back.
  EXPECT_NE(ReadAll(file_).find("\"Extra Folders\"=\"/media/card; /mnt/b ;relative;;\""), std::string::npos);
  ResetSettings();
  EXPECT_TRUE(ExtraStoreFolders().empty());
}

// Each damaged file is kept under a name of its own; when no copy can be
// made the damaged file itself stays and the user is told.
TEST_F(SettingsTest, EveryDamagedFileIsKeptAside) {
  FakeField departure, arrival;
  const std::string first = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Ruvex\\Ruvex]\n\"Language\"=\"Ger\n";
  const std::string second = "not a registry file at all\n";
  const std::string third = "REGEDIT4\n\"Language\"=\"Dutch\"\n";
  // Each round needs the load as well as the save: the load finds the damage, the save moves it
  // aside and writes a valid file. The first copy takes the plain name, the second the number 2.
  for (const std::string& damaged : {first, second}) {
    std::ofstream(file_, std::ios::binary) << damaged;
    NextRun();
    LoadSettings(departure, arrival);
    ASSERT_EQ(SaveSettings(arrival), 1);
  }
  EXPECT_EQ(ReadAll(file_.string() + ".damaged"), first);
  EXPECT_EQ(ReadAll(file_.string() + ".damaged.2"), second);
  // Finding the header at position 0 means the file starts with it, so the damaged text has been
  // replaced.
  EXPECT_EQ(ReadAll(file_).rfind("REGEDIT4", 0), 0u);

  // Every numbered name is taken: the third damaged file cannot be copied.
  for (int n = 3; n <= 1000; ++n) std::ofstream(file_.string() + ".damaged." + std::to_string(n)) << "taken";
  std::ofstream(file_, std::ios::binary) << third;
  NextRun();
  // Drops the reports of the two earlier files, so that only those of the third are counted.
  messages_.clear();
  LoadSettings(departure, arrival);
  EXPECT_EQ(SaveSettings(arrival), 0);
  ASSERT_EQ(messages_.size(), 2u);  // the damage, then the refusal to save
  EXPECT_NE(ToUtf8(messages_[1]).find("could not be copied aside: it is kept as it is"), std::string::npos)
      << ToUtf8(messages_[1]);
  EXPECT_EQ(ReadAll(file_), third);
  EXPECT_EQ(ReadAll(file_.string() + ".damaged"), first);
}

TEST_F(SettingsTest, FailedSaveIsReportedAndKeepsThePreviousSettings) {
  FakeField history;
  siteFilter = u"Museum";
  ASSERT_EQ(SaveSettings(history), 1);
  const std::string before = ReadAll(file_);

  siteFilter = u"Park";
  {
    // Eight bytes hold the header word REGEDIT4 and nothing after it. The limit ends with this
    // block, so the rest of the test can write normally.
    FileSizeLimit limit(8);  // the new file cannot be written whole
    EXPECT_EQ(SaveSettings(history), 0);
  }
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(ToUtf8(messages_[0]), "Error\r\nCould not save the settings to [" + file_.string() + "]");
  // Byte for byte the old file: a failed write must not leave it shortened.
  EXPECT_EQ(ReadAll(file_), before);
  // Park is still in memory; the reset makes the load below show what the file holds.
  NextRun();
  Load();
  EXPECT_EQ(siteFilter, u"Museum");
}

}  // namespace
}  // namespace ruvex
