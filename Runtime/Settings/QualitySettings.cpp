/*
 * Keeps the list of quality levels and the index of the active one, and pushes the active level's
 * values to the renderer through gSettingsHooks. A load runs Transfer, which also upgrades older
 * layouts; AwakeFromLoad then clamps the values, takes over the player's saved choice and applies
 * it. Later changes come through SetCurrentIndex, which saves the new index, or through setters
 * that edit the current level without saving it. Texture and detail values are re-applied cheaply,
 * while anti-aliasing and vertical sync need the costlier ApplyExpensiveSettings. The list must
 * not be empty when a level is used, which CheckConsistency ensures.
 */
#include "Runtime/Settings/QualitySettings.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/KeptManagerLookUp.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/SettingsHooks.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

#include <algorithm>
#include <type_traits>

namespace
{
// SetCurrentIndex writes the level index under this key and AwakeFromLoad reads it back. A changed
// key would lose the choices players have already saved.
const char* const kQualityPreference = "OrvelGraphicsQuality";
const int kDefaultLevelCount = 6;
// Besides being display names, these are the field names under which layouts up to version 3
// stored their levels, so changing one would break the reading of such data.
const char* const kDefaultLevelNames[kDefaultLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful",
                                                            "Fantastic"};
/// Every quality field carries this flag in the type tree.
const TransferMetaFlags kQualityFieldFlag = (TransferMetaFlags)0x800;
// The common 0x800 plus one further bit, used for softVegetation alone.
const TransferMetaFlags kSoftVegetationFlags = (TransferMetaFlags)0x801;
// Joined to the common flag on the split node, which gives 0x200800 there; the three floats inside
// carry neither.
const TransferMetaFlags kCascadeSplitNodeFlag = (TransferMetaFlags)0x200000;

/// Three floats "x", "y", "z" without flags of their own.
struct StoredVector3f
{
    Vector3f& value;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
        transfer.Transfer(value.z, "z");
    }
};

// With 6 levels, an index of 9 becomes 5 and -2 becomes 0. The count must be at least 1, since
// count - 1 is taken as a valid index.
int ClampIndex(int index, int count)
{
    return index < 0 ? 0 : std::min(index, count - 1);
}

// Rounds down to a supported sample count of 0, 2, 4 or 8: 1 gives 0, 3 gives 2, 7 gives 4 and 16
// gives 8.
int ClampAntiAliasing(int samples)
{
    if (samples <= 1)
        return 0;
    if (samples <= 3)
        return 2;
    if (samples <= 7)
        return 4;
    return 8;
}

// Limits to 1 to 4 and then rounds 3 down to 2, so 0 gives 1, 3 gives 2 and 9 gives 4. Used for
// both shadow cascades and blend weights.
int ClampOneTwoFour(int value)
{
    value = std::clamp(value, 1, 4);
    return value == 3 ? 2 : value;
}
}

// These values equal the first row of the default table. They also supply the fields that table
// has no column for, such as the cascade splits and the upload limits. Taken as cut points, the
// splits make each slice twice as deep as the one before: 1/3 and 2/3 for two cascades, and 1, 2,
// 4 and 8 fifteenths for four.
QualitySettings::QualitySetting::QualitySetting()
    : name("Fastest")
    , pixelLightCount(0)
    , shadows(0)
    , shadowResolution(0)
    , shadowProjection(1)
    , shadowCascades(1)
    , shadowDistance(15.0f)
    , shadowNearPlaneOffset(2.0f)
    , shadowCascade2Split(1.0f / 3.0f)
    , shadowCascade4Split(1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f)
    , blendWeights(1)
    , textureQuality(1)
    , anisotropicTextures(0)
    , antiAliasing(0)
    , vSyncCount(0)
    , softParticles(false)
    , softVegetation(false)
    , realtimeReflectionProbes(false)
    , billboardsFaceCameraPosition(false)
    , lodBias(0.3f)
    , maximumLODLevel(0)
    , particleRaycastBudget(4)
    , asyncUploadTimeSlice(2)
    , asyncUploadBufferSize(4)
{
}

