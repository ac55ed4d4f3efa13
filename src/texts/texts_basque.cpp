// Basque texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Builds the Basque text table in three steps: kEntries pairs each id with its wording, the
// compiler packs the pairs into kPacked, and kBasqueTexts joins the packed form to a language
// name. The ids have gaps, so the id and not the position identifies a text: id 8 sits at index 4.
// Entries 12 and 13 are worded to fill the %s of entries 9 and 37, as in "irteerako geltokia".
// Entries 26 and 27 are worded to follow a number each, as in "12 geltoki - 2 aldaketa".
constexpr TextEntry kEntries[] = {
    {2, u"Hobespenak"},
    {4, u"Ibilbideak estatistikekin"},
    {5, u"'Garbitu': ordu berria"},
    {6, u"Bilatu"},
    {8, u"Geltoki-izenak osatu"},
    {9, u"Hautatutako aldian %s geltokia itxita dago"},
    {10, u"Ezin izan da ibilbidea kalkulatu"},
    {11, u"%s geltokia\r\nezezaguna da"},
    {12, u"irteerako"},
    {13, u"iritsierako"},
    {14, u"Ibilbiderik laburrena"},
    {15, u"Aldaketa gutxien"},
    {16, u"Irteera: "},
    {17, u"Hartu "},
    {18, u"Ruvex-en egileak:\r\n%s\r\n%s\r\neta\r\n%s\r\n%s\r\nEskerrik asko sare bat bidali diguten bidaiari guztiei!"},
    {19, u"Norabidea"},
    {20, u"Metroko ibilbide-kalkulagailua"},
    {21, u"Jaitsi hemen: "},
    {22, u"Aldatu hemen: "},
    {23, u"Oinez hona: "},
    {24, u"Denbora gutxi gorabehera: "},
    {25, u"(ordutegi mugatua)"},
    {26, u" geltoki - "},
    {27, u" aldaketa"},
    {28, u" min"},
    {36, u""},
    {37, u"Ez duzu sartu\r\n%s geltokia"},
    {38, u"Errorea"},
    {41, u"gehitu ohar bat zure kontaktuei <ruvex>station</ruvex> eran, non \"station\" kontaktuaren helbidetik hurbilen dagoen geltokia den"},
    {49, u"Ezabatu nahi duzu\r\n\"%s\" ?"},
    {32812, u""},
    {32813, u"Abizena/Enpresa"},
    {32814, u"Izena"},
    {32815, u"Geltokia"},
    {32818, u"Ruvex-i buruz"},
    {32819, u"Sarea"},
    {32821, u"Lineak"},
    {32822, u"Aukerak"},
    {32824, u"Bidali iruzkinak"},
    {32825, u"Harpidetu zerrendara"},
    {32828, u"Al. Ar. Az. Og. Or. Lr. Ig. *** "},
    {32831, u"Leku interesgarriak"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Irten"},
    {32840, u"Kolorea"},
    {32841, u"Mota"},
    {32842, u"Fitxategia"},
    {32843, u"Data"},
    {32845, u"Taldeak"},
    {40007, u"Garbitu"},
    {40008, u"Kontaktuak"},
    {40013, u"Bidali IR bidez"},
    {40014, u"Jaso IR bidez"},
    {40017, u"Hautatu"},
    {40020, u"Itxi/Ireki"},
    {40021, u"Egutegia"},
    {40022, u"Xehetasunak"},
    {40023, u"Kopiatu"},
    {40024, u"Ezabatu"},
    {40026, u"Eguneratu"},
    {40027, u"Eguneratu guztiak"},
    {40029, u"Itzulera"},
};

// The length is a template argument, so it must be known at compile time, which is why kEntries
// has to stay constexpr.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// kPacked has static storage, so it lives as long as this table does.
const LanguageTable kBasqueTexts = MakeLanguageTable(u"Basque", kPacked);

}  // namespace ruvex
