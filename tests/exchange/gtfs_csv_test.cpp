// The feed table reader: quoting, byte-order mark, line ends, line numbers
// in messages, odd bytes; and the date, time and UTF-8 checks of the feed.
#include "exchange/gtfs_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "exchange/gtfs_feed.h"

namespace ruvex {
namespace {

struct Parsed {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<int64_t> lines;
  std::string error;
};

Parsed Parse(std::string_view bytes) {
  Parsed p;
  CsvReader reader("t.txt", bytes);
  if (!reader.ReadHeader(p.error)) return p;
  p.header = reader.header();
  std::vector<std::string_view> fields;
  while (reader.Next(fields, p.error)) {
    p.rows.emplace_back(fields.begin(), fields.end());
    p.lines.push_back(reader.line());
  }
  return p;
}

// The same tables read one byte at a time, the plain way: the reader's
// fields, line numbers and messages must be these, whatever the bytes.
Parsed ReferenceParse(std::string_view bytes) {
  Parsed p;
  size_t pos = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  int64_t line = 1;
  auto fail = [&](std::string message) {
    p.error = "t.txt line " + message;
    return false;
  };
  auto record = [&](std::vector<std::string>& fields, int64_t& start) {
    fields.clear();
    while (pos < bytes.size() && (bytes[pos] == '\n' || bytes[pos] == '\r')) {
      if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
      ++pos;
      ++line;
    }
    if (pos >= bytes.size()) return false;
    start = line;
    std::string field;
    bool quoted = false;
    auto push = [&] { fields.push_back(quoted ? field : std::string(TrimAscii(field))); };
    while (true) {
      if (pos >= bytes.size()) return push(), true;
      char c = bytes[pos];
      if (c == '"' && !quoted && TrimAscii(field).empty()) {
        field.clear();
        quoted = true;
        const int64_t quoteLine = line;
        for (++pos;; ++pos) {
          if (pos >= bytes.size()) return fail(std::to_string(start) + ": a quoted field is not closed");
          if (bytes[pos] == '"' && pos + 1 < bytes.size() && bytes[pos + 1] == '"') {
            field.push_back('"');
            ++pos;
            continue;
          }
          if (bytes[pos] == '"') break;
          if (bytes[pos] == '\n' || (bytes[pos] == '\r' && !(pos + 1 < bytes.size() && bytes[pos + 1] == '\n'))) ++line;
          field.push_back(bytes[pos]);
        }
        ++pos;
        size_t at = pos;
        while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t')) ++at;
        if (line != quoteLine && at < bytes.size() && bytes[at] != ',' && bytes[at] != '\n' && bytes[at] != '\r')
          return fail(std::to_string(quoteLine) + ": a quoted field is not closed (its quote runs on to line " +
                      std::to_string(line) + ")");
        continue;
      }
      ++pos;
      if (c == ',') {
        push();
        field.clear();
        quoted = false;
      } else if (c == '\n' || c == '\r') {
        push();
        if (c == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
        ++line;
        return true;
      } else {
        field.push_back(c);
      }
    }
  };
  std::vector<std::string> fields;
  int64_t start = 0;
  if (!record(fields, start)) {
    if (p.error.empty()) p.error = "t.txt: the file is empty; it needs a header line";
    return p;
  }
  for (std::string& name : fields) {
    std::string trimmed(TrimAscii(name));
    if (trimmed.rfind("\xEF\xBB\xBF", 0) == 0) trimmed.erase(0, 3);
    p.header.push_back(trimmed);
  }
  while (record(fields, start)) {
    if (fields.size() < p.header.size()) fields.resize(p.header.size());
    p.rows.push_back(fields);
    p.lines.push_back(start);
  }
  return p;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(GtfsCsv, ReadsQuotingLineEndsAndByteOrderMark) {
  struct Case {
    const char* name;
    std::string bytes;
    Rows rows;
    std::vector<int64_t> lines;
  };
  const Case cases[] = {
      {"plain LF", "a,b\n1,2\n3,4\n", {{"1", "2"}, {"3", "4"}}, {2, 3}},
      {"CRLF, no final line end", "a,b\r\n1,2\r\n3,4", {{"1", "2"}, {"3", "4"}}, {2, 3}},
      {"lone CR", "a,b\r1,2\r3,4\r", {{"1", "2"}, {"3", "4"}}, {2, 3}},
      {"byte-order mark", "\xEF\xBB\xBF" "a,b\n1,2\n", {{"1", "2"}}, {2}},
      {"quotes, doubled quotes, separators inside", "a,b\n\"x, y\",\"say \"\"hi\"\"\"\n", {{"x, y", "say \"hi\""}}, {2}},
      {"line break inside quotes counts lines", "a,b\n\"one\r\ntwo\",2\n3,4\n", {{"one\r\ntwo", "2"}, {"3", "4"}}, {2, 4}},
      {"blank lines skipped", "a,b\n\n1,2\r\n\r\n3,4\n\n", {{"1", "2"}, {"3", "4"}}, {3, 5}},
      {"blanks around values trimmed, kept inside quotes", "a,b\n 1 , \" 2 \"\n", {{"1", " 2 "}}, {2}},
      {"short rows filled, empty fields kept", "a,b,c\n1\n,,\n", {{"1", "", ""}, {"", "", ""}}, {2, 3}},
      {"text after a closing quote kept", "a\n\"ab\"c\n", {{"abc"}}, {2}},
      {"several put-together fields in one record", "a,b,c,d\n\"x\"\"1\",\"y\"z ,plain,\"p\"\"q\"\n",
       {{"x\"1", "yz ", "plain", "p\"q"}}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = Parse(c.bytes);
    EXPECT_EQ("", p.error);
    EXPECT_EQ(c.rows, p.rows);
    EXPECT_EQ(c.lines, p.lines);
  }
  Parsed p = Parse("\xEF\xBB\xBF stop_id , \"stop_name\"\n");
  EXPECT_EQ((std::vector<std::string>{"stop_id", "stop_name"}), p.header);
}

TEST(GtfsCsv, BrokenTablesNameFileAndLine) {
  Parsed p = Parse("a,b\n1,2\n3,\"open\n4,5\n");
  EXPECT_EQ(1u, p.rows.size());
  EXPECT_EQ("t.txt line 3: a quoted field is not closed", p.error);
  // A quote that a later one seems to close would swallow the records
  // between: it is reported where it opens.
  p = Parse("a,b\n1,\"open\n3,4\n5,\"x\"\n6,7\n");
  EXPECT_TRUE(p.rows.empty());
  EXPECT_EQ("t.txt line 2: a quoted field is not closed (its quote runs on to line 4)", p.error);

  p = Parse("");
  EXPECT_EQ("t.txt: the file is empty; it needs a header line", p.error);
  p = Parse("\xEF\xBB\xBF\r\n\r\n");
  EXPECT_EQ("t.txt: the file is empty; it needs a header line", p.error);

  CsvReader reader("stops.txt", "stop_id\nX\n");
  std::string error;
  std::vector<std::string_view> fields;
  ASSERT_TRUE(reader.ReadHeader(error));
  ASSERT_TRUE(reader.Next(fields, error));
  EXPECT_EQ("stops.txt line 2, field stop_id: ", reader.Where("stop_id"));
}

// Whatever the bytes, the reader ends, never reads outside them, keeps its
// line numbers in order, and reads what the plain byte-at-a-time reader
// reads: the same fields (views into the bytes or into its own storage,
// several such in one record), lines and messages.
TEST(GtfsCsv, SurvivesOddBytesAndReadsAsThePlainReader) {
  std::mt19937 random(7);
  static const char kAlphabet[] = "\",\r\n\xEF\xBB\xBF a\x00\xFF\t\v";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 200, ' ');
    for (char& c : bytes) c = random() % 4 ? alphabet[random() % alphabet.size()] : char(random() % 256);
    std::string copy = bytes;  // a separate block, so that reading past its end would show under ASan
    CsvReader reader("t.txt", std::string_view(copy.data(), copy.size()));
    std::string error;
    if (!reader.ReadHeader(error)) {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(ReferenceParse(bytes).error, error);
      continue;
    }
    std::vector<std::string_view> fields;
    int64_t previous = 1;  // the header's line
    size_t records = 0;
    while (reader.Next(fields, error)) {
      EXPECT_GT(reader.line(), previous);
      EXPECT_GE(fields.size(), reader.header().size());
      previous = reader.line();
      ASSERT_LT(++records, bytes.size() + 2);
    }
    Parsed fast = Parse(bytes), plain = ReferenceParse(bytes);
    ASSERT_EQ(plain.header, fast.header) << round;
    ASSERT_EQ(plain.rows, fast.rows) << round;
    ASSERT_EQ(plain.lines, fast.lines) << round;
    ASSERT_EQ(plain.error, fast.error) << round;
  }
}

// The records read in pieces of about `pieceBytes` side by side and joined
// with their lines made the file's; false when the pieces say they do not
// stand for a whole read.
bool ParseInPieces(std::string_view bytes, size_t pieceBytes, unsigned threads, Parsed& p) {
  CsvReader reader("t.txt", bytes);
  if (!reader.ReadHeader(p.error)) return false;
  p.header = reader.header();
  const std::vector<size_t> starts = CsvPieceStarts(reader, pieceBytes, 64);
  std::vector<Parsed> pieces(starts.size());
  std::vector<int64_t> offsets;
  const bool joined = ReadCsvPieces(
      reader, starts, threads,
      [&](size_t k, CsvReader& piece) {
        std::vector<std::string_view> fields;
        std::string error;
        while (piece.Next(fields, error)) {
          pieces[k].rows.emplace_back(fields.begin(), fields.end());
          pieces[k].lines.push_back(piece.line());
        }
        return error.empty();
      },
      offsets);
  if (!joined) return false;
  for (size_t k = 0; k < pieces.size(); ++k) {
    p.rows.insert(p.rows.end(), pieces[k].rows.begin(), pieces[k].rows.end());
    for (int64_t line : pieces[k].lines) p.lines.push_back(line + offsets[k]);
  }
  return true;
}

// Pieces cut after nearly every line feed (a piece of one byte) up to a few
// lines: joined, they give the whole read's records and lines; where a cut
// falls inside a quoted field, or a piece holds a broken record, they say
// so instead, and the whole read gives the message.
TEST(GtfsCsv, PiecesJoinToTheWholeReadOrSaySoWhenTheyCannot) {
  struct Case {
    const char* name;
    std::string bytes;
    bool joinAtEveryLine;  // whether pieces of one byte join
  };
  const Case cases[] = {
      {"plain LF", "a,b\n1,2\n3,4\n5,6\n", true},
      {"CRLF, no final line end", "a,b\r\n1,2\r\n3,4\r\n5,6", true},
      {"byte-order mark and CRLF", "\xEF\xBB\xBF" "a,b\r\n1,2\r\n3,4\r\n", true},
      {"lone CR: no line feed to cut after", "a,b\r1,2\r3,4\r", true},
      {"LF and lone CR mixed", "a,b\n1,2\r3,4\n5,6\r7,8\n", true},
      {"blank lines where the cuts fall", "a,b\n\n1,2\n\n\r\n3,4\n\n\n5,6\n\n", true},
      {"quoted fields on one line", "a,b\n\"x, y\",\"say \"\"hi\"\"\"\n\"p\"q,2\n3,4\n", true},
      {"a quoted line break over a cut", "a,b\n1,2\n\"one\ntwo\",3\n4,5\n", false},
      {"a quoted CRLF over a cut", "a,b\r\n1,2\r\n\"one\r\ntwo\r\n\",3\r\n4,5\r\n", false},
      {"a broken record in a later piece", "a,b\n1,2\n3,4\n5,\"open\n6,7\n", false},
      {"a quote run on across cuts", "a,b\n1,\"open\n3,4\n5,\"x\"\n6,7\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed whole = Parse(c.bytes);
    for (size_t pieceBytes = 1; pieceBytes <= 24; ++pieceBytes) {
      for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(pieceBytes) + " bytes, " + std::to_string(threads) + " threads");
        Parsed pieces;
        const bool joined = ParseInPieces(c.bytes, pieceBytes, threads, pieces);
        if (pieceBytes == 1) {
          EXPECT_EQ(c.joinAtEveryLine, joined);
        }
        if (!joined) continue;
        EXPECT_EQ("", whole.error);
        EXPECT_EQ(whole.rows, pieces.rows);
        EXPECT_EQ(whole.lines, pieces.lines);
      }
    }
  }
  // A piece reads no further than its end, even where a quote opened in it
  // is closed (or not) far beyond: every piece stays within its own bytes.
  {
    const std::string bytes = "a,b\n1,\"open\n" + std::string(100000, 'x') + "\n\"\n";
    CsvReader reader("t.txt", bytes);
    std::string error;
    ASSERT_TRUE(reader.ReadHeader(error));
    CsvReader piece = reader.Piece(reader.position(), 20, reader.nextLine());
    std::vector<std::string_view> fields;
    EXPECT_FALSE(piece.Next(fields, error));
    EXPECT_FALSE(error.empty());
    EXPECT_LE(piece.position(), 20u);
  }
  // Where the pieces start: after line feeds, none in the header, at most
  // as many as asked, spread over the whole file when that is larger.
  std::string bytes = "a,b\n";
  for (int i = 0; i < 1000; ++i) bytes += std::to_string(i) + ",x\n";
  CsvReader reader("t.txt", bytes);
  std::string error;
  ASSERT_TRUE(reader.ReadHeader(error));
  for (size_t pieceBytes : {size_t(1), size_t(100), size_t(5000), size_t(1) << 20}) {
    const std::vector<size_t> starts = CsvPieceStarts(reader, pieceBytes, 8);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(4u, starts[0]);
    EXPECT_LE(starts.size(), 8u);
    EXPECT_EQ(pieceBytes <= 1000 ? 8u : pieceBytes == 5000 ? 2u : 1u, starts.size()) << pieceBytes;
    for (size_t k = 1; k < starts.size(); ++k) {
      EXPECT_LT(starts[k - 1], starts[k]);
      EXPECT_EQ('\n', bytes[starts[k] - 1]);
    }
  }
}

// Odd bytes cut into pieces: joined, they read exactly as the whole file;
// a file without quotes that reads whole without a fault always joins.
TEST(GtfsCsv, PiecesOfOddBytesReadAsTheWholeFile) {
  std::mt19937 random(11);
  static const char kAlphabet[] = "\",\r\n\n\n\xEF\xBB\xBF a\x00\xFF\t";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  int joinedWithQuotes = 0, refusedWithQuotes = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 300, ' ');
    for (char& c : bytes) c = random() % 4 ? alphabet[random() % alphabet.size()] : char(random() % 256);
    if (round % 2) bytes.erase(std::remove(bytes.begin(), bytes.end(), '"'), bytes.end());
    const Parsed whole = Parse(bytes);
    const size_t pieceBytes = 1 + random() % 40;
    Parsed pieces;
    const bool joined = ParseInPieces(bytes, pieceBytes, 1 + random() % 4, pieces);
    const bool quotes = bytes.find('"') != std::string::npos;
    if (joined) {
      ASSERT_EQ("", whole.error) << round;
      ASSERT_EQ(whole.rows, pieces.rows) << round;
      ASSERT_EQ(whole.lines, pieces.lines) << round;
    } else if (!quotes) {
      ASSERT_FALSE(whole.error.empty()) << round;  // only a broken file keeps pieces without quotes apart
    }
    if (quotes) (joined ? joinedWithQuotes : refusedWithQuotes)++;
  }
  // Both outcomes came up, so both were checked.
  EXPECT_GT(joinedWithQuotes, 0);
  EXPECT_GT(refusedWithQuotes, 0);
}

