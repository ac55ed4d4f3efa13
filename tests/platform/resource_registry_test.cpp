// Resources registered as functions: made at the first lookup, once, and
// replaced like any other registration.
#include "platform/resource_registry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ruvex {
namespace {

// The makers take no arguments, so they report their runs through these counters, which both tests
// set to zero first.
int dialogsMade = 0;
int bitmapsMade = 0;

DialogTemplate CountedDialog() {
  ++dialogsMade;
  DialogTemplate d;
  d.id = 1;  // the registered number wins
  d.width = 40;
  d.caption = u"made";
  return d;
}

Bitmap CountedBitmap() {
  ++bitmapsMade;
  Bitmap b;
  b.width = b.height = 2;
  b.pixels.assign(4, 0xFF102030);
  return b;
}

TEST(ResourceRegistry, AMakerRunsAtTheFirstLookupOnly) {
  dialogsMade = bitmapsMade = 0;
  // No test withdraws its registrations, so the two tests use different numbers, 9101 and 9103.
  RegisterDialogTemplate(9101, CountedDialog);
  RegisterBitmapResource(9101, CountedBitmap);
  EXPECT_EQ(dialogsMade, 0);
  EXPECT_EQ(bitmapsMade, 0);
  // Listed before it is made, in order among the others.
  const std::vector<int> ids = DialogTemplateIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), 9101), ids.end());
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));

  const DialogTemplate* dialog = FindDialogTemplate(9101);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->id, 9101);
  EXPECT_EQ(dialog->width, 40);
  EXPECT_EQ(dialog->caption, u"made");
  // The same address and a count still at 1 show that the made template is kept and handed out
  // again.
  EXPECT_EQ(FindDialogTemplate(9101), dialog);
  EXPECT_EQ(dialogsMade, 1);
  const std::vector<int> after = DialogTemplateIds();
  // The number must not be listed twice, once for its maker and once for the template made from
  // it.
  EXPECT_EQ(std::count(after.begin(), after.end(), 9101), 1);

  const Bitmap* bitmap = FindBitmapResource(9101);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->At(1, 1), 0xFF102030u);
  EXPECT_EQ(FindBitmapResource(9101), bitmap);
  EXPECT_EQ(bitmapsMade, 1);
  // 9102 is never registered: an unknown number gives null, not an empty resource.
  EXPECT_EQ(FindDialogTemplate(9102), nullptr);
  EXPECT_EQ(FindBitmapResource(9102), nullptr);
}

TEST(ResourceRegistry, ALaterRegistrationReplacesAMakerAndTheOtherWayRound) {
  dialogsMade = bitmapsMade = 0;
  RegisterDialogTemplate(9103, CountedDialog);
  DialogTemplate plain;
  plain.id = 9103;
  plain.caption = u"plain";
  RegisterDialogTemplate(plain);
  ASSERT_NE(FindDialogTemplate(9103), nullptr);
  EXPECT_EQ(FindDialogTemplate(9103)->caption, u"plain");
  // The replaced maker is dropped without being run, not run and then overwritten.
  EXPECT_EQ(dialogsMade, 0);
  RegisterDialogTemplate(9103, CountedDialog);
  EXPECT_EQ(FindDialogTemplate(9103)->caption, u"made");
  EXPECT_EQ(dialogsMade, 1);

  RegisterBitmapResource(9103, CountedBitmap);
  Bitmap plainBitmap;
  plainBitmap.width = plainBitmap.height = 1;
  plainBitmap.pixels = {0xFF000000};
  RegisterBitmapResource(9103, plainBitmap);
  EXPECT_EQ(FindBitmapResource(9103)->width, 1);
  RegisterBitmapResource(9103, CountedBitmap);
  EXPECT_EQ(FindBitmapResource(9103)->width, 2);
  // CountedBitmap was registered twice, but the first registration was replaced before any lookup,
  // so only the second one ran.
  EXPECT_EQ(bitmapsMade, 1);
}

}  // namespace
}  // namespace ruvex
