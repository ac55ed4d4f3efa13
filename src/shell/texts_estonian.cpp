// Estonian texts of the user interface, in logical order.
#include "shell/language_tables.h"

namespace ruvex {
namespace {

const TextEntry kEntries[] = {
    {0, u""},  // not yet translated: every id falls back to English
};

}  // namespace

const LanguageTable kEstonianTexts = {u"Estonian", kEntries, 0};

}  // namespace ruvex
