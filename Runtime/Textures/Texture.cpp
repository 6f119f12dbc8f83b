/*
 * Holds the state and behaviour that all texture kinds share: sampler settings, the device texture
 * ID, the retain count and the map from ID to texture. A setter stores its value and then sends
 * the whole sampler record to the device through ApplySettings. The anisotropy limits and the base
 * mip level are globals, so changing one walks the loaded textures and applies or uploads them
 * again. Hooks installed by static initialisers let the device and the quality settings call in
 * here, while procedural materials and sprites are reached through function pointers that may be
 * null.
 */
#include "Runtime/Textures/Texture.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureUpload.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Settings/SettingsHooks.h"

namespace
{
// Unloads and uploads again without forcing, so a Texture2D marked as unreloadable keeps its
// device copy.
void ReloadAllTexturesForDevice()
{
    Texture::ReloadAll(true, true, false);
}

// The device's resource reloads reach the textures through this; installed before main.
const bool s_ReloadHookInstalled = [] {
    // The present hooks are fetched, one is changed and the set is stored back, so hooks installed
    // by others survive.
    GfxDeviceTextureHooks hooks = GetGfxDeviceTextureHooks();
    hooks.reloadTextures = &ReloadAllTexturesForDevice;
    SetGfxDeviceTextureHooks(hooks);
    return true;
}();

// The reload loops skip this class; its textures are left to ProceduralMaterialHooks::ReloadAll,
// called after the loop.
const ClassIDType kProceduralTextureClassID = 186;
}

int gAnisoSetting = Texture::kEnableAniso;
int gForceAnisoMinLevel = 9;
int gAnisoMaxLevel = 16;
// The range GetAniso clamps to. It is derived from the mode and the two levels above by
// ApplyAnisoSetting.
int gUserMinAniso = 1;
int gUserMaxAniso = 16;

Texture::TextureIDMap* Texture::s_TextureIDMap = nullptr;

namespace ProceduralMaterialHooks
{
namespace
{
void (*gProceduralReloadAll)(bool, bool) = nullptr;
}

void ReloadAll(bool unload, bool load)
{
    if (gProceduralReloadAll != nullptr)
        gProceduralReloadAll(unload, load);
}

void SetReloadAll(void (*reloadAll)(bool unload, bool load))
{
    gProceduralReloadAll = reloadAll;
}
}
namespace SpriteHooks
{
namespace
{
void (*gSpriteReloadAll)() = nullptr;
}
void ReloadAll()
{
    if (gSpriteReloadAll != nullptr)
        gSpriteReloadAll();
}
void SetReloadAll(void (*reloadAll)())
{
    gSpriteReloadAll = reloadAll;
}
}

// ---------------------------------------------------------------------------
// TextureSettings

void TextureSettings::Reset()
{
    m_FilterMode = 1;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapMode = 0;
}

void TextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

// A level of 0 or point filtering turns anisotropy off whatever the limits say. Otherwise the
// level is raised to the minimum and then cut to the maximum: with limits 9 and 16 a level of 4
// gives 9, with limits 1 and 1 a level of 8 gives 1.
int TextureSettings::GetAniso() const
{
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    return std::min(std::max(m_Aniso, gUserMinAniso), gUserMaxAniso);
}

void TextureSettings::SetAnisoLimits(int minAniso, int maxAniso)
{
    if (minAniso < 1)
        ErrorString("gUserMinAniso < 1");
    if (maxAniso > 16)
        ErrorString("gUserMaxAniso > 16");
    gUserMinAniso = minAniso;
    gUserMaxAniso = maxAniso;
}

void TextureSettings::GetAnisoLimits(int& minAniso, int& maxAniso)
{
    minAniso = gUserMinAniso;
    maxAniso = gUserMaxAniso;
}

void TextureSettings::Apply(GfxDevice& device, TextureID texture, TextureDimension dimension, bool hasMipMap,
                            TextureColorSpace colorSpace, ShadowSamplingMode shadowSamplingMode) const
{
    device.SetTextureParams(texture, dimension, (TextureFilterMode)m_FilterMode, (TextureWrapMode)m_WrapMode,
                            GetAniso(), m_MipBias, hasMipMap, colorSpace, shadowSamplingMode);
}

