#pragma once

// What shadow culling knows of the camera being culled: one record per camera
// cull, allocated by the camera's cull, filled by SetupShadowCullData and freed
// by the culling results. Written once, then only read (from any thread).

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/RenderRecords/CullingTypes.h"

class Camera;

struct ShadowCullData
{
    const Camera* camera = nullptr;
    /// Inverse of cullWorldToClip: clip-space points to world space.
    Matrix4x4f clipToWorld;
    /// The camera's world-to-clip matrix, or the implicit projection's when the camera's is irregular.
    Matrix4x4f cullWorldToClip;
    Matrix4x4f worldToClip;
    Vector3f eyePos;
    /// The viewing direction; zero when the camera's z axis is degenerate.
    Vector3f viewDir = Vector3f(0.0f, 0.0f, 1.0f);
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    /// Per-layer shadow cull distances; 0 keeps the layer's casters at any distance.
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    /// The far plane's distance term without a distance added.
    float baseFarDistance = 0.0f;
    /// Left, right, bottom, top, near, far (inward normals); far at the camera's far clip distance.
    Plane cameraCullPlanes[6];
    /// The same with the far plane at the shadow distance.
    Plane shadowCullPlanes[6];
    Vector3f shadowCullCenter;
    float shadowCullRadius = 0.0f;
    float shadowCullSquareRadius = 0.0f;
    bool useSphereCulling = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    /// What the shadow jobs read of the camera, taken on the main thread when
    /// the record is set up: its implicit projection between the two planes
    /// above, its camera-to-world matrix and the shadow sphere offset of its
    /// field of view. The jobs run while the main thread goes on with the
    /// camera (a stereo camera moves for each eye), so they never read it.
    Matrix4x4f implicitProjection = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    float shadowSphereOffset = 0.4f;
    /// The camera's culling mask and clip planes, as the lights' culling reads
    /// them; without a camera every layer, the projection's near plane and 1000.
    uint32_t cameraCullingMask = 0xFFFFFFFFu;
    float cameraNear = 0.3f;
    float cameraFar = 1000.0f;
    /// shadowDistance / projectionFar.
    float farPlaneScale = 1.0f;
    const SceneCullingParameters* sceneCullParameters = nullptr;
    /// Null and -1 when the camera render uses no replacement shader.
    ShaderReplaceData shaderReplaceData;
};

/// Whether a box can cast or receive shadows in the camera's shadow range: inside the
/// range sphere when one is used, else on the inner side of the far shadow plane.
bool IsObjectWithinShadowRange(const ShadowCullData& cullData, const AABB& bounds);
