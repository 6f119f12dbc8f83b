#pragma once

// The multithreaded sort of draw lists: an introsort (median of three or nine,
// Hoare partition with the pivot last, insertion sort for small ranges, heap
// sort when the partition budget runs out) that hands the smaller part of a
// partition to one of at most four jobs. One sort object per sort; a clean-up
// job behind the caller's fence waits for every spawned job and frees it.

#include <atomic>
#include <cstdint>
#include <utility>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobFence.h"

namespace qsort_internal
{
enum
{
    kMaxSortJobs = 4,
    kInsertionSortMaximum = 31,
    kMinJobElements = 32,
    kMedianOfNineMinimum = 66
};

/// Jobs spawned by every sort so far (read by tests).
std::atomic<int>& SpawnedSortJobsForTests();

/// clamp(floor(log2 n) - 5, 0, 4); floor(log2 0) counts as -1.
inline int32_t CalculateSortJobLimit(uint32_t n)
{
    int log2 = -1;
    while (n != 0)
    {
        ++log2;
        n >>= 1;
    }
    const int limit = log2 - 5;
    return limit < 0 ? 0 : limit > kMaxSortJobs ? kMaxSortJobs : limit;
}

/// Sorts a, b, c in place by three compare-and-swap steps; b is then the median.
template<class T, class Sorter>
inline void _MedianOfThreeSwap(T* a, T* b, T* c, const Sorter& sorter)
{
    if (sorter(*b, *a))
        std::swap(*a, *b);
    if (sorter(*c, *b))
        std::swap(*b, *c);
    if (sorter(*b, *a))
        std::swap(*a, *b);
}

/// Moves the median of three (below 66 elements) or of nine to last; n = count - 1.
template<class T, class Sorter>
inline void _FindAndMovePivotToLastPosition(T* first, T* last, long n, const Sorter& sorter)
{
    T* middle = first + n / 2;
    if (n + 1 < kMedianOfNineMinimum)
    {
        _MedianOfThreeSwap(first, middle, last, sorter);
    }
    else
    {
        const long s = n / 8;
        _MedianOfThreeSwap(first, first + s, first + 2 * s, sorter);
        _MedianOfThreeSwap(middle - s, middle, middle + s, sorter);
        _MedianOfThreeSwap(last - 2 * s, last - s, last, sorter);
        _MedianOfThreeSwap(first + s, middle, last - s, sorter);
    }
    std::swap(*middle, *last);
}

/// Hoare partition of [begin, end) around the last element; returns the pivot's final place.
template<class T, class Sorter>
inline T* _PartitionPivotLast(T* begin, T* end, const Sorter& sorter)
{
    T* pivot = end - 1;
    T* i = begin;
    T* j = end - 2;
    for (;;)
    {
        while (i < pivot && sorter(*i, *pivot))
            ++i;
        while (j > begin && sorter(*pivot, *j))
            --j;
        if (i >= j)
            break;
        std::swap(*i, *j);
        ++i;
        --j;
    }
    std::swap(*i, *pivot);
    return i;
}

/// Pivot choice and partition in one step: the first record after the pivot
/// and the last record before it (the parts are [begin, second] and [first, end)).
template<class T, class Sorter>
inline std::pair<T*, T*> _Partition3Way(T* begin, T* end, long count, const Sorter& sorter)
{
    _FindAndMovePivotToLastPosition(begin, end - 1, count - 1, sorter);
    T* pivot = _PartitionPivotLast(begin, end, sorter);
    return std::pair<T*, T*>(pivot + 1, pivot - 1);
}

template<class T, class Sorter>
inline void _SiftDown(T* heap, long start, long count, const Sorter& sorter)
{
    long root = start;
    for (;;)
    {
        long child = 2 * root + 1;
        if (child >= count)
            return;
        if (child + 1 < count && sorter(heap[child], heap[child + 1]))
            ++child;
        if (!sorter(heap[root], heap[child]))
            return;
        std::swap(heap[root], heap[child]);
        root = child;
    }
}

template<class T, class Sorter>
inline void _HeapSort(T* begin, long n, const Sorter& sorter)
{
    for (long parent = (n - 2) / 2; parent >= 0; --parent)
        _SiftDown(begin, parent, n, sorter);
    for (long size = n; size > 1; --size)
    {
        std::swap(begin[0], begin[size - 1]);
        _SiftDown(begin, 0, size - 1, sorter);
    }
}

template<class T, class Sorter>
inline void _InsertionSort(T* begin, T* end, const Sorter& sorter)
{
    for (T* i = begin + 1; i < end; ++i)
        for (T* j = i; j > begin && sorter(*j, *(j - 1)); --j)
            std::swap(*j, *(j - 1));
}

template<class T, class SizeT, class Sorter>
struct _QSortMT
{
    struct JobSlot
    {
        _QSortMT* owner;
        T* begin;
        T* end;
        int64_t count;
        Sorter sorter;
        JobFence fence;
    };

