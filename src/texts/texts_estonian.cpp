// Estonian texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Prepares the Estonian wordings for use by id: readable pairs go in, the compiler packs them, and
// a table with the language name comes out. Entries 12 and 13 are stems that join directly to the
// noun, which alone carries the case: "lähtejaam" in entry 9, "lähtejaama" in entry 37. Entry 26
// starts with a hyphen instead of a space so that it attaches to the number before it, as in
// "12-jaamaline teekond, ümberistumisi: 2". Entries 18 and 41 are split into adjacent literals,
// and the space that ends the first part keeps the words apart.
constexpr TextEntry kEntries[] = {
    {2, u"Eelistused"},
    {4, u"Teekonnad statistikaga"},
    {5, u"'Tühjenda' lähtestab aja"},
    {6, u"Otsi"},
    {8, u"Jaamanime täitmine"},
    {9, u"Valitud ajavahemikul on %sjaam suletud"},
    {10, u"Teekonda ei õnnestunud arvutada"},
    {11, u"Tundmatu jaam:\r\n%s"},
    {12, u"lähte"},
    {13, u"siht"},
    {14, u"Kiireim teekond"},
    {15, u"Vähim ümberistumisi"},
    {16, u"Lähtekoht: "},
    {17, u"Sõida liiniga "},
    {18, u"Ruvexi kirjutasid\r\n%s\r\n%s\r\nja\r\n%s\r\n%s\r\nAitäh kõigile sõitjatele, kes "
         u"meile võrgu saatsid!"},
    {19, u"Suund"},
    {20, u"Metroo teekonnaplaneerija"},
    {21, u"Välju jaamas "},
    {22, u"Istu ümber jaamas "},
    {23, u"Kõnni: "},
    {24, u"Aega umbes "},
    {25, u"(piiratud tööaeg)"},
    {26, u"-jaamaline teekond, ümberistumisi: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Te ei sisestanud\r\n%sjaama"},
    {38, u"Viga"},
    {41, u"lisage oma kontaktidele märge kujul <ruvex>station</ruvex>, kus \"station\" on "
         u"kontakti aadressile lähim peatus"},
    {49, u"Kas soovite kustutada\r\n\"%s\"?"},
    {32812, u""},
    {32813, u"Perekonnanimi/Ettevõte"},
    {32814, u"Eesnimi"},
    {32815, u"Jaam"},
    {32818, u"Teave Ruvexi kohta"},
    {32819, u"Võrk"},
    {32821, u"Liinid"},
    {32822, u"Valikud"},
    {32824, u"Saada kommentaar"},
    {32825, u"Liitu postiloendiga"},
    {32828, u"Esm Tei Kol Nel Ree Lau Püh *** "},
    {32831, u"Huvipunktid"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Välju"},
    {32840, u"Värv"},
    {32841, u"Tüüp"},
    {32842, u"Fail"},
    {32843, u"Kuupäev"},
    {32844, u"KB"},
    {32845, u"Rühmad"},
    {32847, u"OK"},
    {32848, u"Loobu"},
    {40007, u"Tühjenda"},
    {40008, u"Kontaktid"},
    {40013, u"Saada IR-iga"},
    {40014, u"Võta vastu IR-iga"},
    {40017, u"Vali"},
    {40020, u"Sulge/Ava"},
    {40021, u"Kalender"},
    {40022, u"Üksikasjad"},
    {40023, u"Kopeeri"},
    {40024, u"Kustuta"},
    {40026, u"Uuenda"},
    {40027, u"Uuenda kõik"},
    {40029, u"Tagasitee"},
};

// Since kPacked is constexpr, no packing is left for run time, and a failure shows up as a build
// error.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// The packed data has static storage, so it cannot go away before the table.
const LanguageTable kEstonianTexts = MakeLanguageTable(u"Estonian", kPacked);

}  // namespace ruvex
