// The online update of network files: the request of one file, the reply
// sorted into a network file, an empty answer or an error page, and the
// catalogue rows rebuilt afterwards.
#include "exchange/online_update.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "exchange/catalogue.h"
#include "network/network_file.h"
#include "network/network_loader.h"
#include "platform/device.h"
#include "platform/file_store.h"
#include "platform/http.h"
#include "platform/text_services.h"
#include "shell/layout.h"
#include "shell/main_hooks.h"
#include "shell/network_opening.h"
#include "texts/text_ids.h"
#include "texts/texts.h"

namespace ruvex {

// Offers a local network file to the update server and swaps in the reply when it is newer.
// UpdateNetworkFileAt takes type, character set and date from the file's own header;
// DownloadNetworkFile sends them and sorts the reply; UpdateNetworkFile wraps both for one
// catalogue row and serves the two list commands. The returned 1 covers both a replaced file and
// nothing newer, and only updateState.outcome tells them apart. That state is global and
// overwritten by the next exchange, so read it before starting another.
UpdateState updateState;

namespace {

// The array has a fifth, zero byte, so comparisons must name the length 4 instead of using its
// size.
constexpr char kMagic[] = "RVex";
constexpr std::string_view kNotFoundTitle = "<title>404 Not Found</title>";
constexpr std::string_view kServletPage = "<html><body bgcolor='white'><h1>Can't contact servlet runner at";

// The four bytes of the container's type field, shorter at a zero byte.
std::string ContainerType(const NetworkFile& file) {
  std::string type;
  // The type sits in bytes 60 to 63, so a file under 64 bytes gives an empty type.
  // AnswerUpdateQuery cuts the type out in the same way and compares it exactly, so the two must
  // stay in step.
  if (file.fileSize < 64) return type;
  for (int i = 60; i < 64 && file.data()[i] != 0; ++i) type += char(file.data()[i]);
  return type;
}

const char* CallNameOf(HttpStage stage) {
  switch (stage) {
    case HttpStage::Setup: return "InternetOpen";
    case HttpStage::Connect: return "InternetConnect";
    case HttpStage::Send: return "HttpSendRequest";
    // DownloadNetworkFile deals with Ok, BadUrl and TooLarge before it asks for a name, so this
    // stands for the remaining stages.
    default: return "InternetReadFile";
  }
}

bool LocalFileExists(WideView path) {
  std::error_code ec;
  // The error code overload turns a failed lookup into false instead of an exception.
  return std::filesystem::is_regular_file(HostPath(path), ec);
}

// A reply that begins with the magic: checked whole, then stored when newer.
int StoreNetworkReply(WideView path, const std::vector<uint8_t>& body, uint32_t& date) {
  std::optional<NetworkFile> file = NetworkFileFromBytes(body.data(), body.size());
  std::string problem = file ? CheckNetworkFile(*file) : std::string("not a network file");
  NetworkHeaderInfo info;
  // The header is parsed only once the whole file has passed its check, and any result but
  // kAccepted refuses the reply.
  if (problem.empty() && ParseNetworkHeader(*file, info) != kAccepted) problem = "not a network file";
  if (!problem.empty()) {
    ShowError(0, GetText(text::kNotANetworkFile), FromUtf8(problem));
    updateState.outcome = UpdateOutcome::Failed;
    return 0;
  }
  // The date the request carried is the parsed date of the local file (the
  // properties date when set), so the reply is compared by the same rule.
  if (info.date <= date) {
    // Equal dates end here too: with 500 sent, a reply dated 500 leaves the local file alone and
    // 501 goes on to be stored.
    updateState.outcome = UpdateOutcome::NothingNewer;
    return 1;
  }
  // The existence test comes first, so a reply can replace a file but not create one: if the local
  // file went away during the exchange, this ends as a failed save.
  if (!LocalFileExists(path) || !WriteDeviceFile(path, body)) {
    ShowError(0, GetText(text::kCannotSaveNetwork), u"");
    updateState.outcome = UpdateOutcome::Failed;
    return 0;
  }
  // Set only after the write succeeded, so the caller sees a changed date only when the file was
  // really replaced.
  date = info.date;
  updateState.outcome = UpdateOutcome::Replaced;
  return 1;
}

// Any other reply is an error page; its text is only ever an argument.
void ReportErrorPage(WideView path, const std::vector<uint8_t>& body) {
  std::string_view page(reinterpret_cast<const char*>(body.data()), body.size());
  if (StartsWithIgnoringCase(kNotFoundTitle, page)) {
    ShowError(0, GetText(text::kNotFoundOnServer), path);
  } else if (page.substr(0, kServletPage.size()) == kServletPage) {
    ShowError(0, GetText(text::kServerBusy), u"");
  } else {
    std::string headline = PageHeadline(page);
    ShowError(0, GetText(text::kNotANetworkFile), AnsiToWide(headline.data(), headline.size()));
  }
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(kUpdatePauseMilliseconds)); }

}  // namespace

