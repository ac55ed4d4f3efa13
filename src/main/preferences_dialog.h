// The preferences dialog (dialog 107): the four route options, the font,
// the interface language and the site filter, applied to the settings in
// memory when confirmed.
#pragma once

#include "platform/dialog.h"

namespace ruvex {

// Longest site filter kept: what the settings can read back at the next start.
inline constexpr size_t kSiteFilterMax = 254;

class PreferencesDialog : public Dialog {
 public:
  PreferencesDialog() : Dialog(107) {}
  bool OnInit() override;
  bool OnCommand(int id, int notification) override;

 private:
  void Confirm();
};

// Run over the main dialog; 1 when confirmed, 40008 when cancelled.
int OpenPreferences();

}  // namespace ruvex
