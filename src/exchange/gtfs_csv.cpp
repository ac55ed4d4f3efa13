// Comma-separated tables of a transit feed.
#include "exchange/gtfs_csv.h"

#include "platform/ascii_text.h"

namespace ruvex {

CsvReader::CsvReader(std::string fileName, std::string_view bytes) : fileName_(std::move(fileName)), bytes_(bytes) {
  if (bytes_.size() >= 3 && bytes_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

bool CsvReader::AtFieldEnd() const {
  size_t at = pos_;
  while (at < bytes_.size() && (bytes_[at] == ' ' || bytes_[at] == '\t')) ++at;
  return at >= bytes_.size() || bytes_[at] == ',' || bytes_[at] == '\n' || bytes_[at] == '\r';
}

bool CsvReader::ReadRecord(std::vector<std::string>& fields, std::string& error) {
  fields.clear();
  // Skip blank lines.
  while (pos_ < bytes_.size() && (bytes_[pos_] == '\n' || bytes_[pos_] == '\r')) {
    if (bytes_[pos_] == '\r' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++currentLine_;
  }
  if (pos_ >= bytes_.size()) return false;
  recordLine_ = currentLine_;
  std::string field;
  bool quotedField = false;
  while (true) {
    if (pos_ >= bytes_.size()) {
      fields.push_back(quotedField ? field : std::string(TrimAscii(field)));
      return true;
    }
    char c = bytes_[pos_];
    if (c == '"' && TrimAscii(field).empty() && !quotedField) {
      // A quoted field: everything up to the closing quote, "" standing for ".
      field.clear();
      quotedField = true;
      const int64_t quoteLine = currentLine_;
      ++pos_;
      while (true) {
        if (pos_ >= bytes_.size()) {
          error = fileName_ + " line " + std::to_string(recordLine_) + ": a quoted field is not closed";
          return false;
        }
        char q = bytes_[pos_];
        if (q == '"') {
          if (pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '"') {
            field.push_back('"');
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        if (q == '\n' || (q == '\r' && !(pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n'))) ++currentLine_;
        field.push_back(q);
        ++pos_;
      }
      // Text after a closing quote is kept, as lenient readers do, but not
      // when the quoted part ran over a line end: then the quote that opened
      // it was never closed, and the quote that seemed to close it opens a
      // field further down. Reading on would swallow the records between.
      if (currentLine_ != quoteLine && !AtFieldEnd()) {
        error = fileName_ + " line " + std::to_string(quoteLine) + ": a quoted field is not closed (its quote runs on to line " +
                std::to_string(currentLine_) + ")";
        return false;
      }
      continue;
    }
    if (c == ',') {
      fields.push_back(quotedField ? field : std::string(TrimAscii(field)));
      field.clear();
      quotedField = false;
      ++pos_;
      continue;
    }
    if (c == '\n' || c == '\r') {
      fields.push_back(quotedField ? field : std::string(TrimAscii(field)));
      if (c == '\r' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n') ++pos_;
      ++pos_;
      ++currentLine_;
      return true;
    }
    field.push_back(c);
    ++pos_;
  }
}

bool CsvReader::ReadHeader(std::string& error) {
  header_.clear();
  std::vector<std::string> fields;
  if (!ReadRecord(fields, error)) {
    if (error.empty()) error = fileName_ + ": the file is empty; it needs a header line";
    return false;
  }
  for (std::string& name : fields) {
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

bool CsvReader::Next(std::vector<std::string>& fields, std::string& error) {
  error.clear();
  if (!ReadRecord(fields, error)) return false;
  if (fields.size() < header_.size()) fields.resize(header_.size());
  return true;
}

std::string CsvReader::Where(std::string_view field) const {
  return fileName_ + " line " + std::to_string(recordLine_) + ", field " + std::string(field) + ": ";
}

}  // namespace ruvex
