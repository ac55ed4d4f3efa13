// Every dialog of the program can be used with the keypad alone: Down and
// Up reach each control that takes input, in screen order, and wrap around.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "../platform/ui_fixture.h"
#include "platform/dialog.h"

namespace ruvex {
namespace {

class FocusOrderTest : public UiTest {};

TEST_F(FocusOrderTest, DownAndUpReachEveryInputControlOfEveryDialogInScreenOrder) {
  const std::vector<int> ids = DialogTemplateIds();
  for (int program : {103, 104, 107, 109, 110, 120})  // the program's dialogs are registered
    ASSERT_NE(std::find(ids.begin(), ids.end(), program), ids.end()) << program;
  for (int id : ids) {
    SCOPED_TRACE("dialog " + std::to_string(id));
    RecordingDialog dialog(id);
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.Show(true);
    // Every pane at once: a control that some state of the dialog shows
    // must be reachable then.
    std::set<Control*> inputs;
    for (const auto& c : dialog.controls()) {
      c->Show(true);
      c->Enable(true);
      if (c->TakesFocus()) inputs.insert(c.get());
    }
    if (inputs.empty()) continue;

    std::vector<Control*> down;
    for (size_t i = 0; i < inputs.size(); ++i) {
      ASSERT_TRUE(dialog.MoveFocus(+1));
      down.push_back(dialog.focus());
    }
    EXPECT_EQ(std::set<Control*>(down.begin(), down.end()), inputs);
    for (size_t i = 1; i < down.size(); ++i) {
      Rect a = down[i - 1]->rect(), b = down[i]->rect();
      EXPECT_TRUE(a.top < b.top || (a.top == b.top && a.left <= b.left))
          << down[i - 1]->id() << " before " << down[i]->id();
    }
    // Past the last, the first again; Up walks the same way back.
    if (inputs.size() > 1) {
      EXPECT_TRUE(dialog.MoveFocus(+1));
    } else {
      EXPECT_FALSE(dialog.MoveFocus(+1));  // nowhere else to go
    }
    EXPECT_EQ(dialog.focus(), down.front());
    const size_t n = down.size();
    for (size_t k = 1; k < n; ++k) {
      dialog.MoveFocus(-1);
      EXPECT_EQ(dialog.focus(), down[n - k]);
    }
  }
}

}  // namespace
}  // namespace ruvex
