/*
 * Holds a reflection probe's settings, chooses the texture it shows for its mode and passes render
 * work to the shared ReflectionProbes manager. Changes to mode, refresh mode or textures mark the
 * probe dirty and, for a realtime probe, request an immediate render; ScheduleRender can instead
 * queue face, blur and present jobs. The pending flag guards a queued render against being
 * restarted unless forced. The probe owns its render texture but merely borrows its renderer, and
 * ClearRenderTextures gives up both.
 */
#include "Runtime/Lighting/ReflectionProbe.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Serialize/TransferFunctions/BitFieldTransfer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
int CurrentFrameCount()
{
    // Without a time manager the frame number is 0, so render ids can still be formed.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

/// An intensity stored in linear terms, in gamma terms.
float LinearIntensityToGamma(float x)
{
    // Negative input and zero give 0. Up to 1 this is the sRGB curve, with its linear part near
    // black; brighter values use a plain power of 1/2.2. So 0.5 gives about 0.735 and 2 gives
    // about 1.37.
    if (x <= 0.0f)
        return 0.0f;
    if (x <= 0.0031308f)
        return 12.92f * x;
    if (x < 1.0f)
        return 1.055f * std::pow(x, 0.4166667f) - 0.055f;
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 0.45454547f);
}
} // namespace

// Sets the runtime state, while Reset fills in the settings. The two render ids start at different
// negative values, so they don't match before a render has been requested.
ReflectionProbe::ReflectionProbe(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_PendingRender(false)
    , m_FinishedRenderID(-9999)
    , m_CurrentRenderID(-1)
    , m_SlotIndex(kNoSlot)
    , m_Dirty(true)
    , m_OwnTexture(nullptr)
    , m_CachedRenderer(nullptr)
    , m_TargetTexture(0)
    , m_OwnTextureValid(false)
{
    // During construction this virtual call runs this class's version, even for a derived object.
    Reset();
}

ReflectionProbe::~ReflectionProbe()
{
}

// Restores the settings and forgets the current render id. The dirty and pending flags, the slot,
// the renderer and the probe's own texture are left as they are.
void ReflectionProbe::Reset()
{
    Super::Reset();
    m_Type = kTypeCube;
    m_Mode = kModeBaked;
    m_RefreshMode = kRefreshAtLoad;
    m_TimeSlicingMode = kAllFacesPerStep;
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_Importance = 1;
    m_BoxSize = Vector3f(10.0f, 10.0f, 10.0f);
    m_BoxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_CullingMask = 0xFFFFFFFFu;
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_BakedTexture = PPtr<Texture>();
    m_CustomBakedTexture = PPtr<Texture>();
    m_IntensityMultiplier = 1.0f;
    m_BlendDistance = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_RenderDynamicObjects = false;
    m_UseOcclusionCulling = true;
    m_CurrentRenderID = -1;
}

void ReflectionProbe::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Resolution <= 1)
        m_Resolution = 2;
    if (m_UpdateFrequency < 0)
        m_UpdateFrequency = 0;
    // The negated comparison also catches NaN, which a plain "less than" would let through.
    if (!(m_NearClip > 0.01f))
        m_NearClip = 0.01f;
    if (!(m_ShadowDistance > 0.0f))
        m_ShadowDistance = 0.0f;
    // Far comes after near because it depends on the corrected value. Near -5 and far 0 end as
    // 0.01 and 0.01001.
    if (!(m_FarClip > m_NearClip + 1e-5f))
        m_FarClip = m_NearClip + 1e-5f;
    if (m_IntensityMultiplier < 0.0f)
        m_IntensityMultiplier = 0.0f;
    if (m_BlendDistance < 0.0f)
        m_BlendDistance = 0.0f;
}

void ReflectionProbe::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A probe refreshed by script is not marked dirty on load; it waits for an explicit request.
    if (m_RefreshMode != kRefreshByScript)
    {
        m_Dirty = true;
        RenderImmediatelyIfRealtime();
    }
    if (m_Mode == kModeRealtime && m_HDR && IsGfxDevice())
    {
        const RenderTextureFormat format = GetGfxDevice().GetDefaultHDRRTFormat();
        const GraphicsCaps& caps = GetGraphicsCaps();
        // The range test must come first, since the format is used as an index into the capability
        // table.
        const bool supported = (int)format >= 0 && (int)format < GraphicsCaps::kRenderTextureFormatSlots &&
                               caps.supportsRenderTextureFormat[(int)format];
        if (!supported)
        {
            DebugStringToFile("HDR Render Texture not supported, disabling HDR on reflection probe.", 0, __FILE__,
                              __LINE__, 0x200, GetInstanceID());
            // Changes the setting itself, so later readers of the field see a probe without HDR.
            m_HDR = false;
        }
    }
}

bool ReflectionProbe::IsRegistered() const
{
    // Without a manager no probe counts as registered.
    const ReflectionProbes* probes = GetReflectionProbes();
    return probes != nullptr && probes->IsActiveProbe(this);
}

