// The device registry: keys below HKEY_CURRENT_USER holding named values of
// type REG_SZ (UTF-16 text with its terminating zero), REG_BINARY or
// REG_DWORD, kept in memory and persisted as one registry export text file.
//
// The file lives at $XDG_CONFIG_HOME/ruvex/registry.reg (default
// ~/.config/ruvex/registry.reg), or at <device root>/registry.reg when a
// device root was chosen. It is read on the first key opened; a damaged file
// is reported once, the run goes on with an empty registry, and the file
// stays as it is until the next FlushRegistry.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wide_text.h"

namespace ruvex {

struct RegistryParseProblem {
  int line = 0;  // 1-based line of the fault
  std::string reason;
};

// The platform's type numbers.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;

enum class RegistryResult {
  Ok,
  NotFound,    // no such value
  TooLong,     // the value does not fit the buffer; nothing is copied
  CannotOpen,  // the registry file exists but cannot be read
  BadName,     // a value name holding control characters
  CannotSave,  // the file could not be written; the previous one is kept
  DamagedKept,  // the damaged file could not be copied aside: it is kept, nothing saved
};

// An open key: an index into the registry's keys; -1 is no key.
struct RegistryKey {
  int index = -1;
};

// Opens the key at `path` (for example u"Software\\Ruvex\\Ruvex") below
// HKEY_CURRENT_USER, creating it when absent.
RegistryResult OpenOrCreateKey(WideView path, RegistryKey& key);
// Copies the value's bytes into `buffer`, which holds `size` bytes; `size`
// becomes the value's length. A value longer than the buffer gives TooLong
// and `size` its length. `type` (optional) receives the stored type.
RegistryResult QueryValue(RegistryKey key, WideView name, uint8_t* buffer, uint32_t& size,
                          uint32_t* type = nullptr);
RegistryResult SetValue(RegistryKey key, WideView name, uint32_t type, const uint8_t* data,
                        uint32_t size);
RegistryResult DeleteValue(RegistryKey key, WideView name);

// Text helpers: a REG_SZ written with its terminating zero, and a text read
// into a buffer of `bufferChars` characters (the zero included). The text
// ends at the first zero; the stored type is not checked.
RegistryResult SetTextValue(RegistryKey key, WideView name, WideView text);
RegistryResult QueryTextValue(RegistryKey key, WideView name, size_t bufferChars, WideText& text);

// Writes the whole registry to its file through the safe writer. A damaged
// file read at start is first kept as FILE.damaged (then FILE.damaged.2,
// ...); when that copy cannot be made the damaged file stays and
// DamagedKept comes back.
RegistryResult FlushRegistry();

// Where the registry file is: the test override, else the device root when
// one was chosen, else the configuration home.
std::string RegistryFilePath();
// Tests: use this file (empty: back to the normal place).
void SetRegistryFile(const std::string& hostPath);
// Tests: forget everything held in memory; the file is read again.
void ResetRegistry();
// Whether the file read at start was damaged (and so not taken).
bool RegistryFileDamaged();
// True once after a damaged file was read, with where it is damaged; the
// caller reports it.
bool TakeRegistryDamage(RegistryParseProblem& problem);

// The file form, for the registry itself, tests and the fuzzer.
struct RegistryValueImage {
  WideText name;  // "" is the key's default value ("@")
  uint32_t type = kRegSz;
  std::vector<uint8_t> data;
};
struct RegistryKeyImage {
  WideText path;  // below HKEY_CURRENT_USER
  std::vector<RegistryValueImage> values;
};
// Reads a registry export text. False, with the line and reason, when the
// text is damaged; `keys` is then empty.
bool ParseRegistryText(std::string_view text, std::vector<RegistryKeyImage>& keys,
                       RegistryParseProblem& problem);
std::string RegistryText(const std::vector<RegistryKeyImage>& keys);

}  // namespace ruvex
