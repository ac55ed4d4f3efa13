// Loading 5 000 contacts with station tags, as the station resolver does
// before it looks up a label: from one exported vCard file, from a folder
// of one file per contact, and from the contacts database. Each run's time
// is kept; the counters give the first run, the median, the 99th
// percentile and the maximum in milliseconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "contacts/contact_lists.h"
#include "contacts/contact_records.h"
#include "contacts/contact_sources.h"
#include "platform/device.h"
#include "platform/file_store.h"

namespace ruvex {
namespace {
namespace fs = std::filesystem;

constexpr int kContacts = 5000;

std::string CardText(int i) {
  std::string n = std::to_string(i);
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lastname" + n + ";First" + std::to_string(i % 97) +
         ";;;\r\nFN:First Lastname\r\nORG:Company " + n + "\r\nNOTE:Nearest <ruvex>Station " + n +
         "</ruvex>\\, office <ruvex type=\"business\">Office " + n +
         "</ruvex>\r\nADR;TYPE=home:;;" + n + " Long Street;Harbourton;;12345;\r\n"
         "ADR;TYPE=work:;;1 Quay;Harbourton;;;\r\nEND:VCARD\r\n";
}

const fs::path& Folder() {
  static fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("ruvex-bench-contacts-" + std::to_string(::getpid()));
    fs::remove_all(f);
    fs::create_directories(f / "many");
    std::ofstream one(f / "export.vcf", std::ios::binary);
    for (int i = 0; i < kContacts; ++i) {
      one << CardText(i);
      std::ofstream(f / "many" / ("c" + std::to_string(i) + ".vcf"), std::ios::binary) << CardText(i);
    }
    return f;
  }();
  // 5 000 files a run: none is left behind. Registered after the path was
  // made, so that it runs before the path is destroyed.
  static const bool removedAtExit = std::atexit([] {
    std::error_code ec;
    fs::remove_all(Folder(), ec);
  }) == 0;
  (void)removedAtExit;
  return folder;
}

void Report(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  state.counters["first_ms"] = ms.front();
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max_ms"] = ms.back();
  state.counters["rows"] = ContactList(nullptr).Count();
}

void Load(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    LoadContacts(nullptr);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  Report(state, ms);
}

void BM_ContactsFromOneExport(benchmark::State& state) {
  setenv("RUVEX_CONTACTS", (Folder() / "export.vcf").c_str(), 1);
  SetPlatform(u"SmartPhone", 5);
  Load(state);
}
BENCHMARK(BM_ContactsFromOneExport)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ContactsFromAFolderOfCards(benchmark::State& state) {
  setenv("RUVEX_CONTACTS", (Folder() / "many").c_str(), 1);
  SetPlatform(u"SmartPhone", 5);
  Load(state);
}
BENCHMARK(BM_ContactsFromAFolderOfCards)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ContactsFromTheDatabase(benchmark::State& state) {
  SetDeviceRoot((Folder() / "device").string());
  std::vector<VCard> cards;
  std::vector<std::string> skipped;
  ReadAddressBook((Folder() / "export.vcf").string(), cards, skipped);
  WriteDeviceFile(kContactsDatabasePath, EncodeContactRecords(ContactRecordsOf(cards, false)));
  SetPlatform(u"SmartPhone", 4);
  Load(state);
  SetPlatform(u"SmartPhone", 5);
}
BENCHMARK(BM_ContactsFromTheDatabase)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
}  // namespace ruvex
