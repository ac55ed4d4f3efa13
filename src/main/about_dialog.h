// The about box (dialog 104) and the network information (dialog 109):
// read-only dialogs of the main menu, left with the left soft key.
#pragma once

#include "platform/dialog.h"

namespace ruvex {

// The about text: web address, credits, an empty line, the editions.
WideText AboutText();
// The credits: text 18 filled with texts 45 to 48.
WideText CreditsText();
// Fills each "%s" of the format in turn; "%%" gives "%". At most 1024
// characters.
WideText FormatText(WideView format, std::initializer_list<WideView> arguments);

class AboutDialog : public Dialog {
 public:
  AboutDialog() : Dialog(104) {}
  bool OnInit() override;
  bool OnCommand(int id, int notification) override;
};

class NetworkInfoDialog : public Dialog {
 public:
  NetworkInfoDialog() : Dialog(109) {}
  bool OnInit() override;
  bool OnCommand(int id, int notification) override;
};

// Run over the main dialog; the dialog's result.
int OpenAbout();
int OpenNetworkInfo();

}  // namespace ruvex
