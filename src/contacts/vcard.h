// vCard files (versions 2.1, 3 and 4) as address books export them: the
// name, company, note and postal addresses of each card.
#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "platform/wide_text.h"

namespace ruvex {

// The parts of one postal address, in the order a contact row joins them.
inline constexpr int kAddressParts = 4;
using AddressParts = std::array<WideText, kAddressParts>;

struct VCard {
  WideText firstName;  // N: given name
  WideText lastName;   // N: family name
  WideText fullName;   // FN
  WideText company;    // ORG: the organisation
  WideText note;       // NOTE (several are joined by a line break)
  // ADR by TYPE: home (also an untyped ADR), work, other; street, postal
  // code, city, region (the country follows the region in the same part).
  AddressParts home, business, other;
};

// Reads every card of a vCard text. Lines may end in CRLF or LF and be
// folded; values are unescaped; bytes that are not UTF-8 are read as
// U+FFFD. Text outside BEGIN:VCARD / END:VCARD is ignored; a card cut off at
// the end of the text is still taken. Gives the number of cards read.
size_t ParseVCards(std::string_view text, std::vector<VCard>& cards);

}  // namespace ruvex
