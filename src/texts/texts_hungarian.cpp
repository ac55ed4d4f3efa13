// Hungarian (Magyar) texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Carries the Hungarian wordings from id and text pairs through compile-time packing into a named
// table. Entry 9 puts the article "Az" before %s, and entry 37 does the same across a line break,
// which is right only before a vowel: it suits "indulási" and "érkezési", so a new wording for 12
// or 13 must also start with a vowel or the article must change. Entries 26 and 27 are worded to
// follow one count each, as in "12 állomás - 2 átszállás". Weekday names in 32828 fill four
// characters each with padding, so "Szo" starts at offset 20.
constexpr TextEntry kEntries[] = {
    {2, u"Beállítások"},
    {4, u"Útvonalak statisztikával"},
    {5, u"'Ürítés' időt nulláz"},
    {6, u"Keresés"},
    {8, u"Állomásnév-kiegészítés"},
    {9, u"Az %s állomás a kiválasztott időszakban zárva van"},
    {10, u"Az útvonalat nem sikerült kiszámítani"},
    {11, u"Ismeretlen állomás:\r\n%s"},
    {12, u"indulási"},
    {13, u"érkezési"},
    {14, u"Leggyorsabb útvonal"},
    {15, u"Legkevesebb átszállás"},
    {16, u"Indulás: "},
    {17, u"Szálljon fel: "},
    {18, u"A Ruvexet írták\r\n%s\r\n%s\r\nés\r\n%s\r\n%s\r\nKöszönjük minden utasnak, aki "
         u"hálózatot küldött nekünk!"},
    {19, u"Irány"},
    {20, u"Metró-útvonaltervező"},
    {21, u"Szálljon le: "},
    {22, u"Szálljon át: "},
    {23, u"Gyalogoljon ide: "},
    {24, u"Menetidő kb. "},
    {25, u"(korlátozott üzemidő)"},
    {26, u" állomás - "},
    {27, u" átszállás"},
    {28, u" perc"},
    {36, u""},
    {37, u"Nem adta meg az\r\n%s állomást"},
    {38, u"Hiba"},
    {41, u"vegyen fel a névjegyeibe egy megjegyzést <ruvex>station</ruvex> formában, ahol a "
         u"\"station\" a névjegy címéhez legközelebbi megálló"},
    {49, u"Törölni szeretné ezt:\r\n„%s”?"},
    {32812, u""},
    {32813, u"Vezetéknév/Cég"},
    {32814, u"Keresztnév"},
    {32815, u"Állomás"},
    {32818, u"A Ruvex névjegye"},
    {32819, u"Hálózat"},
    {32821, u"Vonalak"},
    {32822, u"Opciók"},
    {32824, u"Küldje el véleményét"},
    {32825, u"Levelezőlista"},
    {32828, u"Hé  Ke  Sze Csü Pé  Szo Va  *** "},
    {32831, u"Látnivalók"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Kilépés"},
    {32840, u"Szín"},
    {32841, u"Típus"},
    {32842, u"Fájl"},
    {32843, u"Dátum"},
    {32844, u"KB"},
    {32845, u"Csoportok"},
    {32847, u"OK"},
    {32848, u"Mégse"},
    {40007, u"Ürítés"},
    {40008, u"Névjegyek"},
    {40013, u"Küldés IR-en"},
    {40014, u"Fogadás IR-en"},
    {40017, u"Kiválasztás"},
    {40020, u"Bezárás/Nyitás"},
    {40021, u"Naptár"},
    {40022, u"Részletek"},
    {40023, u"Másolás"},
    {40024, u"Törlés"},
    {40026, u"Frissítés"},
    {40027, u"Összes frissítése"},
    {40029, u"Visszaút"},
};

// Changing kEntries can change the type of kPacked, because the length is a template argument;
// auto absorbs that.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// The name differs from the plain English form used in the variable, so a comparison by name needs
// the full text with "(Magyar)".
const LanguageTable kHungarianTexts = MakeLanguageTable(u"Hungarian (Magyar)", kPacked);

}  // namespace ruvex
