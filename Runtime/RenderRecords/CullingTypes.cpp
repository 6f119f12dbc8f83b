/*
 * Sizes the index lists that a cull fills, one for each renderer list, and releases them again. It
 * also stores a camera's culling planes in plain and optimized form.
 */
#include "Runtime/RenderRecords/CullingTypes.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/Intersection.h"

void InitIndexList(IndexList& list, int capacity)
{
    list.indices = capacity > 0
                       ? (int*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, sizeof(int) * (size_t)capacity, 16)
                       : nullptr;
    list.size = 0;
    // A negative capacity is stored as 0, in step with the null pointer chosen above.
    list.reservedSize = capacity > 0 ? capacity : 0;
}

void DestroyIndexList(IndexList& list)
{
    if (list.indices != nullptr)
        ORVEL_FREE(kMemTempAlloc, list.indices);
    list.indices = nullptr;
    list.size = 0;
    list.reservedSize = 0;
}

void CreateCullingOutput(const RendererCullData* cullData, CullingOutput& output)
{
    for (int i = 0; i < kVisibleListCount; ++i)
        InitIndexList(output.visible[i], (int)cullData[i].rendererCount);
}

void DestroyCullingOutput(CullingOutput& output)
{
    for (int i = 0; i < kVisibleListCount; ++i)
        DestroyIndexList(output.visible[i]);
}

void SetCullingPlanes(CullingParameters& parameters, const Plane* planes, int count)
{
    // Clamping comes before the copy because the array is fixed: given 12 planes, the first 10 are
    // kept.
    if (count > CullingParameters::kMaxCullingPlanes)
        count = CullingParameters::kMaxCullingPlanes;
    if (count < 0)
        count = 0;
    parameters.cullingPlaneCount = count;
    for (int i = 0; i < count; ++i)
        parameters.cullingPlanes[i] = planes[i];
    // Prepared from the stored planes and the clamped count, so both forms describe the same set.
    PrepareOptimizedPlanes(parameters.cullingPlanes, count, parameters.optimizedPlanes);
}
