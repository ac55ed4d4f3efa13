// The preferences dialog (dialog 107) and the font picture 245.
#include "resources/shell_resources.h"
#include "resources/template_helpers.h"

namespace ruvex {
namespace {
using namespace resource;
using K = ControlKind;

// A capital A.
Bitmap FontPicture() {
  Bitmap b = Canvas(20, 20, 0x00000000);
  // The two legs meet at (10, 2). At y 12 their centres are at x 5 and x 14, so the bar from 6 to
  // 14 touches both; moving a leg means moving the bar too.
  DrawLine(b, 3, 17, 10, 2, 3, 0xFF303030);
  DrawLine(b, 10, 2, 17, 17, 3, 0xFF303030);
  DrawLine(b, 6, 12, 14, 12, 2, 0xFF303030);
  return b;
}

}  // namespace

void RegisterPreferencesResources() {
  RegisterDialogTemplate(107, [] {
    DialogTemplate d;
    d.width = 119;
    d.height = 81;
    d.caption = u"Preferences";
    // The up-downs 1059 and 1064 have empty rectangles and each directly follows its list box, so
    // only the order shows which belongs to which. Keep the pairs together when adding controls.
    d.controls = {
        Ctl(1042, K::CheckBox, 0, 0, 119, 10),
        Ctl(1043, K::CheckBox, 0, 8, 119, 10),
        Ctl(1044, K::CheckBox, 0, 16, 119, 10),
        Ctl(1045, K::CheckBox, 0, 25, 119, 10),
        Pic(-1, 245, 0, 35, 15, 16),
        Ctl(1048, K::ListBox, 16, 35, 80, 12, 0x103),
        Ctl(1059, K::UpDown, 0, 0, 0, 0, 0x276),
        Ctl(1014, K::ListBox, 0, 49, 96, 12, 0x103),
        Ctl(1064, K::UpDown, 0, 0, 0, 0, 0x276),
        Ctl(1049, K::Label, 0, 60, 119, 8),
        Ctl(1046, K::Edit, 0, 69, 96, 12),
    };
    return d;
  });
  // The function itself is registered, so the picture is not drawn at this point.
  RegisterBitmapResource(245, FontPicture);
}

}  // namespace ruvex
