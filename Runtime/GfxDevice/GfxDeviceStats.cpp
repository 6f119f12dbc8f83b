/*
 * Counts one device's draw work and measures its frame times. Batches count only between
 * BeginFrameStats and one of the two End methods, which share one start time and one inside-frame
 * flag. Counters are zeroed by ResetFrame, while the client and render times add up over several
 * frames until they are reset or copied over. The Copy methods move whole blocks from one object
 * to another.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <cstring>

#include "Platform/Linux/GetTimeSinceStartup.h"

GfxDeviceStats::GfxDeviceStats()
{
    std::memset(&m_State, 0, sizeof(m_State));
    std::memset(&m_Draw, 0, sizeof(m_Draw));
    std::memset(&m_Client, 0, sizeof(m_Client));
    // 12 bytes per pixel is what SetScreenParams derives from these values: (4 depth + 4 back) * 1
    // sample + 4 front.
    m_Screen = ScreenParams{64, 64, 4, 4, 4, 0, 64 * 64 * 12};
    m_UsedTextureBytes = 0;
    std::memset(m_FrameCounters, 0, sizeof(m_FrameCounters));
    m_FrameStartTime = 0.0;
    m_ClientFrameTime = 0.0f;
    m_RenderFrameTime = 0.0f;
    m_ClearTime = 0.0f;
    m_InsideFrame = false;
}

void GfxDeviceStats::SetScreenParams(int width, int height, int frontBytes, int backBytes, int depthBytes, int samples)
{
    m_Screen.width = width;
    m_Screen.height = height;
    if (frontBytes >= 0)
        m_Screen.frontBytesPerPixel = frontBytes;
    if (backBytes >= 0)
        m_Screen.backBytesPerPixel = backBytes;
    if (depthBytes >= 0)
        m_Screen.depthBytesPerPixel = depthBytes;
    if (samples >= 0)
        m_Screen.antiAliasing = samples;
    // An antiAliasing of 0 still means one sample. Depth and back buffer are multiplied by the
    // samples, the front buffer is not: with 4 bytes each and 4 samples a pixel takes (4 + 4) * 4
    // + 4 = 36 bytes.
    const int64_t sampleCount = m_Screen.antiAliasing > 1 ? m_Screen.antiAliasing : 1;
    const int64_t bytesPerPixel =
        (int64_t)(m_Screen.depthBytesPerPixel + m_Screen.backBytesPerPixel) * sampleCount + m_Screen.frontBytesPerPixel;
    m_Screen.screenBytes = (int32_t)(bytesPerPixel * width * height);
}

// Leaves the client and render frame times, the screen values and the inside-frame flag as they
// are.
void GfxDeviceStats::ResetFrame()
{
    std::memset(&m_State, 0, sizeof(m_State));
    std::memset(&m_Draw, 0, sizeof(m_Draw));
    std::memset(&m_Client, 0, sizeof(m_Client));
    std::memset(m_FrameCounters, 0, sizeof(m_FrameCounters));
    m_ClearTime = 0.0f;
}

void GfxDeviceStats::ResetClientStats()
{
    std::memset(&m_Client, 0, sizeof(m_Client));
    m_ClientFrameTime = 0.0f;
}

void GfxDeviceStats::BeginFrameStats()
{
    m_InsideFrame = true;
    m_FrameStartTime = GetTimeSinceStartup();
}

void GfxDeviceStats::EndClientFrameStats()
{
    m_InsideFrame = false;
    // The difference is taken in double before narrowing, so a long uptime does not cost
    // precision.
    m_ClientFrameTime += (float)(GetTimeSinceStartup() - m_FrameStartTime);
}

void GfxDeviceStats::EndRenderFrameStats()
{
    m_InsideFrame = false;
    m_RenderFrameTime += (float)(GetTimeSinceStartup() - m_FrameStartTime);
}

// Client counters, client time, screen values and the inside-frame flag of this object stay
// untouched.
void GfxDeviceStats::CopyAllDrawStats(const GfxDeviceStats& other)
{
    m_State = other.m_State;
    m_Draw = other.m_Draw;
    m_RenderFrameTime = other.m_RenderFrameTime;
    m_ClearTime = other.m_ClearTime;
    std::memcpy(m_FrameCounters, other.m_FrameCounters, sizeof(m_FrameCounters));
}

void GfxDeviceStats::CopyClientStats(const GfxDeviceStats& other)
{
    m_Client = other.m_Client;
    m_ClientFrameTime = other.m_ClientFrameTime;
}

void GfxDeviceStats::AddDynamicBatch(int primitives, int vertices, int objects)
{
    if (!m_InsideFrame)
        return;
    ++m_Draw.dynamicBatches;
    m_Draw.dynamicBatchedCalls += (uint32_t)objects;
    m_Draw.dynamicBatchedTris += (uint32_t)primitives;
    m_Draw.dynamicBatchedVerts += (uint32_t)vertices;
}

void GfxDeviceStats::AddStaticBatch(int primitives, int vertices, int objects)
{
    if (!m_InsideFrame)
        return;
    ++m_Draw.staticBatches;
    m_Draw.staticBatchedCalls += (uint32_t)objects;
    m_Draw.staticBatchedTris += (uint32_t)primitives;
    m_Draw.staticBatchedVerts += (uint32_t)vertices;
}
