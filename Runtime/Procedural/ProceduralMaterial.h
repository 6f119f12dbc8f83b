#pragma once

// A material whose textures a procedural texture package computes (class 185):
// the material's own fields, then the size and mip settings of the generated
// textures, the textures, the package, the load behaviour and the inputs.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Lighting/ObjectReference.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceInput.h"
#include "Runtime/Shaders/Material.h"

/// Bits of ProceduralMaterial's flag word.
enum ProceduralMaterialFlags : uint32_t
{
    kProceduralLegacyGenerateAtLoad = 0x1, ///< behaviour of data stored before the behaviour field
    kProceduralAnimated = 0x4,
    kProceduralCloneFirstRebuild = 0x8,
    kProceduralConstSizeAndSeed = 0x20,
    kProceduralGenerateAfterLink = 0x40,
    kProceduralClone = 0x80,
    kProceduralReloaded = 0x200,
    kProceduralBroken = 0x800,
    kProceduralReadable = 0x1000,
    kProceduralLoading = 0x8000,
    kProceduralCacheWritten = 0x10000,
    kProceduralInputChangedSinceLoad = 0x20000
};

/// What happens when a procedural material loads (m_LoadingBehavior; any
/// other value acts as kProceduralGenerateAtLoad).
enum ProceduralLoadingBehavior
{
    kProceduralDoNothing = 0,
    kProceduralGenerateAtLoad = 1,
    kProceduralBakeAndKeep = 2,
    kProceduralBakeAndDiscard = 3,
    kProceduralCache = 4,
    kProceduralDoNothingAndCache = 5
};

class ProceduralMaterial : public Orvel::Material
{
    DECLARE_OBJECT_CLASS(ProceduralMaterial, Orvel::Material)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// A generated texture.
    typedef PPtr<ProceduralTexture> TextureReference;

    ProceduralMaterial(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetWidth(int width) { m_Width = width; }
    void SetHeight(int height) { m_Height = height; }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    void SetGenerateMipmaps(bool generate) { m_GenerateMipmaps = generate; }
    uint32_t GetFlags() const { return m_Data.m_Flags; }
    void SetFlags(uint32_t flags) { m_Data.m_Flags = flags; }
    int GetLoadingBehavior() const { return m_Data.m_LoadingBehavior; }
    void SetLoadingBehavior(int behavior) { m_Data.m_LoadingBehavior = behavior; }
    PPtr<SubstanceArchive> GetSubstancePackage() const { return m_SubstancePackage; }
    void SetSubstancePackage(PPtr<SubstanceArchive> package) { m_SubstancePackage = package; }
    std::vector<TextureReference>& GetTextures() { return m_Textures; }
    std::vector<SubstanceInput>& GetSubstanceInputs() { return m_Data.m_Inputs; }
    const std::vector<SubstanceInput>& GetSubstanceInputs() const { return m_Data.m_Inputs; }
    const OrvelStr& GetPrototypeName() const { return m_Data.m_PrototypeName; }
    void SetPrototypeName(const OrvelStr& name) { m_Data.m_PrototypeName = name; }
    int GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int rate) { m_AnimationUpdateRate = rate; }
    const Hash128& GetHash() const { return m_Data.m_Hash; }

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override {}

    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    /// Queued or running rebuilds not finished yet; scripts see the material
    /// as processing while it is not 0.
    int GetBusyCount() const { return m_BusyCount; }
    void SetBusyCount(int count) { m_BusyCount = count; }
    void DecrementBusyCount()
    {
        if (m_BusyCount > 0)
            --m_BusyCount;
    }
    bool IsProcessing() const { return m_BusyCount != 0; }
    bool IsBroken() const { return (m_Data.m_Flags & kProceduralBroken) != 0; }
    bool HasFlag(uint32_t flag) const { return (m_Data.m_Flags & flag) != 0; }

