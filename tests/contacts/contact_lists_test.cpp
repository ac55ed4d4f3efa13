// The contact lists from both sources, their order, the record store's
// layouts and errors, bad address books, and the contacts dialog.
#include "contacts/contact_lists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "../main/device_fixture.h"
#include "contacts/contact_records.h"
#include "contacts/contact_sources.h"
#include "contacts/contacts_dialog.h"
#include "contacts/station_tags.h"
#include "main/main_dialog.h"
#include "platform/controls.h"
#include "platform/device.h"
#include "platform/file_store.h"
#include "platform/text_services.h"
#include "shell/main_hooks.h"
#include "stations/station_matching.h"
#include "texts/texts.h"

namespace ruvex {
namespace {
namespace fs = std::filesystem;

class ContactListsTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    book_ = root_ / "address-book";
    fs::create_directories(book_);
    setenv("RUVEX_CONTACTS", book_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("RUVEX_CONTACTS");
    DeviceTest::TearDown();
  }
  void WriteCard(const std::string& name, const std::string& text) {
    std::ofstream(book_ / name, std::ios::binary) << text;
  }
  // The main list as label and station text, one "label=stations" each.
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    ContactList list(nullptr);
    for (int r = 0; r < list.Count(); ++r)
      rows.push_back(ToUtf8(ContactLabel(*list.Entry(r))) + "=" + ToUtf8(list.Entry(r)->stationText));
    return rows;
  }
  static std::string Card(const std::string& n, const std::string& org, const std::string& note) {
    std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    if (!n.empty()) text += "N:" + n + "\r\n";
    if (!org.empty()) text += "ORG:" + org + "\r\n";
    return text + "NOTE:" + note + "\r\nEND:VCARD\r\n";
  }
  std::vector<ContactProperty> Props(std::initializer_list<std::pair<uint32_t, WideText>> props) {
    std::vector<ContactProperty> out;
    for (auto& [id, text] : props) out.push_back({id, PropertyBytes(text)});
    return out;
  }
  void PutRecords(const std::vector<ContactRecord>& records) { PutFile(kContactsDatabasePath, EncodeContactRecords(records)); }
  std::vector<WideText> Messages() const {
    std::vector<WideText> texts;
    for (const MessageRequest& m : messages_) texts.push_back(m.text);
    return texts;
  }
  fs::path book_;
};

namespace p = contact_property;

TEST_F(ContactListsTest, NameRulesOfTheAddressBook) {
  WriteCard("a.vcf", Card(";Anna;;;", "Acme", "<ruvex>Opera</ruvex>") + Card("", "Acme", "<ruvex>Bank</ruvex>") +
                         Card("", "", "<ruvex>Oval</ruvex>") + Card("Zed;;;;", "", "no tag"));
  LoadContacts(nullptr);
  // Anna keeps an empty last name: the company only counts when both names are empty.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"@Anna (H)=Opera", "@Acme(H)=Bank", "@No Name(H)=Oval"}));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ContactListsTest, NameRulesOfTheDatabase) {
  SetPlatform(u"PocketPC", 4);
  PutRecords({{1, Props({{p::kFirstName, u"Anna"}, {p::kCompany, u"Acme"}, {p::kNote, u"<ruvex>Opera</ruvex>"}})},
              {2, Props({{p::kNote, u"<ruvex>Oval</ruvex>"}})}});
  LoadContacts(nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"@Anna Acme(H)=Opera", "@No Name(H)=Oval"}));
}

TEST_F(ContactListsTest, OneContactsRowsComeOtherBusinessHomeAfterEarlierNames) {
  SetPlatform(u"SmartPhone", 4);
  const WideText note = u"<ruvex>Home1</ruvex><ruvex type=\"business\">Work1</ruvex><ruvex type=\"other\">Else</ruvex>";
  PutRecords({{7, Props({{p::kFirstName, u"Anna"}, {p::kLastName, u"Berg"}, {p::kNote, note},
                         {p::kHome[0], u"9 Elm\r\nRoad"}, {p::kBusiness[2], u"London"}, {p::kCommon, u"UK"}})},
              {8, Props({{p::kLastName, u"Adams"}, {p::kNote, u"<ruvex>Oval</ruvex>"}})}});
  LoadContacts(nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"@Adams(H)=Oval", "@Anna Berg(O)=Else", "@Anna Berg(B)=Work1",
                                              "@Anna Berg(H)=Home1"}));
  ContactList list(nullptr);
  EXPECT_EQ(list.Entry(3)->address, u"9 Elm  Road UK");  // each line break a blank
  EXPECT_EQ(list.Entry(2)->address, u"London UK");
  EXPECT_EQ(list.Entry(1)->address, u"UK");
}

