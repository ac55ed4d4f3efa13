// Reading the comma-separated tables of a transit feed. The reader takes the
// bytes of one file as they are: a UTF-8 byte-order mark, CRLF, LF or lone
// CR line ends, quoted fields with doubled quotes and line breaks inside
// them. It never reads past the bytes it was given, whatever they hold.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/wide_text.h"

namespace ruvex {

class CsvReader {
 public:
  // `fileName` names the file in messages. The bytes must outlive the reader.
  CsvReader(std::string fileName, std::string_view bytes);

  // Reads the header record. False (with `error` set) when the file has no
  // header or the header is broken.
  bool ReadHeader(std::string& error);
  // Index of a header field (names are compared after trimming blanks), or -1.
  int Column(std::string_view name) const;
  const std::vector<std::string>& header() const { return header_; }

  // Reads the next record into `fields`; blank lines are skipped. Returns
  // false at the end of the file, or on a broken record with `error` set.
  bool Next(std::vector<std::string>& fields, std::string& error);
  // The line on which the record last read starts (the header is line 1).
  int64_t line() const { return recordLine_; }
  const std::string& fileName() const { return fileName_; }

  // "stops.txt line 12, field stop_name: " — the start of a message about a
  // field of the record last read.
  std::string Where(std::string_view field) const;

 private:
  bool ReadRecord(std::vector<std::string>& fields, std::string& error);
  // Whether only blanks lie between the read position and the end of the
  // field.
  bool AtFieldEnd() const;

  std::string fileName_;
  std::string_view bytes_;
  size_t pos_ = 0;
  int64_t currentLine_ = 1;
  int64_t recordLine_ = 0;
  std::vector<std::string> header_;
};

}  // namespace ruvex
