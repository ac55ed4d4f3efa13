// Processor features from glibc's <sys/platform/x86.h>: "active" means the
// processor has the feature and the kernel saves its registers.
#include "platform/cpu_features.h"

#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define RUVEX_HAVE_X86_PLATFORM 1
#endif

namespace ruvex {
namespace {

CpuFeatures ReadFeatures() {
  CpuFeatures f;
#if defined(RUVEX_HAVE_X86_PLATFORM)
  f.popcnt = CPU_FEATURE_ACTIVE(POPCNT);
  f.avx2 = CPU_FEATURE_ACTIVE(AVX2);
  f.avx512bw = CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW);
  f.avx512vl = CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512VL);
  f.avx512vbmi = CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512_VBMI);
#endif
  return f;
}

}  // namespace

const CpuFeatures& ProcessorFeatures() {
  static const CpuFeatures features = ReadFeatures();
  return features;
}

}  // namespace ruvex
