#pragma once

#include <cstdint>

/// A device's frame statistics: state changes, draw counts, client counters,
/// the screen's memory and the frame times. Blocks are copied as a whole.
class GfxDeviceStats
{
public:
    struct StateStats
    {
        uint32_t counters[5];
    };
    struct DrawStats
    {
        uint32_t leading[5];
        uint32_t dynamicBatches;
        uint32_t dynamicBatchedCalls;
        uint32_t dynamicBatchedTris;
        uint32_t dynamicBatchedVerts;
        uint32_t staticBatches;
        uint32_t staticBatchedCalls;
        uint32_t staticBatchedTris;
        uint32_t staticBatchedVerts;
        uint32_t setPassCalls;
        uint32_t trailing[6];
    };
    struct ClientStats
    {
        uint64_t counters[3];
    };
    struct ScreenParams
    {
        int32_t width;
        int32_t height;
        int32_t frontBytesPerPixel;
        int32_t backBytesPerPixel;
        int32_t depthBytesPerPixel;
        int32_t antiAliasing;
        int32_t screenBytes; ///< derived by SetScreenParams
    };

    GfxDeviceStats();
    virtual ~GfxDeviceStats() {}

    /// Stores width and height, and each other value that is not negative; then
    /// derives the screen memory from the stored values.
    virtual void SetScreenParams(int width, int height, int frontBytes, int backBytes, int depthBytes, int samples);
    virtual void AccumulateUsedTextureUsage() {}

    /// Zeroes the state, draw and client counters and the per-frame counters.
    void ResetFrame();
    void ResetClientStats();
    /// Marks the frame begun and notes its start time.
    void BeginFrameStats();
    /// Marks the frame ended and adds its time to the client or the render frame time.
    void EndClientFrameStats();
    void EndRenderFrameStats();
    void CopyAllDrawStats(const GfxDeviceStats& other);
    /// Takes time that was not the client's own work (waits) off its frame time.
    void SubtractClientFrameTime(float seconds) { m_ClientFrameTime -= seconds; }
    /// Takes the render thread's waits for commands off its frame time.
    void SubtractRenderFrameTime(double seconds) { m_RenderFrameTime = (float)((double)m_RenderFrameTime - seconds); }
    void CopyClientStats(const GfxDeviceStats& other);

    /// One dynamic batch of objects; counted only inside a frame.
    void AddDynamicBatch(int primitives, int vertices, int objects);
    /// One static batch; counted only inside a frame.
    void AddStaticBatch(int primitives, int vertices, int objects);
    void AddSetPass() { ++m_Draw.setPassCalls; }
    /// Time spent clearing render targets; counted only inside a frame.
    void AddClearTime(float seconds)
    {
        if (m_InsideFrame)
            m_ClearTime += seconds;
    }

    /// Shadow casters drawn into shadow maps (the first of the further draw counters); counted only inside a frame.
    void AddShadowCasters(int count)
    {
        if (m_InsideFrame)
            m_Draw.trailing[0] += (uint32_t)count;
    }
    uint32_t GetShadowCasters() const { return m_Draw.trailing[0]; }

    /// One mesh skinned on the device with its vertex count (the second and
    /// third further draw counters); counted only inside a frame.
    void AddDeviceSkinning(int vertices)
    {
        if (!m_InsideFrame)
            return;
        ++m_Draw.trailing[1];
        m_Draw.trailing[2] += (uint32_t)vertices;
    }
    uint32_t GetDeviceSkinnedMeshes() const { return m_Draw.trailing[1]; }
    uint32_t GetDeviceSkinnedVertices() const { return m_Draw.trailing[2]; }

    /// The local lights a camera's culling kept as visible (the fourth further
    /// draw counter); counted only inside a frame.
    void AddVisibleLocalLights(int count)
    {
        if (m_InsideFrame)
            m_Draw.trailing[3] += (uint32_t)count;
    }
    uint32_t GetVisibleLocalLights() const { return m_Draw.trailing[3]; }

    /// One upload of a vertex or an index buffer and its bytes (the state
    /// counters after the render-target switches); counted only inside a frame.
    void AddBufferUpload(bool indexBuffer, uint64_t bytes)
    {
        if (!m_InsideFrame)
            return;
        ++m_State.counters[indexBuffer ? 3 : 1];
        m_State.counters[indexBuffer ? 4 : 2] += (uint32_t)bytes;
    }
    /// One write of a dynamic buffer and the buffer's bytes (the first two
    /// per-frame counters); counted only inside a frame.
    void AddDynamicBufferUpload(uint64_t bytes)
    {
        if (!m_InsideFrame)
            return;
        ++m_FrameCounters[0];
        m_FrameCounters[1] += bytes;
    }
    /// One change of render target (the first state counter); counted only inside a frame.
    void AddRenderTargetSwitch()
    {
        if (m_InsideFrame)
            ++m_State.counters[0];
    }
    uint64_t GetDynamicBufferUploads() const { return m_FrameCounters[0]; }
    uint64_t GetDynamicBufferUploadBytes() const { return m_FrameCounters[1]; }
    const StateStats& GetStateStats() const { return m_State; }
    const DrawStats& GetDrawStats() const { return m_Draw; }
    DrawStats& GetWritableDrawStats() { return m_Draw; }
    const ClientStats& GetClientStats() const { return m_Client; }
    const ScreenParams& GetScreenParams() const { return m_Screen; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    float GetClientFrameTime() const { return m_ClientFrameTime; }
    float GetRenderFrameTime() const { return m_RenderFrameTime; }
    float GetClearTime() const { return m_ClearTime; }

private:
    StateStats m_State;
    DrawStats m_Draw;
    ClientStats m_Client;
    ScreenParams m_Screen;
    uint64_t m_UsedTextureBytes;
    uint64_t m_FrameCounters[8];
    double m_FrameStartTime;
    float m_ClientFrameTime;
    float m_RenderFrameTime;
    float m_ClearTime;
    bool m_InsideFrame;
};
