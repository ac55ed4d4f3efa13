// ruvex route [--network FILE] [--day DAY] [--hour H] [--options N]
//             [--language NAME] [--close LINE]... [--json] FROM TO
// ruvex route [options] --batch
// Computes the routes from FROM to TO as the route dialog does for the texts
// typed in the two station fields, and prints the route text, one row a
// line. A message of the computation goes to stderr with exit status 1.
// --json prints the answer as one JSON object instead (a message in its
// "error" field); --batch answers one query a line of standard input with
// one JSON line each, on the network loaded once.
#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/route_json.h"
#include "contacts/contacts_dialog.h"
#include "network/network_loader.h"
#include "shell/network_opening.h"
#include "route/route_description.h"
#include "route/route_request.h"
#include "network/service.h"
#include "shell/settings.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

constexpr const char* kUsage =
    "route [--network FILE] [--day DAY] [--hour H] [--options N] [--language NAME] [--close LINE]... "
    "[--json] FROM TO | --batch";
constexpr const char* kOptions =
    "  FROM TO           station texts as typed in the fields: a name or a piece of one, a ; list,\n"
    "                    a part in [...], %N extra minutes\n"
    "  --network FILE    the network file (default: the bundled sample)\n"
    "  --day DAY         0 to 7, Mon to Sun or *** (default: today)\n"
    "  --hour H          0 to 23 (default: this hour)\n"
    "  --options N       the options byte: 1 statistics, 2 Clear resets time, 4 auto-fill,\n"
    "                    8 fewest changes first (default: the stored settings, else 3)\n"
    "  --language NAME   the language of the route text\n"
    "  --close LINE      closes the public line of the record named LINE (repeatable)\n"
    "  --json            prints both itineraries and the route text rows as one JSON object\n"
    "  --batch           reads FROM<TAB>TO[<TAB>DAY[<TAB>H]] lines from standard input and\n"
    "                    prints one JSON answer a line; the network is loaded once\n";

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "ruvex route: %s\nusage: ruvex %s\n", problem.c_str(), kUsage);
  return 2;
}

// Station fields without a history: the stored station history is not
// needed to compute a route.
struct NoField : StationFieldAccess {
  int Count() override { return 0; }
  WideText Entry(int) override { return {}; }
  void Append(const WideText&) override {}
  void SetText(const WideText&) override {}
};

bool ParseNumber(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 4) return false;
  int v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

// The first line record with this name, or -1.
int FindLineByName(const WideText& name) {
  for (int k = 0; k < net.lineCount; ++k)
    if (LineName(LineId(uint8_t(k))) == name) return k;
  return -1;
}

