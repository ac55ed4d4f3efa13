// The JSON answer of a route query, built from the itineraries of the
// search and the route text of their description.
#include "app/route_json.h"

#include <cctype>
#include <cstdio>

#include "network/network.h"
#include "platform/ascii_text.h"
#include "platform/message_host.h"
#include "route/route_description.h"
#include "route/route_request.h"
#include "route/route_search.h"
#include "network/service.h"

namespace ruvex {
namespace {

// Builds route answers as JSON text by hand and reads the queries that ask for them.
// AnswerRouteQuery puts day and hour into shared state, runs the request, then writes the
// itineraries in slots 0 and 1 and the rows of the shared route text, so those must still belong
// to this request. The small writers each leave a comma after their value, and CloseObject removes
// the last one before the closing bracket. The parsers check typed or batch input before a query
// is run.
void AppendEscape(std::string& out, uint32_t unit) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(unit));
  out += buffer;
}

// Device line ends ("\r\n", or a lone "\r") as "\n".
WideText HostLineEnds(WideView text) {
  // A "\r\n" pair gives one "\n", since the second character is skipped; "a\r\rb" keeps both
  // breaks.
  WideText out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out += u'\n';
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The key is written without escaping, so callers must pass plain names free of quotes and
// backslashes.
void Key(std::string& out, const char* key) {
  out += '"';
  out += key;
  out += "\":";
}

void Number(std::string& out, const char* key, long value) {
  Key(out, key);
  out += std::to_string(value);
  out += ',';
}

// Minutes of a time in units of 10 seconds: a whole number or a decimal
// fraction cut at two places (units / 6 has no exact decimal form).
void Minutes(std::string& out, const char* key, int units) {
  Key(out, key);
  char buffer[32];
  // 12 units give 2, and 7 units give 1.17.
  if (units % 6 == 0)
    std::snprintf(buffer, sizeof buffer, "%d", units / 6);
  else
    std::snprintf(buffer, sizeof buffer, "%.2f", units / 6.0);
  out += buffer;
  out += ',';
}

void Text(std::string& out, const char* key, WideView text) {
  Key(out, key);
  AppendJsonString(out, text);
  out += ',';
}

// An empty list has no comma to remove, so "[" simply becomes "[]".
void CloseObject(std::string& out, char close) {
  if (!out.empty() && out.back() == ',') out.pop_back();
  out += close;
}

// A position off the line gives -1.
int16_t StationAtPosition(const Line& line, int position) {
  return position >= 0 && position < line.stationCount ? line.stations[position] : int16_t(-1);
}

// The checks come before the name lookup, so a number that is no stop, or lies past the loaded
// names, gives an empty text.
WideText StopName(int16_t station) {
  return IsStop(station) && station < int16_t(net.stationNames.size()) ? WideText(StationName(StationId(station))) : WideText();
}

// One itinerary. Records joined by the same vehicle (a next record with no
// walk before it) are one ride, named by its last record, as the route
// text shows it. The legs' walks and rides and the arrival walk add up to
// the itinerary's time.
void AppendItinerary(std::string& out, int slot) {
  const Itinerary& route = itineraries[size_t(slot)];
  if (!route.found()) {
    out += "null";
    return;
  }
  int stations = 0;
  const Leg& first = route.legs[0];
  // A first leg that boards and alights at the same position marks an itinerary on foot; its legs
  // list stays empty.
  const bool rides = first.boardIndex != first.alightIndex;
  std::string legs = "[";
  int total = route.arrivalWalk;
  int walkBeforeRide = 0, rideUnits = 0;
  int16_t boardStation = -1;
  for (int i = 0; i <= route.lastLeg && i < kMaxLegs; ++i) {
    const Leg& leg = route.legs[i];
    const Line& line = net.lines[leg.line.value];
    const int low = std::min(leg.boardIndex, leg.alightIndex), high = std::max(leg.boardIndex, leg.alightIndex);
    // Counts the positions travelled, so the alighting station is included and the boarding one is
    // not. From position 2 to 6 that is 4, less one for each position in between that is not a
    // stop.
    stations += high - low;
    for (int p = low + 1; p < high; ++p)
      if (!IsStop(StationAtPosition(line, p))) --stations;
    total += (high - low) * line.rideTime + leg.walkBefore;
    if (!rides) {
      // Without a ride to attach them to, these walks are gathered here and added to the arrival
      // walk below.
      walkBeforeRide += leg.walkBefore;
      continue;
    }
    // A new ride begins at the first leg, after a written ride, or after a walk. A leg that
    // continues in the same vehicle keeps the earlier boarding station and walk: legs of 30 and 12
    // units become one ride of 420 seconds.
    if (boardStation < 0 || leg.walkBefore != 0) {
      boardStation = StationAtPosition(line, leg.boardIndex);
      walkBeforeRide = leg.walkBefore;
      rideUnits = 0;
    }
    rideUnits += (high - low) * line.rideTime;
    const bool runsOn = i < route.lastLeg && route.legs[i + 1].walkBefore == 0;
    if (runsOn) continue;
    legs += '{';
    Text(legs, "line", LineName(leg.line));
    Number(legs, "public_line", line.lineNumber);
    Text(legs, "board", StopName(boardStation));
    Text(legs, "alight", StopName(StationAtPosition(line, leg.alightIndex)));
    Text(legs, "direction", DirectionText(slot, i));
    Minutes(legs, "riding_minutes", rideUnits);
    Number(legs, "riding_seconds", rideUnits * 10L);
    Minutes(legs, "walk_before_minutes", walkBeforeRide);
    Number(legs, "walk_before_seconds", walkBeforeRide * 10L);
    CloseObject(legs, '}');
    legs += ',';
    // Makes the next leg start a new ride.
    boardStation = -1;
  }
  CloseObject(legs, ']');
  const int arrivalWalk = route.arrivalWalk + (rides ? 0 : walkBeforeRide);
  out += '{';
  // The time row's rounding: (units + 3) * 10 / 60 whole minutes.
  Number(out, "minutes", (total + 3) * 10 / 60);
  Number(out, "seconds", total * 10L);
  Number(out, "changes", route.changes);
  Number(out, "stations", stations);
  Key(out, "legs");
  out += legs;
  out += ',';
  Minutes(out, "arrival_walk_minutes", arrivalWalk);
  Number(out, "arrival_walk_seconds", arrivalWalk * 10L);
  CloseObject(out, '}');
}

void AppendRows(std::string& out) {
  Key(out, "rows");
  out += '[';
  const WideView text = routeText;
  size_t start = 0;
  while (start < text.size()) {
    // Blank rows in the middle are kept as empty strings, but a line end at the very end adds no
    // row: "a\r\n\r\nb\r\n" gives "a", "" and "b".
    size_t end = text.find(u"\r\n", start);
    if (end == WideView::npos) end = text.size();
    AppendJsonString(out, text.substr(start, end - start));
    out += ',';
    start = end + 2;
  }
  CloseObject(out, ']');
}

}  // namespace

