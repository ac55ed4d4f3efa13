// Network fixtures for tests.
#include "fixture.h"

#include <gtest/gtest.h>

#include "network/network.h"
#include "network/network_file.h"
#include "network/network_loader.h"
#include "network/network_source_toml.h"
#include "network/network_writer.h"

namespace ruvex::fixture {

// Centre is the second station of both lines and the one name they share. "A" leaves out the wait
// that "B" gives, so a line is read in both forms.
const char* const kTinyToml = R"(
[network]
title = "Tiny"
date = 2024-01-15

[[line]]
name = "A"
ride = "1m"
stations = ["North", "Centre", "South"]

[[line]]
name = "B"
ride = "2m"
wait = "1m"
stations = ["West", "Centre", "East"]
)";

NetworkSource SourceFromToml(std::string_view toml) {
  NetworkSource source;
  std::string error;
  if (!ReadNetworkSource(toml, "fixture.toml", source, error)) {
    ADD_FAILURE() << "fixture source refused: " << error;
    // A new source is returned because the refused one may be partly filled.
    return NetworkSource{};
  }
  return source;
}

std::vector<uint8_t> WriteOrFail(const NetworkSource& source) {
  std::string error;
  std::vector<uint8_t> bytes = WriteNetworkFile(source, &error);
  if (bytes.empty()) ADD_FAILURE() << "fixture not written: " << error;
  return bytes;
}

std::vector<uint8_t> BuildFixture(std::string_view toml) {
  NetworkSource source;
  std::string error;
  if (!ReadNetworkSource(toml, "fixture.toml", source, error)) {
    ADD_FAILURE() << "fixture source refused: " << error;
    return {};
  }
  return WriteOrFail(source);
}

bool LoadBytes(const std::vector<uint8_t>& bytes) {
  std::optional<NetworkFile> file = NetworkFileFromBytes(bytes.data(), bytes.size());
  if (!file) {
    ADD_FAILURE() << "fixture is not a network file";
    return false;
  }
  if (!LoadNetworkBytes(*file, u"\\fixture.pdb").ok()) {
    ADD_FAILURE() << "fixture not loaded: " << LastLoadProblem();
    return false;
  }
  BuildDerivedTables();
  return true;
}

bool LoadFixture(std::string_view toml) {
  std::vector<uint8_t> bytes = BuildFixture(toml);
  // An empty vector has been reported already, so the load is skipped and one fault gives one
  // failure.
  return !bytes.empty() && LoadBytes(bytes);
}

NetworkSource MakeSource(std::initializer_list<std::string_view> stations, std::string_view title) {
  NetworkSource source;
  source.title = FromUtf8(title);
  source.shortName = std::string(title);
  for (std::string_view s : stations) AddSourceStation(source, FromUtf8(s));
  return source;
}

SourceLine& AddLine(NetworkSource& source, std::string_view name, std::initializer_list<std::string_view> stations,
                    int lineNumber) {
  SourceLine line;
  line.name = FromUtf8(name);
  if (lineNumber >= 0) {
    line.lineNumber = uint8_t(lineNumber);
  } else if (!source.lines.empty()) {
    line.lineNumber = uint8_t(source.lines.back().lineNumber + 1);
  }
  for (std::string_view s : stations) {
    line.stations.push_back(s == "-" ? kNoStop : int16_t(AddSourceStation(source, FromUtf8(s))));
  }
  source.lines.push_back(std::move(line));
  // The reference points into the source's own list, so take it anew after adding another line.
  return source.lines.back();
}

uint32_t FileView::RecordOffset(int record) const { return ReadU32(bytes.data() + kHeaderSize + 8 * record); }

uint32_t FileView::RecordSize(int record) const {
  // A size is the distance to the next offset, so records must lie in the file in order of number:
  // offsets 200 and 260 give 60.
  uint32_t end = record + 1 < kRecordCount ? RecordOffset(record + 1) : uint32_t(bytes.size());
  return end - RecordOffset(record);
}

uint32_t FileView::LineOffset(int k) const {
  uint32_t at = RecordOffset(4) + 2;
  for (int i = 0; i < k; ++i) at += uint32_t(kLineHeaderSize) + 2u * bytes[at + 38];
  return at;
}

}  // namespace ruvex::fixture
