// Registration of the resources of the application shell and the network
// file catalogue, called from RegisterProgramResources.
#pragma once

namespace ruvex {

void RegisterMainDialogResources();      // dialog 103, soft-key bar 1, menu 2, bitmaps 235 and 113
void RegisterOkCancelBar();              // soft-key bar 1085 shared by many dialogs
void RegisterAboutResources();           // dialogs 104 and 109, bitmap 106
void RegisterPreferencesResources();     // dialog 107, bitmap 245
void RegisterCatalogueResources();       // dialog 110, soft-key bar 125 and its menu 125

}  // namespace ruvex
