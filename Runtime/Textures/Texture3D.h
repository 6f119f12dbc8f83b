#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/Texture.h"

/// The volume texture asset (class 117): width x height x depth texels of one
/// uncompressed format with an optional mip chain (levels one after the other,
/// slice after slice, row after row), uploaded as a 3D texture. For pixel
/// access a level is a w x (h x d) image.
class Texture3D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture3D, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    Texture3D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture3D() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void ThreadedCleanup() override { DestroyTexture(); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return m_DataSize; }

    TextureDimension GetDimension() const override { return kTexDim3D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override { UploadTexture(true); }
    bool ExtractImageImpl(ImageReference* image, int blitMode, bool pickSourceMip, int imageIndex) const override;

    /// Checks in order: power-of-two sides, format 1-9, sides up to 2048, under
    /// 2^31 bytes; the texture changes only once the new block exists.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipmaps);
    /// size + one pixel of format under the Texture label, 32-byte aligned; 0xCD-filled on request.
    static void* AllocateTextureData(int size, TextureFormat format, bool fill);

    void UploadTexture(bool force);
    void DeleteGfxTexture();
    void DestroyTexture();
    void UpdateImageData(bool rebuildMips);
    void RebuildMipMap();

    void SetPixels(int count, const ColorRGBAf* colors, int mipLevel);
    void SetPixels32(int count, const ColorRGBA32* colors, int mipLevel);
    void GetPixels(ColorRGBAf* output, int mipLevel) const;
    void GetPixels32(ColorRGBA32* output, int mipLevel) const;

    int GetDepth() const { return m_Depth; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    const uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetImageData() { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_TextureUploaded; }
    /// The levels that lie whole inside the data (at most the mip count).
    int CountLevelsInData() const;

private:
    /// The level's bytes and its size as a w x (h x d) image; null when not held.
    uint8_t* GetLevel(int mipLevel, int& width, int& height) const;
    bool CheckPixelAccess(int mipLevel) const;
    void FreeData();

    int m_Width;
    int m_Height;
    int m_Depth;
    TextureFormat m_Format;
    uint8_t* m_Data;
    uint32_t m_DataSize;
    bool m_TextureUploaded;
};