// The call order is the streamed layout and the names are what the type-tree reader matches, so
// both are fixed by existing data. The four flags stand together before one Align, which is why
// vSyncCount comes after them.
template<class TransferFunction>
void QualitySettings::QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kQualityFieldFlag);
    transfer.Align();
    transfer.Transfer(pixelLightCount, "pixelLightCount", kQualityFieldFlag);
    transfer.Transfer(shadows, "shadows", kQualityFieldFlag);
    transfer.Transfer(shadowResolution, "shadowResolution", kQualityFieldFlag);
    transfer.Transfer(shadowProjection, "shadowProjection", kQualityFieldFlag);
    transfer.Transfer(shadowCascades, "shadowCascades", kQualityFieldFlag);
    transfer.Transfer(shadowDistance, "shadowDistance", kQualityFieldFlag);
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset", kQualityFieldFlag);
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", kQualityFieldFlag);
    // Wraps the vector so that its x, y and z are stored without flags, while a read still writes
    // into shadowCascade4Split.
    StoredVector3f split4{shadowCascade4Split};
    transfer.Transfer(split4, "shadowCascade4Split", kQualityFieldFlag | kCascadeSplitNodeFlag);
    transfer.Transfer(blendWeights, "blendWeights", kQualityFieldFlag);
    transfer.Transfer(textureQuality, "textureQuality", kQualityFieldFlag);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kQualityFieldFlag);
    transfer.Transfer(antiAliasing, "antiAliasing", kQualityFieldFlag);
    transfer.Transfer(softParticles, "softParticles", kQualityFieldFlag);
    transfer.Transfer(softVegetation, "softVegetation", kSoftVegetationFlags);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", kQualityFieldFlag);
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", kQualityFieldFlag);
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", kQualityFieldFlag);
    transfer.Transfer(lodBias, "lodBias", kQualityFieldFlag);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kQualityFieldFlag);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kQualityFieldFlag);
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice", kQualityFieldFlag);
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize", kQualityFieldFlag);
    transfer.Align();

    // Levels of version 1 stored a vertical-sync flag; without it the count keeps its value.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Starts from the count just read. DidReadLastProperty speaks of the latest Transfer
            // call, so no other field may be read between the two lines. A stored true gives a
            // count of 1, a stored false gives 0.
            bool syncToVBL = vSyncCount != 0;
            transfer.Transfer(syncToVBL, "syncToVBL");
            if (transfer.DidReadLastProperty())
                vSyncCount = syncToVBL ? 1 : 0;
        }
    }
}

// The level list starts empty, so index 0 names no level until Reset or a load has filled it.
QualitySettings::QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_StrippedMaximumLODLevel(0)
    , m_CurrentQuality(0)
{
}

namespace
{
// Asked for every frame (the wanted sync count) and by the renderers: the kept
// look-up answers with a compare while the slot holds the settings it found last.
KeptManagerLookUp<QualitySettings, ManagerContext::kQualitySettings> gQualitySettingsLookUp;
}

QualitySettings::~QualitySettings()
{
    // Makes the look-up drop its remembered pointer to this object before the memory is released.
    gQualitySettingsLookUp.Forget(this);
}

