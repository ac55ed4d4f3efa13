// Romanian texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Provides the Romanian wording as numbered UTF-16 texts that are packed while compiling and
// joined to the language name. The words of 12 and 13 follow "de", giving "Stația de plecare este
// închisă" from 9 and "stația de plecare" from 37. In 41 the ruvex tag and the English word within
// it are what a contact's note must literally contain, so they are not translated. Text 5 quotes
// 40007, "Golește", and both must keep the same caption.
constexpr TextEntry kEntries[] = {
    {2, u"Preferințe"},
    {4, u"Trasee cu statistici"},
    {5, u"„Golește” resetează ora"},
    {6, u"Caută"},
    {8, u"Completare stații"},
    {9, u"Stația de %s este închisă în perioada selectată"},
    {10, u"Traseul nu a putut fi calculat"},
    {11, u"Stație necunoscută:\r\n%s"},
    {12, u"plecare"},
    {13, u"sosire"},
    {14, u"Cel mai scurt traseu"},
    {15, u"Cele mai puține schimbări"},
    {16, u"De la "},
    {17, u"Luați "},
    {18, u"Ruvex a fost scris de\r\n%s\r\n%s\r\nși\r\n%s\r\n%s\r\nMulțumim tuturor călătorilor care ne-au trimis o rețea!"},
    {19, u"Direcția"},
    {20, u"Calculator de trasee de metrou"},
    {21, u"Coborâți la "},
    {22, u"Schimbați la "},
    {23, u"Mergeți pe jos până la "},
    {24, u"Timp aproximativ "},
    {25, u"(program de funcționare limitat)"},
    {26, u" st. - schimbări: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Nu ați introdus\r\nstația de %s"},
    {38, u"Eroare"},
    {41, u"adăugați o notă la contactele dvs. în forma <ruvex>station</ruvex>, unde \"station\" este stația cea mai apropiată de adresa contactului"},
    {49, u"Doriți să ștergeți\r\n„%s” ?"},
    {32812, u""},
    {32813, u"Nume/Companie"},
    {32814, u"Prenume"},
    {32815, u"Stație"},
    {32818, u"Despre Ruvex"},
    {32819, u"Rețea"},
    {32821, u"Linii"},
    {32822, u"Opțiuni"},
    {32824, u"Trimiteți-ne comentarii"},
    {32825, u"Listă de e-mail"},
    {32828, u"Lun Mar Mie Joi Vin Sâm Dum *** "},
    {32831, u"Locuri de interes"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Ieșire"},
    {32840, u"Culoare"},
    {32841, u"Tip"},
    {32842, u"Fișier"},
    {32843, u"Dată"},
    {32845, u"Grupuri"},
    {40007, u"Golește"},
    {40008, u"Contacte"},
    {40013, u"Trimite prin IR"},
    {40014, u"Primește prin IR"},
    {40017, u"Selectează"},
    {40020, u"Închide/Deschide"},
    {40021, u"Calendar"},
    {40022, u"Detalii"},
    {40023, u"Copiază"},
    {40024, u"Șterge"},
    {40026, u"Actualizează"},
    {40027, u"Actualizează tot"},
    {40029, u"Întoarcere"},
};

// The type of kPacked depends on the packed length, which changes with the texts; auto takes up
// the new type without an edit here.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// This is the definition meant for use outside the file. Linkage of a const is internal by
// default, so it needs an extern declaration before it to be reachable.
const LanguageTable kRomanianTexts = MakeLanguageTable(u"Romanian", kPacked);

}  // namespace ruvex
