/*
 * Compares draw records for the two deferred loops. CompareSharedKeys decides on the keys both
 * orders have in common, and each sorter breaks the remaining ties by its own distance rule.
 */
#include "Runtime/Rendering/RenderObjectSorters.h"

#include <cstring>

#include "Runtime/Shaders/Material.h"

namespace
{
/// The top 8 bits of the float's bit pattern: sign and the seven high exponent bits.
uint32_t CoarseDistance(float distance)
{
    // Each bucket spans a factor of four: -1 gives 0xBF, while -2 and -4 both give 0xC0. For
    // negative distances, ascending buckets therefore run near to far. The memcpy reads the bits
    // without breaking aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

int MaterialID(const Orvel::Material* material)
{
    return material != nullptr ? material->GetInstanceID() : 0;
}

/// -1, 0 or 1 by the keys both orders share, up to and including the material.
int CompareSharedKeys(const RenderObjectData& a, const RenderObjectData& b, bool coarse)
{
    if (a.sortingKey != b.sortingKey)
        return a.sortingKey < b.sortingKey ? -1 : 1;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue ? -1 : 1;
    if (coarse)
    {
        const uint32_t ca = CoarseDistance(a.sortDistance), cb = CoarseDistance(b.sortDistance);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.lightmapIndices != b.lightmapIndices)
        return a.lightmapIndices < b.lightmapIndices ? -1 : 1;
    // Descending, unlike the keys around it: higher batch indices come first.
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex > b.staticBatchIndex ? -1 : 1;
    if (a.material != b.material)
    {
        // IDs rather than addresses decide, so the order does not depend on memory layout; null
        // counts as 0.
        const int ia = MaterialID(a.material), ib = MaterialID(b.material);
        if (ia != ib)
            return ia < ib ? -1 : 1;
    }
    return 0;
}
}

bool RenderDeferredObjectSorter::operator()(const RenderObjectData& a, const RenderObjectData& b) const
{
    const int order = CompareSharedKeys(a, b, coarseDistanceFirst);
    if (order != 0)
        return order < 0;
    // Strict comparison: equal records must yield false both ways, as sorting requires.
    return a.sortDistance > b.sortDistance;
}

bool RenderPrePassObjectSorter::operator()(const RenderObjectData& a, const RenderObjectData& b) const
{
    const int order = CompareSharedKeys(a, b, coarseDepth);
    if (order != 0)
        return order < 0;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    return a.distanceSortPriority > b.distanceSortPriority;
}