// Overwrites the six entries that levels points to, so the caller must provide room for all of
// them.
void QualitySettings::InitializeDefaultQualitySettings(QualitySetting* levels)
{
    // One table row per level, holding just the fields in which the default levels differ. The
    // values are positional, so a new column has to be added at the same place in all six rows.
    struct Row
    {
        int pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int blendWeights, textureQuality, aniso, antiAliasing, vSync;
        bool softEffects, highEffects;
        float lodBias;
        int raycastBudget;
    };
    // softEffects: soft particles; highEffects: soft vegetation, real-time probes, billboards.
    const Row rows[kDefaultLevelCount] = {
        {0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 0, false, false, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, 2.0f, 4096},
    };
    for (int i = 0; i < kDefaultLevelCount; ++i)
    {
        const Row& row = rows[i];
        QualitySetting& level = levels[i];
        // Back to the constructor's values first: fields without a column, such as
        // shadowProjection, would otherwise keep whatever the entry held before.
        level = QualitySetting();
        level.name = kDefaultLevelNames[i];
        level.pixelLightCount = row.pixelLights;
        level.shadows = row.shadows;
        level.shadowResolution = row.shadowResolution;
        level.shadowCascades = row.cascades;
        level.shadowDistance = row.shadowDistance;
        level.blendWeights = row.blendWeights;
        level.textureQuality = row.textureQuality;
        level.anisotropicTextures = row.aniso;
        level.antiAliasing = row.antiAliasing;
        level.vSyncCount = row.vSync;
        level.softParticles = row.softEffects;
        level.softVegetation = row.highEffects;
        level.realtimeReflectionProbes = row.highEffects;
        level.billboardsFaceCameraPosition = row.highEffects;
        level.lodBias = row.lodBias;
        level.particleRaycastBudget = row.raycastBudget;
    }
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A quality level holds numbers, flags and a name but no object references, so remapping has
    // nothing to visit here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kQualityFieldFlag);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kQualityFieldFlag);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");

    // Older layouts reach us only through the type-tree reader.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            // Layouts up to version 4 kept one default level per platform. All four are read, but
            // only the standalone one is used; the 3 set here stays if it is not stored. The index
            // is not checked against the list yet; CheckConsistency does that after the load.
            int32_t standalone = 3, webPlayer = 3, mobile = 2, editor = 3;
            transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
            transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
            transfer.Transfer(mobile, "m_DefaultMobileQuality");
            transfer.Transfer(editor, "m_EditorQuality");
            m_CurrentQuality = standalone;
            // The standard names fit only a list with exactly the six standard levels; a list of
            // another length keeps the names it has.
            if (m_QualitySettings.size() == (size_t)kDefaultLevelCount)
            {
                for (int i = 0; i < kDefaultLevelCount; ++i)
                    m_QualitySettings[i].name = kDefaultLevelNames[i];
            }
        }
        // Version 3 and below also pass the test above, so the index comes from there and the
        // levels from here. These layouts stored each level as its own named field instead of in a
        // list.
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            std::vector<QualitySetting> levels(kDefaultLevelCount);
            // Starting from the defaults gives sensible values to the fields that an older level
            // does not store.
            InitializeDefaultQualitySettings(levels.data());
            for (int i = 0; i < kDefaultLevelCount; ++i)
            {
                // The stored level carries no name of its own; keep the standard one.
                transfer.Transfer(levels[i], kDefaultLevelNames[i]);
                levels[i].name = kDefaultLevelNames[i];
            }
            // For these layouts projection 0 replaces the default of 1, whatever was read into the
            // level.
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                for (QualitySetting& level : levels)
                    level.shadowProjection = 0;
            }
            // Replaces whatever the list held after the regular read, including names set by the
            // block for version 4.
            m_QualitySettings = levels;
        }
    }
}

// Returns copies in list order, so the position of a name is the index that SetCurrentIndex
// expects.
std::vector<std::string> QualitySettings::GetQualitySettingsNames() const
{
    std::vector<std::string> names;
    names.reserve(m_QualitySettings.size());
    for (const QualitySetting& level : m_QualitySettings)
        names.push_back(level.name);
    return names;
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings.resize(kDefaultLevelCount);
    InitializeDefaultQualitySettings(m_QualitySettings.data());
    // Index 5 is "Fantastic", the last of the six default levels.
    m_CurrentQuality = 5;
}

// Brings each level into its allowed ranges. The list is filled before the index is clamped,
// because ClampIndex needs at least one level. Values already in range do not change, so repeated
// calls are harmless.
void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
    {
        QualitySetting defaults[kDefaultLevelCount];
        InitializeDefaultQualitySettings(defaults);
        // An empty list gets a single level, the default "Good" at index 3, and the clamp at the
        // end then moves the current index to 0.
        m_QualitySettings.push_back(defaults[3]);
    }
    for (QualitySetting& level : m_QualitySettings)
    {
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        level.shadows = std::clamp(level.shadows, 0, 2);
        level.shadowResolution = std::clamp(level.shadowResolution, 0, 3);
        level.shadowProjection = std::clamp(level.shadowProjection, 0, 1);
        level.shadowCascades = ClampOneTwoFour(level.shadowCascades);
        level.antiAliasing = ClampAntiAliasing(level.antiAliasing);
        level.shadowDistance = std::max(level.shadowDistance, 0.0f);
        level.shadowNearPlaneOffset = std::max(level.shadowNearPlaneOffset, 0.0f);
        level.blendWeights = ClampOneTwoFour(level.blendWeights);
        level.textureQuality = std::clamp(level.textureQuality, 0, 10);
        level.anisotropicTextures = std::clamp(level.anisotropicTextures, 0, 2);
        level.vSyncCount = std::clamp(level.vSyncCount, 0, 2);
        // Written as a negated comparison so that NaN, which fails every comparison, becomes 0
        // just like a negative bias.
        if (!(level.lodBias > 0.0f))
            level.lodBias = 0.0f;
        level.maximumLODLevel = std::clamp(level.maximumLODLevel, 0, 7);
    }
    m_CurrentQuality = ClampIndex(m_CurrentQuality, (int)m_QualitySettings.size());
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The player's loads run no consistency pass, and the levels a damaged
    // file holds reach the player loop and the renderer as they are read: a
    // vertical-sync count of 2^30 held each frame for 2^30 screen refreshes.
    // The engine writes levels in these ranges, so a sound file keeps its values.
    CheckConsistency();
    // The index from the file serves as the default, so it stays in force until the player has a
    // saved choice.
    const int preferred = PlayerPrefs::GetInt(kQualityPreference, m_CurrentQuality);
    // The saved index may come from a longer level list: a stored 5 with only three levels left
    // becomes 2.
    m_CurrentQuality = ClampIndex(preferred, (int)m_QualitySettings.size());
    // There is no earlier level to compare with after a load, so just the texture and detail
    // values are pushed and no new resolution is requested.
    ApplySettings(-1, false);
}