void ResetUpdateState() { updateState = UpdateState{}; }

ExchangeSettings& CurrentExchangeSettings() {
  if (!updateState.settingsRead) {
    updateState.settings = ReadExchangeSettings();
    // Set even when the settings carry a problem, which is then reported by each exchange until
    // ResetUpdateState.
    updateState.settingsRead = true;
  }
  return updateState.settings;
}

const char* UpdateDirName(int dirIndex) {
  // Negative indexes fall back to the first name as well: 4 gives "ru", while 14 and -1 give
  // "all". The server compares against the same function, so both sides agree on the fallback.
  return dirIndex >= 0 && dirIndex <= 13 ? updateDirNames[dirIndex] : updateDirNames[0];
}

std::string UpdateRequestTarget(std::string_view type, int dirIndex, uint32_t date) {
  // Type "net", index 4 and date 1000 give "/downfile?dir=ru&type=net&date=1000". ParseDate on the
  // server takes plain decimal digits only.
  return std::string(kUpdatePath) + "?dir=" + PercentEncode(UpdateDirName(dirIndex)) + "&type=" +
         PercentEncode(type) + "&date=" + std::to_string(date);
}

bool StartsWithIgnoringCase(std::string_view prefix, std::string_view text) {
  // Keeps the loop below inside `text`, which may be shorter than the prefix.
  if (text.size() < prefix.size()) return false;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  for (size_t i = 0; i < prefix.size(); ++i)
    if (upper(prefix[i]) != upper(text[i])) return false;
  return true;
}

std::string PageHeadline(std::string_view page) {
  // Only a bare tag in all upper or all lower case is found, and an upper-case one wins even when
  // a lower-case one stands earlier.
  size_t tag = page.find("<H1>");
  if (tag == std::string_view::npos) tag = page.find("<h1>");
  if (tag == std::string_view::npos) return std::string(page);
  std::string headline(page.substr(tag + 4));
  size_t close = headline.find("</H1>");
  if (close == std::string::npos) close = headline.find("</h1>");
  // Must happen before the cut at '<', or the cut would stop at the closing tag and lose the
  // reason after it. "<h1>Bad request</h1>missing dir<br>" becomes "Bad request:    missing dir".
  if (close != std::string::npos) headline.replace(close, 5, ":    ");
  if (size_t end = headline.find('<'); end != std::string::npos) headline.resize(end);
  return headline;
}

void ReportConnectionError(const char* callName, int code, const std::string& error) {
  std::string detail = std::to_string(code) + " " + callName;
  if (!error.empty()) detail += ": " + error;
  updateState.lastConnectionDetail = detail;
  ShowError(0, GetText(text::kConnectionProblem), FromUtf8(detail));
}

int DownloadNetworkFile(WideView path, std::string_view type, int dirIndex, uint32_t& date) {
  // Failure is assumed from the start, so the early returns below need not set it, and the detail
  // of an earlier exchange cannot be taken for this one's.
  updateState.outcome = UpdateOutcome::Failed;
  updateState.lastConnectionDetail.clear();
  const ExchangeSettings& settings = CurrentExchangeSettings();
  if (!settings.problem.empty()) {
    ShowError(text::kConnectionProblem, u"%s", FromUtf8(settings.problem));
    return 0;
  }
  HttpGetRequest request;
  request.host = settings.host;
  request.port = settings.port;
  request.target = UpdateRequestTarget(type, dirIndex, date);
  request.userAgent = kUpdateAgent;
  request.sizeLimit = settings.sizeLimit;
  request.timeoutSeconds = settings.timeoutSeconds;
  HttpReply reply = HttpGet(request);

  switch (reply.stage) {
    case HttpStage::Ok: break;
    case HttpStage::BadUrl: return 0;  // nothing could be asked; as the platform, without a message
    case HttpStage::TooLarge:
      ShowError(text::kConnectionProblem, u"The reply of the update server is longer than the limit of %s bytes.",
                FromUtf8(std::to_string(settings.sizeLimit)));
      return 0;
    default:
      ReportConnectionError(CallNameOf(reply.stage), reply.code, reply.error);
      return 0;
  }
  if (reply.body.empty()) {
    // The empty answer means nothing newer only from a server that
    // answered the request; an empty error reply is a failure.
    if (reply.status < 200 || reply.status > 299) {
      ShowError(0, GetText(text::kNotANetworkFile), FromUtf8("HTTP " + std::to_string(reply.status)));
      return 0;
    }
    updateState.outcome = UpdateOutcome::NothingNewer;
    return 1;
  }
  // The size test guards the comparison, which reads four bytes of the body.
  if (reply.body.size() >= 4 && std::equal(kMagic, kMagic + 4, reply.body.begin()))
    return StoreNetworkReply(path, reply.body, date);
  ReportErrorPage(path, reply.body);
  return 0;
}

