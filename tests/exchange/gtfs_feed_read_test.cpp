// Reading a feed on several threads, its stop_times.txt cut into pieces,
// against reading it on one: the same feed to the last field and line, the
// same warnings, and for a damaged feed the same message, whatever the line
// ends, blank lines, quoted line breaks and skipped rows around the cuts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "exchange/gtfs_feed.h"
#include "exchange/gtfs_feed_files.h"
#include "gtfs_test_files.h"

namespace ruvex {
namespace {

namespace fs = std::filesystem;
using gtfs_test::TempFolder;
using gtfs_test::WriteText;
using gtfs_test::Clock;

// How the generated stop_times.txt is written.
struct Shape {
  std::string lineEnd = "\n";
  bool finalLineEnd = true;
  bool blankLines = false;     // a blank line after every 13th row
  bool quotedBreaks = false;   // every 7th row's note a quoted text over two lines
  bool interleaved = false;    // the rows of two trips taking turns (sorted on reading)
  // Edits the rows (without line ends) before they are joined.
  std::function<void(std::vector<std::string>&)> edit;
};

// 120 trips of route R and 30 of route X over 20 stops, each row with a
// note: about 3000 rows, 130 KB.
void WriteFeed(const fs::path& folder, const Shape& shape) {
  WriteText(folder / "routes.txt", "route_id,route_short_name,route_type\nR,R,3\nX,X,1\n");
  WriteText(folder / "calendar.txt",
            "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
            "WD,1,1,1,1,1,0,0,20250101,20251231\n");
  std::string stops = "stop_id,stop_name,location_type\nST,Station,1\n";
  for (int s = 0; s < 20; ++s) stops += "S" + std::to_string(s) + ",Stop " + std::to_string(s) + ",0\n";
  WriteText(folder / "stops.txt", stops);
  std::string trips = "route_id,service_id,trip_id\n";
  std::vector<std::string> rows;
  int row = 0;
  for (int t = 0; t < 150; ++t) {
    const std::string trip = "T" + std::to_string(t);
    trips += std::string(t % 5 == 2 ? "X" : "R") + ",WD," + trip + "\n";
    for (int s = 0; s < 20; ++s, ++row) {
      std::string note = "note " + std::to_string(row);
      if (shape.quotedBreaks && row % 7 == 3) note = "\"first line" + shape.lineEnd + "second, \"\"quoted\"\"\"";
      rows.push_back(trip + "," + Clock(6 * 3600 + t * 300 + s * 90) + "," + Clock(6 * 3600 + t * 300 + s * 90 + 30) +
                     ",S" + std::to_string(t % 2 ? 19 - s : s) + "," + std::to_string(s + 1) + "," +
                     std::to_string(s * 410) + "," + note);
    }
  }
  if (shape.interleaved) {
    for (size_t i = 1; i + 20 < rows.size(); i += 40) std::swap(rows[i], rows[i + 20]);
  }
  if (shape.edit) shape.edit(rows);
  WriteText(folder / "trips.txt", trips);
  std::string times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence,shape_dist_traveled,note" + shape.lineEnd;
  for (size_t i = 0; i < rows.size(); ++i) {
    times += rows[i];
    if (i + 1 < rows.size() || shape.finalLineEnd) times += shape.lineEnd;
    if (shape.blankLines && i % 13 == 12) times += shape.lineEnd;
  }
  WriteText(folder / "stop_times.txt", times);
}

struct Loaded {
  bool ok = false;
  GtfsFeed feed;
  std::vector<std::string> warnings;
  std::string error;
};

Loaded Load(const fs::path& folder, const GtfsReadSettings& settings, const GtfsSelection& selection = {}) {
  Loaded l;
  FeedFiles files;
  if (!files.Open(folder.string(), l.error)) return l;
  l.ok = LoadGtfsFeed(files, selection, l.feed, l.warnings, l.error, settings);
  return l;
}

// The parts of two feeds that the reading of stop_times.txt fills, and what
// the rest of the feed has, compared field by field.
void ExpectSameFeed(const Loaded& one, const Loaded& many) {
  ASSERT_EQ(one.ok, many.ok);
  EXPECT_EQ(one.error, many.error);
  EXPECT_EQ(one.warnings, many.warnings);
  ASSERT_EQ(one.feed.stopTimes.size(), many.feed.stopTimes.size());
  for (size_t i = 0; i < one.feed.stopTimes.size(); ++i) {
    const GtfsStopTime& a = one.feed.stopTimes[i];
    const GtfsStopTime& b = many.feed.stopTimes[i];
    ASSERT_TRUE(a.trip == b.trip && a.stop == b.stop && a.sequence == b.sequence && a.arrival == b.arrival &&
                a.departure == b.departure && a.passThrough == b.passThrough && a.distance == b.distance &&
                a.line == b.line)
        << "stop time " << i << ": line " << a.line << " against " << b.line;
  }
  EXPECT_EQ(one.feed.tripFirstStopTime, many.feed.tripFirstStopTime);
  ASSERT_EQ(one.feed.trips.size(), many.feed.trips.size());
  for (size_t k = 0; k < one.feed.trips.size(); ++k) EXPECT_EQ(one.feed.trips[k].id, many.feed.trips[k].id);
  ASSERT_EQ(one.feed.stops.size(), many.feed.stops.size());
  for (size_t k = 0; k < one.feed.stops.size(); ++k) EXPECT_EQ(one.feed.stops[k].id, many.feed.stops[k].id);
}

// Pieces of at least 1 KB, at most 32 of them: a few thousand bytes each
// here, so that the cuts fall among the rows of this feed.
const GtfsReadSettings kOneThread{1, 0};
const GtfsReadSettings kPieces{4, 1024};
// The same with every piece read before the trips are known: their trips
// looked up afterwards, the rows of trips left out dropped then.
const GtfsReadSettings kPiecesBeforeTrips{4, 1024, true};

TEST(GtfsFeedRead, PiecesOnThreadsReadTheFeedAsOneThread) {
  struct Case {
    const char* name;
    Shape shape;
  };
  Shape crlf;
  crlf.lineEnd = "\r\n";
  crlf.finalLineEnd = false;
  Shape blanks;
  blanks.blankLines = true;
  Shape quoted;
  quoted.quotedBreaks = true;
  Shape quotedCrlf = crlf;
  quotedCrlf.quotedBreaks = true;
  quotedCrlf.blankLines = true;
  Shape interleaved;
  interleaved.interleaved = true;
  // A few rows that end in a lone CR, which ends a line as a line feed does:
  // the lines of the pieces after them are not those their line feeds give.
  Shape loneCr;
  loneCr.edit = [](std::vector<std::string>& rows) {
    for (size_t i = 37; i + 1 < rows.size(); i += 500) {
      rows[i] += "\r" + rows[i + 1];
      rows.erase(rows.begin() + long(i) + 1);
    }
  };
  Shape untimed;  // stops between the ends left for interpolation
  untimed.edit = [](std::vector<std::string>& rows) {
    for (size_t i = 1; i < rows.size(); i += 20) {
      for (size_t j = i; j < i + 5; ++j) rows[j] = rows[j].substr(0, rows[j].find(',')) + ",," + rows[j].substr(rows[j].find(",S"));
    }
  };
  const Case cases[] = {{"LF", {}},
                        {"CRLF without a final line end", crlf},
                        {"blank lines", blanks},
                        {"quoted line breaks", quoted},
                        {"quoted CRLF breaks and blank lines", quotedCrlf},
                        {"rows out of order", interleaved},
                        {"lone CR line ends among the line feeds", loneCr},
                        {"untimed stops", untimed}};
  // Route X left out: its rows, among the others, are passed over.
  GtfsSelection withoutX;
  withoutX.excludedRoutes = {"X"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    WriteFeed(temp.path, c.shape);
    const Loaded one = Load(temp.path, kOneThread, withoutX);
    ASSERT_TRUE(one.ok) << one.error;
    EXPECT_EQ(120u * 20u, one.feed.stopTimes.size());
    ExpectSameFeed(one, Load(temp.path, kPieces, withoutX));
    ExpectSameFeed(one, Load(temp.path, kPiecesBeforeTrips, withoutX));
    ExpectSameFeed(one, Load(temp.path, {8, 1}, withoutX));
  }
  // All routes, and route X alone.
  TempFolder temp;
  WriteFeed(temp.path, {});
  const Loaded all = Load(temp.path, kOneThread);
  ASSERT_TRUE(all.ok) << all.error;
  EXPECT_EQ(150u * 20u, all.feed.stopTimes.size());
  ExpectSameFeed(all, Load(temp.path, kPieces));
  ExpectSameFeed(all, Load(temp.path, kPiecesBeforeTrips));
  GtfsSelection onlyX;
  onlyX.routes = {"X"};
  const Loaded one = Load(temp.path, kOneThread, onlyX);
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_EQ(30u * 20u, one.feed.stopTimes.size());
  ExpectSameFeed(one, Load(temp.path, kPieces, onlyX));
  ExpectSameFeed(one, Load(temp.path, kPiecesBeforeTrips, onlyX));
  // The test feeds in the project's data.
  for (const char* feed : {"harbour", "lirr-port-washington"}) {
    SCOPED_TRACE(feed);
    const fs::path folder = fs::path(RUVEX_TEST_DATA) / "gtfs" / feed;
    const Loaded whole = Load(folder, kOneThread);
    ASSERT_TRUE(whole.ok) << whole.error;
    ExpectSameFeed(whole, Load(folder, {4, 64}));
    ExpectSameFeed(whole, Load(folder, {4, 64, true}));
  }
}

// A damaged row anywhere, also in a late piece, also one that only the
// whole table shows (a sequence given twice, an untimed end): the message
// names the file's line, as one thread gives it.
TEST(GtfsFeedRead, DamagedRowsInAnyPieceGiveTheMessageOfOneThread) {
  // Row r of the rows (0-based) stands on line r + 2.
  auto setField = [](size_t row, int field, std::string value) {
    return [=](std::vector<std::string>& rows) {
      std::string& r = rows[row];
      size_t begin = 0;
      for (int f = 0; f < field; ++f) begin = r.find(',', begin) + 1;
      const size_t end = r.find(',', begin);
      r.replace(begin, end == std::string::npos ? std::string::npos : end - begin, value);
    };
  };
  struct Case {
    std::function<void(std::vector<std::string>&)> edit;
    bool quotedBreaks;
    std::string expected;
  };
  const Case cases[] = {
      {setField(2711, 1, "07:6x:00"), false,
       "stop_times.txt line 2713, field arrival_time: \"07:6x:00\" is not a time (HH:MM:SS)"},
      {setField(2711, 1, "07:6x:00"), true,
       "stop_times.txt line "},  // the quoted notes move the line; one thread's message is the reference
      {setField(1500, 3, "S99"), false, "stop_times.txt line 1502, field stop_id: stops.txt has no stop \"S99\""},
      {setField(2999, 3, "ST"), false,
       "stop_times.txt line 3001, field stop_id: the stop \"ST\" is a station (location_type 1)"},
      {setField(1985, 0, "T404"), false, "stop_times.txt line 1987, field trip_id: trips.txt has no trip \"T404\""},
      // Ids are looked up before they are checked: the messages stay those of checking first.
      {setField(1985, 0, ""), false, "stop_times.txt line 1987, field trip_id: the value is missing"},
      {setField(1985, 0, "T9\xE4"), false, "stop_times.txt line 1987, field trip_id: the text is not UTF-8"},
      {setField(1501, 3, " "), false, "stop_times.txt line 1503, field stop_id: the value is missing"},
      {setField(1501, 3, "S\xC3"), false, "stop_times.txt line 1503, field stop_id: the text is not UTF-8"},
      {setField(2205, 4, "5"), false, "stop_times.txt line 2207, field stop_sequence: trip \"T110\" has stop_sequence 5 twice"},
      {setField(2205, 4, "5"), true, "field stop_sequence: trip \"T110\" has stop_sequence 5 twice"},
      {[](std::vector<std::string>& rows) { rows[2399] = "T119,,,S0,20,0,last"; }, false,
       "stop_times.txt line 2401, field arrival_time: the last stop of trip \"T119\" needs a time"},
      {[](std::vector<std::string>& rows) { rows[2900] += ",\"never closed"; }, false,
       "stop_times.txt line 2902: a quoted field is not closed"},
      {[](std::vector<std::string>& rows) {
         rows[1600] = "T80,07:00:00,07:00:00,S1,\"open";
         rows[1650] += ",\"x\"";
       },
       false, "stop_times.txt line 1602: a quoted field is not closed (its quote runs on to line 1652)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TempFolder temp;
    Shape shape;
    shape.quotedBreaks = c.quotedBreaks;
    shape.edit = c.edit;
    WriteFeed(temp.path, shape);
    const Loaded one = Load(temp.path, kOneThread);
    EXPECT_FALSE(one.ok);
    EXPECT_NE(std::string::npos, one.error.find(c.expected)) << one.error;
    for (const GtfsReadSettings& settings : {kPieces, kPiecesBeforeTrips}) {
      const Loaded many = Load(temp.path, settings);
      EXPECT_FALSE(many.ok);
      EXPECT_EQ(one.error, many.error);
    }
  }
  // The rows of a trip that the selection leaves out are passed over
  // unread, also by pieces read before the trips are known: a broken one
  // refuses nothing. (Trip T2 is of route X; its rows are rows 40 to 59.)
  TempFolder temp;
  Shape shape;
  shape.edit = [&](std::vector<std::string>& rows) {
    setField(45, 3, "S99")(rows);
    setField(50, 1, "7 o'clock")(rows);
  };
  WriteFeed(temp.path, shape);
  GtfsSelection withoutX;
  withoutX.excludedRoutes = {"X"};
  const Loaded one = Load(temp.path, kOneThread, withoutX);
  ASSERT_TRUE(one.ok) << one.error;
  ExpectSameFeed(one, Load(temp.path, kPieces, withoutX));
  ExpectSameFeed(one, Load(temp.path, kPiecesBeforeTrips, withoutX));
  EXPECT_FALSE(Load(temp.path, kPiecesBeforeTrips).ok);
}

// stop_times.txt is opened beside the tables before it: when one of those
// is broken as well, its message still comes first, as on one thread.
TEST(GtfsFeedRead, TablesBeforeStopTimesKeepTheirMessagesFirst) {
  struct Case {
    const char* file;
    std::string text;
    std::string stopTimes;  // "" removes the file
    std::string expected;
  };
  const std::string brokenHeader = "trip_id,\"arrival_time\n";
  const Case cases[] = {
      {"stops.txt", "stop_id,stop_name\nS0,\n", "", "stops.txt line 2, field stop_name: the value is missing"},
      {"stops.txt", "stop_id,stop_name\nS0,\n", brokenHeader, "stops.txt line 2, field stop_name: the value is missing"},
      {"trips.txt", "route_id,service_id,trip_id\nQ,WD,T0\n", "",
       "trips.txt line 2, field route_id: routes.txt has no route \"Q\""},
      {"routes.txt", "route_id,route_type\n", brokenHeader,
       "routes.txt line 1: the field route_short_name or route_long_name is missing"},
      {"stops.txt", "stop_id,stop_name\nS0,Zero\n", "", "stop_times.txt: the file is missing from the feed"},
      {"stops.txt", "stop_id,stop_name\nS0,Zero\n", brokenHeader, "stop_times.txt line 1: a quoted field is not closed"},
      {"stops.txt", "stop_id,stop_name\nS0,Zero\n", "trip_id,stop_id,stop_sequence\n",
       "stop_times.txt line 1: the fields arrival_time and departure_time are missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TempFolder temp;
    WriteFeed(temp.path, {});
    WriteText(temp.path / c.file, c.text);
    if (c.stopTimes.empty()) {
      fs::remove(temp.path / "stop_times.txt");
    } else {
      WriteText(temp.path / "stop_times.txt", c.stopTimes);
    }
    // Pieces of one byte at least: even these short files are opened beside the rest.
    for (const GtfsReadSettings& settings : {kOneThread, kPieces, GtfsReadSettings{4, 1}}) {
      const Loaded l = Load(temp.path, settings);
      EXPECT_FALSE(l.ok);
      EXPECT_EQ(c.expected, l.error);
    }
  }
}

// Stops are read beside the tables before them and the tables after
// stop_times.txt beside its opening: the messages and warnings are still
// those of one table after the other. What the tables after warn of counts
// only when stop_times.txt is sound.
TEST(GtfsFeedRead, TablesReadBesideEachOtherKeepTheOrderOfTheirMessages) {
  const std::string badStops = "stop_id,stop_name\nS0,\n";
  const std::string badTrips = "route_id,service_id,trip_id\nQ,WD,T0\n";
  const std::string transfers = "from_stop_id,to_stop_id,transfer_type\nS0,S1,2\nS0,NOWHERE,2\nS1,S2,9\n";
  const std::vector<std::string> transferWarnings = {
      "transfers.txt line 3, field to_stop_id: stops.txt has no stop \"NOWHERE\"; the row is left out",
      "transfers.txt line 4, field transfer_type: \"9\" is not a transfer type; the row is left out"};
  struct Case {
    std::vector<std::pair<const char*, std::string>> files;
    bool sound;
    std::string expected;  // the error; with a sound feed, "" for no warning
  };
  const Case cases[] = {
      {{{"stops.txt", badStops}, {"trips.txt", badTrips}}, false,
       "trips.txt line 2, field route_id: routes.txt has no route \"Q\""},
      {{{"stops.txt", badStops}, {"transfers.txt", transfers}}, false,
       "stops.txt line 2, field stop_name: the value is missing"},
      // A trip's route and service are looked up before they are checked:
      // the messages, and their order against a trip given twice, stay.
      {{{"trips.txt", "route_id,service_id,trip_id\nR,WD,T0\n,WD,T1\n"}}, false,
       "trips.txt line 3, field route_id: the value is missing"},
      {{{"trips.txt", "route_id,service_id,trip_id\nR,WD,T0\nR,,T0\n"}}, false,
       "trips.txt line 3, field service_id: the value is missing"},
      {{{"trips.txt", "route_id,service_id,trip_id\nR,WD,T0\nR,W\xE4,T1\n"}}, false,
       "trips.txt line 3, field service_id: the text is not UTF-8"},
      {{{"trips.txt", "route_id,service_id,trip_id\nR,WD,T0\nQ,WD,T0\n"}}, false,
       "trips.txt line 3, field trip_id: the trip \"T0\" is given twice"},
      {{{"transfers.txt", transfers}}, true, "warnings"},
      {{{"transfers.txt", transfers}, {"feed_info.txt", "feed_publisher_name,feed_start_date\nX,2025\n"}}, true,
       "warnings"},
      {{{"transfers.txt", "from_stop_id,to_stop_id\nS0,\"S1\n"}}, false, "transfers.txt line 2: a quoted field is not closed"},
      {{{"transfers.txt", transfers}, {"stop_times.txt", "trip_id,stop_id\n"}}, false,
       "stop_times.txt line 1: the field stop_sequence is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TempFolder temp;
    WriteFeed(temp.path, {});
    for (const auto& [name, text] : c.files) WriteText(temp.path / name, text);
    const Loaded one = Load(temp.path, kOneThread);
    EXPECT_EQ(c.sound, one.ok) << one.error;
    if (c.sound) {
      std::vector<std::string> expected = transferWarnings;
      if (c.files.size() > 1) expected.push_back("feed_info.txt line 2, field feed_start_date: \"2025\" is not a date; it is left out");
      EXPECT_EQ(expected, one.warnings);
      EXPECT_EQ(1u, one.feed.transfers.size());
    } else {
      EXPECT_EQ(c.expected, one.error);
    }
    for (const GtfsReadSettings& settings : {kPieces, GtfsReadSettings{4, 1}}) {
      const Loaded many = Load(temp.path, settings);
      EXPECT_EQ(one.ok, many.ok);
      EXPECT_EQ(one.error, many.error);
      EXPECT_EQ(one.warnings, many.warnings);
      EXPECT_EQ(one.feed.transfers.size(), many.feed.transfers.size());
    }
  }
}

// A file is read in parts side by side only when it is large: either way the
// bytes are the file's, to the last one.
TEST(GtfsFeedRead, LargeFilesReadInPartsGiveTheirBytes) {
  TempFolder temp;
  std::string text(9 << 20, ' ');
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + (i * 7 + i / 4096) % 26);
  WriteText(temp.path / "big.txt", text);
  WriteText(temp.path / "empty.txt", "");
  FeedFiles files;
  std::string error;
  ASSERT_TRUE(files.Open(temp.path.string(), error)) << error;
  for (unsigned threads : {1u, 3u, 8u}) {
    FileBytes bytes;
    ASSERT_TRUE(files.Read("big.txt", bytes, error, threads)) << error;
    EXPECT_TRUE(bytes.view() == text) << threads << " threads";
    ASSERT_TRUE(files.Read("empty.txt", bytes, error, threads)) << error;
    EXPECT_EQ(0u, bytes.size());
  }
  // What is not a plain file under a table's name is missing, and read at
  // once: a pipe would wait for a writer forever.
  FileBytes bytes;
  ASSERT_EQ(0, ::mkfifo((temp.path / "pipe.txt").c_str(), 0600));
  fs::create_directories(temp.path / "folder.txt");
  for (const char* name : {"none.txt", "pipe.txt", "folder.txt"}) {
    EXPECT_FALSE(files.Has(name)) << name;
    EXPECT_FALSE(files.Read(name, bytes, error)) << name;
    EXPECT_EQ(std::string(name) + ": the file is missing from the feed", error);
    EXPECT_EQ(0u, files.StatedSize(name)) << name;
  }
  EXPECT_EQ(text.size(), files.StatedSize("big.txt"));
}

}  // namespace
}  // namespace ruvex
