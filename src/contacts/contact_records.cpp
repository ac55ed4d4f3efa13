// Reading and writing the contacts database file, and the byte-wise search
// of a note for its first tag.
#include "contacts/contact_records.h"

#include <cstddef>
#include <cstring>

#include "platform/file_store.h"
#include "platform/text_services.h"

namespace ruvex {
namespace {

// Loads the contacts database whole into memory, hands out its records one at a time, builds the
// same layout from records, and cuts the tagged part out of a note. A caller opens the reader
// first and then asks for records until it gets false. Position, records left and any error live
// in the RecordReader between calls, so a false answer means the end only while its error is still
// 0.
constexpr uint8_t kMagic[4] = {'R', 'V', 'C', 'D'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderBytes = 12;

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

bool IsLetter(uint8_t byte, char upper) { return byte == uint8_t(upper) || byte == uint8_t(upper - 'A' + 'a'); }

// Only the bytes at multiples of `step` after `at` are tested. With "<" at 10, step 2 looks at 12
// to 20 and step 1 at 11 to 15; the bytes skipped by step 2 may hold anything.
bool WordAt(const std::vector<uint8_t>& note, size_t at, size_t step) {
  static constexpr char kWord[] = "RUVEX";
  for (size_t k = 0; k < 5; ++k) {
    size_t i = at + step * (k + 1);
    if (i >= note.size() || !IsLetter(note[i], kWord[k])) return false;
  }
  return true;
}

}  // namespace

bool OpenContactRecords(RecordReader& reader, bool& headerGood) {
  reader = RecordReader{};
  headerGood = false;
  if (ReadDeviceFile(kContactsDatabasePath, reader.bytes, 0, kMaxContactsDatabaseBytes) != FileResult::Ok) return false;
  const std::vector<uint8_t>& b = reader.bytes;
  // A bad header still returns true, since the file exists. `remaining` stays 0, so asking for a
  // record then yields none and sets no error.
  if (b.size() < kHeaderBytes || std::memcmp(b.data(), kMagic, 4) != 0 || Get16(&b[4]) != kVersion) return true;
  reader.remaining = Get32(&b[8]);
  reader.pos = kHeaderBytes;
  headerGood = true;
  return true;
}

bool NextContactRecord(RecordReader& reader, ContactRecord& record) {
  if (reader.remaining == 0 || reader.error != 0) return false;
  const std::vector<uint8_t>& b = reader.bytes;
  auto fail = [&] {
    reader.error = kErrorInvalidData;
    return false;
  };
  // `pos` never passes the end of the bytes, so this subtraction cannot wrap. An announced count
  // larger than the file holds ends here as an error.
  if (b.size() - reader.pos < 6) return fail();
  record = ContactRecord{};
  record.objectId = Get32(&b[reader.pos]);
  // Stored before the properties are read, so that damage among them is reported with this
  // record's identifier.
  reader.lastObjectId = record.objectId;
  const uint16_t count = Get16(&b[reader.pos + 4]);
  size_t pos = reader.pos + 6;
  for (uint16_t k = 0; k < count; ++k) {
    if (b.size() - pos < 8) return fail();
    ContactProperty property;
    property.id = Get32(&b[pos]);
    const uint32_t length = Get32(&b[pos + 4]);
    pos += 8;
    // Comparing with the bytes left, not adding `length` to `pos`, keeps a huge length from
    // overflowing.
    if (b.size() - pos < length) return fail();
    property.value.assign(b.begin() + std::ptrdiff_t(pos), b.begin() + std::ptrdiff_t(pos + length));
    pos += length;
    record.properties.push_back(std::move(property));
  }
  // The reader moves on only after a whole record; on failure `record` may hold some of its
  // properties.
  reader.pos = pos;
  --reader.remaining;
  return true;
}

std::vector<uint8_t> EncodeContactRecords(const std::vector<ContactRecord>& records) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  Put16(out, kVersion);
  Put16(out, 0);
  Put32(out, uint32_t(records.size()));
  for (const ContactRecord& record : records) {
    Put32(out, record.objectId);
    Put16(out, uint16_t(record.properties.size()));
    for (const ContactProperty& property : record.properties) {
      Put32(out, property.id);
      Put32(out, uint32_t(property.value.size()));
      out.insert(out.end(), property.value.begin(), property.value.end());
    }
  }
  return out;
}

WideText PropertyText(const std::vector<uint8_t>& value) { return Utf16Text(value.data(), value.size()); }

WideText Utf16Text(const uint8_t* bytes, size_t length) {
  WideText text;
  text.reserve(length / 2);
  // An odd last byte is dropped: length 5 gives two units, from bytes 0 to 3.
  for (size_t i = 0; i + 1 < length; i += 2) {
    char16_t c = char16_t(bytes[i] | bytes[i + 1] << 8);
    if (c == 0) break;
    text += c;
  }
  return text;
}

std::vector<uint8_t> PropertyBytes(WideView text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(uint8_t(c));
    bytes.push_back(uint8_t(c >> 8));
  }
  return bytes;
}

WideText NoteTagText(const std::vector<uint8_t>& note) {
  if (note.size() >= 5 && std::memcmp(note.data(), "{\\pwi", 5) == 0) return {};  // rich ink
  for (size_t i = 0; i < note.size(); ++i) {
    if (note[i] != '<') continue;
    // The text starts at the "<" itself, even at an odd offset, and ends at the first zero unit.
    if (WordAt(note, i, 2)) return Utf16Text(note.data() + i, note.size() - i);
    if (WordAt(note, i, 1)) return AnsiToWide(reinterpret_cast<const char*>(note.data() + i), note.size() - i);
  }
  return {};
}

}  // namespace ruvex
