#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/TextureFormat.h"

/// The reference-counted pixel store of a texture: image after image, each a
/// whole mip chain, then one spare pixel (none for compressed formats).
struct TextureData;

class SharedTextureData : public ThreadSharedObject
{
public:
    explicit SharedTextureData(MemLabelIdentifier label);
    /// Describes the pixels; with allocate owns storage for them (filled with
    /// 0xCD when initialize is set, else left as allocated).
    SharedTextureData(MemLabelIdentifier label, int width, int height, TextureFormat format, int imageSize,
                      int imageCount, int mipCount, bool initialize, bool allocate);
    /// Borrows imageCount × imageSize bytes at data without owning them.
    SharedTextureData(MemLabelIdentifier label, int width, int height, TextureFormat format, int imageSize,
                      int imageCount, int mipCount, uint8_t* data);

    /// A view of one level of one image; false without bytes or for a compressed format.
    bool GetImageReference(ImageReference* image, int imageIndex, int mipLevel) const;
    ImageReference GetImageReference(int imageIndex, int mipLevel) const;

    /// Takes the format, size, mip and image counts of a crunched source and its
    /// pixels decompressed; logs "Decrunching failed." and answers false when they cannot be.
    bool GetCrunchDecompressedTextureData(const SharedTextureData& source);
    bool GetCrunchDecompressedTextureData(const TextureData& source);

    /// A private copy of this store (bytes and numbers) under label.
    SharedTextureData* Clone(MemLabelIdentifier label) const;

    uint8_t* GetRawImageData() { return m_Data.data(); }
    const uint8_t* GetRawImageData() const { return m_Data.data(); }
    size_t GetRawImageDataSize() const { return m_Data.size(); }

    dynamic_array<uint8_t> m_Data;
    int m_Width;
    int m_Height;
    TextureFormat m_Format;
    int m_ImageSize;
    int m_ImageCount;
    int m_MipCount;
};

/// A plain description of pixel data (not shared), as the streamed upload
/// fills it for its scaled and padded copies.
struct TextureData
{
    uint8_t* data = nullptr;
    uint64_t imageSize = 0;
    int width = 0;
    int height = 0;
    int imageCount = 0;
    TextureFormat format = kTexFormatNone;
    int mipCount = 0;

    ImageReference GetImageReference(int imageIndex, int mipLevel) const;
    /// Clears everything but the format.
    void Reset();
};

#include "Runtime/TextureFormats/TextureOp.h"
