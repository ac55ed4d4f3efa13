// BuildFonts and the operations that hand the user fonts to controls.
#include <functional>

#include "network/network.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "../platform/ui_fixture.h"

namespace ruvex {
namespace {

constexpr int kMain = 9601;
constexpr int kOther = 9602;

// Registers two dialogs with the same ten control ids, so that a test can compare what each gets
// while both are open.
class UserFontsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::vector<ControlTemplate> controls;
    for (int id : {1005, 1010, 1027, 1009, 1008, 1036, 1040, 1004, 1021, 1015})
      controls.push_back(MakeControl(id, ControlKind::Label, 0, 0, 50, 8));
    RegisterTestDialog(kMain, controls);
    RegisterTestDialog(kOther, controls);
  }
  void TearDown() override {
    // The fonts are released before the base class takes down what its own SetUp made.
    ResetFonts();
    UiTest::TearDown();
  }
  // Runs the main test dialog and, inside it, the other one; `inMain` and
  // `inOther` run during their initialisation.
  void RunBoth(std::function<void(Dialog&)> inMain, std::function<void(Dialog& main, Dialog& other)> inOther) {
    // Keeps a reference to the outer dialog. That is valid because the outer one is still inside
    // its OnInit while this one runs.
    struct Inner : Dialog {
      Inner(Dialog& main, std::function<void(Dialog&, Dialog&)> f) : Dialog(kOther), main_(main), f_(std::move(f)) {}
      bool OnInit() override {
        if (f_) f_(main_, *this);
        // Ending the dialog during its initialisation makes RunDialog return without waiting for
        // input.
        EndDialog(1);
        return true;
      }
      Dialog& main_;
      std::function<void(Dialog&, Dialog&)> f_;
    };
    struct Outer : Dialog {
      Outer(std::function<void(Dialog&)> a, std::function<void(Dialog&, Dialog&)> b)
          : Dialog(kMain), a_(std::move(a)), b_(std::move(b)) {}
      bool OnInit() override {
        // Runs before the inner dialog exists, so whatever it does to the main dialog is in place
        // when `inOther` runs. Either function may be empty and is then skipped.
        if (a_) a_(*this);
        Inner inner(*this, b_);
        RunDialog(inner, this);
        EndDialog(1);
        return true;
      }
      std::function<void(Dialog&)> a_;
      std::function<void(Dialog&, Dialog&)> b_;
    } outer(std::move(inMain), std::move(inOther));
    RunDialog(outer, nullptr);
  }
};

TEST_F(UserFontsTest, EmptyFontNameKeepsTheSystemFontAndNoOtherFonts) {
  BuildFonts();
  EXPECT_EQ(mainFont, SystemFont());
  EXPECT_EQ(boldFont, kNoFont);
  EXPECT_EQ(listFont, kNoFont);
  // BuildFonts fills the empty name with that of the system font, so a later save has a name to
  // write.
  EXPECT_EQ(fontName, FontFaceName(SystemFont()));
  // Without a list font the list and main fonts are not handed out.
  RunBoth([](Dialog& main) {
    ApplyListFont(main, 1015);
    ApplyMainFont(main, 1005);
    ApplyBoldFont(main, 1008);
    EXPECT_EQ(main.Item(1015)->font(), kNoFont);
    EXPECT_EQ(main.Item(1005)->font(), kNoFont);
    EXPECT_EQ(main.Item(1008)->font(), kNoFont);
  }, {});
}

TEST_F(UserFontsTest, AFamilyThatIsNotInstalledGivesCharacterSet0) {
  fontName = u"No Such Family 4711";
  SetScreenSize(240, 320);
  BuildFonts();
  ASSERT_NE(mainFont, kNoFont);
  const FontDescription* main = FontDescriptionOf(mainFont);
  const FontDescription* bold = FontDescriptionOf(boldFont);
  const FontDescription* list = FontDescriptionOf(listFont);
  // All three must exist before the checks below read through the pointers.
  ASSERT_TRUE(main && bold && list);
  EXPECT_EQ(main->charset, 0);
  EXPECT_EQ(main->faceName, u"No Such Family 4711");
  EXPECT_EQ(main->height, -14);
  EXPECT_EQ(main->weight, 400);
  EXPECT_EQ(main->pitchAndFamily, 0x20);
  EXPECT_EQ(bold->weight, 700);
  EXPECT_EQ(list->weight, 400);
  // The list font has the weight of the main font but is a font of its own, with its own handle.
  EXPECT_NE(listFont, mainFont);
}

