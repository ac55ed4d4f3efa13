// ruvex update [--host HOST[:PORT]] [FILE]...: refreshes network files from
// the update server, one line per file; without FILE every network file of
// the device file store, in the order of the catalogue's Update All.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "exchange/catalogue.h"
#include "exchange/online_update.h"
#include "network/network_file.h"
#include "platform/message_host.h"
#include "resources/program_resources.h"

namespace ruvex {
namespace {

// Updates network files one after another and prints the outcome of each. The host given goes into
// the shared exchange settings before the first request, and a message handler collects the texts
// that would otherwise be shown, so they can serve as the reason for a failure.
// UpdateNetworkFileAt does the work for one file, and updateState tells a replaced file from one
// that was already newest. One failure is enough for exit status 1.
int UpdateUsage() {
  std::fprintf(stderr, "usage: ruvex update [--host HOST[:PORT]] [FILE]...\n");
  return 2;
}

// The files Update All would refresh, in its order (last row first).
std::vector<WideText> AllNetworkFiles() {
  // The catalogue dialog is created and filled but never run; its rows are read from the bottom
  // up. If it cannot be created, the list is empty and the caller reports that there are no files.
  // The program's resources must be registered before this.
  CatalogueDialog catalogue;
  std::vector<WideText> paths;
  if (!catalogue.Create(nullptr)) return paths;
  catalogue.OnInit();
  FillCatalogue(catalogue);
  if (ListView* list = catalogue.ItemAs<ListView>(kCatalogueList))
    for (int row = list->RowCount() - 1; row >= 0; --row)
      if (const CatalogueRow* record = CatalogueRecord(list->Row(row))) paths.push_back(record->path);
  return paths;
}

// A CR LF pair becomes ": " and a lone CR or LF a space, so "No answer\r\nTry again" gives "No
// answer: Try again".
std::string OneLine(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += ": ";
      ++i;
    } else if (text[i] == '\n' || text[i] == '\r') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

int Update(const CommandContext& context) {
  std::vector<WideText> files;
  std::string hostGiven;
  for (size_t i = 0; i < context.args.size(); ++i) {
    const std::string& arg = context.args[i];
    if (arg == "--host") {
      if (i + 1 >= context.args.size()) return UpdateUsage();
      hostGiven = context.args[++i];
    } else if (arg.rfind("--", 0) == 0) {
      return UpdateUsage();
    } else {
      files.push_back(FromUtf8(arg));
    }
  }
  ExchangeSettings& settings = CurrentExchangeSettings();
  if (!hostGiven.empty()) {
    uint16_t port = kDefaultUpdatePort;
    // port starts as the default, which stands when HOST comes without one.
    if (!ParseHostAndPort(hostGiven, settings.host, port)) {
      std::fprintf(stderr, "ruvex update: %s is not HOST or HOST:PORT\n", hostGiven.c_str());
      return 2;
    }
    settings.port = port;
    settings.problem.clear();
  }

  // The messages of each file go into its line.
  std::vector<std::string> messages;
  // Answering Ok at once lets the update go on with nobody there to press a key.
  SetMessageHandler([&messages](const MessageRequest& request) {
    messages.push_back(OneLine(ToUtf8(request.text)));
    return MessageAnswer::Ok;
  });
  // The catalogue's dialog and the texts of the messages.
  RegisterProgramResources();
  const bool all = files.empty();
  if (all) files = AllNetworkFiles();
  if (files.empty()) std::printf("no network file in the device file store\n");

  int failed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    // The pause falls between files only: three files make two pauses.
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kUpdatePauseMilliseconds));
    // Emptied for each file, so a failure does not repeat the reasons of an earlier one.
    messages.clear();
    uint32_t oldDate = 0, newDate = 0;
    const int result = UpdateNetworkFileAt(files[i], oldDate, newDate);
    const std::string path = ToUtf8(files[i]);
    // Result 1 covers both good outcomes; only the outcome field tells whether the file was
    // replaced.
    if (result == 1 && updateState.outcome == UpdateOutcome::Replaced) {
      std::printf("%s: updated (%s -> %s)\n", path.c_str(), ToUtf8(NetworkDateText(oldDate)).c_str(),
                  ToUtf8(NetworkDateText(newDate)).c_str());
    } else if (result == 1) {
      std::printf("%s: already newest (%s)\n", path.c_str(), ToUtf8(NetworkDateText(oldDate)).c_str());
    } else {
      ++failed;
      std::string why;
      for (const std::string& m : messages) why += (why.empty() ? "" : "; ") + m;
      if (why.empty()) why = "not a network file, or the update server could not be asked";
      if (!updateState.lastConnectionDetail.empty()) why += " (" + updateState.lastConnectionDetail + ")";
      std::printf("%s: failed: %s\n", path.c_str(), why.c_str());
      // Files named on the command line are all tried, whatever fails. In a run over the whole
      // store the first failure ends it: if the third of five fails, i is 2 and 5 - 2 - 1 = 2
      // files are reported as not tried.
      if (all) {
        // As Update All: the files before it in the catalogue are not tried.
        if (i + 1 < files.size()) std::printf("stopped: %zu file(s) not tried\n", files.size() - i - 1);
        break;
      }
    }
    std::fflush(stdout);
  }
  // The handler holds a reference to the local messages, so it must be removed before this
  // function returns.
  SetMessageHandler(nullptr);
  return failed > 0 ? 1 : 0;
}

RegisterCommand reg("update", "update [--host HOST[:PORT]] [FILE]...", Update,
                    "refreshes network files from the update server",
                    "  --host HOST[:PORT]  the update server (default: the Update Host setting,\n"
                    "                      RUVEX_UPDATE_HOST over it; port 80)\n"
                    "  FILE                a device path (\\Maps\\Paris.pdb) or a host path; none:\n"
                    "                      every network file of the device, as Update All\n");

}  // namespace
}  // namespace ruvex
