// Norwegian texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Holds the Norwegian wording as numbered UTF-16 rows, packed by the compiler and published under
// the language name. Station messages are built as compound words: 9 and 37 have no space after
// %s, and 12 and 13 are first halves of words. With "avgangs", 37 reads "en avgangsstasjon", and
// with "ankomst" it reads "en ankomststasjon". A space added on either side would split the word.
// Text 5 quotes the caption of 40007, "Tøm", and has to follow it.
constexpr TextEntry kEntries[] = {
    {2, u"Innstillinger"},
    {4, u"Ruter med statistikk"},
    {5, u"«Tøm» nullstiller tiden"},
    {6, u"Søk"},
    {8, u"Autoutfyll stasjoner"},
    {9, u"I valgt periode er %sstasjonen stengt"},
    {10, u"Ruten kunne ikke beregnes"},
    {11, u"Ukjent stasjon:\r\n%s"},
    {12, u"avgangs"},
    {13, u"ankomst"},
    {14, u"Korteste rute"},
    {15, u"Færrest bytter"},
    {16, u"Fra "},
    {17, u"Ta "},
    {18, u"Ruvex er skrevet av\r\n%s\r\n%s\r\nog\r\n%s\r\n%s\r\nTakk til alle reisende som har sendt oss et linjenett!"},
    {19, u"Retning"},
    {20, u"Ruteplanlegger for T-bane"},
    {21, u"Gå av på "},
    {22, u"Bytt på "},
    {23, u"Gå til "},
    {24, u"Tid ca. "},
    {25, u"(begrenset åpningstid)"},
    {26, u" st. - bytter: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Du har ikke angitt\r\nen %sstasjon"},
    {38, u"Feil"},
    {41, u"legg til et notat i kontaktene dine på formen <ruvex>station</ruvex>, der \"station\" er nærmeste stopp fra kontaktens adresse"},
    {49, u"Vil du slette\r\n«%s» ?"},
    {32812, u""},
    {32813, u"Etternavn/Firma"},
    {32814, u"Fornavn"},
    {32815, u"Stasjon"},
    {32818, u"Om Ruvex"},
    {32819, u"Linjenett"},
    {32821, u"Linjer"},
    {32822, u"Valg"},
    {32824, u"Send oss kommentarer"},
    {32825, u"E-postliste"},
    {32828, u"Man Tir Ons Tor Fre Lør Søn *** "},
    {32831, u"Severdigheter"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Avslutt"},
    {32840, u"Farge"},
    {32842, u"Fil"},
    {32843, u"Dato"},
    {32845, u"Grupper"},
    {32848, u"Avbryt"},
    {40007, u"Tøm"},
    {40008, u"Kontakter"},
    {40013, u"Send via IR"},
    {40014, u"Motta via IR"},
    {40017, u"Velg"},
    {40020, u"Steng/Åpne"},
    {40021, u"Kalender"},
    {40022, u"Detaljer"},
    {40023, u"Kopier"},
    {40024, u"Slett"},
    {40026, u"Oppdater"},
    {40027, u"Oppdater alle"},
    {40029, u"Retur"},
};

// The length is computed from the same rows that are packed, so the two cannot drift apart when a
// row is added or reworded.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// Without an earlier extern declaration this const would have internal linkage, so its name and
// type must agree with the declaration other sources use.
const LanguageTable kNorwegianTexts = MakeLanguageTable(u"Norwegian", kPacked);

}  // namespace ruvex
