#pragma once

// What tests may ask of the tessellator layer beyond the engine's calls.

#include "Platform/libtess2/tesselator.h"

/// The number of vertices tessGetVertices returns.
int tessGetVertexCount(TESStesselator* tess);

/// While set (non-null), tessTesselate ignores the contours and returns these
/// fixed triangles (elementCount triangles of 3 indices into vertexCount x, y
/// vertices; triangles naming other indices are dropped). The arrays are
/// copied. Pass nulls to clear.
void tessSetFakeResultForTests(const float* vertices, int vertexCount, const int* elements, int elementCount);
