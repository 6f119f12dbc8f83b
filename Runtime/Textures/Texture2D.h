#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture.h"

/// A 2D texture (class 28) with CPU-side pixel data: imageCount images, each a
/// chain of mipCount levels stored one after the other. Pixel data is shared
/// between copies until UnshareTextureData makes it private.
class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture)
public:
    Texture2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture2D() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    /// Allocates zeroed pixel data for the size and format; mipCount -1 means
    /// a full chain when bit 0 of flags is set, else one level. False, after
    /// logging, for a side outside 0 to 16384 or an unknown format.
    bool InitTexture(int width, int height, TextureFormat format, int flags = 0, int imageCount = 1,
                     int mipCount = -1, intptr_t nativeTexture = 0);

    bool HasPixelData() const { return m_TexData != nullptr; }
    uint8_t* GetRawImageData() const { return m_TexData != nullptr ? m_TexData->data : nullptr; }
    size_t GetRawImageDataSize() const { return m_TexData != nullptr ? m_TexData->size : 0; }
    /// The pixel data's format, else the stored format (-1 reads as ARGB32).
    TextureFormat GetTextureFormat() const;
    void SetStoredFormat(int format) { m_TextureFormat = format; }

    int GetDataWidth() const { return m_TexData != nullptr ? m_TexData->width : 0; }
    int GetDataHeight() const { return m_TexData != nullptr ? m_TexData->height : 0; }
    bool HasMipMap() const override { return CountDataMipmaps() > 1; }
    /// Levels in the pixel data (1 without data).
    int CountDataMipmaps() const { return m_TexData != nullptr ? m_TexData->mipCount : 1; }

    /// Makes the pixel data private to this texture before it is written.
    void UnshareTextureData();
    /// Shares other's pixel data (copy on write).
    void ShareTextureData(const Texture2D& other);
    /// A writable view on mip level mipLevel of image frame; false without
    /// data or for a compressed format.
    bool GetWriteImageReference(ImageReference* out, int frame, int mipLevel);
    /// Copies level mipLevel of the first image into out, converting and
    /// decompressing, with the blit mode; false after "Texture is not
    /// accessible." without pixel data.
    bool ExtractImageImpl(ImageReference* out, ImageReference::BlitMode mode, bool flipped, int mipLevel) const;
    /// Recomputes every mip level from level 0.
    void RebuildMipMap();
    /// With mode 0 applies the new pixel data (there is no device copy to update here).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    bool m_IsReadable;
    bool m_IsUnreloadable;

private:
    struct SharedTextureData
    {
        uint8_t* data;
        size_t size;
        TextureFormat format;
        int width;
        int height;
        int imageCount;
        int mipCount;
        int refCount;
    };

    static void Release(SharedTextureData* data);
    size_t ImageSize() const;

    SharedTextureData* m_TexData;
    int m_TextureFormat;
};
