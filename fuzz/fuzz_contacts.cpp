// libFuzzer target: any bytes read as a vCard file, as a contacts-database
// note and through the tag scanner give cards, texts and station texts
// without a crash, and the tag scanner takes nothing it was not given; the
// text cut into runs of cards (as a large export is read side by side)
// gives the cards of the whole text.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "contacts/contact_records.h"
#include "contacts/contact_sources.h"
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
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (size_t parts : {2, 3, 8}) {
    std::vector<VCard> pieced;
    for (std::string_view run : CardRuns(text, parts)) ParseVCards(run, pieced);
    if (pieced.size() != cards.size()) std::abort();
    for (size_t i = 0; i < cards.size(); ++i) {
      const VCard &a = cards[i], &b = pieced[i];
      if (a.firstName != b.firstName || a.lastName != b.lastName || a.fullName != b.fullName ||
          a.company != b.company || a.note != b.note || a.home != b.home || a.business != b.business ||
          a.other != b.other)
        std::abort();
    }
  }
  const std::vector<uint8_t> note(data, data + size);
  const WideText tagged = NoteTagText(note);
  ContactEntry entry;
  WideText business, other;
  ParseStationTags(tagged, business, other, entry);
  return 0;
}
