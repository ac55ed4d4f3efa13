// Reading a network file and its container header.
#include "network/network_file.h"

#include <chrono>
#include <cstring>

#include "network/network_text.h"
#include "platform/file_store.h"
#include "platform/text_services.h"

namespace ruvex {
namespace {

bool HasMagic(const uint8_t* data, int64_t size) { return size >= 4 && std::memcmp(data, "RVex", 4) == 0; }

// The bytes of a narrow field up to its first 0 byte.
std::string NarrowField(const uint8_t* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

bool ReadNetworkFileInto(WideView path, NetworkFile& file, LoadStatus& status) {
  status = LoadStatus{};
  switch (ReadDeviceFile(path, file.bytes, kPropertiesSize, kMaxNetworkFileBytes)) {
    case FileResult::NotRegular:
      status = {LoadResult::kNotNetworkFile, "not a regular file", {}};
      return false;
    case FileResult::TooLarge:
      status = {LoadResult::kNotNetworkFile,
                "larger than any network file (at most " + std::to_string(kMaxNetworkFileBytes) + " bytes)", {}};
      return false;
    case FileResult::CannotOpen:
      status = {LoadResult::kUnreadable, "the file could not be opened", u"Could not open the file [%s]"};
      return false;
    case FileResult::CannotRead:
      status = {LoadResult::kUnreadable, "the file could not be read", u"Could not read the file [%s]"};
      return false;
    case FileResult::Ok:
      break;
  }
  file.fileSize = int64_t(file.bytes.size()) - kPropertiesSize;
  if (!HasMagic(file.data(), file.fileSize)) {
    status = {LoadResult::kNotNetworkFile, "not a network file", {}};
    return false;
  }
  return true;
}

std::optional<NetworkFile> ReadNetworkFile(WideView path, LoadStatus& status) {
  NetworkFile file;
  if (!ReadNetworkFileInto(path, file, status)) return std::nullopt;
  return file;
}

std::optional<NetworkFile> NetworkFileFromBytes(const uint8_t* data, size_t size) {
  if (!HasMagic(data, int64_t(size))) return std::nullopt;
  NetworkFile file;
  file.bytes.resize(size + kPropertiesSize);
  std::memcpy(file.bytes.data(), data, size);
  std::memset(file.bytes.data() + size, 0, kPropertiesSize);
  file.fileSize = int64_t(size);
  return file;
}

HeaderStatus ParseNetworkHeader(const NetworkFile& file, NetworkHeaderInfo& info) {
  info.encodingName.clear();
  info.problem.clear();
  const uint8_t* d = file.data();
  const int64_t size = file.fileSize;
  if (!HasMagic(d, size)) return kNotNetworkFile;
  // The spare bytes after the file make the 28-byte name readable even in a
  // short file; the version must be inside the file itself. The name is
  // the title of a file that is not accepted; an accepted file's title is
  // its first text, so its name needs no code page until it is shown.
  info.shortName = NarrowField(d + 4, 28);
  auto notAccepted = [&](HeaderStatus status) {
    info.title = ShortNameText(info.shortName);
    return status;
  };
  auto refuse = [&](const char* what) {
    info.problem = what;
    return notAccepted(kNotNetworkFile);
  };
  if (size < 36) return refuse("the file header is cut short");
  info.version = ReadI16(d + 34);
  if (info.version < 0x4200) return notAccepted(kTooOld);
  if (info.version >= 0x5000) return notAccepted(kTooNew);
  if (size < kDirectoryEnd) return refuse("the record directory is cut short");
  uint32_t date = ReadU32(d + 36);
  for (int i = 0; i < kRecordCount; ++i) info.records[i] = ReadU32(d + kHeaderSize + 8 * i);
  for (int i = 0; i < 7; ++i)
    if (info.records[i] < kDirectoryEnd || info.records[i] > uint64_t(size))
      return refuse(i == 0 ? "record 0 (texts) starts outside the file"
                    : i == 1 ? "record 1 (properties) starts outside the file"
                    : i == 2 ? "record 2 (connections) starts outside the file"
                    : i == 3 ? "record 3 (connection stations) starts outside the file"
                    : i == 4 ? "record 4 (lines) starts outside the file"
                    : i == 5 ? "record 5 (stations) starts outside the file"
                             : "record 6 (places of interest) starts outside the file");
  const uint32_t poolStart = info.records[0], poolEnd = info.records[1];
  if (poolEnd <= poolStart) return refuse("record 0 (texts) is empty or ends before it starts");
  if (uint64_t(info.records[1]) + kPropertiesSize > uint64_t(size))
    return refuse("record 1 (properties) is cut short");
  if (uint64_t(info.records[4]) + 2 > uint64_t(size)) return refuse("record 4 (lines) is cut short");
  if (uint64_t(info.records[6]) + 2 > uint64_t(size))
    return refuse("record 6 (places of interest) is cut short");

  uint16_t lineCount = ReadU16(d + info.records[4]);
  info.hasGroups = 0;
  if (lineCount > 0) {
    if (uint64_t(info.records[4]) + 2 + kLineHeaderSize > uint64_t(size))
      return refuse("record 4 (lines) is cut short");
    info.hasGroups = ReadU16(d + info.records[4] + 2 + 8) != 0 ? 1 : 0;
  }
  std::memcpy(info.properties.bytes.data(), d + info.records[1], kPropertiesSize);
  info.encodingName = EncodingName(info.properties.charsetIndex());
  // The encoding decision applies to this call only; the loaded network's
  // own flags are not touched.
  TextEncoding enc;
  enc.utf16 = info.properties.encodingMarker() == 'U';
  size_t titleBytes = 0;
  if (!MeasureNetworkText(d + poolStart, d + poolEnd, TextEncoding{enc.utf16, false}, titleBytes))
    return refuse("the network title has no end");
  info.title = DecodeNetworkText(d + poolStart, d + poolEnd, enc);
  info.siteCount = ReadI16(d + info.records[6]);
  if (info.properties.dateOverride() != 0) date = info.properties.dateOverride();
  info.date = date;
  return kAccepted;
}

WideText ShortNameText(const std::string& shortName) { return AnsiToWide(shortName.data(), shortName.size()); }

WideText HeaderDateText(const NetworkHeaderInfo& info) {
  if (info.version < 0x4200) return u"TOO OLD ";
  if (info.version >= 0x5000) return u"TOO NEW ";
  return NetworkDateText(info.date);
}

CalendarDate NetworkCalendarDate(uint32_t date) {
  // The stored time runs one hour ahead; no time zone. A 32-bit date ends in
  // 2040, so the calendar's only century year is 2000, a leap year by every
  // rule.
  using namespace std::chrono;
  int64_t seconds = int64_t(date) - int64_t(kSecondsTo1970Shifted);
  if (seconds < 0) seconds = 0;
  const year_month_day day{sys_days(days(seconds / 86400))};
  return CalendarDate{int(day.year()), int(unsigned(day.month())), int(unsigned(day.day()))};
}

WideText NetworkDateText(uint32_t date) {
  CalendarDate c = NetworkCalendarDate(date);
  return ShortDateText(c.year, c.month, c.day);
}

}  // namespace ruvex
