// Online update: each network file is offered to the update server with its
// character set, container type and date ("GET /downfile?dir=&type=&date="
// over HTTP/1.0); a newer complete network file that passes the loader's
// checks replaces the local file through the safe writer, an error page is
// shown to the user as text, and the catalogue row is rebuilt at its index.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/exchange_settings.h"
#include "platform/dialog.h"
#include "platform/wide_text.h"

namespace ruvex {

// The query value "dir" by character-set index; an index above 13 uses 0.
inline constexpr const char* updateDirNames[14] = {"all", "en", "unicode", "nordic", "ru", "gr", "kr",
                                                   "big5", "gb", "jp", "th", "cz", "sk", "unknown"};
const char* UpdateDirName(int dirIndex);

inline constexpr char kUpdatePath[] = "/downfile";
inline constexpr char kUpdateAgent[] = "CeHttp";
inline constexpr int kUpdatePauseMilliseconds = 400;

// What the last exchange did, for the command line's report.
enum class UpdateOutcome { None, Failed, NothingNewer, Replaced };

struct UpdateState {
  ExchangeSettings settings;
  bool settingsRead = false;  // read on the first exchange
  UpdateOutcome outcome = UpdateOutcome::None;
  // The detail of the last connection failure ("7 InternetConnect: ...").
  std::string lastConnectionDetail;
};
extern UpdateState updateState;
// Tests: settings read again on the next exchange, nothing remembered.
void ResetUpdateState();
// The settings the next exchange uses (read once).
ExchangeSettings& CurrentExchangeSettings();

// The request target of one file, every value percent-encoded.
std::string UpdateRequestTarget(std::string_view type, int dirIndex, uint32_t date);
// True when `text` begins with `prefix`, a-z folded to upper case.
bool StartsWithIgnoringCase(std::string_view prefix, std::string_view text);
// The headline of an error page: the text of its h1 element with
// ":    " after it and the text up to the next tag; the whole page when
// it has no h1.
std::string PageHeadline(std::string_view page);
// The connection message (text 43) with `detail` as its argument.
void ReportConnectionError(const char* callName, int code, const std::string& error);

// The exchange for one file; `date` becomes the new date when a newer file
// was stored. 1 on success (including nothing newer), 0 on failure.
int DownloadNetworkFile(WideView path, std::string_view type, int dirIndex, uint32_t& date);
// Steps 2 to 5 of an update without a catalogue: reads the file's header
// and runs the exchange. `oldDate` and `newDate` tell what happened.
int UpdateNetworkFileAt(WideView path, uint32_t& oldDate, uint32_t& newDate);
// The catalogue's Update for row `row` of list 1021.
int UpdateNetworkFile(Dialog& dialog, WideView path, int row);
// Update All: from the last row to the first, stopping at the first failure.
void UpdateAllNetworkFiles(Dialog& dialog);
// The Update command: the station fields reset, then the selected row.
void UpdateSelectedNetworkFile(Dialog& dialog);

}  // namespace ruvex
