/*
 * Keeps a scene's lightmap references, global-illumination settings and light probe reference, and
 * derives from them what rendering reads. The serialized m_Lightmaps is the source and
 * m_LightmapTextures is its resolved form, so loading, SetLightmaps and ClearLightmaps all end in
 * Rebuild to keep the two in step. Realtime lightmap records are separate and are set directly.
 * Probe queries resolve the LightProbes reference on each call and pass on the indirect output
 * scale from the GI settings.
 */
#include "Runtime/Lighting/LightmapSettings.h"

#include <type_traits>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Lighting/EnlightenSceneMappingTransfer.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
/// The lightmap texture a reference names, or null when it is null, cannot be loaded or is no 2D texture.
Texture2D* ResolveLightmap(const PPtr<Texture2D>& reference)
{
    return reference;
}
}

// ---------------------------------------------------------------------------
// LightmapData and GISettings

template<class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
}

void GISettings::Reset()
{
    m_BounceScale = 1.0f;
    m_IndirectOutputScale = 1.0f;
    m_AlbedoBoost = 1.0f;
    m_TemporalCoherenceThreshold = 1.0f;
    m_EnvironmentLightingMode = 0;
    m_EnableBakedLightmaps = true;
    m_EnableRealtimeLightmaps = true;
}

template<class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    // This version belongs to the GISettings node alone and is counted apart from the 6 that
    // LightmapSettings sets for itself.
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    // The two bools above leave the stream off its alignment; readers and writers must pad at the
    // same place or the fields that follow shift.
    transfer.Align();
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The old flag said whether the environment lighting is dynamic (mode 0) or static (1).
            bool dynamicEnvironment = true;
            // The default of true stands when the field is absent, which gives mode 0.
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
        }
    }
}

// ---------------------------------------------------------------------------
// LightmapSettings

LightmapSettings::LightmapSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_LightmapTextures(kMemGI), m_DynamicGILightmapTextures(kMemGI), m_Lightmaps(kMemGI),
      m_LightmapSceneRanges(kMemGI), m_GIWorkflowMode(kGIWorkflowIterative), m_LightmapsMode(1),
      m_RuntimeCPUUsage(25)
{
}

LightmapSettings::~LightmapSettings()
{
    // The look-up must not answer with these settings' address once another object may take it.
    LightmapSettingsDetail::gLookUp.Forget(this);
}

// Texture IDs are not serialized, so they are derived here from the references that were just
// loaded.
void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Rebuild();
}

void LightmapSettings::CheckConsistency()
{
    Super::CheckConsistency();
}

// The lightmaps, the probe reference and the workflow mode are not reset here.
void LightmapSettings::Reset()
{
    Super::Reset();
    m_LightmapsMode = 1;
    m_RuntimeCPUUsage = 25;
    m_GISettings.Reset();
}

// Turns the legacy workflow into the iterative one with baked lightmaps on and realtime ones off.
// The mode is no longer legacy afterwards, so a second unforced call changes nothing and later
// edits to the two flags survive.
void LightmapSettings::ApplyLegacyWorkflow(bool force)
{
    if (!force && m_GIWorkflowMode != kGIWorkflowLegacy)
        return;
    m_GIWorkflowMode = kGIWorkflowIterative;
    m_GISettings.m_EnableBakedLightmaps = true;
    m_GISettings.m_EnableRealtimeLightmaps = false;
}

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Old files had no directional lightmap mode to speak of.
        if (transfer.IsVersionSmallerOrEqual(3))
            m_LightmapsMode = 1;
        // Must follow the transfer of m_GISettings, whose stored flags would otherwise overwrite
        // the ones set here. A version 1 file is forced through the conversion; a version 3 file
        // gets only the lightmap mode above, unless its workflow is legacy.
        ApplyLegacyWorkflow(transfer.IsVersionSmallerOrEqual(1));
    }
    else
    {
        ApplyLegacyWorkflow(false);
    }
}

// Replaces only the derived IDs. m_Lightmaps stays as it is, so the next Rebuild overwrites what
// is set here.
void LightmapSettings::SetLightmapTextures(const LightmapTextureIDPair* pairs, size_t count)
{
    m_LightmapTextures.assign(pairs, pairs + count);
}

// The old storage is freed before the copy, so records must not point into this array. A count of
// 0 just empties it, and records may then be null.
void LightmapSettings::SetDynamicGILightmapTextures(const RealtimeLightmapIDData* records, size_t count)
{
    m_DynamicGILightmapTextures.clear_dealloc();
    if (count == 0)
        return;
    m_DynamicGILightmapTextures.assign(records, records + count);
}

