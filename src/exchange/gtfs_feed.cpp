// Reading and checking the tables of a transit feed.
#include "exchange/gtfs_feed.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <set>
#include <unordered_map>

#include "exchange/gtfs_csv.h"
#include "exchange/gtfs_id_index.h"
#include "platform/parallel_read.h"

namespace ruvex {

int DayFromCivil(int year, int month, int day) {
  // Days from 1970-01-01 in the proleptic Gregorian calendar.
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDay(int z, int& year, int& month, int& day) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = yoe + era * 400 + (month <= 2);
}

int WeekdayOfDay(int dayNumber) { return ((dayNumber + 3) % 7 + 7) % 7; }

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ParseInt(std::string_view text, int64_t& value) {
  text = TrimAscii(text);
  if (text.empty() || text.size() > 18) return false;
  bool negative = text[0] == '-';
  std::string_view digits = negative || text[0] == '+' ? text.substr(1) : text;
  if (!AllDigits(digits)) return false;
  int64_t v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  value = negative ? -v : v;
  return true;
}

bool ParseDouble(std::string_view text, double& value) {
  text = TrimAscii(text);
  if (text.empty() || text.size() > 40) return false;
  char copy[48];  // strtod needs the end of the text marked
  text.copy(copy, text.size());
  copy[text.size()] = '\0';
  char* end = nullptr;
  value = std::strtod(copy, &end);
  return end == copy + text.size() && std::isfinite(value);
}

}  // namespace

bool ParseFeedDate(std::string_view text, int& dayNumber) {
  text = TrimAscii(text);
  char digits[8];  // YYYYMMDD
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    text.copy(digits, 4, 0);
    text.copy(digits + 4, 2, 5);
    text.copy(digits + 6, 2, 8);
  } else if (text.size() == 8) {
    text.copy(digits, 8);
  } else {
    return false;
  }
  if (!AllDigits(std::string_view(digits, 8))) return false;
  auto number = [&](int from, int count) {
    int v = 0;
    for (int i = from; i < from + count; ++i) v = v * 10 + (digits[i] - '0');
    return v;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  dayNumber = DayFromCivil(year, month, day);
  int y, m, d;
  CivilFromDay(dayNumber, y, m, d);
  return y == year && m == month && d == day;
}

std::string FeedDateText(int dayNumber) {
  int y, m, d;
  CivilFromDay(dayNumber, y, m, d);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
  return buffer;
}

namespace {

// "HH:MM:SS", as nearly every time is written: 1 when read, -1 when the
// minutes or seconds pass 59, 0 when the text has another shape.
inline int ParseClockTime(std::string_view text, int32_t& seconds) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return 0;
  auto digit = [&](size_t at) { return unsigned(static_cast<unsigned char>(text[at])) - '0'; };
  const unsigned h1 = digit(0), h2 = digit(1), m1 = digit(3), m2 = digit(4), s1 = digit(6), s2 = digit(7);
  if (h1 > 9 || h2 > 9 || m1 > 9 || m2 > 9 || s1 > 9 || s2 > 9) return 0;
  if (m1 > 5 || s1 > 5) return -1;
  seconds = int32_t((h1 * 10 + h2) * 3600 + (m1 * 10 + m2) * 60 + s1 * 10 + s2);
  return 1;
}

}  // namespace

bool ParseFeedTime(std::string_view text, int32_t& seconds) {
  if (const int clock = ParseClockTime(text, seconds); clock != 0) return clock > 0;
  text = TrimAscii(text);
  size_t first = text.find(':');
  if (first == std::string_view::npos) return false;
  size_t second = text.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  std::string_view h = text.substr(0, first), m = text.substr(first + 1, second - first - 1), s = text.substr(second + 1);
  if (h.empty() || h.size() > 3 || !AllDigits(h) || m.size() != 2 || !AllDigits(m) || s.size() != 2 || !AllDigits(s))
    return false;
  int hours = 0;
  for (char c : h) hours = hours * 10 + (c - '0');
  int minutes = (m[0] - '0') * 10 + (m[1] - '0');
  int secs = (s[0] - '0') * 10 + (s[1] - '0');
  if (minutes > 59 || secs > 59) return false;
  seconds = hours * 3600 + minutes * 60 + secs;
  return true;
}

RouteTypeGroup GroupOfRouteType(int t) {
  if (t == 1 || (t >= 400 && t < 500)) return {0, "Subway"};
  if (t == 12 || t == 405) return {0, "Monorail"};
  if (t == 2 || (t >= 100 && t < 200)) return {1, "Rail"};
  if (t == 0 || (t >= 900 && t < 1000)) return {2, "Tram"};
  if (t == 11 || t == 800) return {4, "Trolleybus"};
  if (t == 5) return {5, "Cable tram"};
  if (t == 6 || t == 1300) return {5, "Aerial lift"};
  if (t == 7 || t == 1400) return {5, "Funicular"};
  if (t == 4 || t == 1000 || t == 1200) return {6, "Ferry"};
  if (t == 3 || (t >= 200 && t < 300) || (t >= 700 && t < 800)) return {3, "Bus"};
  return {3, "Other"};
}

namespace {

using IdIndex = GtfsIdIndex;

// The records of a table (or of a piece of one) as they are read.
struct Rows {
  CsvReader reader{"", ""};
  std::vector<std::string_view> row;

  bool Next(std::string& error) { return reader.Next(row, error); }
  [[gnu::always_inline]] std::string_view Get(int column) const {
    if (column < 0 || size_t(column) >= row.size()) return {};
    return row[size_t(column)];
  }
  std::string Where(std::string_view field) const { return reader.Where(field); }
};

// One table being read: its bytes, reader and current record.
struct Table : Rows {
  FileBytes bytes;
  bool present = false;

  bool Open(const FeedFiles& files, const std::string& name, bool required, std::string& error, unsigned threads = 1) {
    if (!files.Has(name)) {
      if (required) error = name + ": the file is missing from the feed";
      return !required;
    }
    if (!files.Read(name, bytes, error, threads)) return false;
    reader = CsvReader(name, bytes.view());
    if (!reader.ReadHeader(error)) return false;
    present = true;
    return true;
  }
  // Column of a field; -1 with `error` set when a required one is missing.
  int Need(const std::string& name, std::string& error) const {
    int column = reader.Column(name);
    if (column < 0) error = reader.fileName() + " line 1: the field " + name + " is missing";
    return column;
  }
  int Want(const std::string& name) const { return reader.Column(name); }
};


// A field without blanks at its ends. The reader leaves none on a field
// that is not quoted, so most fields are passed after a look at their ends.
[[gnu::always_inline]] inline std::string_view TrimField(std::string_view text) {
  if (text.empty() || (static_cast<unsigned char>(text.front()) > ' ' && static_cast<unsigned char>(text.back()) > ' '))
    return text;
  return TrimAscii(text);
}

// A stop time: "HH:MM:SS" read inline in the rows' loop, anything else by
// the general reading.
inline bool ParseTime(std::string_view text, int32_t& seconds) {
  if (const int clock = ParseClockTime(text, seconds); clock != 0) return clock > 0;
  return ParseFeedTime(text, seconds);
}

bool CheckText(const Rows& t, int column, std::string_view field, std::string& error) {
  std::string_view text = t.Get(column);
  if (!IsAscii(text) && !IsValidUtf8(text)) {
    error = t.Where(field) + "the text is not UTF-8";
    return false;
  }
  return true;
}

bool RequireValue(const Rows& t, int column, std::string_view field, std::string& error) {
  if (TrimAscii(t.Get(column)).empty()) {
    error = t.Where(field) + "the value is missing";
    return false;
  }
  return CheckText(t, column, field, error);
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text.substr(0, 60)) out.push_back(c == '\n' || c == '\r' ? ' ' : c);
  if (text.size() > 60) out += "...";
  return out + "\"";
}

