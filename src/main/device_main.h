// The program on the device: one running copy per user, the bundled sample
// network in the file store, then the main dialog until it ends.
#pragma once
#include <string>

#include "platform/wide_text.h"

namespace ruvex {

struct DeviceOptions {
  // The program's own command line: "-Message ", a network file path, or
  // "-CITY=..." (empty: none).
  WideText commandLine;
  // Host path of the bundled sample network; installed into the file store
  // on the first start (empty: none).
  std::string samplePath;
  bool singleInstance = true;
  std::string runtimeFolder;  // lock and socket; empty: DefaultRuntimeFolder()
};

// Where the sample goes in the file store.
inline constexpr char16_t kSampleDevicePath[] = u"\\My Documents\\Harbourton.pdb";

// Copies the sample into the file store when this device root has never
// been started (no settings file yet) and the file is not there. True when
// it was copied.
bool InstallSampleNetwork(const std::string& samplePath);

// Runs the program: 0 at once when another copy runs (it is brought to the
// front), else the main dialog's result.
int RunDevice(const DeviceOptions& options);

}  // namespace ruvex
