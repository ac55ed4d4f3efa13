/*
 * Gives each test its own device directory and registry file, runs the whole program on a script
 * and hands back the printed screens as parsed JSON. A test puts network files and settings in
 * place first, then calls Play, and calls Restart before it stores settings for another run. Input
 * reaches the program through the files under root_ and the registry. Results come back as screens
 * and also through the program's globals, which tests read after Play and which stay until Restart
 * or TearDown resets them.
 */
#include "station_entry_fixture.h"

#include <unistd.h>

#include <array>
#include <sstream>

#include "../network/fixture.h"
#include "app/script_player.h"
#include "network/network.h"
#include "network/network_loader.h"
#include "platform/file_store.h"
#include "platform/registry.h"
#include "route/route_description.h"
#include "route/route_request.h"
#include "network/service.h"
#include "main/device_main.h"
#include "main/main_dialog.h"
#include "shell/main_hooks.h"
#include "main/reset_state.h"
#include "shell/settings.h"
#include "texts/texts.h"
#include "stations/station_entry.h"
#include "stations/station_matching.h"

namespace ruvex {
namespace {

void ForgetProgramState() { ResetAllState(); }

}  // namespace

void StationEntryTest::SetUp() {
  UiTest::SetUp();
  static int serial = 0;
  // The process id separates test programs running at once, the serial separates tests within one.
  // A directory left by an earlier process with the same id is removed first.
  root_ = std::filesystem::temp_directory_path() /
          ("ruvex-stations-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
  SetDeviceRoot(root_.string());
  SetRegistryFile((root_ / "registry.reg").string());
  ResetRegistry();
  ForgetProgramState();
}

void StationEntryTest::TearDown() {
  ForgetProgramState();
  ResetRegistry();
  // Both paths are switched away before the directory they point into is deleted.
  SetRegistryFile("");
  SetDeviceRoot("");
  std::filesystem::remove_all(root_);
  UiTest::TearDown();
}

void StationEntryTest::AddNetwork(const std::u16string& devicePath, const std::string& toml) {
  std::vector<uint8_t> bytes = fixture::BuildFixture(toml);
  ASSERT_FALSE(bytes.empty());
  ASSERT_TRUE(WriteDeviceFile(devicePath, bytes));
}

void StationEntryTest::StoreSettings(const std::u16string& networkPath, int flags, const std::u16string& language,
                                     const std::vector<std::u16string>& history) {
  RegistryKey key;
  // A failed ASSERT returns from this helper only, so the calling test body still goes on.
  ASSERT_EQ(OpenOrCreateKey(kSettingsKey, key), RegistryResult::Ok);
  SetTextValue(key, u"Current Database", networkPath);
  SetTextValue(key, u"Language", language);
  std::array<uint8_t, 12> option{};
  // Only the low eight bits of flags are kept: 0x101 would be stored as 0x01.
  option[8] = uint8_t(flags);
  option[9] = kDefaultDayHour;
  SetValue(key, u"Option", kRegBinary, option.data(), uint32_t(option.size()));
  // Three entries become F0, F1 and F2. The loop removes nothing, so a shorter list does not clear
  // higher entries stored before.
  for (size_t i = 0; i < history.size(); ++i)
    SetTextValue(key, u"F" + FromUtf8(std::to_string(i)), history[i]);
  ASSERT_EQ(FlushRegistry(), RegistryResult::Ok);
}

void StationEntryTest::Restart() {
  ForgetProgramState();
}

std::vector<Value> StationEntryTest::Play(const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out;
  ScriptPlayer player(in, out);
  int status = player.Play([] {
    DeviceOptions options;
    options.singleInstance = false;
    InstallStationEntry();
    return RunDevice(options);
  });
  // EXPECT, since ASSERT cannot be used in a function that returns a value. After a failure the
  // screens printed so far are still returned, so callers check the count before indexing.
  EXPECT_EQ(status, 0) << (player.error() ? "line " + std::to_string(player.error()->line) + ": " +
                                                player.error()->message
                                          : "");
  std::vector<Value> screens;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    // Each output line is one screen. It is added even if parsing fails, which keeps indexes in
    // step with the script's prints.
    testing_json::Reader reader(line);
    screens.push_back(reader.Parse());
    EXPECT_TRUE(reader.ok()) << line;
  }
  return screens;
}

const Value& StationEntryTest::ControlById(const Value& screen, int id) {
  // Static because it is returned by reference; Shows relies on its being null. A found control
  // refers into the screen, which must outlive it.
  static const Value kNull;
  for (const Value& c : screen["controls"].array)
    if (c["id"].asInt() == id) return c;
  return kNull;
}

Texts StationEntryTest::Rows(const Value& control) {
  Texts texts;
  for (const Value& r : control["rows"].array) texts.push_back(r["text"].string);
  return texts;
}

Texts StationEntryTest::Items(const Value& control) {
  Texts texts;
  for (const Value& r : control["items"].array) texts.push_back(r["text"].string);
  return texts;
}

std::string AlphaNetworkToml(bool serviceHours) {
  std::string names = "\"Abbey\"";
  // Zero padding keeps the order ascending: "Avenue 09" comes before "Avenue 10".
  for (int i = 1; i <= 25; ++i) names += ", \"Avenue " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\"";
  names += R"(, "Charbonnière", "Hall Street", "Hamlet", "Harbour", "Harbourside", "North", "Opera",)"
           R"( "Opéra Garnier", "Place d'Hàrcourt", "St-Anne")";
  for (int i = 1; i <= 20; ++i) names += ", \"Yard " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\"";
  names += ", \"Zoo Park\"";
  std::string service = serviceHours ? "service = [\"Mon-Fri 5-24\", \"Sat,Sun 7-23\"]\n" : "";
  return "[network]\ntitle = \"Alpha\"\n\n[stations]\nnames = [" + names +
         "]\n\n"
         "[[line]]\nname = \"1\"\nride = \"2m\"\n" +
         service +
         "stations = [\"Abbey\", \"Charbonnière\", \"Hall Street\", \"Hamlet\", \"Harbour\", \"Harbourside\","
         " \"North\", \"Opera\"]\n\n"
         "[[line]]\nname = \"2\"\nride = \"2m\"\n"
         "stations = [\"Opéra Garnier\", \"Place d'Hàrcourt\", \"St-Anne\", \"Zoo Park\", \"Harbour\"]\n";
}

std::string BetaNetworkToml() {
  return R"([network]
title = "Beta"

[[line]]
name = "9"
ride = "3m"
stations = ["Bay", "Bridge", "Castle"]
)";
}

}  // namespace ruvex
