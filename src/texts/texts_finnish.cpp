// Finnish texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Makes the Finnish text table from id and wording pairs, which the compiler packs before they are
// joined to the language name. Entries 12 and 13 are first parts of compounds, and the sentence
// supplies the noun with its ending: "lähtöasema" in entry 9, "lähtöasemaa" in entry 37. Entry 26
// is worded to stand between two counts, as in "12 aseman matka, vaihtoja: 2". The weekday text
// 32828 pads its two-letter names to four characters, so "La" starts at offset 20.
constexpr TextEntry kEntries[] = {
    {2, u"Asetukset"},
    {4, u"Reitit tilastoineen"},
    {5, u"'Tyhjennä' palauttaa ajan"},
    {6, u"Hae"},
    {8, u"Aseman nimen täydennys"},
    {9, u"Valittuna aikana %sasema on suljettu"},
    {10, u"Reittiä ei voitu laskea"},
    {11, u"Tuntematon asema:\r\n%s"},
    {12, u"lähtö"},
    {13, u"määrä"},
    {14, u"Nopein reitti"},
    {15, u"Vähiten vaihtoja"},
    {16, u"Lähtö: "},
    {17, u"Matkusta linjalla "},
    {18, u"Ruvexin tekivät\r\n%s\r\n%s\r\nja\r\n%s\r\n%s\r\nKiitos jokaiselle matkustajalle, "
         u"joka lähetti meille verkon!"},
    {19, u"Suunta"},
    {20, u"Metron reittiopas"},
    {21, u"Jää pois asemalla "},
    {22, u"Vaihda asemalla "},
    {23, u"Kävele: "},
    {24, u"Kesto noin "},
    {25, u"(rajoitettu aukioloaika)"},
    {26, u" aseman matka, vaihtoja: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Et antanut\r\n%sasemaa"},
    {38, u"Virhe"},
    {49, u"Haluatko poistaa\r\n\"%s\"?"},
    {32812, u""},
    {32813, u"Sukunimi/Yritys"},
    {32814, u"Etunimi"},
    {32815, u"Asema"},
    {32818, u"Tietoja Ruvexista"},
    {32819, u"Verkko"},
    {32821, u"Linjat"},
    {32822, u"Valinnat"},
    {32824, u"Lähetä meille palautetta"},
    {32825, u"Tilaa postituslista"},
    {32828, u"Ma  Ti  Ke  To  Pe  La  Su  *** "},
    {32831, u"Nähtävyydet"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Lopeta"},
    {32840, u"Väri"},
    {32841, u"Tyyppi"},
    {32842, u"Tiedosto"},
    {32843, u"Päiväys"},
    {32845, u"Ryhmät"},
    {32847, u"OK"},
    {32848, u"Peruuta"},
    {40007, u"Tyhjennä"},
    {40008, u"Yhteystiedot"},
    {40013, u"Lähetä IR:llä"},
    {40014, u"Vastaanota IR:llä"},
    {40017, u"Valitse"},
    {40020, u"Sulje/Avaa"},
    {40021, u"Kalenteri"},
    {40022, u"Tiedot"},
    {40023, u"Kopioi"},
    {40024, u"Poista"},
    {40026, u"Päivitä"},
    {40027, u"Päivitä kaikki"},
    {40029, u"Paluu"},
};

// PackedLength has to be usable in a constant expression, as does the array it reads, or the
// template argument is rejected.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// This is the one object here with a language-specific name; kEntries and kPacked can repeat
// elsewhere because the unnamed namespace keeps them local.
const LanguageTable kFinnishTexts = MakeLanguageTable(u"Finnish", kPacked);

}  // namespace ruvex
