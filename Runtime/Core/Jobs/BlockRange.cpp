/*
 * Divides index ranges into blocks for parallel jobs, in two ways. One picks a job count and cuts
 * a single range into equal blocks with a shorter last one. The other packs several groups one
 * after another into jobs of fixed capacity, cutting a group wherever a job fills up.
 */
#include "Runtime/Core/Jobs/BlockRange.h"

#include <climits>
#include <cstdint>

#include "Runtime/Core/Jobs/JobQueue.h"

namespace
{
const int kMaxJobCount = 16;
}

BlockRangeBalancedWorkload::BlockRangeBalancedWorkload(size_t capacity)
    : currentJob(0)
    , indicesInCurrentJob(0)
    , groupCounter(0)
    , jobCapacity(capacity)
{
    // The first job starts at range 0, so the ranges array given to AddGroupToWorkload should
    // start empty.
    BlockRangeJob first = { 0, 0, 0 };
    jobs.push_back(first);
}

int CalculateJobCountWithMinIndicesPerJob(int indexCount, int minIndicesPerJob)
{
    return CalculateJobCountWithMinIndicesPerJob(indexCount, minIndicesPerJob, (int)GetJobQueueThreadCount());
}

int CalculateJobCountWithMinIndicesPerJob(int indexCount, int minIndicesPerJob, int workerCount)
{
    if (workerCount <= 0)
        return 1;
    // A minimum of 0 (or less) asks for nothing: one index per job at least.
    int64_t perJob = minIndicesPerJob > 0 ? minIndicesPerJob : 1;
    // Rounded up in 64 bits so the sum cannot overflow. For 100 indices, a minimum of 8 and 3
    // workers this gives 13, which the limit of 2 * 3 + 2 lowers to 8.
    int64_t jobs = ((int64_t)indexCount + perJob - 1) / perJob;
    int64_t most = 2 * (int64_t)workerCount + 2;
    if (jobs > most)
        jobs = most;
    if (jobs > kMaxJobCount)
        jobs = kMaxJobCount;
    return jobs > 0 ? (int)jobs : 0;
}

int ConfigureBlockRanges(BlockRange* ranges, size_t indexCount, int jobCount)
{
    if (indexCount == 0 || jobCount <= 0)
        return 0;
    // Rounding up can leave fewer ranges than jobs: 9 indices for 6 jobs give 2 per job and 5
    // ranges, the last holding 1.
    size_t perJob = (indexCount + (size_t)jobCount - 1) / (size_t)jobCount;
    size_t rangeCount = (indexCount + perJob - 1) / perJob;
    for (size_t i = 0; i < rangeCount; ++i)
    {
        ranges[i].startIndex = i * perJob;
        ranges[i].rangeSize = i + 1 < rangeCount ? perJob : indexCount - (rangeCount - 1) * perJob;
        ranges[i].rangesTotal = rangeCount;
    }
    return (int)rangeCount;
}

int ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, size_t indexCount, int minIndicesPerJob)
{
    // Clamped because the job count function takes an int; the split itself still covers the full
    // indexCount.
    int count = indexCount > (size_t)INT_MAX ? INT_MAX : (int)indexCount;
    return ConfigureBlockRanges(ranges, indexCount, CalculateJobCountWithMinIndicesPerJob(count, minIndicesPerJob));
}

BlockRangeGroupRanges AddGroupToWorkload(BlockRangeBalancedWorkload& workload, size_t indexCount,
                                         dynamic_array<BlockRange>& ranges, dynamic_array<int>& groupIndices)
{
    BlockRangeGroupRanges result = { ranges.size(), 0 };
    for (size_t index = 0; index < indexCount;)
    {
        // A full job is replaced only when more indices arrive, so no empty job is left at the
        // end. With capacity 10, groups of 6 and 7 give ranges of 6, 4 and 3: the first two fill
        // job 0, the third opens job 1.
        if (workload.jobCapacity != 0 && workload.indicesInCurrentJob >= workload.jobCapacity)
        {
            BlockRangeJob next = { ranges.size(), 0, 0 };
            workload.jobs.push_back(next);
            workload.currentJob = workload.jobs.size() - 1;
            workload.indicesInCurrentJob = 0;
        }
        size_t left = indexCount - index;
        size_t room = workload.jobCapacity != 0 ? workload.jobCapacity - workload.indicesInCurrentJob : left;
        size_t take = room < left ? room : left;

        BlockRange range = { index, take, 0 };
        ranges.push_back(range);
        groupIndices.push_back(workload.groupCounter);
        BlockRangeJob& job = workload.jobs[workload.currentJob];
        job.rangeCount++;
        job.indexCount += take;
        workload.indicesInCurrentJob += take;
        index += take;
    }
    // Counts empty groups too, so a group's number is its position in the order of calls.
    workload.groupCounter++;
    result.rangeCount = ranges.size() - result.firstRange;
    return result;
}
