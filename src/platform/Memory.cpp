#include "platform/Memory.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace Memory {

void prefault(const char *begin, const char *end)
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    constexpr quintptr kPage = 4096;
    const quintptr first = (reinterpret_cast<quintptr>(begin) + kPage - 1) & ~(kPage - 1);
    const quintptr last = reinterpret_cast<quintptr>(end) & ~(kPage - 1);
    if (last > first + 64 * kPage)
        // Page bounds are found by arithmetic on the address, so it comes back from a number.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(end);
#endif
}

} // namespace Memory
