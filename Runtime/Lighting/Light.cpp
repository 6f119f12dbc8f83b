/*
 * Holds a light's parameters in a reference-counted block, derives render values from them, and
 * mirrors the light into the light, halo and flare managers. A setter first makes the block
 * private to the light, then stores the value; where derived values depend on it, Precalc
 * recomputes them and refreshes the halo and flare records. World matrices come from the transform
 * on registration, on transform messages and on some awakes, and must be in place before the steps
 * that read positions. A halo handle of 0 and a flare handle of -1 mean that no record exists.
 */
#include "Runtime/Lighting/Light.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/BitFieldTransfer.h"
#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Lighting/LightAnimationBinding.h"
#include "Runtime/Lighting/HaloManager.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/Lighting/ObjectReference.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Counts constructions minus destructions. Relaxed ordering is enough, since no other data is
// published through the counter.
std::atomic<int> s_LiveSharedLightData{0};

/// The class of cubemaps, the only cookie kind a point light takes.
constexpr int kCubemapClassID = 89;
/// Halo and flare values used while no render settings exist (those of a reset instance).
constexpr float kDefaultHaloStrength = 0.5f;
constexpr float kDefaultFlareStrength = 1.0f;
constexpr float kDefaultFlareFadeSpeed = 3.0f;

ColorRGBAf Scaled(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}

// Alpha is passed through unchanged; only the three colour channels are converted.
ColorRGBAf GammaToLinearRGB(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// Clamps to 0..1, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
// 255.5, cut to 255. Without the clamp, a colour scaled by an intensity above 1 would not fit in
// the byte.
uint8_t ChannelToByte(float c)
{
    c = std::min(std::max(c, 0.0f), 1.0f);
    return (uint8_t)(int)(c * 255.0f + 0.5f);
}
}

// ShadowSettings

void ShadowSettings::Reset()
{
    m_Type = kShadowNone;
    m_Resolution = -1;
    m_Strength = 1.0f;
    m_Bias = 0.05f;
    m_NormalBias = 0.4f;
    m_NearPlane = 0.2f;
}

template<class TransferFunction>
void ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type", (TransferMetaFlags)0x800);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_NormalBias, "m_NormalBias");
    transfer.Transfer(m_NearPlane, "m_NearPlane");
}

// SharedLightData

SharedLightData::SharedLightData()
    : ThreadSharedObject(kMemVertexData), m_LightInstanceID(0), m_ActuallyLightmapped(false), m_RenderEvents(4)
{
    // Reset gives the parameters their values; they start there too rather than undefined.
    m_Shadows.Reset();
    Reset();
    s_LiveSharedLightData.fetch_add(1, std::memory_order_relaxed);
}

// The base is constructed afresh rather than copied, so the copy has its own reference count. The
// members are listed by hand: a field added to the class must be added here too, or it is lost
// whenever a shared light is written.
SharedLightData::SharedLightData(const SharedLightData& other)
    : ThreadSharedObject(kMemVertexData), m_LightInstanceID(other.m_LightInstanceID), m_Color(other.m_Color),
      m_CullingMask(other.m_CullingMask), m_Type(other.m_Type), m_Intensity(other.m_Intensity),
      m_Range(other.m_Range), m_SpotAngle(other.m_SpotAngle), m_CookieSize(other.m_CookieSize),
      m_CotanHalfSpotAngle(other.m_CotanHalfSpotAngle), m_InvCosHalfSpotAngle(other.m_InvCosHalfSpotAngle),
      m_RenderMode(other.m_RenderMode), m_Lightmapping(other.m_Lightmapping), m_HasCookie(other.m_HasCookie),
      m_DrawHalo(other.m_DrawHalo), m_ActuallyLightmapped(other.m_ActuallyLightmapped), m_Flare(other.m_Flare),
      m_Cookie(other.m_Cookie), m_Shadows(other.m_Shadows), m_VertexLight(other.m_VertexLight),
      m_LinearFinalColor(other.m_LinearFinalColor), m_RenderEvents(other.m_RenderEvents),
      m_WorldMatrix(other.m_WorldMatrix),
      m_WorldToLocalMatrix(other.m_WorldToLocalMatrix)
{
    s_LiveSharedLightData.fetch_add(1, std::memory_order_relaxed);
}

