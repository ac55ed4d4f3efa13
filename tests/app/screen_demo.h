// A demo dialog for the screen image and the terminal: a combo box, an edit
// field, a list view with columns, bold and selected rows and line-colour
// icons, a day spinner, a check box, a tree view, a menu with a pop-up and
// message boxes. Also an event source that runs checks while a dialog is
// open.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/ui_loop.h"

namespace ruvex::screen_demo {

inline constexpr int kDialog = 9811;
inline constexpr int kFrom = 2001, kCombo = 2002, kEdit = 2003, kList = 2004, kDays = 2005, kSpin = 2006,
                     kCheck = 2007, kTree = 2008;
inline constexpr int kDelete = 40024, kAbout = 50010, kByName = 50001, kByValue = 50002, kExit = 40012;

// The colours of the three lines of the demo list.
inline constexpr Colour kRed{200, 30, 40};
inline constexpr Colour kGreen{0, 150, 70};
inline constexpr Colour kBlue{20, 90, 200};

// A 16 x 16 disc or track in the colour on white, as the line images are.
Bitmap LineDisc(Colour colour);
Bitmap LineTrack(Colour colour);

// Registers the dialog, its menu and soft-key bar.
void RegisterDemo();

class DemoDialog : public Dialog {
 public:
  // ticking: a label counts the seconds of device time (a timer).
  explicit DemoDialog(bool ticking = false);
  bool OnInit() override;
  bool OnCommand(int id, int notification) override;
  void OnTimer(int id) override;
  void OnMenuPopup(Menu& menu) override;
  std::vector<std::pair<int, int>> commands;  // every command received

 private:
  bool ticking_;
  int seconds_ = 0;
  ImageList images_{16, 16};
};

// Hands out the steps in order: an event, or a check run while the layers
// are open (it gives no event; the next step follows).
class StepSource : public EventSource {
 public:
  StepSource& Event(UiEvent event);
  StepSource& Check(std::function<void()> check);
  UiEvent Next() override;
  void Rejected(const UiEvent&, const std::string& reason) override { rejections.push_back(reason); }
  std::vector<std::string> rejections;

 private:
  struct Step {
    std::optional<UiEvent> event;
    std::function<void()> check;
  };
  std::vector<Step> steps_;
  size_t next_ = 0;
};

}  // namespace ruvex::screen_demo