TEST_F(ContactListsTest, TheSignOfTheKindColumnFollowsTheNumberOfSorts) {
  // The address book sorts after every contact: with two contacts the kind
  // column ends ascending, with three descending.
  const std::string anna = Card("Berg;Anna", "", "<ruvex>H</ruvex><ruvex type=\"business\">B</ruvex>");
  WriteCard("a.vcf", anna + Card("Cole;Cy", "", ""));
  LoadContacts(nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"@Anna Berg(H)=H", "@Anna Berg(B)=B"}));
  WriteCard("a.vcf", anna + Card("Cole;Cy", "", "") + Card("Dunn;Di", "", ""));
  LoadContacts(nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"@Anna Berg(B)=B", "@Anna Berg(H)=H"}));
}

TEST_F(ContactListsTest, NotesInBothLayoutsAndRichInk) {
  SetPlatform(u"PocketPC", 4);
  const std::string narrow = std::string("see <RUVEX>Op") + "\xE9" + "ra</ruvex>";  // windows-1252
  std::vector<uint8_t> ink = {'{', '\\', 'p', 'w', 'i'};
  for (char c : std::string("<ruvex>Ink</ruvex>")) ink.push_back(uint8_t(c));
  PutRecords({{1, {{p::kLastName, PropertyBytes(u"Wide")}, {p::kNote, PropertyBytes(u"x <rUvEx>Bank</ruvex>")}}},
              {2, {{p::kLastName, PropertyBytes(u"Narrow")}, {p::kNote, std::vector<uint8_t>(narrow.begin(), narrow.end())}}},
              {3, {{p::kLastName, PropertyBytes(u"Ink")}, {p::kNote, ink}}}});
  LoadContacts(nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"@Narrow(H)=Opéra", "@Wide(H)=Bank"}));
}

TEST_F(ContactListsTest, ADamagedDatabaseSaysSoAndKeepsWhatItRead) {
  SetPlatform(u"PocketPC", 4);
  std::vector<uint8_t> bytes = EncodeContactRecords(
      {{1, Props({{p::kLastName, u"Good"}, {p::kNote, u"<ruvex>Oval</ruvex>"}})}, {2, Props({{p::kLastName, u"Cut"}})}});
  bytes.resize(bytes.size() - 3);
  PutFile(kContactsDatabasePath, bytes);
  LoadContacts(nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"@Good(H)=Oval"}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, u"Error\r\nERROR CeReadRecordPropsEx 13 2");

  // A damaged header: the list keeps its rows, and the other message.
  messages_.clear();
  PutFile(kContactsDatabasePath, {'R', 'V', 'X', 'X', 1, 0, 0, 0, 0, 0, 0, 0});
  LoadContacts(nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"@Good(H)=Oval"}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, u"Error\r\nVRAI ERROR Compare 13 0");
}

TEST_F(ContactListsTest, BadAddressBooksAreSkippedOrHinted) {
  WriteCard("good.vcf", Card("Berg;Anna", "", "<ruvex>Opera</ruvex>"));
  // Binary, truncated, over the size bound (sparse), a pipe, unreadable
  // by its name only: none stops the others.
  std::ofstream(book_ / "binary.vcf", std::ios::binary) << std::string("\0\xFF\xFE\x01", 4);
  WriteCard("truncated.vcf", "BEGIN:VCARD\r\nN:Cut;Ca\r\nNOTE:<ruvex>Bank");
  { std::ofstream big(book_ / "big.vcf"); }
  fs::resize_file(book_ / "big.vcf", 50u << 20);
  ASSERT_EQ(::mkfifo((book_ / "pipe.vcf").c_str(), 0600), 0);
  LoadContacts(nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"@Anna Berg(H)=Opera"}));
  EXPECT_TRUE(messages_.empty());

  // A missing address book: the list keeps its rows.
  setenv("RUVEX_CONTACTS", (root_ / "nowhere").c_str(), 1);
  LoadContacts(nullptr);
  EXPECT_EQ(Rows().size(), 1u);

  // An address book without tags: the hint of text 41.
  fs::remove_all(book_);
  fs::create_directories(book_);
  WriteCard("a.vcf", Card("Berg;Anna", "", "no tags"));
  setenv("RUVEX_CONTACTS", book_.c_str(), 1);
  LoadContacts(nullptr);
  EXPECT_TRUE(Rows().empty());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].text.find(GetText(41)), WideText::npos);
}

