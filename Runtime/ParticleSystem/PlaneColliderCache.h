#pragma once

// World-collision planes found by earlier rays, keyed by a quantized position
// (cells of size s by 4s by s) and the dominant axis and sign of a direction,
// so that nearby particles heading the same way reuse one plane.

#include <cstdint>
#include <functional>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector3.h"

struct PlaneData
{
    Plane plane;
    int colliderInstanceID;
    int receiverInstanceID;
};

/// Buckets by the upper 32 bits of a key.
struct UInt64HashFunctor
{
    size_t operator()(uint64_t key) const { return (size_t)(key >> 32); }
};

/// The cache key of a position and direction for a cell size. Keys equal to
/// a map marker are remapped (lowest bit flipped), so every result is storable.
uint64_t CalculatePlaneCacheKey(const Vector3f& position, const Vector3f& direction, float cellSize);
/// A key equal to a map marker with its lowest bit flipped; any other key as it is.
uint64_t RemapPlaneCacheMarkerKey(uint64_t key);

class PlaneColliderCache_dense_hashmap
{
public:
    static constexpr uint64_t kEmptyKey = 0xFFFFFFFFFFFFFFFFull;
    static constexpr uint64_t kDeletedKey = 0x7FFFFFFFFFFFFFFFull;

    PlaneColliderCache_dense_hashmap();

    /// Stores plane and the IDs under the key of position and direction,
    /// overwriting an entry with the same key; returns true.
    bool Replace(const Vector3f& position, const Vector3f& direction, const Plane& plane, int colliderInstanceID,
                 int receiverInstanceID, float cellSize);
    /// The entry under the key of position and direction; false when there is none.
    bool Find(const Vector3f& position, const Vector3f& direction, Plane& plane, int& colliderInstanceID,
              int& receiverInstanceID, float cellSize) const;
    size_t size() const { return m_Map.size(); }

private:
    typedef google::dense_hash_map<uint64_t, PlaneData, UInt64HashFunctor, std::equal_to<uint64_t>,
                                   stl_allocator<std::pair<const uint64_t, PlaneData>, kMemParticles, 16> >
        Map;
    Map m_Map;
};