void AppendJsonString(std::string& out, WideView text) {
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // Each `continue` goes on with the next character of the loop, so the short escapes skip the
    // range tests below.
    switch (u) {
      case u'"': out += "\\\""; continue;
      case u'\\': out += "\\\\"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      case u'\b': out += "\\b"; continue;
      case u'\f': out += "\\f"; continue;
      default: break;
    }
    if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029) {
      AppendEscape(out, u);
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins the two halves into one code point: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      AppendUtf8(out, char32_t(0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00)));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendEscape(out, u);
    } else {
      AppendUtf8(out, char32_t(u));
    }
  }
  out += '"';
}

std::string RouteErrorJson(WideView message) {
  std::string out = "{\"error\":";
  AppendJsonString(out, HostLineEnds(message));
  out += '}';
  return out;
}

std::string AnswerRouteQuery(const RouteQuery& query, bool& ok) {
  // The search reads day and hour from these shared variables, so they are set before the request.
  selectedDay = uint8_t(query.day);
  selectedHour = uint8_t(query.hour);
  // The messages of the request are the answer's error, not stderr lines.
  WideText message;
  SetMessageHandler([&message](const MessageRequest& request) {
    // Only the first message is kept as the error; a yes/no question is answered with No, so
    // nothing waits for a user.
    if (message.empty()) message = request.text;
    return request.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  });
  const int result = RequestRoute(query.from, query.to, kRouteForward);
  // The handler refers to the local `message`, so it must be removed before this function returns.
  SetMessageHandler(nullptr);
  ok = result == 1;
  if (!ok) return RouteErrorJson(message.empty() ? WideText(u"no route") : message);

  std::string out = "{";
  Text(out, "from", query.from);
  Text(out, "to", query.to);
  Number(out, "day", query.day);
  Number(out, "hour", query.hour);
  Key(out, "fastest");
  AppendItinerary(out, 0);
  out += ',';
  Key(out, "fewest_changes");
  AppendItinerary(out, 1);
  out += ',';
  AppendRows(out);
  out += '}';
  return out;
}

// One or two digits are accepted, so "7" and "07" both give 7; `hour` stays as it was on failure.
bool ParseRouteHour(const std::string& text, int& hour) {
  if (text.empty() || text.size() > 2) return false;
  int v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  if (v > 23) return false;
  hour = v;
  return true;
}

bool ParseRouteDay(const std::string& text, int& day) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '7') {
    day = text[0] - '0';
    return true;
  }
  static const char* const kNames[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun", "***"};
  // Lowering the case first makes "SAT" match "sat" and give 5.
  const std::string lower = LowerAscii(text);
  for (int d = 0; d < 8; ++d) {
    if (lower == kNames[d]) {
      day = d;
      return true;
    }
  }
  return false;
}

bool ParseBatchLine(const std::string& line, RouteQuery& query, std::string& problem) {
  std::string text = line;
  // A file with "\r\n" line ends that is split at "\n" leaves a "\r" here, which would otherwise
  // become part of the last field.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = text.find('\t', start);
    // Empty fields are kept, so a trailing tab after TO gives a third, empty field, which is then
    // refused as a DAY.
    fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() < 2 || fields.size() > 4) {
    problem = "a line is FROM, a tab, TO, and optionally a tab and DAY, a tab and HOUR";
    return false;
  }
  if (fields.size() >= 3 && !ParseRouteDay(fields[2], query.day)) {
    problem = "DAY is 0 to 7, Mon to Sun or ***, not " + fields[2];
    return false;
  }
  if (fields.size() == 4 && !ParseRouteHour(fields[3], query.hour)) {
    problem = "H is 0 to 23, not " + fields[3];
    return false;
  }
  // The station texts are converted only once the other fields have passed; whether the stations
  // exist is not checked here.
  query.from = FromUtf8(fields[0]);
  query.to = FromUtf8(fields[1]);
  return true;
}

}  // namespace ruvex
