#pragma once

// The deferred shading path: a G-buffer pass writes every opaque object's
// surface into four targets and the camera's depth and stencil, deferred
// reflections and the lights are drawn from it into the light buffer
// (G-buffer 3), and a final pass makes that the camera's image. Objects without
// a deferred sub-shader go back to the render loop, which draws them forward.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Rendering/RenderLoop.h"

class MinMaxAABB;
class ReflectionProbe;
struct ActiveLightingContext;
struct LightingLayers;
namespace Orvel
{
class Material;
}

/// The render loop's temporary-buffer types of the G-buffers (0 to 3) and the reflection buffer.
enum DeferredGBufferTempType
{
    kDeferredTempGBuffer0 = 10,
    kDeferredTempReflections = 14
};

struct DeferredRenderLoop
{
    RenderLoopContext* m_Context = nullptr;
    RenderObjectDataContainer* m_Objects = nullptr;
    /// The G-buffer pass visits objects[m_VisitOrder[i]].
    dynamic_array<int32_t> m_VisitOrder{ kMemDynamicArray };

    /// Fills the four G-buffers (target itself is G-buffer 3 with HDR); false when
    /// the pool could not give one (nothing was drawn and remaining is unchanged).
    bool RenderGBuffer(RenderTexture* target, const LightingLayers& layers, RenderObjectDataContainer& remaining,
                       bool& forwardReceiversNeedShadows, MinMaxAABB& receiverBounds, RenderTexture** gbuffers,
                       bool hdr, bool deferredReflections);
    /// Draws the default reflection and every probe into a "Deferred Reflections"
    /// buffer (null when the pool has none).
    void RenderReflections(RenderTexture* target, RenderTexture** reflectionBuffer);
    /// Adds (HDR) or multiplies the reflection buffer into the light buffer with pass 1.
    void AddReflectionsToEmission(RenderTexture* reflectionBuffer, RenderTexture* lightBuffer);
    /// Draws every light, then the main one, into G-buffer 3. depth, the int and the bounds are not read.
    void RenderLighting(ActiveLightingContext& lights, RenderTexture* target, TextureID depth, RenderTexture** gbuffers,
                        int, const Vector4f& shadowFade, const LightingLayers& layers, MinMaxAABB& receiverBounds,
                        bool forwardReceiversNeedShadows);
    /// Blits the light buffer (white without one) into target with the light material's pass 1.
    void RenderFinalPass(RenderTexture* target, RenderTexture* lightBuffer);
};

/// The draw order of deferred reflection probes: lower importance first, then larger boxes first.
struct ReflProbeSorter
{
    bool operator()(const ReflectionProbe* a, const ReflectionProbe* b) const;
};

namespace DeferredPrivate
{
/// The materials of the "Deferred" (2 passes) and "DeferredReflections" (1 pass)
/// built-in shader settings, made on first use; null while they cannot be made.
Orvel::Material* GetLightMaterial();
Orvel::Material* GetReflectionsMaterial();
/// Forgets both materials (the run-time clean-up and tests).
void ResetMaterials();
}
