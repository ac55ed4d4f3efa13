// Reading the comma-separated tables of a transit feed. The reader takes the
// bytes of one file as they are: a UTF-8 byte-order mark, CRLF, LF or lone
// CR line ends, quoted fields with doubled quotes and line breaks inside
// them. It never reads past the bytes it was given, whatever they hold.
// Fields are views: into the file's bytes where the field stands there as
// it is read, else into the reader's own storage (a quoted field with
// doubled quotes or text after its closing quote).
#pragma once
#include <cstdint>
#include <deque>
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

  // Reads the next record into `fields`, at least as many as the header
  // has; blank lines are skipped. The views stay valid until the next call.
  // Returns false at the end of the file, or on a broken record with
  // `error` set.
  bool Next(std::vector<std::string_view>& fields, std::string& error);
  // The line on which the record last read starts (the header is line 1).
  int64_t line() const { return recordLine_; }
  const std::string& fileName() const { return fileName_; }

  // "stops.txt line 12, field stop_name: " — the start of a message about a
  // field of the record last read.
  std::string Where(std::string_view field) const;

 private:
  bool ReadRecord(std::vector<std::string_view>& fields, std::string& error);
  // Reads a quoted field whose opening quote is at the read position, up to
  // the separator or line end after it.
  bool ReadQuoted(std::string_view& field, std::string& error);
  // Room for one field that must be put together.
  std::string& Scratch();

  std::string fileName_;
  std::string_view bytes_;
  size_t pos_ = 0;
  int64_t currentLine_ = 1;
  int64_t recordLine_ = 0;
  std::vector<std::string> header_;
  std::deque<std::string> scratch_;  // a deque: its strings stay put as it grows
  size_t scratchUsed_ = 0;
};

}  // namespace ruvex
