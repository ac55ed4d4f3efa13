// The label of a contact row.
#include "contacts/contact_entry.h"

namespace ruvex {

// Builds the row's label; a kind outside home to other, such as OtherCityContact, gets the letter
// H, so kindLetters stays within bounds.
WideText ContactLabel(const ContactEntry& entry) {
  WideText label = u"@";
  if (!entry.firstName.empty()) label += entry.firstName + u" ";
  label += entry.lastName;
  label += u'(';
  const int kind = entry.kind >= HomeContact && entry.kind <= OtherContact ? entry.kind : HomeContact;
  label += kindLetters[kind];
  label += u')';
  return label;
}

}  // namespace ruvex