void ReflectionProbe::RenderImmediatelyIfRealtime()
{
    if (m_Mode != kModeRealtime)
        return;
    // 63 sets the six lowest bits, one per cube face, so all faces are rendered together.
    if (ReflectionProbes* probes = GetReflectionProbes())
        probes->Schedule(ReflectionProbeJob::kJobRenderImmediately, this, 63);
}

void ReflectionProbe::AddToManager()
{
    if (ReflectionProbes* probes = GetReflectionProbes())
        probes->AddProbe(this);
}

void ReflectionProbe::RemoveFromManager()
{
    // The probe leaves the manager before its textures are destroyed. If it holds no slot by then,
    // ClearRenderTextures skips the texture replacement.
    if (ReflectionProbes* probes = GetReflectionProbes())
        probes->RemoveProbe(this);
    ClearRenderTextures();
}

void ReflectionProbe::SetResolution(int resolution)
{
    // Stores the value as given; CheckConsistency applies the minimum of 2. Unlike SetMode, this
    // neither marks the probe dirty nor requests a render.
    m_Resolution = resolution;
}

void ReflectionProbe::SetTimeSlicingMode(TimeSlicingMode mode)
{
    m_TimeSlicingMode = mode;
}

void ReflectionProbe::SetMode(Mode mode)
{
    // Setting the same mode again must not cost a new render.
    if (m_Mode == mode)
        return;
    // The mode is stored before SetProbeDirty because the render request reads it: switching to
    // realtime starts a render, while switching away just sets the flag.
    m_Mode = mode;
    SetProbeDirty();
}

void ReflectionProbe::SetRefreshMode(RefreshMode mode)
{
    if (m_RefreshMode == mode)
        return;
    m_RefreshMode = mode;
    SetProbeDirty();
}

void ReflectionProbe::SetBakedTexture(PPtr<Texture> texture)
{
    if (m_BakedTexture == texture)
        return;
    // Stored before the manager is told, so that GetTexture already returns the new texture in
    // baked mode.
    m_BakedTexture = texture;
    SetProbeDirty();
    if (ReflectionProbes* probes = GetReflectionProbes())
        probes->UpdateProbe(*this, m_SlotIndex);
}

void ReflectionProbe::SetCustomBakedTexture(PPtr<Texture> texture)
{
    if (m_CustomBakedTexture == texture)
        return;
    // Follows the same order as SetBakedTexture; GetTexture returns this one in custom mode.
    m_CustomBakedTexture = texture;
    SetProbeDirty();
    if (ReflectionProbes* probes = GetReflectionProbes())
        probes->UpdateProbe(*this, m_SlotIndex);
}

void ReflectionProbe::SetProbeDirty()
{
    m_Dirty = true;
    RenderImmediatelyIfRealtime();
}

int ReflectionProbe::ScheduleRender(TimeSlicingMode mode, PPtr<RenderTexture> target, bool force)
{
    // A request made while another is pending gets the earlier id back, and its target is ignored.
    // Force drops that guard and starts over.
    if (m_PendingRender && !force)
        return m_CurrentRenderID;

    m_PendingRender = false;
    // Gives back the renderer of an earlier request, so the new one doesn't continue with its
    // state.
    ReleaseCachedRenderer();
    m_TargetTexture = target.GetInstanceID();

    ReflectionProbes* probes = GetReflectionProbes();
    if (mode == kNoTimeSlicing)
    {
        // This path leaves the pending flag clear, so a further call is not held back. A probe
        // that isn't realtime is marked dirty without a render being scheduled.
        m_Dirty = true;
        RenderImmediatelyIfRealtime();
    }
    else if (probes != nullptr && probes->IsActiveProbe(this))
    {
        if (mode == kOneFacePerStep)
        {
            // Masks 1, 2, 4, 8, 16 and 32 make one job per face, so with blur and present eight
            // jobs are queued. Otherwise a single job takes all faces, and three are queued.
            for (int face = 0; face < 6; ++face)
                probes->Schedule(ReflectionProbeJob::kJobRenderFaces, this, 1 << face);
        }
        else
            probes->Schedule(ReflectionProbeJob::kJobRenderFaces, this, 63);
        // Blurring needs the rendered faces and presenting needs the blurred result, so the jobs
        // are scheduled in this order.
        probes->Schedule(ReflectionProbeJob::kJobBlurFaces, this, 63);
        probes->Schedule(ReflectionProbeJob::kJobPresent, this, 63);
        // Only a queued render is ever presented, and the present clears the flag.
        m_PendingRender = true;
    }

    // The id is the frame number, so two requests in one frame share it. It is also renewed when
    // the probe isn't active and nothing was queued.
    m_CurrentRenderID = CurrentFrameCount();
    return m_CurrentRenderID;
}

