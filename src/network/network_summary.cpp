// Summary texts of a loaded network.
#include "network/network_summary.h"

#include <cstdio>

#include "network/network_text.h"

namespace ruvex {
namespace {

WideText Number(long value, const char* format = "%ld") {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return FromUtf8(buffer);
}

const char16_t* YesNo(bool yes) { return yes ? u"Yes" : u"No"; }

}  // namespace

WideText BuildNetworkInfo(const Network& n, bool hasGroups) {
  WideText info;
  info += u"\r\n\r\nLines: " + Number(n.properties.announcedLines());
  info += u"\r\nStations: " + Number(n.properties.announcedStations());
  info += u"\r\nSites: " + Number(n.siteCount);
  info += u"\r\nConnections: " + Number(n.connectionCount);
  info += u"\r\nUpdated: " + n.dateText;
  info += u"\r\nVersion: " + Number(uint16_t(n.version), "%lx");
  info += u"\r\nType: " + n.encodingName;
  info += u"\r\nColour: ";
  info += YesNo(n.properties.colours() == 1);
  info += u"\r\nGroups: ";
  info += YesNo(hasGroups);
  info += u"\r\nGps: ";
  info += YesNo(n.properties.gps() == 1);
  info += u"\r\nName: " + n.shortName;
  return info;
}

WideText BuildNetworkDescription(const Network& n) {
  const uint8_t* start = n.properties.bytes.data() + 36;
  WideText raw = DecodeNetworkText(start, start + 2000, TextEncoding{n.textsAreUtf16, false});
  WideText out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == 10 || raw[i] == 31) {
      if (i != 0) out += u"\r\n";
    } else {
      out += raw[i];
    }
  }
  return out;
}

}  // namespace ruvex