SharedLightData::~SharedLightData()
{
    s_LiveSharedLightData.fetch_sub(1, std::memory_order_relaxed);
}

int SharedLightData::GetLiveCountForTests()
{
    return s_LiveSharedLightData.load(std::memory_order_relaxed);
}

// Leaves the instance ID, cookie, flare, lightmapped flag, vertex light and matrices as they are.
void SharedLightData::Reset()
{
    m_Shadows.Reset();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_CullingMask = 0xFFFFFFFFu;
    m_Type = kLightPoint;
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    // The cotangent and inverse cosine of 15 degrees, half of the 30-degree spot angle above; the
    // two must change together with that angle.
    m_CotanHalfSpotAngle = 3.7320507f;
    m_InvCosHalfSpotAngle = 1.0352762f;
    m_RenderMode = kLightRenderModeAuto;
    m_Lightmapping = kLightmappingBaked;
    m_HasCookie = false;
    m_DrawHalo = false;
    m_LinearFinalColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

Texture* SharedLightData::GetCookie() const
{
    return ResolveChecked(m_Cookie);
}

void SharedLightData::CheckConsistency()
{
    if (Texture* cookie = GetCookie())
    {
        const bool isCubemap = cookie->IsDerivedFrom(kCubemapClassID);
        // A point light needs a cubemap and the other types must not have one, so a mismatch in
        // either direction drops the cookie.
        if ((m_Type == kLightPoint) != isCubemap)
        {
            m_Cookie = PPtr<Texture>();
        }
        else if (m_Type == kLightSpot && cookie->GetDataHeight() != cookie->GetDataWidth())
        {
            DebugStringToFile("Spotlight cookies must be square (width and height must be equal)", 0, __FILE__,
                              __LINE__, 1, m_LightInstanceID);
            m_Cookie = PPtr<Texture>();
        }
    }

    m_Type = std::min(std::max(m_Type, (int32_t)kLightSpot), (int32_t)kLightArea);

    // Accepts exactly one set bit, among the lowest three. 4 passes, since 4 & 3 is 0; 3 fails,
    // since 3 & 2 is 2; 8 fails, since 8 & 7 is 0. Failing values become baked.
    const uint32_t bits = (uint32_t)m_Lightmapping;
    if ((bits & 7u) == 0 || (bits & (bits - 1)) != 0)
        m_Lightmapping = kLightmappingBaked;

    m_Range = std::max(0.0f, m_Range);
    // Keeps half the angle between 0.5 and 89.5 degrees, so neither the sine nor the cosine that
    // UpdateSpotAngleValues divides by reaches zero.
    m_SpotAngle = std::min(std::max(m_SpotAngle, 1.0f), 179.0f);
    m_CookieSize = std::max(0.0f, m_CookieSize);

    m_Shadows.m_Bias = std::min(std::max(m_Shadows.m_Bias, 0.0f), 10.0f);
    m_Shadows.m_NormalBias = std::min(std::max(m_Shadows.m_NormalBias, 0.0f), 3.0f);
    m_Shadows.m_NearPlane = std::min(std::max(m_Shadows.m_NearPlane, 0.1f), 10.0f);
}

// Reads the stored parameters and the world matrix, so both must be current before the call.
// Nothing here changes a parameter, and running it again gives the same result.
void SharedLightData::Precalc()
{
    m_HasCookie = GetCookie() != nullptr;
    // Intensity is multiplied in before the gamma conversion, so doubling it does not simply
    // double the linear colour. This value is linear in either colour space, unlike the colour in
    // the vertex light record.
    m_LinearFinalColor = GammaToLinearRGB(Scaled(m_Color, m_Intensity));
    UpdateSpotAngleValues();
    CalculateVertexLightData(*this, m_VertexLight);
}

void SharedLightData::UpdateTransform(const Transform& transform)
{
    transform.GetLocalToWorldMatrixNoScale(m_WorldMatrix);
    transform.GetWorldToLocalMatrixNoScale(m_WorldToLocalMatrix);
}

void SharedLightData::UpdateSpotAngleValues()
{
    // Half the angle in radians: 30 degrees gives about 0.2618, hence a cotangent of about 3.732
    // and an inverse cosine of about 1.035.
    const float h = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.1415927f;
    const float c = std::cos(h);
    m_CotanHalfSpotAngle = c / std::sin(h);
    m_InvCosHalfSpotAngle = 1.0f / c;
}

int SharedLightData::GetFinalShadowResolution() const
{
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    // Without quality settings the result is still -1, which callers have to expect.
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowResolution : m_Shadows.m_Resolution;
}

// Colour, range and type are written for every light; the remaining fields depend on the type. The
// colour is converted to linear only when the active colour space is linear.
void CalculateVertexLightData(const SharedLightData& data, GfxVertexLight& record)
{
    ColorRGBAf color = Scaled(data.m_Color, data.m_Intensity);
    if (GetActiveColorSpace() == kLinearColorSpace)
        color = GammaToLinearRGB(color);
    record.color = color;
    record.range = data.m_Range;
    record.type = (LightType)data.m_Type;

    // The third column of the world matrix is the light's forward (+z) axis.
    const Vector3f forward = data.m_WorldMatrix.GetColumn3(2);
    const Vector3f position = data.m_WorldMatrix.GetPosition();
    switch (data.m_Type)
    {
    case kLightSpot:
        record.position = Vector4f(position, 1.0f);
        record.spotDirection = Vector4f(forward, 0.0f);
        // Scales the quadratic term to the range: range 10 gives 25 / 100 = 0.25, so at distance
        // 10 the term 0.25 * 100 is 25. For any positive range it reaches 25 at the range's end.
        record.quadAtten = 25.0f / (data.m_Range * data.m_Range);
        record.spotAngle = data.m_SpotAngle;
        break;
    case kLightDirectional:
        // Here position holds the forward axis with w = 0, which marks a direction; the point and
        // spot cases use w = 1 for a real position.
        record.position = Vector4f(forward, 0.0f);
        record.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        record.quadAtten = 0.0f;
        // An angle of -1 is stored for the types that have no cone.
        record.spotAngle = -1.0f;
        break;
    case kLightPoint:
        record.position = Vector4f(position, 1.0f);
        record.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        record.quadAtten = 25.0f / (data.m_Range * data.m_Range);
        record.spotAngle = -1.0f;
        break;
    // An area light is a known type, so nothing is logged, but position, direction, attenuation
    // and angle keep their former values.
    case kLightArea:
        break;
    default:
        DebugStringToFile("Unsupported light type", 0, __FILE__, __LINE__, 1, data.m_LightInstanceID);
        break;
    }
}

// Light

namespace
{
void LightTransformChanged(void* receiver, int, MessageData&)
{
    static_cast<Light*>(static_cast<Object*>(receiver))->TransformChanged();
}
}

// The light starts as the only holder of new data. The two "no record" values differ because halo
// handles start at 1, while the flare side uses -1.
Light::Light(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_LightData(ORVEL_NEW_ALIGNED(SharedLightData, kMemVertexData, 16)()),
      m_BounceIntensity(1.0f), m_HaloHandle(0), m_FlareHandle(-1)
{
}

Light::~Light()
{
    // MainThreadCleanup releases the data; an object destroyed without it must not leak it.
    if (m_LightData != nullptr)
        m_LightData->Release();
}

// The node must be the m_ListNode of a Light. The offset is subtracted without a test, so null
// does not come back as null.
Light* Light::FromListNode(ListNode* node)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // The node sits at a fixed place inside every Light (single inheritance, no virtual bases).
    return reinterpret_cast<Light*>(reinterpret_cast<char*>(node) - offsetof(Light, m_ListNode));
#pragma GCC diagnostic pop
}

void Light::InitializeClass()
{
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_Light::kClassID, kTransformChanged, &LightTransformChanged,
                                              0);
    RegisterAllowNameConversion("Light", "m_IndirectIntensity", "m_BounceIntensity");
    InitializeLightAnimationBindingInterface();
}

