// Slovak texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Holds the Slovak wording as numbered rows that go through compile-time packing into a named
// language table. The genitive words of 12 and 13 fit after the noun in either case form: "Stanica
// odchodu je" from 9 and "stanicu odchodu" from 37. Texts 16 and 23 end in a colon and a space, so
// the name that follows needs no inflection. In 41 the ruvex tag stays literal, since a contact's
// note has to carry it in that spelling.
constexpr TextEntry kEntries[] = {
    {2, u"Nastavenia"},
    {4, u"Trasy so štatistikou"},
    {5, u"„Vymazať“ obnoví čas"},
    {6, u"Hľadať"},
    {8, u"Dopĺňanie názvov"},
    {9, u"Stanica %s je vo zvolenom období zatvorená"},
    {10, u"Trasu sa nepodarilo vypočítať"},
    {11, u"Stanica %s\r\nje neznáma"},
    {12, u"odchodu"},
    {13, u"príchodu"},
    {14, u"Najkratšia trasa"},
    {15, u"Najmenej prestupov"},
    {16, u"Odchod: "},
    {17, u"Nastúpte na "},
    {18, u"Ruvex napísali\r\n%s\r\n%s\r\na\r\n%s\r\n%s\r\nĎakujeme všetkým cestujúcim, ktorí nám poslali sieť!"},
    {19, u"Smer"},
    {20, u"Kalkulačka trás metra"},
    {21, u"Vystúpte na stanici "},
    {22, u"Prestúpte na stanici "},
    {23, u"Pešo: "},
    {24, u"Čas približne "},
    {25, u"(obmedzená prevádzková doba)"},
    {26, u" st. - prestupy: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Nezadali ste\r\nstanicu %s"},
    {38, u"Chyba"},
    {41, u"pridajte ku kontaktom poznámku v tvare <ruvex>station</ruvex>, kde „station“ je zastávka najbližšie k adrese kontaktu"},
    {49, u"Chcete odstrániť\r\n„%s“ ?"},
    {32812, u""},
    {32813, u"Priezvisko/Firma"},
    {32814, u"Meno"},
    {32815, u"Stanica"},
    {32818, u"O programe Ruvex"},
    {32819, u"Sieť"},
    {32821, u"Linky"},
    {32822, u"Možnosti"},
    {32824, u"Pošlite pripomienky"},
    {32825, u"Konferencia Ruvex"},
    {32828, u"Pon Uto Str Štv Pia Sob Ned *** "},
    {32831, u"Zaujímavé miesta"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Koniec"},
    {32840, u"Farba"},
    {32841, u"Typ"},
    {32842, u"Súbor"},
    {32843, u"Dátum"},
    {32845, u"Skupiny"},
    {32848, u"Zrušiť"},
    {40007, u"Vymazať"},
    {40008, u"Kontakty"},
    {40013, u"Odoslať cez IR"},
    {40014, u"Prijať cez IR"},
    {40017, u"Vybrať"},
    {40020, u"Zavrieť/Otvoriť"},
    {40021, u"Kalendár"},
    {40022, u"Podrobnosti"},
    {40023, u"Kopírovať"},
    {40024, u"Odstrániť"},
    {40026, u"Aktualizovať"},
    {40027, u"Aktualizovať všetko"},
    {40029, u"Cesta späť"},
};

// As a constexpr initializer, the call must succeed during compilation; a mistake the packing
// cannot accept shows up as a build error.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// Settings refer to a language by such a name, as the device script test shows with French, so
// changing the string affects more than a label.
const LanguageTable kSlovakTexts = MakeLanguageTable(u"Slovak", kPacked);

}  // namespace ruvex
