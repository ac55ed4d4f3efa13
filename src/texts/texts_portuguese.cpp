// Portuguese texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Holds the Portuguese wording as numbered rows, turned by the compiler into packed texts and then
// into a named language table. The words of 12 and 13 follow "de" in 9 and 37, as in "A estação de
// partida está fechada". Text 26 places the second figure after its label, as in "7 est. -
// conexões: 2", so its closing space is part of the layout. Text 5 quotes the caption of 40007,
// "Limpar", which ties the two rows together.
constexpr TextEntry kEntries[] = {
    {2, u"Preferências"},
    {4, u"Trajetos com estatísticas"},
    {5, u"'Limpar' redefine a hora"},
    {6, u"Ir"},
    {8, u"Completar estações"},
    {9, u"A estação de %s está fechada no período selecionado"},
    {10, u"Não foi possível calcular o trajeto"},
    {11, u"Estação desconhecida:\r\n%s"},
    {12, u"partida"},
    {13, u"chegada"},
    {14, u"Trajeto mais curto"},
    {15, u"Menos conexões"},
    {16, u"Em "},
    {17, u"Tome "},
    {18, u"Ruvex foi escrito por\r\n%s\r\n%s\r\ne\r\n%s\r\n%s\r\nObrigado a todos os passageiros que nos enviaram uma rede!"},
    {19, u"Direção"},
    {20, u"Calculadora de trajetos de metrô"},
    {21, u"Desça em "},
    {22, u"Troque em "},
    {23, u"Caminhe até "},
    {24, u"Tempo aprox. "},
    {25, u"(horário de funcionamento limitado)"},
    {26, u" est. - conexões: "},
    {27, u""},
    {28, u" min"},
    {36, u""},
    {37, u"Você não informou\r\na estação de %s"},
    {38, u"Erro"},
    {49, u"Deseja excluir\r\n\"%s\" ?"},
    {32812, u""},
    {32815, u"Estação"},
    {32818, u"Sobre o Ruvex"},
    {32819, u"Rede"},
    {32821, u"Linhas"},
    {32822, u"Opções"},
    {32824, u"Envie-nos comentários"},
    {32825, u"Lista de e-mails"},
    {32828, u"Seg Ter Qua Qui Sex Sáb Dom *** "},
    {32831, u"Pontos de interesse"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Sair"},
    {32840, u"Cor"},
    {32841, u"Tipo"},
    {32842, u"Arquivo"},
    {32843, u"Data"},
    {32845, u"Grupos"},
    {32848, u"Cancelar"},
    {40007, u"Limpar"},
    {40008, u"Contatos"},
    {40013, u"Enviar por IV"},
    {40014, u"Receber por IV"},
    {40017, u"Selecionar"},
    {40020, u"Fechar/Abrir"},
    {40021, u"Calendário"},
    {40022, u"Detalhes"},
    {40023, u"Copiar"},
    {40024, u"Excluir"},
    {40026, u"Atualizar"},
    {40027, u"Atualizar tudo"},
    {40029, u"Volta"},
};

// The array size comes from the rows themselves, so a longer translation needs no other edit. Both
// names are private to this source and may recur in the other languages.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// The packed constant is defined above this line because its type, which depends on the computed
// length, must be known when the table is made.
const LanguageTable kPortugueseTexts = MakeLanguageTable(u"Portuguese", kPacked);

}  // namespace ruvex