void Light::CleanupClass()
{
    CleanupLightAnimationBindingInterface();
}

// Copy on write: with the light and one snapshot holding the data the count is 2, so the light
// moves to a copy with count 1 and the snapshot keeps the old block. References taken from
// GetLightData before the call may then point at the old block, so fetch them afterwards. The data
// pointer must not be null.
void Light::UnshareLightData() const
{
    if (m_LightData->GetRefCount() == 1)
        return;
    // Copied before the release, since another holder could drop the last reference once ours is
    // gone.
    SharedLightData* copy = ORVEL_NEW_ALIGNED(SharedLightData, kMemVertexData, 16)(*m_LightData);
    m_LightData->Release();
    m_LightData = copy;
}

bool Light::IsActiveAndEnabled() const
{
    return GetEnabled() && IsActive();
}

// The halo and flare steps come last because they read the light data. Both also delete their
// record when the light no longer qualifies, so this is valid on an inactive light.
void Light::Precalc()
{
    UnshareLightData();
    m_LightData->Precalc();
    SetupHalo();
    SetupFlare();
}

void Light::SetType(LightType type)
{
    UnshareLightData();
    m_LightData->m_Type = type;
    Precalc();
}

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareLightData();
    m_LightData->m_Color = color;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    intensity = std::min(std::max(intensity, 0.0f), 8.0f);
    UnshareLightData();
    m_LightData->m_Intensity = intensity;
    Precalc();
}

