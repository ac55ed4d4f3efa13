// The heap policy, through glibc's mallopt: blocks below 32 MiB from the
// heap (as far as glibc's own moving threshold would ever go; a larger
// block is rare, and a mapping of its own costs little against its size),
// and a heap top of up to 512 MiB kept when memory is freed. Setting either
// also stops glibc from moving the thresholds itself.
#include "platform/heap_policy.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ruvex {

void KeepFreedMemoryInHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

}  // namespace ruvex
