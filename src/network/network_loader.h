// Loading a network file into the loaded network, and the steps that reach
// the main dialog. Those steps go through NetworkViewHooks, which the shell
// fills; without a shell (command line, tests) they do nothing.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "network/network.h"
#include "network/network_file.h"

namespace ruvex {


struct StationTreeSink {
  virtual ~StationTreeSink() = default;
  virtual void SetRedraw(bool on) = 0;
  virtual void RemoveAll() = 0;
  // Inserts a root item; returns its handle (never 0).
  virtual intptr_t InsertRoot(const WideText& text, uint32_t state, uint32_t stateMask) = 0;
};

struct NetworkViewHooks {
  std::function<void()> beginWait, endWait;                   // wait cursor
  // Controls 1030, 1033, 1031 and 1032; the date is the network's number,
  // formatted by the dialog that shows it.
  std::function<void(const WideText& lines, const WideText& stations, const WideText& sites, uint32_t date)>
      setSummaryStatics;
  std::function<void()> redrawMainDialog;
  std::function<void(bool emptyFields)> resetStationFields;    // also shows networkTitle in 1027
  std::function<void()> buildLineImages;
  std::function<void()> clearRoute;
  std::function<void()> refreshMainTexts;
  std::function<void()> resetContactStations;                 // cached StationId of contacts = -1
  std::function<void()> resetCurrentLine;                     // currentLine of the lines browser = 0
  std::function<uint8_t()> storedDayHour;                     // settings byte dayHour: its hour is selected
};
extern NetworkViewHooks networkHooks;

// Loads a network file. The status says why it was not loaded (the loaded
// network is then untouched); the caller shows its message.
LoadStatus LoadNetworkFile(WideView path);
// Loads from bytes already in memory; `path` names them in messages.
LoadStatus LoadNetworkBytes(const NetworkFile& file, WideView path);
// Checks a whole file exactly as a load does (header, version window, every
// record, the validation) without touching the loaded network: empty when
// it would load, else what is wrong.
std::string CheckNetworkFile(const NetworkFile& file);
void BuildDerivedTables();
// LoadNetworkFile, then the derived tables and the main dialog's refresh.
LoadStatus OpenNetwork(WideView path, bool emptyFields);
void CloseNetwork();
void FillStationTree(StationTreeSink& tree);

// The reason of the last refused file (empty after a successful load).
const std::string& LastLoadProblem();

// Time spent in each phase of the loads so far, for the load benchmark.
struct LoadPhaseTimes {
  double read = 0, header = 0, records = 0, validate = 0, summary = 0;  // microseconds
  int loads = 0;
};
extern LoadPhaseTimes loadPhaseTimes;

// Adds the time from its construction to its end to one phase.
class LoadPhaseTimer {
 public:
  explicit LoadPhaseTimer(double& phase) : phase_(phase), start_(std::chrono::steady_clock::now()) {}
  ~LoadPhaseTimer() {
    phase_ += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start_).count();
  }
  LoadPhaseTimer(const LoadPhaseTimer&) = delete;
  LoadPhaseTimer& operator=(const LoadPhaseTimer&) = delete;

 private:
  double& phase_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace ruvex
