// The texts that tell the user what the loaded network is: the summary of
// counts and properties, and the network's own description.
#pragma once
#include "network/network.h"

namespace ruvex {

// "\r\n\r\nLines: ..." up to "\r\nName: ...", the date formatted now in the
// user's short form.
WideText NetworkInfoText(const Network& n);
// What the network's information box and `ruvex info` show: the
// description, then NetworkInfoText.
WideText NetworkAboutText(const Network& n);
// The description at properties offset 36 with units 10 and 31 as line breaks.
WideText BuildNetworkDescription(const Network& n);

}  // namespace ruvex