int UpdateNetworkFileAt(WideView path, uint32_t& oldDate, uint32_t& newDate) {
  // Set here as well, because the returns before DownloadNetworkFile would otherwise leave the
  // outcome of the previous file.
  updateState.outcome = UpdateOutcome::Failed;
  LoadStatus status;
  std::optional<NetworkFile> file = ReadNetworkFile(path, status);
  if (!file) {
    ShowLoadProblem(status, path);
    return 0;
  }
  NetworkHeaderInfo info;
  // Less strict than the test of a reply: a local file with another result than kAccepted can
  // still be updated, as long as it is a network file.
  if (ParseNetworkHeader(*file, info) == kNotNetworkFile) return 0;
  const std::string type = ContainerType(*file);
  const int dirIndex = info.properties.bytes[1];
  oldDate = info.date;
  // Goes out as the date of the request and comes back changed only after a replacement, so equal
  // dates mean that the file was kept.
  newDate = info.date;
  return DownloadNetworkFile(path, type, dirIndex, newDate);
}

int UpdateNetworkFile(Dialog& dialog, WideView pathGiven, int row) {
  const WideText path(pathGiven);  // the row holding it is deleted below
  // Restored only at the end, so a new early return in between would have to restore the cursor
  // itself.
  CursorHandle saved = SetCursor(kWaitCursor);
  uint32_t oldDate = 0, newDate = 0;
  int result = UpdateNetworkFileAt(path, oldDate, newDate);
  if (result == 1) {
    // Also done when nothing was newer. If the file can't be read again below, its row stays
    // deleted and the list is one shorter.
    if (ListView* list = dialog.ItemAs<ListView>(kCatalogueList)) list->DeleteRow(row);
    NetworkHeaderInfo info;
    LoadStatus status;
    if (std::optional<NetworkFile> file = ReadNetworkFile(path, status);
        file && ParseNetworkHeader(*file, info) != kNotNetworkFile)
      AddCatalogueRow(dialog, info, path, file->fileSize, row);
  }
  // Runs after a failure too, with the wait cursor still showing.
  Pause();
  RestoreCursor(saved);
  return result;
}

void UpdateAllNetworkFiles(Dialog& dialog) {
  ListView* list = dialog.ItemAs<ListView>(kCatalogueList);
  if (!list) return;
  // Going downwards keeps the indexes of the rows still to come valid, since a row deleted or
  // rebuilt at `row` can shift only those after it.
  for (int row = list->RowCount() - 1; row >= 0; --row) {
    const CatalogueRow* record = row < list->RowCount() ? CatalogueRecord(list->Row(row)) : nullptr;
    if (!record) continue;
    // Copied because the update deletes the row this record belongs to.
    const WideText path = record->path;
    const int result = UpdateNetworkFile(dialog, path, row);
    // The last row may have been lost: after row 4 of five is dropped, four are left and row 3 is
    // shown instead.
    list->EnsureVisible(std::min(row, list->RowCount() - 1));
    list->Invalidate();
    if (result == 0) break;
  }
}

void UpdateSelectedNetworkFile(Dialog& dialog) {
  // Comes before the checks, so the fields are reset even when no row is selected.
  ResetMainStationFields(true);
  ListView* list = dialog.ItemAs<ListView>(kCatalogueList);
  if (!list) return;
  int index = -1;
  GetListSelection(*list, &index, nullptr, nullptr);
  if (index < 0) return;
  if (const CatalogueRow* record = CatalogueRecord(list->Row(index)))
    UpdateNetworkFile(dialog, record->path, index);
}

}  // namespace ruvex