bool ParseColour(std::string_view text, uint8_t& r, uint8_t& g, uint8_t& b) {
  text = TrimAscii(text);
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.size() != 6) return false;
  unsigned value = 0;
  for (char c : text) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) return false;
    value = value << 4 | unsigned(v);
  }
  r = uint8_t(value >> 16);
  g = uint8_t(value >> 8);
  b = uint8_t(value);
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Whether a route_type selection word or number takes this route type.
bool TypeMatches(const std::string& wanted, int type) {
  int64_t number;
  if (ParseInt(wanted, number)) return number == type;
  std::string word = Lower(wanted);
  RouteTypeGroup g = GroupOfRouteType(type);
  static const char* const kWords[7][3] = {
      {"subway", "metro", "monorail"}, {"rail", "train", ""}, {"tram", "lightrail", "streetcar"},
      {"bus", "coach", ""}, {"trolleybus", "", ""}, {"cable", "gondola", "funicular"}, {"ferry", "boat", ""}};
  for (const char* w : kWords[g.digit]) {
    if (*w && word == w) return true;
  }
  return word == Lower(g.name);
}

bool ReadAgencies(const FeedFiles& files, GtfsFeed& feed, std::vector<std::string>& warnings, std::string& error) {
  Table t;
  if (!t.Open(files, "agency.txt", false, error)) return false;
  if (!t.present) return true;
  int id = t.Want("agency_id"), name = t.Want("agency_name");
  if (name < 0) {
    warnings.push_back("agency.txt line 1: the field agency_name is missing; the agencies are not named");
  }
  while (t.Next(error)) {
    GtfsAgency a;
    a.id = std::string(TrimAscii(t.Get(id)));
    if (IsValidUtf8(t.Get(name))) a.name = std::string(TrimAscii(t.Get(name)));
    feed.agencies.push_back(std::move(a));
  }
  return error.empty();
}

// Which items of a selection took at least one route.
struct SelectionUse {
  std::vector<bool> typeUsed, agencyUsed, routeUsed, excludedUsed;
  explicit SelectionUse(const GtfsSelection& s)
      : typeUsed(s.routeTypes.size()), agencyUsed(s.agencies.size()), routeUsed(s.routes.size()),
        excludedUsed(s.excludedRoutes.size()) {}
};

// Whether the selection takes the route; marks the items that match it.
bool TakesRoute(const GtfsSelection& selection, const GtfsFeed& feed, const GtfsRoute& r, SelectionUse& used) {
  bool take = true;
  if (!selection.routeTypes.empty()) {
    bool any = false;
    for (size_t i = 0; i < selection.routeTypes.size(); ++i) {
      if (TypeMatches(selection.routeTypes[i], r.type)) any = used.typeUsed[i] = true;
    }
    take = take && any;
  }
  if (!selection.agencies.empty()) {
    // A route without agency_id belongs to the feed's only agency.
    std::string agencyId = r.agencyId;
    std::string agencyName;
    for (const GtfsAgency& a : feed.agencies) {
      if (a.id == agencyId || (agencyId.empty() && feed.agencies.size() == 1)) agencyName = a.name;
    }
    if (agencyId.empty() && feed.agencies.size() == 1) agencyId = feed.agencies[0].id;
    bool any = false;
    for (size_t i = 0; i < selection.agencies.size(); ++i) {
      const std::string& w = selection.agencies[i];
      if ((!agencyId.empty() && w == agencyId) || (!agencyName.empty() && Lower(w) == Lower(agencyName)))
        any = used.agencyUsed[i] = true;
    }
    take = take && any;
  }
  if (!selection.routes.empty()) {
    bool any = false;
    for (size_t i = 0; i < selection.routes.size(); ++i) {
      const std::string& w = selection.routes[i];
      if (w == r.id || (!r.shortName.empty() && w == r.shortName) || (!r.longName.empty() && w == r.longName))
        any = used.routeUsed[i] = true;
    }
    take = take && any;
  }
  for (size_t i = 0; i < selection.excludedRoutes.size(); ++i) {
    const std::string& w = selection.excludedRoutes[i];
    if (w == r.id || (!r.shortName.empty() && w == r.shortName) || (!r.longName.empty() && w == r.longName)) {
      used.excludedUsed[i] = true;
      take = false;
    }
  }
  return take;
}

// An item of the selection that matches no route is refused: it is most
// likely a typing mistake.
bool EverySelectionItemUsed(const GtfsSelection& selection, const SelectionUse& used, std::string& error) {
  for (size_t i = 0; i < used.typeUsed.size(); ++i) {
    if (!used.typeUsed[i]) {
      error = "--route-type " + selection.routeTypes[i] + ": no route of the feed has this type";
      return false;
    }
  }
  for (size_t i = 0; i < used.agencyUsed.size(); ++i) {
    if (!used.agencyUsed[i]) {
      error = "--agency " + selection.agencies[i] + ": no route of the feed belongs to this agency";
      return false;
    }
  }
  for (size_t i = 0; i < used.routeUsed.size(); ++i) {
    if (!used.routeUsed[i]) {
      error = "--route " + selection.routes[i] + ": the feed has no route of this id or name";
      return false;
    }
  }
  for (size_t i = 0; i < used.excludedUsed.size(); ++i) {
    if (!used.excludedUsed[i]) {
      error = "--exclude-route " + selection.excludedRoutes[i] + ": the feed has no route of this id or name";
      return false;
    }
  }
  return true;
}

bool ReadRoutes(const FeedFiles& files, const GtfsSelection& selection, GtfsFeed& feed,
                IdIndex& routeIndex, std::string& error) {
  Table t;
  if (!t.Open(files, "routes.txt", true, error)) return false;
  int id = t.Need("route_id", error);
  if (id < 0) return false;
  int type = t.Need("route_type", error);
  if (type < 0) return false;
  int shortName = t.Want("route_short_name"), longName = t.Want("route_long_name");
  if (shortName < 0 && longName < 0) {
    error = "routes.txt line 1: the field route_short_name or route_long_name is missing";
    return false;
  }
  int agency = t.Want("agency_id"), colour = t.Want("route_color");
  SelectionUse used(selection);
  while (t.Next(error)) {
    if (!RequireValue(t, id, "route_id", error)) return false;
    std::string routeId(TrimAscii(t.Get(id)));
    if (routeIndex.count(routeId)) {
      error = t.Where("route_id") + "the route " + Quoted(routeId) + " is given twice";
      return false;
    }
    GtfsRoute r;
    r.id = routeId;
    int64_t typeValue;
    if (!ParseInt(t.Get(type), typeValue) || typeValue < 0 || typeValue > 1799) {
      error = t.Where("route_type") + Quoted(t.Get(type)) + " is not a route type";
      return false;
    }
    r.type = int(typeValue);
    if (!CheckText(t, shortName, "route_short_name", error) || !CheckText(t, longName, "route_long_name", error))
      return false;
    r.shortName = std::string(TrimAscii(t.Get(shortName)));
    r.longName = std::string(TrimAscii(t.Get(longName)));
    if (r.shortName.empty() && r.longName.empty()) {
      error = t.Where(shortName >= 0 ? "route_short_name" : "route_long_name") +
              "the route needs a short or a long name";
      return false;
    }
    r.agencyId = std::string(TrimAscii(t.Get(agency)));
    if (!TrimAscii(t.Get(colour)).empty()) {
      if (!ParseColour(t.Get(colour), r.red, r.green, r.blue)) {
        error = t.Where("route_color") + Quoted(t.Get(colour)) + " is not a colour (six hexadecimal digits)";
        return false;
      }
      r.hasColour = true;
    }
    ++feed.routesInFeed;
    routeIndex[routeId] = -1;  // known, not (yet) selected

    bool take = TakesRoute(selection, feed, r, used);
    if (take) {
      routeIndex[routeId] = int(feed.routes.size());
      feed.routes.push_back(std::move(r));
    }
  }
  if (!error.empty()) return false;
  if (!EverySelectionItemUsed(selection, used, error)) return false;
  if (feed.routes.empty()) {
    error = feed.routesInFeed == 0 ? "routes.txt: the feed has no routes" : "the selection takes none of the feed's routes";
    return false;
  }
  return true;
}

