// Summary texts of a loaded network.
#include "network/network_summary.h"

#include <charconv>

#include "network/network_file.h"
#include "network/network_text.h"

namespace ruvex {
namespace {

// Appends the number in decimal (or in hexadecimal, lowercase) to `out`;
// digits need no conversion, so no formatter is made for them.
void AppendNumber(WideText& out, long value, int base = 10) {
  // Large enough for a 64-bit long in either base: at most 19 decimal digits and a sign, so the
  // conversion result needs no check.
  char buffer[24];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value, base);
  out.append(buffer, written.ptr);
}

const char16_t* YesNo(bool yes) { return yes ? u"Yes" : u"No"; }

}  // namespace

WideText NetworkInfoText(const Network& n) {
  const WideText date = NetworkDateText(n.networkDate), name = ShortNameText(n.shortName);
  WideText info;
  info.reserve(160 + date.size() + n.encodingName.size() + name.size());
  info += u"\r\n\r\nLines: ";
  // Lines and stations are the figures the properties announce; sites and connections below are
  // the counts ValidateNetwork stores.
  AppendNumber(info, n.properties.announcedLines());
  info += u"\r\nStations: ";
  AppendNumber(info, n.properties.announcedStations());
  info += u"\r\nSites: ";
  AppendNumber(info, n.siteCount);
  info += u"\r\nConnections: ";
  AppendNumber(info, n.connectionCount);
  info += u"\r\nUpdated: ";
  info += date;
  info += u"\r\nVersion: ";
  // The cast keeps 16 bits, so 0x8001 prints as "8001" without a minus sign; 0x0102 prints as
  // "102", unpadded.
  AppendNumber(info, uint16_t(n.version), 16);
  info += u"\r\nType: ";
  info += n.encodingName;
  info += u"\r\nColour: ";
  info += YesNo(n.properties.colours() == 1);
  info += u"\r\nGroups: ";
  info += YesNo(n.hasGroups);
  info += u"\r\nGps: ";
  info += YesNo(n.properties.gps() == 1);
  info += u"\r\nName: ";
  info += name;
  return info;
}

WideText NetworkAboutText(const Network& n) { return n.networkDescription + NetworkInfoText(n); }

WideText BuildNetworkDescription(const Network& n) {
  // CheckDescription measures these same 2000 bytes, so a validated network has its terminator
  // inside them.
  const uint8_t* start = n.properties.bytes.data() + 36;
  WideText raw = DecodeNetworkText(start, start + 2000, TextEncoding{n.textsAreUtf16, false});
  WideText out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == 10 || raw[i] == 31) {
      // A break in the first unit is dropped, and only there: 10, 10, 'A' gives "\r\nA". Later
      // breaks are each kept, so two in a row leave an empty line.
      if (i != 0) out += u"\r\n";
    } else {
      out += raw[i];
    }
  }
  return out;
}

}  // namespace ruvex
