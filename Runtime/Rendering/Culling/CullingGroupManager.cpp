/*
 * Culls the bounding spheres of the listed groups for one camera on worker threads, then reports
 * the changes to the groups that target that camera. CullAndSendEvents drives this:
 * ScheduleCullingAllGroups snapshots each group into temporary job memory, splits the spheres into
 * blocks and schedules CullGroupJob, and the notifications run on the calling thread once the
 * fence is complete. The jobs write straight into the groups' current state arrays, so no group
 * may change its spheres or states while they run. The group list stays dense because each group
 * stores its own slot.
 */
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/Culling/CullingGroup.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Rendering/SceneCulling.h"

CullingGroupManager* s_CullingGroupManager = nullptr;

namespace
{
RegisterRuntimeInitializeAndCleanup sCullingGroupManagerRegistration(&CullingGroupManager::InitializeClass,
                                                                     &CullingGroupManager::CleanupClass, 0);

// The first value sizes the fixed jobs array, so the scheduling loop stops there; the second keeps
// small sphere totals from being spread over many jobs.
enum { kMaxCullingGroupJobs = 16, kMinSpheresPerCullingJob = 256 };

// What one listed group contributes to a cull.
struct CullingGroupData
{
    // Borrowed from the group; when it is null, no block refers to this entry.
    const Vector4f* spheres;
    uint32_t firstBlock;
    uint32_t blockCount;
    uint32_t reserved;
    Vector4f referencePoint;
    // One element per distance, with one component for each of the four sphere lanes in
    // CalculateDistanceIndices.
    const Vector4f* distanceSquares;
    uint32_t updateType;
    uint32_t distanceCount;
    // Nonzero when the last distance is finite, so spheres beyond it count as not visible.
    uint8_t clamp;
    // The group's live array, not a copy; jobs write disjoint index ranges of it.
    uint8_t* states;
};

struct CullingGroupJobRange
{
    uint32_t firstBlock;
    uint32_t blockCount;
};

// Shared by all jobs of one cull. The parameters and the occlusion flag are borrowed from the
// caller and must live until the fence completes; the three arrays and the struct itself are freed
// by CleanUpCullingGroupJob.
struct CullingGroupsJobData
{
    const SceneCullingParameters* parameters;
    const void* occlusionBuffer;
    const bool* useOcclusion;
    CullingGroupData* groups;
    // Parallel to blocks: the index of the group that owns each block.
    uint32_t* blockGroups;
    BlockRange* blocks;
    CullingGroupJobRange jobs[kMaxCullingGroupJobs];
};

// The order of the steps matters: the distance pass rewrites the whole state byte, so visibility
// must follow it, and the clamp needs both results. A visible sphere in band 3 ends as 128 + 3 =
// 131.
void CullGroupJob(void* userData, unsigned jobIndex)
{
    const CullingGroupsJobData& data = *static_cast<const CullingGroupsJobData*>(userData);
    const CullingGroupJobRange& job = data.jobs[jobIndex];
    const bool occlusion = data.useOcclusion != nullptr && *data.useOcclusion;
    IUmbra* umbra = occlusion ? GetIUmbra() : nullptr;
    for (uint32_t b = job.firstBlock; b < job.firstBlock + job.blockCount; ++b)
    {
        const CullingGroupData& group = data.groups[data.blockGroups[b]];
        const int start = (int)data.blocks[b].startIndex;
        const int end = start + (int)data.blocks[b].rangeSize;
        uint8_t* states = group.states;
        // With nothing to update for this camera, only an old visible bit is dropped and the band
        // is kept: 0x82 becomes 0x02.
        if (group.updateType == 0)
        {
            for (int i = start; i < end; ++i)
                states[i] &= (uint8_t)~CullingGroup::kVisibleMask;
        }
        if ((group.updateType & CullingGroup::kUpdateDistance) != 0)
            CalculateDistanceIndices(group.spheres, start, end,
                                     Vector3f(group.referencePoint.x, group.referencePoint.y, group.referencePoint.z),
                                     group.distanceSquares, (int)group.distanceCount, states);
        if ((group.updateType & CullingGroup::kUpdateVisibility) != 0)
        {
            if (umbra != nullptr)
                umbra->CullBoundingSpheresUmbra(group.spheres, data.occlusionBuffer, start, end, states,
                                                CullingGroup::kVisibleMask, true);
            else
                CullBoundingSpheresWithoutUmbra(*data.parameters, group.spheres, start, end, states,
                                                CullingGroup::kVisibleMask, true);
        }
        // With two finite distances the bands are 0, 1 and 2. Band 2 lies past both, and 2 >= 2
        // clears the visible bit but leaves the band readable.
        if (group.clamp != 0)
        {
            for (int i = start; i < end; ++i)
                if ((states[i] & CullingGroup::kDistanceMask) >= group.distanceCount)
                    states[i] &= (uint8_t)~CullingGroup::kVisibleMask;
        }
    }
}

void CleanUpCullingGroupJob(void* userData)
{
    CullingGroupsJobData* data = static_cast<CullingGroupsJobData*>(userData);
    ORVEL_FREE(kMemTempJobAlloc, data->groups);
    ORVEL_FREE(kMemTempJobAlloc, data->blockGroups);
    ORVEL_FREE(kMemTempJobAlloc, data->blocks);
    ORVEL_DELETE(data, kMemTempJobAlloc);
}
}