// The old index is remembered before it is overwritten, so that ApplySettings can tell what
// changed between the two levels. The clamped index is what gets saved, so an out-of-range request
// never reaches the preferences.
void QualitySettings::SetCurrentIndex(int index, bool applyExpensive)
{
    index = ClampIndex(index, (int)m_QualitySettings.size());
    const int previous = m_CurrentQuality;
    m_CurrentQuality = index;
    PlayerPrefs::SetInt(kQualityPreference, index);
    ApplySettings(previous, applyExpensive);
}

// Compares names exactly, including case, and the first match wins if two levels share a name.
// Without a match nothing changes.
bool QualitySettings::SetCurrent(const std::string& name, bool applyExpensive)
{
    for (size_t i = 0; i < m_QualitySettings.size(); ++i)
    {
        if (m_QualitySettings[i].name == name)
        {
            SetCurrentIndex((int)i, applyExpensive);
            return true;
        }
    }
    return false;
}

void QualitySettings::ApplySettings(int previousIndex, bool applyExpensive)
{
    const QualitySetting& current = GetCurrent();
    if (gSettingsHooks.applyTextureQuality != nullptr)
        gSettingsHooks.applyTextureQuality(current.anisotropicTextures, current.textureQuality);
    int maximumLOD = current.maximumLODLevel;
    // While the world is playing, the level can raise the limit but not go below the stripped one:
    // a level value of 0 with a stripped value of 2 gives 2.
    if (IsWorldPlaying())
        maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
    if (gSettingsHooks.applyLODSettings != nullptr)
        gSettingsHooks.applyLODSettings(current.lodBias, (uint32_t)maximumLOD);

    if (!applyExpensive)
        return;
    // An out-of-range previous index (-1: the current one) compares the level with itself.
    const int count = (int)m_QualitySettings.size();
    const QualitySetting& before =
        previousIndex >= 0 && previousIndex < count ? m_QualitySettings[previousIndex] : current;
    // Of all the fields, only these two call for a new screen set-up. Among the defaults, going
    // from "Good" to "Beautiful" changes anti-aliasing from 0 to 2 and triggers it; from
    // "Beautiful" to "Fantastic" both stay equal and it is skipped.
    if (before.antiAliasing != current.antiAliasing || before.vSyncCount != current.vSyncCount)
        ApplyExpensiveSettings();
}

void QualitySettings::ApplyExpensiveSettings()
{
    if (gSettingsHooks.requestCurrentResolution != nullptr)
        gSettingsHooks.requestCurrentResolution();
    IVRDevice* vr = GetIVRDevice();
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Eye textures are recreated only when a VR device is present and the loaded player settings
    // have VR switched on.
    if (vr != nullptr && settings != nullptr && settings->virtualRealitySupported)
        vr->RequestRecreateEyeTextures();
}

// Shared path for the setters whose change has to be applied at once; field selects the member. An
// equal value returns early and so avoids a needless resolution request. SetAntiAliasing(3), for
// example, stores 3, CheckConsistency turns it into 2, and the expensive step then works with the
// corrected value.
template<class T>
void QualitySettings::SetAndApply(T QualitySetting::*field, T value, bool expensive)
{
    if (Current().*field == value)
        return;
    Current().*field = value;
    CheckConsistency(); // through the virtual slot: clamps what was just stored
    if (expensive)
        ApplyExpensiveSettings();
    else
        ApplySettings(-1, false);
}

