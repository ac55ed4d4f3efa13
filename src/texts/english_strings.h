// The English string table of the resources.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ruvex {

struct EnglishString {
  uint16_t id;
  const char16_t* text;
};
extern const EnglishString kEnglishStrings[];
extern const size_t kEnglishStringCount;

}  // namespace ruvex
