// Loading a network file into the loaded network, and the steps that reach
// the main dialog. Those steps go through NetworkViewHooks, which the shell
// fills; without a shell (command line, tests) they do nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "network/network.h"
#include "network/network_file.h"

namespace ruvex {

struct MainDialog;  // the main dialog of the shell; opaque here

struct StationTreeSink {
  virtual ~StationTreeSink() = default;
  virtual void SetRedraw(bool on) = 0;
  virtual void RemoveAll() = 0;
  // Inserts a root item; returns its handle (never 0).
  virtual intptr_t InsertRoot(const WideText& text, uint32_t state, uint32_t stateMask) = 0;
};

struct NetworkViewHooks {
  std::function<void()> beginWait, endWait;                   // wait cursor
  std::function<void(const WideText& lines, const WideText& stations, const WideText& sites,
                     const WideText& date)> setSummaryStatics;  // controls 1030, 1033, 1031, 1032
  std::function<void()> redrawMainDialog;
  std::function<void(bool emptyFields)> resetStationFields;    // also shows networkTitle in 1027
  std::function<void()> buildLineImages;
  std::function<void()> clearRoute;
  std::function<void()> refreshMainTexts;
  std::function<void()> resetContactStations;                 // cached StationId of contacts = -1
  std::function<void()> resetCurrentLine;                     // currentLine of the lines browser = 0
  std::function<uint8_t()> storedDayHour;                     // settings byte dayHour
  std::function<void(uint8_t hour)> setSelectedHour;
};
extern NetworkViewHooks networkHooks;

// 0 when loaded, 1 when not (the loaded network is then untouched).
int LoadNetworkFile(MainDialog* dialog, WideView path);
// Loads from bytes already in memory; `path` names them in messages.
int LoadNetworkBytes(MainDialog* dialog, const NetworkFile& file, WideView path);
// Checks a whole file exactly as a load does (header, version window, every
// record) without touching the loaded network: empty when it would load,
// else what is wrong.
std::string CheckNetworkFile(const NetworkFile& file);
void BuildDerivedTables(MainDialog* dialog);
int OpenNetwork(MainDialog* dialog, WideView path, bool emptyFields);
void CloseNetwork();
void FillStationTree(MainDialog* dialog, StationTreeSink& tree);

// The reason of the last refused file (empty after a successful load).
const std::string& LastLoadProblem();
// Whether that reason has already reached the user through the error box.
bool LastLoadProblemShown();

}  // namespace ruvex
