// The contacts dialog (dialog 127): the contacts whose notes name a
// station; Ok writes the chosen contact's label into the focused station
// field of the main dialog.
#pragma once
#include "platform/dialog.h"

namespace ruvex {

inline constexpr int kContactsDialog = 127;

class ContactsDialog : public Dialog {
 public:
  ContactsDialog() : Dialog(kContactsDialog) {}
  bool OnInit() override;
  bool OnCommand(int id, int notification) override;
};

// With a selected row: its label into the main dialog's focused field, and
// the start panel shown again. Without one nothing happens.
void UseSelectedContact(Dialog& contactsDialog);
int OpenContactsDialog(Dialog& main);

// Connects the contacts to the station resolver, the main menu's Contacts
// command and the network load.
void InstallContacts();

}  // namespace ruvex
