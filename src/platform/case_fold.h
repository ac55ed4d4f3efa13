// Case-blind comparison of item texts, as list boxes and combo boxes search
// and sort them.
#pragma once
#include "platform/wide_text.h"

namespace ruvex {

WideText FoldCase(WideView text);
// <0, 0, >0 like a three-way comparison of the folded texts.
int CompareFolded(WideView a, WideView b);
bool StartsWithFolded(WideView text, WideView prefix);

}  // namespace ruvex