// The files of a folder book: .vcf and .vcard in any case, one level of
// sub-folders, links to files but not to folders, in the order of their
// paths element by element ("a/x.vcf" before "a-b.vcf", which a plain text
// order would swap).
TEST_F(ContactListsTest, AFolderBookReadsItsFilesInPathOrder) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "y.vcf", std::ios::binary) << Card("Linked folder", "", "");
  std::ofstream(elsewhere / "target.vcf", std::ios::binary) << Card("Linked file", "", "");
  fs::create_directories(book_ / "a" / "b");
  WriteCard("a-b.vcf", Card("Top a-b", "", ""));
  WriteCard("a/x.vcf", Card("Sub a", "", ""));
  WriteCard("a/b/deep.vcf", Card("Too deep", "", ""));
  WriteCard("B.VCARD", Card("Upper case", "", ""));
  WriteCard(".vcf", Card("Dot file", "", ""));
  WriteCard("notes.txt", Card("Not a card file", "", ""));
  WriteCard("z.vcf", Card("Last", "", ""));
  fs::create_directory_symlink(elsewhere, book_ / "linked");
  fs::create_symlink(elsewhere / "target.vcf", book_ / "link.vcf");
  { std::ofstream big(book_ / "a" / "big.vcf"); }
  fs::resize_file(book_ / "a" / "big.vcf", kMaxVCardFileBytes + 1);

  std::vector<VCard> cards;
  std::vector<std::string> skipped;
  ASSERT_TRUE(ReadAddressBook(book_.string(), cards, skipped));
  std::vector<std::string> names;
  for (const VCard& card : cards) names.push_back(ToUtf8(card.lastName));
  EXPECT_EQ(names, (std::vector<std::string>{"Upper case", "Sub a", "Top a-b", "Linked file", "Last"}));
  EXPECT_EQ(skipped, (std::vector<std::string>{(book_ / "a" / "big.vcf").string()}));
}

// A book of many files is read by several threads; the cards still come
// in path order, each file's once, across the runs the threads share.
TEST_F(ContactListsTest, ABookOfManyFilesKeepsPathOrder) {
  std::vector<std::string> expected;
  for (int i = 0; i < 1200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%04d.vcf", i % 3 == 0 ? "s/" : "", i);
    if (i == 0) fs::create_directories(book_ / "s");
    WriteCard(name, Card("Card " + std::to_string(i), "", ""));
  }
  // "s" sorts after every "0nnn.vcf" and before none of them: the files of
  // the folder itself first, then those of "s".
  for (int i = 0; i < 1200; ++i)
    if (i % 3 != 0) expected.push_back("Card " + std::to_string(i));
  for (int i = 0; i < 1200; i += 3) expected.push_back("Card " + std::to_string(i));
  std::vector<VCard> cards;
  std::vector<std::string> skipped;
  ASSERT_TRUE(ReadAddressBook(book_.string(), cards, skipped));
  std::vector<std::string> names;
  for (const VCard& card : cards) names.push_back(ToUtf8(card.lastName));
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(skipped.empty());
}

