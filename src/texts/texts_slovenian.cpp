// Slovenian texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Supplies the Slovenian wording as numbered rows, packed at compile time and given out under the
// language name. The words of 12 and 13 are genitives that suit both "Postaja odhoda je" in 9 and
// "postaje odhoda" in 37. Text 18 has four %s, in two pairs around the word for "and", and a new
// wording has to keep that number and order. Text 5 quotes the caption of 40007, "Počisti", so a
// new caption must be copied there too.
constexpr TextEntry kEntries[] = {
    {2, u"Nastavitve"},
    {4, u"Poti s statistiko"},
    {5, u"„Počisti“ ponastavi čas"},
    {6, u"Išči"},
    {8, u"Dopolnjevanje imen"},
    {9, u"Postaja %s je v izbranem obdobju zaprta"},
    {10, u"Poti ni bilo mogoče izračunati"},
    {11, u"Postaja %s\r\nni znana"},
    {12, u"odhoda"},
    {13, u"prihoda"},
    {14, u"Najkrajša pot"},
    {15, u"Najmanj prestopov"},
    {16, u"Odhod: "},
    {17, u"Vstopite na "},
    {18, u"Ruvex sta napisala\r\n%s\r\n%s\r\nin\r\n%s\r\n%s\r\nHvala vsem potnikom, ki so nam poslali omrežje!"},
    {19, u"Smer"},
    {20, u"Kalkulator poti za metro"},
    {21, u"Izstopite na postaji "},
    {22, u"Prestopite na postaji "},
    {23, u"Peš: "},
    {24, u"Čas približno "},
    {25, u"(omejen obratovalni čas)"},
    {26, u" post. - prestopi: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Niste vnesli\r\npostaje %s"},
    {38, u"Napaka"},
    {41, u"stikom dodajte opombo v obliki <ruvex>station</ruvex>, kjer je „station“ postaja, ki je najbližja naslovu stika"},
    {49, u"Ali želite izbrisati\r\n„%s“ ?"},
    {32812, u""},
    {32813, u"Priimek/Podjetje"},
    {32814, u"Ime"},
    {32815, u"Postaja"},
    {32818, u"O programu Ruvex"},
    {32819, u"Omrežje"},
    {32821, u"Linije"},
    {32822, u"Možnosti"},
    {32824, u"Pošljite nam pripombe"},
    {32825, u"Poštni seznam"},
    {32828, u"Pon Tor Sre Čet Pet Sob Ned *** "},
    {32831, u"Zanimivosti"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Izhod"},
    {32840, u"Barva"},
    {32841, u"Vrsta"},
    {32842, u"Datoteka"},
    {32843, u"Datum"},
    {32845, u"Skupine"},
    {32847, u"V redu"},
    {32848, u"Prekliči"},
    {40007, u"Počisti"},
    {40008, u"Stiki"},
    {40013, u"Pošlji prek IR"},
    {40014, u"Sprejmi prek IR"},
    {40017, u"Izberi"},
    {40020, u"Zapri/Odpri"},
    {40021, u"Koledar"},
    {40022, u"Podrobnosti"},
    {40023, u"Kopiraj"},
    {40024, u"Izbriši"},
    {40026, u"Posodobi"},
    {40027, u"Posodobi vse"},
    {40029, u"Povratek"},
};

// The rows are passed twice, once to measure them and once to pack them. Both uses see the same
// constant table, so length and contents agree.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// Only the name given to LanguageTable is outside the unnamed namespace; the rows and their packed
// form cannot be named from other sources.
const LanguageTable kSlovenianTexts = MakeLanguageTable(u"Slovenian", kPacked);

}  // namespace ruvex
