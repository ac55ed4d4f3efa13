// Polish texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Supplies the Polish wording as numbered rows, which are packed at compile time and attached to
// the language name. The words of 12 and 13 are in the genitive, so they fit after different case
// forms of the noun: "Stacja odjazdu jest zamknięta" from 9 and "stacji odjazdu" from 37. A
// nominative there would break both sentences. Text 5 quotes the caption of 40007, "Wyczyść", and
// the two need the same word.
constexpr TextEntry kEntries[] = {
    {2, u"Ustawienia"},
    {4, u"Trasy ze statystykami"},
    {5, u"„Wyczyść” zeruje czas"},
    {6, u"Szukaj"},
    {8, u"Uzupełnianie nazw"},
    {9, u"Stacja %s jest zamknięta w wybranym okresie"},
    {10, u"Nie można wyznaczyć trasy"},
    {11, u"Stacja %s\r\njest nieznana"},
    {12, u"odjazdu"},
    {13, u"przyjazdu"},
    {14, u"Najkrótsza trasa"},
    {15, u"Najmniej przesiadek"},
    {16, u"Start: "},
    {17, u"Wsiądź do "},
    {18, u"Ruvex napisali\r\n%s\r\n%s\r\ni\r\n%s\r\n%s\r\nDziękujemy wszystkim pasażerom, którzy przysłali nam sieć!"},
    {19, u"Kierunek"},
    {20, u"Kalkulator tras metra"},
    {21, u"Wysiądź na stacji "},
    {22, u"Przesiadka na stacji "},
    {23, u"Idź pieszo do "},
    {24, u"Czas około "},
    {25, u"(ograniczone godziny otwarcia)"},
    {26, u" st. - przesiadki: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Nie podano\r\nstacji %s"},
    {38, u"Błąd"},
    {49, u"Czy chcesz usunąć\r\n„%s” ?"},
    {32812, u""},
    {32813, u"Nazwisko/Firma"},
    {32814, u"Imię"},
    {32815, u"Stacja"},
    {32818, u"O programie Ruvex"},
    {32819, u"Sieć"},
    {32821, u"Linie"},
    {32822, u"Opcje"},
    {32824, u"Wyślij nam komentarz"},
    {32825, u"Lista mailingowa"},
    {32828, u"Pon Wto Śro Czw Pią Sob Ndz *** "},
    {32831, u"Ciekawe miejsca"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Zakończ"},
    {32840, u"Kolor"},
    {32841, u"Typ"},
    {32842, u"Plik"},
    {32843, u"Data"},
    {32845, u"Grupy"},
    {32848, u"Anuluj"},
    {40007, u"Wyczyść"},
    {40008, u"Kontakty"},
    {40013, u"Wyślij przez IR"},
    {40014, u"Odbierz przez IR"},
    {40017, u"Wybierz"},
    {40020, u"Zamknij/Otwórz"},
    {40021, u"Kalendarz"},
    {40022, u"Szczegóły"},
    {40023, u"Kopiuj"},
    {40024, u"Usuń"},
    {40026, u"Aktualizuj"},
    {40027, u"Aktualizuj wszystko"},
    {40029, u"W drugą stronę"},
};

// PackedLength runs on the table during compilation because a template argument must be constant.
// A row whose value is known only at run time could not be used here.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// The language goes by its English name, in the same style as the "French" that the device script
// test selects and later finds in the registry.
const LanguageTable kPolishTexts = MakeLanguageTable(u"Polish", kPacked);

}  // namespace ruvex
