#pragma once

// One generated map of a procedural material (class 186): which output of the
// material's graph it shows, how that output is produced, and optionally the
// pixels baked into the file. It shows the baked pixels or a 1 x 1 placeholder
// until the material hands it a generated result.

#include <cstdint>
#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;
class ProceduralTexture;
struct ColorRGBA32;
struct SubstanceTexture_;

/// Bits of ProceduralTextureData::m_RuntimeFlags.
enum ProceduralTextureRuntimeFlags : uint32_t
{
    kProceduralTextureUploaded = 0x2,
    kProceduralTextureCloneNotInPlace = 0x4
};

/// What the device holds for a procedural texture.
enum ProceduralTextureGenerationState
{
    kProceduralTextureNothing = 0,
    kProceduralTexturePlaceholder = 1,
    kProceduralTextureBaked = 3,
    kProceduralTextureGenerated = 4
};

/// The output formats a procedural texture asks for (Format).
enum SubstanceOutputFormat : int32_t
{
    kSubstanceOutputCompressed = 0,
    kSubstanceOutputRaw = 1,
    kSubstanceOutputCompressedNoAlpha = 2,
    kSubstanceOutputRawNoAlpha = 3
};

/// The texture format generated for an output format: DXT5 for compressed
/// with alpha, DXT1 for compressed without, RGBA 32 bit for the rest.
TextureFormat GetSubstanceTextureFormat(int outputFormat);

/// The procedural settings and run-time state of one output, as the texture
/// embeds them and as material data carries them to the generating thread.
struct ProceduralTextureData
{
    PPtr<ProceduralTexture> m_ProceduralTexture;
    int32_t Type;
    uint32_t m_RuntimeFlags;
    int32_t AlphaSource;
    uint32_t m_PreviousShuffledUID;
    TextureFormat m_RuntimeFormat;
    int32_t Format;
    bool AlphaSourceIsGrayscale;
    bool m_AlphaSourceIsInverted;
    int32_t m_Mipmaps;
    uint64_t m_SubstanceTextureUID; ///< low half: UID in the linked graph; high half: UID in the package
    uint64_t m_AlphaSourceUID;
    int32_t m_GenerationState;
    bool m_HasData;
    TextureUsageMode m_UsageMode;

    ProceduralTextureData();

    void CopyFromData(const ProceduralTextureData& other) { *this = other; }
    /// The texture's record with its current usage mode and whether it has data;
    /// null resets every field but m_RuntimeFormat.
    void CopyFromTexture(const ProceduralTexture* texture);
    ProceduralTexture* GetProceduralTexture() const { return m_ProceduralTexture; }
    void SetSubstanceShuffledUID(uint32_t uid)
    {
        m_SubstanceTextureUID = (m_SubstanceTextureUID & 0xFFFFFFFF00000000ull) | uid;
    }
};

class ProceduralTexture : public Texture
{
    DECLARE_OBJECT_CLASS(ProceduralTexture, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    struct TextureParameters
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t mipLevels = 0;
        TextureFormat textureFormat = kTexFormatTotalCount; ///< nothing uploaded yet

        static const char* GetTypeString() { return "TextureParameters"; }
        bool operator==(const TextureParameters& o) const
        {
            return width == o.width && height == o.height && mipLevels == o.mipLevels
                && textureFormat == o.textureFormat;
        }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(width, "width");
            transfer.Transfer(height, "height");
            transfer.Transfer(mipLevels, "mipLevels");
            int32_t format = (int32_t)textureFormat;
            transfer.Transfer(format, "textureFormat");
            textureFormat = (TextureFormat)format;
        }
    };

    ProceduralTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override { FixNormalUsageAndFormatAtRuntime(); }
    bool ShouldIgnoreInGarbageDependencyTracking() override { return false; }

    TextureDimension GetDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return m_TextureParameters.width; }
    int GetDataHeight() const override { return m_TextureParameters.height; }
    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    int CountMipmaps() const override { return m_TextureParameters.mipLevels; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool ExtractImageImpl(ImageReference* image, int blitMode, bool pickSourceMip, int imageIndex) const override;

    /// Takes the record's settings, but not its run-time flags and state.
    void OnSyncMaterial(const ProceduralTextureData& data);
    /// Sets the owner only while there is none.
    void SetOwner(ProceduralMaterial* owner);
    ProceduralMaterial* GetOwner() const { return m_Owner; }
    void Invalidate();
    bool IsBaked() const { return m_BakedParameters.width != 0 && !m_BakedData.empty(); }
    /// Uploads a generated result; a mip count of 0 in the record becomes the full chain.
    void UploadSubstanceTexture(SubstanceTexture_& result);
    /// The CPU copy as RGBA 32 bit; the destination holds baked width x height
    /// colours, which the block size given must cover.
    bool GetPixels32(int x, int y, int blockWidth, int blockHeight, ColorRGBA32* colors) const;
    /// A run-time copy of this texture for the cloned material owner.
    ProceduralTexture* Clone(ProceduralMaterial* owner);
    void RemoveTexture();
    void UploadWaitingTexture();
    void UploadBakedTexture();
    void FixNormalUsageAndFormatAtRuntime();

    ProceduralTextureData& GetProceduralData() { return m_ProceduralTextureData; }
    const ProceduralTextureData& GetProceduralData() const { return m_ProceduralTextureData; }
    PPtr<ProceduralMaterial> GetSubstanceMaterial() const { return m_SubstanceMaterial; }
    void SetSubstanceMaterial(PPtr<ProceduralMaterial> material) { m_SubstanceMaterial = material; }
    const TextureParameters& GetTextureParameters() const { return m_TextureParameters; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    void SetBakedData(const std::vector<uint8_t>& data, const TextureParameters& parameters)
    {
        m_BakedData = data;
        m_BakedParameters = parameters;
    }
    const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
    TextureID GetClonedTextureID() const { return m_ClonedTextureID; }
    int GetGenerationState() const { return m_ProceduralTextureData.m_GenerationState; }

private:
    /// Deletes the device texture when it is uploaded.
    void DeleteUploadedTexture();
    TextureColorSpace GetUploadColorSpace() const;
    void RegisterUploaded();

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_Owner;
    TextureParameters m_TextureParameters;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_ClonedTextureID;
    ProceduralTextureData m_ProceduralTextureData;
};
