#include "service/memory_return.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavlen {

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void giveLargeBlocksBack() {
#if defined(__GLIBC__)
    // A threshold set by hand is kept, and so is the heap's trim threshold.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace tavlen