    // Script operations; names match exactly, the first match wins.
    bool HasSubstanceProperty(const std::string& name) const;
    std::vector<std::string> GetSubstanceProperties() const;
    SubstanceInput* FindSubstanceInput(const std::string& name);
    const SubstanceInput* FindSubstanceInput(const std::string& name) const;
    bool GetSubstanceBoolean(const std::string& name) const;
    void SetSubstanceBoolean(const std::string& name, bool value);
    float GetSubstanceFloat(const std::string& name) const;
    void SetSubstanceFloat(const std::string& name, float value);
    Vector4f GetSubstanceVector(const std::string& name) const;
    void SetSubstanceVector(const std::string& name, const Vector4f& value);
    ColorRGBAf GetSubstanceColor(const std::string& name) const;
    void SetSubstanceColor(const std::string& name, const ColorRGBAf& value);
    int GetSubstanceEnum(const std::string& name) const;
    void SetSubstanceEnum(const std::string& name, int index);
    Texture2D* GetSubstanceTexture(const std::string& name) const;
    void SetSubstanceTexture(const std::string& name, Texture2D* texture);
    bool IsSubstancePropertyCached(const std::string& name) const;
    void CacheSubstanceProperty(const std::string& name, bool cached);
    void ClearCache();
    void RebuildTextures();
    void RebuildTexturesImmediately();
    /// Whether the input called name is to be shown, by its visibility condition.
    bool IsProceduralInputVisible(const std::string& name) const;
    /// The current input values as a preset text.
    std::string GetPreset() const;
    /// Applies a preset text and requests a rebuild; false when the text is no preset.
    bool SetPreset(const std::string& preset);
    static void SetProceduralProcessorUsage(ProceduralProcessorUsage usage);
    static ProceduralProcessorUsage GetProceduralProcessorUsage();
    static void StopProcessing(bool wait);
    SubstanceHandle_* GetSubstanceHandle() const { return m_Data.GetHandle(); }

    // Engine operations.
    ProceduralMaterial* Clone();
    void RebuildClone();
    void AwakeDependencies(bool unused);
    void FixAlphaSourcesUIDs();
    void SetSize(int width, int height);
    bool HasNonVoidImageInput() const;
    void Callback_SetSubstanceInput(SubstanceInput* input, SubstanceValue& value);
    void UpdateAnimation(float time);
    void SetData(const ProceduralMaterialData& data);
    void Clean();
    /// Unloads and regenerates (or re-uploads the baked pixels of) every loaded material.
    static void ReloadAll(bool unload, bool reload);

    // Linking, on the procedural-texture thread.
    static void PackSubstances(std::vector<ProceduralMaterialData*>& datas);
    static int ProceduralShuffleOutputs(SubstanceLinkerHandle_* handle, std::vector<ProceduralTextureData>& textures,
                                        std::vector<SubstanceInput>& inputs);
    static void ProceduralHandleUIDConflict(SubstanceLinkerHandle_* handle, SubstanceLinkerUIDCollisionType type,
                                            unsigned previousUID, unsigned newUID);
    static void SetMaterialsBroken(std::vector<ProceduralMaterialData*>& datas);
    static bool AddSubstanceGraphData(SubstanceData* substance, const unsigned char* linked, size_t size,
                                      std::vector<ProceduralMaterialData*>& datas);
    /// The data whose package is being pushed to the linker.
    static ProceduralMaterialData* m_PackedSubstance;

    /// The first of the textures named name exactly, or null.
    ProceduralTexture* GetGeneratedTexture(const std::string& name) const;
    /// Points every texture property holding the texture of textureID at texture.
    void ReplaceTextureProperties(TextureID textureID, Texture* texture);
    void SetHash(const Hash128& hash) { m_Data.m_Hash = hash; }

private:
    int m_BusyCount;
    PPtr<SubstanceArchive> m_SubstancePackage;
    int m_Width;
    int m_Height;
    bool m_GenerateMipmaps;
    std::vector<TextureReference> m_Textures;
    ProceduralMaterialData m_Data;
    int m_AnimationUpdateRate;
    float m_LastAnimationTime;
};
