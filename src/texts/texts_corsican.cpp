// Corsican texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Holds the Corsican wordings by id, has the compiler pack them, and exposes the packed result as
// one named table. The ids rise but skip values, so an index says nothing about an id: here id 8
// sits at index 3. Entry 26 already names the changes ahead of their count, so 12 stops and 2
// changes read "12 staz. - currispundenze: 2". The "station" inside the tags of entry 41 is part
// of the pattern users type, so the tag spelling must stay untranslated.
constexpr TextEntry kEntries[] = {
    {2, u"Preferenze"},
    {4, u"Itinerarii cù statistiche"},
    {5, u"'Clear' rimette l'ora à zeru"},
    {8, u"Riempimentu autumaticu"},
    {9, u"A stazione %s hè chjosa in u periodu sceltu"},
    {10, u"Ùn si pò calculà u percorsu"},
    {11, u"A stazione %s\r\nhè scunnisciuta"},
    {12, u"di partenza"},
    {13, u"d'arrivu"},
    {14, u"Percorsu u più cortu"},
    {15, u"Menu currispundenze"},
    {16, u"Da "},
    {17, u"Pigliate "},
    {18, u"Ruvex hè statu scrittu da\r\n%s\r\n%s\r\nè\r\n%s\r\n%s\r\nGrazie à tutti i passageri chì ci anu mandatu una reta!"},
    {19, u"Direzzione"},
    {20, u"Calculatore d'itinerarii di metrò"},
    {21, u"Falate à "},
    {22, u"Cambiate à "},
    {23, u"Andate à pedi à "},
    {24, u"Tempu circa "},
    {25, u"(ore d'apertura limitate)"},
    {26, u" staz. - currispundenze: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Ùn avete micca inseritu\r\na stazione %s"},
    {38, u"Errore"},
    {41, u"aghjunghjite una nota à i vostri cuntatti in a forma <ruvex>station</ruvex> induve \"station\" hè a fermata a più vicina di l'indirizzu di u cuntattu"},
    {49, u"Vulete sguassà\r\n\"%s\" ?"},
    {32812, u""},
    {32813, u"Cognome/Sucietà"},
    {32814, u"Nome"},
    {32815, u"Stazione"},
    {32818, u"À prupositu di Ruvex"},
    {32819, u"Reta"},
    {32821, u"Linee"},
    {32822, u"Ozzioni"},
    {32824, u"Mandateci cummenti"},
    {32825, u"Lista di diffusione"},
    {32828, u"Lun Mar Mer Ghj Ven Sab Dum *** "},
    {32831, u"Lochi d'interessu"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Esce"},
    {32840, u"Culore"},
    {32842, u"Schedariu"},
    {32843, u"Data"},
};

// Being constexpr, the packing is done during the build, and an entry it cannot process stops
// compilation.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// The name is a char16_t literal, like the texts themselves.
const LanguageTable kCorsicanTexts = MakeLanguageTable(u"Corsican", kPacked);

}  // namespace ruvex