// The list's one sort by made-once keys orders the rows exactly as the
// stable sorts by kind, first name and last name with the collator did:
// case, accents, width, empty and equal names, both signs of each column.
TEST_F(ContactListsTest, TheSortEqualsStableSortsByEachColumn) {
  const std::vector<std::pair<const char16_t*, const char16_t*>> names = {
      {u"berg", u"Anna"}, {u"Berg", u"anna"}, {u"Bérg", u"Anna"}, {u"Berg", u"Anna"}, {u"", u"Zoe"},
      {u"Berg", u""},     {u"Ｂｅｒｇ", u"Anna"}, {u"Öl", u"Åsa"},  {u"Ol", u"Asa"},   {u"berg", u"Anna"},
      {u"Berg-Lund", u"Bo"}, {u"Berglund", u"Bo"}, {u"Berg Lund", u"Bo"}, {u"ǅemal", u"Ivo"}, {u"Dzemal", u"Ivo"}};
  std::vector<std::shared_ptr<ContactEntry>> entries;
  for (size_t i = 0; i < names.size() * 3; ++i) {
    auto entry = std::make_shared<ContactEntry>();
    entry->lastName = names[i % names.size()].first;
    entry->firstName = names[(i * 7) % names.size()].second;
    entry->kind = int32_t(i % 3);
    entry->stationText = FromUtf8(std::to_string(i));  // tells equal rows apart
    entries.push_back(entry);
  }
  for (int signs = 0; signs < 8; ++signs) {
    const std::array<int, kContactColumns> start = {signs & 1 ? -1 : 1, signs & 2 ? -1 : 1, signs & 4 ? -1 : 1, 1};
    contactsState.headlessRows = entries;
    contactsState.contactSortSign = start;
    SortContactList(nullptr);
    std::vector<std::shared_ptr<ContactEntry>> expected = entries;
    contactsState.contactSortSign = start;
    contactsState.contactSortSign[0] = -contactsState.contactSortSign[0];
    for (int column : {0, 2, 1}) {
      std::stable_sort(expected.begin(), expected.end(), [column](const auto& a, const auto& b) {
        return CompareContactEntries(*a, *b, column) < 0;
      });
    }
    EXPECT_EQ(contactsState.headlessRows, expected) << "signs " << signs;
  }
}

// A large address book is read in runs side by side (an export cut at
// lines where a card begins) and its rows sorted in runs that are merged.
// Whatever the cuts, the cards are those of one reading of the whole text,
// and the rows those of filling the list card by card and sorting once per
// contact. The export puts lines that look like a card's start, but are
// not one, all through the text.
class LargeBookTest : public ContactListsTest {
 protected:
  static std::string TrickyCard(int i) {
    static const char* const kLast[] = {"Berg", "berg", "Bérg", "Öl", "Ol", "Berg-Lund", "Lund"};
    static const char* const kFirst[] = {"Anna", "anna", "", "Åsa", "Bo"};
    const std::string n = std::to_string(i);
    const std::string last = kLast[i % 7], first = kFirst[(i / 7) % 5];
    const std::string eol = i % 5 == 1 ? "\n" : "\r\n";
    std::string begin = "BEGIN:VCARD";
    if (i % 11 == 3) begin = "begin:vcard";
    if (i % 13 == 4) begin = "item1.BEGIN:VCARD";
    std::string text = begin + eol + "VERSION:3.0" + eol;
    if (i % 17 == 5) text = "BEGIN:VCARD" + eol + " folded, so no card begins here" + eol + "VERSION:4.0" + eol;
    // Most of the text before a line that would begin a card but for its fold.
    if (i % 2 == 0) text += "X-PAD:" + std::string(300, 'p') + eol + "BEGIN:VCARD" + eol + " =folded" + eol;
    if (i % 19 != 6 || first.empty()) text += "N:" + last + ";" + first + eol;
    text += "NOTE:" + std::string(size_t(i % 23) * 9, 'x') + "<ruvex>S" + n + "</ruvex>";
    if (i % 3 == 0) text += "\\nBEGIN:VCARD\\n<ruvex type=\"business\">W" + n + "</ruvex>";
    if (i % 4 == 0) text += "<ruvex type=\"other\">O" + eol + " " + n + "</ruvex>";
    if (i % 2 == 1) text += " and a line ending in BEGIN:VCARD";
    text += eol + "ADR;TYPE=home:;;" + n + " Elm Rd;Leeds;;;" + eol;
    if (i % 29 != 7) text += "END:VCARD" + eol;  // now and then a card never ended
    return text;
  }
  // The rows as the list shows them: label, stations and address.
  static std::vector<std::string> ShownRows() {
    std::vector<std::string> rows;
    ContactList list(nullptr);
    for (int r = 0; r < list.Count(); ++r)
      rows.push_back(ToUtf8(ContactLabel(*list.Entry(r))) + "=" + ToUtf8(list.Entry(r)->stationText) + "@" +
                     ToUtf8(list.Entry(r)->address));
    return rows;
  }
  // The cards' rows put into the list in card order, then sorted as a list
  // filled one contact at a time is.
  static std::vector<std::string> RowsCardByCard(const std::vector<VCard>& cards) {
    ClearContactLists(nullptr);
    std::vector<std::shared_ptr<ContactEntry>> batch;
    for (const VCard& card : cards) {
      auto entry = std::make_shared<ContactEntry>();
      entry->firstName = card.firstName;
      entry->lastName = card.lastName;
      if (entry->firstName.empty() && entry->lastName.empty())
        entry->lastName = !card.company.empty() ? card.company : !card.fullName.empty() ? card.fullName : u"No Name";
      WideText business, other;
      ParseStationTags(card.note, business, other, *entry);
      ContactAddressParts parts;
      parts.home = card.home;
      parts.business = card.business;
      parts.other = {card.other[0], card.other[2]};
      AddContactRows(batch, entry, business, other, parts);
    }
    ContactList(nullptr).InsertAtTop(batch);
    // Each sort orders the rows fully and keeps equal ones in their order:
    // stable sorts by each column, with the kind column's sign after one
    // flip per contact, order them as the sorts after every contact do.
    contactsState.contactSortSign[0] = cards.size() % 2 ? -1 : 1;
    for (int column : {0, 2, 1}) {
      std::stable_sort(contactsState.headlessRows.begin(), contactsState.headlessRows.end(),
                       [column](const auto& a, const auto& b) { return CompareContactEntries(*a, *b, column) < 0; });
    }
    std::vector<std::string> rows = ShownRows();
    ClearContactLists(nullptr);
    return rows;
  }
};

