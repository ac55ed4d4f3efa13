// Every text of every language fits the smallest screen (176 x 220) in the
// bundled font: each dialog and menu of the program is drawn in each
// language and every line of text is measured against the box it is drawn
// in and against the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/screen_image.h"
#include "contacts/contacts_dialog.h"
#include "device_fixture.h"
#include "main/main_dialog.h"
#include "platform/arabic_shaping.h"
#include "platform/device.h"
#include "platform/fonts.h"
#include "route/route_dialog.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "stations/station_entry.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

// The lines of the screen as it is drawn now that run past their box or the
// screen's edge.
// Bold texts are drawn in a bold copy of their font (weight 700), and are
// measured in it.
class BoldCopies {
 public:
  ~BoldCopies() {
    for (auto& [from, bold] : made_)
      if (bold != from) DeleteFont(bold);
  }
  FontHandle Of(FontHandle font) {
    if (auto it = made_.find(font); it != made_.end()) return it->second;
    FontHandle bold = font;
    if (const FontDescription* d = FontDescriptionOf(font); d && d->weight < 700) {
      FontDescription copy = *d;
      copy.weight = 700;
      bold = CreateFontFromDescription(copy);
    }
    return made_[font] = bold;
  }

 private:
  std::map<FontHandle, FontHandle> made_;
};

std::vector<std::string> TextsThatDoNotFit(const std::string& where) {
  BoldCopies boldCopies;
  std::vector<std::string> problems;
  const ScreenImage image = ComposeScreen();
  for (const ScreenItem& item : image.items) {
    if (item.kind != ScreenItem::Kind::Text || item.text.empty()) continue;
    // Statics laid out beyond the screen's edge are not shown at all.
    if (item.rect.left >= image.width || item.x >= image.width) continue;
    // The arrows and marks of the controls are drawn symbols, not texts.
    if (item.text.find_first_not_of(u"▲▼◄►✓") == WideText::npos) continue;
    const int width = MeasureTextWidth(item.bold ? boldCopies.Of(item.font) : item.font, item.text);
    const int right = std::min(item.rect.right, image.width);
    const int left = std::max(item.rect.left, 0);
    if (item.x < left || item.x + width > right)
      problems.push_back(where + ": \"" + ToUtf8(item.text) + "\" needs " + std::to_string(width) + " of " +
                         std::to_string(right - std::max(left, item.x)) + " pixels");
  }
  // Every control shown stands inside the screen.
  if (Dialog* dialog = ActiveDialog(); dialog && !OpenMessageBox()) {
    for (const auto& c : dialog->controls()) {
      if (!c->visible()) continue;
      const Rect r = c->WindowRect();
      if (r.left >= image.width || r.top >= image.height) continue;  // laid out off the screen: not shown
      if (r.right > image.width || r.bottom > image.height)
        problems.push_back(where + ": control " + std::to_string(c->id()) + " runs past the screen to (" +
                           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")");
    }
  }
  return problems;
}

class TextsFitTest : public DeviceTest {};

