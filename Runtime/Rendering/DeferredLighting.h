#pragma once

// What the deferred shading and the pre-pass lighting loops share: the
// lighting layers that turn light culling masks into stencil bits, and the
// per-render list of lights to draw with their shadow work.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Rendering/RenderLoop.h"

class ChannelAssigns;
struct DeviceStencilState;
class Matrix4x4f;
class GfxDevice;
class RenderTexture;
class SharedLightData;
struct RenderSurfaceHandle;
class Vector3f;

class Texture;
struct ActiveLight;
struct ActiveLights;
struct CullResults;
struct ShadowCachingData;
struct ShadowMapCache;
struct ShadowMapJobHeader;
class MinMaxAABB;
namespace Orvel
{
class Material;
}

/// The layers some light does not light, and the stencil bit each of the first
/// four of them is marked with (3, 2, 1, 0 in ascending layer order).
struct LightingLayers
{
    explicit LightingLayers(uint32_t mask);

    enum
    {
        kLayerCount = 32,
        kStencilBitCount = 4
    };

    uint32_t lightingLayerMask;
    /// -1 for layers without a bit.
    int32_t layerToStencil[kLayerCount];
    /// Layers in the mask; may exceed the four that get a bit.
    int32_t lightingLayerCount;
};

/// The complement of the AND of every listed light's culling mask (a mask of 0
/// counts as every layer); 0 without lights.
uint32_t CalculateLightingLayers();

/// The stencil bits of the lighting layers a light with this culling mask does not light.
uint32_t LightMask(uint32_t cullingMask, const LightingLayers& layers);

/// One light to draw, with its shadow work.
struct LightingContext
{
    const ActiveLight* light = nullptr;
    /// Null when no shadow map is to be rendered.
    ShadowMapJobHeader* shadowJob = nullptr;
    /// The map found in the camera's cache, or null.
    ShadowCachingData* cachedShadowMap = nullptr;
};

struct ActiveLightingContext
{
    int32_t count = 0;
    /// Temporary, 16-byte aligned; the visible lights other than the main one.
    LightingContext* list = nullptr;
    /// Its light is null when the camera has no main directional light.
    LightingContext mainLight;
};

/// Lists the visible lights (the main one apart) with their cached map or shadow job.
void SetupActiveLightsContext(ActiveLightingContext& context, const ActiveLights& lights, const CullResults& culling,
                              ShadowMapCache* cache, const MinMaxAABB& receiverBounds);
/// Releases the shadow jobs not consumed and frees the list.
void CleanupActiveLightsContext(ActiveLightingContext& context);

/// Binds the light's cookie as "_LightTexture0" of material, or the render
/// settings' default spot cookie when it has none (whatever the light type);
/// returns the texture bound.
Texture* AssignCookieToMaterial(const SharedLightData& light, Orvel::Material* material);

/// Fetches the built-in light meshes ("icosahedron.fbx", "icosphere.fbx",
/// "pyramid.fbx", and the reflection box "Cube.fbx") whose kept instance ID names
/// no live object; one the resource file lacks is made in code (spheres enclosing
/// the unit sphere, a pyramid with its apex at the origin opening along +z to
/// z = 1 with half-size 1, a unit cube centred on the origin).
void InitLightMeshes();
/// Destroys the light meshes made in code and forgets every kept mesh, so that
/// the next lighting stage fetches or makes them again (a replaced device).
void CleanupLightMeshes(void*);
class Mesh;
/// The unit cube deferred reflection probes are drawn with.
Mesh* GetDeferredCubeMesh();

/// The light's shape: a sphere (fine above a 0.25 screen height) for a point
/// light, the spot pyramid for a spot light, else (or asQuad) its screen
/// rectangle as a quad near the near plane. A missing mesh draws nothing.
void RenderLightGeom(const RenderLoopContext& context, const ActiveLight& light, const Vector3f& position,
                     const Matrix4x4f& lightToWorld, bool asQuad, const ChannelAssigns* channels);

/// One quad over viewport coordinates (0..1) at camera distance: each corner's
/// camera-space point goes as its normal, (x, y, 0) as its vertex, under a
/// full-screen orthographic projection; the device's matrices are restored.
void RenderFullScreenQuad(const RenderLoopContext& context, const ChannelAssigns* channels, float left, float right,
                          float bottom, float top, float distance);

/// The render loop's temporary-buffer types of the deferred paths.
enum DeferredTempBufferType
{
    kDeferredTempDepthNormals = 4,
    kDeferredTempResolvedDepth = 5,
    kDeferredTempBasePassDepth = 6
};

