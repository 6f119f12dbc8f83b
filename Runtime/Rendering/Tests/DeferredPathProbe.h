#pragma once

// Shows that a frame on llvmpipe ran the deferred shading or the pre-pass loop
// and drew its objects through that loop's own passes, not the forward
// fallback: once the objects are drawn (camera event 5, which only those two
// loops fire) it reads the loop's first buffer whole (G-buffer 0 or the pre-pass
// normals) and counts the pixels an object covered (alpha not 0: both buffers
// are cleared to 0 and the fixture shaders write alpha 1). The reading leaves
// the loop's render targets as it found them.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/DeferredRenderLoop.h"
#include "Runtime/Rendering/PrePassRenderLoop.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/RenderTexture.h"

/// Puts back, when it goes, the render targets that were active when it was
/// made. A reading in the middle of a loop must leave them: the loop's later
/// steps (the depth resolve among them) work on the targets it left active.
class KeepActiveTargets
{
public:
    KeepActiveTargets()
    {
        GfxDevice& device = GetGfxDevice();
        for (; m_Count < 4 && device.GetActiveRenderColorSurface(m_Count).IsValid(); ++m_Count)
        {
            m_Colors[m_Count] = device.GetActiveRenderColorSurface(m_Count);
            m_Textures[m_Count] = RenderTexture::GetActive(m_Count);
        }
        m_Depth = device.GetActiveRenderDepthSurface();
    }
    ~KeepActiveTargets()
    {
        RenderTexture::SetActive(m_Count, m_Colors, m_Depth, m_Textures, 0, (CubemapFace)-1, 0);
    }
    KeepActiveTargets(const KeepActiveTargets&) = delete;
    KeepActiveTargets& operator=(const KeepActiveTargets&) = delete;

private:
    RenderSurfaceHandle m_Colors[4];
    RenderTexture* m_Textures[4] = {};
    RenderSurfaceHandle m_Depth;
    int m_Count = 0;
};

class DeferredPathProbe
{
public:
    /// The camera event after the G-buffer or the pre-pass base pass.
    static const int kAfterObjectsEvent = 5;

    DeferredPathProbe(Camera& camera, GfxDeviceGLES& device, int size)
        : m_Camera(camera)
        , m_Device(device)
        , m_Size(size)
    {
        Current() = this;
        RenderingCommandBuffer* buffer = new (kMemRenderer, 16, __FILE__, __LINE__) RenderingCommandBuffer();
        buffer->AddIssuePluginEvent(&DeferredPathProbe::OnEvent, kAfterObjectsEvent);
        camera.GetRenderEventsContext().AddCommandBuffer(kAfterObjectsEvent, buffer);
        buffer->Release();
    }
    ~DeferredPathProbe()
    {
        m_Camera.GetRenderEventsContext().RemoveCommandBuffers(kAfterObjectsEvent);
        Current() = nullptr;
    }
    DeferredPathProbe(const DeferredPathProbe&) = delete;
    DeferredPathProbe& operator=(const DeferredPathProbe&) = delete;

    /// Forgets earlier readings; the next frame of path (kRenderPathDeferred or
    /// kRenderPathPrePass) reads that path's buffer.
    void Expect(int path)
    {
        m_Type = (BuiltinRenderTextureType)(path == kRenderPathPrePass ? (int)kPrePassTempNormals
                                                                        : (int)kDeferredTempGBuffer0);
        m_Events = 0;
        m_Buffer.clear();
    }
    /// How often the event ran since Expect: 0 when the loop never got as far
    /// as its objects (a forward frame, or the path falling back before them).
    int Events() const { return m_Events; }
    /// Whether the loop's buffer was there to read at the event.
    bool HasBuffer() const { return !m_Buffer.empty(); }
    /// Whether pixel (x, y) of the last reading was covered by an object.
    bool Covered(int x, int y) const
    {
        return !m_Buffer.empty() && m_Buffer[(size_t)((y * m_Size + x) * 4 + 3)] != 0;
    }
    int CoveredPixels() const
    {
        int covered = 0;
        for (int y = 0; y < m_Size; ++y)
            for (int x = 0; x < m_Size; ++x)
                covered += Covered(x, y) ? 1 : 0;
        return covered;
    }

private:
    static DeferredPathProbe*& Current()
    {
        static DeferredPathProbe* probe = nullptr;
        return probe;
    }
    static void OnEvent(int)
    {
        DeferredPathProbe& probe = *Current();
        ++probe.m_Events;
        RenderTexture* buffer = GetRenderLoopTempBuffer(&probe.m_Camera.GetRenderLoop(), probe.m_Type);
        if (buffer == nullptr)
            return;
        KeepActiveTargets keep;
        RenderTexture::SetActive(buffer, 0, (CubemapFace)-1, 0);
        probe.m_Buffer.assign((size_t)(probe.m_Size * probe.m_Size * 4), 0);
        ImageReference image(probe.m_Size, probe.m_Size, probe.m_Size * 4, (TextureFormat)4, probe.m_Buffer.data());
        if (!probe.m_Device.ReadbackImage(image, 0, 0, probe.m_Size, probe.m_Size, 0, 0))
            probe.m_Buffer.clear();
    }

    Camera& m_Camera;
    GfxDeviceGLES& m_Device;
    int m_Size;
    BuiltinRenderTextureType m_Type = (BuiltinRenderTextureType)kDeferredTempGBuffer0;
    int m_Events = 0;
    std::vector<uint8_t> m_Buffer;
};