TEST_F(TextsFitTest, EveryDialogAndMenuFitsTheSmallestScreenInEveryLanguage) {
  ASSERT_TRUE(FontFilesAvailable()) << "the bundled font is needed to measure";
  std::vector<std::string> problems;
  // Measures the screen once the dialog expected is on top (with its menu
  // open when asked).
  auto look = [&](const char* where, int dialog, bool menu = false) {
    return Look([&problems, where, dialog, menu] {
      ASSERT_EQ(OpenMessageBox(), nullptr) << where << ": " << ToUtf8(OpenMessageBox()->text);
      ASSERT_EQ(Active().templateId(), dialog) << where;
      ASSERT_EQ(Active().menuState().open, menu) << where;
      for (std::string& p : TextsThatDoNotFit(ToUtf8(currentLanguage) + ", " + where)) problems.push_back(p);
    });
  };
  auto lookBox = [&](const char* where) {
    return Look([&problems, where] {
      ASSERT_NE(OpenMessageBox(), nullptr) << where;
      for (std::string& p : TextsThatDoNotFit(ToUtf8(currentLanguage) + ", " + where)) problems.push_back(p);
    });
  };
  auto type = [](WideView text) {
    std::vector<Step> steps;
    for (char16_t c : text) steps.push_back(Do(UiEvent::Character(c)));
    return steps;
  };
  // The menu's pop-up holds, by number: 1 network files, 3 preferences,
  // 6 about. (2, the network information, shows the network's own texts.)
  auto popupItem = [](Key digit) { return std::vector<Step>{Press(Key::SoftRight), Press(Key::Right), Press(digit)}; };

  DeviceOptions options;
  options.samplePath = RUVEX_SAMPLE_FILE;
  for (const char16_t* language : kLanguageNames) {
    SCOPED_TRACE(ToUtf8(language));
    NewProgramRun();
    InstallStationEntry();
    InstallRouteDialog();
    InstallContacts();
    SetScreenSize(176, 220);
    SetDeviceLocalTime(2026, 12, 21, 10, 0, 0);  // a Monday morning: every line runs
    const WideText name = language;
    std::vector<Step> steps = {
        Wait(),
        Look([] { ActiveItem<ListView>(1021).SelectRow(0); }),
        Press(Key::Action),
        Look([name] {
          currentLanguage = name;
          RefreshMainTexts(*mainDialog);
        }),
        look("start panel", 103),
        Press(Key::SoftRight), look("menu", 103, true), Press(Key::Right), look("menu pop-up", 103, true), Press(Key::Back),
        Press(Key::Back)};
    auto add = [&steps](std::vector<Step> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    add(popupItem(Key::Digit3));
    add({look("preferences", 107), Press(Key::SoftRight)});
    add(popupItem(Key::Digit6));
    add({look("about", 104), Press(Key::SoftLeft)});
    // The menu's fifth item: the contacts. This device has none: the box
    // that says how to tag them.
    add({Press(Key::SoftRight), Press(Key::Digit5), lookBox("no contacts"), Answer(MessageAnswer::Ok), Look([] {
           if (Active().templateId() != kMainDialog) Active().EndDialog(kBackCommand);
         })});
    add(popupItem(Key::Digit1));
    add({Wait(), look("network files", 110), Press(Key::SoftRight), look("network files menu", 110, true), Press(Key::Back),
         Press(Key::Back)});
    add({Press(Key::Down)});
    add(type(u"Westmoor"));
    add({Press(Key::Down)});
    add(type(u"Air"));
    add({Press(Key::Action), look("station chooser", 126), Press(Key::SoftRight)});
    add({Press(Key::SoftLeft), look("route", 120), Press(Key::SoftRight), look("route menu", 120, true), Press(Key::Back),
         Press(Key::Back)});
    // An arrival no station matches: the error box names it.
    add(type(u"qqq"));
    add({Press(Key::SoftLeft), lookBox("unknown station"), Answer(MessageAnswer::Ok)});
    RunProgram(steps, options);
  }
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << problems.size() << " texts do not fit:\n" << all;
}

// With the user's fonts (chosen in the preferences) the route list is drawn
// in the bold font: its rows are wrapped to the list in that font, in a
// left-to-right and a right-to-left language.
TEST_F(TextsFitTest, RouteRowsFitTheListInTheFontItIsDrawnWith) {
  ASSERT_TRUE(FontFilesAvailable()) << "the bundled font is needed to measure";
  DeviceOptions options;
  options.samplePath = RUVEX_SAMPLE_FILE;
  for (const char16_t* language : {u"English", u"Hebrew", u"Arabic"}) {
    SCOPED_TRACE(ToUtf8(language));
    NewProgramRun();
    InstallStationEntry();
    InstallRouteDialog();
    SetScreenSize(176, 220);
    SetDeviceLocalTime(2026, 12, 21, 10, 0, 0);
    const WideText name = language;
    int rows = 0;
    std::vector<Step> steps = {Wait(), Look([] { ActiveItem<ListView>(1021).SelectRow(0); }), Press(Key::Action),
                               Look([name] {
                                 currentLanguage = name;
                                 fontName = u"DejaVu Sans";
                                 BuildFonts();
                                 RefreshMainTexts(*mainDialog);
                               }),
                               Press(Key::Down)};
    for (char16_t c : WideView(u"Ferry Terminal")) steps.push_back(Do(UiEvent::Character(c)));
    steps.push_back(Press(Key::Down));
    for (char16_t c : WideView(u"Airport")) steps.push_back(Do(UiEvent::Character(c)));
    steps.push_back(Press(Key::SoftLeft));
    steps.push_back(Look([&rows] {
      ASSERT_EQ(Active().templateId(), 120);
      const auto& list = ActiveItem<ListView>(1007);
      // Without line images (none installed here) the rows keep room for
      // 16-pixel icons.
      const int icon = list.imageList() ? list.imageList()->width() : 16;
      const int room = std::min(list.Column(0).width, list.rect().width()) - icon - 8;
      for (int i = 0; i < list.RowCount(); ++i) {
        const WideText& text = list.Row(i).cells[0];
        const int width = MeasureTextWidth(list.EffectiveFont(), ShapeArabicForDisplay(text));
        EXPECT_LE(width, room) << ToUtf8(text);
        ++rows;
      }
    }));
    RunProgram(steps, options);
    EXPECT_GT(rows, 10);
  }
  currentLanguage = u"English";
}

}  // namespace
}  // namespace ruvex
