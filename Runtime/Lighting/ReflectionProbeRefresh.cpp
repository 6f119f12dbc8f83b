// The realtime refresh of reflection probes: the job queues and the per-frame
// budget, the present step, the pool of capture renderers with their render
// textures, and the hidden capture camera (which the rendering area makes).

#include <algorithm>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Hash/SpookyV2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeCaptureHooks.h"
#include "Runtime/Lighting/ReflectionProbeRendering.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kProbeHideFlags = 61;
// Larger than a mip index can get, so the convolution runs on to the one-texel level.
constexpr uint32_t kLastMip = 0xFFFFFFFFu;

int FrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

int ReflectionBounces()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetReflectionBounces() : 1;
}

// Passes continuing as true, so the convolution expects the renderer's second texture to still
// hold the odd level below firstMip. Level 1 must therefore be blurred before the levels from 2,
// on the same renderer.
void Convolve(ReflectionProbe& probe, int faceMask, uint32_t firstMip, uint32_t lastMip, bool finish)
{
    if (ProbeRenderer* renderer = probe.GetCachedRenderer())
        renderer->Convolve(true, faceMask, firstMip, lastMip, finish);
}
} // namespace

// Runs one step of a refresh. The steps share the probe's cached renderer, so their order counts:
// capture, blur level 1, then blur the rest and present.
void ReflectionProbeJob::Run() const
{
    ReflectionProbes* probes = GetReflectionProbes();
    if (probes == nullptr || probe == nullptr)
        return;
    switch (type)
    {
        case kJobRenderFaces:
            probes->RenderProbeFaces(*probe, faceMask);
            break;
        case kJobBlurFaces:
            probes->BlurMipmapLevel(*probe, 1);
            break;
        case kJobPresent:
            probes->BlurMipmapLevelsFrom(*probe, 2);
            probes->PresentProbe(*probe);
            break;
        case kJobRenderImmediately:
        {
            const int bounces = ReflectionBounces();
            // Every bounce ends with a present, so the next capture can reflect what this one
            // produced. Presenting gives the renderer back, so each bounce takes one from the pool
            // again.
            for (int i = 0; i < bounces; ++i)
            {
                // A capture may run scripts that unregister the probe.
                if (!probes->IsActiveProbe(probe))
                    return;
                probes->RenderProbeFaces(*probe, 63);
                probes->BlurMipmapLevel(*probe, 1);
                probes->BlurMipmapLevelsFrom(*probe, 2);
                probes->PresentProbe(*probe);
            }
            break;
        }
        default:
            break;
    }
}

// Scheduling comes first, so that a refresh requested for this frame can already be worked on by
// the job pass at the end.
bool ReflectionProbes::Update()
{
    ScheduleAutomaticRefresh();
    UpdateSampleData();
    return UpdateRealtimeReflectionProbesTimesliced();
}

void ReflectionProbes::ScheduleAutomaticRefresh()
{
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        ReflectionProbe* probe = m_Probes[i];
        if (probe->GetRefreshMode() == ReflectionProbe::kRefreshEachFrame &&
            probe->GetMode() == ReflectionProbe::kModeRealtime)
            probe->ScheduleRender(probe->GetTimeSlicingMode(), PPtr<RenderTexture>(), false);
    }
}

// Requests for an unregistered probe are dropped. Immediate renders are queued once per probe,
// while time-sliced jobs are appended as they come, since one refresh is made of several.
void ReflectionProbes::Schedule(ReflectionProbeJob::JobType type, ReflectionProbe* probe, int faceMask)
{
    if (probe == nullptr || !IsActiveProbe(probe))
        return;
    const ReflectionProbeJob job = {probe, faceMask, (int)type};
    if (type == ReflectionProbeJob::kJobRenderImmediately)
    {
        // Jobs that already ran stay in the list until the pass ends, so a probe that asks again
        // from within its own immediate render is turned away here and cannot keep the pass going.
        for (const ReflectionProbeJob& queued : m_ImmediateJobs)
        {
            if (queued.probe == probe && queued.type == ReflectionProbeJob::kJobRenderImmediately)
                return;
        }
        probe->SetPendingRender(true);
        m_ImmediateJobs.push_back(job);
    }
    else
        m_TimeSlicedJobs.push_back(job);
}

