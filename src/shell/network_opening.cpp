// Opening a network file and telling the user why it failed.
#include "shell/network_opening.h"

#include "texts/texts.h"

namespace ruvex {

void ShowLoadProblem(const LoadStatus& status, WideView path) {
  if (!status.message.empty()) ShowError(0, status.message, path);
}

int OpenNetworkShowingError(WideView pathGiven, bool emptyFields, LoadStatus* statusOut) {
  // A copy: callers pass net.currentNetworkPath itself, which the load replaces.
  const WideText path(pathGiven);
  LoadStatus status = OpenNetwork(path, emptyFields);
  ShowLoadProblem(status, path);
  const int result = status.ok() ? 0 : 1;
  if (statusOut) *statusOut = std::move(status);
  return result;
}

}  // namespace ruvex
