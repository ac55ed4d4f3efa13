// German texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Lists the German wordings by id, packs them during the build and wraps them as the table for
// this language. Entries 12 and 13 are capitalized because each begins a compound noun: "Start"
// gives "Startstation" in entries 9 and 37, with no space after %s. Entries 18, 41 and 40015 are
// split into adjacent literals that the compiler joins, so the space ending each first part must
// stay. Braces forbid narrowing, so the id type has to hold values up to 40029, more than a signed
// 16-bit integer can.
constexpr TextEntry kEntries[] = {
    {2, u"Einstellungen"},
    {4, u"Routen mit Statistik"},
    {5, u"'Leeren' setzt Zeit zurück"},
    {6, u"Suchen"},
    {8, u"Stationsnamen ergänzen"},
    {9, u"Die %sstation ist im gewählten Zeitraum geschlossen"},
    {10, u"Die Route konnte nicht berechnet werden"},
    {11, u"Unbekannte Station:\r\n%s"},
    {12, u"Start"},
    {13, u"Ziel"},
    {14, u"Schnellste Route"},
    {15, u"Wenigste Umstiege"},
    {16, u"Ab "},
    {17, u"Fahrt mit "},
    {18, u"Ruvex stammt von\r\n%s\r\n%s\r\nund\r\n%s\r\n%s\r\nDanke an alle "
         u"Fahrgäste, die uns ein Netz geschickt haben!"},
    {19, u"Richtung"},
    {20, u"U-Bahn-Routenplaner"},
    {21, u"Aussteigen: "},
    {22, u"Umsteigen: "},
    {23, u"Fußweg nach "},
    {24, u"Fahrzeit ca. "},
    {25, u"(eingeschränkte Betriebszeiten)"},
    {26, u" Stat. - Umstiege: "},
    {27, u""},
    {28, u" Min."},
    {36, u""},
    {37, u"Sie haben keine\r\n%sstation eingegeben"},
    {38, u"Fehler"},
    {41, u"fügen Sie Ihren Kontakten eine Notiz in der Form <ruvex>station</ruvex> hinzu, wobei "
         u"\"station\" die nächstgelegene Haltestelle zur Adresse des Kontakts ist"},
    {49, u"Möchten Sie\r\n„%s“ löschen?"},
    {32812, u""},
    {32813, u"Nachname/Firma"},
    {32814, u"Vorname"},
    {32815, u"Station"},
    {32818, u"Über Ruvex"},
    {32819, u"Netz"},
    {32821, u"Linien"},
    {32822, u"Optionen"},
    {32824, u"Ihre Meinung"},
    {32825, u"Mailingliste"},
    {32828, u"Mo. Di. Mi. Do. Fr. Sa. So. *** "},
    {32831, u"Sehenswürdigkeiten"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Beenden"},
    {32840, u"Farbe"},
    {32841, u"Typ"},
    {32842, u"Datei"},
    {32843, u"Datum"},
    {32845, u"Gruppen"},
    {32847, u"OK"},
    {32848, u"Abbrechen"},
    {40007, u"Leeren"},
    {40008, u"Kontakte"},
    {40013, u"Per IR senden"},
    {40014, u"Per IR empfangen"},
    {40015, u"Kopieren Sie die benötigten Dateien mit der Endung pdb von Ihrem Computer auf "
            u"Ihren PDA!"},
    {40017, u"Auswählen"},
    {40020, u"Schließen/Öffnen"},
    {40021, u"Kalender"},
    {40022, u"Details"},
    {40023, u"Kopieren"},
    {40024, u"Löschen"},
    {40026, u"Aktualisieren"},
    {40027, u"Alle aktualisieren"},
    {40029, u"Rückfahrt"},
};

// Both steps read kEntries as a constant, so each text must be a literal or another compile-time
// value; one loaded at run time could not be packed here.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// Being const, the table cannot be reassigned when the user interface changes language; another
// table has to be chosen instead.
const LanguageTable kGermanTexts = MakeLanguageTable(u"German", kPacked);

}  // namespace ruvex
