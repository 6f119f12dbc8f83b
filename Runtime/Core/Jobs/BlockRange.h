#pragma once

#include <cstddef>

#include "Runtime/Core/Containers/dynamic_array.h"

/// One per-job block of an index range.
struct BlockRange
{
    size_t startIndex;
    size_t rangeSize;
    /// The number of ranges of the whole split.
    size_t rangesTotal;
};

/// One job of a balanced workload: its block ranges and how many indices they hold.
struct BlockRangeJob
{
    size_t firstRange;
    size_t rangeCount;
    size_t indexCount;
};

/// Spreads the index ranges of several groups over jobs of a fixed capacity; a
/// group may span several jobs and a job may hold ranges of several groups.
struct BlockRangeBalancedWorkload
{
    size_t currentJob;
    size_t indicesInCurrentJob;
    int groupCounter;
    dynamic_array<BlockRangeJob> jobs;
    /// Indices one job takes; 0 puts no limit on a job.
    size_t jobCapacity;

    explicit BlockRangeBalancedWorkload(size_t capacity);
};

/// Where AddGroupToWorkload put a group's ranges.
struct BlockRangeGroupRanges
{
    size_t firstRange;
    size_t rangeCount;
};

/// Jobs for n indices with at least m per job: min(2 * workers + 2, ceil(n / m), 16),
/// or 1 without workers. Uses the main queue's worker count.
int CalculateJobCountWithMinIndicesPerJob(int indexCount, int minIndicesPerJob);
int CalculateJobCountWithMinIndicesPerJob(int indexCount, int minIndicesPerJob, int workerCount);
/// Splits n indices into ranges for jobCount jobs; returns the number of ranges
/// (0 for no indices or no jobs). ranges needs room for that many.
int ConfigureBlockRanges(BlockRange* ranges, size_t indexCount, int jobCount);
/// ConfigureBlockRanges with the job count of CalculateJobCountWithMinIndicesPerJob.
int ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, size_t indexCount, int minIndicesPerJob);
/// Appends the ranges of a group of n indices to the workload's jobs; appends to
/// groupIndices the group's number once per range.
BlockRangeGroupRanges AddGroupToWorkload(BlockRangeBalancedWorkload& workload, size_t indexCount,
                                         dynamic_array<BlockRange>& ranges, dynamic_array<int>& groupIndices);
