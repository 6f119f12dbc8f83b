#pragma once

// What grab passes use of the camera, render-loop and temporary render-texture
// services, in their smallest recording form until those subsystems exist.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/ServiceStandIns.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;

/// The camera being rendered, as grab passes see it.
class Camera
{
public:
    RectT<float> GetCameraRect(bool zeroOrigin = false) const { return zeroOrigin ? RectT<float>(0, 0, m_PixelRect.width, m_PixelRect.height) : m_PixelRect; }
    RectT<float> GetRenderRectangle() const { return m_RenderRect; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    /// The layers the camera renders, and its near and far clip distances (light culling).
    uint32_t GetCullingMask() const { return m_CullingMask; }
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }

    RectT<float> m_PixelRect;
    RectT<float> m_RenderRect;
    bool m_UsingHDR = false;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
};

/// The render manager: the camera being rendered (null for none).
struct RenderManager
{
    Camera* currentCamera = nullptr;
};
RenderManager& GetRenderManager();

RectT<int> RectfToRectInt(const RectT<float>& rect);
/// Adds the device's viewport offset where the device needs it (none here).
void ApplyViewportOffsetIfNeeded(GfxDevice& device, RectT<int>& rect);

/// The pool of temporary render textures.
class RenderBufferManager
{
public:
    /// A temporary texture, or null when the pool is told to fail.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int format, unsigned flags,
                                 int readWriteMode, int antiAliasing);
    void ReleaseTempBuffer(RenderTexture* texture);
    /// Frees every texture still out.
    void Reset();

    bool failRequests = false;
    std::vector<RenderTexture*> taken;
    std::vector<RenderTexture*> released;
};
RenderBufferManager& GetRenderBufferManager();