int ServiceIndex(GtfsFeed& feed, IdIndex& index, std::string_view id) {
  auto known = index.find(id);
  if (known != index.end()) return known->second;
  index.emplace(std::string(id), int(feed.serviceIds.size()));
  feed.serviceIds.emplace_back(id);
  return int(feed.serviceIds.size()) - 1;
}

bool ReadCalendars(const FeedFiles& files, GtfsFeed& feed, IdIndex& serviceIndex,
                   std::string& error) {
  if (!files.Has("calendar.txt") && !files.Has("calendar_dates.txt")) {
    error = "calendar.txt: the feed has neither calendar.txt nor calendar_dates.txt, so no trip has service days";
    return false;
  }
  Table t;
  if (!t.Open(files, "calendar.txt", false, error)) return false;
  if (t.present) {
    static const char* const kDays[7] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    int id = t.Need("service_id", error);
    if (id < 0) return false;
    int days[7];
    for (int d = 0; d < 7; ++d) {
      if ((days[d] = t.Need(kDays[d], error)) < 0) return false;
    }
    int start = t.Need("start_date", error);
    if (start < 0) return false;
    int end = t.Need("end_date", error);
    if (end < 0) return false;
    std::set<std::string> seen;
    while (t.Next(error)) {
      if (!RequireValue(t, id, "service_id", error)) return false;
      std::string serviceId(TrimAscii(t.Get(id)));
      if (!seen.insert(serviceId).second) {
        error = t.Where("service_id") + "the service " + Quoted(serviceId) + " is given twice";
        return false;
      }
      GtfsCalendar c;
      c.service = ServiceIndex(feed, serviceIndex, serviceId);
      for (int d = 0; d < 7; ++d) {
        std::string_view v = TrimAscii(t.Get(days[d]));
        if (v != "0" && v != "1") {
          error = t.Where(kDays[d]) + Quoted(v) + " is neither 0 nor 1";
          return false;
        }
        if (v == "1") c.weekdays |= uint8_t(1 << d);
      }
      if (!ParseFeedDate(t.Get(start), c.start)) {
        error = t.Where("start_date") + Quoted(t.Get(start)) + " is not a date (YYYYMMDD)";
        return false;
      }
      if (!ParseFeedDate(t.Get(end), c.end)) {
        error = t.Where("end_date") + Quoted(t.Get(end)) + " is not a date (YYYYMMDD)";
        return false;
      }
      if (c.end < c.start) {
        error = t.Where("end_date") + "the service ends before it starts";
        return false;
      }
      feed.calendars.push_back(c);
    }
    if (!error.empty()) return false;
  }
  Table d;
  if (!d.Open(files, "calendar_dates.txt", false, error)) return false;
  if (d.present) {
    int id = d.Need("service_id", error);
    if (id < 0) return false;
    int date = d.Need("date", error);
    if (date < 0) return false;
    int type = d.Need("exception_type", error);
    if (type < 0) return false;
    while (d.Next(error)) {
      if (!RequireValue(d, id, "service_id", error)) return false;
      GtfsCalendarDate c;
      c.service = ServiceIndex(feed, serviceIndex, TrimAscii(d.Get(id)));
      if (!ParseFeedDate(d.Get(date), c.day)) {
        error = d.Where("date") + Quoted(d.Get(date)) + " is not a date (YYYYMMDD)";
        return false;
      }
      std::string_view v = TrimAscii(d.Get(type));
      if (v != "1" && v != "2") {
        error = d.Where("exception_type") + Quoted(v) + " is neither 1 (added) nor 2 (removed)";
        return false;
      }
      c.added = v == "1";
      feed.calendarDates.push_back(c);
    }
    if (!error.empty()) return false;
  }
  return true;
}

bool ReadTrips(const FeedFiles& files, GtfsFeed& feed, const IdIndex& routeIndex,
               const IdIndex& serviceIndex,
               IdIndex& tripIndex, std::string& error) {
  Table t;
  if (!t.Open(files, "trips.txt", true, error)) return false;
  int route = t.Need("route_id", error);
  if (route < 0) return false;
  int service = t.Need("service_id", error);
  if (service < 0) return false;
  int id = t.Need("trip_id", error);
  if (id < 0) return false;
  int direction = t.Want("direction_id"), headsign = t.Want("trip_headsign");
  // One trip a line at most.
  const size_t lines = CountLineFeeds(t.bytes.view()) + 1;
  tripIndex.reserve(lines);
  feed.trips.reserve(lines);
  while (t.Next(error)) {
    // The route and service are looked up first and checked for a value
    // and UTF-8 only when they are not found (every id entered is a value
    // in UTF-8): the messages are those of checking first.
    if (!RequireValue(t, id, "trip_id", error)) return false;
    const std::string_view routeId = TrimField(t.Get(route)), serviceId = TrimField(t.Get(service));
    const auto r = routeIndex.find(routeId);
    const auto s = serviceIndex.find(serviceId);
    if ((r == routeIndex.end() && !RequireValue(t, route, "route_id", error)) ||
        (s == serviceIndex.end() && !RequireValue(t, service, "service_id", error)))
      return false;
    const std::string_view tripId = TrimField(t.Get(id));
    // Entered at once as a trip the selection leaves out; its index is set
    // below when it is taken (no other id is entered in between).
    auto [entry, added] = tripIndex.emplace(tripId, -1);
    if (!added) {
      error = t.Where("trip_id") + "the trip " + Quoted(tripId) + " is given twice";
      return false;
    }
    if (r == routeIndex.end()) {
      error = t.Where("route_id") + "routes.txt has no route " + Quoted(routeId);
      return false;
    }
    if (s == serviceIndex.end()) {
      error = t.Where("service_id") + "neither calendar.txt nor calendar_dates.txt has the service " + Quoted(serviceId);
      return false;
    }
    int tripDirection = -1;
    std::string_view dir = TrimField(t.Get(direction));
    if (!dir.empty()) {
      if (dir != "0" && dir != "1") {
        error = t.Where("direction_id") + Quoted(dir) + " is neither 0 nor 1";
        return false;
      }
      tripDirection = dir == "1";
    }
    if (r->second < 0) continue;  // a trip of a route the selection leaves out
    if (!CheckText(t, headsign, "trip_headsign", error)) return false;
    entry->second = int(feed.trips.size());
    GtfsTrip& trip = feed.trips.emplace_back();
    trip.id.assign(tripId);
    trip.route = r->second;
    trip.service = s->second;
    trip.direction = tripDirection;
    trip.headsign.assign(TrimField(t.Get(headsign)));
  }
  return error.empty();
}