int ReflectionProbe::GetTexture() const
{
    switch (m_Mode)
    {
        case kModeCustom:
            return m_CustomBakedTexture.GetInstanceID();
        case kModeRealtime:
        {
            // The own texture may exist before it has usable content, so the valid flag is tested
            // as well. Until then the probe shows the built-in black cube, or 0 if there is none.
            if (m_OwnTexture != nullptr && m_OwnTextureValid)
                return m_OwnTexture->GetInstanceID();
            const Cubemap* black = builtintex::GetBlackCube();
            return black != nullptr ? black->GetInstanceID() : 0;
        }
        case kModeBaked:
            return m_BakedTexture.GetInstanceID();
        // CheckConsistency doesn't limit the mode, so an unknown value can arrive here. It is
        // reported and gives no texture.
        default:
        {
            char message[64];
            std::snprintf(message, sizeof(message), "Unknown probe mode: %d", (int)m_Mode);
            ErrorStringObject(message, GetInstanceID());
            return 0;
        }
    }
}

Vector4f ReflectionProbe::CalculateHDRDecodeValues() const
{
    PPtr<Texture> shown;
    // GetTexture returns an id, which has to be resolved to reach the texture's usage mode. If
    // nothing resolves, default values are returned and the intensity isn't applied.
    shown.SetInstanceID(GetTexture());
    const Texture* texture = shown;
    if (texture == nullptr)
        return GetTextureDecodeValues(0, 0);
    // The texture's stored color space matters just for linear rendering; otherwise 0 is passed.
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? (int)texture->GetStoredColorSpace() : 0;
    return GetTextureDecodeValuesWithIntensity((int)texture->GetUsageMode(), colorSpace, m_IntensityMultiplier);
}

Vector3f ReflectionProbe::GetGlobalExtents() const
{
    // Half the size, made positive: a box of (10, -4, 6) gives (5, 2, 3). The transform's rotation
    // and scale play no part.
    return Vector3f(std::fabs(m_BoxSize.x * 0.5f), std::fabs(m_BoxSize.y * 0.5f), std::fabs(m_BoxSize.z * 0.5f));
}

Vector3f ReflectionProbe::GetPosition() const
{
    const Orvel::GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponentTransform() : nullptr;
    // A probe without a transform sits at the world origin.
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f ReflectionProbe::GetGlobalCenter() const
{
    // The offset is added along the world axes, unrotated. Position (1, 2, 3) with offset (0, 5,
    // 0) gives (1, 7, 3).
    return GetPosition() + m_BoxOffset;
}

void ReflectionProbe::DestroyOwnTexture()
{
    if (m_OwnTexture != nullptr)
    {
        DestroySingleObject(m_OwnTexture);
        // Clearing the pointer makes a second call harmless. The valid flag is left to the caller.
        m_OwnTexture = nullptr;
    }
}

void ReflectionProbe::ClearRenderTextures()
{
    DestroyOwnTexture();
    // Must be cleared before GetTexture is asked below, so that a realtime probe falls back to the
    // black cube.
    m_OwnTextureValid = false;
    ReleaseCachedRenderer();
    if (m_SlotIndex != kNoSlot)
    {
        if (ReflectionProbes* probes = GetReflectionProbes())
        {
            PPtr<Texture> shown;
            shown.SetInstanceID(GetTexture());
            // A probe that still holds a slot is switched to the fallback, so the slot doesn't go
            // on using the destroyed texture.
            probes->ForceProbeToUseTexture(*this, shown);
        }
    }
}

ProbeRenderer* ReflectionProbe::GetCachedRenderer()
{
    // Acquired on first use and kept until released. The result stays null without a manager, and
    // the next call tries again.
    if (m_CachedRenderer == nullptr)
    {
        if (ReflectionProbes* probes = GetReflectionProbes())
            m_CachedRenderer = probes->AcquireRenderer(*this);
    }
    return m_CachedRenderer;
}

void ReflectionProbe::ReleaseCachedRenderer()
{
    // The renderer is not deleted but marked free for reuse. The pointer is dropped at once,
    // because another probe may take the renderer next.
    if (m_CachedRenderer != nullptr)
        m_CachedRenderer->free = true;
    m_CachedRenderer = nullptr;
}

template<class TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency");
    transfer.Transfer(m_Importance, "m_Importance");
    transfer.Transfer(m_BoxSize, "m_BoxSize", (TransferMetaFlags)0x200000);
    transfer.Transfer(m_BoxOffset, "m_BoxOffset", (TransferMetaFlags)0x200000);
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    TransferColor(transfer, m_BackGroundColor, "m_BackGroundColor");
    // The mask is stored as a BitField but held as a plain integer, so it passes through a
    // temporary. Copying the bits back is what makes a read take effect.
    BitField mask(m_CullingMask);
    transfer.Transfer(mask, "m_CullingMask");
    m_CullingMask = mask.m_Bits;
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_BlendDistance, "m_BlendDistance");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    // Pads the data after the run of bools, before the texture references.
    transfer.Align();
    transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");

    // Data of version 1 or older holds the intensity in linear terms, so a stored 0.5 becomes
    // about 0.735. This must follow the intensity's transfer above, and version 2 data is not
    // converted again.
    if (transfer.IsVersionSmallerOrEqual(1))
        m_IntensityMultiplier = LinearIntensityToGamma(m_IntensityMultiplier);
}

IMPLEMENT_OBJECT_CLASS(ReflectionProbe, ReflectionProbe)
IMPLEMENT_OBJECT_SERIALIZE(ReflectionProbe)