// Pair i always belongs to m_Lightmaps[i]. A texture that does not resolve gets the black ID
// instead of being skipped: with three lightmaps and no indirect texture in the second, there are
// still three pairs and pair 1 has black as its indirect ID.
void LightmapSettings::Rebuild()
{
    m_LightmapTextures.clear_dealloc();
    m_LightmapTextures.resize_initialized(m_Lightmaps.size(), LightmapTextureIDPair());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        m_LightmapTextures[i].lightmap = GetTextureIDOrBlackFallback(ResolveLightmap(m_Lightmaps[i].m_Lightmap));
        m_LightmapTextures[i].indirectLightmap =
            GetTextureIDOrBlackFallback(ResolveLightmap(m_Lightmaps[i].m_IndirectLightmap));
    }
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    // The caller may pass m_Lightmaps itself; the copy is then skipped, but the scene ranges are
    // still dropped and the IDs rebuilt.
    if (&lightmaps != &m_Lightmaps)
        m_Lightmaps = lightmaps;
    m_LightmapSceneRanges.clear_dealloc();
    Rebuild();
}

void LightmapSettings::ClearLightmaps()
{
    m_Lightmaps.clear_dealloc();
    m_LightmapSceneRanges.clear_dealloc();
    Rebuild();
    // These records do not come from m_Lightmaps, so Rebuild leaves them alone and they need their
    // own clearing.
    SetDynamicGILightmapTextures(nullptr, 0);
}

// The first lightmap decides for all of them, so they are expected to share one encoding. Its
// stored colour space counts only when rendering in linear space; otherwise 0 is passed.
Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    Texture2D* first = m_Lightmaps.empty() ? nullptr : ResolveLightmap(m_Lightmaps[0].m_Lightmap);
    if (first == nullptr)
        return GetTextureDecodeValues(0, 0);
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? (int)first->GetStoredColorSpace() : 0;
    return GetTextureDecodeValues((int)first->GetUsageMode(), colorSpace);
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues() const
{
    // 0.45454547 is 1/2.2, the usual approximation of linear to gamma: 0.5 raised to it is about
    // 0.73.
    const float exponent = GetActiveColorSpace() == kGammaColorSpace ? 0.45454547f : 1.0f;
    return Vector4f(5.0f, exponent, 0.0f, 0.0f);
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes;
}

void LightmapSettings::SetLightProbes(LightProbes* probes)
{
    m_LightProbes.SetInstanceID(probes != nullptr ? probes->GetInstanceID() : 0);
}

// Judged by the probe count, not the coefficients: probes whose lighting is still all zero count
// as baked.
bool LightmapSettings::AreLightProbesBaked() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetNumProbes() > 0;
}

// Can be false while AreLightProbesBaked is true, since probes may be present without any cells to
// interpolate in.
bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetNumTetrahedra() > 0;
}

// tetIndex is a hint going in and the found cell coming out, so a caller can feed it back for a
// nearby position. Without probes the result is black and the hint becomes -1.
void LightmapSettings::GetInterpolatedLightProbe(const Vector3f& position, int& tetIndex,
                                                 SphericalHarmonicsL2& out) const
{
    const LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
    {
        out.SetZero();
        tetIndex = -1;
        return;
    }
    Vector4f weights;
    float t = 0.0f;
    probes->GetInterpolatedLightProbe(position, m_GISettings.m_IndirectOutputScale, tetIndex, weights, t, out);
}

// Without probes this returns false and leaves out untouched.
bool LightmapSettings::GetNonInterpolatedLightProbe(int probeIndex, SphericalHarmonicsL2& out) const
{
    const LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return false;
    return probes->GetCombinedProbe((unsigned int)probeIndex, m_GISettings.m_IndirectOutputScale, out);
}

// ---------------------------------------------------------------------------
// Free functions

namespace
{
// Unresolved references are skipped, so action never sees null. When both references name the same
// texture, action runs on it twice.
template<class Action>
void ForEachLightmapTexture(LightmapData& data, Action action)
{
    if (Texture2D* texture = ResolveLightmap(data.m_Lightmap))
        action(*texture);
    if (Texture2D* texture = ResolveLightmap(data.m_IndirectLightmap))
        action(*texture);
}
}

void RetainLightmaps(LightmapData& data)
{
    ForEachLightmapTexture(data, [](Texture2D& texture) { texture.Retain(); });
}

// Resolves the references afresh, so data must still name the textures it named at RetainLightmaps
// for the counts to balance.
void ReleaseLightmaps(LightmapData& data)
{
    ForEachLightmapTexture(data, [](Texture2D& texture) { texture.Release(); });
}

TextureID GetTextureIDOrBlackFallback(Texture2D* texture)
{
    return texture != nullptr ? texture->GetTextureID() : builtintex::GetBlackTextureID();
}

KeptManagerLookUp<LightmapSettings, ManagerContext::kLightmapSettings> LightmapSettingsDetail::gLookUp;

// The reference points into the current LightmapSettings object and must not be kept beyond that
// object's life.
GISettings& GetGISettings()
{
    return GetLightmapSettings().GetGISettings();
}

// The scene callbacks come and go with the run time.
static RegisterRuntimeInitializeAndCleanup s_LightmapSettingsSceneCallbacks(
    &StaticRegisterSceneLoadedCallback_LightmapSettings, &StaticUnregisterSceneLoadedCallback_LightmapSettings, 0);

IMPLEMENT_OBJECT_CLASS(LightmapSettings, LightmapSettings)
IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)
