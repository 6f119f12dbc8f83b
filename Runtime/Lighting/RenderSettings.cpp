/*
 * Stores a scene's environment lighting, serializes it and passes changes on to whatever depends
 * on them. Most setters store a value and then run the one update that covers it: fog values, the
 * final ambient probe, the default reflection, or the halos and flares of the lights. Loading and
 * scene changes instead go through UpdateGlobalState, and only for the settings in the manager
 * context's slot. Class start-up has to run first, because it interns the shader property names
 * and registers the scene-change hook.
 */
#include "Runtime/Lighting/RenderSettings.h"

#include <cmath>
#include <type_traits>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Settings/KeptManagerLookUp.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr float kAmbientProbeTolerance = 1e-5f;

/// Whether some coefficient of a and b differs by more than the tolerance (NaN differs).
bool ProbesDiffer(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b)
{
    // 27 values are nine coefficients for each of three colour channels. The test is a negated
    // "within tolerance", because a plain "greater than" is false for NaN and would let a NaN
    // probe pass as equal.
    for (int i = 0; i < 27; ++i)
    {
        if (!(std::fabs(a.sh[i] - b.sh[i]) <= kAmbientProbeTolerance))
            return true;
    }
    return false;
}
}

int GetBuiltinSpotCookieInstanceID()
{
    return GetBuiltinResourceManager().GetResourceInstanceID(Texture2D::GetClassIDStatic(), "Soft.psd");
}

// The literals here appear again in Reset, so a new default has to go into both. The spot cookie
// gets its built-in ID in Reset or UpdateGlobalState, not here.
RenderSettings::RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_AmbientSkyColor(0.212f, 0.227f, 0.259f, 1.0f),
      m_AmbientEquatorColor(0.114f, 0.125f, 0.133f, 1.0f), m_AmbientGroundColor(0.047f, 0.043f, 0.035f, 1.0f),
      m_AmbientIntensity(1.0f), m_AmbientMode(kAmbientModeSkybox), m_HaloStrength(0.5f), m_FlareStrength(1.0f),
      m_FlareFadeSpeed(3.0f), m_Fog(false), m_FogMode(kFogModeExp2), m_FogColor(0.5f, 0.5f, 0.5f, 1.0f),
      m_LinearFogStart(0.0f), m_LinearFogEnd(300.0f), m_FogDensity(0.01f), m_ReflectionIntensity(1.0f),
      m_DefaultReflectionMode(kDefaultReflectionModeSkybox), m_DefaultReflectionResolution(128),
      m_ReflectionBounces(1)
{
    // Reset leaves both probes alone, so this is where they get a defined starting value.
    m_AmbientProbe.SetZero();
    m_FinalAmbientProbe.SetZero();
}

// Changes stored fields and calls none of the apply functions itself. Shader state, lights and the
// default reflection follow at the next UpdateGlobalState or matching setter.
void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientModeSkybox;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = kFogModeExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    m_SpotCookie.SetInstanceID(GetBuiltinSpotCookieInstanceID());
    m_HaloTexture.SetInstanceID(0);
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = kDefaultReflectionModeSkybox;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection.SetInstanceID(0);
}

// Brings values into their allowed ranges without applying them. The fog, halo and flare setters
// do not come through here, so a value set by script code stays as given until the next check.
void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::min(std::max(m_FogDensity, 0.0f), 1.0f);
    m_HaloStrength = std::min(std::max(m_HaloStrength, 0.0f), 1.0f);
    if (m_DefaultReflectionResolution <= 1)
        m_DefaultReflectionResolution = 2;
    // Keeps the linear fog range from being empty or reversed by moving the end, never the start:
    // start 10 with end 5 gives end 10.01.
    if (m_LinearFogStart + 0.01f > m_LinearFogEnd)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    if (m_ReflectionBounces <= 0)
        m_ReflectionBounces = 1;
    else if (m_ReflectionBounces > 5)
        m_ReflectionBounces = 5;
}

// The field names and their order make up the stored layout. The final ambient probe is left out
// because UpdateFinalAmbientProbe rebuilds it from the other fields.
template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Goes together with the version tests in TransferDeprecated, which convert data of version 5
    // and below. A change in a field's meaning needs a higher number here and a new step there.
    transfer.SetVersion(6);
    const TransferMetaFlags kEditable = (TransferMetaFlags)0x800;
    transfer.Transfer(m_Fog, "m_Fog", kEditable);
    // The bool takes a single byte, so the stream is padded before the wider values that follow.
    transfer.Align();
    TransferColor(transfer, m_FogColor, "m_FogColor", kEditable);
    transfer.Transfer(m_FogMode, "m_FogMode", kEditable);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kEditable);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kEditable);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kEditable);
    TransferColor(transfer, m_AmbientSkyColor, "m_AmbientSkyColor");
    TransferColor(transfer, m_AmbientEquatorColor, "m_AmbientEquatorColor");
    TransferColor(transfer, m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kEditable);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection", kEditable);
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", kEditable);
    transfer.Transfer(m_Sun, "m_Sun");
    // TransferDeprecated accepts only a SafeBinaryRead, so the call must not be compiled for other
    // transfer types. It comes last because the conversions work on the values read above.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        TransferDeprecated(transfer);
}

