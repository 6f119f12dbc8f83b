#pragma once

#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/TextureFormats/TextureFormat.h"

class GfxDevice;
class ImageReference;
enum TextureUsageMode : int32_t;

/// The sampler record every texture carries (serialized as "GLTextureSettings").
struct TextureSettings
{
    int m_FilterMode; ///< 0 point, 1 bilinear, 2 trilinear; 0 never uses anisotropy
    int m_Aniso;      ///< 0 and 1 mean none
    float m_MipBias;
    int m_WrapMode; ///< 0 repeat, 1 clamp

    TextureSettings() { Reset(); }

    static const char* GetTypeString() { return "GLTextureSettings"; }

    void Reset();
    /// Clamps the filter mode into 0-2 and the wrap mode into 0-1.
    void CheckConsistency();
    /// The anisotropic level handed to the device under the global limits.
    int GetAniso() const;

    static void SetAnisoLimits(int minAniso, int maxAniso);
    static void GetAnisoLimits(int& minAniso, int& maxAniso);

    /// Hands these sampler settings of texture to device.
    void Apply(GfxDevice& device, TextureID texture, TextureDimension dimension, bool hasMipMap,
               TextureColorSpace colorSpace, ShadowSamplingMode shadowSamplingMode) const;
    /// The same on the main device; nothing while there is none.
    void Apply(TextureID texture, TextureDimension dimension, bool hasMipMap, TextureColorSpace colorSpace,
               ShadowSamplingMode shadowSamplingMode) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

// The global texture state (main thread).
extern int gAnisoSetting;
extern int gForceAnisoMinLevel;
extern int gAnisoMaxLevel;
extern int gUserMinAniso;
extern int gUserMaxAniso;

/// The base of every texture kind (class 27, abstract): sampler settings, the
/// device texture ID, usage mode, stored colour space, texel size, mip count
/// and an explicit retain count.
class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum AnisotropicFiltering
    {
        kDisableAniso = 0,
        kEnableAniso = 1,
        kForceEnableAniso = 2
    };

    typedef std::map<TextureID, Texture*> TextureIDMap;

    Texture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture() override;

    void MainThreadCleanup() override;
    void CheckConsistency() override;
    void Reset() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    virtual TextureDimension GetDimension() const = 0;
    virtual ShadowSamplingMode GetShadowSamplingMode() const { return (ShadowSamplingMode)2; }
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool IsNPOTAllowed() const { return false; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int CountMipmaps() const { return m_MipCount; }
    virtual void ApplySettings();
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    virtual void UploadToGfxDevice() = 0;
    virtual bool ExtractImageImpl(ImageReference* image, int blitMode, bool pickSourceMip, int imageIndex) const = 0;

    virtual void ThreadedCleanup() {}

    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetMipMapBiasNoDirty(float bias) { SetMipMapBias(bias); }
    void SetUsageMode(TextureUsageMode mode);
    void SetStoredColorSpace(TextureColorSpace colorSpace);
    void SetUsageModeNoDirtyNoApply(TextureUsageMode mode) { m_UsageMode = mode; }
    void SetStoredColorSpaceNoDirtyNoApply(TextureColorSpace colorSpace) { m_ColorSpace = colorSpace; }

    TextureSettings& GetSettings() { return m_TextureSettings; }
    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    TextureID GetTextureID() const { return m_TexID; }
    TextureUsageMode GetUsageMode() const { return m_UsageMode; }
    TextureColorSpace GetStoredColorSpace() const { return m_ColorSpace; }
    /// The stored colour space when the player renders in linear space, else 0.
    TextureColorSpace GetActiveTextureColorSpace() const;
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    int GetRefCount() const { return m_RefCount; }

    void* GetNativeTexturePtr();

    void Retain() { ++m_RefCount; }
    void Release();

    static void InitializeClass();
    static void CleanupClass();

    static void SetMasterTextureLimit(int limit, bool reloadTextures = true);
    static int GetMasterTextureLimit();
    static void ReloadAll(bool unload, bool load, bool forceUnloadAll);
    static void SetAnisoLimit(AnisotropicFiltering mode);
    static AnisotropicFiltering GetAnisoLimit();
    static void SetGlobalAnisoLimits(int forcedMin, int globalMax);

    /// Device texture ID to texture; null before InitializeClass.
    static TextureIDMap* s_TextureIDMap;
    /// Enters (id, texture) unless the ID is present already.
    static void AddToTextureIDMap(TextureID id, Texture* texture);
    static void RemoveFromTextureIDMap(TextureID id);
    /// The texture mapped to id, or null.
    static Texture* FindTextureByID(TextureID id);

protected:
    TextureSettings m_TextureSettings;
    TextureID m_TexID;
    TextureUsageMode m_UsageMode;
    TextureColorSpace m_ColorSpace;
    int m_RefCount;
    float m_TexelSizeX;
    float m_TexelSizeY;
    int m_MipCount;
};

/// Hooks of the procedural materials and sprites that the global reloads
/// call: those classes live above textures and install them while their
/// class is initialised; without them the reloads skip them.
namespace ProceduralMaterialHooks
{
/// Reloads every procedural material through the hook its class installs.
void ReloadAll(bool unload, bool load);
void SetReloadAll(void (*reloadAll)(bool unload, bool load));
}
namespace SpriteHooks
{
/// Calls what the sprite area installed (nothing when it installed nothing).
void ReloadAll();
/// Installs the sprites' reload (null removes it): sprites live above textures.
void SetReloadAll(void (*reloadAll)());
}
