/*
 * Counts spawned jobs in one function-local static shared by all sorts.
 */
#include "Runtime/Rendering/QSortMT.h"

namespace qsort_internal
{
std::atomic<int>& SpawnedSortJobsForTests()
{
    static std::atomic<int> count(0);
    return count;
}
}
