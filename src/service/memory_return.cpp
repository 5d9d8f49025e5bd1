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

}  // namespace tavlen
