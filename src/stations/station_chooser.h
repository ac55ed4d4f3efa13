// The station chooser (dialog 126): a list of station texts to pick from,
// opened by the Action key over the main dialog. It lists the field
// history, twenty stations of the full list from its first visible one, or
// the whole matching list; Ok puts the chosen text in place of the segment
// at the caret of the focused field.
#pragma once
#include "platform/dialog.h"
#include "shell/main_hooks.h"

namespace ruvex {

inline constexpr int kStationChooserDialog = 126;
inline constexpr int kStationChooserList = 1067;
inline constexpr int kChooserFullListRows = 20;

class StationChooser : public Dialog {
 public:
  StationChooser(Dialog& main, ChooserMode mode) : Dialog(kStationChooserDialog), main_(main), mode_(mode) {}
  bool OnInit() override;
  bool OnCommand(int id, int notification) override;
  ChooserMode mode() const { return mode_; }

 private:
  void Fill();
  Dialog& main_;
  ChooserMode mode_;
};

// Runs the chooser modally over the main dialog; returns its result (1 Ok,
// 2 Cancel, or the event loop's codes).
int OpenStationChooser(Dialog& main, ChooserMode mode);

}  // namespace ruvex
