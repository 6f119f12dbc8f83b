#pragma once

// What shadow culling knows of the camera being culled: one record per camera
// cull, allocated by the camera's cull, filled by SetupShadowCullData and freed
// by the culling results. It holds only the members that camera culling and the
// active-light gathering read so far; shadow culling completes the record (its
// clip matrices, view size, layer distances, the camera and shadow planes, the
// far values) and fills it in full.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Rendering/CullingTypes.h"

class Camera;

struct ShadowCullData
{
    const Camera* camera = nullptr;
    Matrix4x4f worldToClip;
    Vector3f eyePos;
    Vector3f viewDir = Vector3f(0.0f, 0.0f, 1.0f);
    Vector3f shadowCullCenter;
    float shadowCullRadius = 0.0f;
    float shadowCullSquareRadius = 0.0f;
    bool useSphereCulling = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.3f;
    const SceneCullingParameters* sceneCullParameters = nullptr;
    /// The camera's frustum planes cut at the shadow distance (left, right, bottom, top, near, far).
    Plane shadowCullPlanes[6];
    /// Added to each layer's shadow cull distance in planar layer culling.
    float baseFarDistance = 0.0f;
    /// Per-layer shadow cull distances; 0 keeps the layer's casters at any distance.
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    /// Null and -1 when the camera render uses no replacement shader.
    ShaderReplaceData shaderReplaceData;
};

/// Fills data for the camera at position with the render's replacement and the
/// camera's scene culling parameters.
void SetupShadowCullData(const Camera& camera, const Vector3f& position, const ShaderReplaceData& replacement,
                         const SceneCullingParameters& parameters, ShadowCullData& data);
/// Whether a box can cast or receive shadows in the camera's shadow range: inside the
/// range sphere when one is used, else on the inner side of the far shadow plane.
bool IsObjectWithinShadowRange(const ShadowCullData& cullData, const AABB& bounds);