// Device line ends to host line ends.
std::string HostLines(const WideText& text) {
  std::string s = ToUtf8(text), out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

// One JSON line for each line of standard input; a line that does not read
// or finds no route answers with its error and the batch goes on. Lines
// longer than any field a station text fits in are refused unread.
int AnswerBatch(int day, int hour) {
  constexpr size_t kMaxLine = 8192;
  std::string line;
  bool tooLong = false;
  int c;
  auto answer = [&] {
    RouteQuery query;
    query.day = day;
    query.hour = hour;
    std::string problem;
    std::string out;
    if (tooLong)
      out = RouteErrorJson(u"the line is longer than 8192 bytes");
    else if (!ParseBatchLine(line, query, problem))
      out = RouteErrorJson(FromUtf8(problem));
    else {
      bool ok = false;
      out = AnswerRouteQuery(query, ok);
    }
    std::fputs(out.c_str(), stdout);
    std::fputc('\n', stdout);
    line.clear();
    tooLong = false;
  };
  while ((c = std::getchar()) != EOF) {
    if (c == '\n') {
      answer();
      std::fflush(stdout);  // a program waiting for each answer gets it now
    } else if (line.size() < kMaxLine) {
      line += char(c);
    } else {
      tooLong = true;
    }
  }
  if (!line.empty() || tooLong) answer();
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Route(const CommandContext& context) {
  std::string networkPath;
  std::string language;
  bool haveLanguage = false;
  int day = -1, hour = -1, flags = -1;
  std::vector<std::string> closures;
  std::vector<std::string> stations;
  bool json = false, batch = false;

  const std::vector<std::string>& args = context.args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--network" || arg == "--day" || arg == "--hour" || arg == "--options" || arg == "--language" ||
        arg == "--close") {
      if (!hasValue) return UsageError(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--network") {
        networkPath = value;
      } else if (arg == "--day") {
        if (!ParseRouteDay(value, day)) return UsageError("DAY is 0 to 7, Mon to Sun or ***, not " + value);
      } else if (arg == "--hour") {
        if (!ParseRouteHour(value, hour)) return UsageError("H is 0 to 23, not " + value);
      } else if (arg == "--options") {
        if (!ParseNumber(value, 0, 255, flags)) return UsageError("N is 0 to 255, not " + value);
      } else if (arg == "--language") {
        language = value;
        haveLanguage = true;
      } else {
        closures.push_back(value);
      }
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--batch") {
      batch = true;
    } else if (arg == "--") {
      stations.insert(stations.end(), args.begin() + i + 1, args.end());
      break;
    } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
      return UsageError("unknown option " + arg);
    } else {
      stations.push_back(arg);
    }
  }
  if (batch && !stations.empty()) return UsageError("--batch reads the stations from standard input");
  if (!batch && stations.size() != 2) return UsageError("give the departure and the arrival");

  // The stored settings: language and options, as the program starts with.
  NoField departureField, arrivalField;
  LoadSettings(departureField, arrivalField);
  if (haveLanguage) currentLanguage = FromUtf8(language);
  if (flags >= 0) options.flags = uint8_t(flags);

  if (networkPath.empty()) networkPath = SampleNetworkPath();
  if (networkPath.empty()) {
    constexpr const char* kNoNetwork = "no network file given and the sample network is not installed";
    if (json || batch) std::printf("%s\n", RouteErrorJson(FromUtf8(kNoNetwork)).c_str());
    std::fprintf(stderr, "ruvex: %s\n", kNoNetwork);
    return 1;
  }
  LoadStatus status;
  if (OpenNetworkShowingError(FromUtf8(networkPath), false, &status) != 0) {
    if (json || batch) {
      const std::string message = networkPath + ": " + status.problem;
      std::printf("%s\n", RouteErrorJson(FromUtf8(message)).c_str());
      std::fflush(stdout);
    }
    if (status.message.empty())
      std::fprintf(stderr, "ruvex: %s: %s\n", networkPath.c_str(), status.problem.c_str());
    return 1;
  }

  // The present moment unless given: local time, Monday = 0.
  if (day < 0 || hour < 0) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (day < 0) day = (local.tm_wday + 6) % 7;
    if (hour < 0) hour = local.tm_hour;
  }
  selectedDay = uint8_t(day);
  selectedHour = uint8_t(hour);

  EnsureLineStates();
  for (const std::string& name : closures) {
    const int line = FindLineByName(FromUtf8(name));
    if (line < 0) {
      const std::string message = "the network has no line named " + name;
      if (json || batch) std::printf("%s\n", RouteErrorJson(FromUtf8(message)).c_str());
      std::fprintf(stderr, "ruvex route: %s\n", message.c_str());
      return 1;
    }
    // Closing a line twice keeps it closed.
    if (net.lineStates[line] != kLineClosed) ToggleLineNumber(LineId(uint8_t(line)));
  }

  InstallContacts();  // a contact label ("@Anna Berg(H)") names the contact's stations
  // The command line prints the route text, whose rows are never wrapped:
  // the route list's width of 0 keeps the fonts unloaded.
  routeListLayout.textWidth = 0;
  if (batch) return AnswerBatch(day, hour);
  if (json) {
    RouteQuery query{FromUtf8(stations[0]), FromUtf8(stations[1]), day, hour};
    bool ok = false;
    const std::string answer = AnswerRouteQuery(query, ok);
    std::printf("%s\n", answer.c_str());
    return std::fflush(stdout) == 0 && ok ? 0 : 1;
  }
  if (RequestRoute(FromUtf8(stations[0]), FromUtf8(stations[1]), kRouteForward) != 1) return 1;
  const std::string out = HostLines(routeText);
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

static RegisterCommand reg("route", kUsage, Route,
                           "computes the fastest route and the one with the fewest changes", kOptions);

}  // namespace ruvex