// No Precalc, because none of the derived values, nor the halo or flare, depends on the shadow
// settings.
void Light::SetShadowType(ShadowType type)
{
    UnshareLightData();
    m_LightData->m_Shadows.m_Type = type;
}

void Light::SetActuallyLightmapped(bool lightmapped)
{
    // Returning on an equal value avoids copying shared data for nothing.
    if (m_LightData->m_ActuallyLightmapped == lightmapped)
        return;
    UnshareLightData();
    m_LightData->m_ActuallyLightmapped = lightmapped;
}

void Light::SetCookie(Texture* cookie)
{
    if (m_LightData->GetCookie() == cookie)
        return;
    UnshareLightData();
    m_LightData->m_Cookie = PPtr<Texture>(cookie);
    // May drop the cookie just stored, for example a 2D texture on a point light. It runs before
    // Precalc so that m_HasCookie reflects the outcome.
    m_LightData->CheckConsistency();
    Precalc();
}

void Light::SetFlare(Object* flare)
{
    // Compares the resolved objects, so setting null also returns here when the stored reference
    // does not resolve.
    if (m_LightData->m_Flare.Resolve() == flare)
        return;
    UnshareLightData();
    m_LightData->m_Flare.SetInstanceID(flare != nullptr ? flare->GetInstanceID() : 0);
    // An inactive light only stores the reference; AddToManager creates the record later. On an
    // active light a null flare makes SetupFlare delete the record.
    if (IsActiveAndEnabled())
        SetupFlare();
}

