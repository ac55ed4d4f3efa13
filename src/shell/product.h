// The product's own texts: its web address, its editions and the two mail
// addresses of the main menu.
#pragma once

namespace ruvex {

inline constexpr char16_t kProductWebAddress[] = u"www.ruvex.example";
inline constexpr char16_t kProductEditions[] =
    u"Smartphone 2003 - Smartphone 2005 - Pocket PC 2003 - Pocket PC 2005";
inline constexpr char16_t kCommentsAddress[] = u"comments@ruvex.example";
inline constexpr char16_t kSubscribeAddress[] = u"list-subscribe@ruvex.example";

}  // namespace ruvex
