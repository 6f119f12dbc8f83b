#pragma once

// What culling, lights, meshes and the render loops know of a renderer
// without its class: its kind, which lightmap pair, and the cached placement.

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

/// The kinds of renderer; culling keeps one callback list per value 0 to 10.
enum RendererType
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 4,
    kRendererParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererBillboard = 9,
    kRendererIntermediate = 10,
    kRendererTypeCount = 11
};

/// Which of the two lightmap index and scale-offset pairs.
enum LightmapType
{
    kStaticLightmap = 0,
    kDynamicLightmap = 1,
    kLightmapTypeCount = 2
};

/// What a renderer keeps of its placement: its local-to-world matrix, its
/// bounds in world and local (mesh) space and the transform's type bits.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    uint32_t transformType = 0;
};
