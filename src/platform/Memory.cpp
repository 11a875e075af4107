/*
 * Takes blocks from mmap on Linux and from the heap elsewhere, and can fault in their pages ahead
 * of use.
 */
#include "platform/Memory.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#else
#include <new>
#endif

namespace Memory {

void prefault(const char *begin, const char *end)
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    constexpr quintptr kPage = 4096;
    // Only whole pages inside the range count: 5000 to 20000 becomes 8192 to 16384.
    const quintptr first = (reinterpret_cast<quintptr>(begin) + kPage - 1) & ~(kPage - 1);
    const quintptr last = reinterpret_cast<quintptr>(end) & ~(kPage - 1);
    // Adding to first, not subtracting from last, keeps a tiny range, where last can fall below
    // first, from wrapping round.
    if (last > first + 64 * kPage)
        // Page bounds are found by arithmetic on the address, so it comes back from a number.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(end);
#endif
}

char *allocate(qsizetype size)
{
#ifdef Q_OS_LINUX
    void *block =
        ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null.
    return block == MAP_FAILED ? nullptr : static_cast<char *>(block);
#else
    return new (std::nothrow) char[size_t(size)];
#endif
}

// On Linux the size must be the one given to allocate, since munmap unmaps by length.
void release(char *block, qsizetype size)
{
    if (!block)
        return;
#ifdef Q_OS_LINUX
    ::munmap(block, size_t(size));
#else
    Q_UNUSED(size);
    delete[] block;
#endif
}

} // namespace Memory
