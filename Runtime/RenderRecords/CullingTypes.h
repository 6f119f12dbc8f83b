#pragma once

// The records of a camera's culling: index lists, renderer lists, culling
// outputs, visible nodes and the culling parameters.

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/RenderRecords/RendererTypes.h"

class BaseRenderer;
class Shader;

/// One renderer of a renderer list.
struct SceneNode
{
    BaseRenderer* renderer = nullptr;
    uint32_t layer = 0;
    int32_t umbraObjectIndex = -1;
    uint16_t lodGroupManagerIndex = 0;
    uint16_t lodGroupIndex = 0;
    uint32_t lodIndexMask = 0;
    uint8_t needsWillRenderObject = 0;
    uint8_t dirtyBounds = 0;
    uint8_t pendingRemoval = 0;
};

/// Indices into a renderer list, with a size and a capacity.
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

/// Allocates capacity indices (temporary memory, 16-byte aligned); size 0.
void InitIndexList(IndexList& list, int capacity);
/// Frees the indices and nulls the pointer.
void DestroyIndexList(IndexList& list);

/// The renderer lists, always in this order.
enum
{
    kStaticRenderers = 0,
    kDynamicRenderers = 1,
    kSceneIntermediateRenderers = 2,
    kCameraIntermediateRenderers = 3,
    kTreeRenderers = 4,
    kVisibleListCount = 5
};

/// One renderer list: its bounding boxes and scene nodes.
struct RendererCullData
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    uint64_t rendererCount = 0;
};

/// The visible indices of each renderer list.
struct CullingOutput
{
    IndexList visible[kVisibleListCount];
    /// Set while the static list comes from the occlusion query; cleared when the query fails.
    bool useUmbraOcclusion = false;
    /// The occlusion module's visibility object whose object list is the static visible list.
    void* umbraVisibility = nullptr;
};
/// Gives list i a capacity of renderer list i's count.
void CreateCullingOutput(const RendererCullData* cullData, CullingOutput& output);
void DestroyCullingOutput(CullingOutput& output);

/// One visible renderer with a copy of its placement.
struct VisibleNode
{
    TransformInfo transformInfo;
    BaseRenderer* renderer;
    float lodFade;
    /// Set by the per-object light culling when the node's light list holds off-screen lights.
    bool hasOffscreenLights;
};

/// The fade of a visible node that is not under level-of-detail control.
const float kLODFadeDisabled = 0.0f;

/// One level-of-detail manager's data for a cull.
struct LODDataEntry
{
    const void* lodData = nullptr;
    const void* fadeData = nullptr;
    const void* extra = nullptr;
};

/// A light that lights one visible node: its index in the active lights and its
/// rank (lists are sorted by decreasing key).
struct CulledLight
{
    uint32_t lightIndex;
    float sortKey;
};

/// A replacement shader and the tag that chooses its sub-shaders (-1: none).
struct ShaderReplaceData
{
    Shader* replacementShader = nullptr;
    int replacementTagID = -1;
};

/// What culling takes from the camera.
struct CullingParameters
{
    enum { kMaxCullingPlanes = 10, kOptimizedPlaneCount = 12 };
    enum LayerCull { kLayerCullNone = 0, kLayerCullPlanar = 1, kLayerCullSpherical = 2 };

    bool isOrthographic = false;
    Vector3f lodPosition;
    float lodFieldOfView = 0.0f;
    float orthoSize = 0.0f;
    int cameraPixelHeight = 0;
    Plane cullingPlanes[kMaxCullingPlanes];
    int cullingPlaneCount = 0;
    uint32_t cullingMask = 0;
    float layerFarCullDistances[32] = {};
    int layerCull = kLayerCullNone;
    math::_float4 optimizedPlanes[kOptimizedPlaneCount];
    Matrix4x4f worldToClipMatrix;
    Vector3f position;
    /// The view and projection the cull was made with (a stereo camera draws its
    /// shadow maps with these rather than with one eye's).
    Matrix4x4f cullingViewMatrix = Matrix4x4f::identity;
    Matrix4x4f cullingProjectionMatrix = Matrix4x4f::identity;
};

/// Filters the visible indices of a block of a renderer list in place.
typedef void (*CullingNodeFilter)(const SceneNode* nodes, const AABB* bounds, IndexList& visible, void* userData);

/// Everything the scene cull reads.
struct SceneCullingParameters : CullingParameters
{
    RendererCullData renderers[kVisibleListCount];
    const LODDataEntry* lodDataArray = nullptr;
    bool forwardPath = false;
    bool cullLights = false;
    int renderPath = 0;
    int cameraType = 0;
    /// The output the cull writes (the camera's): the occlusion module reads whether it uses occlusion.
    CullingOutput* cullingOutput = nullptr;
    void* umbraTome = nullptr;
    void* umbraPortalState = nullptr;
    void* umbraQuery = nullptr;
    int umbraQueryFlags = 0;
    CullingNodeFilter nodeFilter = nullptr;
    void* nodeFilterUserData = nullptr;
    /// A directional light's caster culling: the direction towards the light.
    Vector3f lightDirection;
};

/// Stores count planes (at most 10) and prepares the optimized planes.
void SetCullingPlanes(CullingParameters& parameters, const Plane* planes, int count);