TEST_F(LargeBookTest, AnExportReadInRunsReadsAsAWhole) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += TrickyCard(i);
  ASSERT_GT(text.size(), 600000u);
  WriteCard("export.vcf", text);
  std::vector<VCard> whole;
  ParseVCards(text, whole);
  std::vector<VCard> cards;
  std::vector<std::string> skipped;
  ASSERT_TRUE(ReadAddressBook((book_ / "export.vcf").string(), cards, skipped));
  ASSERT_EQ(cards.size(), whole.size());
  for (size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(cards[i].lastName + u"|" + cards[i].firstName + u"|" + cards[i].note + u"|" + cards[i].home[0],
              whole[i].lastName + u"|" + whole[i].firstName + u"|" + whole[i].note + u"|" + whole[i].home[0])
        << "card " << i;
  }

  setenv("RUVEX_CONTACTS", (book_ / "export.vcf").c_str(), 1);
  const std::vector<std::string> expected = RowsCardByCard(whole);
  ASSERT_GT(expected.size(), 4000u);
  LoadContacts(nullptr);
  EXPECT_EQ(ShownRows(), expected);
  EXPECT_EQ(contactsState.contactSortSign[0], whole.size() % 2 ? -1 : 1);
}

TEST_F(LargeBookTest, AFolderOfOneCardFilesGivesTheRowsOfItsCards) {
  std::vector<VCard> cards;
  for (int i = 0; i < 2500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "c%05d.vcf", i);
    // Whole, well-formed cards: each file reads alone as it would in one text.
    const std::string card = Card(std::string(i % 2 ? "Berg" : "berg") + ";" + std::to_string(i % 3), "",
                                  "<ruvex>S" + std::to_string(i) + "</ruvex><ruvex type=\"business\">W</ruvex>");
    WriteCard(name, card);
    ParseVCards(card, cards);
  }
  // An odd number of contacts in all: one more without a tag.
  WriteCard("d.vcf", Card("Zed;", "", "none"));
  ParseVCards(Card("Zed;", "", "none"), cards);
  const std::vector<std::string> expected = RowsCardByCard(cards);
  ASSERT_EQ(expected.size(), 5000u);
  LoadContacts(nullptr);
  EXPECT_EQ(ShownRows(), expected);

  // A second load lets the first load's rows go and gives the same list.
  LoadContacts(nullptr);
  EXPECT_EQ(ShownRows(), expected);
}

