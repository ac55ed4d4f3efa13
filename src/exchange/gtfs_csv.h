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
#include <functional>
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
  // Where the next record is looked for: its byte and its line.
  size_t position() const { return pos_; }
  int64_t nextLine() const { return currentLine_; }

  // Pieces of one file read side by side. A reader for the records that
  // start in bytes [begin, end), the header taken from this one, counting
  // lines from `line` at `begin`. `begin` must follow a line feed; where it
  // falls inside a quoted field, the reader before it ends past `begin`
  // (its position() after its last record) or stops with a message where
  // it reaches `end` inside a quoted field; either way the piece is not one
  // the whole read would give.
  CsvReader Piece(size_t begin, size_t end, int64_t line) const;
  const std::string& fileName() const { return fileName_; }
  std::string_view bytes() const { return bytes_; }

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
  size_t stop_;  // no record starts here or later
  bool piece_ = false;  // a piece of the file: no record may run past stop_
  int64_t currentLine_ = 1;
  int64_t recordLine_ = 0;
  std::vector<std::string> header_;
  std::deque<std::string> scratch_;  // a deque: its strings stay put as it grows
  size_t scratchUsed_ = 0;
};

// Reading the records of a large file in pieces side by side.
//
// Where the pieces start: the reader's position (after its header), then
// after the first line feed past each further stretch of `pieceBytes`, or
// of what is left over `maxPieces` when that is more: at most `maxPieces`
// pieces of about one size. The cuts depend on the bytes only, not on the
// threads.
std::vector<size_t> CsvPieceStarts(const CsvReader& reader, size_t pieceBytes, size_t maxPieces);

// Reads piece k of `starts` with read(k, pieceReader) on up to `threads`
// threads; `read` takes the piece's records (Next until false) and says
// whether they were all sound. Line numbers of piece 0 are the file's; those
// of piece k > 0 count from firstLines[k] at its start (a guess, such as
// the line feeds before it; 0 without them), and lineOffsets[k] is what to
// add to them to make them the file's (0 where the guess was right). True when every piece was sound and each ended just where the
// next began, so that together they hold exactly the records of a whole
// read. False when a piece held a broken record or a quoted field ran over
// a cut: the file is then to be read whole, which gives the right message.
// `reader` itself is left where it was.
bool ReadCsvPieces(const CsvReader& reader, const std::vector<size_t>& starts, unsigned threads,
                   const std::function<bool(size_t, CsvReader&)>& read, std::vector<int64_t>& lineOffsets,
                   const std::vector<int64_t>* firstLines = nullptr);

// The number of line feeds in `bytes`.
size_t CountLineFeeds(std::string_view bytes);

}  // namespace ruvex
