// Comma-separated tables of a transit feed.
#include "exchange/gtfs_csv.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ascii_text.h"
#include "platform/parallel_read.h"

namespace ruvex {
namespace {

// Blanks that may stand before an opening quote (line ends end the field).
bool IsInlineBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool EndsField(char c) { return c == ',' || c == '\n' || c == '\r'; }

}  // namespace

CsvReader::CsvReader(std::string fileName, std::string_view bytes)
    : fileName_(std::move(fileName)), bytes_(bytes), stop_(bytes.size()) {
  if (bytes_.size() >= 3 && bytes_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

CsvReader CsvReader::Piece(size_t begin, size_t end, int64_t line) const {
  CsvReader piece(fileName_, bytes_);
  piece.header_ = header_;
  piece.pos_ = std::min(begin, bytes_.size());
  piece.stop_ = std::min(end, bytes_.size());
  piece.currentLine_ = line;
  piece.piece_ = true;
  return piece;
}

std::string& CsvReader::Scratch() {
  if (scratchUsed_ == scratch_.size()) scratch_.emplace_back();
  std::string& s = scratch_[scratchUsed_++];
  s.clear();
  return s;
}

bool CsvReader::ReadQuoted(std::string_view& field, std::string& error) {
  const char* data = bytes_.data();
  const size_t n = bytes_.size();
  const int64_t quoteLine = currentLine_;
  const size_t contentStart = ++pos_;
  bool doubled = false;  // "" inside, standing for "
  while (true) {
    if (pos_ >= n) {
      error = fileName_ + " line " + std::to_string(recordLine_) + ": a quoted field is not closed";
      return false;
    }
    if (pos_ >= stop_ && piece_) {
      // The record runs past the piece's end, so the pieces cannot join;
      // reading on could take the rest of the file, for every piece.
      error = fileName_ + " line " + std::to_string(recordLine_) + ": a quoted field runs past the end of its piece";
      return false;
    }
    char q = data[pos_];
    if (q == '"') {
      if (pos_ + 1 < n && data[pos_ + 1] == '"') {
        doubled = true;
        pos_ += 2;
        continue;
      }
      break;
    }
    if (q == '\n' || (q == '\r' && !(pos_ + 1 < n && data[pos_ + 1] == '\n'))) ++currentLine_;
    ++pos_;
  }
  const size_t contentEnd = pos_++;
  // Text after a closing quote is kept, as lenient readers do, but not
  // when the quoted part ran over a line end: then the quote that opened
  // it was never closed, and the quote that seemed to close it opens a
  // field further down. Reading on would swallow the records between.
  size_t after = pos_;
  while (after < n && !EndsField(data[after])) ++after;
  if (currentLine_ != quoteLine) {
    size_t at = pos_;
    while (at < n && (data[at] == ' ' || data[at] == '\t')) ++at;
    if (at < n && !EndsField(data[at])) {
      error = fileName_ + " line " + std::to_string(quoteLine) + ": a quoted field is not closed (its quote runs on to line " +
              std::to_string(currentLine_) + ")";
      return false;
    }
  }
  if (!doubled && after == pos_) {
    field = bytes_.substr(contentStart, contentEnd - contentStart);
    return true;
  }
  std::string& text = Scratch();
  for (size_t i = contentStart; i < contentEnd; ++i) {
    text.push_back(data[i]);
    if (data[i] == '"') ++i;  // the second quote of a pair
  }
  text.append(data + pos_, after - pos_);
  pos_ = after;
  field = text;
  return true;
}

bool CsvReader::ReadRecord(std::vector<std::string_view>& fields, std::string& error) {
  fields.clear();
  scratchUsed_ = 0;
  const char* data = bytes_.data();
  const size_t n = bytes_.size();
  // Skip blank lines (those from the stop on are the next piece's).
  while (pos_ < stop_ && (data[pos_] == '\n' || data[pos_] == '\r')) {
    if (data[pos_] == '\r' && pos_ + 1 < n && data[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++currentLine_;
  }
  if (pos_ >= stop_) return false;
  recordLine_ = currentLine_;
  while (true) {
    size_t at = pos_;
    while (at < n && IsInlineBlank(data[at])) ++at;
    if (at < n && data[at] == '"') {
      // A quoted field: everything up to the closing quote, "" standing for ".
      pos_ = at;
      std::string_view field;
      if (!ReadQuoted(field, error)) return false;
      fields.push_back(field);
    } else {
      // The field without the blanks around it (those before are passed).
      const size_t begin = at;
      while (at < n && !EndsField(data[at])) ++at;
      size_t end = at;
      while (end > begin && IsAsciiBlank(data[end - 1])) --end;
      fields.emplace_back(data + begin, end - begin);
      pos_ = at;
    }
    if (pos_ >= n) return true;
    const char c = data[pos_++];
    if (c == ',') continue;
    if (c == '\r' && pos_ < n && data[pos_] == '\n') ++pos_;
    ++currentLine_;
    return true;
  }
}

bool CsvReader::ReadHeader(std::string& error) {
  header_.clear();
  std::vector<std::string_view> fields;
  if (!ReadRecord(fields, error)) {
    if (error.empty()) error = fileName_ + ": the file is empty; it needs a header line";
    return false;
  }
  for (std::string_view name : fields) {
    std::string trimmed(TrimAscii(name));
    // A byte-order mark that some writers put on the first name after quotes.
    if (trimmed.rfind("\xEF\xBB\xBF", 0) == 0) trimmed.erase(0, 3);
    header_.push_back(trimmed);
  }
  return true;
}

int CsvReader::Column(std::string_view name) const {
  for (size_t i = 0; i < header_.size(); ++i) {
    if (header_[i] == name) return int(i);
  }
  return -1;
}

bool CsvReader::Next(std::vector<std::string_view>& fields, std::string& error) {
  error.clear();
  if (!ReadRecord(fields, error)) return false;
  if (fields.size() < header_.size()) fields.resize(header_.size());
  return true;
}

std::string CsvReader::Where(std::string_view field) const {
  return fileName_ + " line " + std::to_string(recordLine_) + ", field " + std::string(field) + ": ";
}

std::vector<size_t> CsvPieceStarts(const CsvReader& reader, size_t pieceBytes, size_t maxPieces) {
  const std::string_view bytes = reader.bytes();
  std::vector<size_t> starts{std::min(reader.position(), bytes.size())};
  maxPieces = std::max<size_t>(maxPieces, 1);
  pieceBytes = std::max<size_t>({pieceBytes, 1, (bytes.size() - starts[0]) / maxPieces + 1});
  while (starts.size() < maxPieces && bytes.size() - starts.back() > pieceBytes) {
    const size_t from = starts.back() + pieceBytes;
    const void* feed = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
    if (!feed) break;
    const size_t cut = size_t(static_cast<const char*>(feed) - bytes.data()) + 1;
    if (cut >= bytes.size()) break;
    starts.push_back(cut);
  }
  return starts;
}

bool ReadCsvPieces(const CsvReader& reader, const std::vector<size_t>& starts, unsigned threads,
                   const std::function<bool(size_t, CsvReader&)>& read, std::vector<int64_t>& lineOffsets,
                   const std::vector<int64_t>* firstLines) {
  const size_t count = starts.size();
  struct End {
    bool sound = false;
    size_t position = 0;
    int64_t line = 0;
  };
  std::vector<End> ends(count);
  RunParts(count, threads, [&](size_t k) {
    const size_t end = k + 1 < count ? starts[k + 1] : reader.bytes().size();
    CsvReader piece = reader.Piece(starts[k], end, k == 0 ? reader.nextLine() : firstLines ? (*firstLines)[k] : 0);
    ends[k].sound = read(k, piece);
    ends[k].position = piece.position();
    ends[k].line = piece.nextLine();
  });
  lineOffsets.assign(count, 0);
  for (size_t k = 0; k < count; ++k) {
    if (!ends[k].sound || (k + 1 < count && ends[k].position != starts[k + 1])) return false;
    if (k > 0) lineOffsets[k] = ends[k - 1].line + lineOffsets[k - 1] - (firstLines ? (*firstLines)[k] : 0);
  }
  return true;
}

size_t CountLineFeeds(std::string_view bytes) {
  size_t count = 0, i = 0;
  const char* data = bytes.data();
  const size_t n = bytes.size();
#if defined(__SSE2__)
  // Sixteen bytes a step: each line feed's byte of the comparison is -1,
  // taken from a byte counter per lane, up to 255 steps before the lanes
  // are added up.
  const __m128i feed = _mm_set1_epi8('\n');
  while (n - i >= 16) {
    __m128i counts = _mm_setzero_si128();
    for (size_t steps = std::min<size_t>((n - i) / 16, 255); steps > 0; --steps, i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(block, feed));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    count += size_t(_mm_cvtsi128_si32(sums)) + size_t(_mm_extract_epi16(sums, 4));
  }
#else
  // Eight bytes a step: a byte of x is zero where the byte was a line feed,
  // and `zero` has its top bit set there; the multiply adds those bits up
  // in its top byte.
  constexpr uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7f7f7f7f7f7f7f7full;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    const uint64_t x = word ^ (kOnes * '\n');
    const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    count += size_t(((zero >> 7) * kOnes) >> 56);
  }
#endif
  for (; i < n; ++i) count += data[i] == '\n';
  return count;
}

}  // namespace ruvex
