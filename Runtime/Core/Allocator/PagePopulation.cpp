/*
 * Asks the kernel through madvise to fault in a range for writing; once the kernel reports the
 * request as unsupported, later calls return at once.
 */
#include "Runtime/Core/Allocator/PagePopulation.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace
{
const uintptr_t kPageSize = 4096;

std::atomic<bool> s_PopulateRefused{false};
}

void PopulateForWrite(void* p, size_t size)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (size == 0 || s_PopulateRefused.load(std::memory_order_relaxed))
        return;
    // Both ends round outward to whole pages: p 5000 with size 100 gives 4096 to 8192.
    const uintptr_t begin = (uintptr_t)p & ~(kPageSize - 1);
    const uintptr_t end = ((uintptr_t)p + size + kPageSize - 1) & ~(kPageSize - 1);
    const int savedErrno = errno;
    if (madvise((void*)begin, end - begin, MADV_POPULATE_WRITE) != 0 && (errno == EINVAL || errno == ENOSYS))
        s_PopulateRefused.store(true, std::memory_order_relaxed); // an older system: stop asking
    errno = savedErrno;
#else
    (void)p;
    (void)size;
#endif
}
