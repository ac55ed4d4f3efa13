// ruvex contacts [list] | contacts import FILE.vcf [--narrow-notes]: the
// contacts with station tags as the program reads them, and the contacts
// database of the older devices filled from vCards.
#include <cstdio>
#include <string>

#include "app/commands.h"
#include "contacts/contact_lists.h"
#include "contacts/contact_records.h"
#include "contacts/contact_sources.h"
#include "platform/file_store.h"

namespace ruvex {
namespace {

int Usage() {
  std::fprintf(stderr, "usage: ruvex contacts [list] | ruvex contacts import FILE.vcf [--narrow-notes]\n");
  return 2;
}

// One line per row: label, a tab, the station text.
int List() {
  LoadContacts(nullptr);
  ContactList list(nullptr);
  for (int row = 0; row < list.Count(); ++row) {
    const ContactEntry* entry = list.Entry(row);
    std::printf("%s\t%s\n", ToHostText(ContactLabel(*entry)).c_str(), ToHostText(entry->stationText).c_str());
  }
  return 0;
}

int Import(const std::string& file, bool narrowNotes) {
  std::vector<VCard> cards;
  std::vector<std::string> skipped;
  if (!ReadAddressBook(file, cards, skipped) || !skipped.empty()) {
    std::fprintf(stderr, "ruvex: %s: not a readable vCard file of at most %zu MB\n", file.c_str(),
                 kMaxVCardFileBytes >> 20);
    return 1;
  }
  std::vector<uint8_t> bytes = EncodeContactRecords(ContactRecordsOf(cards, narrowNotes));
  if (!WriteDeviceFile(kContactsDatabasePath, bytes)) {
    std::fprintf(stderr, "ruvex: cannot write %s\n", HostPath(kContactsDatabasePath).c_str());
    return 1;
  }
  std::printf("%zu contacts written to %s\n", cards.size(), HostPath(kContactsDatabasePath).c_str());
  return 0;
}

int Contacts(const CommandContext& context) {
  const auto& args = context.args;
  if (args.empty() || (args.size() == 1 && args[0] == "list")) return List();
  if (args[0] != "import" || args.size() < 2 || args.size() > 3) return Usage();
  bool narrow = false;
  if (args.size() == 3) {
    if (args[2] != "--narrow-notes") return Usage();
    narrow = true;
  }
  return Import(args[1], narrow);
}

RegisterCommand reg("contacts", "contacts [list] | contacts import FILE.vcf [--narrow-notes]", Contacts);

}  // namespace
}  // namespace ruvex