bool ReadFrequencies(const FeedFiles& files, GtfsFeed& feed, const IdIndex& tripIndex,
                     std::vector<std::string>& warnings, std::string& error) {
  Table t;
  if (!t.Open(files, "frequencies.txt", false, error)) return false;
  if (!t.present) return true;
  int id = t.Want("trip_id"), start = t.Want("start_time"), end = t.Want("end_time"), headway = t.Want("headway_secs");
  if (id < 0 || start < 0 || end < 0 || headway < 0) {
    warnings.push_back("frequencies.txt line 1: trip_id, start_time, end_time or headway_secs is missing; the file is left out");
    return true;
  }
  while (t.Next(error)) {
    auto trip = tripIndex.find(TrimAscii(t.Get(id)));
    if (trip == tripIndex.end()) {
      warnings.push_back(t.Where("trip_id") + "trips.txt has no trip " + Quoted(TrimAscii(t.Get(id))) +
                         "; the row is left out");
      continue;
    }
    if (trip->second < 0) continue;
    GtfsFrequency f;
    f.trip = trip->second;
    int64_t h;
    if (!ParseFeedTime(t.Get(start), f.start) || !ParseFeedTime(t.Get(end), f.end) || !ParseInt(t.Get(headway), h) ||
        h <= 0 || h > 86400 || f.end <= f.start) {
      warnings.push_back(t.Where("start_time") + "the times or the headway are broken; the row is left out");
      continue;
    }
    f.headway = int32_t(h);
    feed.frequencies.push_back(f);
  }
  return error.empty();
}

bool ReadStops(const FeedFiles& files, GtfsFeed& feed, IdIndex& stopIndex,
               std::string& error) {
  Table t;
  if (!t.Open(files, "stops.txt", true, error)) return false;
  int id = t.Need("stop_id", error);
  if (id < 0) return false;
  int name = t.Need("stop_name", error);
  if (name < 0) return false;
  int code = t.Want("stop_code"), lat = t.Want("stop_lat"), lon = t.Want("stop_lon"),
      type = t.Want("location_type"), parent = t.Want("parent_station");
  std::vector<int64_t> lines;
  const size_t rows = CountLineFeeds(t.bytes.view()) + 1;  // one stop a line at most
  stopIndex.reserve(rows);
  feed.stops.reserve(rows);
  while (t.Next(error)) {
    if (!RequireValue(t, id, "stop_id", error)) return false;
    GtfsStop s;
    s.id = std::string(TrimAscii(t.Get(id)));
    if (stopIndex.count(s.id)) {
      error = t.Where("stop_id") + "the stop " + Quoted(s.id) + " is given twice";
      return false;
    }
    std::string_view typeText = TrimAscii(t.Get(type));
    if (!typeText.empty()) {
      int64_t v;
      if (!ParseInt(typeText, v) || v < 0 || v > 4) {
        error = t.Where("location_type") + Quoted(typeText) + " is not a location type (0 to 4)";
        return false;
      }
      s.locationType = int(v);
    }
    if (s.locationType <= 2) {
      if (!RequireValue(t, name, "stop_name", error)) return false;
    } else if (!CheckText(t, name, "stop_name", error)) {
      return false;
    }
    if (!CheckText(t, code, "stop_code", error)) return false;
    s.name = std::string(TrimAscii(t.Get(name)));
    s.code = std::string(TrimAscii(t.Get(code)));
    s.parentId = std::string(TrimAscii(t.Get(parent)));
    std::string_view latText = TrimAscii(t.Get(lat)), lonText = TrimAscii(t.Get(lon));
    if (!latText.empty() || !lonText.empty()) {
      if (!ParseDouble(latText, s.lat) || s.lat < -90 || s.lat > 90) {
        error = t.Where("stop_lat") + Quoted(latText) + " is not a latitude";
        return false;
      }
      if (!ParseDouble(lonText, s.lon) || s.lon < -180 || s.lon > 180) {
        error = t.Where("stop_lon") + Quoted(lonText) + " is not a longitude";
        return false;
      }
      s.hasPosition = true;
    }
    stopIndex[s.id] = int(feed.stops.size());
    feed.stops.push_back(std::move(s));
    lines.push_back(t.reader.line());
  }
  if (!error.empty()) return false;
  for (size_t i = 0; i < feed.stops.size(); ++i) {
    GtfsStop& s = feed.stops[i];
    if (s.parentId.empty()) continue;
    auto p = stopIndex.find(s.parentId);
    if (p == stopIndex.end() || size_t(p->second) == i) {
      error = "stops.txt line " + std::to_string(lines[i]) + ", field parent_station: " +
              (p == stopIndex.end() ? "there is no stop " + Quoted(s.parentId) : "the stop is its own parent");
      return false;
    }
    s.parent = p->second;
  }
  // A chain of parents that runs in a circle has no station at its top.
  for (size_t i = 0; i < feed.stops.size(); ++i) {
    int at = int(i);
    for (int steps = 0; at >= 0; ++steps) {
      if (steps > 4) {
        error = "stops.txt line " + std::to_string(lines[i]) + ", field parent_station: the parents of stop " +
                Quoted(feed.stops[i].id) + " run in a circle";
        return false;
      }
      at = feed.stops[size_t(at)].parent;
    }
  }
  return true;
}

// Orders the stop times by trip and sequence, finds each trip's first, and
// checks what only the whole table shows: a sequence number given twice,
// a trip without a time at its first or last stop.
bool IndexStopTimes(GtfsFeed& feed, std::string& error) {
  GtfsStopTimeRows& times = feed.stopTimes;
  // One pass over rows that are in order already, as in most feeds: it
  // finds each trip's first row and the first sequence number given twice.
  // Rows out of order are sorted and the pass made again.
  size_t twice = 0;  // the second row of the first pair of one trip and sequence; 0 = none
  bool ordered = true;
  for (int pass = 0; pass < 2; ++pass) {
    feed.tripFirstStopTime.assign(feed.trips.size() + 1, times.size());
    twice = 0;
    ordered = true;
    for (size_t i = 0; i < times.size(); ++i) {
      const GtfsStopTime& b = times[i];
      if (i > 0) {
        const GtfsStopTime& a = times[i - 1];
        if (a.trip == b.trip) {
          if (b.sequence < a.sequence) {
            ordered = false;
            break;
          }
          if (b.sequence == a.sequence && twice == 0) twice = i;
          continue;
        }
        if (b.trip < a.trip) {
          ordered = false;
          break;
        }
      }
      feed.tripFirstStopTime[size_t(b.trip)] = i;
    }
    if (ordered) break;
    std::stable_sort(times.begin(), times.end(), [](const GtfsStopTime& x, const GtfsStopTime& y) {
      return x.trip != y.trip ? x.trip < y.trip : x.sequence < y.sequence;
    });
  }
  for (size_t k = feed.trips.size(); k-- > 0;) {
    feed.tripFirstStopTime[k] = std::min(feed.tripFirstStopTime[k], feed.tripFirstStopTime[k + 1]);
  }
  if (twice > 0) {
    const GtfsStopTime& a = times[twice - 1];
    const GtfsStopTime& b = times[twice];
    error = "stop_times.txt line " + std::to_string(std::max(a.line, b.line)) + ", field stop_sequence: trip " +
            Quoted(feed.trips[size_t(b.trip)].id) + " has stop_sequence " + std::to_string(b.sequence) + " twice";
    return false;
  }
  // Every trip needs times at its first and its last stop; those between
  // may be left for interpolation.
  for (size_t k = 0; k < feed.trips.size(); ++k) {
    size_t first = feed.tripFirstStopTime[k], end = feed.tripFirstStopTime[k + 1];
    if (first == end) continue;
    const GtfsStopTime& a = times[first];
    const GtfsStopTime& b = times[end - 1];
    const GtfsStopTime& bad = a.arrival < 0 ? a : b;
    if (a.arrival < 0 || b.arrival < 0) {
      error = "stop_times.txt line " + std::to_string(bad.line) + ", field arrival_time: the " +
              (a.arrival < 0 ? "first" : "last") + " stop of trip " + Quoted(feed.trips[k].id) + " needs a time";
      return false;
    }
  }
  return true;
}

