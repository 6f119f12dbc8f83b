#include "Runtime/Textures/Texture2D.h"

#include <cstring>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Textures/DXTCompression.h"

namespace
{
const int kMaxTextureSide = 16384;

int LevelSide(int side, int level)
{
    const int value = side >> level;
    return value > 0 ? value : 1;
}
}

Texture2D::Texture2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_IsReadable(true), m_IsUnreloadable(false), m_TexData(nullptr), m_TextureFormat(-1)
{
}

Texture2D::~Texture2D()
{
    Release(m_TexData);
}

void Texture2D::Release(SharedTextureData* data)
{
    if (data == nullptr || --data->refCount > 0)
        return;
    ORVEL_FREE(kMemTexture, data->data);
    ORVEL_DELETE(data, kMemTexture);
}

TextureFormat Texture2D::GetTextureFormat() const
{
    if (m_TexData != nullptr)
        return m_TexData->format;
    return m_TextureFormat == -1 ? kTexFormatARGB32 : (TextureFormat)m_TextureFormat;
}

size_t Texture2D::ImageSize() const
{
    size_t total = 0;
    for (int level = 0; level < m_TexData->mipCount; ++level)
        total += (size_t)CalculateImageSize(LevelSide(m_TexData->width, level), LevelSide(m_TexData->height, level),
                                            m_TexData->format);
    return total;
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                            intptr_t)
{
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    {
        ErrorString("Texture has out of range width / height");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorString("TextureFormat is invalid!");
        return false;
    }
    if (mipCount == -1)
        mipCount = (flags & 1) != 0 ? CalculateMipMapCount3D(width, height, 1) : 1;
    if (mipCount < 1)
        mipCount = 1;
    if (imageCount < 1)
        imageCount = 1;

    SharedTextureData* data = ORVEL_NEW(SharedTextureData, kMemTexture);
    if (data == nullptr)
        return false;
    data->format = format;
    data->width = width;
    data->height = height;
    data->imageCount = imageCount;
    data->mipCount = mipCount;
    data->refCount = 1;
    data->data = nullptr;
    Release(m_TexData);
    m_TexData = data;
    m_TextureFormat = format;
    data->size = ImageSize() * (size_t)imageCount;
    data->data = static_cast<uint8_t*>(ORVEL_MALLOC(kMemTexture, data->size > 0 ? data->size : 1));
    if (data->data == nullptr)
    {
        Release(m_TexData);
        m_TexData = nullptr;
        return false;
    }
    memset(data->data, 0, data->size);
    return true;
}

void Texture2D::ShareTextureData(const Texture2D& other)
{
    if (other.m_TexData == m_TexData)
        return;
    Release(m_TexData);
    m_TexData = other.m_TexData;
    if (m_TexData != nullptr)
        ++m_TexData->refCount;
}

void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->refCount == 1)
        return;
    SharedTextureData* copy = ORVEL_NEW(SharedTextureData, kMemTexture);
    if (copy == nullptr)
        return;
    *copy = *m_TexData;
    copy->refCount = 1;
    copy->data = static_cast<uint8_t*>(ORVEL_MALLOC(kMemTexture, copy->size > 0 ? copy->size : 1));
    if (copy->data == nullptr)
    {
        ORVEL_DELETE(copy, kMemTexture);
        return;
    }
    memcpy(copy->data, m_TexData->data, copy->size);
    Release(m_TexData);
    m_TexData = copy;
}

bool Texture2D::GetWriteImageReference(ImageReference* out, int frame, int mipLevel)
{
    if (m_TexData == nullptr || IsCompressedTextureFormat(m_TexData->format) || frame < 0 ||
        frame >= m_TexData->imageCount || mipLevel < 0 || mipLevel >= m_TexData->mipCount)
        return false;
    const TextureFormat format = m_TexData->format;
    const int width = LevelSide(m_TexData->width, mipLevel);
    const int height = LevelSide(m_TexData->height, mipLevel);
    uint8_t* level = m_TexData->data + ImageSize() * (size_t)frame +
                     (size_t)CalculateMipMapOffset(m_TexData->width, m_TexData->height, format, mipLevel);
    *out = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, format), format, level);
    return out->IsValidImage();
}

bool Texture2D::ExtractImageImpl(ImageReference* out, ImageReference::BlitMode mode, bool, int mipLevel) const
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    if (mipLevel < 0 || mipLevel >= m_TexData->mipCount)
        return false;
    const TextureFormat format = m_TexData->format;
    const int width = LevelSide(m_TexData->width, mipLevel);
    const int height = LevelSide(m_TexData->height, mipLevel);
    uint8_t* level =
        m_TexData->data + (size_t)CalculateMipMapOffset(m_TexData->width, m_TexData->height, format, mipLevel);
    if (!IsCompressedTextureFormat(format))
    {
        out->BlitImage(ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, format), format, level),
                       mode);
        return true;
    }
    // Decode whole blocks into 32-bit pixels, then blit the level's part.
    const int blockWidth = (width + 3) & ~3;
    const int blockHeight = (height + 3) & ~3;
    std::vector<uint32_t> decoded((size_t)blockWidth * blockHeight);
    if (!DecompressNativeTextureFormat(format, width, height, reinterpret_cast<const unsigned int*>(level), blockWidth,
                                       blockHeight, decoded.data()))
        return false;
    out->BlitImage(ImageReference(width, height, blockWidth * 4, kTexFormatRGBA32, decoded.data()), mode);
    return true;
}

void Texture2D::RebuildMipMap()
{
    // The mip builder fills a whole chain: a partial chain is left as it is.
    if (m_TexData == nullptr || m_TexData->mipCount <= 1 || IsCompressedTextureFormat(m_TexData->format) ||
        m_TexData->mipCount != CalculateMipMapCount3D(m_TexData->width, m_TexData->height, 1))
        return;
    UnshareTextureData();
    const size_t imageSize = ImageSize();
    for (int frame = 0; frame < m_TexData->imageCount; ++frame)
        CreateMipMap(m_TexData->data + imageSize * (size_t)frame, m_TexData->width, m_TexData->height, 1,
                     m_TexData->format);
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
}

IMPLEMENT_OBJECT_CLASS(Texture2D, Texture2D)
