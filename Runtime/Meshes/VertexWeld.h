#pragma once

// Exact welding of a position array with its 16-bit index list.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

/// Merges positions that compare equal as floats (0.0 equals -0.0, NaN never
/// matches), keeping the first occurrence: kept positions move to the front in
/// input order, every index k becomes remap[k], and remap receives each input
/// position's new index. True when at least one position was merged; without a
/// merge positions and indices are unchanged and remap is the identity. At
/// most 65536 positions, and every index below their count (the caller's duty).
bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
