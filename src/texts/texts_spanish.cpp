// Spanish texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Holds the Spanish wording as numbered rows, which the compiler packs before they are joined to
// the language name. The words of 12 and 13 follow "de" in 9 and 37, as in "La estación de salida
// está cerrada". Text 26 puts the second figure behind its label, as in "7 est. - transbordos: 2",
// and its spaces separate the figures from the words. Text 5 quotes the caption of 40007,
// "Borrar", so these rows change together.
constexpr TextEntry kEntries[] = {
    {2, u"Preferencias"},
    {4, u"Rutas con estadísticas"},
    {5, u"'Borrar' reinicia la hora"},
    {6, u"Ir"},
    {8, u"Autocompletar nombres"},
    {9, u"La estación de %s está cerrada en el periodo seleccionado"},
    {10, u"No se pudo calcular la ruta"},
    {11, u"Estación desconocida:\r\n%s"},
    {12, u"salida"},
    {13, u"llegada"},
    {14, u"Ruta más corta"},
    {15, u"Menos transbordos"},
    {16, u"Desde "},
    {17, u"Tome "},
    {18, u"Ruvex fue escrito por\r\n%s\r\n%s\r\ny\r\n%s\r\n%s\r\n¡Gracias a todos los viajeros que nos enviaron una red!"},
    {19, u"Dirección"},
    {20, u"Calculadora de rutas de metro"},
    {21, u"Bájese en "},
    {22, u"Transbordo en "},
    {23, u"Camine hasta "},
    {24, u"Tiempo aproximado "},
    {25, u"(horario limitado)"},
    {26, u" est. - transbordos: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"No ha introducido\r\nla estación de %s"},
    {38, u"Error"},
    {49, u"¿Desea eliminar\r\n«%s»?"},
    {32812, u""},
    {32813, u"Apellido/Empresa"},
    {32814, u"Nombre"},
    {32815, u"Estación"},
    {32818, u"Acerca de Ruvex"},
    {32819, u"Red"},
    {32821, u"Líneas"},
    {32822, u"Opciones"},
    {32824, u"Envíenos comentarios"},
    {32825, u"Lista de correo"},
    {32828, u"Lun Mar Mié Jue Vie Sáb Dom *** "},
    {32831, u"Lugares de interés"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Salir"},
    {32840, u"Color"},
    {32842, u"Archivo"},
    {32843, u"Fecha"},
    {32845, u"Grupos"},
    {40007, u"Borrar"},
    {40008, u"Contactos"},
    {40013, u"Enviar por IR"},
    {40014, u"Recibir por IR"},
    {40017, u"Seleccionar"},
    {40020, u"Cerrar/Abrir"},
    {40021, u"Calendario"},
    {40022, u"Detalles"},
    {40023, u"Copiar"},
    {40024, u"Eliminar"},
    {40026, u"Actualizar"},
    {40027, u"Actualizar todo"},
    {40029, u"Vuelta"},
};

// Packing needs the size as a constant before the object exists, which is why the measuring call
// stands in the template argument and not among the ordinary arguments.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// The English name identifies the language, while the texts themselves are in Spanish; translating
// the name would break a match on "Spanish".
const LanguageTable kSpanishTexts = MakeLanguageTable(u"Spanish", kPacked);

}  // namespace ruvex
