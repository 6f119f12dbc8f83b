#pragma once

// A walk of the instance-ID map split into parts that the job queue's workers
// take at once: each object read is a cache miss of its own, and a large scene
// has hundreds of thousands of them.

#include <algorithm>
#include <cstddef>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/InstanceIDMap.h"

/// The most parts WalkMappedObjectsInParts splits a map into.
constexpr unsigned kMaxMappedObjectParts = 16;

/// Calls walkPart(part, firstBucket, lastBucket) for consecutive ranges of the
/// map's buckets that together cover them all, part 0 first in bucket order
/// (ForEachMappedObjectInBuckets walks a range): on the job queue's workers
/// and the calling thread at once when the map has grown past its first size
/// and the queue exists, else once on the calling thread for all of them.
/// Returns the number of parts, at most kMaxMappedObjectParts; a walker that
/// keeps what it finds per part and reads the parts in order sees the map's
/// own order. Nothing may change the map meanwhile, walkPart included.
template<class WalkPart>
unsigned WalkMappedObjectsInParts(const InstanceIdToObjectPtrHashMap& map, WalkPart& walkPart)
{
    unsigned parts = 1;
    if (map.bucket_count() > InstanceIdToObjectPtrHashMap::kInitialBucketCount && JobQueueCreated())
        parts = std::min<unsigned>(kMaxMappedObjectParts, GetJobQueueThreadCount() + 1);
    struct Walk
    {
        WalkPart* walkPart;
        size_t bucketsPerPart;
        static void Part(void* userData, unsigned index)
        {
            const Walk& walk = *static_cast<const Walk*>(userData);
            const size_t first = index * walk.bucketsPerPart;
            (*walk.walkPart)(index, first, first + walk.bucketsPerPart);
        }
    };
    Walk walk = {&walkPart, (map.bucket_count() + parts - 1) / parts};
    if (parts == 1)
    {
        Walk::Part(&walk, 0);
        return 1;
    }
    JobFence fence;
    ScheduleJobForEachInternal(fence, &Walk::Part, &walk, (int)parts, nullptr, kJobPriorityNormal);
    CompleteFenceInternal(fence);
    return parts;
}
