#pragma once
// The positions of a realtime GI probe set, read from its "pos" file: a 32-bit
// count and count four-float positions.

#include <cstdint>

#include "Platform/Enlighten/GeoBase.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/Hash128.h"

class Vector3f;

class ProbeSetPositions
{
public:
    ProbeSetPositions() : m_Positions(kMemDynamicArray) {}
    // (x, y, z, 0) for each point.
    ProbeSetPositions(uint32_t count, const Vector3f* points);

    // A new, empty object allocated through the kit's allocator.
    static ProbeSetPositions* Create();
    // Frees the positions and the object; null does nothing.
    static void Release(ProbeSetPositions* positions);

    bool Load(Geo::IGeoStream& stream);
    bool Save(Geo::IGeoStream& stream) const;
    // SpookyHash of the positions' bytes, both seeds 0.
    Hash128 GetHash() const;

    dynamic_array<Geo::v128, 16> m_Positions;
};
