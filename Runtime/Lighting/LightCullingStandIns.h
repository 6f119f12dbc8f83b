#pragma once

// The camera culling records that the active-light gathering reads, in their
// least form until camera culling and shadow culling are built (they complete
// these in place): the scene's culling planes, a list of indices, and the
// camera's shadow culling data with the shadow-range test.

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Camera;

/// The culling planes of a camera's scene cull.
struct SceneCullingParameters
{
    enum { kMaxCullingPlanes = 10 };
    Plane cullingPlanes[kMaxCullingPlanes];
    int cullingPlaneCount = 0;
};

/// Int indices with a size, over storage the caller owns.
struct IndexList
{
    int* indices = nullptr;
    int size = 0;
    int reservedSize = 0;

    IndexList() {}
    IndexList(int* storage, int count, int reserved) : indices(storage), size(count), reservedSize(reserved) {}
    int& operator[](int i) { return indices[i]; }
    const int& operator[](int i) const { return indices[i]; }
};

/// What shadow and light culling know of the camera being culled.
struct ShadowCullData
{
    const Camera* camera = nullptr;
    Vector3f eyePos;
    Vector3f viewDir = Vector3f(0.0f, 0.0f, 1.0f);
    float projectionNear = 0.3f;
    Matrix4x4f worldToClip;
    float shadowDistance = 0.0f;
    Vector3f shadowCullCenter;
    float shadowCullRadius = 0.0f;
    float shadowCullSquareRadius = 0.0f;
    bool useSphereCulling = false;
};

/// Whether a box can cast or receive shadows in the camera's shadow range (every box, for now).
bool IsObjectWithinShadowRange(const ShadowCullData& cullData, const AABB& bounds);
