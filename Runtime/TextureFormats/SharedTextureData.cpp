/*
 * Stores the pixels of a texture with the numbers that describe them, and hands out views of
 * single mip levels. A level is found by skipping imageIndex whole images and then the larger
 * levels of its chain. The shared store checks its indices and byte count before it gives a view,
 * while the plain description trusts its caller. Views point into the stored bytes, so they hold
 * only as long as those bytes stay in place.
 */
#include "Runtime/TextureFormats/SharedTextureData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/TextureFormats/DXTCompression.h"

SharedTextureData::SharedTextureData(MemLabelIdentifier label)
    : ThreadSharedObject(label)
    , m_Data(MemLabel(label))
    , m_Width(0)
    , m_Height(0)
    , m_Format(kTexFormatNone)
    , m_ImageSize(0)
    , m_ImageCount(0)
    , m_MipCount(0)
{
}

SharedTextureData::SharedTextureData(MemLabelIdentifier label, int width, int height, TextureFormat format,
                                     int imageSize, int imageCount, int mipCount, bool initialize, bool allocate)
    : SharedTextureData(label, width, height, format, imageSize, imageCount, mipCount, nullptr)
{
    // Without allocation the store keeps its numbers but has no bytes, and GetImageReference
    // answers false.
    if (!allocate)
        return;
    const size_t spare = IsCompressedTextureFormat(format) ? 0 : (size_t)GetBytesForOnePixel(format);
    // Negative counts are raised to 0 before the cast, which would otherwise turn them into huge
    // sizes.
    const size_t bytes = (size_t)std::max(imageSize, 0) * (size_t)std::max(imageCount, 0) + spare;
    if (initialize)
        m_Data.resize_initialized(bytes, 0xCD);
    else
        m_Data.resize_uninitialized(bytes);
}

SharedTextureData::SharedTextureData(MemLabelIdentifier label, int width, int height, TextureFormat format,
                                     int imageSize, int imageCount, int mipCount, uint8_t* data)
    : ThreadSharedObject(label)
    , m_Data(MemLabel(label))
    , m_Width(width)
    , m_Height(height)
    , m_Format(format)
    , m_ImageSize(imageSize)
    , m_ImageCount(imageCount)
    , m_MipCount(mipCount)
{
    if (data != nullptr)
        m_Data.assign_external(data, (size_t)imageSize * (size_t)imageCount);
}

bool SharedTextureData::GetImageReference(ImageReference* image, int imageIndex, int mipLevel) const
{
    // A mip count of 0 still allows level 0.
    if (m_Data.empty() || IsCompressedTextureFormat(m_Format) || mipLevel < 0 || mipLevel >= std::max(m_MipCount, 1) ||
        imageIndex < 0 || imageIndex >= m_ImageCount)
        return false;
    // Sizes halve rounding down but stop at 1: a 5 x 3 image has 2 x 1 at level 1 and 1 x 1 at
    // level 2.
    const int width = std::max(m_Width >> mipLevel, 1);
    const int height = std::max(m_Height >> mipLevel, 1);
    const size_t offset =
        (size_t)imageIndex * (size_t)m_ImageSize + (size_t)CalculateMipMapOffset(m_Width, m_Height, m_Format, mipLevel);
    const size_t levelBytes = (size_t)GetRowBytesFromWidthAndFormat(width, m_Format) * (size_t)height;
    // Catches a store whose numbers promise more bytes than it holds, before a view could reach
    // past the end.
    if (offset + levelBytes > m_Data.size())
        return false;
    *image = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format,
                            const_cast<uint8_t*>(m_Data.data()) + offset);
    return true;
}

ImageReference SharedTextureData::GetImageReference(int imageIndex, int mipLevel) const
{
    ImageReference image;
    if (!GetImageReference(&image, imageIndex, mipLevel))
        return ImageReference();
    return image;
}

SharedTextureData* SharedTextureData::Clone(MemLabelIdentifier label) const
{
    SharedTextureData* copy = ORVEL_NEW(SharedTextureData, label)(label);
    copy->m_Data.set_memory_label(m_Data.get_memory_label());
    // Copies the bytes, so the clone of a store that borrows its pixels does not depend on the
    // lender.
    copy->m_Data.assign(m_Data.begin(), m_Data.end());
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    copy->m_Format = m_Format;
    copy->m_ImageSize = m_ImageSize;
    copy->m_ImageCount = m_ImageCount;
    copy->m_MipCount = m_MipCount;
    return copy;
}

// Nothing is checked here: data, index and level must be valid. The image offset is computed in 64
// bits because imageSize is.
ImageReference TextureData::GetImageReference(int imageIndex, int mipLevel) const
{
    const int w = std::max(width >> mipLevel, 1);
    const int h = std::max(height >> mipLevel, 1);
    uint8_t* level = data + imageIndex * imageSize + CalculateMipMapOffset(width, height, format, mipLevel);
    return ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, format), format, level);
}

// The pointer is dropped without being freed; whoever set it still has to release the memory.
void TextureData::Reset()
{
    data = nullptr;
    imageSize = 0;
    width = 0;
    height = 0;
    imageCount = 0;
    mipCount = 0;
}
