// Opening a network file from the shell: the loader says why a file was not
// loaded, and this is where the user is told, once, through the error box.
#pragma once
#include "network/network_loader.h"

namespace ruvex {

// Shows the status's message about `path`, when it has one.
void ShowLoadProblem(const LoadStatus& status, WideView path);

// OpenNetwork, then ShowLoadProblem. 0 when the network was loaded, 1 when
// not (the loaded network is then untouched); `status` (optional) receives
// what the load came to.
int OpenNetworkShowingError(WideView path, bool emptyFields, LoadStatus* status = nullptr);

}  // namespace ruvex