// The steps build on each other and must stay in ascending order: version 1 data passes through
// all three, version 5 data only through the last.
void RenderSettings::TransferDeprecated(SafeBinaryRead& transfer)
{
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Version 1 data has a single ambient colour. It is copied to all three fields and the
        // mode becomes flat, which the two steps below then see.
        TransferColor(transfer, m_AmbientSkyColor, "m_AmbientLight");
        m_AmbientEquatorColor = m_AmbientSkyColor;
        m_AmbientGroundColor = m_AmbientSkyColor;
        m_AmbientMode = kAmbientModeFlat;
    }
    // Up to version 4 the flat colour is taken from the equator field, while the current code
    // reads it from the sky field. After the version 1 step both are equal and this changes
    // nothing.
    if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientModeFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        // The ambient intensity is converted only in linear colour space and outside trilight
        // mode; the reflection intensity below is converted regardless of either.
        if (m_AmbientMode != kAmbientModeTrilight && GetActiveColorSpace() == kLinearColorSpace)
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
}

// The names on the right of the two conversions are the ones the reading code asks for:
// m_AmbientLight in TransferDeprecated and m_AmbientIntensity in Transfer.
void RenderSettings::InitializeClass()
{
    InitializePropertyNames();
    RegisterAllowNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterAllowNameConversion("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    LightManager::InitializeClass();
    ReflectionProbes::InitializeClass();
    GlobalCallbacks::Get().didChangeActiveScene.Register(&RenderSettings::DidChangeActiveScene);
}

void RenderSettings::PostInitializeClass()
{
    builtintex::GenerateBuiltinTextures();
}

// The hook goes first, so that no scene change can reach UpdateGlobalState, which uses both
// managers, while they are being taken down.
void RenderSettings::CleanupClass()
{
    GlobalCallbacks::Get().didChangeActiveScene.Unregister(&RenderSettings::DidChangeActiveScene);
    LightManager::CleanupClass();
    ReflectionProbes::CleanupClass();
}

// Several scenes can be loaded at once, each with its own settings. Without the slot test, loading
// an additional scene would overwrite the active scene's shader state.
void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode == kDefaultAwakeFromLoad && GetManagerPtrFromContext(ManagerContext::kRenderSettings) == this)
        UpdateGlobalState();
}

// The scene arguments are ignored. The result depends on the slot already holding the new scene's
// settings when the event is raised.
void RenderSettings::DidChangeActiveScene(OrvelScene*, OrvelScene*)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->UpdateGlobalState();
}

// Getters with logic.

Light* RenderSettings::GetSun() const
{
    if (Light* sun = ResolveChecked(m_Sun))
        return sun;
    return FindBrightestDirectionalLight(false);
}

Texture2D* RenderSettings::GetDefaultSpotCookie() const
{
    return ResolveChecked(m_SpotCookie);
}

Texture* RenderSettings::GetCustomReflection() const
{
    // static_cast does no run-time check, so the stored ID has to belong to a texture, as the
    // parameter type of SetCustomReflection asks.
    return static_cast<Texture*>(m_CustomReflection.Resolve());
}

Texture* RenderSettings::GetGeneratedSkyboxReflection() const
{
    return static_cast<Texture*>(m_GeneratedSkyboxReflection.Resolve());
}

// Tests the object, not the ID: a non-zero ID whose object cannot be found counts as having no
// skybox.
bool RenderSettings::SkyboxResolves() const
{
    return m_SkyboxMaterial.Resolve() != nullptr;
}

// Setters.

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFogParams();
}

void RenderSettings::SetUseFogNoDirty(bool fog)
{
    SetUseFog(fog);
}

void RenderSettings::SetFogMode(FogMode mode)
{
    m_FogMode = mode;
    ApplyFogParams();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFogParams();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFogParams();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFogParams();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFogParams();
}

