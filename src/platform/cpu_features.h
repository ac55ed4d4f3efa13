// What the processor offers and the system lets a program use, for the
// loops that have wider versions. Read from the C library's own record of
// the processor, which it fills before the program starts: asking costs no
// probe of our own at every start-up.
#pragma once

namespace ruvex {

struct CpuFeatures {
  bool popcnt = false;
  bool avx2 = false;
  bool avx512bw = false;
  bool avx512vl = false;
  bool avx512vbmi = false;
};

// The features of the processor the program runs on (all false off x86).
const CpuFeatures& ProcessorFeatures();

}  // namespace ruvex
