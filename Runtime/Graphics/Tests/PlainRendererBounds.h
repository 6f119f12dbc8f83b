#pragma once

// Tests of other areas that need a renderer whose local bounds are only what
// they set use a line renderer in local space whose two points are the box's
// corners.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LineRenderer.h"

/// The class of that renderer.
const int kPlainBoundsRendererClassID = 120;

/// Gives a renderer of kPlainBoundsRendererClassID the local bounds local.
inline void SetPlainRendererLocalBounds(Renderer& renderer, const AABB& local)
{
    LineRenderer& line = static_cast<LineRenderer&>(renderer);
    line.SetUseWorldSpace(false);
    line.SetVertexCount(2);
    const Vector3f corners[2] = { local.m_Center - local.m_Extent, local.m_Center + local.m_Extent };
    line.SetPositions(corners, 2);
}
