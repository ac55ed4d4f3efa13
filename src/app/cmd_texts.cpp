// "ruvex texts [--language NAME]": every user-interface text in one language,
// one "id<TAB>text" line each, as GetText returns it (fallback and reversal
// included). Line breaks are written as the characters \r and \n so that
// every text stays on its line.
#include <cstdio>
#include <string>

#include "app/commands.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

std::string EscapeLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

int TextsCommand(const CommandContext& context) {
  WideText language = u"English";
  for (size_t i = 0; i < context.args.size(); ++i) {
    if (context.args[i] == "--language" && i + 1 < context.args.size()) {
      language = FromUtf8(context.args[++i]);
    } else {
      std::fprintf(stderr, "usage: ruvex texts [--language NAME]\n");
      return 2;
    }
  }
  // A name outside the language list is kept as given: GetText then uses English.
  currentLanguage = language;
  for (TextId id : AllTextIds()) {
    std::string line = std::to_string(id) + "\t" + EscapeLineBreaks(ToUtf8(GetText(id))) + "\n";
    std::fputs(line.c_str(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

static RegisterCommand reg("texts", "texts [--language NAME]", TextsCommand,
                           "prints every user-interface text by number in one language",
                           "  --language NAME   the language (default English; an unknown name prints English)\n");

}  // namespace ruvex
