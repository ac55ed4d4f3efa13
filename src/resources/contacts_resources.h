// Registration of the contacts dialog's resources, called from
// RegisterProgramResources.
#pragma once

namespace ruvex {

void RegisterContactsResources();  // dialog 127 (soft keys: bar 1085)

}  // namespace ruvex
