#pragma once

// A material whose textures a procedural texture package computes (class 185):
// the material's own fields, then the size and mip settings of the generated
// textures, the textures, the package, the load behaviour and the inputs.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Lighting/ObjectReference.h"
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
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    int GetLoadingBehavior() const { return m_LoadingBehavior; }
    void SetLoadingBehavior(int behavior) { m_LoadingBehavior = behavior; }
    PPtr<SubstanceArchive> GetSubstancePackage() const { return m_SubstancePackage; }
    void SetSubstancePackage(PPtr<SubstanceArchive> package) { m_SubstancePackage = package; }
    std::vector<TextureReference>& GetTextures() { return m_Textures; }
    std::vector<SubstanceInput>& GetSubstanceInputs() { return m_Inputs; }
    const std::vector<SubstanceInput>& GetSubstanceInputs() const { return m_Inputs; }
    const OrvelStr& GetPrototypeName() const { return m_PrototypeName; }
    void SetPrototypeName(const OrvelStr& name) { m_PrototypeName = name; }
    int GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int rate) { m_AnimationUpdateRate = rate; }
    const Hash128& GetHash() const { return m_Hash; }

    /// The first of the textures named name exactly, or null.
    ProceduralTexture* GetGeneratedTexture(const std::string& name) const;
    /// Points every texture property holding the texture of textureID at texture.
    void ReplaceTextureProperties(TextureID textureID, Texture* texture);
    void SetHash(const Hash128& hash) { m_Hash = hash; }

private:
    int m_Width;
    int m_Height;
    bool m_GenerateMipmaps;
    std::vector<TextureReference> m_Textures;
    uint32_t m_Flags;
    int m_LoadingBehavior;
    PPtr<SubstanceArchive> m_SubstancePackage;
    std::vector<SubstanceInput> m_Inputs;
    OrvelStr m_PrototypeName;
    int m_AnimationUpdateRate;
    Hash128 m_Hash;
};