// The count of line feeds, eight bytes a step, against a plain count, at
// every length and offset around the step.
TEST(GtfsCsv, CountsLineFeeds) {
  std::mt19937 random(3);
  for (int round = 0; round < 400; ++round) {
    std::string bytes(random() % 70, ' ');
    for (char& c : bytes) c = random() % 3 == 0 ? '\n' : char(random() % 256);
    for (size_t from = 0; from < std::min<size_t>(bytes.size(), 9); ++from) {
      std::string_view view = std::string_view(bytes).substr(from);
      ASSERT_EQ(size_t(std::count(view.begin(), view.end(), '\n')), CountLineFeeds(view)) << round;
    }
  }
  EXPECT_EQ(0u, CountLineFeeds(""));
  EXPECT_EQ(16u, CountLineFeeds(std::string(16, '\n')));
  // Long runs of line feeds: more than a byte counts in one lane.
  for (size_t size : {4079, 4080, 4081, 4096, 10007, 70000}) {
    EXPECT_EQ(size, CountLineFeeds(std::string(size, '\n'))) << size;
    std::string bytes(size, 'x');
    for (size_t i = 0; i < size; i += 3) bytes[i] = '\n';
    EXPECT_EQ((size + 2) / 3, CountLineFeeds(bytes)) << size;
  }
  EXPECT_EQ(0u, CountLineFeeds(std::string(16, char('\n' | 0x80))));
}

