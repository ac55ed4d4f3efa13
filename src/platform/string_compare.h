// The platform's comparison of user texts, as lists sort names: by the
// rules of the user's locale (ICU's root rules), case-sensitive.
#pragma once
#include "platform/wide_text.h"

namespace ruvex {

// -1, 0 or 1.
int CompareStrings(WideView a, WideView b);

}  // namespace ruvex
