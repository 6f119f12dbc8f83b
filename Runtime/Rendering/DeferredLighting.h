#pragma once

// What the deferred shading and the pre-pass lighting loops share: the
// lighting layers that turn light culling masks into stencil bits, and the
// per-render list of lights to draw with their shadow work.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Rendering/RenderLoop.h"

class ChannelAssigns;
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
/// "pyramid.fbx") whose kept instance ID names no live object; a missing one keeps 0.
void InitLightMeshes();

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
