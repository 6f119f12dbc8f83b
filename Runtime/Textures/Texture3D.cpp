#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Textures/PixelAccess.h"

namespace
{
const int kMaxVolumeSide = 2048;
const TransferMetaFlags kTexture3DSizeFlags = (TransferMetaFlags)16;
// Device upload flags: 2 a new texture (a volume is never flagged a full upload).
const unsigned kVolumeUploadNew = 2;

int LevelSide(int side, int level)
{
    return std::max(1, side >> level);
}

/// Bytes of one level.
uint64_t LevelBytes(int width, int height, int depth, TextureFormat format, int level)
{
    return (uint64_t)LevelSide(width, level) * LevelSide(height, level) * LevelSide(depth, level)
        * (uint64_t)GetBytesFromTextureFormat(format);
}
} // namespace

Texture3D::Texture3D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Width(0)
    , m_Height(0)
    , m_Depth(0)
    , m_Format(kTexFormatARGB32)
    , m_Data(nullptr)
    , m_DataSize(0)
    , m_TextureUploaded(false)
{
    m_MipCount = 1;
}

Texture3D::~Texture3D()
{
    DestroyTexture();
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void* Texture3D::AllocateTextureData(int size, TextureFormat format, bool fill)
{
    const size_t bytes = (size_t)(unsigned)size + (size_t)GetBytesFromTextureFormat(format);
    void* block = malloc_internal(bytes, 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block != nullptr && fill)
        memset(block, 0xCD, bytes);
    return block;
}

void Texture3D::FreeData()
{
    if (m_Data != nullptr)
        ORVEL_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

void Texture3D::DeleteGfxTexture()
{
    if (m_TextureUploaded && GetApiGfxDevicePtr() != nullptr)
        GetGfxDevice().DeleteTexture(m_TexID);
    m_TextureUploaded = false;
}

void Texture3D::DestroyTexture()
{
    FreeData();
    DeleteGfxTexture();
}

void Texture3D::UnloadFromGfxDevice(bool)
{
    DeleteGfxTexture();
}

void Texture3D::MainThreadCleanup()
{
    DeleteGfxTexture();
    Super::MainThreadCleanup();
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipmaps)
{
    if (!IsPowerOfTwoOrZeroTextureSize(width) || !IsPowerOfTwoOrZeroTextureSize(height) ||
        !IsPowerOfTwoOrZeroTextureSize(depth))
    {
        ErrorStringObject("Texture3D has non-power of two size", GetInstanceID());
        return false;
    }
    if ((int)format > kTexFormatAlpha16 || !IsValidTextureFormat(format))
    {
        ErrorStringObject("Invalid texture format for Texture3D", GetInstanceID());
        return false;
    }
    if ((unsigned)width > (unsigned)kMaxVolumeSide || (unsigned)height > (unsigned)kMaxVolumeSide
        || (unsigned)depth > (unsigned)kMaxVolumeSide)
    {
        ErrorStringObject("Texture3D has out of range width / height / depth", GetInstanceID());
        return false;
    }
    const int mipCount = mipmaps ? CalculateMipMapCount3D(width, height, depth) : 1;
    uint64_t size = 0;
    for (int level = 0; level < mipCount; ++level)
        size += LevelBytes(width, height, depth, format, level);
    if (size >= ((uint64_t)1 << 31))
    {
        ErrorStringObject("Texture3D is too large", GetInstanceID());
        return false;
    }
    uint8_t* block = (uint8_t*)AllocateTextureData((int)size, format, true);
    if (block == nullptr)
        return false;

    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = std::max(mipCount, 1);
    FreeData();
    DeleteGfxTexture();
    m_Data = block;
    m_DataSize = (uint32_t)size;
    m_TexelSizeX = 1.0f / (float)width;
    m_TexelSizeY = 1.0f / (float)height;
    return true;
}

int Texture3D::CountLevelsInData() const
{
    if (m_Data == nullptr)
        return 0;
    uint64_t offset = 0;
    int levels = 0;
    for (int level = 0; level < CountMipmaps(); ++level)
    {
        offset += LevelBytes(m_Width, m_Height, m_Depth, m_Format, level);
        if (offset > m_DataSize)
            break;
        levels = level + 1;
    }
    return levels;
}

uint8_t* Texture3D::GetLevel(int mipLevel, int& width, int& height) const
{
    uint64_t offset = 0;
    for (int level = 0; level < mipLevel; ++level)
        offset += LevelBytes(m_Width, m_Height, m_Depth, m_Format, level);
    if (offset + LevelBytes(m_Width, m_Height, m_Depth, m_Format, mipLevel) > m_DataSize)
        return nullptr;
    width = LevelSide(m_Width, mipLevel);
    height = LevelSide(m_Height, mipLevel) * LevelSide(m_Depth, mipLevel);
    return m_Data + offset;
}

// ---------------------------------------------------------------- upload

void Texture3D::UploadTexture(bool force)
{
    if (!GetGraphicsCaps().has3DTexture)
        return;
    // A file may hold fewer bytes than its levels need: upload the levels it holds.
    const int levels = CountLevelsInData();
    if (levels == 0)
        return;
    const unsigned flags = (force || !m_TextureUploaded) ? kVolumeUploadNew : 0;
    GfxDevice& device = GetGfxDevice();
    device.UploadTexture3D(m_TexID, m_Data, (int)m_DataSize, m_Width, m_Height, m_Depth, m_Format, levels, flags);
    AddToTextureIDMap(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    m_TextureUploaded = true;
}

void Texture3D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if ((int)mode == 0 || ((int)mode == 4 && m_Data == nullptr))
        return;
    UploadTexture(false);
}

void Texture3D::RebuildMipMap()
{
    if (CountMipmaps() == 1 || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (CountLevelsInData() < CountMipmaps())
        return;
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::UpdateImageData(bool rebuildMips)
{
    if (rebuildMips)
        RebuildMipMap();
    UploadTexture(false);
}

// ---------------------------------------------------------------- pixels

bool Texture3D::CheckPixelAccess(int mipLevel) const
{
    if (m_Data == nullptr)
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return false;
    }
    if (mipLevel < 0 || mipLevel >= CountMipmaps() || mipLevel >= CountLevelsInData())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    return true;
}

void Texture3D::SetPixels(int count, const ColorRGBAf* colors, int mipLevel)
{
    if (colors == nullptr || count == 0 || !CheckPixelAccess(mipLevel))
        return;
    int width, height;
    uint8_t* level = GetLevel(mipLevel, width, height);
    if (level != nullptr)
        SetImagePixelBlock(level, width, height, m_Format, 0, 0, width, height, count, colors);
}

void Texture3D::SetPixels32(int count, const ColorRGBA32* colors, int mipLevel)
{
    if (colors == nullptr || count == 0 || !CheckPixelAccess(mipLevel))
        return;
    int width, height;
    uint8_t* level = GetLevel(mipLevel, width, height);
    if (level == nullptr)
        return;
    if ((int64_t)count != (int64_t)width * height)
    {
        ErrorStringObject("SetPixels32 called with invalid number of pixels in the array", GetInstanceID());
        return;
    }
    const ImageReference source(width, height, width * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors));
    ImageReference destination(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format, level);
    destination.BlitImage(source, ImageReference::kBlitCopy);
}

void Texture3D::GetPixels(ColorRGBAf* output, int mipLevel) const
{
    if (output == nullptr || !CheckPixelAccess(mipLevel))
        return;
    int width, height;
    const uint8_t* level = GetLevel(mipLevel, width, height);
    if (level != nullptr)
        GetImagePixelBlock<ColorRGBAf>(level, width, height, m_Format, 0, 0, width, height, output);
}

void Texture3D::GetPixels32(ColorRGBA32* output, int mipLevel) const
{
    if (output == nullptr || !CheckPixelAccess(mipLevel))
        return;
    int width, height;
    const uint8_t* level = GetLevel(mipLevel, width, height);
    if (level != nullptr)
        GetImagePixelBlock<ColorRGBA32>(level, width, height, m_Format, 0, 0, width, height, output);
}

bool Texture3D::ExtractImageImpl(ImageReference* image, int blitMode, bool, int) const
{
    if (m_Data == nullptr)
        return false;
    const int width = LevelSide(m_Width, 0), height = LevelSide(m_Height, 0);
    if ((uint64_t)width * height * GetBytesFromTextureFormat(m_Format) > m_DataSize)
        return false;
    const ImageReference slice(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format, m_Data);
    image->BlitImage(slice, (ImageReference::BlitMode)blitMode);
    return true;
}

// ---------------------------------------------------------------- serialization

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(2);
        int format = (int)m_Format;
        int mipCount = m_MipCount;
        transfer.Transfer(m_Width, "m_Width", kTexture3DSizeFlags);
        transfer.Transfer(m_Height, "m_Height", kTexture3DSizeFlags);
        transfer.Transfer(m_Depth, "m_Depth", kTexture3DSizeFlags);
        transfer.Transfer(format, "m_Format");
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            mipCount = mipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
        }
        else
        {
            transfer.Transfer(mipCount, "m_MipCount", kTexture3DSizeFlags);
        }
        transfer.Align();
        unsigned dataSize = m_DataSize;
        transfer.Transfer(dataSize, "m_DataSize", kTexture3DSizeFlags);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.TransferTypeless(&dataSize, "image data", kHiddenFieldFlag);
        if constexpr (TransferFunction::IsReading())
        {
            m_Format = (TextureFormat)format;
            m_MipCount = std::max(mipCount, 1);
            DestroyTexture();
            // No valid volume reaches 2^31 bytes: a larger claim keeps no data.
            if (dataSize < (1u << 31))
                m_Data = (uint8_t*)AllocateTextureData((int)dataSize, m_Format, false);
            m_DataSize = m_Data != nullptr ? dataSize : 0;
            m_TexelSizeX = 1.0f / (float)m_Width;
            m_TexelSizeY = 1.0f / (float)m_Height;
            transfer.TransferTypelessData(dataSize, m_Data);
        }
        else
        {
            transfer.TransferTypelessData(dataSize, m_Data);
        }
    }
}

IMPLEMENT_OBJECT_CLASS(Texture3D, Texture3D)
IMPLEMENT_OBJECT_SERIALIZE(Texture3D)
