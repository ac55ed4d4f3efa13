// The route request and the route dialog's text commands.
#include "route/route_request.h"

#include "route/route_description.h"
#include "route/route_search.h"
#include "texts/text_ids.h"
#include "texts/texts.h"
#include "stations/station_matching.h"

namespace ruvex {

// RequestRoute turns two field texts into a searched and described route, whose text is then held
// for copying and the calendar. Each text is resolved to one station or to a set of candidates
// stored in its endpoint, and the search runs only when both ends are known. Earlier exits leave
// the previous description and held text as they were. Display, history, clipboard and program
// start go through routeRequestHooks, where an empty hook is skipped.
RouteRequestState routeRequestState;

namespace {

// A field's text as a 512-character buffer receives it: up to its first
// terminator, at most 511 characters, never half a surrogate pair.
WideText ReadFieldText(WideView text) {
  const size_t end = text.find(u'\0');
  if (end != WideView::npos) text = text.substr(0, end);
  if (text.size() > kRouteFieldChars) {
    size_t cut = kRouteFieldChars;
    // If text[510] is a high surrogate, its partner at 511 is past the limit, so 510 characters
    // are kept.
    if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
    text = text.substr(0, cut);
  }
  return WideText(text);
}

bool IsPlaceResult(int result) { return result == SeveralStations || result <= ContactResultBase; }

// A list or a contact: the endpoint takes the resolver's candidates.
void TakeCandidates(int result, RouteEndpoint& endpoint) {
  // A contact result of -n is stored as mode n and a list as 0. Mode -1 is left to single
  // stations, the only ones PrepareStationLinks follows.
  endpoint.mode = int16_t(result == SeveralStations ? 0 : -result);
  int k = 0;
  // Stopping one short keeps the last entry at kNoStation, which ends the list for readers.
  for (; k < kMaxCandidates && k < kEndpointCandidates - 1 && stationCandidates[k] != kNoStation; ++k) {
    endpoint.stations[k] = stationCandidates[k];
    endpoint.extraTimes[k] = candidateExtraTimes[k];
  }
  for (; k < kEndpointCandidates; ++k) {
    endpoint.stations[k] = kNoStation;
    endpoint.extraTimes[k] = 0;
  }
}

bool IsResolved(int result) { return result >= 0 || IsPlaceResult(result); }

}  // namespace

int32_t RouteModeAfterBack(int32_t mode) { return mode == kRouteReturn ? kRouteForward : kRouteReturn; }

int SelectTargetField(int32_t mode) { return mode == kRouteForward ? 1005 : 1006; }

void ResetRouteRequest() { routeRequestState = {}; }

int RequestRoute(WideView field1005Text, WideView field1006Text, int32_t mode) {
  // A single station later overwrites only stations[0], so candidates left from the previous
  // request would otherwise join the search.
  departureEndpoint.Clear();
  arrivalEndpoint.Clear();
  routeDepartureText.clear();
  routeArrivalText.clear();

  const bool forward = mode != kRouteReturn;
  routeDepartureText = ReadFieldText(forward ? field1005Text : field1006Text);
  routeArrivalText = ReadFieldText(forward ? field1006Text : field1005Text);

  if (routeDepartureText.empty()) {
    ShowError(0, GetText(text::kNoStationEntered), GetText(text::kDeparture));
    return 0;
  }
  if (routeArrivalText.empty()) {
    ShowError(0, GetText(text::kNoStationEntered), GetText(text::kArrival));
    return 0;
  }

  int extraTime = 0;
  const int departure = ResolveStationText(routeDepartureText, extraTime);
  // The departure's candidates are copied before the arrival is resolved, because both resolutions
  // share stationCandidates.
  if (IsPlaceResult(departure)) TakeCandidates(departure, departureEndpoint);
  const int arrival = ResolveStationText(routeArrivalText, extraTime);
  if (IsPlaceResult(arrival)) TakeCandidates(arrival, arrivalEndpoint);

  if (!IsResolved(departure)) {
    ShowError(0, GetText(text::kUnknownStation), routeDepartureText);
    return 0;
  }
  if (!IsResolved(arrival)) {
    ShowError(0, GetText(text::kUnknownStation), routeArrivalText);
    return 0;
  }

  // FindRoutes describes its itineraries before it returns, so clearing after the search would
  // discard the new rows.
  ClearRouteDescription();
  InstallRouteDescription();
  RouteSearchStatus status;
  {
    // The block ends stationBest's lifetime before any message or list is shown.
    StationBestScope stationBest;
    status = FindRoutesBetween(departure, arrival);
  }
  ShowRouteSearchProblem(status);
  const int result = status.code;
  if (result == 1) {
    // A failed search keeps the earlier held text, so Copy still has the last successful route.
    heldRouteText = routeText;
    if (routeRequestHooks.showRoute) routeRequestHooks.showRoute();
  }
  if (routeRequestHooks.updateFieldHistory) routeRequestHooks.updateFieldHistory();
  return result;
}

void ShowRouteSearchProblem(const RouteSearchStatus& status) {
  if (!status.ok()) ShowError(status.headline, GetText(status.format), GetText(status.argument));
}

const WideText& RouteClipboardText() { return heldRouteText; }

void CopyRouteText() {
  if (routeRequestHooks.copyToClipboard) routeRequestHooks.copyToClipboard(RouteClipboardText());
}

ProgramLaunch CalendarLaunch() { return ProgramLaunch{u"\\Windows\\poutlook.exe", u"calendar"}; }

void OpenCalendar() {
  // The text must be on the clipboard before the program starts, as the launch itself does not
  // carry it.
  CopyRouteText();
  if (routeRequestHooks.startProgram) routeRequestHooks.startProgram(CalendarLaunch());
}

}  // namespace ruvex
