// Danish texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Produces the Danish text table by packing a list of id and wording pairs during compilation and
// attaching the language name. Entries 12 and 13 are the first halves of compound words, so
// entries 9 and 37 have no space after %s: "afgangs" gives "afgangsstation" and "ankomst" gives
// "ankomststation". The linking s belongs to entry 12 and not to the sentences, because "ankomst"
// takes none. Entry 5 quotes the wording of entry 40007, "Ryd", so a change to one needs the
// other.
constexpr TextEntry kEntries[] = {
    {2, u"Indstillinger"},
    {4, u"Ruter med statistik"},
    {5, u"'Ryd' nulstiller tiden"},
    {6, u"Søg"},
    {8, u"Autoudfyld stationsnavne"},
    {9, u"Den angivne %sstation er lukket i den valgte periode"},
    {10, u"Ruten kunne ikke beregnes"},
    {11, u"Ukendt station:\r\n%s"},
    {12, u"afgangs"},
    {13, u"ankomst"},
    {14, u"Korteste rute"},
    {15, u"Færrest skift"},
    {16, u"Fra "},
    {17, u"Tag "},
    {18, u"Ruvex er skrevet af\r\n%s\r\n%s\r\nog\r\n%s\r\n%s\r\nTak til alle passagerer, der har sendt os et linjenet!"},
    {19, u"Retning"},
    {20, u"Ruteplanlægger til metro"},
    {21, u"Stå af ved "},
    {22, u"Skift ved "},
    {23, u"Gå til "},
    {24, u"Tid ca. "},
    {25, u"(begrænset åbningstid)"},
    {26, u" st. - skift: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Du har ikke angivet\r\nen %sstation"},
    {38, u"Fejl"},
    {49, u"Vil du slette\r\n\"%s\" ?"},
    {32812, u""},
    {32813, u"Efternavn/Firma"},
    {32814, u"Fornavn"},
    {32815, u"Station"},
    {32818, u"Om Ruvex"},
    {32819, u"Linjenet"},
    {32821, u"Linjer"},
    {32822, u"Valg"},
    {32824, u"Send kommentarer"},
    {32825, u"Tilmeld postliste"},
    {32828, u"Man Tir Ons Tor Fre Lør Søn *** "},
    {32831, u"Seværdigheder"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Afslut"},
    {32840, u"Farve"},
    {32841, u"Type"},
    {32842, u"Fil"},
    {32843, u"Dato"},
    {32845, u"Grupper"},
    {32847, u"OK"},
    {32848, u"Annuller"},
    {40007, u"Ryd"},
    {40008, u"Kontakter"},
    {40013, u"Send via IR"},
    {40014, u"Modtag via IR"},
    {40017, u"Vælg"},
    {40020, u"Luk/Åbn"},
    {40021, u"Kalender"},
    {40022, u"Detaljer"},
    {40023, u"Kopiér"},
    {40024, u"Slet"},
    {40026, u"Opdater"},
    {40027, u"Opdater alle"},
    {40029, u"Retur"},
};

// Needs kEntries to be a constant expression, because its packed length becomes part of the type
// of the result.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// Takes only the packed form, so a text reaches the table through kPacked and not from kEntries
// directly.
const LanguageTable kDanishTexts = MakeLanguageTable(u"Danish", kPacked);

}  // namespace ruvex
