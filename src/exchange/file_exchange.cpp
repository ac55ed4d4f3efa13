// Starting the exchange programs: the device's own when the file store
// holds them, else the host mapping.
#include "exchange/file_exchange.h"

#include <filesystem>

#include "exchange/catalogue.h"
#include "exchange/online_update.h"
#include "platform/file_store.h"
#include "platform/process.h"
#include "shell/layout.h"
#include "shell/main_hooks.h"

namespace ruvex {
namespace {

// The setting's program, else the first default found.
std::string HostProgram(const std::string& setting, std::initializer_list<const char*> defaults) {
  // A program named in the settings is returned without looking it up; only the defaults are
  // probed, in order. An empty result means that there is nothing to start.
  if (!setting.empty()) return setting;
  for (const char* name : defaults)
    if (!FindHostProgram(name).empty()) return name;
  return {};
}

// The blank-separated words of a command line; a word in double quotes
// keeps its blanks ("" is an empty word).
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      // A missing closing quote lets the word run to the end of the line. Stepping one past
      // `close` may then put `i` beyond the size, which simply ends the loop.
      size_t close = line.find('"', i + 1);
      if (close == std::string::npos) close = line.size();
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      size_t end = line.find(' ', i);
      if (end == std::string::npos) end = line.size();
      word = line.substr(i, end - i);
      i = end;
    }
    words.push_back(word);
  }
  return words;
}

}  // namespace

// Options and addresses are gathered separately because the result puts all options before the
// addresses, whatever their order in the command line. For example, -to a@b -subject "Hi all"
// becomes --utf8 --subject "Hi all" a@b.
std::vector<std::string> MailArguments(WideView commandLine) {
  std::vector<std::string> words = Words(ToUtf8(commandLine));
  std::vector<std::string> to, options;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A following word that starts with '-' is taken as the next option, not as this one's value.
    // An empty word does count as a value, so that -to "" uses up its "" and is then left out.
    const bool hasValue = i + 1 < words.size() && (words[i + 1].empty() || words[i + 1][0] != '-');
    const std::string value = hasValue ? words[i + 1] : std::string();
    if (word == "-to" || word == "-cc" || word == "-bcc" || word == "-subject") {
      if (hasValue) ++i;
      if (value.empty()) continue;
      if (word == "-to") {
        to.push_back(value);
      } else {
        options.push_back("--" + word.substr(1));
        options.push_back(value);
      }
    } else if (word == "-a") {
      // The file name is skipped together with its option, so that it is not examined as a word of
      // its own.
      if (hasValue) ++i;  // the attachment is not handed on
    }
  }
  std::vector<std::string> arguments{"--utf8"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), to.begin(), to.end());
  return arguments;
}

void BeamNetworkFile(Dialog& catalogue) {
  auto* list = catalogue.ItemAs<ListView>(kCatalogueList);
  if (!list) return;
  int index = -1;
  // The index stays -1 when the list reports no selected row, and the function then does nothing.
  GetListSelection(*list, &index, nullptr, nullptr);
  if (index < 0) return;
  const CatalogueRow* record = CatalogueRecord(list->Row(index));
  if (!record) return;
  // The device program has priority; the host program is tried only when StartProgram reports
  // failure. The host program gets the path translated by HostPath, since it does not know device
  // paths.
  if (StartProgram(kInfraredProgram, u"-f " + record->path)) return;
  std::string program = HostProgram(CurrentExchangeSettings().beamProgram,
                                    {kDefaultBeamPrograms[0], kDefaultBeamPrograms[1]});
  if (!program.empty()) StartHostProgram({program, HostPath(record->path)});
}

void ReceiveNetworkFile() {
  if (StartProgram(kInfraredProgram, u"")) return;
  const std::string& setting = CurrentExchangeSettings().receiveProgram;
  std::string program = HostProgram(setting, {kDefaultReceivePrograms[0]});
  if (program.empty()) return;
  // The receiver stores into a folder of the device, where the catalogue
  // finds what arrived the next time it opens.
  std::string folder = DeviceRoot() + "/" + kReceivedFolder;
  // The folder has to exist before the receiver starts, because it is handed over both as an
  // argument and as the second parameter of StartHostProgram.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The two options belong to the default receiver. A program from the settings gets just the
  // folder as its single argument, so a replacement must accept that form.
  if (setting.empty())
    StartHostProgram({program, "--auto-accept", "--root=" + folder}, folder);
  else
    StartHostProgram({program, folder}, folder);
}

void SendMail(const WideText& mailCommandLine) {
  if (StartProgram(kMailProgram, mailCommandLine)) return;
  std::string program = HostProgram(CurrentExchangeSettings().mailProgram, {kDefaultMailPrograms[0]});
  if (program.empty()) return;
  // StartHostProgram takes the program name as the first element, so the converted mail arguments
  // are appended after it.
  std::vector<std::string> arguments{program};
  for (std::string& argument : MailArguments(mailCommandLine)) arguments.push_back(std::move(argument));
  StartHostProgram(arguments);
}

// Until this has run, the main dialog's hooks do not lead to these functions. The beam and receive
// lambdas only adapt the signatures, dropping parameters that the functions do not need.
void InstallFileExchange() {
  mainDialogHooks.updateNetworkFile = UpdateSelectedNetworkFile;
  mainDialogHooks.updateAllNetworkFiles = UpdateAllNetworkFiles;
  mainDialogHooks.beamNetworkFile = [](Dialog& catalogue, const WideText&) { BeamNetworkFile(catalogue); };
  mainDialogHooks.receiveNetworkFile = [](Dialog&) { ReceiveNetworkFile(); };
  mainDialogHooks.startMailProgram = SendMail;
}

}  // namespace ruvex
