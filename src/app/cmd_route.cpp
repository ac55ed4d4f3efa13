// ruvex route [--network FILE] [--day DAY] [--hour H] [--options N]
//             [--language NAME] [--close LINE]... FROM TO
// Computes the routes from FROM to TO as the route dialog does for the texts
// typed in the two station fields, and prints the route text, one row a
// line. A message of the computation goes to stderr with exit status 1.
#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/commands.h"
#include "contacts/contacts_dialog.h"
#include "network/network_loader.h"
#include "route/route_description.h"
#include "route/route_request.h"
#include "network/service.h"
#include "shell/settings.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

constexpr const char* kUsage =
    "route [--network FILE] [--day DAY] [--hour H] [--options N] [--language NAME] [--close LINE]... FROM TO";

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

// 0 to 7, Mon to Sun (any case) or ***.
bool ParseDay(const std::string& text, int& day) {
  if (ParseNumber(text, 0, 7, day)) return true;
  static const char* const kNames[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun", "***"};
  std::string lower;
  for (char c : text) lower += char(std::tolower(static_cast<unsigned char>(c)));
  for (int d = 0; d < 8; ++d) {
    if (lower == kNames[d]) {
      day = d;
      return true;
    }
  }
  return false;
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

int Route(const CommandContext& context) {
  std::string networkPath;
  std::string language;
  bool haveLanguage = false;
  int day = -1, hour = -1, flags = -1;
  std::vector<std::string> closures;
  std::vector<std::string> stations;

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
        if (!ParseDay(value, day)) return UsageError("DAY is 0 to 7, Mon to Sun or ***, not " + value);
      } else if (arg == "--hour") {
        if (!ParseNumber(value, 0, 23, hour)) return UsageError("H is 0 to 23, not " + value);
      } else if (arg == "--options") {
        if (!ParseNumber(value, 0, 255, flags)) return UsageError("N is 0 to 255, not " + value);
      } else if (arg == "--language") {
        language = value;
        haveLanguage = true;
      } else {
        closures.push_back(value);
      }
    } else if (arg == "--") {
      stations.insert(stations.end(), args.begin() + i + 1, args.end());
      break;
    } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
      return UsageError("unknown option " + arg);
    } else {
      stations.push_back(arg);
    }
  }
  if (stations.size() != 2) return UsageError("give the departure and the arrival");

  // The stored settings: language and options, as the program starts with.
  NoField departureField, arrivalField;
  LoadSettings(departureField, arrivalField);
  if (haveLanguage) currentLanguage = FromUtf8(language);
  if (flags >= 0) options.flags = uint8_t(flags);

  if (networkPath.empty()) networkPath = SampleNetworkPath();
  if (networkPath.empty()) {
    std::fprintf(stderr, "ruvex: no network file given and the sample network is not installed\n");
    return 1;
  }
  if (OpenNetwork(nullptr, FromUtf8(networkPath), false) != 0) {
    if (!LastLoadProblemShown())
      std::fprintf(stderr, "ruvex: %s: %s\n", networkPath.c_str(), LastLoadProblem().c_str());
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
      std::fprintf(stderr, "ruvex route: the network has no line named %s\n", name.c_str());
      return 1;
    }
    // Closing a line twice keeps it closed.
    if (net.lineStates[line] != kLineClosed) ToggleLineNumber(LineId(uint8_t(line)));
  }

  InstallContacts();  // a contact label ("@Anna Berg(H)") names the contact's stations
  if (RequestRoute(FromUtf8(stations[0]), FromUtf8(stations[1]), kRouteForward) != 1) return 1;
  const std::string out = HostLines(routeText);
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

static RegisterCommand reg("route", kUsage, Route);

}  // namespace ruvex