// This setter and those down to SetAsyncUploadBufferSize only store into the level that Current()
// gives. They call no hook and save no preference.
void QualitySettings::SetPixelLightCount(int count) { Current().pixelLightCount = count; }
void QualitySettings::SetShadowProjection(int projection) { Current().shadowProjection = std::clamp(projection, 0, 1); }
void QualitySettings::SetShadowCascades(int cascades) { Current().shadowCascades = ClampOneTwoFour(cascades); }
void QualitySettings::SetShadowDistance(float distance) { Current().shadowDistance = std::max(distance, 0.0f); }
void QualitySettings::SetShadowNearPlaneOffset(float offset) { Current().shadowNearPlaneOffset = std::max(offset, 0.0f); }
void QualitySettings::SetShadowCascade2Split(float split) { Current().shadowCascade2Split = std::clamp(split, 0.0f, 1.0f); }

// Each component is limited to 0 to 1 on its own and their order is not changed: (0.1, 0.3, 1.4)
// becomes (0.1, 0.3, 1).
void QualitySettings::SetShadowCascade4Split(const Vector3f& splits)
{
    Current().shadowCascade4Split = Vector3f(std::clamp(splits.x, 0.0f, 1.0f), std::clamp(splits.y, 0.0f, 1.0f),
                                             std::clamp(splits.z, 0.0f, 1.0f));
}

void QualitySettings::SetSoftParticles(bool enabled) { Current().softParticles = enabled; }
void QualitySettings::SetSoftVegetation(bool enabled) { Current().softVegetation = enabled; }
void QualitySettings::SetRealtimeReflectionProbes(bool enabled) { Current().realtimeReflectionProbes = enabled; }
void QualitySettings::SetBillboardsFaceCameraPosition(bool enabled) { Current().billboardsFaceCameraPosition = enabled; }

// Keeps the slice between 1 and 33, so 0 becomes 1 and 100 becomes 33.
void QualitySettings::SetAsyncUploadTimeSlice(int milliseconds)
{
    const int clamped = std::clamp(milliseconds, 1, 33);
    if (Current().asyncUploadTimeSlice != clamped)
        Current().asyncUploadTimeSlice = clamped;
}

// Keeps the size between 2 and 512, so the buffer can never be set to zero.
void QualitySettings::SetAsyncUploadBufferSize(int megabytes)
{
    const int clamped = std::clamp(megabytes, 2, 512);
    if (Current().asyncUploadBufferSize != clamped)
        Current().asyncUploadBufferSize = clamped;
}

// Vertical sync and anti-aliasing pass true and take the expensive path; the setters below pass
// false and only push the texture and detail values again.
void QualitySettings::SetVSyncCount(int count) { SetAndApply(&QualitySetting::vSyncCount, count, true); }
void QualitySettings::SetAntiAliasing(int samples) { SetAndApply(&QualitySetting::antiAliasing, samples, true); }
void QualitySettings::SetAnisotropicTextures(int mode) { SetAndApply(&QualitySetting::anisotropicTextures, mode, false); }
void QualitySettings::SetLODBias(float bias) { SetAndApply(&QualitySetting::lodBias, bias, false); }
void QualitySettings::SetMaximumLODLevel(int level) { SetAndApply(&QualitySetting::maximumLODLevel, level, false); }
void QualitySettings::SetParticleRaycastBudget(int budget) { SetAndApply(&QualitySetting::particleRaycastBudget, budget, false); }
void QualitySettings::SetBlendWeights(int weights) { SetAndApply(&QualitySetting::blendWeights, weights, false); }
// The limit is stored as textureQuality, where CheckConsistency keeps it within 0 to 10.
void QualitySettings::SetMasterTextureLimit(int limit) { SetAndApply(&QualitySetting::textureQuality, limit, false); }

QualitySettings* GetQualitySettingsPtr()
{
    return gQualitySettingsLookUp.Get();
}

// Needs loaded settings, as the pointer is not tested; use GetQualitySettingsPtr where they may be
// absent.
QualitySettings& GetQualitySettings()
{
    return *GetQualitySettingsPtr();
}

// Sets the slot without loading or applying anything, so no hook runs until a level is chosen or a
// value is set.
void SetQualitySettingsPtr(QualitySettings* settings)
{
    SetManagerPtrInContext(ManagerContext::kQualitySettings, settings);
}

IMPLEMENT_OBJECT_CLASS(QualitySettings, QualitySettings)
IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)
