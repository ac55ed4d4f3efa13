// The main dialog (dialog 103), its soft-key bar 1 and menu 2, the start
// panel picture 235 and the small picture 113 beside the day and hour.
#include "resources/shell_resources.h"
#include "resources/template_helpers.h"

namespace ruvex {
namespace {
using namespace resource;
using K = ControlKind;

// A small map of three lines crossing at two stations.
Bitmap StartPanelPicture() {
  Bitmap b = Canvas(104, 40, 0xFFFFFFFF);
  // The drawing order decides what stays visible at a crossing: red lies under blue, blue under
  // green, and the station dots cover all three.
  DrawLine(b, 4, 30, 100, 30, 3, 0xFFD0202A);   // red line
  DrawLine(b, 10, 6, 60, 30, 3, 0xFF2050C0);    // blue line
  DrawLine(b, 60, 30, 96, 8, 3, 0xFF2050C0);
  DrawLine(b, 30, 36, 84, 4, 3, 0xFF20A040);    // green line
  for (int x : {4, 36, 60, 84, 100}) FillCircle(b, x, 30, 3, 0xFF202020);
  // These are the outer ends of the blue line, which lie off the row at y 30: x 10 gives y 6 and x
  // 96 gives y 8, matching the end points of the two blue strokes above.
  for (int x : {10, 96}) FillCircle(b, x, x == 10 ? 6 : 8, 3, 0xFF202020);
  // A smaller white disc inside the dark one turns the dot at (60, 30), where red and blue meet,
  // into a ring.
  FillCircle(b, 60, 30, 2, 0xFFFFFFFF);
  return b;
}

// A clock face.
Bitmap DayHourPicture() {
  Bitmap b = Canvas(12, 12, 0x00000000);
  // The white disc of radius 4 on the dark one of radius 5 leaves only a thin dark rim. The hands
  // come last, or the white disc would cover them; they point up and right, at three o'clock.
  FillCircle(b, 6, 6, 5, 0xFF303030);
  FillCircle(b, 6, 6, 4, 0xFFFFFFFF);
  DrawLine(b, 6, 6, 6, 3, 1, 0xFF303030);
  DrawLine(b, 6, 6, 8, 6, 1, 0xFF303030);
  return b;
}

}  // namespace

void RegisterMainDialogResources() {
  RegisterDialogTemplate(103, [] {
    DialogTemplate d;
    d.width = 334;
    d.height = 86;
    d.caption = u"Ruvex";
    // The controls visible from the start end by x 118, while many of the hidden ones are placed
    // from x 219 on, so the template is much wider than what it first shows. The trees 1034 and
    // 1035 share one rectangle and both start visible. Hidden with true as its last argument also
    // disables the control; without it the control is merely invisible.
    d.controls = {
        Pic(235, 235, 6, 36, 112, 43),
        Ctl(1005, K::ComboBox, 0, 0, 102, 30, 0x102),
        Ctl(1006, K::ComboBox, 0, 12, 102, 30, 0x102),
        Hidden(Ctl(1012, K::Label, 219, 12, 103, 8, 0, u"\u00B2"), true),
        Hidden(Ctl(1023, K::Edit, 237, 0, 47, 36, 0x8c4), true),
        Hidden(Ctl(1024, K::Label, 243, 0, 19, 8, 0, u"Sites:")),
        Hidden(Ctl(1025, K::Label, 229, 11, 19, 8, 0, u"Stations:"), true),
        Hidden(Ctl(1026, K::Label, 230, 0, 19, 8, 0, u"Lines:"), true),
        Ctl(1027, K::Label, 0, 78, 99, 8, style::kLabelCentre),
        Hidden(Ctl(1030, K::Label, 260, 17, 13, 8, 0, u"000"), true),
        Hidden(Ctl(1031, K::Label, 288, 16, 13, 8, 0, u"000"), true),
        Hidden(Ctl(1032, K::Label, 256, 5, 39, 8, 0, u"00/00/0000"), true),
        Hidden(Ctl(1033, K::Label, 229, 17, 17, 8, 0, u"0000"), true),
        Ctl(1034, K::TreeView, 0, 34, 101, 51, 0x20),
        Ctl(1035, K::TreeView, 0, 34, 101, 51),
        Hidden(Ctl(1010, K::ListBox, 0, 23, 35, 10, 0x101)),
        Hidden(Ctl(1089, K::UpDown, 0, 0, 0, 0, 0x277)),
        Hidden(Ctl(1036, K::ListBox, 36, 23, 40, 10, 0x101)),
        Hidden(Ctl(1088, K::UpDown, 0, 0, 0, 0, 0x277)),
        Pic(1068, 113, 92, 25, 9, 8),
        Hidden(Ctl(1002, K::ListView, 241, 11, 54, 25, 0x804d)),
    };
    return d;
  });

  // This entry only opens a submenu, so it gets no command number of its own.
  MenuItemTemplate ruvex;
  ruvex.text = u"Ruvex";
  ruvex.popup = {Item(40005, u"1 Select"),    Item(40001, u"2 About"),  Separator(),
                 Item(5, u"3 Preferences"),   Separator(),              Item(40004, u"4 Subscribe"),
                 Item(32849, u"5 Email"),     Separator(),              Item(32818, u"6 About...")};
  MenuTemplate menu;
  menu.id = 2;
  // The numbering in the labels starts at 2 because the submenu above takes the first place. The
  // braces copy the submenu into the list, so it must be complete before this line.
  menu.items = {ruvex,
                Separator(),
                Item(40022, u"2 Details"),
                Item(40029, u"3 Back"),
                Item(40007, u"4 Raz"),
                Item(40008, u"5 Contacts"),
                Item(40002, u"6 Lines"),
                Item(40009, u"7 Sites"),
                Item(40012, u"8 Quit")};
  RegisterMenuTemplate(std::move(menu));

  SoftKeyBarTemplate bar;
  bar.id = 1;
  // The bar and its menu have different numbers here, while the other bars with a menu share one
  // number with it.
  bar.menu = 2;
  bar.left = {3, 6, false};
  bar.right = {4, 7, true};
  RegisterSoftKeyBarTemplate(bar);

  // The number 235 is both a bitmap and the control that shows it; bitmap 113 is shown by control
  // 1068.
  RegisterBitmapResource(235, StartPanelPicture);
  RegisterBitmapResource(113, DayHourPicture);
}

}  // namespace ruvex