bool ReflectionProbes::UpdateRealtimeReflectionProbesTimesliced()
{
    // While realtime probes are switched off, this pass leaves both queues as they are.
    m_RealtimeQualityFlag = IsRealtimeReflectionEnabled() ? 1 : 0;
    if (m_RealtimeQualityFlag == 0)
        return false;

    bool presented = false;
    // A job may schedule more jobs (they run in this pass) or unregister probes (their jobs
    // leave the list): walk by index and run a copy.
    for (size_t i = 0; i < m_ImmediateJobs.size(); ++i)
    {
        const ReflectionProbeJob job = m_ImmediateJobs[i];
        if (!IsActiveProbe(job.probe))
            continue;
        presented |= job.type == ReflectionProbeJob::kJobPresent;
        job.Run();
    }
    m_ImmediateJobs.clear_dealloc();

    // The budget is one time-sliced job per call: five queued jobs need five calls. The job is
    // copied and popped before it runs, because running it can change the queue.
    if (!m_TimeSlicedJobs.empty())
    {
        const ReflectionProbeJob job = m_TimeSlicedJobs.front();
        m_TimeSlicedJobs.pop_front();
        presented |= job.type == ReflectionProbeJob::kJobPresent;
        job.Run();
    }
    return presented;
}

void ReflectionProbes::RefreshAllRealtimeProbes()
{
    const int frame = FrameCount();
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        ReflectionProbe* probe = m_Probes[i];
        // Clearing the flag has to come before Schedule, which sets it again for the realtime
        // probes. Baked and custom probes are reset and marked dirty too, but get no job.
        probe->SetPendingRender(false);
        probe->ReleaseCachedRenderer();
        probe->SetTargetTexture(0);
        probe->SetDirty(true);
        if (probe->GetMode() == ReflectionProbe::kModeRealtime)
            Schedule(ReflectionProbeJob::kJobRenderImmediately, probe, 63);
        // The ID is the frame number, and presenting stores the current frame count as the
        // finished ID. A refresh requested in frame 100 and presented in frame 102 is finished for
        // ID 100, since 102 >= 100.
        probe->SetCurrentRenderID(frame);
    }
}

void ReflectionProbes::RenderProbeFaces(ReflectionProbe& probe, int faceMask)
{
    // Read once, so that the steps before and after the capture agree even if a script changes the
    // bounce count in between.
    const bool firstBounce = ReflectionBounces() == 1;
    if (firstBounce)
    {
        // With a single bounce the capture must not pick up reflections from earlier results, so
        // every probe, this one included, is made to show no texture while it runs.
        for (ReflectionProbe* other : m_Probes)
            ForceProbeToUseTexture(*other, nullptr);
    }
    if (ProbeRenderer* renderer = probe.GetCachedRenderer())
        renderer->Render(&probe, faceMask, probe.GetUseOcclusionCulling());
    if (firstBounce)
        UpdateSampleData();
}

void ReflectionProbes::BlurProbeFaces(ReflectionProbe& probe, int faceMask)
{
    Convolve(probe, faceMask, 1, 1, false);
}

void ReflectionProbes::BlurMipmapLevel(ReflectionProbe& probe, int level)
{
    Convolve(probe, 63, (uint32_t)level, (uint32_t)level, false);
}

void ReflectionProbes::BlurMipmapLevelsFrom(ReflectionProbe& probe, int level)
{
    Convolve(probe, 63, (uint32_t)level, kLastMip, true);
}

// The result is copied out before the renderer is marked free, because the next probe that takes
// it draws over its textures. Forgetting the pointer keeps this probe from using a renderer that
// another may hold by then.
void ReflectionProbes::PresentProbe(ReflectionProbe& probe)
{
    ProbeRenderer* renderer = probe.GetCachedRenderer();
    probe.UseRendererResult(renderer);
    UpdateProbe(probe, probe.GetSlotIndex());
    probe.SetDirty(false);
    if (renderer != nullptr)
        renderer->free = true;
    probe.ForgetCachedRenderer();
}

ProbeRenderer* ReflectionProbes::AcquireRenderer(const ReflectionProbe& probe)
{
    // Each Hash128 call takes h1 and h2 as seeds and writes the new hash back, so the values chain
    // into one key. The key covers the probe settings that shape the textures: a probe changed
    // from 128 to 256 gets another renderer, not textures of the wrong size.
    uint64_t h1 = 0, h2 = 0;
    const uint64_t gpu = IsGfxDevice() ? (uint64_t)(int64_t)GetGfxDevice().GetCurrentGPU() : 0;
    const int32_t type = probe.GetType();
    const int32_t resolution = probe.GetResolution();
    const uint8_t hdr = probe.GetHDR() ? 1 : 0;
    const int32_t colorSpace = GetActiveColorSpace();
    const uint8_t linearLDR = colorSpace == kLinearColorSpace && !probe.GetHDR() ? 1 : 0;
    SpookyHash::Hash128(&gpu, 8, &h1, &h2);
    SpookyHash::Hash128(&type, 4, &h1, &h2);
    SpookyHash::Hash128(&resolution, 4, &h1, &h2);
    SpookyHash::Hash128(&hdr, 1, &h1, &h2);
    SpookyHash::Hash128(&colorSpace, 4, &h1, &h2);
    SpookyHash::Hash128(&linearLDR, 1, &h1, &h2);
    Hash128 key;
    key.hashData.u64[0] = h1;
    key.hashData.u64[1] = h2;

    for (ProbeRenderer* renderer : m_Renderers)
    {
        if (renderer->free && renderer->key.hashData.u64[0] == h1 && renderer->key.hashData.u64[1] == h2)
        {
            renderer->free = false;
            return renderer;
        }
    }
    // No free renderer matches, so the pool grows by one. Its first texture receives the capture,
    // the second is the convolution's partner.
    ProbeRenderer* renderer = ORVEL_NEW(ProbeRenderer, kMemRenderer)();
    renderer->key = key;
    renderer->free = false;
    const bool mipmapped = IsSmoothnessSupported();
    renderer->textures[0] = AllocateRenderTexture(probe, mipmapped);
    renderer->textures[1] = AllocateRenderTexture(probe, mipmapped);
    m_Renderers.push_back(renderer);
    return renderer;
}