void Light::Reset()
{
    Super::Reset();
    UnshareLightData();
    m_LightData->Reset();
    m_BounceIntensity = 1.0f;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    UnshareLightData();
    m_LightData->CheckConsistency();
}

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UnshareLightData();
    // Kept in the data so that messages logged from there can name the light.
    m_LightData->m_LightInstanceID = GetInstanceID();
    // After a load from disk, or while inactive, the matrices are left alone; AddToManager takes
    // the transform when the light is registered.
    if ((mode & kDidLoadFromDisk) == 0 && IsActiveAndEnabled())
    {
        if (Transform* transform = GetGameObject().QueryComponentTransform())
            m_LightData->UpdateTransform(*transform);
    }
    Precalc();
}

void Light::AddToManager()
{
    UnshareLightData();
    if (GetGameObjectPtr() != nullptr)
    {
        // The matrices must be current before SetupHalo and SetupFlare below, which take their
        // positions from them.
        if (Transform* transform = GetGameObject().QueryComponentTransform())
            m_LightData->UpdateTransform(*transform);
    }
    if (LightManager* manager = GetLightManagerPtr())
        manager->AddLight(this);
    SetupHalo();
    SetupFlare();
}

// Each part is guarded by its own membership test and resets its handle, so a second call finds
// nothing to remove.
void Light::RemoveFromManager()
{
    if (IsListed())
    {
        if (LightManager* manager = GetLightManagerPtr())
            manager->RemoveLight(this);
    }
    if (m_HaloHandle != 0)
    {
        if (HaloManager* halos = GetHaloManager())
            halos->DeleteHalo(m_HaloHandle, this);
        // Cleared even without a halo manager; a stale handle would make SetupHalo update a record
        // that no longer exists instead of adding one.
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        GetFlareManager().DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::TransformChanged()
{
    // Moves made while unregistered are skipped, because AddToManager reads the transform afresh.
    if (!IsAddedToManager())
        return;
    UnshareLightData();
    if (Transform* transform = GetGameObject().QueryComponentTransform())
        m_LightData->UpdateTransform(*transform);
    Precalc();
}

void Light::MainThreadCleanup()
{
    if (m_LightData != nullptr)
    {
        m_LightData->MainThreadCleanup();
        m_LightData->Release();
        // Cleared so that the destructor does not release the same reference twice.
        m_LightData = nullptr;
    }
    Super::MainThreadCleanup();
}

void Light::SetupHalo()
{
    HaloManager* halos = GetHaloManager();
    if (m_LightData->m_DrawHalo && IsActiveAndEnabled() && halos != nullptr)
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        const float strength = settings != nullptr ? settings->GetHaloStrength() : kDefaultHaloStrength;
        if (m_HaloHandle == 0)
        {
            // A handle of 0 would still mean "no record", so the method stops and the next call
            // tries again.
            m_HaloHandle = halos->AddHalo();
            if (m_HaloHandle == 0)
                return;
        }
        const SharedLightData& data = *m_LightData;
        // Strength dims the colour after conversion to gamma space, but scales the size directly:
        // strength 0.5 and range 10 give a halo size of 5. Alpha is scaled along with the colour.
        const ColorRGBAf c = Scaled(Scaled(data.m_Color, data.m_Intensity), LinearToGammaSpace(strength));
        const ColorRGBA32 packed(ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a));
        halos->UpdateHalo(m_HaloHandle, data.m_WorldMatrix.GetPosition(), packed, strength * data.m_Range,
                          1u << (GetGameObject().GetLayer() & 31), this);
    }
    else if (m_HaloHandle != 0)
    {
        if (halos != nullptr)
            halos->DeleteHalo(m_HaloHandle, this);
        // Also reached when the manager is gone; then there is no record to delete and only the
        // handle is forgotten.
        m_HaloHandle = 0;
    }
}

