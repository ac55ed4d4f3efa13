// Reading the TOML network source. Every value is checked where it is read,
// so that a message can name the file, line and column of the fault.
#include "network/network_source_toml.h"

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "network/network.h"
#include "network/network_text.h"
#include "platform/ascii_text.h"
#include "platform/file_store.h"
#include "platform/text_services.h"
#include "platform/wide_text.h"

namespace ruvex {
namespace {

// Turns a TOML document into a NetworkSource, or into one message that names the place of the
// fault. ReadNetworkSourceFile loads the bytes and hands them to ReadNetworkSource, which parses
// them and runs a SourceReader over the resulting tree. The reader goes through the sections in a
// fixed order, because names are turned into list indexes as they are met and later sections look
// up what earlier ones stored. Each step returns false on a fault, which ends the run, and the
// half-filled result is then thrown away. The two free parsers for times and service hours work on
// plain text and know nothing of TOML.
constexpr std::string_view kDayNames[8] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun", "***"};

// Accepts decimal digits alone, so a sign, a blank or an empty text is refused. The limit of six
// digits keeps the value at 999999 or less, which lets callers multiply it by 60 without
// overflowing an int. On a bad character the value already holds the digits before it, so it
// counts only when the result is true.
bool ParseUnsigned(std::string_view text, int& value) {
  if (text.empty() || text.size() > 6) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The index returned is also the bit number in a service mask byte: "mon" gives 0, "sun" gives 6
// and "***" gives 7. Case is ignored, and any other text, the empty one included, gives -1.
int DayIndex(std::string_view name) {
  std::string lower = LowerAscii(name);
  for (int d = 0; d < 8; ++d)
    if (lower == kDayNames[d]) return d;
  return -1;
}

// Line breaks of a source on Windows come as CR LF; the file keeps only LF.
WideText WithoutCarriageReturns(WideText text) {
  WideText out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a CR standing alone is part of the text and
    // stays.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

// Reads a sum of minutes and seconds into units of 10 seconds: "1m30s" adds 60 and 30 to 90
// seconds, which is 9 units. Blanks may stand between the parts but not between a number and its
// letter, and the parts may come in any order or repeat. A bare number is refused here; Time()
// handles whole minutes given as a TOML integer. The output is written only on success.
bool ParseSourceTime(std::string_view text, uint8_t& units) {
  text = TrimAscii(text);
  if (text.empty()) return false;
  int seconds = 0;
  bool any = false;
  while (!text.empty()) {
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    int number = 0;
    // A number that reaches the end of the text has no unit letter, so it is refused before
    // text[digits] is read.
    if (digits == 0 || digits == text.size() || !ParseUnsigned(text.substr(0, digits), number)) return false;
    char unit = LowerAscii(text[digits]);
    if (unit == 'm') {
      seconds += number * 60;
    } else if (unit == 's') {
      seconds += number;
    } else {
      return false;
    }
    any = true;
    text = TrimAscii(text.substr(digits + 1));
    // Checked after each part so that the sum stays small however many parts follow. One part adds
    // at most 999999 * 60 to at most 2550, which fits an int.
    if (seconds > 2550) return false;
  }
  // A time that is not a multiple of 10 seconds is refused rather than rounded: "95s" fails, "90s"
  // gives 9. The largest time, 42m30s, is 2550 seconds and gives exactly 255, the top of the byte.
  if (!any || seconds % 10 != 0 || seconds / 10 > 255) return false;
  units = uint8_t(seconds / 10);
  return true;
}

// Adds one entry to the mask, which has one byte per hour of the day and one bit per day. Bits are
// only ever set, so several entries for a line add up and the caller must clear the mask before
// the first. "Mon-Fri 5-24" sets bits 0 to 4 (0x1F) in bytes 5 to 23. When a later hour item is
// bad, the earlier ones are already in the mask, so a caller has to drop it on false.
bool AddServiceHours(std::string_view text, std::array<uint8_t, 24>& mask) {
  text = TrimAscii(text);
  size_t space = text.find_first_of(" \t");
  // The first blank separates days from hours, so the day list itself cannot contain blanks: "Sat,
  // Sun 7-9" splits after "Sat," and is refused for its trailing comma.
  if (space == std::string_view::npos) return false;
  std::string_view days = text.substr(0, space);
  std::string_view hours = TrimAscii(text.substr(space));
  uint8_t dayBits = 0;
  // Days: "Mon", "Mon-Fri", "Sat,Sun", "Mon-Wed,Fri".
  while (!days.empty()) {
    size_t comma = days.find(',');
    std::string_view item = days.substr(0, comma);
    days = comma == std::string_view::npos ? std::string_view() : days.substr(comma + 1);
    // A comma with nothing after it would otherwise just end the loop and pass unnoticed. An empty
    // item between two commas is caught below, where DayIndex gives -1 for it.
    if (comma != std::string_view::npos && days.empty()) return false;
    size_t dash = item.find('-');
    int first = DayIndex(item.substr(0, dash));
    int last = dash == std::string_view::npos ? first : DayIndex(item.substr(dash + 1));
    // Ranges do not wrap around the week: "Sat-Mon" would run from 5 to 0 and is refused, so it
    // has to be written "Sat-Sun,Mon". An unknown last day gives -1, which is below any valid
    // first day and fails the same test.
    if (first < 0 || last < first) return false;
    for (int d = first; d <= last; ++d) dayBits = uint8_t(dayBits | 1 << d);
  }
  if (dayBits == 0) return false;
  // Hours: "5-24" (from 5:00 up to midnight), "7" (7:00 to 8:00), several
  // separated by spaces or commas.
  bool any = false;
  while (!hours.empty()) {
    size_t end = hours.find_first_of(" \t,");
    std::string_view item = hours.substr(0, end);
    hours = end == std::string_view::npos ? std::string_view() : TrimAscii(hours.substr(end + 1));
    // An empty item comes from a comma next to a blank or another comma, as in "7-9 , 16-20", and
    // is skipped. If nothing but separators is left, `any` stays false and the entry is refused.
    if (item.empty()) continue;
    size_t dash = item.find('-');
    int from = 0, to = 0;
    if (!ParseUnsigned(item.substr(0, dash), from)) return false;
    if (dash == std::string_view::npos) {
      to = from + 1;
    } else if (!ParseUnsigned(item.substr(dash + 1), to)) {
      return false;
    }
    // The end hour is exclusive, so 24 is allowed as an end but not as a start: "24" alone would
    // become 24 to 25 and fails. This also keeps h at 23 or less, inside the mask. A range over
    // midnight such as "22-2" must be written as two, "22-24 0-2".
    if (from < 0 || to > 24 || from >= to) return false;
    for (int h = from; h < to; ++h) mask[size_t(h)] = uint8_t(mask[size_t(h)] | dayBits);
    any = true;
  }
  return any;
}

namespace {

// A place in the source text, as the TOML parser reports it for each node.
struct Position {
  int line = 0, column = 0;
};

// Walks the parsed tree once and fills the NetworkSource given to it. It keeps only a view of the
// source name and a reference to the result, so both must outlive it. Its flags and lookup tables
// are not reset between runs, so one reader serves one document.
class SourceReader {
 public:
  SourceReader(std::string_view name, NetworkSource& out) : name_(name), out_(out) {}

  // The order of the calls matters. A station list must come first, because it fixes the station
  // indexes and decides whether lines may add names. Groups precede the lines that name them.
  // Lines precede [network], whose default flags depend on whether a line gave service hours or a
  // colour. Connections, links and sites come last, since they refer to lines and to the stops on
  // them.
  bool Read(const toml::table& root) {
    if (!CheckKeys(root, {"network", "stations", "connections", "group", "line", "connection", "link", "site"}, "the file"))
      return false;
    const toml::table* network = root["network"].as_table();
    if (!network) return Fail(root.source(), "the [network] table is missing");
    if (!ReadStationList(root)) return false;
    if (!ReadGroups(root)) return false;
    if (!ReadLines(root)) return false;
    if (!ReadNetwork(*network)) return false;
    if (!ReadConnections(root)) return false;
    if (!ReadLinks(root)) return false;
    if (!ReadSites(root)) return false;
    return true;
  }

  const std::string& error() const { return error_; }

  // Returns false in every case, so that a reader can report and leave in one statement, `return
  // Fail(...)`.
  bool Fail(const toml::source_region& where, const std::string& message) {
    return FailAt(Position{int(where.begin.line), int(where.begin.column)}, message);
  }
  bool FailAt(Position where, const std::string& message) {
    // The first message wins: a caller that fails again because a nested reader failed cannot
    // replace the more exact message. The form is name:line:column: text.
    if (error_.empty()) {
      error_ = std::string(name_) + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": " + message;
    }
    return false;
  }

 private:
  // ---- generic value readers ----

  bool CheckKeys(const toml::table& table, std::initializer_list<std::string_view> allowed, const std::string& where) {
    for (auto&& [key, value] : table) {
      bool known = false;
      for (std::string_view a : allowed) known = known || key.str() == a;
      if (!known) return Fail(key.source(), "unknown key \"" + std::string(key.str()) + "\" in " + where);
    }
    return true;
  }

  bool String(const toml::node& node, const std::string& what, std::string& value) {
    const auto* s = node.as_string();
    if (!s) return Fail(node.source(), what + " must be a string");
    value = s->get();
    return true;
  }

  // Reads a string that will be stored as wide text, with CR LF reduced to LF. A NUL is refused
  // because TOML can express one by an escape, while stored texts end at a zero.
  bool Text(const toml::node& node, const std::string& what, WideText& value) {
    std::string s;
    if (!String(node, what, s)) return false;
    value = WithoutCarriageReturns(FromUtf8(s));
    if (value.find(u'\0') != WideText::npos) return Fail(node.source(), what + " must not contain a NUL character");
    return true;
  }

  // Both bounds are inclusive. The value is assigned before the range test, so it may hold an
  // out-of-range number when the result is false; callers read into a local variable and narrow it
  // only after success.
  bool Integer(const toml::node& node, const std::string& what, int64_t low, int64_t high, int64_t& value) {
    const auto* i = node.as_integer();
    if (!i) return Fail(node.source(), what + " must be a whole number");
    value = i->get();
    if (value < low || value > high)
      return Fail(node.source(), what + " must lie between " + std::to_string(low) + " and " + std::to_string(high));
    return true;
  }

  bool Byte(const toml::node& node, const std::string& what, uint8_t& value) {
    int64_t v = 0;
    if (!Integer(node, what, 0, 255, v)) return false;
    value = uint8_t(v);
    return true;
  }

  bool Flag(const toml::node& node, const std::string& what, bool& value) {
    const auto* b = node.as_boolean();
    if (!b) return Fail(node.source(), what + " must be true or false");
    value = b->get();
    return true;
  }

  // A TOML integer means whole minutes and a string goes through ParseSourceTime: 3 and "3m" both
  // give 18 units. Whole minutes end at 42, which is 252 units; the last 30 seconds up to 255 can
  // be reached only with the string form.
  bool Time(const toml::node& node, const std::string& what, uint8_t& units) {
    if (const auto* i = node.as_integer()) {
      int64_t minutes = i->get();
      // Compared before multiplying: a huge number must not overflow.
      if (minutes < 0 || minutes > 255 / 6)
        return Fail(node.source(), what + " of " + std::to_string(minutes) + " minutes is out of range (at most 42m30s)");
      units = uint8_t(minutes * 6);
      return true;
    }
    const auto* s = node.as_string();
    if (!s) return Fail(node.source(), what + " must be a number of minutes or a time such as \"1m30s\"");
    if (!ParseSourceTime(s->get(), units))
      return Fail(node.source(), what + " \"" + s->get() +
                                     "\" is not a time: write minutes and seconds such as \"2m\", \"90s\" or "
                                     "\"1m30s\", a multiple of 10 seconds, at most 42m30s");
    return true;
  }

  // An integer is taken as the stored value itself, without conversion, which allows dates that
  // the calendar form cannot express, such as 0. A TOML date goes through StoredDateFromCalendar,
  // which refuses values outside the 32-bit range.
  bool Date(const toml::node& node, const std::string& what, uint32_t& stored) {
    if (const auto* i = node.as_integer()) {
      if (i->get() < 0 || i->get() > int64_t(UINT32_MAX))
        return Fail(node.source(), what + " as a number must lie between 0 and 4294967295");
      stored = uint32_t(i->get());
      return true;
    }
    const auto* d = node.as_date();
    if (!d) return Fail(node.source(), what + " must be a date such as 2024-05-01");
    toml::date date = d->get();
    if (!StoredDateFromCalendar(date.year, date.month, date.day, stored))
      return Fail(node.source(), what + " must lie between 1970-01-01 and 2040-02-06");
    return true;
  }

  // The length is counted in UTF-8 bytes. A shorter text is filled up with zero bytes, not blanks:
  // "abc" becomes 'a', 'b', 'c', 0. The fill also removes the default letters that the array holds
  // beforehand.
  bool FourChars(const toml::node& node, const std::string& what, std::array<char, 4>& value) {
    std::string s;
    if (!String(node, what, s)) return false;
    if (s.size() > 4) return Fail(node.source(), what + " must have at most four characters");
    value.fill(0);
    for (size_t i = 0; i < s.size(); ++i) value[i] = s[i];
    return true;
  }

  // ---- stations ----

  bool ReadStationList(const toml::table& root) {
    const toml::node* node = root.get("stations");
    if (!node) return true;
    const toml::table* table = node->as_table();
    if (!table) return Fail(node->source(), "[stations] must be a table");
    if (!CheckKeys(*table, {"names"}, "[stations]")) return false;
    const toml::node* names = table->get("names");
    if (!names) return true;
    const toml::array* list = names->as_array();
    if (!list) return Fail(names->source(), "stations.names must be a list of station names");
    for (const toml::node& item : *list) {
      WideText name;
      if (!StationName(item, name)) return false;
      if (FindSourceStation(out_, name) >= 0)
        return Fail(item.source(), "the station \"" + ToUtf8(name) + "\" is listed twice");
      out_.stations.push_back(name);
    }
    // Set only when a names list was present, so an empty [stations] table changes nothing. An
    // empty list does count: after it, no station name is accepted anywhere.
    explicitStations_ = true;
    return true;
  }

  // Checks the form of a name without looking it up or adding it. Code that must not create a
  // station calls this together with FindSourceStation instead of calling Station().
  bool StationName(const toml::node& node, WideText& name) {
    if (!Text(node, "a station name", name)) return false;
    if (name.empty()) return Fail(node.source(), "a station name must not be empty");
    if (name == u"-") return Fail(node.source(), "\"-\" marks a position without a stop and cannot name a station");
    return true;
  }

  // Gives the index of a named station and may append it to the result as a side effect. Callers
  // that need the station to be on a line therefore have to test that themselves afterwards, since
  // a successful return says only that the index exists.
  bool Station(const toml::node& node, int& station) {
    WideText name;
    if (!StationName(node, name)) return false;
    station = FindSourceStation(out_, name);
    if (station >= 0) return true;
    if (explicitStations_)
      return Fail(node.source(), "the station \"" + ToUtf8(name) + "\" is not in the [stations] list");
    if (out_.stations.size() >= size_t(kMaxStations))
      return Fail(node.source(), "more than " + std::to_string(kMaxStations) + " stations");
    out_.stations.push_back(name);
    station = int(out_.stations.size() - 1);
    return true;
  }

  // ---- groups ----

  bool ReadGroups(const toml::table& root) {
    const toml::node* node = root.get("group");
    if (!node) return true;
    const toml::array* list = node->as_array();
    if (!list) return Fail(node->source(), "group must be written as [[group]] tables");
    for (const toml::node& item : *list) {
      const toml::table* g = item.as_table();
      if (!g) return Fail(item.source(), "group must be written as [[group]] tables");
      if (!CheckKeys(*g, {"name", "icon"}, "[[group]]")) return false;
      const toml::node* nameNode = g->get("name");
      if (!nameNode) return Fail(g->source(), "[[group]] needs a name");
      WideText name;
      if (!Text(*nameNode, "the group name", name)) return false;
      // Names are compared without their icon digit, so the same name with two different icons is
      // still a duplicate.
      if (groupIndex_.count(name)) return Fail(nameNode->source(), "the group \"" + ToUtf8(name) + "\" is given twice");
      int64_t icon = 0;
      if (const toml::node* iconNode = g->get("icon")) {
        if (!Integer(*iconNode, "the group icon", 0, 9, icon)) return false;
      }
      groupIndex_[name] = int(out_.groups.size());
      // The icon becomes the first character of the stored name: "Metro" with icon 3 is stored as
      // "3Metro", and without an icon as "0Metro". The limit of 9 keeps it to one digit.
      // groupIndex_ keeps the bare name, because that is what a line writes in its group key.
      out_.groups.push_back(WideText(1, char16_t(u'0' + icon)) + name);
    }
    if (out_.groups.size() > size_t(kMaxGroups))
      return Fail(node->source(), "more than " + std::to_string(kMaxGroups) + " groups");
    return true;
  }

  // ---- lines ----

  bool ReadKind(const toml::node& node, uint8_t& kind) {
    std::string s;
    if (!String(node, "the line kind", s)) return false;
    if (s == "two-way") {
      kind = 'a';
    } else if (s == "one-way") {
      kind = 'A';
    } else if (s == "outward") {
      kind = '{';
    } else if (s == "return") {
      kind = '}';
    } else if (s == "plain" || s == " ") {
      kind = ' ';
    } else if (s.size() == 1 && static_cast<unsigned char>(s[0]) >= 0x21 && static_cast<unsigned char>(s[0]) < 0x7F) {
      kind = uint8_t(s[0]);
    } else {
      return Fail(node.source(), "the line kind \"" + s +
                                     "\" is not known: write one letter ('a'..'z' two-way, 'A'..'Z' one-way), "
                                     "\"outward\" ('{'), \"return\" ('}') or \"plain\" (' ')");
    }
    return true;
  }

  bool ReadColour(const toml::node& node, SourceLine& line) {
    if (const auto* s = node.as_string()) {
      const std::string& text = s->get();
      // All digits are tested before the conversion, so std::stoul meets neither an invalid text
      // nor a number out of range and cannot throw. "#1E90FF" gives 0x1E90FF, whose bytes are red
      // 30, green 144 and blue 255; each narrowing to uint8_t keeps the lowest byte of the shifted
      // value.
      bool ok = text.size() == 7 && text[0] == '#';
      unsigned value = 0;
      for (size_t i = 1; ok && i < 7; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) ok = false;
      }
      if (ok) {
        value = unsigned(std::stoul(text.substr(1), nullptr, 16));
        line.red = uint8_t(value >> 16);
        line.green = uint8_t(value >> 8);
        line.blue = uint8_t(value);
        return true;
      }
    } else if (const auto* a = node.as_array(); a && a->size() == 3) {
      uint8_t rgb[3];
      for (size_t i = 0; i < 3; ++i)
        if (!Byte(*a->get(i), "a colour part", rgb[i])) return false;
      line.red = rgb[0];
      line.green = rgb[1];
      line.blue = rgb[2];
      return true;
    }
    return Fail(node.source(), "the colour must be written \"#RRGGBB\" or [red, green, blue]");
  }

  // Reads the line records in order; a record's place in the source is its index in the result.
  // lineIds_ grows in step with out_.lines, so the same index works in both, which LineRef and the
  // error messages rely on.
  bool ReadLines(const toml::table& root) {
    const toml::node* node = root.get("line");
    if (!node) return true;
    const toml::array* list = node->as_array();
    if (!list) return Fail(node->source(), "line must be written as [[line]] tables");
    std::set<std::string> explicitIds;
    for (const toml::node& item : *list) {
      const toml::table* t = item.as_table();
      if (!t) return Fail(item.source(), "line must be written as [[line]] tables");
      if (out_.lines.size() >= size_t(kMaxLines))
        return Fail(t->source(), "more than " + std::to_string(kMaxLines) + " line records");
      if (!CheckKeys(*t,
                     {"id", "name", "number", "group", "kind", "ride", "wait", "colour", "color", "towards_start",
                      "towards_end", "note", "service", "stations"},
                     "[[line]]"))
        return false;
      SourceLine line;
      const toml::node* nameNode = t->get("name");
      if (!nameNode) return Fail(t->source(), "[[line]] needs a name");
      if (!Text(*nameNode, "the line name", line.name)) return false;
      // Without an id the name serves as one. Several records may share a name, as the two
      // directions of a line do, so a repeated name is accepted here and becomes an error only
      // when something refers to it ambiguously. Ids written out must be distinct among
      // themselves.
      std::string id = ToUtf8(line.name);
      if (const toml::node* idNode = t->get("id")) {
        if (!String(*idNode, "the line id", id)) return false;
        if (!explicitIds.insert(id).second) return Fail(idNode->source(), "the line id \"" + id + "\" is given twice");
      }
      if (const toml::node* n = t->get("number")) {
        if (!Byte(*n, "the line number", line.lineNumber)) return false;
      } else if (!out_.lines.empty()) {
        const SourceLine& previous = out_.lines.back();
        line.lineNumber = previous.lineNumber;
        if (previous.name != line.name) {
          if (previous.lineNumber == 255) return Fail(t->source(), "line numbers run past 255");
          ++line.lineNumber;
        }
      }
      if (const toml::node* g = t->get("group")) {
        WideText group;
        if (!Text(*g, "the group", group)) return false;
        auto found = groupIndex_.find(group);
        if (found == groupIndex_.end())
          return Fail(g->source(), "the group \"" + ToUtf8(group) + "\" is not defined by a [[group]] table");
        line.group = found->second;
      }
      if (const toml::node* k = t->get("kind")) {
        if (!ReadKind(*k, line.kind)) return false;
      }
      const toml::node* ride = t->get("ride");
      if (!ride) return Fail(t->source(), "[[line]] \"" + ToUtf8(line.name) + "\" needs a riding time (ride)");
      if (!Time(*ride, "the riding time", line.rideTime)) return false;
      if (const toml::node* w = t->get("wait")) {
        if (!Time(*w, "the waiting time", line.waitTime)) return false;
      }
      // Both spellings are accepted, and "colour" wins when both are present.
      const toml::node* colour = t->get("colour");
      if (!colour) colour = t->get("color");
      if (colour) {
        if (!ReadColour(*colour, line)) return false;
        // Becomes the default of the network's colour flag, which ReadNetworkFlags sets after all
        // lines have been read.
        anyColour_ = true;
      }
      if (const toml::node* n = t->get("towards_start")) {
        if (!Text(*n, "the direction label", line.towardsStart)) return false;
      }
      if (const toml::node* n = t->get("towards_end")) {
        if (!Text(*n, "the direction label", line.towardsEnd)) return false;
      }
      if (const toml::node* n = t->get("note")) {
        if (!Text(*n, "the note", line.note)) return false;
      }
      if (const toml::node* s = t->get("service")) {
        const toml::array* entries = s->as_array();
        if (!entries) return Fail(s->source(), "service must be a list such as [\"Mon-Fri 5-24\", \"Sat-Sun 7-23\"]");
        // A line starts with the full mask, which means it runs at all hours. It has to be emptied
        // before the entries are added, since AddServiceHours only sets bits. An empty list
        // therefore describes a line that runs at no hour.
        line.serviceMask.fill(0);
        for (const toml::node& entry : *entries) {
          std::string text;
          if (!String(entry, "a service entry", text)) return false;
          if (!AddServiceHours(text, line.serviceMask))
            return Fail(entry.source(), "the service entry \"" + text +
                                            "\" is not days and hours such as \"Mon-Fri 5-24\" or \"Sat,Sun 7-9 16-20\"");
        }
        anyService_ = true;
      }
      const toml::node* stations = t->get("stations");
      if (!stations) return Fail(t->source(), "[[line]] \"" + ToUtf8(line.name) + "\" needs its stations");
      const toml::array* names = stations->as_array();
      if (!names) return Fail(stations->source(), "stations must be a list of station names");
      if (names->size() > 255)
        return Fail(stations->source(), "a line record holds at most 255 positions, this one has " +
                                            std::to_string(names->size()));
      for (const toml::node& entry : *names) {
        // A whole number goes into the record unchanged, without a lookup by name; -1 has the same
        // meaning as "-", because it equals kNoStop.
        if (const auto* raw = entry.as_integer()) {
          int64_t v = 0;
          if (!Integer(entry, "a station number", INT16_MIN, INT16_MAX, v)) return false;
          (void)raw;
          line.stations.push_back(int16_t(v));
          continue;
        }
        // Must be tested before Station(), which refuses "-" as a name. The position still counts,
        // so the stops after it keep their distance in ride time and their position numbers.
        if (const auto* s = entry.as_string(); s && s->get() == "-") {
          line.stations.push_back(kNoStop);
          continue;
        }
        int station = 0;
        if (!Station(entry, station)) return false;
        line.stations.push_back(int16_t(station));
      }
      // Both lists are extended only once the record is complete, which keeps their indexes equal.
      lineIds_.push_back(id);
      out_.lines.push_back(std::move(line));
    }
    return true;
  }

  // A line record by its id, or by its name when only one record has it.
  // "*" (when allowed) gives -1.
  bool LineRef(const toml::node& node, bool allowAny, int& line) {
    std::string ref;
    if (!String(node, "a line reference", ref)) return false;
    if (ref == "*" && allowAny) {
      line = -1;
      return true;
    }
    std::vector<int> found;
    // Ids are searched first and names only if no id matches. With two records named "U1" of which
    // one has the id "U1b", the reference "U1" finds the other through its default id. If both had
    // ids of their own, the search by name would find two and the reference would be refused as
    // ambiguous.
    for (size_t k = 0; k < lineIds_.size(); ++k)
      if (lineIds_[k] == ref) found.push_back(int(k));
    if (found.empty()) {
      WideText name = FromUtf8(ref);
      for (size_t k = 0; k < out_.lines.size(); ++k)
        if (out_.lines[k].name == name) found.push_back(int(k));
    }
    if (found.empty()) return Fail(node.source(), "no line is called \"" + ref + "\"");
    if (found.size() > 1)
      return Fail(node.source(), std::to_string(found.size()) + " line records are called \"" + ref +
                                     "\"; give them distinct ids");
    line = found[0];
    return true;
  }

  // ---- network ----

  bool ReadNetwork(const toml::table& t) {
    if (!CheckKeys(t,
                   {"title", "short_name", "version", "date", "date_override", "encoding", "pad_byte", "codepage",
                    "charset", "change_limit", "service_hours", "colours", "colors", "gps", "announced_lines",
                    "announced_stations", "description", "database_type", "creator", "database_attributes"},
                   "[network]"))
      return false;
    // The steps stop at the first failure. The encoding must be read before the container fields,
    // because the length allowed for the description depends on the encoding marker.
    return ReadNetworkNames(t) && ReadNetworkVersionAndDates(t) && ReadNetworkEncoding(t) && ReadNetworkFlags(t) &&
           ReadNetworkContainer(t);
  }

  // The title and the short name.
  bool ReadNetworkNames(const toml::table& t) {
    const toml::node* title = t.get("title");
    if (!title) return Fail(t.source(), "[network] needs a title");
    if (!Text(*title, "the title", out_.title)) return false;
    // The title stands in for a missing short name. shortNode remembers which of the two supplied
    // the text, so a title that is too long for a short name is reported at the title.
    out_.shortName = ToUtf8(out_.title);
    const toml::node* shortNode = title;
    if (const toml::node* n = t.get("short_name")) {
      if (!String(*n, "the short name", out_.shortName)) return false;
      shortNode = n;
    }
    if (FromUtf8(out_.shortName).size() > 27)
      return Fail(shortNode->source(), "the short name \"" + out_.shortName +
                                           "\" is longer than 27 characters; set a shorter short_name");
    return true;
  }

  bool ReadNetworkVersionAndDates(const toml::table& t) {
    if (const toml::node* n = t.get("version")) {
      // Only a version the loader reads: 0x4200 up to 0x4FFF.
      int64_t v = 0;
      if (!Integer(*n, "the format version", kFirstReadableVersion, kLastReadableVersion, v)) return false;
      out_.version = int16_t(v);
    }
    if (const toml::node* n = t.get("date")) {
      if (!Date(*n, "the date", out_.headerDate)) return false;
    }
    if (const toml::node* n = t.get("date_override")) {
      if (!Date(*n, "the date override", out_.propertiesDate)) return false;
    }
    return true;
  }

  // How the texts are stored: the encoding marker, the pad byte, the code
  // page and the character set.
  bool ReadNetworkEncoding(const toml::table& t) {
    if (const toml::node* n = t.get("encoding")) {
      // An integer sets the marker byte directly. A string is tried as one of the known words,
      // without regard to case, and then as a single marker character, whose case is kept.
      if (const auto* i = n->as_integer()) {
        if (!Byte(*n, "the encoding", out_.encodingMarker)) return false;
        (void)i;
      } else {
        std::string s;
        if (!String(*n, "the encoding", s)) return false;
        std::string lower = LowerAscii(s);
        if (lower == "utf-16" || lower == "utf16") {
          out_.encodingMarker = 'U';
        } else if (lower == "narrow") {
          out_.encodingMarker = '0';
        } else if (lower == "padded") {
          out_.encodingMarker = 'K';
        } else if (s.size() == 1) {
          out_.encodingMarker = uint8_t(s[0]);
        } else {
          return Fail(n->source(), "the encoding \"" + s +
                                       "\" is not known: write \"utf-16\", \"narrow\", \"padded\" or one marker "
                                       "character");
        }
      }
    }
    if (const toml::node* n = t.get("pad_byte")) {
      if (!Byte(*n, "the pad byte", out_.padByte)) return false;
    }
    if (const toml::node* n = t.get("codepage")) {
      if (!String(*n, "the code page", out_.codePage)) return false;
      // The short name is narrow in every network, and narrow texts end at
      // a 0 byte: a code page of two-byte or wider units cannot carry them.
      if (!IsNarrowCodePage(out_.codePage))
        return Fail(n->source(), "the code page \"" + out_.codePage +
                                     "\" is unknown or not a narrow code page (UTF-16 and UTF-32 cannot hold "
                                     "narrow texts)");
    }
    if (const toml::node* n = t.get("charset")) {
      if (n->as_integer()) {
        if (!Byte(*n, "the character set", out_.charsetIndex)) return false;
      } else {
        std::string s;
        if (!String(*n, "the character set", s)) return false;
        int found = -1;
        // Compares with the display names of the 13 character sets, ignoring ASCII case, and
        // stores the index of the first match.
        for (int i = 0; i < 13 && found < 0; ++i)
          if (LowerAscii(ToUtf8(EncodingName(i))) == LowerAscii(s)) found = i;
        if (found < 0) return Fail(n->source(), "the character set \"" + s + "\" is not known");
        out_.charsetIndex = uint8_t(found);
      }
    }
    return true;
  }

  // The change limit and the three flags (service hours, colours, GPS).
  bool ReadNetworkFlags(const toml::table& t) {
    if (const toml::node* n = t.get("change_limit")) {
      if (!Byte(*n, "the change limit", out_.changeLimit)) return false;
    }
    // The default follows from the lines: the flag is on when at least one line has a service
    // list. The key overrides this in both directions, so the service hours can be kept in the
    // lines while the flag is off.
    bool flag = anyService_;
    if (const toml::node* n = t.get("service_hours")) {
      if (!Flag(*n, "service_hours", flag)) return false;
    }
    out_.hasServiceHours = flag ? 1 : 0;
    flag = anyColour_;
    const toml::node* colours = t.get("colours");
    if (!colours) colours = t.get("colors");
    if (colours && !Flag(*colours, "colours", flag)) return false;
    out_.hasColours = flag ? 1 : 0;
    flag = false;
    if (const toml::node* n = t.get("gps")) {
      if (!Flag(*n, "gps", flag)) return false;
    }
    out_.gps = flag ? 1 : 0;
    return true;
  }

  // The announced counts, the description and the container's fields.
  bool ReadNetworkContainer(const toml::table& t) {
    if (const toml::node* n = t.get("announced_lines")) {
      int64_t v = 0;
      if (!Integer(*n, "the announced line count", 0, UINT16_MAX, v)) return false;
      out_.announcedLines = uint16_t(v);
    }
    if (const toml::node* n = t.get("announced_stations")) {
      int64_t v = 0;
      if (!Integer(*n, "the announced station count", 0, UINT16_MAX, v)) return false;
      out_.announcedStations = uint16_t(v);
    }
    if (const toml::node* n = t.get("description")) {
      if (!Text(*n, "the description", out_.description)) return false;
      // The properties hold 2000 bytes for it, its end included.
      size_t units = out_.description.size();
      // In UTF-16 a text of 999 units takes 1998 bytes, and its end takes the last 2 of the 2000.
      size_t limit = out_.encodingMarker == 'U' ? 999 : 1999;
      if (units > limit)
        return Fail(n->source(), "the description has " + std::to_string(units) + " characters; at most " +
                                     std::to_string(limit) + " fit");
    }
    if (const toml::node* n = t.get("database_type")) {
      if (!FourChars(*n, "the database type", out_.databaseType)) return false;
    }
    if (const toml::node* n = t.get("creator")) {
      if (!FourChars(*n, "the creator", out_.creator)) return false;
    }
    if (const toml::node* n = t.get("database_attributes")) {
      int64_t v = 0;
      if (!Integer(*n, "the database attributes", 0, UINT16_MAX, v)) return false;
      out_.databaseAttributes = uint16_t(v);
    }
    return true;
  }

  // ---- connections ----

  bool Positions(const toml::table& t, const char* positionKey, const char* stationKey, int line,
                 const toml::node* at, std::vector<int>& positions) {
    const SourceLine& l = out_.lines[size_t(line)];
    if (const toml::node* p = t.get(positionKey)) {
      int64_t v = 0;
      // On a line without stations the upper bound is -1, so that no position is accepted.
      if (!Integer(*p, std::string(positionKey), 0, int64_t(l.stations.size()) - 1, v)) return false;
      positions.push_back(int(v));
      return true;
    }
    const toml::node* s = t.get(stationKey);
    if (!s) s = at;
    if (!s) return Fail(t.source(), std::string("the connection needs ") + positionKey + " or " + stationKey);
    int station = 0;
    if (!Station(*s, station)) return false;
    for (size_t j = 0; j < l.stations.size(); ++j)
      if (l.stations[j] == station) positions.push_back(int(j));
    if (positions.empty())
      return Fail(s->source(), "the line \"" + lineIds_[size_t(line)] + "\" does not stop at \"" +
                                   ToUtf8(out_.stations[size_t(station)]) + "\"");
    return true;
  }

  // Handles two kinds of [[connection]]. One that gives a position, a station of its own or
  // continues = true describes connections to add, and ends up in out_.connections. The others
  // become rules that change or suppress generated connections. The [connections] table is read
  // first, because its walk time is the default for the connections to add.
  bool ReadConnections(const toml::table& root) {
    if (const toml::node* node = root.get("connections")) {
      const toml::table* t = node->as_table();
      if (!t) return Fail(node->source(), "[connections] must be a table");
      if (!CheckKeys(*t, {"generate", "walk"}, "[connections]")) return false;
      if (const toml::node* n = t->get("generate")) {
        if (!Flag(*n, "generate", out_.generateConnections)) return false;
      }
      if (const toml::node* n = t->get("walk")) {
        if (!Time(*n, "the walking time", out_.changeWalkTime)) return false;
      }
    }
    const toml::node* node = root.get("connection");
    if (!node) return true;
    const toml::array* list = node->as_array();
    if (!list) return Fail(node->source(), "connection must be written as [[connection]] tables");
    for (const toml::node& item : *list) {
      const toml::table* t = item.as_table();
      if (!t) return Fail(item.source(), "connection must be written as [[connection]] tables");
      if (!CheckKeys(*t,
                     {"from", "to", "at", "walk", "suppress", "continues", "from_position", "to_position",
                      "from_station", "to_station"},
                     "[[connection]]"))
        return false;
      bool continues = false, suppress = false;
      if (const toml::node* n = t->get("continues")) {
        if (!Flag(*n, "continues", continues)) return false;
      }
      if (const toml::node* n = t->get("suppress")) {
        if (!Flag(*n, "suppress", suppress)) return false;
      }
      // Decided before the line references are read, because "*" is allowed only in a rule: a
      // connection to add needs one definite line at each end. "at" alone does not make a
      // connection explicit, since a rule uses it to limit itself to one station.
      bool explicitOne = continues || t->get("from_position") || t->get("to_position") || t->get("from_station") ||
                         t->get("to_station");
      const toml::node* fromNode = t->get("from");
      const toml::node* toNode = t->get("to");
      int from = -1, to = -1;
      // An absent key leaves -1, which in a rule matches any line, just as "*" does.
      if (fromNode && !LineRef(*fromNode, !explicitOne, from)) return false;
      if (toNode && !LineRef(*toNode, !explicitOne, to)) return false;
      const toml::node* walkNode = t->get("walk");
      uint8_t walk = out_.changeWalkTime;
      if (walkNode && !Time(*walkNode, "the walking time", walk)) return false;
      const toml::node* at = t->get("at");

      if (!explicitOne) {
        ConnectionRule rule;
        rule.fromLine = from;
        rule.toLine = to;
        if (at) {
          // A rule names a station the lines already serve; a new name here is a typo.
          WideText name;
          // Station() is avoided here because it could append the name to the station list.
          if (!StationName(*at, name)) return false;
          rule.station = FindSourceStation(out_, name);
          if (rule.station < 0 || !Serves(-1, rule.station))
            return Fail(at->source(), "no line stops at \"" + ToUtf8(name) + "\"");
        }
        if (suppress && walkNode) return Fail(walkNode->source(), "a suppressed connection has no walking time");
        if (!suppress && !walkNode)
          return Fail(t->source(), "[[connection]] needs a walking time (walk), suppress = true, or the positions "
                                   "of a connection to add");
        rule.suppress = suppress;
        rule.walkTime = walk;
        out_.rules.push_back(rule);
        continue;
      }
      if (suppress) return Fail(t->source(), "suppress applies to generated connections; leave out the positions");
      if (!fromNode || !toNode) return Fail(t->source(), "a connection to add needs both from and to lines");
      std::vector<int> fromPositions, toPositions;
      if (continues) {
        if (walkNode) return Fail(walkNode->source(), "a continuing connection has no walking time");
        // A walk time of 0 is how a SourceConnection says that the same vehicle runs on.
        walk = 0;
        // Must come before the default below, which would otherwise compute position -1 for an
        // empty line.
        if (out_.lines[size_t(from)].stations.empty() || out_.lines[size_t(to)].stations.empty())
          return Fail(t->source(), "a continuing connection joins lines that have stations");
        // By default the vehicle goes from the last position of the first line to the first
        // position of the second. Each end can be replaced separately by its own position or
        // station key, and its default is cleared before Positions appends.
        fromPositions.push_back(int(out_.lines[size_t(from)].stations.size()) - 1);
        toPositions.push_back(0);
        if (t->get("from_position") || t->get("from_station")) {
          fromPositions.clear();
          if (!Positions(*t, "from_position", "from_station", from, nullptr, fromPositions)) return false;
        }
        if (t->get("to_position") || t->get("to_station")) {
          toPositions.clear();
          if (!Positions(*t, "to_position", "to_station", to, nullptr, toPositions)) return false;
        }
      } else {
        if (!Positions(*t, "from_position", "from_station", from, at, fromPositions)) return false;
        if (!Positions(*t, "to_position", "to_station", to, at, toPositions)) return false;
      }
      // Every departure position is joined with every arrival position. If the station lies at
      // positions 2 and 7 of the first line and at 4 of the second, the result is the two
      // connections 2 to 4 and 7 to 4.
      for (int i : fromPositions)
        for (int j : toPositions) out_.connections.push_back(SourceConnection{from, i, to, j, walk});
    }
    return true;
  }

  // ---- station links ----

  bool ReadLinks(const toml::table& root) {
    const toml::node* node = root.get("link");
    if (!node) return true;
    const toml::array* list = node->as_array();
    if (!list) return Fail(node->source(), "link must be written as [[link]] tables");
    for (const toml::node& item : *list) {
      const toml::table* t = item.as_table();
      if (!t) return Fail(item.source(), "link must be written as [[link]] tables");
      if (!CheckKeys(*t, {"from", "to", "line", "position", "walk", "both_ways"}, "[[link]]")) return false;
      const toml::node* fromNode = t->get("from");
      if (!fromNode) return Fail(t->source(), "[[link]] needs the station it starts from (from)");
      int from = 0;
      if (!Station(*fromNode, from)) return false;
      const toml::node* walkNode = t->get("walk");
      if (!walkNode) return Fail(t->source(), "[[link]] needs a walking time (walk)");
      uint8_t walk = 0;
      if (!Time(*walkNode, "the walking time", walk)) return false;
      int line = -1;
      if (const toml::node* n = t->get("line")) {
        if (!LineRef(*n, false, line)) return false;
      }
      bool bothWays = false;
      if (const toml::node* n = t->get("both_ways")) {
        if (!Flag(*n, "both_ways", bothWays)) return false;
      }
      // The position form is settled completely before "to" is looked at. It needs a line to count
      // positions on, and it cannot go both ways, because its far end is a place on a line and not
      // a station to start from.
      if (const toml::node* p = t->get("position")) {
        if (line < 0) return Fail(p->source(), "a link to a position needs its line");
        if (bothWays) return Fail(p->source(), "a link to a position goes one way only");
        if (t->get("to")) return Fail(p->source(), "give either the station (to) or the position, not both");
        int64_t v = 0;
        if (!Integer(*p, "the position", 0, int64_t(out_.lines[size_t(line)].stations.size()) - 1, v)) return false;
        out_.stationLinks.push_back(SourceStationLink{from, line, int(v), walk});
        continue;
      }
      const toml::node* toNode = t->get("to");
      if (!toNode) return Fail(t->source(), "[[link]] needs the station it leads to (to), or a line and position");
      int to = 0;
      if (!Station(*toNode, to)) return false;
      if (to == from) return Fail(toNode->source(), "a link leads to another station");
      // A walk is expanded into the positions at its destination, so a destination without a stop
      // would yield nothing. With a line given, only stops on that line count. This test also
      // catches a misspelt name that Station() has just added as new.
      if (!Serves(line, to)) return Fail(toNode->source(), NoStopMessage(line, to));
      out_.walks.push_back(SourceWalk{from, to, line, walk});
      if (bothWays) {
        // On the way back the starting station becomes the destination, so it now has to meet the
        // same condition. The line, if given, restricts both directions.
        if (!Serves(line, from)) return Fail(fromNode->source(), NoStopMessage(line, from));
        out_.walks.push_back(SourceWalk{to, from, line, walk});
      }
    }
    return true;
  }

  // True when the station is a stop of the given line, or of any line when `line` is -1. A
  // position without a stop holds -1 and does not match a real index.
  bool Serves(int line, int station) const {
    for (size_t k = 0; k < out_.lines.size(); ++k) {
      if (line != -1 && int(k) != line) continue;
      for (int16_t s : out_.lines[k].stations)
        if (s == station) return true;
    }
    return false;
  }

  std::string NoStopMessage(int line, int station) const {
    std::string name = ToUtf8(out_.stations[size_t(station)]);
    if (line == -1) return "no line stops at \"" + name + "\"";
    return "the line \"" + lineIds_[size_t(line)] + "\" does not stop at \"" + name + "\"";
  }

  // ---- places ----

  bool ReadSites(const toml::table& root) {
    const toml::node* node = root.get("site");
    if (!node) return true;
    const toml::array* list = node->as_array();
    if (!list) return Fail(node->source(), "site must be written as [[site]] tables");
    for (const toml::node& item : *list) {
      const toml::table* t = item.as_table();
      if (!t) return Fail(item.source(), "site must be written as [[site]] tables");
      if (!CheckKeys(*t, {"station", "name"}, "[[site]]")) return false;
      const toml::node* s = t->get("station");
      if (!s) return Fail(t->source(), "[[site]] needs its station");
      SourceSite site;
      if (!Station(*s, site.station)) return false;
      if (const toml::node* n = t->get("name")) {
        WideText name;
        if (!Text(*n, "the place name", name)) return false;
        site.name = name;
      }
      out_.sites.push_back(std::move(site));
    }
    return true;
  }

  std::string_view name_;
  NetworkSource& out_;
  std::string error_;
  // These three flags carry facts from the early sections to later ones: the first from the
  // station list to every use of Station(), the other two from the lines to ReadNetworkFlags.
  bool explicitStations_ = false;
  bool anyService_ = false;
  bool anyColour_ = false;
  // Bare group names, without the icon digit, to their index in out_.groups.
  std::map<WideText, int> groupIndex_;
  // The id of each line record, or its name where no id was given, at the same index as in
  // out_.lines.
  std::vector<std::string> lineIds_;
};

}  // namespace

// On failure `out` is an empty source and `error` holds one message; on success `error` is empty.
// Whatever `out` held before is lost in both cases. Syntax errors arrive as an exception from the
// TOML parser and are given the same name:line:column form as the reader's own messages.
bool ReadNetworkSource(std::string_view text, std::string_view sourceName, NetworkSource& out, std::string& error) {
  out = NetworkSource{};
  toml::table root;
  try {
    root = toml::parse(text, sourceName);
  } catch (const toml::parse_error& e) {
    error = std::string(sourceName) + ":" + std::to_string(e.source().begin.line) + ":" +
            std::to_string(e.source().begin.column) + ": " + std::string(e.description());
    return false;
  }
  SourceReader reader(sourceName, out);
  if (!reader.Read(root)) {
    error = reader.error();
    // The reader writes straight into `out`, so after a fault it holds the sections read so far.
    // Clearing it keeps a caller from using part of a network.
    out = NetworkSource{};
    return false;
  }
  error.clear();
  return true;
}

// The path doubles as the source name, so messages about the content begin with it just as those
// about the file do. When the file cannot be read, `out` is left as it was, because it is reset
// only inside ReadNetworkSource.
bool ReadNetworkSourceFile(const std::string& path, NetworkSource& out, std::string& error) {
  // Only a regular file, and no larger than a source of the largest network
  // could be with generous comments.
  constexpr uint64_t kMaxSourceBytes = 64ull << 20;
  std::vector<uint8_t> bytes;
  switch (ReadHostFile(path, bytes, kMaxSourceBytes)) {
    case FileResult::Ok:
      break;
    case FileResult::NotRegular:
      error = path + ": not a regular file";
      return false;
    case FileResult::TooLarge:
      error = path + ": larger than " + std::to_string(kMaxSourceBytes) + " bytes, too large for a network source";
      return false;
    case FileResult::CannotRead:
      error = path + ": cannot read the file";
      return false;
    default:
      error = path + ": cannot open the file";
      return false;
  }
  // The text is only a view of `bytes`, which stays alive until the call returns; the result keeps
  // its own copies of the strings.
  return ReadNetworkSource(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path, out,
                           error);
}

}  // namespace ruvex
