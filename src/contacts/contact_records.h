// The contacts database of the older devices: a file of records, each a
// list of properties by identifier, under the device root. A property's
// identifier ends in 0x001F (a wide string); its value is the string's
// bytes: UTF-16LE, or for a note possibly 8-bit text in the device's code
// page, as older synchronisers stored them.
//
// File layout (little-endian): "RVCD", u16 version (1), u16 zero, u32
// record count; then per record u32 object identifier, u16 property count
// and per property u32 identifier, u32 byte length, the bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace ruvex {

inline constexpr char16_t kContactsDatabasePath[] = u"\\Contacts Database";

namespace contact_property {
inline constexpr uint32_t kFirstName = 0x3A06001F;
inline constexpr uint32_t kLastName = 0x3A11001F;
inline constexpr uint32_t kCompany = 0x3A16001F;
inline constexpr uint32_t kNote = 0x1000001F;
inline constexpr uint32_t kBusiness[4] = {0x4045001F, 0x4046001F, 0x3A08001F, 0x4007001F};
inline constexpr uint32_t kHome[4] = {0x4040001F, 0x4041001F, 0x3A09001F, 0x3A2F001F};
inline constexpr uint32_t kOther[2] = {0x404A001F, 0x404B001F};
inline constexpr uint32_t kCommon = 0x3A1C001F;
}  // namespace contact_property

struct ContactProperty {
  uint32_t id = 0;
  std::vector<uint8_t> value;
};
struct ContactRecord {
  uint32_t objectId = 0;
  std::vector<ContactProperty> properties;
};

// Why a read stopped early, with the codes the device's database functions
// give: 13 a record store or record that does not hold together.
inline constexpr uint32_t kErrorInvalidData = 13;

struct RecordReader {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  uint32_t remaining = 0;  // records announced and not read yet
  uint32_t lastObjectId = 0;
  uint32_t error = 0;  // set when Next stops on a damaged record
};

// Opens the store: false when there is none (or it is not a regular file
// or larger than kMaxContactsDatabaseBytes); `headerGood` false when the
// file is there but its header is damaged.
inline constexpr size_t kMaxContactsDatabaseBytes = 64u << 20;
bool OpenContactRecords(RecordReader& reader, bool& headerGood);
// The next record; false at the end or on a damaged record (reader.error).
bool NextContactRecord(RecordReader& reader, ContactRecord& record);

// The bytes of a store holding `records`.
std::vector<uint8_t> EncodeContactRecords(const std::vector<ContactRecord>& records);

// A wide-string property value (UTF-16LE) as text, up to its first zero.
WideText PropertyText(const std::vector<uint8_t>& value);
WideText Utf16Text(const uint8_t* bytes, size_t length);
std::vector<uint8_t> PropertyBytes(WideView text);

// The note search: from the first "<" that begins the word RUVEX (any case)
// in the UTF-16 layout (letters at byte offsets 2 to 10) or the 8-bit layout
// (offsets 1 to 5), the rest of the note as text; empty when there is no
// tag or the note is rich ink ("{\pwi").
WideText NoteTagText(const std::vector<uint8_t>& note);

}  // namespace ruvex