TEST(GtfsFeedValues, DatesTimesAndUtf8) {
  int day = 0;
  ASSERT_TRUE(ParseFeedDate("20260921", day));
  EXPECT_EQ("2026-09-21", FeedDateText(day));
  EXPECT_EQ(0, WeekdayOfDay(day));  // a Monday
  ASSERT_TRUE(ParseFeedDate("2024-02-29", day));
  EXPECT_EQ(3, WeekdayOfDay(day));
  EXPECT_EQ(3, WeekdayOfDay(0));  // 1970-01-01, a Thursday
  ASSERT_TRUE(ParseFeedDate(" 2026-09-21\t", day));
  EXPECT_EQ("2026-09-21", FeedDateText(day));
  for (const char* bad : {"20250230", "2025-13-01", "2025091", "abcdefgh", "", "20250931", "2025-09-2x", "2025/09/21",
                          "202509210", "18991231"}) {
    EXPECT_FALSE(ParseFeedDate(bad, day)) << bad;
  }

  int32_t seconds = 0;
  ASSERT_TRUE(ParseFeedTime("07:05:09", seconds));
  EXPECT_EQ(7 * 3600 + 5 * 60 + 9, seconds);
  ASSERT_TRUE(ParseFeedTime(" 7:05:00", seconds));
  EXPECT_EQ(7 * 3600 + 300, seconds);
  ASSERT_TRUE(ParseFeedTime("25:30:00", seconds));  // past midnight of the service day
  EXPECT_EQ(25 * 3600 + 1800, seconds);
  for (const char* bad : {"07:60:00", "07:05", "7h05", "07:05:0x", "1000:00:00", "-1:00:00", ""}) {
    EXPECT_FALSE(ParseFeedTime(bad, seconds)) << bad;
  }

  EXPECT_TRUE(IsValidUtf8("Gare de l'Est \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x87"));
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "a\x80"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  }
}

}  // namespace
}  // namespace ruvex
