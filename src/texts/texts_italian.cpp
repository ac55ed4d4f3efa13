// Italian texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Supplies the Italian wording: numbered UTF-16 texts, packed at compile time and then bound to
// the language name. Some texts depend on one another. Text 5 quotes the caption of 40007,
// "Cancella", so the two have to change together. Text 26 carries the labels of two figures, with
// the second figure after its label, as in "7 staz. - cambi: 2". Texts such as 16 and 21 end in a
// space because a name follows them directly.
constexpr TextEntry kEntries[] = {
    {2, u"Preferenze"},
    {4, u"Percorsi con statistiche"},
    {5, u"'Cancella' azzera l'ora"},
    {6, u"Vai"},
    {8, u"Completamento nomi"},
    {9, u"La stazione di %s è chiusa nel periodo selezionato"},
    {10, u"Impossibile calcolare il percorso"},
    {11, u"Stazione sconosciuta:\r\n%s"},
    {12, u"partenza"},
    {13, u"arrivo"},
    {14, u"Percorso più breve"},
    {15, u"Meno cambi"},
    {16, u"Parti da "},
    {17, u"Prendi "},
    {18, u"Ruvex è stato scritto da\r\n%s\r\n%s\r\ne\r\n%s\r\n%s\r\nGrazie a tutti i viaggiatori che ci hanno inviato una rete!"},
    {19, u"Direzione"},
    {20, u"Calcolo percorsi in metropolitana"},
    {21, u"Scendi a "},
    {22, u"Cambia a "},
    {23, u"A piedi fino a "},
    {24, u"Tempo circa "},
    {25, u"(orario limitato)"},
    {26, u" staz. - cambi: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Non hai inserito\r\nla stazione di %s"},
    {38, u"Errore"},
    {49, u"Vuoi eliminare\r\n\"%s\" ?"},
    {32812, u""},
    {32813, u"Cognome/Società"},
    {32814, u"Nome"},
    {32815, u"Stazione"},
    {32818, u"Informazioni su Ruvex"},
    {32819, u"Rete"},
    {32821, u"Linee"},
    {32822, u"Opzioni"},
    {32824, u"Inviaci i tuoi commenti"},
    {32825, u"Mailing list"},
    {32828, u"Lun Mar Mer Gio Ven Sab Dom *** "},
    {32831, u"Luoghi di interesse"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Esci"},
    {32840, u"Colore"},
    {32845, u"Gruppi"},
    {40007, u"Cancella"},
    {40008, u"Contatti"},
    {40013, u"Invia via IR"},
    {40014, u"Ricevi via IR"},
    {40017, u"Seleziona"},
    {40020, u"Chiudi/Apri"},
    {40021, u"Calendario"},
    {40022, u"Dettagli"},
    {40023, u"Copia"},
    {40024, u"Elimina"},
    {40026, u"Aggiorna"},
    {40027, u"Aggiorna tutto"},
    {40029, u"Ritorno"},
};

// Being constexpr, the packing is finished by the compiler; a table that cannot be packed in a
// constant expression stops the build and not the program.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// kPacked has static storage, so it outlives any use of this table during the run.
const LanguageTable kItalianTexts = MakeLanguageTable(u"Italian", kPacked);

}  // namespace ruvex
