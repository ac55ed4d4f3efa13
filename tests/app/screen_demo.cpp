/*
 * Builds a dialog with one of each common control, registers its templates, and feeds it scripted
 * input. RegisterDemo must run before a DemoDialog opens, since the dialog, its menu and its
 * soft-key bar are found by the one id they share. The constructor fills the image list, OnInit
 * fills the controls, and OnCommand then handles menu choices and soft keys on the selected list
 * row. StepSource stands in for the user: the event loop asks it for events, and it runs any
 * checks queued between them while the dialog is open.
 */
#include "screen_demo.h"

#include "platform/message_host.h"

namespace ruvex::screen_demo {
namespace {

ControlTemplate Make(int id, ControlKind kind, int x, int y, int w, int h, uint32_t style = 0, WideView text = u"") {
  ControlTemplate t;
  t.id = id;
  t.kind = kind;
  t.x = x;
  t.y = y;
  t.width = w;
  t.height = h;
  t.style = style;
  t.text = WideText(text);
  return t;
}

MenuItemTemplate Item(int command, const char16_t* text, bool greyed = false) {
  MenuItemTemplate t;
  t.command = command;
  t.text = text;
  t.greyed = greyed;
  return t;
}

// Packs the colour as 0xAARRGGBB with full opacity: kRed (200, 30, 40) becomes 0xFFC81E28.
uint32_t Argb(Colour c) { return 0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue; }

Bitmap White16() {
  Bitmap b;
  b.width = b.height = 16;
  b.pixels.assign(256, 0xFFFFFFFFu);
  return b;
}

}  // namespace

// Each width is one row of the disc, centred on column 8, in image rows 4 to 11. The first, 4
// wide, covers columns 6 to 9; the widest cover 4 to 11.
Bitmap LineDisc(Colour colour) {
  Bitmap b = White16();
  const int widths[8] = {4, 6, 8, 8, 8, 8, 6, 4};
  for (int row = 0; row < 8; ++row)
    for (int x = 8 - widths[row] / 2; x < 8 + widths[row] / 2; ++x) b.pixels[size_t(4 + row) * 16 + size_t(x)] = Argb(colour);
  return b;
}

// Draws two ladders, in columns 2 to 5 and 10 to 13. Even rows are filled across as rungs, odd
// rows get only the two outer columns, and the columns between the ladders stay white.
Bitmap LineTrack(Colour colour) {
  Bitmap b = White16();
  for (int y = 0; y < 16; ++y) {
    for (int ladder : {2, 10}) {
      for (int x = ladder; x < ladder + 4; ++x) {
        bool outer = x == ladder || x == ladder + 3;
        if (y % 2 == 0 || outer) b.pixels[size_t(y) * 16 + size_t(x)] = Argb(colour);
      }
    }
  }
  return b;
}

void RegisterDemo() {
  DialogTemplate t;
  t.id = kDialog;
  t.width = 140;
  t.height = 160;
  t.caption = u"Ruvex demo";
  ControlTemplate spin = Make(kSpin, ControlKind::UpDown, 0, 0, 0, 0, 0x41);  // horizontal, wrapping
  spin.visible = false;
  t.controls = {Make(kFrom, ControlKind::Label, 2, 3, 28, 8, 0, u"From"),
                Make(kCombo, ControlKind::ComboBox, 32, 1, 104, 60),
                Make(kEdit, ControlKind::Edit, 2, 15, 134, 11),
                Make(kList, ControlKind::ListView, 0, 29, 140, 52),
                Make(kDays, ControlKind::ListBox, 2, 84, 44, 11),
                spin,
                Make(kCheck, ControlKind::CheckBox, 52, 84, 84, 11, 0, u"&Stations && lines"),
                Make(kTree, ControlKind::TreeView, 0, 98, 140, 40)};
  RegisterDialogTemplate(t);
  MenuTemplate menu;
  menu.id = kDialog;
  // Command 0, as this entry only opens its pop-up and has no case in OnCommand.
  MenuItemTemplate sort = Item(0, u"Sort");
  sort.popup = {Item(kByName, u"By name"), Item(kByValue, u"By value")};
  MenuItemTemplate separator;
  separator.separator = true;
  menu.items = {sort, separator, Item(kDelete, u"Delete"), Item(kAbout, u"About"), Item(50003, u"Never", true),
                Item(kExit, u"Exit")};
  RegisterMenuTemplate(menu);
  SoftKeyBarTemplate bar;
  bar.id = kDialog;
  bar.menu = kDialog;
  // The left key sends 40011, which OnCommand answers by closing the dialog with result 1.
  bar.left = {40011, 32847, false};
  bar.right = {4, 32822, true};
  RegisterSoftKeyBarTemplate(bar);
}

// Order matters, as rows refer to images by index: 0 to 2 are the discs in red, green and blue, 3
// to 5 the tracks. Image 5 is thus the blue track. White is the mask colour, so the row's
// background shows through there.
DemoDialog::DemoDialog(bool ticking) : Dialog(kDialog), ticking_(ticking) {
  for (Colour c : {kRed, kGreen, kBlue}) images_.Add(LineDisc(c), Colour{255, 255, 255});
  for (Colour c : {kRed, kGreen, kBlue}) images_.Add(LineTrack(c), Colour{255, 255, 255});
}

bool DemoDialog::OnInit() {
  // Result 2 tells a failed start from the 0 of Exit and the 1 of the left soft key.
  if (!InitShellDialog(*this) || !CreateSoftKeyBar(*this, kDialog)) {
    EndDialog(2);
    return false;
  }
  auto* combo = ItemAs<ComboBox>(kCombo);
  for (const char16_t* s : {u"Opéra", u"Odéon", u"Oberkampf"}) combo->AddString(s);
  combo->SetText(u"Opéra");
  ItemAs<Edit>(kEdit)->SetText(u"Gare du Nord");
  auto* list = ItemAs<ListView>(kList);
  list->SetImageList(&images_);
  // The two columns take the dialog's width less 4 pixels: width - 50 for the name and 46 for the
  // minutes.
  list->InsertColumn(0, u"Line", rect().width() - 50);
  list->InsertColumn(1, u"Min", 46, ColumnAlign::Right);
  struct R {
    const char16_t* name;
    const char16_t* minutes;
    int image;
    uint32_t state;
  } rows[] = {{u"Harbour Line", u"12", 0, 0},
              {u"Coast Line", u"7", 1, item_state::kBold | item_state::kSelected | item_state::kFocused},
              {u"River Tram", u"25", 5, 0}};
  // Values number the rows 1 to 3 in the order they are added, so sorting by value restores that
  // order after a sort by name.
  int value = 1;
  for (const R& r : rows) {
    ListRow row;
    row.cells = {r.name, r.minutes};
    row.image = r.image;
    row.state = r.state;
    row.value = value++;
    list->AppendRow(row);
  }
  auto* days = ItemAs<ListBox>(kDays);
  for (const char16_t* d : {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"}) days->AddString(d);
  days->SetCurSel(2);
  ItemAs<CheckBox>(kCheck)->SetChecked(true);
  auto* tree = ItemAs<TreeView>(kTree);
  tree->InsertRoot(u"Harbourton", item_state::kBold, item_state::kBold);
  TreeItemHandle north = tree->InsertRoot(u"North Quay", 0, 0);
  tree->InsertRoot(u"Old Town", 0, 0);
  tree->Select(north);
  if (ticking_) SetTimer(1, 1000);
  SetFocus(kList);
  return false;
}

// Counts ticks of timer 1, which OnInit starts at 1000 ms only when ticking was asked for.
void DemoDialog::OnTimer(int id) {
  if (id != 1) return;
  ++seconds_;
  Item(kFrom)->SetText(u"T+" + FromUtf8(std::to_string(seconds_)));
}

// SelectedRow is negative when nothing is selected. The kDelete case uses the row without testing
// it, so Delete has to stay disabled then.
void DemoDialog::OnMenuPopup(Menu& menu) { menu.EnableItem(kDelete, ItemAs<ListView>(kList)->SelectedRow() >= 0); }

bool DemoDialog::OnCommand(int id, int notification) {
  // Recorded before the notification test below, so that control notifications appear in the list
  // as well as plain commands.
  commands.emplace_back(id, notification);
  auto* list = ItemAs<ListView>(kList);
  int row = list->SelectedRow();
  if (notification != notify::kNone) return false;
  switch (id) {
    case kActionCommand:
      if (row >= 0) ItemAs<Edit>(kEdit)->SetText(list->Row(row).text());
      return true;
    case kBackCommand:
      // Acts as backspace in a focused edit field: a selection is erased, otherwise the character
      // before the caret. With the caret at 2 in "abc", start drops to 1, "b" goes and the caret
      // lands at 1. At position 0 nothing is erased, and with another control focused the key is
      // consumed without effect.
      if (auto* focus = dynamic_cast<Edit*>(this->focus())) {
        EditSelection s = focus->selection();
        WideText t = focus->text();
        if (s.start != s.end) t.erase(size_t(s.start), size_t(s.end - s.start));
        else if (s.start > 0) t.erase(size_t(--s.start), 1);
        focus->SetText(t);
        focus->SetSelection(s.start, s.start);
      }
      return true;
    case kDelete: {
      MessageRequest ask;
      ask.caption = u"Ruvex";
      ask.text = u"Do you want to delete\r\n\"" + list->Row(row).text() + u"\" ?";
      ask.icon = MessageIcon::Warning;
      ask.buttons = MessageButtons::YesNo;
      // The box returns only once it is answered, and any answer but Yes leaves the row in place.
      if (ShowMessageBox(ask) == MessageAnswer::Yes) list->DeleteRow(row);
      return true;
    }
    case kAbout: {
      MessageRequest about;
      about.caption = u"About";
      about.text = u"Ruvex, a route calculator for city networks.";
      about.icon = MessageIcon::Information;
      ShowMessageBox(about);
      return true;
    }
    case kByName:
      list->SortRows([](const ListRow& a, const ListRow& b) { return a.text().compare(b.text()); });
      return true;
    case kByValue:
      // The sort wants a negative, zero or positive result. Subtraction serves because the values
      // are just 1 to 3 and cannot overflow.
      list->SortRows([](const ListRow& a, const ListRow& b) { return a.value - b.value; });
      return true;
    case 40011: EndDialog(1); return true;
    case kExit: EndDialog(0); return true;
  }
  return false;
}

// A step holds either an event or a check; the one left empty tells Next which it is. Returning
// the source lets calls be chained.
StepSource& StepSource::Event(UiEvent event) {
  steps_.push_back({std::move(event), {}});
  return *this;
}

StepSource& StepSource::Check(std::function<void()> check) {
  steps_.push_back({std::nullopt, std::move(check)});
  return *this;
}

// Runs the checks that stand before the next event, then returns that event. The position moves on
// before a check runs, so no step is handed out twice. Checks after the last event run on the
// following call, which then reports the end of input, as do all later calls.
UiEvent StepSource::Next() {
  while (next_ < steps_.size()) {
    Step& step = steps_[next_++];
    if (step.event) return *step.event;
    step.check();
  }
  return UiEvent::EndOfInput();
}

}  // namespace ruvex::screen_demo
