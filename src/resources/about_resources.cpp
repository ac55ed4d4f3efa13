// The about box (dialog 104), the network information (dialog 109), the
// product picture 106 and the soft-key bar 1085 (Ok, Cancel).
#include "resources/shell_resources.h"
#include "resources/template_helpers.h"
#include "shell/product.h"

namespace ruvex {
namespace {
using namespace resource;
using K = ControlKind;

// A train front in the product's colours.
Bitmap ProductPicture() {
  Bitmap b = Canvas(28, 28, 0x00000000);
  // FillRect leaves out its right and bottom edges, so this body covers columns 4 to 23 and rows 2
  // to 23. Later shapes overwrite earlier ones, so the window and the lamps must be drawn after
  // it.
  FillRect(b, 4, 2, 24, 24, 0xFF2050C0);
  FillRect(b, 7, 5, 21, 13, 0xFFE8F0FF);
  FillCircle(b, 9, 18, 2, 0xFFFFE060);
  FillCircle(b, 19, 18, 2, 0xFFFFE060);
  DrawLine(b, 4, 26, 10, 24, 2, 0xFF303030);
  DrawLine(b, 24, 26, 18, 24, 2, 0xFF303030);
  return b;
}

}  // namespace

// The bar keeps the default menu number because neither key opens a menu; the bars that do have
// one set it and end their right key with true.
void RegisterOkCancelBar() {
  SoftKeyBarTemplate bar;
  bar.id = 1085;
  bar.left = {40011, 32847, false};
  bar.right = {40008, 32848, false};
  RegisterSoftKeyBarTemplate(bar);
}

void RegisterAboutResources() {
  RegisterDialogTemplate(104, [] {
    DialogTemplate about;
    about.width = 104;
    about.height = 84;
    about.caption = u"About";
    // The edit 1040 takes the full width from y 31 to 84, the bottom of the dialog. The hidden
    // labels 1038 and 1083 lie inside that area, so showing them also means making room for them.
    about.controls = {
        Pic(-1, 106, 0, 0, 20, 20),
        Ctl(1037, K::Label, 20, 2, 80, 8),
        Hidden(Ctl(1038, K::Label, 8, 48, 96, 8, 0, kProductEditions)),
        Ctl(1039, K::Label, 18, 13, 79, 16),
        Hidden(Ctl(1083, K::Label, 11, 58, 83, 8, 0, kProductWebAddress)),
        Ctl(1040, K::Edit, 0, 31, 104, 53, 0x804),
        Ctl(1061, K::UpDown, 0, 0, 0, 0, 0x614),
    };
    return about;
  });

  RegisterDialogTemplate(109, [] {
    DialogTemplate info;
    info.width = 98;
    info.height = 85;
    info.caption = u"Network";
    info.controls = {
        Pic(-1, 106, 0, 0, 21, 20),
        Ctl(1041, K::Label, 24, 2, 75, 19),
        Ctl(1004, K::Edit, 0, 22, 98, 63, 0x804),
        Ctl(1060, K::UpDown, 0, 0, 6, 6, 0x614),
    };
    return info;
  });

  // ProductPicture is handed over uncalled. Both dialogs above refer to it by the number 106 in
  // their first control.
  RegisterBitmapResource(106, ProductPicture);
}

}  // namespace ruvex
