// Dutch texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Collects the Dutch wordings under their ids, packs them in the compiler and hands them on as one
// named table. Entries 12 and 13 join straight onto "station", so "vertrek" makes "vertrekstation"
// in entries 9 and 37, and a space after %s would split the word. Entry 18 is written as two
// adjacent literals which the compiler joins, so the space after "reiziger" at the end of the
// first one is needed. Entry 49 has its verb after the %s, so the sentence cannot be cut at the
// name.
constexpr TextEntry kEntries[] = {
    {2, u"Voorkeuren"},
    {4, u"Routes met statistieken"},
    {5, u"'Wissen' zet tijd terug"},
    {6, u"Zoeken"},
    {8, u"Stationsnaam aanvullen"},
    {9, u"Het %sstation is gesloten in de gekozen periode"},
    {10, u"De route kon niet worden berekend"},
    {11, u"Onbekend station:\r\n%s"},
    {12, u"vertrek"},
    {13, u"aankomst"},
    {14, u"Snelste route"},
    {15, u"Minste overstappen"},
    {16, u"Vanaf "},
    {17, u"Neem "},
    {18, u"Ruvex is geschreven door\r\n%s\r\n%s\r\nen\r\n%s\r\n%s\r\nDank aan iedere reiziger "
         u"die ons een netwerk stuurde!"},
    {19, u"Richting"},
    {20, u"Routeplanner voor de metro"},
    {21, u"Stap uit bij "},
    {22, u"Stap over bij "},
    {23, u"Loop naar "},
    {24, u"Reistijd ca. "},
    {25, u"(beperkte openingstijden)"},
    {26, u" st. - overstappen: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"U hebt geen\r\n%sstation ingevoerd"},
    {38, u"Fout"},
    {49, u"Wilt u\r\n\"%s\" verwijderen?"},
    {32812, u""},
    {32813, u"Achternaam/Bedrijf"},
    {32814, u"Voornaam"},
    {32815, u"Station"},
    {32818, u"Over Ruvex"},
    {32819, u"Netwerk"},
    {32821, u"Lijnen"},
    {32822, u"Opties"},
    {32824, u"Stuur opmerkingen"},
    {32825, u"Mailinglijst"},
    {32828, u"Ma. Di. Wo. Do. Vr. Za. Zo. *** "},
    {32831, u"Bezienswaardigheden"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Afsluiten"},
    {32840, u"Kleur"},
    {32841, u"Type"},
    {32843, u"Datum"},
    {32845, u"Groepen"},
    {32847, u"OK"},
    {32848, u"Annuleren"},
    {40007, u"Wissen"},
    {40008, u"Contacten"},
    {40013, u"Via IR verzenden"},
    {40014, u"Via IR ontvangen"},
    {40017, u"Selecteren"},
    {40020, u"Sluiten/Openen"},
    {40021, u"Agenda"},
    {40023, u"Kopiëren"},
    {40024, u"Verwijderen"},
    {40026, u"Bijwerken"},
    {40027, u"Alles bijwerken"},
    {40029, u"Omkeren"},
};

// The same array goes in twice, once to size the result and once to fill it, and the two must
// agree.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// "Dutch" is the English name, while the texts themselves are in the language.
const LanguageTable kDutchTexts = MakeLanguageTable(u"Dutch", kPacked);

}  // namespace ruvex
