#include "platform/memory.h"

#include <cstdlib> // defines __GLIBC__ where it applies
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void returnLargeBuffersToTheSystem()
{
#if defined(__GLIBC__)
    // Also stops glibc from moving the size. Refused, it leaves glibc as it
    // was: more memory held, nothing wrong.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

} // namespace platform
