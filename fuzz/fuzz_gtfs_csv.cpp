// libFuzzer target: any bytes handed to the feed table reader are read to
// their end or refused with a message, and every field goes through the
// value checks of the feed without harm. The same bytes cut into pieces
// (of a size the first byte picks) and read side by side either join to
// exactly the whole read's records and lines, or say they cannot; without
// a quote in the bytes they cannot fail to join unless the whole read fails.
// The fields, entered as ids into the feed's id index, are found there as a
// plain map finds them; line feeds are counted as a plain count does.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/gtfs_csv.h"
#include "exchange/gtfs_feed.h"
#include "exchange/gtfs_id_index.h"

using namespace ruvex;

namespace {

struct Record {
  std::vector<std::string> fields;
  int64_t line;
  bool operator==(const Record&) const = default;
};

// With `guessLines`, the pieces count their lines from the line feeds
// before them, as the feed's reading does, and the offsets correct that.
void CheckPieces(std::string_view bytes, const std::vector<Record>& whole, bool wholeSound, bool guessLines) {
  CsvReader reader("fuzz.txt", bytes);
  std::string error;
  if (!reader.ReadHeader(error)) return;
  const size_t pieceBytes = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 64;
  const std::vector<size_t> starts = CsvPieceStarts(reader, pieceBytes, 16);
  std::vector<int64_t> firstLines(starts.size());
  for (size_t k = 0; k < starts.size(); ++k)
    firstLines[k] = reader.nextLine() + int64_t(CountLineFeeds(bytes.substr(starts[0], starts[k] - starts[0])));
  std::vector<std::vector<Record>> pieces(starts.size());
  std::vector<int64_t> offsets;
  const bool joined = ReadCsvPieces(
      reader, starts, 3,
      [&](size_t k, CsvReader& piece) {
        std::vector<std::string_view> fields;
        std::string pieceError;
        while (piece.Next(fields, pieceError)) {
          pieces[k].push_back({std::vector<std::string>(fields.begin(), fields.end()), piece.line()});
        }
        return pieceError.empty();
      },
      offsets, guessLines ? &firstLines : nullptr);
  if (!joined) {
    if (wholeSound && bytes.find('"') == std::string_view::npos) std::abort();
    return;
  }
  if (!wholeSound) std::abort();
  std::vector<Record> joinedRecords;
  for (size_t k = 0; k < pieces.size(); ++k) {
    for (Record& r : pieces[k]) {
      r.line += offsets[k];
      joinedRecords.push_back(std::move(r));
    }
  }
  if (joinedRecords != whole) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CsvReader reader("fuzz.txt", bytes);
  std::string error;
  if (!reader.ReadHeader(error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (CountLineFeeds(bytes) != size_t(std::count(bytes.begin(), bytes.end(), '\n'))) std::abort();
  std::vector<std::string_view> fields;
  std::vector<Record> whole;
  GtfsIdIndex index;
  std::map<std::string, int, std::less<>> plain;
  int64_t previous = 1;
  while (reader.Next(fields, error)) {
    if (reader.line() <= previous || fields.size() < reader.header().size()) std::abort();
    previous = reader.line();
    for (std::string_view f : fields) {
      // A view into the bytes ends within them.
      const char* begin = bytes.data();
      if (f.data() >= begin && f.data() <= begin + size && f.data() + f.size() > begin + size) std::abort();
      int day;
      int32_t seconds;
      ParseFeedDate(f, day);
      ParseFeedTime(f, seconds);
      IsValidUtf8(f);
      const int value = int(plain.size());
      if (index.emplace(f, value).second != plain.emplace(std::string(f), value).second) std::abort();
    }
    whole.push_back({std::vector<std::string>(fields.begin(), fields.end()), reader.line()});
  }
  for (const auto& [id, value] : plain) {
    const GtfsIdIndex::Entry* e = index.find(id);
    if (!e || e->second != value || e->first != id) std::abort();
  }
  for (size_t at = 0; at + 1 < size && at < 64; ++at) {  // pieces of the bytes, mostly not ids
    const std::string_view piece = bytes.substr(at, 1 + at % 12);
    if ((index.find(piece) != nullptr) != (plain.find(piece) != plain.end())) std::abort();
  }
  CheckPieces(bytes, whole, error.empty(), false);
  CheckPieces(bytes, whole, error.empty(), true);
  return 0;
}
