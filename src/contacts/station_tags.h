// The station tags of a contact's note: "<ruvex>station</ruvex>", with the
// optional attributes TYPE ("HOME", "BUSINESS", "OTHER") and CITY (a prefix
// of the open network's title).
#pragma once
#include "contacts/contact_entry.h"
#include "platform/wide_text.h"

namespace ruvex {

// Scans a note from its first tag on and appends each tag's station text,
// preceded by ";" when the target is not empty: business tags to
// `businessText`, other tags to `otherText`, home and untyped tags to
// entry.stationText. Tags of another city are skipped; an opening tag of any
// other form, or one without its closing tag, ends the scan.
void ParseStationTags(WideView note, WideText& businessText, WideText& otherText, ContactEntry& entry);

}  // namespace ruvex
