// The program's dialog templates, menus, soft-key bars and bitmaps: each
// dialog's resources live in a file of their own and are listed in
// RegisterProgramResources, which the resource registry runs on first use.
#pragma once

namespace ruvex {

void RegisterProgramResources();

}  // namespace ruvex