// The columns of stop_times.txt that the rows are read from.
struct StopTimeColumns {
  int trip, stop, sequence, arrival, departure, pickup, dropOff, distance;
};

// What the rows of stop_times.txt are checked against: the stops by id, and
// which stops are stations.
struct StopTimeLookups {
  const IdIndex& stops;
  const std::vector<char>& station;  // per stop: location_type 1
};

// A stop_sequence as nearly every feed writes it, digits only; else the
// general reading (blanks, a sign).
bool ParseSequence(std::string_view text, int64_t& value) {
  if (text.empty() || text.size() > 18) return ParseInt(text, value);
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return ParseInt(text, value);
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// A pickup_type or drop_off_type: 0 when empty. False with `error` set
// when it is not 0 to 3.
[[gnu::always_inline]] inline bool ReadBoarding(const Rows& t, int column, const char* field, int& value,
                                                std::string& error) {
  std::string_view v = TrimField(t.Get(column));
  value = 0;
  if (v.empty()) return true;
  if (v.size() != 1 || v[0] < '0' || v[0] > '3') {
    error = t.Where(field) + Quoted(v) + " is not 0, 1, 2 or 3";
    return false;
  }
  value = v[0] - '0';
  return true;
}

// The fields of the row last read after its trip, checked against the
// stops and put into `st`. False with `error` set when one is broken.
// Inlined into the loops over the rows: a call a row costs as much as
// some of the fields.
[[gnu::always_inline]] inline bool ReadStopTimeFields(const Rows& t, const StopTimeColumns& c, const GtfsFeed& feed,
                               const StopTimeLookups& ids, GtfsStopTime& st, std::string& error) {
  st.line = t.reader.line();
  const std::string_view stopId = TrimField(t.Get(c.stop));
  auto s = ids.stops.find(stopId);
  if (s == ids.stops.end()) {
    if (RequireValue(t, c.stop, "stop_id", error)) error = t.Where("stop_id") + "stops.txt has no stop " + Quoted(stopId);
    return false;
  }
  st.stop = s->second;
  if (ids.station[size_t(st.stop)]) {
    error = t.Where("stop_id") + "the stop " + Quoted(feed.stops[size_t(st.stop)].id) +
            " is a station (location_type 1), where no vehicle stops";
    return false;
  }
  if (!ParseSequence(t.Get(c.sequence), st.sequence) || st.sequence < 0) {
    error = t.Where("stop_sequence") + Quoted(t.Get(c.sequence)) + " is not a stop sequence number";
    return false;
  }
  std::string_view a = TrimField(t.Get(c.arrival)), d = TrimField(t.Get(c.departure));
  if (!a.empty() && !ParseTime(a, st.arrival)) {
    error = t.Where("arrival_time") + Quoted(a) + " is not a time (HH:MM:SS)";
    return false;
  }
  if (!d.empty() && !ParseTime(d, st.departure)) {
    error = t.Where("departure_time") + Quoted(d) + " is not a time (HH:MM:SS)";
    return false;
  }
  if (st.arrival < 0) st.arrival = st.departure;
  if (st.departure < 0) st.departure = st.arrival;
  if (st.departure < st.arrival) {
    error = t.Where("departure_time") + "the vehicle leaves before it arrives";
    return false;
  }
  int p, o;
  if (!ReadBoarding(t, c.pickup, "pickup_type", p, error) || !ReadBoarding(t, c.dropOff, "drop_off_type", o, error))
    return false;
  st.passThrough = p == 1 && o == 1;
  std::string_view dist = TrimField(t.Get(c.distance));
  if (!dist.empty() && (!ParseDouble(dist, st.distance) || st.distance < 0)) {
    error = t.Where("shape_dist_traveled") + Quoted(dist) + " is not a distance";
    return false;
  }
  return true;
}

// Reads the rows of `t` to its end, each checked against the trips and
// stops, and hands each to add(row). False with `error` set at the first
// broken row, or when `add` takes no more. An id is looked up first and
// checked for a value and for UTF-8 only when it is not found: every id
// entered is a value in UTF-8, so the messages are those of checking first.
template <typename Add>
bool ReadStopTimeRows(Rows& t, const StopTimeColumns& c, const GtfsFeed& feed, const IdIndex& trips,
                      const StopTimeLookups& ids, Add&& add, std::string& error) {
  std::string tripId;
  int tripOfId = -1;  // the index of tripId; rows of one trip usually follow each other
  while (t.Next(error)) {
    std::string_view id = TrimField(t.Get(c.trip));
    if (tripOfId == -1 || id.size() != tripId.size() || !SameIdBytes(id.data(), tripId.data(), id.size())) {
      // The id of the row before was checked already.
      auto tr = trips.find(id);
      if (tr == trips.end()) {
        if (RequireValue(t, c.trip, "trip_id", error)) error = t.Where("trip_id") + "trips.txt has no trip " + Quoted(id);
        return false;
      }
      tripId.assign(id);
      tripOfId = tr->second < 0 ? -2 : tr->second;
    }
    if (tripOfId < 0) continue;
    GtfsStopTime st;
    st.trip = tripOfId;
    if (!ReadStopTimeFields(t, c, feed, ids, st, error) || !add(st)) return false;
  }
  return error.empty();
}

// Reads the rows of a piece of stop_times.txt while trips.txt is still
// being read: rows of one trip follow each other, and each row's trip is
// the number of its run in `runs` (the trip ids of the runs, views into
// the file), made the trip's index once the trips are known. False at the first row that
// is broken, whose trip id does not stand in the file as it is (a quoted
// id with doubled quotes), or that `add` does not take: the rows are then
// read again with the trips known, which gives the message, or none for a
// row of a trip that the selection leaves out (those are not checked).
template <typename Add>
bool ReadStopTimeRowsAhead(Rows& t, const StopTimeColumns& c, const GtfsFeed& feed, const StopTimeLookups& ids,
                           std::vector<std::string_view>& runs, Add&& add) {
  const std::string_view bytes = t.reader.bytes();
  std::string error;
  while (t.Next(error)) {
    const std::string_view id = TrimField(t.Get(c.trip));
    if (runs.empty() || id.size() != runs.back().size() || !SameIdBytes(id.data(), runs.back().data(), id.size())) {
      if (id.data() < bytes.data() || id.data() + id.size() > bytes.data() + bytes.size()) return false;
      runs.push_back(id);
    }
    GtfsStopTime st;
    st.trip = int32_t(runs.size() - 1);
    if (!ReadStopTimeFields(t, c, feed, ids, st, error) || !add(st)) return false;
  }
  return error.empty();
}

// stop_times.txt is read in pieces of about this size side by side, small
// enough that threads which start late or stall take fewer of them...
constexpr size_t kStopTimePieceBytes = size_t(32) << 10;
// ... when it is at least this large: below it, the threads' waking and
// stalls cost more than they save.
constexpr uint64_t kStopTimesSideBySideBytes = uint64_t(256) << 10;

// stop_times.txt opened and its pieces laid out, before its rows are read:
// this much needs none of the other tables, so it may run beside them. So
// may the reading of its rows: the pieces begun before the trips are known
// are read ahead of them.
struct StopTimesOpening {
  Table t;
  bool opened = false;
  std::string error;            // why it could not be opened
  std::vector<size_t> starts;   // of the pieces; fewer than two: read whole
  std::vector<size_t> room;     // per piece: its first row in `rows`; one extra at the end
  GtfsStopTimeRows rows;        // room for every piece's rows, left unset
  std::vector<int64_t> firstLines;  // per piece: its first line, if the file has no lone CR line ends
  bool triedAhead = false;      // the rows were read beside the tables before (`rows` is spent)
  bool ahead = false;           // and every piece was sound, and they join
  std::vector<size_t> filled;   // per piece: its rows
  std::vector<int64_t> lineOffsets;  // per piece: what makes its lines the file's (0 where firstLines was right)
  std::vector<char> readAhead;  // per piece: read before the trips were known
  std::vector<std::vector<std::string_view>> runs;  // per piece read ahead: the trip ids of its runs of rows
  // Per piece read ahead: kPieceAwaitsTrips once read, until it is taken to
  // have its trips looked up (by itself when the trips are known by then,
  // else by the thread that read them, else when the pieces are joined).
  std::unique_ptr<std::atomic<int>[]> state;
  std::atomic<bool> laidOut{false};  // `state` and the vectors above are there
  std::vector<char> tripsUnknown;    // per piece: a run's trip is not among the trips
};

enum PieceState : int { kPieceReading = 0, kPieceAwaitsTrips = 1, kPieceTaken = 2 };

// Looks up the trips of a piece read ahead: each run's id made its trip's
// index, and the rows of trips the selection leaves out left out.
void TakeTripsOfPiece(StopTimesOpening& o, size_t k, const IdIndex& trips) {
  std::vector<std::string_view>& runs = o.runs[k];
  std::vector<int32_t> tripOfRun(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    const auto found = trips.find(runs[r]);
    if (found == trips.end()) {
      o.tripsUnknown[k] = 1;
      return;
    }
    tripOfRun[r] = found->second;  // -1: a trip of a route the selection leaves out
  }
  GtfsStopTime* const piece = o.rows.data() + o.room[k];
  size_t to = 0;
  for (size_t i = 0; i < o.filled[k]; ++i) {
    const int32_t trip = tripOfRun[size_t(piece[i].trip)];
    if (trip < 0) continue;
    if (to != i) piece[to] = piece[i];
    piece[to++].trip = trip;
  }
  o.filled[k] = to;
  std::vector<std::string_view>().swap(runs);
}

// Called by the thread that read the trips, once it has: takes the pieces
// read ahead that await them. It never waits for a piece.
void TakeTripsOfWaitingPieces(StopTimesOpening& o, const IdIndex& trips) {
  if (!o.laidOut.load(std::memory_order_acquire)) return;
  for (size_t k = 0; k < o.starts.size(); ++k) {
    int awaiting = kPieceAwaitsTrips;
    if (o.state[k].compare_exchange_strong(awaiting, kPieceTaken, std::memory_order_acquire))
      TakeTripsOfPiece(o, k, trips);
  }
}

void OpenStopTimes(const FeedFiles& files, unsigned threads, size_t pieceBytes, StopTimesOpening& o) {
  o.opened = o.t.Open(files, "stop_times.txt", true, o.error, std::max(threads - 1, 1u));
  if (!o.opened || threads < 2) return;
  o.starts = CsvPieceStarts(o.t.reader, pieceBytes, 4 * kMaxReadThreads);
  const size_t count = o.starts.size();
  if (count < 2) return;
  // One row a line feed in each piece; the last piece's last row may end
  // the file without one.
  const std::string_view bytes = o.t.reader.bytes();
  o.room.assign(count + 1, 0);
  // A thread per 4 MiB (a count runs at gigabytes a second, far faster than
  // a thread starts), one thread fewer than the reading: this may run beside
  // the reading of the other tables.
  const unsigned counters = unsigned(std::min<size_t>(threads - 1, 1 + (bytes.size() >> 22)));
  RunParts(count, counters, [&](size_t k) {
    const size_t end = k + 1 < count ? o.starts[k + 1] : bytes.size();
    o.room[k + 1] = CountLineFeeds(bytes.substr(o.starts[k], end - o.starts[k])) + (k + 1 == count);
  });
  for (size_t k = 0; k < count; ++k) o.room[k + 1] += o.room[k];
  o.firstLines.resize(count);
  for (size_t k = 0; k < count; ++k) o.firstLines[k] = o.t.reader.nextLine() + int64_t(o.room[k]);
  // Left unset: the pieces write each row once, in place, and the first
  // writes to fresh pages are spread over their threads.
  o.rows.resize(o.room[count]);
}

bool StopTimeColumnsOf(const Table& t, StopTimeColumns& c, std::string& error) {
  c.trip = t.Need("trip_id", error);
  if (c.trip < 0) return false;
  c.stop = t.Need("stop_id", error);
  if (c.stop < 0) return false;
  c.sequence = t.Need("stop_sequence", error);
  if (c.sequence < 0) return false;
  c.arrival = t.Want("arrival_time");
  c.departure = t.Want("departure_time");
  if (c.arrival < 0 && c.departure < 0) {
    error = "stop_times.txt line 1: the fields arrival_time and departure_time are missing";
    return false;
  }
  c.pickup = t.Want("pickup_type");
  c.dropOff = t.Want("drop_off_type");
  c.distance = t.Want("shape_dist_traveled");
  return true;
}

std::vector<char> StationsOf(const GtfsFeed& feed) {
  std::vector<char> station(feed.stops.size());
  for (size_t i = 0; i < station.size(); ++i) station[i] = feed.stops[i].locationType == 1;
  return station;
}

// Reads the rows of the pieces side by side, each into its own stretch of
// o.rows: with the trips known once `tripsReady` is set (at once without
// it), the pieces begun before ahead of them (ReadStopTimeRowsAhead,
// o.runs). True when every piece was sound and they join.
bool ReadPiecesInPlace(StopTimesOpening& o, const StopTimeColumns& c, const GtfsFeed& feed, const IdIndex& trips,
                       const std::atomic<bool>* tripsReady, const StopTimeLookups& ids, unsigned threads,
                       bool allAhead = false) {
  const size_t count = o.starts.size();
  o.filled.assign(count, 0);
  o.readAhead.assign(count, 0);
  o.runs.assign(count, {});
  o.tripsUnknown.assign(count, 0);
  o.state.reset(new std::atomic<int>[count]());
  o.laidOut.store(true, std::memory_order_release);
  GtfsStopTime* const rows = o.rows.data();
  return ReadCsvPieces(
      o.t.reader, o.starts, threads,
      [&](size_t k, CsvReader& reader) {
        GtfsStopTime* const out = rows + o.room[k];
        const size_t space = o.room[k + 1] - o.room[k];
        size_t n = 0;
        auto add = [&](const GtfsStopTime& st) {
          if (n == space) return false;
          ::new (static_cast<void*>(out + n++)) GtfsStopTime(st);
          return true;
        };
        Rows piece;
        piece.reader = std::move(reader);
        std::string error;
        o.readAhead[k] = tripsReady && (allAhead || !tripsReady->load(std::memory_order_acquire));
        const bool sound = o.readAhead[k] ? ReadStopTimeRowsAhead(piece, c, feed, ids, o.runs[k], add)
                                          : ReadStopTimeRows(piece, c, feed, trips, ids, add, error);
        reader = std::move(piece.reader);  // where it ended tells whether the pieces join
        o.filled[k] = n;
        if (o.readAhead[k] && sound) {
          // Its rows are at hand: their trips looked up at once when they can be.
          if (tripsReady->load(std::memory_order_acquire)) {
            o.state[k].store(kPieceTaken, std::memory_order_relaxed);
            TakeTripsOfPiece(o, k, trips);
          } else {
            o.state[k].store(kPieceAwaitsTrips, std::memory_order_release);
          }
        }
        return sound;
      },
      o.lineOffsets, &o.firstLines);
}

// Reads the rows of stop_times.txt in pieces side by side while the tables
// before it are still being read: it needs only the stops, and the trips
// from when `tripsReady` is set.
void ReadStopTimesAhead(StopTimesOpening& o, const GtfsFeed& feed, const IdIndex& tripIndex,
                        const std::atomic<bool>& tripsReady, const IdIndex& stopIndex, unsigned threads,
                        bool allAhead) {
  StopTimeColumns c;
  std::string error;  // given again, in its turn, when the rows are taken
  if (!o.opened || o.starts.size() < 2 || !StopTimeColumnsOf(o.t, c, error)) return;
  o.triedAhead = true;
  const std::vector<char> station = StationsOf(feed);
  o.ahead =
      ReadPiecesInPlace(o, c, feed, tripIndex, &tripsReady, StopTimeLookups{stopIndex, station}, threads, allAhead);
  // Even when they do not join, `rows` stays: the thread that reads the
  // trips may still be looking up those of a piece.
}

// Makes the pieces' rows the feed's: in pieces read ahead, the runs' trip
// ids made the trips' indexes (and the rows of trips the selection leaves
// out left out); the lines made the file's where the first lines were
// guessed wrong; each piece moved down over the room left unused before
// it. False when a run's trip is not among the trips: the file is then to
// be read whole, which gives the message.
bool JoinPieces(StopTimesOpening& o, GtfsFeed& feed, const IdIndex& trips, unsigned threads) {
  const size_t count = o.starts.size();
  GtfsStopTime* const rows = o.rows.data();
  std::vector<size_t> work;  // the pieces that need a pass over their rows
  size_t workRows = 0;
  for (size_t k = 0; k < count; ++k) {
    const bool awaits = o.readAhead[k] && o.state[k].load(std::memory_order_relaxed) == kPieceAwaitsTrips;
    if (!awaits && o.lineOffsets[k] == 0) continue;
    work.push_back(k);
    workRows += o.filled[k];
  }
  const unsigned workers = unsigned(std::min<size_t>(threads, 1 + (workRows >> 13)));  // a thread per 8Ki rows
  RunParts(work.size(), workers, [&](size_t w) {
    const size_t k = work[w];
    if (o.readAhead[k] && o.state[k].load(std::memory_order_relaxed) == kPieceAwaitsTrips) TakeTripsOfPiece(o, k, trips);
    GtfsStopTime* const piece = rows + o.room[k];
    if (const int64_t lineOffset = o.lineOffsets[k]; lineOffset != 0) {
      for (GtfsStopTime* st = piece; st != piece + o.filled[k]; ++st) st->line += lineOffset;
    }
  });
  for (char unknown : o.tripsUnknown) {
    if (unknown) return false;
  }
  size_t to = o.filled[0];
  for (size_t k = 1; k < count; ++k) {
    if (to != o.room[k]) std::copy(rows + o.room[k], rows + o.room[k] + o.filled[k], rows + to);
    to += o.filled[k];
  }
  o.rows.resize(to);
  feed.stopTimes = std::move(o.rows);
  return true;
}

bool ReadStopTimes(StopTimesOpening& o, GtfsFeed& feed, const IdIndex& tripIndex, const IdIndex& stopIndex,
                   unsigned threads, std::string& error) {
  if (!o.opened) {
    error = o.error;
    return false;
  }
  Table& t = o.t;
  StopTimeColumns c;
  if (!StopTimeColumnsOf(t, c, error)) return false;
  // Read ahead; else in pieces now; else (a broken row, a quoted field over
  // a cut, a piece with more rows than line feeds, a trip not found) whole.
  // The stops' station marks are made only when the rows are read here.
  bool read = o.ahead && JoinPieces(o, feed, tripIndex, threads);
  if (!read) {
    const std::vector<char> station = StationsOf(feed);
    const StopTimeLookups ids{stopIndex, station};
    if (!o.triedAhead && threads >= 2 && o.starts.size() >= 2)
      read = ReadPiecesInPlace(o, c, feed, tripIndex, nullptr, ids, threads) && JoinPieces(o, feed, tripIndex, threads);
    if (!read) {
      GtfsStopTimeRows().swap(o.rows);
      // One row a line: room for them all at once (the bytes bound the
      // count), left unset, each row written once in place.
      feed.stopTimes.resize(CountLineFeeds(t.bytes.view()) + 1);
      GtfsStopTime* const out = feed.stopTimes.data();
      size_t n = 0;
      auto add = [&](const GtfsStopTime& st) {
        ::new (static_cast<void*>(out + n++)) GtfsStopTime(st);
        return true;
      };
      const bool sound = ReadStopTimeRows(t, c, feed, tripIndex, ids, add, error);
      feed.stopTimes.resize(n);
      if (!sound) return false;
    }
  }
  return IndexStopTimes(feed, error);
}

bool ReadTransfers(const FeedFiles& files, GtfsFeed& feed, const IdIndex& stopIndex,
                   const IdIndex& tripIndex, std::vector<std::string>& warnings,
                   std::string& error) {
  Table t;
  if (!t.Open(files, "transfers.txt", false, error)) return false;
  if (!t.present) return true;
  int from = t.Want("from_stop_id"), to = t.Want("to_stop_id"), type = t.Want("transfer_type"),
      time = t.Want("min_transfer_time"), fromTrip = t.Want("from_trip_id"), toTrip = t.Want("to_trip_id"),
      fromRoute = t.Want("from_route_id"), toRoute = t.Want("to_route_id");
  if (from < 0 || to < 0) {
    warnings.push_back("transfers.txt line 1: from_stop_id or to_stop_id is missing; the file is left out");
    return true;
  }
  while (t.Next(error)) {
    auto f = stopIndex.find(TrimAscii(t.Get(from)));
    auto g = stopIndex.find(TrimAscii(t.Get(to)));
    if (f == stopIndex.end() || g == stopIndex.end()) {
      warnings.push_back(t.Where(f == stopIndex.end() ? "from_stop_id" : "to_stop_id") + "stops.txt has no stop " +
                         Quoted(TrimAscii(t.Get(f == stopIndex.end() ? from : to))) + "; the row is left out");
      continue;
    }
    GtfsTransfer x;
    x.fromStop = f->second;
    x.toStop = g->second;
    std::string_view typeText = TrimAscii(t.Get(type));
    int64_t v = 0;
    if (!typeText.empty() && (!ParseInt(typeText, v) || v < 0 || v > 5)) {
      warnings.push_back(t.Where("transfer_type") + Quoted(typeText) + " is not a transfer type; the row is left out");
      continue;
    }
    x.type = int(v);
    std::string_view timeText = TrimAscii(t.Get(time));
    if (!timeText.empty()) {
      if (!ParseInt(timeText, v) || v < 0 || v > 86400) {
        warnings.push_back(t.Where("min_transfer_time") + Quoted(timeText) + " is not a number of seconds; the row is left out");
        continue;
      }
      x.minTime = int32_t(v);
    }
    auto tripOf = [&](int column) {
      auto it = tripIndex.find(TrimAscii(t.Get(column)));
      return it == tripIndex.end() ? -1 : it->second;
    };
    x.restricted = !TrimAscii(t.Get(fromTrip)).empty() || !TrimAscii(t.Get(toTrip)).empty() ||
                   !TrimAscii(t.Get(fromRoute)).empty() || !TrimAscii(t.Get(toRoute)).empty();
    x.fromTrip = tripOf(fromTrip);
    x.toTrip = tripOf(toTrip);
    feed.transfers.push_back(x);
  }
  return error.empty();
}

bool ReadFeedInfo(const FeedFiles& files, GtfsFeed& feed, std::vector<std::string>& warnings, std::string& error) {
  Table t;
  if (!t.Open(files, "feed_info.txt", false, error)) return false;
  if (!t.present) return true;
  int publisher = t.Want("feed_publisher_name"), version = t.Want("feed_version"), start = t.Want("feed_start_date"),
      end = t.Want("feed_end_date");
  if (t.Next(error)) {
    if (IsValidUtf8(t.Get(publisher))) feed.info.publisher = std::string(TrimAscii(t.Get(publisher)));
    if (IsValidUtf8(t.Get(version))) feed.info.version = std::string(TrimAscii(t.Get(version)));
    if (!TrimAscii(t.Get(start)).empty() && !ParseFeedDate(t.Get(start), feed.info.start)) {
      warnings.push_back(t.Where("feed_start_date") + Quoted(t.Get(start)) + " is not a date; it is left out");
      feed.info.start = -1;
    }
    if (!TrimAscii(t.Get(end)).empty() && !ParseFeedDate(t.Get(end), feed.info.end)) {
      warnings.push_back(t.Where("feed_end_date") + Quoted(t.Get(end)) + " is not a date; it is left out");
      feed.info.end = -1;
    }
  }
  return error.empty();
}

}  // namespace

