// The vCard reader: unfold the lines, split each into its group, name,
// parameters and value, then take the properties a contact row needs.
#include "contacts/vcard.h"

#include <algorithm>
#include <string>

#include "platform/case_fold.h"

namespace ruvex {
namespace {

// One content line, "group.NAME;PARAM=a,b;PARAM2=c:value": the name
// upper-cased, the parameters' text (";PARAM=a,b;PARAM2=c", read only where
// a property needs them) and the value, both views into the line.
struct ContentLine {
  std::string name;
  std::string_view params;
  std::string_view value;
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// The next logical line from `pos`: physical lines joined where the next
// one begins with a blank or a tab (the fold), line ends removed.
bool NextLine(std::string_view text, size_t& pos, std::string& line) {
  if (pos >= text.size()) return false;
  line.clear();
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    size_t cut = end;
    if (cut > pos && text[cut - 1] == '\r') --cut;
    line.append(text.substr(pos, cut - pos));
    pos = end < text.size() ? end + 1 : end;
    if (pos >= text.size() || (text[pos] != ' ' && text[pos] != '\t')) break;
    ++pos;  // the fold's blank
  }
  return true;
}

// Splits a content line at its first ':' outside a quoted parameter value.
bool SplitLine(const std::string& line, ContentLine& out) {
  bool quoted = false;
  size_t colon = std::string::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string::npos) return false;
  const std::string_view whole(line);
  out.value = whole.substr(colon + 1);
  const std::string_view head = whole.substr(0, colon);
  const size_t semi = head.find(';');
  std::string_view name = head.substr(0, semi);
  if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);  // a group
  out.name = Upper(name);
  out.params = semi == std::string_view::npos ? std::string_view() : head.substr(semi);
  return true;
}

