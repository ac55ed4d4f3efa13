// Program entry on the device.
#include "main/device_main.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "network/network_file.h"
#include "platform/file_store.h"
#include "platform/registry.h"
#include "platform/ui_loop.h"
#include "main/main_dialog.h"
#include "resources/program_resources.h"
#include "shell/main_hooks.h"
#include "shell/single_instance.h"

namespace ruvex {

// Brings the program up, runs the main dialog and hands back its result. RunDevice settles which
// copy may run before it touches the sample file or the dialog, and publishes its local objects
// through globals that it clears again at the end.
bool InstallSampleNetwork(const std::string& samplePath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An existing registry file rules the sample out, so a sample deleted later isn't put back.
  if (samplePath.empty() || fs::exists(RegistryFilePath(), ec)) return false;
  if (fs::exists(HostPath(kSampleDevicePath), ec)) return false;
  std::vector<uint8_t> bytes;
  if (ReadHostFile(samplePath, bytes, kMaxNetworkFileBytes) != FileResult::Ok) return false;
  return !bytes.empty() && WriteDeviceFile(kSampleDevicePath, bytes);
}

int RunDevice(const DeviceOptions& options) {
  RegisterProgramResources();
  SingleInstance instance(options.runtimeFolder);
  if (options.singleInstance) {
    if (!instance.Acquire()) {
      instance.SignalRunningCopy();
      return 0;
    }
    // Acquire can succeed and still report a problem; the program then goes on.
    if (!instance.problem().empty())
      std::fprintf(stderr, "ruvex: %s; running without the single-copy lock\n", instance.problem().c_str());
    runningInstance = &instance;
  }
  commandLine = options.commandLine;
  InstallSampleNetwork(options.samplePath);
  InstallMainDialogNetworkHooks();
  MainDialog dialog;
  int result = RunDialog(dialog, ActiveDialog());
  // The dialog dies with this function, so the globals set for its run are cleared before
  // returning.
  mainDialog = nullptr;
  mainDialogServices.dialog = nullptr;
  mainMenuBar = nullptr;
  mainMenu = nullptr;
  if (runningInstance == &instance) runningInstance = nullptr;
  return result;
}

}  // namespace ruvex
