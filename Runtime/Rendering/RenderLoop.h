#pragma once

// A camera's render loop: the frame context every path loop works with, the
// frame's draw records split into an opaque and a transparent list, the
// camera's image filter chain and the frame's temporary render textures; and
// the driver that turns culling results into draws and runs the phases.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Rendering/ImageFilters.h"

class Camera;
class RenderTexture;
class Shader;
struct ActiveLights;
struct CullResults;
struct ShadowCullData;
struct ShadowMapCache;
struct ShaderPassContext;
struct ShaderReplaceData;
struct VisibleNode;
namespace Orvel
{
class Material;
}

/// The camera's rendering paths.
enum RenderingPath
{
    kRenderPathUsePlayerSettings = -1,
    kRenderPathVertex = 0,
    kRenderPathForward = 1,
    kRenderPathPrePass = 2,
    kRenderPathDeferred = 3
};

/// The built-in render textures; a render loop keeps one temporary buffer per type.
enum BuiltinRenderTextureType
{
    kBuiltinRTCurrentActive = 1,
    kBuiltinRTCameraTarget = 2,
    kBuiltinRenderTextureTypeCount = 15
};

/// Render queues of the two phases.
enum
{
    kLastOpaqueRenderQueue = 2500,
    kFirstTransparentRenderQueue = 2501,
    kRenderQueueEnd = 5000
};

/// One draw: a material slot of a visible renderer.
struct RenderObjectData
{
    Orvel::Material* material;
    int16_t renderQueue;
    uint16_t subsetIndex;
    uint16_t subShaderIndex : 15;
    uint16_t oddNegativeScale : 1;
    uint16_t sourceMaterialIndex;
    /// Static lightmap index low, dynamic high.
    uint32_t lightmapIndices;
    int32_t staticBatchIndex;
    /// Larger is nearer.
    float sortDistance;
    float distanceAlongView;
    VisibleNode* visibleNode;
    Shader* shader;
    uint16_t distanceSortPriority;
    uint32_t sortingKey;
};

/// The sub-shader value that means the shader's active one.
const uint16_t kActiveSubShader = 0x7FFF;

typedef dynamic_array<RenderObjectData> RenderObjectDataContainer;

/// The head of every render loop, handed to the path loops.
struct RenderLoopContext
{
    Camera* m_Camera = nullptr;
    CullResults* m_CullResults = nullptr;
    ShadowCullData* m_ShadowCullData = nullptr;
    ShadowMapCache* m_ShadowCache = nullptr;
    Matrix4x4f m_CurCameraMatrix;
    Rectf m_CameraViewport;
    Vector3f m_CurCameraPos;
    bool m_SortOrthographic = false;
    bool m_SkipCameraRenderables = false;
    bool m_UsingReplacementShader = false;
    int m_RenderQueueStart = 0;
    int m_RenderQueueEnd = 0;
    struct RenderLoop* m_RenderLoop = nullptr;
};

struct RenderLoop : RenderLoopContext
{
    explicit RenderLoop(Camera& camera);
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    /// The frame context: camera matrix, position, viewport, sort mode; empties the lists and the slots.
    void PrepareFrame(bool skipCameraRenderables, bool usingReplacementShader);

    uint64_t m_Reserved0 = 0;
    int32_t m_Reserved1 = -1;
    RenderObjectDataContainer m_OpaqueObjects;
    RenderObjectDataContainer m_TransparentObjects;
    ImageFilters m_ImageFilters;
    RenderTexture* m_TempBuffers[kBuiltinRenderTextureTypeCount];
};

RenderLoop* CreateRenderLoop(Camera& camera);
/// Accepts null.
void DeleteRenderLoop(RenderLoop* loop);
ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop);
/// Returns every temporary buffer to the pool and releases the frame's grab-pass textures.
void CleanupAfterRenderLoop(RenderLoop& loop);
void AddRenderLoopTempBuffer(RenderLoop* loop, BuiltinRenderTextureType type, RenderTexture* texture);
/// The slot of the type; type 1 is the active render texture.
RenderTexture* GetRenderLoopTempBuffer(RenderLoop* loop, BuiltinRenderTextureType type);

/// Builds the draw records of the culling results and runs the phases of a camera render.
void DoRenderLoop(RenderLoop& loop, int renderingPath, CullResults& cullResults, ShadowMapCache& shadowCache,
                  bool skipCameraRenderables);
/// Draws what a deferred path could not, forward (flags 128), then completes the depth textures.
void RenderRemainingObjectsThatCantHandleDeferred(int renderingPath, RenderLoop& loop, CullResults& cullResults,
                                                  bool depthWasCopied, RenderTexture* depthTexture,
                                                  RenderTexture* depthNormalsTexture,
                                                  RenderObjectDataContainer& remaining);
/// Draws objects into the camera's depth (and depth-normals) texture when a deferred path made them.
void UpdateCameraDepthTextures(Camera& camera, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                               RenderObjectDataContainer& objects, const ShaderReplaceData& replacement,
                               bool depthWasCopied, bool skipDepth, bool setupWithoutFinalTarget,
                               ShaderPassContext& passContext);

// The path loops (forward, deferred shading, legacy deferred) and the image
// filter and depth passes the driver calls.
void DoForwardShaderRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, bool opaque,
                               bool disableDynamicBatching, const ActiveLights& activeLights, bool clearFrameBuffer,
                               int cameraRenderFlags);
void DoDeferredRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects,
                          RenderObjectDataContainer& remaining, RenderTexture*& depthTexture,
                          RenderTexture*& depthNormalsTexture, bool& depthWasCopied, const ActiveLights& activeLights);
void DoPrePassRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects,
                         RenderObjectDataContainer& remaining, RenderTexture*& depthTexture,
                         RenderTexture*& depthNormalsTexture, bool& depthWasCopied, const ActiveLights& activeLights);
void RenderImageFilters(RenderLoop& loop, RenderTexture* targetTexture, bool afterOpaque);
void RenderSceneDepthPass(const RenderObjectDataContainer& objects, const ShaderReplaceData& replacement,
                          bool flag, ShaderPassContext& passContext);
void RenderSceneShaderReplacement(const RenderObjectDataContainer& objects, Shader* shader, const char* tagName,
                                  ShaderPassContext& passContext);
