// Swedish texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Provides the Swedish wording as numbered rows, packed by the compiler and tied to the language
// name. As in Norwegian, station messages form compound words, so 9 and 37 have no space after %s.
// With "avgångs" from 12, text 9 reads "är avgångsstationen stängd"; with "ankomst" from 13, text
// 37 reads "en ankomststation". Text 11 takes a whole station name instead and sets it on a line
// of its own. Text 5 quotes 40007, "Rensa".
constexpr TextEntry kEntries[] = {
    {2, u"Inställningar"},
    {4, u"Resvägar med statistik"},
    {5, u"'Rensa' återställer tiden"},
    {6, u"Sök"},
    {8, u"Fyll i stationsnamn"},
    {9, u"Under vald period är %sstationen stängd"},
    {10, u"Resvägen kunde inte beräknas"},
    {11, u"Okänd station:\r\n%s"},
    {12, u"avgångs"},
    {13, u"ankomst"},
    {14, u"Kortaste resväg"},
    {15, u"Färst byten"},
    {16, u"Från "},
    {17, u"Ta "},
    {18, u"Ruvex skrevs av\r\n%s\r\n%s\r\noch\r\n%s\r\n%s\r\nTack till alla resenärer som har skickat oss ett linjenät!"},
    {19, u"Riktning"},
    {20, u"Reseplanerare för tunnelbana"},
    {21, u"Gå av vid "},
    {22, u"Byt vid "},
    {23, u"Gå till "},
    {24, u"Tid cirka "},
    {25, u"(begränsad trafiktid)"},
    {26, u" st. - byten: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Du har inte angett\r\nen %sstation"},
    {38, u"Fel"},
    {49, u"Vill du radera\r\n\"%s\" ?"},
    {32812, u""},
    {32813, u"Efternamn/Företag"},
    {32814, u"Förnamn"},
    {32815, u"Station"},
    {32818, u"Om Ruvex"},
    {32819, u"Linjenät"},
    {32821, u"Linjer"},
    {32822, u"Alternativ"},
    {32824, u"Skicka oss synpunkter"},
    {32825, u"E-postlista"},
    {32828, u"Mån Tis Ons Tor Fre Lör Sön *** "},
    {32831, u"Sevärdheter"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Avsluta"},
    {32840, u"Färg"},
    {32841, u"Typ"},
    {32842, u"Fil"},
    {32843, u"Datum"},
    {32845, u"Grupper"},
    {32847, u"OK"},
    {32848, u"Avbryt"},
    {40007, u"Rensa"},
    {40008, u"Kontakter"},
    {40013, u"Skicka via IR"},
    {40014, u"Ta emot via IR"},
    {40017, u"Välj"},
    {40020, u"Stäng/Öppna"},
    {40021, u"Kalender"},
    {40022, u"Detaljer"},
    {40023, u"Kopiera"},
    {40024, u"Radera"},
    {40026, u"Uppdatera"},
    {40027, u"Uppdatera alla"},
    {40029, u"Retur"},
};

// The length follows the rows at each build, and internal linkage keeps this constant apart from
// those with the same name in the other language sources.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// The packed texts are a static constant, so they stay valid from start to end of the program,
// however long the table is used.
const LanguageTable kSwedishTexts = MakeLanguageTable(u"Swedish", kPacked);

}  // namespace ruvex
