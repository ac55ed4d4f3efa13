// The program's dialog templates, menus, soft-key bars and bitmaps: each
// dialog's resources live in a file of their own and are listed in
// RegisterProgramResources, which the program calls once at start-up (it
// also installs the English string table as the string resources). Dialog
// templates and bitmaps are registered as the functions that make them, so
// a start builds only the ones it shows.
#pragma once

namespace ruvex {

void RegisterProgramResources();

}  // namespace ruvex
