// French texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Defines the French wordings by id, lets the compiler pack them and offers the result as a table
// named for the language. Entries 12 and 13 include their preposition because it elides before a
// vowel: "station de départ" but "station d'arrivée", so entries 9 and 37 must leave it out. Entry
// 18 expects four strings in a fixed order, with "et" between the second and third, so a rewording
// must keep all four %s markers. Entry 24 ends in a space and entry 28 starts with one, so that a
// number fits between them: "Durée environ 25 min".
constexpr TextEntry kEntries[] = {
    {2, u"Préférences"},
    {4, u"Trajets avec statistiques"},
    {5, u"'Effacer' réinitialise l'heure"},
    {6, u"Calculer"},
    {8, u"Complétion des noms"},
    {9, u"La station %s est fermée sur la période choisie"},
    {10, u"Le trajet n'a pas pu être calculé"},
    {11, u"Station %s\r\ninconnue"},
    {12, u"de départ"},
    {13, u"d'arrivée"},
    {14, u"Trajet le plus rapide"},
    {15, u"Moins de correspondances"},
    {16, u"Départ : "},
    {17, u"Prendre "},
    {18, u"Ruvex a été écrit par\r\n%s\r\n%s\r\net\r\n%s\r\n%s\r\nMerci à tous les voyageurs qui "
         u"nous ont envoyé un réseau !"},
    {19, u"Direction"},
    {20, u"Calculateur d'itinéraires métro"},
    {21, u"Descendre à "},
    {22, u"Changer à "},
    {23, u"Marcher jusqu'à "},
    {24, u"Durée environ "},
    {25, u"(horaires limités)"},
    {26, u" stat. - correspondances : "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Vous n'avez pas saisi\r\nde station %s"},
    {38, u"Erreur"},
    {41, u"ajoutez une note à vos contacts sous la forme <ruvex>station</ruvex> où \"station\" "
         u"est l'arrêt le plus proche de l'adresse du contact"},
    {49, u"Voulez-vous supprimer\r\n« %s » ?"},
    {32812, u""},
    {32813, u"Nom/Société"},
    {32814, u"Prénom"},
    {32818, u"À propos de Ruvex"},
    {32819, u"Réseau"},
    {32821, u"Lignes"},
    {32822, u"Options"},
    {32824, u"Vos commentaires"},
    {32825, u"Liste de diffusion"},
    {32828, u"Lun Mar Mer Jeu Ven Sam Dim *** "},
    {32831, u"Points d'intérêt"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Quitter"},
    {32840, u"Couleur"},
    {32842, u"Fichier"},
    {32844, u"Ko"},
    {32845, u"Groupes"},
    {32847, u"OK"},
    {32848, u"Annuler"},
    {40007, u"Effacer"},
    {40008, u"Contacts"},
    {40013, u"Envoyer par IR"},
    {40014, u"Recevoir par IR"},
    {40017, u"Sélectionner"},
    {40020, u"Fermer/Ouvrir"},
    {40021, u"Calendrier"},
    {40022, u"Détails"},
    {40023, u"Copier"},
    {40024, u"Supprimer"},
    {40026, u"Mettre à jour"},
    {40027, u"Tout mettre à jour"},
    {40029, u"Sens inverse"},
};

// The size comes from the entries themselves, so making a text longer or dropping one needs no
// count to be adjusted.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// The texts and the name are both char16_t strings, so accented letters need no conversion on the
// way in.
const LanguageTable kFrenchTexts = MakeLanguageTable(u"French", kPacked);

}  // namespace ruvex
