// Registration of the resources of station entry, called from
// RegisterProgramResources.
#pragma once

namespace ruvex {

void RegisterStationChooserResources();  // dialog 126 (soft keys: bar 1085)

}  // namespace ruvex
