#pragma once

// The legacy deferred lighting path (the light pre-pass): a base pass draws
// every opaque object's normals and specular power into "Deferred NormalsSpec"
// and classifies its pixels in the stencil, a lighting pass accumulates every
// light into a light buffer, and a final pass draws the objects again reading
// it as "_LightBuffer". Objects without a pre-pass sub-shader go back to the
// render loop, which draws them forward.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Rendering/RenderLoop.h"

class MinMaxAABB;
struct ActiveLightingContext;
struct LightingLayers;
namespace Orvel
{
class Material;
}

/// The render loop's built-in buffers of this path.
enum PrePassTempBufferType
{
    kPrePassTempNormals = 7,
    kPrePassTempLightBuffer = 8
};

struct PrePassRenderLoop
{
    RenderLoopContext* m_Context = nullptr;
    RenderObjectDataContainer* m_Objects = nullptr;
    /// Every pass visits objects[m_PrePassObjects[i]].
    dynamic_array<int32_t> m_PrePassObjects{ kMemDynamicArray };

    /// Returns the normals buffer (null when the pool has none; nothing is drawn then).
    RenderTexture* RenderBasePass(RenderTexture* cameraTarget, const LightingLayers& layers,
                                  RenderObjectDataContainer& remaining, bool& forwardReceiversNeedShadows,
                                  MinMaxAABB& receiverBounds);
    /// Draws every light into a lazily made "Light Buffer" (a 16x16 "Fake Light
    /// Buffer" without lights); nothing at all without the light material.
    void RenderLighting(ActiveLightingContext& lights, RenderTexture* cameraTarget, TextureID depthTexture,
                        RenderTexture* normalsBuffer, RenderTexture*& lightBuffer, const Vector4f& lightFade,
                        const LightingLayers& layers, bool forwardReceiversNeedShadows);
    /// Draws the objects' "PREPASSFINAL" passes into the camera target.
    void RenderFinalPass(RenderTexture* cameraTarget, RenderTexture* lightBuffer, bool hdr);
};

/// The run-time clean-up: forgets the light material.
void CleanupPrepassRenderLoop(void*);

namespace PrePassPrivate
{
/// The material of the legacy deferred light shader (2 passes), made on first use.
Orvel::Material* GetLightMaterial();
}
