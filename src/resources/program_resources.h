// The program's dialog templates, menus, soft-key bars and bitmaps: each
// dialog's resources live in a file of their own and are listed in
// RegisterProgramResources, which the program calls once at start-up (it
// also installs the English string table as the string resources).
#pragma once

namespace ruvex {

void RegisterProgramResources();

}  // namespace ruvex
