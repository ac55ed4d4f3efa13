// The station tags of a contact's note, the labels of contact rows and the
// vCard reader.
#include "contacts/station_tags.h"

#include <gtest/gtest.h>

#include "contacts/vcard.h"
#include "network/network.h"

namespace ruvex {
namespace {

struct TagCase {
  const char16_t* note;
  const char16_t* home;
  const char16_t* business;
  const char16_t* other;
};

TEST(StationTags, EveryFormOfTheTag) {
  ResetNetwork();
  net.networkTitle = u"London Underground";
  const TagCase cases[] = {
      {u"Nearest: <ruvex>Opera</ruvex>", u"Opera", u"", u""},
      {u"<ruvex>Opera</ruvex> or <RUVEX>Bastille</RUVEX>", u"Opera;Bastille", u"", u""},
      {u"<ruvex type=\"business\">Bank</ruvex><ruvex>Opera</ruvex>", u"Opera", u"Bank", u""},
      {u"<ruvex TYPE=\"OTHER\">Angel</ruvex>", u"", u"", u"Angel"},
      {u"<ruvex type=\"home\">Oval</ruvex>", u"Oval", u"", u""},
      // The city is a prefix of the title, ignoring case; another city is
      // skipped and the next tag still read.
      {u"<ruvex city=\"london\">Bank</ruvex><ruvex city=\"Paris\">Opera</ruvex><ruvex>Oval</ruvex>", u"Bank;Oval",
       u"", u""},
      {u"<ruvex type=\"business\" city=\"LONDON U\">Bank</ruvex>", u"", u"Bank", u""},
      {u"<ruvex type=\"other\" city=\"\">Angel</ruvex>", u"", u"", u"Angel"},
      // Forms that end the scan of the note.
      {u"<ruvex  type=\"business\">Bank</ruvex><ruvex>Oval</ruvex>", u"", u"", u""},
      {u"<ruvex type=\"work\">Bank</ruvex>", u"", u"", u""},
      {u"<ruvex city=\"London>Bank</ruvex>", u"", u"", u""},
      {u"<ruvex>Opera", u"", u"", u""},
      {u"<ruvex>Opera</ruvex><ruvex>Oval", u"Opera", u"", u""},
      {u"no tag at all", u"", u"", u""},
      // The station is cut from the note as written; an empty one counts.
      {u"<RuVeX>Gare de l'Est</rUvEx>", u"Gare de l'Est", u"", u""},
      {u"<ruvex></ruvex><ruvex>Oval</ruvex>", u"Oval", u"", u""},  // ";" only after a text
  };
  for (const TagCase& c : cases) {
    ContactEntry entry;
    WideText business, other;
    ParseStationTags(c.note, business, other, entry);
    EXPECT_EQ(entry.stationText, c.home) << ToUtf8(c.note);
    EXPECT_EQ(business, c.business) << ToUtf8(c.note);
    EXPECT_EQ(other, c.other) << ToUtf8(c.note);
  }
  ResetNetwork();
}

TEST(StationTags, TenThousandTagsInAMegabyteNote) {
  WideText note;
  for (int i = 0; i < 10000; ++i) note += u"<ruvex>S</ruvex>";
  note.resize(1 << 20, u'x');
  ContactEntry entry;
  WideText business, other;
  ParseStationTags(note, business, other, entry);
  EXPECT_EQ(entry.stationText.size(), 10000u * 2 - 1);
}

TEST(ContactLabel, NameKindAndNoFirstName) {
  ContactEntry anna;
  anna.firstName = u"Anna";
  anna.lastName = u"Berg";
  anna.kind = BusinessContact;
  EXPECT_EQ(ContactLabel(anna), u"@Anna Berg(B)");
  ContactEntry acme;
  acme.lastName = u"Acme";
  EXPECT_EQ(ContactLabel(acme), u"@Acme(H)");
  acme.kind = OtherContact;
  EXPECT_EQ(ContactLabel(acme), u"@Acme(O)");
  EXPECT_EQ(acme.stationCache[0], kStationCacheUnknown);
}

// A card as a desktop address book exports it: CRLF, folded lines, escapes,
// several addresses, a group prefix.
constexpr char kExport[] =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "N:Berg;Anna;;;\r\n"
    "FN:Anna Berg\r\n"
    "ORG:Acme\\, Inc.;Sales\r\n"
    "NOTE:Meet at <ruvex>Opera</ruvex>\\; office <ruvex type=\"business\">Ba\r\n"
    " nk</ruvex>\\nthanks\r\n"
    "item1.ADR;TYPE=WORK,PREF:;;1 Fleet St;London;;EC4;UK\r\n"
    "ADR;TYPE=home:;Flat 2;9 Elm Rd;Leeds;Yorks;LS1;\r\n"
    "ADR;type=other:;;3 Pier;Hove;;BN3;\r\n"
    "ADR;TYPE=home:;;second home;Bath;;;\r\n"
    "END:VCARD\r\n";

TEST(VCards, AnExportReadsWithItsFoldsEscapesAndAddresses) {
  std::vector<VCard> cards;
  ASSERT_EQ(ParseVCards(kExport, cards), 1u);
  const VCard& c = cards[0];
  EXPECT_EQ(c.firstName, u"Anna");
  EXPECT_EQ(c.lastName, u"Berg");
  EXPECT_EQ(c.company, u"Acme, Inc.");
  EXPECT_EQ(c.note, u"Meet at <ruvex>Opera</ruvex>; office <ruvex type=\"business\">Bank</ruvex>\nthanks");
  EXPECT_EQ(c.business, (AddressParts{u"1 Fleet St", u"EC4", u"London", u"UK"}));
  EXPECT_EQ(c.home, (AddressParts{u"Flat 2 9 Elm Rd", u"LS1", u"Leeds", u"Yorks"}));  // the first home address
  EXPECT_EQ(c.other, (AddressParts{u"3 Pier", u"BN3", u"Hove", u""}));
}

TEST(VCards, VersionsLineEndsAndDamagedText) {
  struct Case {
    std::string text;
    size_t cards;
    const char16_t* firstLast;  // first name + "|" + last name + "|" + full name of the last card
  } cases[] = {
      // vCard 4 with LF only and no N.
      {"BEGIN:VCARD\nVERSION:4.0\nFN:Bob Stone\nNOTE:<ruvex>Oval</ruvex>\nEND:VCARD\n", 1, u"||Bob Stone"},
      // vCard 2.1 with a bare type; two cards in one file.
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nN:A;B\r\nADR;HOME:;;x;y;;;\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:C;D\r\nEND:VCARD", 2,
       u"D|C|"},
      // Cut off at the end: the card is still read.
      {"BEGIN:VCARD\r\nN:Cut;Off", 1, u"Off|Cut|"},
      // Not UTF-8, and text outside any card.
      {"junk\r\nBEGIN:VCARD\r\nN:M\xFFller;Jo\r\nEND:VCARD\r\nmore junk", 1, u"Jo|M\uFFFDller|"},
      {std::string("\0\x01\x02\xFF binary", 12), 0, u""},
      {"", 0, u""},
  };
  for (const Case& c : cases) {
    std::vector<VCard> cards;
    EXPECT_EQ(ParseVCards(c.text, cards), c.cards) << c.text;
    if (cards.empty()) continue;
    const VCard& last = cards.back();
    EXPECT_EQ(last.firstName + u"|" + last.lastName + u"|" + last.fullName, c.firstLast) << c.text;
  }
}

}  // namespace
}  // namespace ruvex
