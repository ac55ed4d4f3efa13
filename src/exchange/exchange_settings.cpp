// Reading the exchange settings from the settings key and the environment.
#include "exchange/exchange_settings.h"

#include <cstdlib>

#include "platform/registry.h"
#include "platform/wide_text.h"
#include "shell/settings.h"

namespace ruvex {
namespace {

// A value is accepted only when the query succeeds and yields exactly four bytes of type
// REG_DWORD; otherwise `value` keeps what it held, so callers must test the result first. The
// bytes are joined lowest first, which makes the result independent of the host's byte order: 50
// 00 00 00 (hex) gives 80.
bool ReadDword(RegistryKey key, WideView name, uint32_t& value) {
  uint8_t bytes[4] = {};
  uint32_t size = sizeof bytes;
  uint32_t type = 0;
  if (QueryValue(key, name, bytes, size, &type) != RegistryResult::Ok || size != 4 || type != kRegDword) return false;
  value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  return true;
}

// A failed query and an empty stored text both come back as an empty string, so callers treat them
// alike as "not set".
std::string ReadText(RegistryKey key, WideView name) {
  WideText text;
  if (QueryTextValue(key, name, 1000, text) != RegistryResult::Ok) return {};
  return ToUtf8(text);
}

bool HostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

}  // namespace

// `port` is both input and output: on entry it holds the port to use when the text names none.
// Neither output is written until every check has passed, so a false result leaves the caller's
// host and port as they were.
bool ParseHostAndPort(std::string_view text, std::string& host, uint16_t& port) {
  std::string_view name = text;
  std::string_view portText;
  bool v6 = false;
  // An IPv6 address contains colons itself, so only the bracketed form can carry one; without
  // brackets the first colon ends the host name.
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    name = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      portText = rest.substr(1);
      if (portText.empty()) return false;
    }
    v6 = true;
  } else if (size_t colon = text.find(':'); colon != std::string_view::npos) {
    name = text.substr(0, colon);
    portText = text.substr(colon + 1);
    if (portText.empty()) return false;
  }
  if (name.empty() || name.size() > 253) return false;
  for (char c : name)
    if (!HostCharacter(c) && !(v6 && c == ':')) return false;
  uint32_t value = port;
  if (!portText.empty()) {
    // Five digits at most keep the sum at or below 99999, so it cannot overflow before the range
    // test.
    if (portText.size() > 5) return false;
    value = 0;
    for (char c : portText) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + uint32_t(c - '0');
    }
    if (value == 0 || value > 65535) return false;
  }
  host = std::string(name);
  port = uint16_t(value);
  return true;
}

ExchangeSettings ReadExchangeSettings() {
  ExchangeSettings settings;
  RegistryKey key;
  if (OpenOrCreateKey(kSettingsKey, key) == RegistryResult::Ok) {
    uint32_t value = 0;
    // The port is read before the host because the host text may carry its own: with "Update Port"
    // 8080, a host "a" gives a:8080 and "a:81" gives a:81.
    if (ReadDword(key, u"Update Port", value) && value >= 1 && value <= 65535) settings.port = uint16_t(value);
    std::string host = ReadText(key, u"Update Host");
    if (!host.empty() && !ParseHostAndPort(host, settings.host, settings.port))
      settings.problem = "the stored update host [" + host + "] is not HOST or HOST:PORT";
    if (ReadDword(key, u"Update Limit", value) && value >= 1024 && value <= kMaxUpdateLimit)
      settings.sizeLimit = value;
    if (ReadDword(key, u"Update Timeout", value) && value >= 1 && value <= uint32_t(kMaxUpdateTimeout))
      settings.timeoutSeconds = int(value);
    settings.mailProgram = ReadText(key, u"Mail Program");
    settings.beamProgram = ReadText(key, u"Beam Program");
    settings.receiveProgram = ReadText(key, u"Receive Program");
  }
  if (const char* given = std::getenv("RUVEX_UPDATE_HOST"); given && *given) {
    // The override starts from the default port, not the stored one, so a stored "Update Port"
    // does not carry over to a host given in the environment. A usable override also clears a
    // complaint about the stored host, which no longer matters.
    uint16_t port = kDefaultUpdatePort;
    std::string host;
    if (ParseHostAndPort(given, host, port)) {
      settings.host = host;
      settings.port = port;
      settings.problem.clear();
    } else {
      settings.problem = "RUVEX_UPDATE_HOST [" + std::string(given) + "] is not HOST or HOST:PORT";
    }
  }
  return settings;
}

}  // namespace ruvex