void TextureSettings::Apply(TextureID texture, TextureDimension dimension, bool hasMipMap,
                            TextureColorSpace colorSpace, ShadowSamplingMode shadowSamplingMode) const
{
    // Textures outlive the device (and exist before it in tools and tests): the
    // settings stay stored and reach the device with the next upload.
    if (!IsGfxDevice())
        return;
    Apply(GetGfxDevice(), texture, dimension, hasMipMap, colorSpace, shadowSamplingMode);
}

// ---------------------------------------------------------------------------
// Texture

Texture::Texture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_TexID(GetApiGfxDevicePtr() != nullptr ? GetRealGfxDevice().CreateTextureID() : 0)
    , m_UsageMode((TextureUsageMode)0)
    , m_ColorSpace(kTexColorSpaceLinear)
    , m_RefCount(0)
    , m_TexelSizeX(1.0f)
    , m_TexelSizeY(1.0f)
    , m_MipCount(1)
{
    // The ID was reserved above if a device exists; 0 stands for no ID, and MainThreadCleanup then
    // has nothing to free.
    m_TextureSettings.Reset();
}

Texture::~Texture()
{
}

void Texture::MainThreadCleanup()
{
    // The map entry goes before the ID is freed. Inserting does not replace an entry, so a stale
    // one would keep a reused ID pointing at this dead texture.
    RemoveFromTextureIDMap(m_TexID);
    if (m_TexID != 0)
    {
        if (GfxDevice* device = GetApiGfxDevicePtr())
            device->FreeTextureID(m_TexID);
    }
    // Cleared so that a second cleanup does not free the ID again.
    m_TexID = 0;
    Super::MainThreadCleanup();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_UsageMode = (TextureUsageMode)0;
    m_ColorSpace = kTexColorSpaceLinear;
}

TextureColorSpace Texture::GetActiveTextureColorSpace() const
{
    // The stored colour space counts only while rendering is linear; otherwise the device is told
    // linear, which means no conversion on sampling.
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : kTexColorSpaceLinear;
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(),
                            GetShadowSamplingMode());
}

