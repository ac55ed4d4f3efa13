// Chinese (Big5) texts of the user interface, in logical order.
#include "shell/language_tables.h"

namespace ruvex {
namespace {

const TextEntry kEntries[] = {
    {0, u""},  // not yet translated: every id falls back to English
};

}  // namespace

const LanguageTable kChineseBig5Texts = {u"Chinese (Big5)", kEntries, 0};

}  // namespace ruvex