/// On the OpenGL devices (legacy, ES 3 level, core) copies the active depth
/// buffer into a "Deferred Depth" temporary, which becomes depthTexture with its
/// identifier in depthID and resolved set; elsewhere, or without a temporary, nothing.
void ResolveDepthIntoTextureIfNeeded(GfxDevice& device, RenderLoop& loop, DepthBufferFormat format,
                                     RenderTexture*& depthTexture, TextureID* depthID, bool* resolved);

/// Draws the objects into the depth of target through the depth pass: all of
/// them, or only those that receive shadows and have a forward sub-shader.
/// Nothing without objects to draw. width and height are not read.
void RenderForwardObjectsIntoDepth(const RenderLoopContext& context, RenderTexture* target,
                                   dynamic_array<RenderObjectData>* objects, RenderSurfaceHandle color,
                                   RenderSurfaceHandle depth, int width, int height, bool allObjects);

/// Draws the objects' "PREPASSBASE" passes (visited through order) into a
/// "Deferred BasePassDepth" temporary and returns it; null without a temporary.
RenderTexture* RenderBasePassDepth(const RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                                   dynamic_array<int32_t>& order, ShaderPassContext& passContext);

/// Combines the camera depth and the G-buffer normals into a "Camera DepthNormals"
/// temporary bound as "_CameraDepthNormalsTexture"; null while the combine shader
/// is missing (tried again next time) or the pool has no texture. objects is not read.
RenderTexture* CombineDepthNormalsTexture(const RenderLoopContext& context, dynamic_array<RenderObjectData>& objects);

// The light passes both deferred paths share.

/// How a light's baked lighting limits its passes: 0 real-time only, 1 mixed,
/// 2 baked (and every area light).
int CalculateLightBakingMode(const SharedLightData& light);

/// The stencil the G-buffer and base passes write for an object: 0x80, or 0xC0
/// when it is neither lightmapped nor probe-lit; + 0x20 beyond the shadow
/// distance; + its layer's lighting-layer bit.
int CalculateObjectStencilRef(bool lightmappedOrProbeLit, bool beyondShadowDistance, int layer,
                              const LightingLayers& layers);

/// Whether an object lies wholly beyond the shadow distance: its view distance
/// less its bounds' half-depth along the view still exceeds the distance.
bool IsBeyondShadowDistance(float distanceAlongView, float shadowDistance, const Matrix4x4f& worldToCamera,
                            const Vector3f& boundsExtents);

/// When a light's shadow record, made this render, goes into the camera's cache.
enum DeferredShadowStoreRule
{
    /// Forward receivers need it and (screen-space shadows or not directional).
    kStoreShadowsDeferredShading,
    /// Forward receivers need it, not directional and no screen-space shadows.
    kStoreShadowsPrePass
};

/// Whether a shadow record made this render is stored in the camera's cache:
/// always in stereo, else by the path's rule.
bool ShouldStoreDeferredShadowMap(DeferredShadowStoreRule rule, bool stereo, bool forwardReceiversNeedShadows,
                                  bool screenSpaceShadows, bool directional);

/// The device matrices a lighting stage saved before its lights.
struct DeferredLightingMatrices
{
    Matrix4x4f world, view, projection;
};

/// Everything a path hands the light passes of one light.
struct DeferredLightParams
{
    const RenderLoopContext* context = nullptr;
    const LightingContext* light = nullptr;
    /// 0 none, 1 hard only, else all.
    int shadowQuality = 0;
    Orvel::Material* material = nullptr;
    /// The pass of material each light pass draws with.
    int materialPass = 0;
    RenderTexture* lightBuffer = nullptr;
    RenderTexture* target = nullptr;
    const DeviceStencilState* stencilOff = nullptr;
    const DeferredLightingMatrices* savedMatrices = nullptr;
    Vector4f fade;
    const LightingLayers* layers = nullptr;
    bool forwardReceiversNeedShadows = false;
    bool hdr = false;
    DeferredShadowStoreRule storeRule = kStoreShadowsDeferredShading;
};

/// Draws one light into params.lightBuffer (already created): its shader values,
/// cookie and shadows (rendered, or taken from the cache), the volume marking
/// and one or two stencil-tested passes.
void RenderDeferredLight(const DeferredLightParams& params, ShaderPassContext& passContext);

/// Stores value in the device's built-in vector name (nothing when it is not one).
void SetBuiltinVectorParam(const char* name, const Vector4f& value);
