// Comma-separated tables of a transit feed.
#include "exchange/gtfs_csv.h"

#include "platform/ascii_text.h"

namespace ruvex {
namespace {

// Blanks that may stand before an opening quote (line ends end the field).
bool IsInlineBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool EndsField(char c) { return c == ',' || c == '\n' || c == '\r'; }

}  // namespace

CsvReader::CsvReader(std::string fileName, std::string_view bytes) : fileName_(std::move(fileName)), bytes_(bytes) {
  if (bytes_.size() >= 3 && bytes_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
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
  // Skip blank lines.
  while (pos_ < n && (data[pos_] == '\n' || data[pos_] == '\r')) {
    if (data[pos_] == '\r' && pos_ + 1 < n && data[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++currentLine_;
  }
  if (pos_ >= n) return false;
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

}  // namespace ruvex
