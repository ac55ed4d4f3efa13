// libFuzzer target: any bytes handed to the feed table reader are read to
// their end or refused with a message, and every field goes through the
// value checks of the feed without harm.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "exchange/gtfs_csv.h"
#include "exchange/gtfs_feed.h"

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CsvReader reader("fuzz.txt", bytes);
  std::string error;
  if (!reader.ReadHeader(error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  std::vector<std::string_view> fields;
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
    }
  }
  return 0;
}
