// Every subsystem's state back to where a new run of the program starts:
// what the test fixtures call between cases, so that no test sees what
// another left behind.
#pragma once

namespace ruvex {

// The state of every layer: the device layer's user interface and settings
// registry in memory, texts, network and service day and hour, shell
// (layout, settings, hooks), station entry and matching, line images,
// route request and description, contacts, browsing, catalogue, online
// update and the main dialog. What belongs to the device or the host stays:
// its screen, platform and clock (ResetDevice), the fonts, the device root,
// the registry file and the message handler.
void ResetAllState();

}  // namespace ruvex
