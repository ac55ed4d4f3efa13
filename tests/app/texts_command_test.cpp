// "ruvex texts" run as a program: its lines against GetText in the same language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_ruvex.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

using cli_test::RunResult;
using cli_test::RunRuvex;

// Runs the command in a child process and compares its whole standard output with a listing built
// here from AllTextIds and GetText. Each text takes one line of id, tab and text, so Escaped turns
// line breaks inside a text into visible sequences. Fixed lines looked up with HasLine check the
// wording itself, apart from what GetText returns here.
std::string Escaped(const WideText& text) {
  std::string out;
  for (char c : ToUtf8(text)) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// What the command should print for a language, from the library itself.
std::string ExpectedListing(const WideText& language) {
  // GetText follows the global currentLanguage, so the caller's language is put back after the
  // loop.
  const WideText saved = currentLanguage;
  currentLanguage = language;
  std::string listing;
  for (TextId id : AllTextIds()) listing += std::to_string(id) + "\t" + Escaped(GetText(id)) + "\n";
  currentLanguage = saved;
  return listing;
}

bool HasLine(const std::string& listing, const std::string& line) {
  // The newline in front keeps "6\tIr" from matching inside "16\tIr". The first line has none
  // before it, so it is tested as a prefix: rfind with position 0 looks nowhere else.
  return listing.find("\n" + line + "\n") != std::string::npos || listing.rfind(line + "\n", 0) == 0;
}

TEST(TextsCommand, ListsEveryTextOfTheLanguageAsGetTextGivesIt) {
  for (const char* language : {"French", "Spanish", "Arabic", "Chinese (GB)", "Vietnamese"}) {
    SCOPED_TRACE(language);
    const RunResult run = RunRuvex(std::string("texts --language '") + language + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ExpectedListing(FromUtf8(language)));
  }
  currentLanguage = u"French";
  const std::string french6 = "6\t" + ToUtf8(GetText(6));
  // This process is now in English, so the French line can only come from the command's option.
  currentLanguage = u"English";
  EXPECT_TRUE(HasLine(RunRuvex("texts --language French").out, french6));

  const RunResult spanish = RunRuvex("texts --language Spanish");
  EXPECT_TRUE(HasLine(spanish.out, "6\tIr"));
  EXPECT_TRUE(HasLine(spanish.out, "11\tEstación desconocida:\\r\\n%s"));
  EXPECT_TRUE(HasLine(spanish.out, "32848\tCancel"));  // English fallback
  EXPECT_TRUE(HasLine(spanish.out, "32823\tRuvex 5.63"));
  EXPECT_TRUE(HasLine(RunRuvex("texts --language Arabic").out, "32815\tnoitatS"));
}

TEST(TextsCommand, EnglishByDefaultAndForUnknownNames) {
  const RunResult plain = RunRuvex("texts");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, ExpectedListing(u"English"));
  EXPECT_TRUE(HasLine(plain.out, "2\tPreferences"));
  EXPECT_TRUE(HasLine(plain.out, "11\t%s station\\r\\nis unknown"));
  // An empty text still gets its line, with nothing after the tab.
  EXPECT_TRUE(HasLine(plain.out, "36\t"));
  EXPECT_TRUE(HasLine(plain.out, "40008\tContacts"));
  EXPECT_EQ(plain.out.rfind("2\tPreferences\n4\t", 0), 0u);  // ascending from the first id

  // An unknown name is no error. "spanish" shows that case counts, since it gives the English
  // listing.
  for (const char* name : {"Klingon", "english", "spanish"}) {
    SCOPED_TRACE(name);
    const RunResult run = RunRuvex(std::string("texts --language ") + name);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, plain.out);
  }
}

TEST(TextsCommand, BadArgumentsFailWithoutListing) {
  for (const char* arguments : {"texts --language", "texts --lang French", "texts French"}) {
    SCOPED_TRACE(arguments);
    const RunResult run = RunRuvex(arguments);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace ruvex
