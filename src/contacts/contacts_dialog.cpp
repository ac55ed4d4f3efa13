// The contacts dialog, and the contacts' connections to the rest of the
// program.
#include "contacts/contacts_dialog.h"

#include "contacts/contact_lists.h"
#include "platform/controls.h"
#include "platform/ui_loop.h"
#include "shell/layout.h"
#include "shell/main_hooks.h"
#include "stations/line_images.h"
#include "stations/station_matching.h"
#include "texts/text_ids.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

// Shows the contacts in a list and carries the chosen one's label into the main dialog, and also
// offers contact rows to the label resolver without any dialog. OnInit loads the list and selects
// its first row; OnCommand passes an accepted selection to UseSelectedContact before closing.
// InstallContacts hands out the row source and the hooks through which the rest of the program
// gets here.
constexpr int kOkCommand = 40011;
constexpr int kCancelCommand = 40008;
constexpr int kOkCancelBar = 1085;

// The resolver reads the main list, loaded afresh before each lookup.
struct MainContactList : ContactLabelSource {
  void Refresh() override { LoadContacts(nullptr); }
  int RowCount() override { return ContactList(nullptr).Count(); }
  WideText Label(int row) override {
    const ContactEntry* entry = ContactList(nullptr).Entry(row);
    return entry ? ContactLabel(*entry) : WideText();
  }
  WideText StationText(int row) override {
    const ContactEntry* entry = ContactList(nullptr).Entry(row);
    return entry ? entry->stationText : WideText();
  }
};
// Lives as long as the program, because InstallContacts hands out its address.
MainContactList mainContactList;

}  // namespace

bool ContactsDialog::OnInit() {
  if (!InitShellDialog(*this) || !CreateSoftKeyBar(*this, kOkCancelBar)) return true;
  softKeyBar()->SetButtonText(kOkCommand, GetText(text::kOk));
  softKeyBar()->SetButtonText(kCancelCommand, GetText(text::kCancel));
  LayoutDialog(*this);
  ApplyDialogFont(*this);
  ListView* list = ItemAs<ListView>(kContactList);
  if (!list) return true;
  list->SetImageList(&lineImages);
  LoadContacts(this);
  if (list->RowCount() > 0) list->SelectRow(0);
  SetFocus(list);
  return false;
}

bool ContactsDialog::OnCommand(int id, int notification) {
  if (notification != notify::kNone) return false;
  // Both ids end the dialog with kActionCommand, even when no row was selected; a cancel ends it
  // with its own id.
  if (id == kActionCommand || id == kOkCommand) {
    UseSelectedContact(*this);
    EndDialog(kActionCommand);
    return true;
  }
  if (id == kBackCommand || id == kCancelCommand) {
    EndDialog(id);
    return true;
  }
  return false;
}

void UseSelectedContact(Dialog& contactsDialog) {
  int index = -1;
  GetListSelection(contactsDialog, kContactList, &index, nullptr, nullptr);
  Dialog* main = mainDialogServices.dialog;
  // The index counts rows of this dialog's own list, so the lookup passes the same dialog that
  // OnInit loaded, not null as the resolver's source does.
  const ContactEntry* entry = index >= 0 ? ContactList(&contactsDialog).Entry(index) : nullptr;
  if (!entry || !main) return;
  SetFittedText(*main, focusedField, ContactLabel(*entry));
  ShowMainResultPane(*main, -1, -1);
}

int OpenContactsDialog(Dialog& main) {
  ContactsDialog dialog;
  return RunDialog(dialog, &main);
}

void InstallContacts() {
  SetContactLabelSource(&mainContactList);
  mainDialogHooks.openContacts = [](Dialog& main) { OpenContactsDialog(main); };
  mainDialogHooks.resetContactStations = ResetContactStations;
}

}  // namespace ruvex
