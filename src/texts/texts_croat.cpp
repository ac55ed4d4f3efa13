// Croat texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Supplies the Croat wordings as a packed table, going from readable id and text pairs to a
// compile-time packed form and then to a named table. Entries 12 and 13 are genitives that stay
// the same while the noun around them changes case: "Stanica polaska" in entry 9, "stanicu
// polaska" in entry 37. Entry 5 quotes the wording of entry 40007, "Očisti", so the two have to be
// changed together. Entries such as 16, 21 and 23 end in a space because more text is meant to
// follow directly.
constexpr TextEntry kEntries[] = {
    {2, u"Postavke"},
    {4, u"Rute sa statistikom"},
    {5, u"'Očisti' poništava vrijeme"},
    {6, u"Traži"},
    {8, u"Dopunjavanje imena"},
    {9, u"Stanica %s zatvorena je u odabranom razdoblju"},
    {10, u"Rutu nije moguće izračunati"},
    {11, u"Stanica %s\r\nnije poznata"},
    {12, u"polaska"},
    {13, u"dolaska"},
    {14, u"Najkraća ruta"},
    {15, u"Najmanje presjedanja"},
    {16, u"Polazak: "},
    {17, u"Vozite se linijom "},
    {18, u"Ruvex su napisali\r\n%s\r\n%s\r\ni\r\n%s\r\n%s\r\nHvala svim putnicima koji su nam poslali mrežu linija!"},
    {19, u"Smjer"},
    {20, u"Planer ruta za podzemnu željeznicu"},
    {21, u"Izađite na stanici "},
    {22, u"Presjednite na stanici "},
    {23, u"Pješice do "},
    {24, u"Vrijeme oko "},
    {25, u"(ograničeno radno vrijeme)"},
    {26, u" st. - presjedanja: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Niste unijeli\r\nstanicu %s"},
    {38, u"Pogreška"},
    {49, u"Želite li izbrisati\r\n\"%s\" ?"},
    {32812, u""},
    {32813, u"Prezime/Tvrtka"},
    {32814, u"Ime"},
    {32815, u"Stanica"},
    {32818, u"O programu Ruvex"},
    {32819, u"Mreža"},
    {32821, u"Linije"},
    {32822, u"Opcije"},
    {32824, u"Pošaljite komentar"},
    {32825, u"Mailing lista"},
    {32828, u"Pon Uto Sri Čet Pet Sub Ned *** "},
    {32831, u"Zanimljiva mjesta"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Izlaz"},
    {32840, u"Boja"},
    {32841, u"Vrsta"},
    {32842, u"Datoteka"},
    {32843, u"Datum"},
    {32845, u"Grupe"},
    {32847, u"U redu"},
    {32848, u"Odustani"},
    {40007, u"Očisti"},
    {40008, u"Kontakti"},
    {40013, u"Pošalji IR-om"},
    {40014, u"Primi IR-om"},
    {40017, u"Odaberi"},
    {40020, u"Zatvori/Otvori"},
    {40021, u"Kalendar"},
    {40022, u"Pojedinosti"},
    {40023, u"Kopiraj"},
    {40024, u"Izbriši"},
    {40026, u"Ažuriraj"},
    {40027, u"Ažuriraj sve"},
    {40029, u"Povratak"},
};

// PackedLength runs first, as a template argument, and its result fixes the type of kPacked, hence
// the auto.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// Whatever the length of kPacked, the outcome is the same LanguageTable type as for other
// languages.
const LanguageTable kCroatTexts = MakeLanguageTable(u"Croat", kPacked);

}  // namespace ruvex