// The renderer stays in m_Renderers with its textures, ready for a later probe with the same key.
void ReflectionProbes::ReleaseRenderer(ProbeRenderer* renderer)
{
    if (renderer != nullptr)
        renderer->free = true;
}

// Builds the pooled textures as well as a probe's own texture, so both follow the same rules for
// format, size and mips. These are set before Create, which allocates the surface from them.
RenderTexture* ReflectionProbes::AllocateRenderTexture(const ReflectionProbe& probe, bool mipmapped)
{
    RenderTextureFormat format = (RenderTextureFormat)GetGraphicsCaps().gles.defaultRenderTextureFormat;
    if (IsGfxDevice())
        format = probe.GetHDR() ? GetGfxDevice().GetDefaultHDRRTFormat() : GetGfxDevice().GetDefaultRTFormat();
    RenderTexture* texture =
        new (kMemBaseObject, 16, __FILE__, __LINE__) RenderTexture(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->SetHideFlags(kProbeHideFlags);
    texture->SetName(probe.GetName());
    texture->SetWidth(probe.GetResolution());
    texture->SetHeight(probe.GetResolution());
    texture->SetColorFormat(format);
    texture->SetDepthFormat(kDepthFormatNone);
    texture->SetDimension(probe.GetType() == ReflectionProbe::kTypeQuad ? kTexDim2D : kTexDimCube);
    texture->SetSRGBReadWrite(GetActiveColorSpace() == kLinearColorSpace && !probe.GetHDR());
    texture->SetMipMap(mipmapped);
    // The convolution draws the levels itself; automatic mip generation would overwrite them.
    texture->SetGenerateMips(false);
    if (mipmapped)
        texture->SetFilterMode(2);
    texture->SetAnisoLevel(0);
    texture->Create();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return texture;
}

// Decides whether probe textures get mips. Without them Convolve returns early and the capture
// stays unblurred.
bool ReflectionProbes::IsSmoothnessSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGLES20)
        return caps.gles.hasShaderTextureLod;
    return caps.shaderCaps > 20;
}

bool ReflectionProbes::IsRealtimeReflectionEnabled()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().realtimeReflectionProbes;
}

Camera* ReflectionProbes::GetCamera()
{
    // Made on first use and kept. While no camera could be made, each call tries again.
    if (m_Camera == nullptr && gReflectionProbeCaptureHooks.createCamera != nullptr)
        m_Camera = gReflectionProbeCaptureHooks.createCamera();
    return m_Camera;
}

void ReflectionProbe::UseRendererResult(ProbeRenderer* renderer)
{
    RenderTexture* source = renderer != nullptr ? renderer->textures[0] : nullptr;
    PPtr<RenderTexture> target;
    target.SetInstanceID(GetTargetTexture());
    if (RenderTexture* destination = target)
    {
        // Blending the source with itself at 1 amounts to a copy, drawn for every level the
        // destination has. Sampling goes by direction, so a script's target may differ in size
        // from the source.
        CubemapGPUBlend(source, source, 1.0f, destination);
        DestroyOwnTexture();
    }
    else
    {
        if (m_OwnTexture == nullptr)
        {
            if (ReflectionProbes* probes = GetReflectionProbes())
                m_OwnTexture = probes->AllocateRenderTexture(*this, ReflectionProbes::IsSmoothnessSupported());
        }
        CubemapGPUBlend(source, source, 1.0f, m_OwnTexture);
        m_OwnTextureValid = true;
    }
    // A render into a script's target also ends the pending render and counts as finished,
    // so that the next ScheduleRender and IsFinishedRendering work for target renders.
    m_PendingRender = false;
    m_FinishedRenderID = FrameCount();
}