// With squared distances 100 and 400, a sphere of radius 2 whose centre is 12 away gives 144 - 4 =
// 140, which exceeds only the first, so its band is 1. A value equal to a limit stays in the
// nearer band, and a reference point inside the sphere gives a negative value and band 0.
void CalculateDistanceIndices(const Vector4f* spheres, int start, int end, const Vector3f& referencePoint,
                              const Vector4f* distanceSquares, int distanceCount, uint8_t* states)
{
    // Four spheres per step against four-wide squared distances; the remainder
    // goes through a four-sphere buffer.
    int i = start;
    Vector4f buffer[4];
    while (i < end)
    {
        const Vector4f* quad = spheres + i;
        const int lanes = end - i < 4 ? end - i : 4;
        if (lanes < 4)
        {
            // Fills the unused lanes with harmless spheres, so nothing is read past the end; their
            // bands are never stored.
            for (int k = 0; k < 4; ++k)
                buffer[k] = k < lanes ? spheres[i + k] : Vector4f(referencePoint.x, referencePoint.y, referencePoint.z, 0.0f);
            quad = buffer;
        }
        float value[4];
        for (int k = 0; k < 4; ++k)
        {
            const float dx = quad[k].x - referencePoint.x;
            const float dy = quad[k].y - referencePoint.y;
            const float dz = quad[k].z - referencePoint.z;
            value[k] = dx * dx + dy * dy + dz * dz - quad[k].w * quad[k].w;
        }
        int band[4] = { 0, 0, 0, 0 };
        for (int d = 0; d < distanceCount; ++d)
        {
            const Vector4f& square = distanceSquares[d];
            band[0] += square.x < value[0];
            band[1] += square.y < value[1];
            band[2] += square.z < value[2];
            band[3] += square.w < value[3];
        }
        for (int k = 0; k < lanes; ++k)
            states[i + k] = (uint8_t)band[k];
        i += lanes;
    }
}

// Works in two passes, first the snapshot and total, then the split into blocks. Both early
// returns leave the fence as it was passed in.
void ScheduleCullingAllGroups(JobFence& fence, const SceneCullingParameters& parameters, int cameraInstanceID,
                              const CullingOutput& output, const dynamic_array<CullingGroup*>& groups,
                              const JobFence& dependsOn)
{
    if (groups.empty())
        return;
    CullingGroupsJobData* data = ORVEL_NEW(CullingGroupsJobData, kMemTempJobAlloc)();
    data->parameters = &parameters;
    data->useOcclusion = &output.useUmbraOcclusion;
    data->occlusionBuffer = nullptr;
    if (output.useUmbraOcclusion && GetIUmbra() != nullptr)
        data->occlusionBuffer = GetIUmbra()->GetUmbraVisibilityOutputBuffer(output.umbraVisibility);
    data->groups =
        (CullingGroupData*)ORVEL_MALLOC(kMemTempJobAlloc, sizeof(CullingGroupData) * groups.size());
    size_t total = 0;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        CullingGroup& group = *groups[g];
        CullingGroupData& entry = data->groups[g];
        // The memory is raw, so each entry is cleared first; without a distance update its
        // distance count and clamp stay 0.
        entry = CullingGroupData();
        entry.spheres = group.GetBoundingSpheres();
        entry.updateType = group.GetUpdateType(cameraInstanceID);
        if ((entry.updateType & CullingGroup::kUpdateDistance) != 0)
        {
            // Resolved before scheduling, so the jobs read a plain point and never touch the
            // transform.
            const Vector3f point = group.GetEffectiveDistanceReferencePoint();
            entry.referencePoint = Vector4f(point.x, point.y, point.z, 0.0f);
            entry.distanceSquares = group.GetBoundingDistanceSquares();
            entry.distanceCount = (uint32_t)group.GetBoundingDistanceCount();
            entry.clamp = group.IsLastDistanceInfinite() ? 0 : 1;
        }
        entry.states = group.GetCurrentStates().data();
        // A group whose array went away has no spheres to read.
        if (entry.spheres != nullptr)
            total += (size_t)group.GetBoundingSphereCount();
    }
    if (total == 0)
    {
        // No job will run the cleanup here, so the two allocations made so far are freed by hand.
        ORVEL_FREE(kMemTempJobAlloc, data->groups);
        ORVEL_DELETE(data, kMemTempJobAlloc);
        return;
    }

    const int jobCount = CalculateJobCountWithMinIndicesPerJob(total > (size_t)INT32_MAX ? INT32_MAX : (int)total,
                                                               kMinSpheresPerCullingJob);
    // Rounds up so the jobs cover everything: 1000 spheres over 3 jobs give 334 each, room for
    // 1002.
    const size_t perJob = (total + (size_t)jobCount - 1) / (size_t)jobCount;
    BlockRangeBalancedWorkload workload(perJob);
    dynamic_array<BlockRange> blocks(kMemTempAlloc);
    dynamic_array<int> blockGroups(kMemTempAlloc);
    for (size_t g = 0; g < groups.size(); ++g)
    {
        CullingGroupData& entry = data->groups[g];
        // Must match the counting rule used for the total above.
        const size_t count = entry.spheres != nullptr ? (size_t)groups[g]->GetBoundingSphereCount() : 0;
        const BlockRangeGroupRanges ranges = AddGroupToWorkload(workload, count, blocks, blockGroups);
        entry.firstBlock = (uint32_t)ranges.firstRange;
        entry.blockCount = (uint32_t)ranges.rangeCount;
    }
    // The local arrays end with this function while the jobs may still run, so the blocks are
    // copied into job memory.
    data->blocks = (BlockRange*)ORVEL_MALLOC(kMemTempJobAlloc, sizeof(BlockRange) * blocks.size());
    data->blockGroups = (uint32_t*)ORVEL_MALLOC(kMemTempJobAlloc, sizeof(uint32_t) * blocks.size());
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        data->blocks[b] = blocks[b];
        data->blockGroups[b] = (uint32_t)blockGroups[b];
    }
    int scheduled = 0;
    for (size_t j = 0; j < workload.jobs.size() && scheduled < kMaxCullingGroupJobs; ++j)
    {
        // Skipping empty jobs keeps the job indices dense, from 0 to scheduled - 1.
        if (workload.jobs[j].rangeCount == 0)
            continue;
        data->jobs[scheduled].firstBlock = (uint32_t)workload.jobs[j].firstRange;
        data->jobs[scheduled].blockCount = (uint32_t)workload.jobs[j].rangeCount;
        ++scheduled;
    }
    if (!JobQueueCreated())
    {
        // No job system (tools, tests): the same jobs, here and now.
        for (int j = 0; j < scheduled; ++j)
            CullGroupJob(data, (unsigned)j);
        CleanUpCullingGroupJob(data);
        return;
    }
    ScheduleJobForEachDependsInternal(fence, &CullGroupJob, data, scheduled, dependsOn, &CleanUpCullingGroupJob,
                                      kJobPriorityHigh);
}