// Rebuilds only the final probe, as the other ambient setters do. The ambient built-in vectors
// follow at the next SetupAmbient.
void RenderSettings::SetAmbientSkyColor(const ColorRGBAf& color)
{
    m_AmbientSkyColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientEquatorColor(const ColorRGBAf& color)
{
    m_AmbientEquatorColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientGroundColor(const ColorRGBAf& color)
{
    m_AmbientGroundColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientLightOld(const ColorRGBAf& color)
{
    m_AmbientGroundColor = color;
    m_AmbientEquatorColor = color;
    m_AmbientSkyColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientMode(AmbientMode mode)
{
    m_AmbientMode = mode;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientIntensity(float intensity)
{
    m_AmbientIntensity = intensity;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientProbe(const SphericalHarmonicsL2& probe)
{
    // Compares with the last stored probe, so small steps add up instead of being lost. With a
    // coefficient rising by 0.000004 per call, two calls are skipped and the third, at 0.000012,
    // is stored.
    if (!ProbesDiffer(probe, m_AmbientProbe))
        return;
    m_AmbientProbe = probe;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetSkyboxMaterial(Object* material)
{
    m_SkyboxMaterial.SetInstanceID(material != nullptr ? material->GetInstanceID() : 0);
    // A material that resolves keeps the current generated reflection, which stays in use until
    // SetGeneratedSkyboxReflection replaces it.
    if (SkyboxResolves())
        return;
    if (m_GeneratedSkyboxReflection.Resolve() != nullptr)
        m_GeneratedSkyboxReflection.SetInstanceID(0);
    UpdateDefaultReflection();
}

void RenderSettings::SetDefaultReflectionMode(DefaultReflectionMode mode)
{
    m_DefaultReflectionMode = mode;
    UpdateDefaultReflection();
}

void RenderSettings::SetCustomReflection(Texture* cubemap)
{
    m_CustomReflection.SetInstanceID(cubemap != nullptr ? cubemap->GetInstanceID() : 0);
    UpdateDefaultReflection();
}

void RenderSettings::SetGeneratedSkyboxReflection(Texture* cubemap)
{
    m_GeneratedSkyboxReflection.SetInstanceID(cubemap != nullptr ? cubemap->GetInstanceID() : 0);
    UpdateDefaultReflection();
}

void RenderSettings::SetReflectionIntensity(float intensity)
{
    if (intensity == m_ReflectionIntensity)
        return;
    m_ReflectionIntensity = intensity;
    UpdateDefaultReflection();
}

// A request for 9 bounces ends as 5, and 0 ends as 1. The check covers the other fields too, so it
// may also adjust the fog and halo values.
void RenderSettings::SetReflectionBounces(int bounces)
{
    m_ReflectionBounces = bounces;
    CheckConsistency();
}

void RenderSettings::SetDefaultReflectionResolution(int resolution)
{
    m_DefaultReflectionResolution = resolution;
    CheckConsistency();
}

void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    ApplyLightChanges(kLightsUpdateHalos);
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    ApplyLightChanges(kLightsUpdateFlares);
}

void RenderSettings::SetFlareFadeSpeed(float speed)
{
    m_FlareFadeSpeed = speed;
    ApplyLightChanges(kLightsUpdateFlares);
}

// Unknown values are turned away first, because the tests in the loop are negative: anything that
// is not "flares" sets up halos, and anything that is not "halos" sets up flares.
void RenderSettings::ApplyLightChanges(LightsUpdateType type)
{
    LightManager* lights = GetLightManagerPtr();
    if (lights == nullptr || (type != kLightsUpdateAll && type != kLightsUpdateHalos && type != kLightsUpdateFlares))
        return;
    lights->ForEachLight([type](Light& light) {
        if (type != kLightsUpdateFlares)
            light.SetupHalo();
        if (type != kLightsUpdateHalos)
            light.SetupFlare();
    });
}

// Clears the reference only. The probe manager is not told here, so it keeps its default texture
// until UpdateDefaultReflection runs.
void RenderSettings::CleanupGeneratedSkyboxReflection(const char*)
{
    if (m_GeneratedSkyboxReflection.Resolve() != nullptr)
        m_GeneratedSkyboxReflection.SetInstanceID(0);
}

// Any mode other than skybox selects the custom texture. The chosen texture may be null and is
// handed on as it is.
void RenderSettings::UpdateDefaultReflection()
{
    ReflectionProbes* probes = GetReflectionProbes();
    if (probes == nullptr)
        return;
    Texture* texture = m_DefaultReflectionMode != kDefaultReflectionModeSkybox ? GetCustomReflection()
                                                                              : GetGeneratedSkyboxReflection();
    probes->SetDefaultTexture(texture, m_ReflectionIntensity);
}

namespace
{
// Asked for several times a frame (the GI update's inputs, the lights, the
// flares): the kept look-up answers with a compare while the slot holds the
// settings it found last.
KeptManagerLookUp<RenderSettings, ManagerContext::kRenderSettings> gRenderSettingsLookUp;
}

// The look-up remembers the settings it found last, so it must drop this object before the memory
// goes away.
RenderSettings::~RenderSettings()
{
    gRenderSettingsLookUp.Forget(this);
}

RenderSettings* GetRenderSettingsPtr()
{
    return gRenderSettingsLookUp.Get();
}

// Requires that settings exist, since the pointer is dereferenced without a test. Code that can
// run without them uses GetRenderSettingsPtr and checks for null.
RenderSettings& GetRenderSettings()
{
    return *GetRenderSettingsPtr();
}

IMPLEMENT_OBJECT_CLASS(RenderSettings, RenderSettings)
IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)
