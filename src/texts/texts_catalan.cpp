// Catalan texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Turns the Catalan wordings into a language table: the id and text pairs in kEntries are measured
// and packed by the compiler, and the result is wrapped together with the language name. Entries
// 12 and 13 bring their own preposition, "de sortida" but "d'arribada", so entries 9 and 37 must
// not put one before %s. The weekday text 32828 gives each group four characters, padding
// included, so "Dj. " starts at offset 12 and the whole text is 32 long.
constexpr TextEntry kEntries[] = {
    {2, u"Preferències"},
    {4, u"Rutes amb estadístiques"},
    {5, u"'Esborra' reinicia l'hora"},
    {6, u"Cerca"},
    {8, u"Autocompleta estacions"},
    {9, u"L'estació %s està tancada en el període seleccionat"},
    {10, u"No s'ha pogut calcular el trajecte"},
    {11, u"L'estació %s\r\nés desconeguda"},
    {12, u"de sortida"},
    {13, u"d'arribada"},
    {14, u"Ruta més curta"},
    {15, u"Menys transbords"},
    {16, u"Des de "},
    {17, u"Agafeu "},
    {18, u"Ruvex ha estat escrit per\r\n%s\r\n%s\r\ni\r\n%s\r\n%s\r\nGràcies a tots els viatgers que ens han enviat una xarxa!"},
    {19, u"Direcció"},
    {20, u"Calculador de rutes de metro"},
    {21, u"Baixeu a "},
    {22, u"Feu transbord a "},
    {23, u"Camineu fins a "},
    {24, u"Temps aprox. "},
    {25, u"(horari limitat)"},
    {26, u" est. - transbords: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"No heu introduït\r\nl'estació %s"},
    {38, u"Error"},
    {49, u"Voleu suprimir\r\n\"%s\" ?"},
    {32812, u""},
    {32813, u"Cognom/Empresa"},
    {32814, u"Nom"},
    {32815, u"Estació"},
    {32818, u"Quant a Ruvex"},
    {32819, u"Xarxa"},
    {32821, u"Línies"},
    {32822, u"Opcions"},
    {32824, u"Envieu-nos comentaris"},
    {32825, u"Llista de correu"},
    {32828, u"Dl. Dt. Dc. Dj. Dv. Ds. Dg. *** "},
    {32831, u"Llocs d'interès"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Surt"},
    {32841, u"Tipus"},
    {32842, u"Fitxer"},
    {32843, u"Data"},
    {32845, u"Grups"},
    {32847, u"D'acord"},
    {32848, u"Cancel·la"},
    {40007, u"Esborra"},
    {40008, u"Contactes"},
    {40013, u"Envia per IR"},
    {40014, u"Rep per IR"},
    {40017, u"Selecciona"},
    {40020, u"Tanca/Obre"},
    {40021, u"Calendari"},
    {40022, u"Detalls"},
    {40023, u"Copia"},
    {40024, u"Suprimeix"},
    {40026, u"Actualitza"},
    {40027, u"Actualitza-ho tot"},
    {40029, u"Tornada"},
};

// Both calls must get the same array, since the first sets the size that the second fills. No
// length is written by hand, so an added text needs no other edit here.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// Defined outside the unnamed namespace, unlike the two arrays above, which stay private to this
// file.
const LanguageTable kCatalanTexts = MakeLanguageTable(u"Catalan", kPacked);

}  // namespace ruvex
