// A device for the station-entry tests: a temporary device root holding
// small network files and the registry, the program started as on the
// device and driven by a script, and the printed screens read back.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../app/json_reader.h"
#include "../platform/ui_fixture.h"
#include "platform/wide_text.h"

namespace ruvex {

using testing_json::Value;
using Texts = std::vector<std::string>;

class StationEntryTest : public UiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the network of a source and writes it to a device path.
  void AddNetwork(const std::u16string& devicePath, const std::string& toml);
  // Stores the settings the next start reads: the network to open, the
  // option flags, the language and history entries F0, F1, ...
  void StoreSettings(const std::u16string& networkPath, int flags, const std::u16string& language = u"English",
                     const std::vector<std::u16string>& history = {});
  // A new start of the program: everything held in memory is forgotten,
  // the device root and its registry file stay.
  void Restart();
  // Runs the program on the script; the printed screens, parsed. The script
  // must run to its end.
  std::vector<Value> Play(const std::string& script);

  static const Value& ControlById(const Value& screen, int id);
  static bool Shows(const Value& screen, int id) { return !ControlById(screen, id).isNull(); }
  // Rows of a tree or list view, items of a combo or list box.
  static Texts Rows(const Value& control);
  static Texts Items(const Value& control);
  static std::string Text(const Value& screen, int id) { return ControlById(screen, id)["text"].string; }

  std::filesystem::path root_;
};

// Stations in ascending order (auto-fill expects it), with fillers so that
// the full list scrolls: Avenue 01..25 and Yard 01..20.
std::string AlphaNetworkToml(bool serviceHours = true);
// Another network: Bay, Bridge, Castle (no service hours).
std::string BetaNetworkToml();

}  // namespace ruvex