// The types of a line: every TYPE parameter (a bare parameter, as vCard
// 2.1 writes "ADR;HOME:", is one), upper-cased, split at its commas; the
// quotes of a TYPE=... value are removed.
std::vector<std::string> TypesOf(const ContentLine& line) {
  std::vector<std::string> types;
  std::string_view head = line.params;
  while (!head.empty()) {
    head.remove_prefix(1);  // the ';'
    const size_t next = head.find(';');
    const std::string_view param = head.substr(0, next);
    head = next == std::string_view::npos ? std::string_view() : head.substr(next);
    const size_t eq = param.find('=');
    if (eq != std::string_view::npos && Upper(param.substr(0, eq)) != "TYPE") continue;
    std::string value = Upper(eq == std::string_view::npos ? param : param.substr(eq + 1));
    if (eq != std::string_view::npos) value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    std::string_view rest = value;
    while (true) {
      size_t comma = rest.find(',');
      if (!rest.substr(0, comma).empty()) types.emplace_back(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return types;
}

// Whose address an ADR is: work, home (also an untyped one), or other for
// any other type besides the qualifiers that say nothing of it ("pref",
// "postal", ...).
enum class AddressKind { Home, Work, Other };
AddressKind AddressKindOf(const ContentLine& line) {
  static constexpr std::string_view kQualifiers[] = {"PREF", "POSTAL", "PARCEL", "DOM", "INTL", "INTERNET"};
  const auto types = TypesOf(line);
  auto has = [&](std::string_view t) { return std::find(types.begin(), types.end(), t) != types.end(); };
  if (has("WORK")) return AddressKind::Work;
  if (has("HOME")) return AddressKind::Home;
  for (std::string_view t : types)
    if (std::find(std::begin(kQualifiers), std::end(kQualifiers), t) == std::end(kQualifiers)) return AddressKind::Other;
  return AddressKind::Home;
}

// The value unescaped (\n, \N, \\, \;, \, and \: as exports of every
// version write them) and, with `split`, cut into components at each
// unescaped ';'.
std::vector<WideText> Unescape(std::string_view value, bool split) {
  std::vector<WideText> parts;
  if (value.find('\\') == std::string_view::npos) {
    // Nothing escaped: the components are slices of the value.
    size_t begin = 0;
    for (;;) {
      const size_t semi = split ? value.find(';', begin) : std::string_view::npos;
      parts.push_back(FromUtf8(value.substr(begin, semi == std::string_view::npos ? semi : semi - begin)));
      if (semi == std::string_view::npos) return parts;
      begin = semi + 1;
    }
  }
  std::string current;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      char e = value[++i];
      current += (e == 'n' || e == 'N') ? '\n' : e;
    } else if (c == ';' && split) {
      parts.push_back(FromUtf8(current));
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(FromUtf8(current));
  return parts;
}
std::vector<WideText> Components(std::string_view value) { return Unescape(value, true); }

WideText Component(const std::vector<WideText>& parts, size_t index) {
  return index < parts.size() ? parts[index] : WideText();
}

WideText JoinNonEmpty(std::initializer_list<WideText> texts) {
  WideText out;
  for (const WideText& t : texts) {
    if (t.empty()) continue;
    if (!out.empty()) out += u' ';
    out += t;
  }
  return out;
}

// ADR: post box; extended; street; locality; region; postal code; country.
AddressParts AddressOf(const std::vector<WideText>& adr) {
  AddressParts parts;
  parts[0] = JoinNonEmpty({Component(adr, 0), Component(adr, 1), Component(adr, 2)});
  parts[1] = Component(adr, 5);
  parts[2] = Component(adr, 3);
  parts[3] = JoinNonEmpty({Component(adr, 4), Component(adr, 6)});
  return parts;
}

bool Empty(const AddressParts& parts) {
  return std::all_of(parts.begin(), parts.end(), [](const WideText& t) { return t.empty(); });
}

void TakeProperty(const ContentLine& line, VCard& card) {
  if (line.name == "N") {
    auto parts = Components(line.value);
    card.lastName = Component(parts, 0);
    card.firstName = Component(parts, 1);
  } else if (line.name == "FN") {
    card.fullName = Component(Components(line.value), 0);
  } else if (line.name == "ORG") {
    card.company = Component(Components(line.value), 0);
  } else if (line.name == "NOTE") {
    if (!card.note.empty()) card.note += u"\r\n";
    card.note += Unescape(line.value, false)[0];
  } else if (line.name == "ADR") {
    const AddressKind kind = AddressKindOf(line);
    AddressParts* target = kind == AddressKind::Work ? &card.business
                           : kind == AddressKind::Other ? &card.other
                                                        : &card.home;
    if (Empty(*target)) *target = AddressOf(Components(line.value));  // the first of each kind
  }
}

// Only these properties matter; the others are skipped before their
// parameters are read.
bool Wanted(std::string_view line) {
  std::string_view name = line.substr(0, line.find_first_of(";:"));
  if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
  static constexpr std::string_view kNames[] = {"BEGIN", "END", "N", "FN", "ORG", "NOTE", "ADR"};
  for (std::string_view wanted : kNames) {
    if (name.size() != wanted.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = (name[i] & ~0x20) == wanted[i];
    if (same) return true;
  }
  return false;
}

}  // namespace

size_t ParseVCards(std::string_view text, std::vector<VCard>& cards) {
  size_t pos = 0, read = 0;
  std::string line;
  bool inCard = false;
  VCard card;
  while (NextLine(text, pos, line)) {
    ContentLine content;
    if (!Wanted(line) || !SplitLine(line, content)) continue;
    const bool marker = content.name == "BEGIN" || content.name == "END";
    const bool vcard = marker && Upper(content.value) == "VCARD";
    if (content.name == "BEGIN" && vcard) {
      if (inCard) cards.push_back(std::move(card)), ++read;  // a card never ended
      card = VCard{};
      inCard = true;
    } else if (content.name == "END" && vcard) {
      if (inCard) cards.push_back(std::move(card)), ++read;
      inCard = false;
    } else if (inCard) {
      TakeProperty(content, card);
    }
  }
  if (inCard) cards.push_back(std::move(card)), ++read;
  return read;
}

}  // namespace ruvex
