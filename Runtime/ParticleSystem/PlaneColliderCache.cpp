/*
 * Stores and looks up collision planes under one 64-bit key hashed from a position, a direction
 * and a cell size. Replace and Find derive the key through the same function, so callers must pass
 * both the same cell size for their cells to line up.
 */
#include "Runtime/ParticleSystem/PlaneColliderCache.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Hash/MurmurHash.h"

namespace
{
const uint64_t kPlaneCacheSeed = 0xDEADBEEF186726FEull;

/// floor(value) as a signed 32-bit integer; NaN and values out of range give INT32_MIN.
int32_t PlaneCacheCell(float value)
{
    const double cell = std::floor((double)value);
    // The negated test also catches NaN, which fails both comparisons; converting such values to
    // int32_t would be undefined.
    if (!(cell >= -2147483648.0 && cell <= 2147483647.0))
        return (int32_t)(-2147483647 - 1);
    return (int32_t)cell;
}

uint64_t PlaneCacheDirectionIndex(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // Ties go to x, then to y, so a zero vector gives 1.
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}
}

uint64_t CalculatePlaneCacheKey(const Vector3f& position, const Vector3f& direction, float cellSize)
{
    const int32_t cells[3] = { PlaneCacheCell(position.x / cellSize), PlaneCacheCell(position.y / (4.0f * cellSize)),
                               PlaneCacheCell(position.z / cellSize) };
    // The index is at most 5 and changes only the low three bits, so the directions of one cell
    // share the upper half that picks the bucket and differ only in the full key. The remap comes
    // last because the XOR can itself produce a marker.
    return RemapPlaneCacheMarkerKey(MurmurHash64A(cells, (int)sizeof(cells), kPlaneCacheSeed) ^
                                    PlaneCacheDirectionIndex(direction));
}

uint64_t RemapPlaneCacheMarkerKey(uint64_t key)
{
    if (key == PlaneColliderCache_dense_hashmap::kEmptyKey || key == PlaneColliderCache_dense_hashmap::kDeletedKey)
        return key ^ 1;
    return key;
}

PlaneColliderCache_dense_hashmap::PlaneColliderCache_dense_hashmap()
{
    // dense_hash_map needs its empty key set before the first insertion.
    m_Map.set_empty_key(kEmptyKey);
    m_Map.set_deleted_key(kDeletedKey);
}

bool PlaneColliderCache_dense_hashmap::Replace(const Vector3f& position, const Vector3f& direction,
                                               const Plane& plane, int colliderInstanceID, int receiverInstanceID,
                                               float cellSize)
{
    PlaneData data;
    data.plane = plane;
    data.colliderInstanceID = colliderInstanceID;
    data.receiverInstanceID = receiverInstanceID;
    m_Map[CalculatePlaneCacheKey(position, direction, cellSize)] = data;
    return true;
}

bool PlaneColliderCache_dense_hashmap::Find(const Vector3f& position, const Vector3f& direction, Plane& plane,
                                            int& colliderInstanceID, int& receiverInstanceID, float cellSize) const
{
    const Map::const_iterator found = m_Map.find(CalculatePlaneCacheKey(position, direction, cellSize));
    if (found == m_Map.end())
        return false;
    plane = found->second.plane;
    colliderInstanceID = found->second.colliderInstanceID;
    receiverInstanceID = found->second.receiverInstanceID;
    return true;
}
