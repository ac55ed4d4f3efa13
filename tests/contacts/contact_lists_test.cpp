// The contact lists from both sources, their order, the record store's
// layouts and errors, bad address books, and the contacts dialog.
#include "contacts/contact_lists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "../main/device_fixture.h"
#include "contacts/contact_records.h"
#include "contacts/contact_sources.h"
#include "contacts/contacts_dialog.h"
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