    JobSlot m_Slots[kMaxSortJobs];
    std::atomic<int32_t> m_SlotCounter;
    int32_t m_JobLimit;

    explicit _QSortMT(const Sorter& sorter) : m_SlotCounter(-1), m_JobLimit(0)
    {
        for (JobSlot& slot : m_Slots)
        {
            slot.owner = this;
            slot.begin = slot.end = nullptr;
            slot.count = 0;
            new (&slot.sorter) Sorter(sorter);
            slot.fence = JobFence();
        }
    }

    void SortMTInternal(T* begin, T* end, int64_t budget, Sorter sorter)
    {
        for (;;)
        {
            const long count = (long)(end - begin);
            if (budget < 1 || count <= kInsertionSortMaximum)
                break;
            const std::pair<T*, T*> parts = _Partition3Way(begin, end, count, sorter);
            T* pivot = parts.first - 1;
            budget = budget / 2 + budget / 4;

            T* leftBegin = begin;
            T* leftEnd = pivot;
            T* rightBegin = pivot + 1;
            T* rightEnd = end;
            const bool leftSmaller = (leftEnd - leftBegin) <= (rightEnd - rightBegin);
            T* smallBegin = leftSmaller ? leftBegin : rightBegin;
            T* smallEnd = leftSmaller ? leftEnd : rightEnd;
            const long smallCount = (long)(smallEnd - smallBegin);
            bool scheduled = false;
            if (smallCount >= kMinJobElements)
            {
                const int32_t v = m_SlotCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
                if (v >= 0 && v < m_JobLimit)
                {
                    JobSlot& slot = m_Slots[v];
                    slot.begin = smallBegin;
                    slot.end = smallEnd;
                    slot.count = smallCount;
                    slot.sorter = sorter;
                    SpawnedSortJobsForTests().fetch_add(1, std::memory_order_relaxed);
                    ScheduleJobDependsInternal(slot.fence, &ThreadedSort, &slot, JobFence(), kJobPriorityNormal);
                    scheduled = true;
                }
                else if (v >= m_JobLimit)
                {
                    m_SlotCounter.store(m_JobLimit, std::memory_order_seq_cst);
                }
            }
            if (!scheduled)
                SortMTInternal(smallBegin, smallEnd, smallCount, sorter);
            begin = leftSmaller ? rightBegin : leftBegin;
            end = leftSmaller ? rightEnd : leftEnd;
        }
        const long count = (long)(end - begin);
        if (count > kInsertionSortMaximum)
            _HeapSort(begin, count, sorter);
        else if (count >= 2)
            _InsertionSort(begin, end, sorter);
    }

    static void ThreadedSort(void* userData)
    {
        JobSlot* slot = static_cast<JobSlot*>(userData);
        slot->owner->SortMTInternal(slot->begin, slot->end, slot->count, slot->sorter);
    }

    static void CleanupJob(void* userData)
    {
        _QSortMT* sort = static_cast<_QSortMT*>(userData);
        for (JobSlot& slot : sort->m_Slots)
            if (!slot.fence.IsEmpty())
                CompleteFenceInternal(slot.fence);
        ORVEL_DELETE(sort, kMemTempJobAlloc);
    }
};

/// Sorts [begin, end) with sorter: the top level on this thread, larger parts
/// on up to four jobs; fence names the clean-up job, which completes only when
/// the whole array is sorted. Complete fence before reading the array.
template<class T, class Sorter>
void QSortMultiThreaded(T* begin, T* end, const Sorter& sorter, JobFence& fence)
{
    typedef _QSortMT<T, long, Sorter> SortObject;
    SortObject* sort = ORVEL_NEW_ALIGNED(SortObject, kMemTempJobAlloc, 16)(sorter);
    const long n = (long)(end - begin);
    // Without a job system (tools, some tests) everything runs here.
    const bool jobs = JobQueueCreated();
    sort->m_JobLimit = jobs ? CalculateSortJobLimit((uint32_t)n) : 0;
    sort->SortMTInternal(begin, end, n, sorter);
    if (jobs)
        ScheduleJobDependsInternal(fence, &SortObject::CleanupJob, sort, JobFence(), kJobPriorityNormal);
    else
        SortObject::CleanupJob(sort);
}
}