TEST_F(UserFontsTest, NarrowScreensTakeAnElevenPointFont) {
  fontName = u"DejaVu Sans";
  SetScreenDpiY(120);
  BuildFonts();  // 176 pixels wide
  // 11 * 120 / 72 is 18.33; rounding down instead of toward zero would give -19.
  EXPECT_EQ(FontDescriptionOf(mainFont)->height, -18);  // -11 * 120 / 72, toward zero
}

TEST_F(UserFontsTest, AnInstalledFamilyGivesItsCharacterSet) {
  for (const FontFamily& family : EnumerateFontFamilies()) {
    // A family with character set 0 would prove nothing, since a missing family gives 0 too. 31
    // characters is also the longest font name that loading the settings accepts.
    if (family.faceName.empty() || family.charset == 0 || family.faceName.size() > 31) continue;
    fontName = family.faceName;
    BuildFonts();
    EXPECT_EQ(FontDescriptionOf(mainFont)->charset, family.charset);
    return;
  }
  // Reports the test as skipped, not passed, when no family could be checked.
  GTEST_SKIP() << "no installed family reports a character set other than 0";
}

TEST_F(UserFontsTest, DialogFontSkipsTheExcludedControls) {
  fontName = u"DejaVu Sans";
  RunBoth(
      [](Dialog& main) {
        ApplyDialogFont(main);  // no fonts yet: nothing
        EXPECT_EQ(main.font(), kNoFont);
        EXPECT_EQ(main.Item(1005)->font(), kNoFont);
      },
      [](Dialog& main, Dialog& other) {
        // Must be set before BuildFonts, which copies the title into control 1027 of the main
        // dialog.
        net.networkTitle = u"Harbourton & Co";
        BuildFonts();  // gives mainFont to the active window: `other`
        // Controls 1027, 1009, 1008 and 1036 take the main font here, but not in the main dialog,
        // as checked below. The exclusions depend on the dialog.
        for (int id : {1005, 1027, 1009, 1008, 1036, 1015}) EXPECT_EQ(other.Item(id)->font(), mainFont) << id;
        for (int id : {1040, 1004, 1021, 1010}) EXPECT_EQ(other.Item(id)->font(), kNoFont) << id;
        EXPECT_EQ(other.font(), mainFont);
        // The main dialog gets its title, in bold, and its bold 1008.
        EXPECT_EQ(main.Item(1027)->text(), u"Harbourton & Co");
        EXPECT_EQ(main.Item(1027)->font(), boldFont);
        EXPECT_EQ(main.Item(1008)->font(), boldFont);
        // BuildFonts gives the main font only to the active window; the main dialog gets it from
        // the ApplyDialogFont call that follows.
        EXPECT_EQ(main.Item(1005)->font(), kNoFont);
        ApplyDialogFont(main);
        EXPECT_EQ(main.Item(1005)->font(), mainFont);
        EXPECT_EQ(main.Item(1015)->font(), mainFont);
        for (int id : {1010, 1027, 1009, 1008, 1036, 1040, 1004, 1021}) EXPECT_NE(main.Item(id)->font(), mainFont) << id;
        // The id 0 means the dialog itself, not one of its controls.
        ApplyListFont(other, 0);
        EXPECT_EQ(other.font(), listFont);
        // The exclusions hold only for a whole dialog: a control named by its id gets the font,
        // even 1040.
        ApplyMainFont(other, 1040);
        EXPECT_EQ(other.Item(1040)->font(), mainFont);
      });
}

TEST_F(UserFontsTest, ADeletedFontDrawsAsTheSystemFont) {
  fontName = u"DejaVu Sans";
  BuildFonts();
  RunBoth([](Dialog& main) {
    ApplyBoldFont(main, 1009);
    FontHandle old = boldFont;
    BuildFonts();  // deletes the previous bold font
    // The control keeps the handle of the deleted font, as BuildFonts does not give 1009 a new
    // one. After a rebuild, a font handed out this way has to be applied again.
    EXPECT_EQ(main.Item(1009)->font(), old);
    EXPECT_EQ(main.Item(1009)->EffectiveFont(), SystemFont());
  }, {});
}

}  // namespace
}  // namespace ruvex