TEST_F(ContactListsTest, TheImportFillsTheDatabaseInEitherLayout) {
  std::vector<VCard> cards;
  ParseVCards(Card("Berg;Anna", "", "<ruvex type=\"business\">Bank</ruvex> caf\xC3\xA9"), cards);
  SetPlatform(u"PocketPC", 4);
  for (bool narrow : {false, true}) {
    PutFile(kContactsDatabasePath, EncodeContactRecords(ContactRecordsOf(cards, narrow)));
    LoadContacts(nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"@Anna Berg(B)=Bank"})) << narrow;
  }
}

class ContactsDialogTest : public ContactListsTest {
 protected:
  void SetUp() override {
    ContactListsTest::SetUp();
    InstallContacts();
    PutFile(u"\\N.pdb", NetworkBytes("Plain"));
  }
  // Opens the program on the network, then the steps in the main dialog.
  void Run(std::vector<Step> steps) {
    std::vector<Step> all = {Wait(), Press(Key::Action), Look([] { ASSERT_EQ(Active().templateId(), kMainDialog); })};
    for (Step& s : steps) all.push_back(std::move(s));
    RunProgram(std::move(all));
  }
};

TEST_F(ContactsDialogTest, TheChosenRowsLabelGoesIntoTheFocusedField) {
  WriteCard("a.vcf", Card("Berg;Anna", "", "<ruvex>Centre</ruvex><ruvex type=\"business\">South</ruvex>"));
  Run({Look([] { Active().SetFocus(1006); }), Choose(u"Contacts"), Look([] {
         ASSERT_EQ(Active().templateId(), kContactsDialog);
         ListView& list = ActiveItem<ListView>(kContactList);
         // One contact, sorted once: the kind column descending.
         ASSERT_EQ(list.RowCount(), 2);
         EXPECT_EQ(list.Row(0).image, 11);
         EXPECT_EQ(list.Row(1).image, 10);
         EXPECT_EQ(list.CellText(0, 1), u"Berg");
         EXPECT_EQ(list.CellText(0, 2), u"Anna");
         EXPECT_EQ(list.CellText(0, 3), u"South");
         EXPECT_EQ(list.SelectedRow(), 0);
       }),
       Press(Key::Action), Look([] {
         Dialog& main = Active();
         ASSERT_EQ(main.templateId(), kMainDialog);
         EXPECT_EQ(main.ItemAs<ComboBox>(1006)->text(), u"@Anna Berg(B);");
         EXPECT_EQ(main.ItemAs<ComboBox>(1005)->text(), u"");
         EXPECT_TRUE(main.Item(235)->IsVisible());  // the start panel again
       })});
}

TEST_F(ContactsDialogTest, BackTouchesNothingAndAnEmptyListHints) {
  Run({Look([] { mainDialogServices.dialog->ItemAs<ComboBox>(1005)->SetText(u"Centre;"); }), Choose(u"Contacts"),
       Press(Key::Action) /* the hint of an empty address book */, Look([] {
         ASSERT_EQ(Active().templateId(), kContactsDialog);
         EXPECT_EQ(ActiveItem<ListView>(kContactList).RowCount(), 0);
       }),
       Press(Key::Action) /* Ok on an empty list */, Look([] {
         EXPECT_EQ(mainDialogServices.dialog->ItemAs<ComboBox>(1005)->text(), u"Centre;");
       })});
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].text.find(GetText(41)), WideText::npos);

  messages_.clear();
  WriteCard("a.vcf", Card("Berg;Anna", "", "<ruvex>South</ruvex>"));
  Run({Choose(u"Contacts"), Press(Key::Back), Look([] {
         ASSERT_EQ(Active().templateId(), kMainDialog);
         EXPECT_EQ(Active().ItemAs<ComboBox>(1005)->text(), u"");
         EXPECT_EQ(Active().ItemAs<ComboBox>(1006)->text(), u"");
       })});
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace ruvex
