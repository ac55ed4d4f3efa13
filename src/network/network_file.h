// The network file container: a Palm database whose 78-byte header is
// followed by a directory of eight record offsets and the records.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "network/network.h"
#include "platform/wide_text.h"

namespace ruvex {

inline constexpr int kHeaderSize = 78;
inline constexpr int kRecordCount = 8;
inline constexpr int kDirectoryEnd = kHeaderSize + kRecordCount * 8;  // 142
inline constexpr uint32_t kSecondsTo1970Shifted = 2082841200u;

// The whole file, with kPropertiesSize zero bytes after its end.
struct NetworkFile {
  std::vector<uint8_t> bytes;  // size() == fileSize + kPropertiesSize
  int64_t fileSize = -1;
  const uint8_t* data() const { return bytes.data(); }
};

enum HeaderStatus { kNotNetworkFile = 0, kAccepted = 1, kTooOld = 2, kTooNew = 3 };

struct NetworkHeaderInfo {
  WideText title;
  int16_t version = 0;
  WideText dateText;
  WideText encodingName;
  NetworkProperties properties;
  uint32_t date = 0;
  int16_t siteCount = 0;
  int16_t hasGroups = 0;
  WideText shortName;  // the narrow name at offset 4
  std::array<uint32_t, kRecordCount> records{};
  // Set when the header or the fields it reads do not hold together; status
  // is then kNotNetworkFile and `problem` says what is wrong.
  std::string problem;
};

// Reads a device file. Shows "Could not open the file [%s]" / "Could not read
// the file [%s]" on failure; returns nothing without a message when the
// file does not start with "RVex".
// `reported` (optional) tells whether a message was shown.
std::optional<NetworkFile> ReadNetworkFile(WideView path, bool* reported = nullptr);
// The same for a buffer already in memory (tests, fuzzing).
std::optional<NetworkFile> NetworkFileFromBytes(const uint8_t* data, size_t size);

HeaderStatus ParseNetworkHeader(const NetworkFile& file, NetworkHeaderInfo& info);

// Seconds since 1904 (stored one hour ahead) as the user's short date.
WideText NetworkDateText(uint32_t date);
// The calendar date NetworkDateText formats.
struct CalendarDate { int year, month, day; };
CalendarDate NetworkCalendarDate(uint32_t date);

// Big-endian readers over a buffer.
inline uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline int16_t ReadI16(const uint8_t* p) { return int16_t(ReadU16(p)); }
inline uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace ruvex
