// The settings of the file exchange: where the update server is, how much
// and how long a reply may take, and which host programs stand in for the
// device's infrared and e-mail programs. They are values of the settings
// key "Software\Ruvex\Ruvex" that the user sets in the settings file;
// RUVEX_UPDATE_HOST=HOST[:PORT] overrides the stored host.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ruvex {

inline constexpr char kDefaultUpdateHost[] = "update.ruvex.example";
inline constexpr uint16_t kDefaultUpdatePort = 80;
inline constexpr size_t kDefaultUpdateLimit = 4u << 20;  // 4 MiB
inline constexpr size_t kMaxUpdateLimit = 256u << 20;
inline constexpr int kDefaultUpdateTimeout = 30;          // seconds
inline constexpr int kMaxUpdateTimeout = 3600;

struct ExchangeSettings {
  std::string host = kDefaultUpdateHost;  // "Update Host": HOST or HOST:PORT
  uint16_t port = kDefaultUpdatePort;     // "Update Port" (REG_DWORD)
  size_t sizeLimit = kDefaultUpdateLimit; // "Update Limit" (REG_DWORD, bytes)
  int timeoutSeconds = kDefaultUpdateTimeout;  // "Update Timeout" (REG_DWORD)
  // "Mail Program", "Beam Program", "Receive Program": a host program (a
  // name looked up in PATH, or a path) replacing the default mapping.
  std::string mailProgram, beamProgram, receiveProgram;
  // Set when a stored or given host cannot be used; the update reports it.
  std::string problem;
};

// Splits "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT". False for an empty
// host, a port outside 1..65535 or characters a host name cannot hold.
bool ParseHostAndPort(std::string_view text, std::string& host, uint16_t& port);

// The settings from the settings key, then RUVEX_UPDATE_HOST over them.
// Values that are absent, of another type or out of range take the default.
ExchangeSettings ReadExchangeSettings();

}  // namespace ruvex