// An unchanged value costs no device call. The value is stored as given; clamping is left to
// CheckConsistency.
void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    // A NaN compares unequal to everything, itself included.
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetUsageMode(TextureUsageMode mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(TextureColorSpace colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

// Needs a device: unlike ApplySettings it does not check for one.
void* Texture::GetNativeTexturePtr()
{
    return GetGfxDevice().GetNativeTexturePointer(m_TexID);
}

// Destroys the texture on the step from 1 to 0, so the object must not be touched after the last
// Release. The count starts at 0: a texture nobody retained is not owned through this count.
void Texture::Release()
{
    const int before = m_RefCount--;
    if (before == 1)
        DestroySingleObject(this);
}

void Texture::InitializeClass()
{
    if (s_TextureIDMap == nullptr)
        s_TextureIDMap = ORVEL_NEW(TextureIDMap, kMemTexture)();
}

void Texture::CleanupClass()
{
    ORVEL_DELETE(s_TextureIDMap, kMemTexture);
    // With the pointer null, adding, removing and finding do nothing instead of reaching into the
    // deleted map.
    s_TextureIDMap = nullptr;
}

void Texture::AddToTextureIDMap(TextureID id, Texture* texture)
{
    if (s_TextureIDMap != nullptr)
        s_TextureIDMap->insert(std::make_pair(id, texture));
}

void Texture::RemoveFromTextureIDMap(TextureID id)
{
    if (s_TextureIDMap != nullptr)
        s_TextureIDMap->erase(id);
}

Texture* Texture::FindTextureByID(TextureID id)
{
    if (s_TextureIDMap == nullptr)
        return nullptr;
    TextureIDMap::const_iterator found = s_TextureIDMap->find(id);
    return found != s_TextureIDMap->end() ? found->second : nullptr;
}

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == gTextureBaseLevel)
        return;
    // Stored before the loop, because the uploads it starts read this level.
    gTextureBaseLevel = limit;
    if (!reloadTextures)
        return;
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(Texture::GetClassIDStatic(), textures, false);
    for (Object* object : textures)
    {
        if (object->GetClassID() == kProceduralTextureClassID)
            continue;
        Texture* texture = static_cast<Texture*>(object);
        // Not forced, so unreloadable 2D textures stay as they are, and UploadToGfxDevice passes
        // over them too.
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
    ProceduralMaterialHooks::ReloadAll(true, true);
    SpriteHooks::ReloadAll();
}

int Texture::GetMasterTextureLimit()
{
    return gTextureBaseLevel;
}

void Texture::ReloadAll(bool unload, bool load, bool forceUnloadAll)
{
    // IDs are collected rather than pointers: reading objects from disk inside the loop can change
    // which objects exist, so each ID is looked up afresh.
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(Texture::GetClassIDStatic(), ids, true);
    for (int id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(id);
        // An ID may lead to nothing or to an object that is no texture, which makes this check
        // necessary before the cast.
        if (object == nullptr || !object->IsDerivedFrom(Texture::GetClassIDStatic()) ||
            object->GetClassID() == kProceduralTextureClassID)
            continue;
        Texture* texture = static_cast<Texture*>(object);
        if (unload)
        {
            // Unloading comes first, so the upload that follows creates the device texture anew.
            texture->UnloadFromGfxDevice(forceUnloadAll);
            if (load)
                texture->UploadToGfxDevice();
        }
        else if (load)
        {
            texture->UploadToGfxDevice();
        }
    }
    ProceduralMaterialHooks::ReloadAll(unload, load);
    SpriteHooks::ReloadAll();
}

// Turns the mode into limits. With the default levels 9 and 16, disabling gives 1 to 1, enabling 1
// to 16 and forcing 9 to 16. The limits are set before the loop because ApplySettings reads them
// through GetAniso.
static void ApplyAnisoSetting(int mode)
{
    gAnisoSetting = mode;
    TextureSettings::SetAnisoLimits(mode == Texture::kForceEnableAniso ? gForceAnisoMinLevel : 1,
                                    mode == Texture::kDisableAniso ? 1 : gAnisoMaxLevel);
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(Texture::GetClassIDStatic(), textures, false);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

void Texture::SetAnisoLimit(AnisotropicFiltering mode)
{
    if (gAnisoSetting == mode)
        return;
    ApplyAnisoSetting(mode);
}

Texture::AnisotropicFiltering Texture::GetAnisoLimit()
{
    return (AnisotropicFiltering)gAnisoSetting;
}

void Texture::SetGlobalAnisoLimits(int forcedMin, int globalMax)
{
    // -1 asks for the default of either level. This is resolved before the comparison, so passing
    // -1 twice does not reapply anything.
    if (forcedMin == -1)
        forcedMin = 9;
    if (globalMax == -1)
        globalMax = 16;
    if (forcedMin == gForceAnisoMinLevel && globalMax == gAnisoMaxLevel)
        return;
    gForceAnisoMinLevel = forcedMin;
    gAnisoMaxLevel = globalMax;
    // Calls the helper directly, since SetAnisoLimit would return early for the unchanged mode and
    // leave the old limits in force.
    ApplyAnisoSetting(gAnisoSetting);
}

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    // Adds no fields of its own; Texture2D writes the shared sampler settings at their place in
    // its own layout.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(Texture, Texture)
IMPLEMENT_OBJECT_SERIALIZE(Texture)

namespace
{
// The quality settings' texture filtering and master texture limit.
void ApplyTextureQuality(int anisotropicTextures, int masterTextureLimit)
{
    Texture::SetAnisoLimit((Texture::AnisotropicFiltering)anisotropicTextures);
    // Reloads at once, but SetMasterTextureLimit returns early if the limit is the one already in
    // force.
    Texture::SetMasterTextureLimit(masterTextureLimit, true);
}

[[maybe_unused]] const bool gTextureQualityHookInstalled =
    (gSettingsHooks.applyTextureQuality = &ApplyTextureQuality, true);
}