void Light::SetupFlare()
{
    Object* flare = m_LightData->m_Flare.Resolve();
    if (flare != nullptr && IsActiveAndEnabled())
    {
        const SharedLightData& data = *m_LightData;
        const bool directional = data.m_Type == kLightDirectional;
        // A directional light passes its forward axis instead of a point; the directional flag
        // tells the flare manager how to read it.
        const Vector3f position = directional ? data.m_WorldMatrix.GetColumn3(2) : data.m_WorldMatrix.GetPosition();
        FlareManager& flares = GetFlareManager();
        if (m_FlareHandle == -1)
            m_FlareHandle = flares.AddFlare();
        const RenderSettings* settings = GetRenderSettingsPtr();
        // Strength and fade speed come from the render settings, not from the light. The last
        // argument is a fixed ignore mask with bits 1 and 2 set, the same value a lens flare
        // component starts with.
        flares.UpdateFlare(m_FlareHandle, flare, position, directional,
                           settings != nullptr ? settings->GetFlareStrength() : kDefaultFlareStrength,
                           Scaled(data.m_Color, data.m_Intensity),
                           settings != nullptr ? settings->GetFlareFadeSpeed() : kDefaultFlareFadeSpeed,
                           1u << (GetGameObject().GetLayer() & 31), 6u);
    }
    else if (m_FlareHandle != -1)
    {
        GetFlareManager().DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    // Reading overwrites the fields, and a reference remap does so when it reads back, so both
    // need private data. This must precede the data reference taken below, since unsharing may
    // replace the block.
    if constexpr (TransferFunction::IsReading())
    {
        UnshareLightData();
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (transfer.ReadsBack())
            UnshareLightData();
    }
    Super::Transfer(transfer);
    transfer.SetVersion(6);

    SharedLightData& data = *m_LightData;
    transfer.Transfer(data.m_Type, "m_Type", (TransferMetaFlags)0x800);
    TransferColor(transfer, data.m_Color, "m_Color", (TransferMetaFlags)0x800);
    transfer.Transfer(data.m_Intensity, "m_Intensity");
    transfer.Transfer(data.m_Range, "m_Range", (TransferMetaFlags)0x800);
    transfer.Transfer(data.m_SpotAngle, "m_SpotAngle", (TransferMetaFlags)0x800);
    // Version 2 and older carry no cookie size, so it is derived from the spot angle, which must
    // already be transferred: 30 degrees gives 60.
    if (transfer.IsVersionSmallerOrEqual(2))
        data.m_CookieSize = 2.0f * data.m_SpotAngle;
    else
        transfer.Transfer(data.m_CookieSize, "m_CookieSize");
    transfer.Transfer(data.m_Shadows, "m_Shadows");
    transfer.Transfer(data.m_Cookie, "m_Cookie");
    transfer.Transfer(data.m_DrawHalo, "m_DrawHalo", (TransferMetaFlags)0x800);
    transfer.Transfer(data.m_ActuallyLightmapped, "m_ActuallyLightmapped", (TransferMetaFlags)0x800001);
    transfer.Align();
    transfer.Transfer(data.m_Flare, "m_Flare");
    transfer.Transfer(data.m_RenderMode, "m_RenderMode");
    // The mask is stored as a BitField but held as a plain integer, so it goes through a local and
    // is copied back; without the copy a read would be lost.
    BitField mask(data.m_CullingMask);
    transfer.Transfer(mask, "m_CullingMask");
    data.m_CullingMask = mask.m_Bits;
    transfer.Transfer(data.m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");

    if (transfer.IsVersionSmallerOrEqual(5))
    {
        // Brings the intensity of version 5 and older to the current scale: 0.5 becomes 1.0. In
        // linear colour space the doubled value is then converted to gamma, because Precalc
        // applies intensity before converting to linear.
        data.m_Intensity *= 2.0f;
        if (GetActiveColorSpace() == kLinearColorSpace)
            data.m_Intensity = LinearToGammaSpace(data.m_Intensity);
    }
}

IMPLEMENT_OBJECT_CLASS(Light, Light)
IMPLEMENT_OBJECT_SERIALIZE(Light)