bool LoadGtfsFeed(const FeedFiles& files, const GtfsSelection& selection, GtfsFeed& feed,
                  std::vector<std::string>& warnings, std::string& error, const GtfsReadSettings& settings) {
  feed = GtfsFeed{};
  error.clear();
  const unsigned threads = settings.threads > 0 ? std::min(settings.threads, kMaxReadThreads) : ReadThreads();
  const uint64_t stopTimesBytes = files.StatedSize("stop_times.txt");
  const size_t pieceBytes = settings.pieceBytes > 0 ? settings.pieceBytes : kStopTimePieceBytes;
  IdIndex routeIndex, serviceIndex, tripIndex, stopIndex;
  StopTimesOpening stopTimes;
  // Set once the trips are read: from then on tripIndex is only looked up.
  std::atomic<bool> tripsReady{false};
  auto tablesBefore = [&] {
    if (!ReadAgencies(files, feed, warnings, error) || !ReadRoutes(files, selection, feed, routeIndex, error) ||
        !ReadCalendars(files, feed, serviceIndex, error) ||
        !ReadTrips(files, feed, routeIndex, serviceIndex, tripIndex, error))
      return false;
    tripsReady.store(true, std::memory_order_release);
    TakeTripsOfWaitingPieces(stopTimes, tripIndex);
    return ReadFrequencies(files, feed, tripIndex, warnings, error);
  };
  const uint64_t sideBySideFrom = settings.pieceBytes > 0 ? 2 * pieceBytes : kStopTimesSideBySideBytes;
  if (threads < 2 || !files.ReadsSideBySide() || stopTimesBytes < sideBySideFrom) {
    // One table after the other (an archive is read one file at a time);
    // the rows of a large stop_times.txt still in pieces side by side.
    if (!tablesBefore() || !ReadStops(files, feed, stopIndex, error)) return false;
    const unsigned rowThreads = stopTimesBytes < sideBySideFrom ? 1 : threads;
    OpenStopTimes(files, rowThreads, pieceBytes, stopTimes);
    return ReadStopTimes(stopTimes, feed, tripIndex, stopIndex, rowThreads, error) &&
           ReadTransfers(files, feed, stopIndex, tripIndex, warnings, error) && ReadFeedInfo(files, feed, warnings, error);
  }
  // On this thread stop_times.txt, the largest table by far, is opened
  // (read, its pieces laid out) and, once the stops are known, its rows are
  // read in pieces on this and the other threads; those begun before the
  // trips are known take their trips as ids, looked up afterwards. Beside
  // it stops.txt (it needs none of the others), the tables before
  // stop_times.txt and the tables after it, which need only the stops and
  // trips. The messages and warnings are still those of the reading one
  // table after the other: the first table's error wins, and what the
  // tables after stop_times.txt warn of counts only when its rows are sound.
  bool before = false, stopsSound = false, after = false;
  std::string stopsError, afterError;
  std::vector<std::string> afterWarnings;
  // stops.txt is read by the side that comes to it first (0: by none yet;
  // 1: being read; 2: read; 3: broken); the other waits for it. So neither
  // waits for a side that has not started: `beside` may run on this thread
  // after the other.
  std::atomic<int> stops{0};
  auto readStops = [&] {
    int unclaimed = 0;
    if (stops.compare_exchange_strong(unclaimed, 1, std::memory_order_acq_rel)) {
      stopsSound = ReadStops(files, feed, stopIndex, stopsError);
      stops.store(stopsSound ? 2 : 3, std::memory_order_release);
      stops.notify_all();
    }
    stops.wait(1, std::memory_order_acquire);
    return stops.load(std::memory_order_acquire) == 2;
  };
  RunBeside(
      [&] {
        OpenStopTimes(files, threads, pieceBytes, stopTimes);
        if (readStops()) ReadStopTimesAhead(stopTimes, feed, tripIndex, tripsReady, stopIndex, threads - 1,
                             settings.piecesBeforeTrips);
      },
      [&] {
        const bool stopsRead = readStops();
        before = tablesBefore();
        if (before && stopsRead) {
          after = ReadTransfers(files, feed, stopIndex, tripIndex, afterWarnings, afterError) &&
                  ReadFeedInfo(files, feed, afterWarnings, afterError);
        }
      });
  if (!before) return false;
  if (!stopsSound) {
    error = stopsError;
    return false;
  }
  if (!ReadStopTimes(stopTimes, feed, tripIndex, stopIndex, threads, error)) {
    feed.transfers.clear();
    feed.info = GtfsFeedInfo{};
    return false;
  }
  warnings.insert(warnings.end(), afterWarnings.begin(), afterWarnings.end());
  if (!after) error = afterError;
  return after;
}

}  // namespace ruvex
