// Filipino texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Gathers Filipino wordings by id, packs them at compile time and binds them to the language name.
// The list has its own gaps, so positions differ between languages: index 4 holds id 9 here, and
// code must go by id. Entries 12 and 13 follow "ng" in entries 9 and 37, giving "istasyon ng
// pag-alis". Entries 26 and 27 are worded to follow one count each, so 12 stops and 2 changes read
// "12 istasyon - 2 paglipat". Entry 5 uses the word of entry 40007, "Linisin", and should change
// with it.
constexpr TextEntry kEntries[] = {
    {2, u"Mga Kagustuhan"},
    {4, u"Rutang may estadistika"},
    {5, u"Linisin: i-reset oras"},
    {6, u"Hanapin"},
    {9, u"Sarado ang istasyon ng %s sa napiling panahon"},
    {10, u"Hindi makalkula ang ruta"},
    {11, u"Hindi kilalang istasyon:\r\n%s"},
    {12, u"pag-alis"},
    {13, u"pagdating"},
    {14, u"Pinakamabilis na ruta"},
    {15, u"Pinakakaunting paglipat"},
    {16, u"Mula sa "},
    {17, u"Sumakay sa "},
    {18, u"Isinulat ang Ruvex nina\r\n%s\r\n%s\r\nat\r\n%s\r\n%s\r\nSalamat sa bawat pasaherong "
         u"nagpadala sa amin ng network!"},
    {19, u"Direksyon"},
    {21, u"Bumaba sa "},
    {22, u"Lumipat sa "},
    {23, u"Maglakad papunta sa "},
    {24, u"Tinatayang oras: "},
    {25, u"(limitadong oras ng operasyon)"},
    {26, u" istasyon - "},
    {27, u" paglipat"},
    {28, u" min"},
    {36, u""},
    {37, u"Hindi mo inilagay ang\r\nistasyon ng %s"},
    {41, u"magdagdag ng tala sa iyong mga contact sa anyong <ruvex>station</ruvex> kung saan ang "
         u"\"station\" ay ang pinakamalapit na hintuan sa address ng contact"},
    {49, u"Gusto mo bang burahin ang\r\n\"%s\"?"},
    {32812, u""},
    {32813, u"Apelyido/Kompanya"},
    {32814, u"Pangalan"},
    {32818, u"Tungkol sa Ruvex"},
    {32822, u"Mga Opsyon"},
    {32824, u"Magpadala ng puna"},
    {32825, u"Mailing list"},
    {32828, u"Lun Mar Miy Huw Biy Sab Lin *** "},
    {32831, u"Mga pasyalan"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32840, u"Kulay"},
    {32841, u"Uri"},
    {32843, u"Petsa"},
    {32845, u"Mga grupo"},
    {32847, u"OK"},
    {32848, u"Kanselahin"},
    {40007, u"Linisin"},
    {40008, u"Mga contact"},
    {40013, u"Ipadala sa IR"},
    {40014, u"Tanggapin sa IR"},
    {40017, u"Piliin"},
    {40020, u"Isara/Buksan"},
    {40021, u"Kalendaryo"},
    {40022, u"Detalye"},
    {40023, u"Kopyahin"},
    {40024, u"Burahin"},
    {40026, u"I-update"},
    {40027, u"I-update Lahat"},
    {40029, u"Pabalik"},
};

// The packed length depends on this language's own entries, so the type is left to auto.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// Turns a type that depends on the text length into the common LanguageTable type.
const LanguageTable kFilipinoTexts = MakeLanguageTable(u"Filipino", kPacked);

}  // namespace ruvex
