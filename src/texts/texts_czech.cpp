// Czech texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Maps text ids to Czech wordings, packs them at compile time and publishes them under the
// language name. Entries 12 and 13 are genitives made to stand after the noun, giving "Stanice
// odjezdu" in entry 9 and "stanici odjezdu" in entry 37. In the weekday text 32828 the two-letter
// names carry two spaces, which keeps each group four characters wide: "Pá" starts at offset 16.
// Trimming those spaces would shift the days behind them.
constexpr TextEntry kEntries[] = {
    {2, u"Nastavení"},
    {4, u"Trasy se statistikou"},
    {5, u"'Smazat' vynuluje čas"},
    {6, u"Hledat"},
    {8, u"Doplňování názvů"},
    {9, u"Stanice %s je ve zvoleném období uzavřena"},
    {10, u"Trasu nelze vypočítat"},
    {11, u"Stanice %s\r\nje neznámá"},
    {12, u"odjezdu"},
    {13, u"příjezdu"},
    {14, u"Nejkratší trasa"},
    {15, u"Nejméně přestupů"},
    {16, u"Odjezd: "},
    {17, u"Jeďte linkou "},
    {18, u"Ruvex napsali\r\n%s\r\n%s\r\na\r\n%s\r\n%s\r\nDěkujeme všem cestujícím, kteří nám poslali síť linek!"},
    {19, u"Směr"},
    {20, u"Plánovač tras metra"},
    {21, u"Vystupte ve stanici "},
    {22, u"Přestupte ve stanici "},
    {23, u"Pěšky do "},
    {24, u"Čas asi "},
    {25, u"(omezená provozní doba)"},
    {26, u" st. - přestupy: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Nezadali jste\r\nstanici %s"},
    {38, u"Chyba"},
    {49, u"Chcete odstranit\r\n\"%s\" ?"},
    {32812, u""},
    {32813, u"Příjmení/Firma"},
    {32814, u"Jméno"},
    {32815, u"Stanice"},
    {32818, u"O aplikaci Ruvex"},
    {32819, u"Síť"},
    {32821, u"Linky"},
    {32822, u"Volby"},
    {32824, u"Pošlete nám komentáře"},
    {32825, u"E-mailová konference"},
    {32828, u"Po  Út  St  Čt  Pá  So  Ne  *** "},
    {32831, u"Zajímavá místa"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Konec"},
    {32840, u"Barva"},
    {32842, u"Soubor"},
    {32843, u"Datum"},
    {32845, u"Skupiny"},
    {32848, u"Zrušit"},
    {40007, u"Smazat"},
    {40008, u"Kontakty"},
    {40013, u"Odeslat přes IR"},
    {40014, u"Přijmout přes IR"},
    {40017, u"Vybrat"},
    {40020, u"Zavřít/Otevřít"},
    {40021, u"Kalendář"},
    {40022, u"Podrobnosti"},
    {40023, u"Kopírovat"},
    {40024, u"Odstranit"},
    {40026, u"Aktualizovat"},
    {40027, u"Aktualizovat vše"},
    {40029, u"Cesta zpět"},
};

// Edit kEntries rather than this line when a text changes: the length is computed again from the
// array on each build.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// A namespace-scope const is local to its file unless an extern declaration comes first, so other
// files depend on one being in scope here.
const LanguageTable kCzechTexts = MakeLanguageTable(u"Czech", kPacked);

}  // namespace ruvex
