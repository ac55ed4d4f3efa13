// libFuzzer target: any bytes read as a vCard file, as a contacts-database
// note and through the tag scanner give cards, texts and station texts
// without a crash, and the tag scanner takes nothing it was not given.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "contacts/contact_records.h"
#include "contacts/station_tags.h"
#include "contacts/vcard.h"

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<VCard> cards;
  ParseVCards(std::string_view(reinterpret_cast<const char*>(data), size), cards);
  for (const VCard& card : cards) {
    ContactEntry entry;
    WideText business, other;
    ParseStationTags(card.note, business, other, entry);
    if (entry.stationText.size() + business.size() + other.size() > card.note.size()) std::abort();
  }
  const std::vector<uint8_t> note(data, data + size);
  const WideText tagged = NoteTagText(note);
  ContactEntry entry;
  WideText business, other;
  ParseStationTags(tagged, business, other, entry);
  return 0;
}
