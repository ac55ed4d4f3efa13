// Small network fixtures for tests: build a network file from a TOML
// source or from a NetworkSource put together in code, and read the records
// of written bytes.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "network/network_source.h"

namespace ruvex::fixture {

// A two-line network: line "A" (stations North, Centre, South) and line
// "B" (West, Centre, East), changing at Centre; UTF-16 texts.
extern const char* const kTinyToml;

// Reads a TOML source; a fault in it fails the current test and gives an
// empty source.
NetworkSource SourceFromToml(std::string_view toml);
// Builds the network file of a TOML source; a fault in the source or in
// writing fails the current test and gives an empty vector.
std::vector<uint8_t> BuildFixture(std::string_view toml);
// Writes a source; a fault fails the current test and gives an empty vector.
std::vector<uint8_t> WriteOrFail(const NetworkSource& source);

// Builds a TOML source and loads it as the loaded network (`net`), derived
// tables included; false (and a test failure) when building or loading fails.
bool LoadFixture(std::string_view toml);
// Loads written bytes as the loaded network; false (and a test failure)
// when the loader refuses them.
bool LoadBytes(const std::vector<uint8_t>& bytes);

// A source with a title and these stations, nothing else.
NetworkSource MakeSource(std::initializer_list<std::string_view> stations, std::string_view title = "Test");
// Appends a line record whose stations are given by name ("-" = no stop;
// unknown names are added as stations). Its LineNumber is the previous
// record's + 1 unless `lineNumber` is given.
SourceLine& AddLine(NetworkSource& source, std::string_view name, std::initializer_list<std::string_view> stations,
                    int lineNumber = -1);

// Reading written bytes.
struct FileView {
  const std::vector<uint8_t>& bytes;
  uint32_t RecordOffset(int record) const;
  uint32_t RecordSize(int record) const;  // up to the next record (record 7: to the end)
  const uint8_t* Record(int record) const { return bytes.data() + RecordOffset(record); }
  // Offset of line record k inside the file (its 46-byte header).
  uint32_t LineOffset(int k) const;
};

}  // namespace ruvex::fixture