CullingGroupManager::CullingGroupManager()
    : m_CullingGroups(kMemDynamicArray)
{
}

void CullingGroupManager::AddCullingGroup(CullingGroup* group)
{
    // The size before the append is the new slot. Duplicates are not looked for, so the group must
    // be unlisted.
    group->SetManagerIndex((int)m_CullingGroups.size());
    m_CullingGroups.push_back(group);
}

void CullingGroupManager::RemoveCullingGroup(CullingGroup* group)
{
    const int index = group->GetManagerIndex();
    // An unlisted group, or one whose slot holds another group, is ignored, so removing twice does
    // nothing.
    if (index < 0 || index >= (int)m_CullingGroups.size() || m_CullingGroups[(size_t)index] != group)
        return;
    CullingGroup* last = m_CullingGroups.back();
    m_CullingGroups[(size_t)index] = last;
    last->SetManagerIndex(index);
    m_CullingGroups.pop_back();
    // Has to come last: when the group is itself the last entry, the line that renumbers the moved
    // group has just set its index again.
    group->SetManagerIndex(-1);
}

void CullingGroupManager::CullAndSendEvents(const SceneCullingParameters& parameters, int cameraInstanceID,
                                            const CullingOutput& output, const JobFence& dependsOn)
{
    JobFence fence;
    ScheduleCullingAllGroups(fence, parameters, cameraInstanceID, output, m_CullingGroups, dependsOn);
    // The notifications read the states the jobs write, so every job must be done first.
    CompleteFenceInternal(fence);
    // A script's callback may disable or dispose groups: walk by index and
    // look each one up again.
    for (size_t i = 0; i < m_CullingGroups.size(); ++i)
    {
        CullingGroup* group = m_CullingGroups[i];
        if (group->GetTargetCamera() != cameraInstanceID || cameraInstanceID == 0)
            continue;
        group->NotifyVisible();
        // The callback may have deleted the group, so its pointer is compared with the slot before
        // it is used again.
        if (i < m_CullingGroups.size() && m_CullingGroups[i] == group)
            group->NotifyInvisible();
    }
}

void CullingGroupManager::InitializeClass(void*)
{
    if (s_CullingGroupManager == nullptr)
        s_CullingGroupManager = ORVEL_NEW(CullingGroupManager, kMemCulling)();
}

void CullingGroupManager::CleanupClass(void*)
{
    if (s_CullingGroupManager == nullptr)
        return;
    // The groups outlive the manager, so each is marked unlisted before the list goes.
    for (size_t i = 0; i < s_CullingGroupManager->m_CullingGroups.size(); ++i)
        s_CullingGroupManager->m_CullingGroups[i]->SetManagerIndex(-1);
    ORVEL_DELETE(s_CullingGroupManager, kMemCulling);
    s_CullingGroupManager = nullptr;
}

int CullingGroupManager::GetCullingGroupCount()
{
    return s_CullingGroupManager != nullptr ? (int)s_CullingGroupManager->m_CullingGroups.size() : 0;
}
