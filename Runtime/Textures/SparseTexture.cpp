/*
 * Creates a texture on the device that is filled tile by tile instead of as a whole. InitTexture
 * has to succeed before tiles are accepted, and it also learns the tile size that later index
 * checks and data sizes depend on. Colour uploads are converted to the texture's format when
 * needed and then take the same path as raw ones. One created flag ties this together: it lets
 * uploads through and makes deletion happen once.
 */
#include "Runtime/Textures/SparseTexture.h"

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
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
const int kMaxSparseSide = 16384;
}

SparseTexture::SparseTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Width(0)
    , m_Height(0)
    , m_TileWidth(1)
    , m_TileHeight(1)
    , m_Format(kTexFormatARGB32)
    , m_IsCreated(false)
{
}

// Releases nothing itself; the device texture must already be gone through MainThreadCleanup or
// UnloadFromGfxDevice.
SparseTexture::~SparseTexture()
{
}

void SparseTexture::MainThreadCleanup()
{
    DeleteGfxTexture();
    Super::MainThreadCleanup();
}

void SparseTexture::UnloadFromGfxDevice(bool)
{
    DeleteGfxTexture();
}

// May be called repeatedly, since the flag makes a second call do nothing. The ID map entry is
// removed even without a device. Size and format remain, but uploads are refused until InitTexture
// runs again.
void SparseTexture::DeleteGfxTexture()
{
    if (!m_IsCreated)
        return;
    if (GetApiGfxDevicePtr() != nullptr)
        GetGfxDevice().DeleteTexture(m_TexID);
    RemoveFromTextureIDMap(m_TexID);
    m_IsCreated = false;
}

// All checks come before the old texture is deleted, so a refused call leaves an existing texture
// usable.
bool SparseTexture::InitTexture(int width, int height, TextureFormat format, int mipCount, bool linear)
{
    if (!IsValidTextureFormat(format))
    {
        ErrorString("Invalid texture format for SparseTexture");
        return false;
    }
    if (gGraphicsCaps.sparseTextureSupport == 0)
    {
        ErrorString("Sparse textures are not supported");
        return false;
    }
    if (width < 1 || width > kMaxSparseSide || height < 1 || height > kMaxSparseSide)
    {
        ErrorString("SparseTexture has out of range width / height");
        return false;
    }
    // The device has no per-format sparse table of its own: a format it cannot
    // sample is refused.
    if ((int)format >= GraphicsCaps::kTextureFormatSlots || !gGraphicsCaps.supportsTextureFormat[format])
    {
        ErrorString("SparseTexture format is not supported on this platform");
        return false;
    }
    // -1 asks for the full chain, positive counts are capped to it, and 0 or other negatives give
    // one level. For 1024x512 the full chain is 11 levels, so a request for 20 becomes 11.
    const int fullCount = CalculateMipMapCount3D(width, height, 1);
    if (mipCount == -1)
        mipCount = fullCount;
    else if (mipCount > 0)
        mipCount = std::min(mipCount, fullCount);
    else
        mipCount = 1;

    DeleteGfxTexture();
    m_ColorSpace = linear ? kTexColorSpaceLinear : kTexColorSpaceSRGB;
    m_Width = width;
    m_Height = height;
    m_MipCount = mipCount;
    m_Format = format;
    m_IsCreated = true;
    m_TexelSizeX = 1.0f / (float)width;
    m_TexelSizeY = 1.0f / (float)height;

    // Without a device the tile stays 1x1 and the rest of the setup still takes place.
    std::pair<int, int> tile(1, 1);
    if (GetApiGfxDevicePtr() != nullptr)
        tile = GetGfxDevice().CreateSparseTexture(m_TexID, width, height, format, mipCount,
                                                  GetActiveTextureColorSpace());
    AddToTextureIDMap(m_TexID, this);
    ApplySettings();
    // At least 1, because the tile index checks divide by these values.
    m_TileWidth = std::max(1, tile.first);
    m_TileHeight = std::max(1, tile.second);
    return true;
}

void SparseTexture::GetUploadTileSize(int mip, int& width, int& height) const
{
    // Small levels shrink the tile: with 128-pixel tiles, mip 4 of a 1024-wide texture is 64 wide,
    // and so is its upload. The tile's position plays no part, so at mip 0 of a 300-wide texture
    // tile 2 still takes data 128 wide, although 44 pixels remain.
    width = std::min(std::max(1, m_Width >> mip), m_TileWidth);
    height = std::min(std::max(1, m_Height >> mip), m_TileHeight);
}

bool SparseTexture::TileUploadErrorCheck(int tileX, int tileY, int mip) const
{
    // The one refusal that reports no error.
    if (gGraphicsCaps.sparseTextureSupport == 0)
        return false;
    if (!m_IsCreated)
    {
        ErrorStringObject("Uploading sparse texture tile before the texture is initialized!", GetInstanceID());
        return false;
    }
    if (mip < 0 || mip >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level for sparse texture tile upload", GetInstanceID());
        return false;
    }
    // The division rounds up so that a partly covered last tile counts: 300 pixels in 128-pixel
    // tiles give 427 / 128 = 3, so indices 0 to 2 pass.
    if (tileX < 0 || tileX >= (m_TileWidth + m_Width - 1) / m_TileWidth)
    {
        ErrorStringObject("Invalid tile X index for sparse texture tile upload", GetInstanceID());
        return false;
    }
    if (tileY < 0 || tileY >= (m_TileHeight + m_Height - 1) / m_TileHeight)
    {
        ErrorStringObject("Invalid tile Y index for sparse texture tile upload", GetInstanceID());
        return false;
    }
    return true;
}

// Null data skips the size check and is handed on to the device as null. Otherwise dataSize may
// exceed what the tile needs but not fall short. The last device argument is the bytes per pixel
// row, 65536 / 128 = 512 for a 128x128 RGBA32 tile.
void SparseTexture::UploadTile(int tileX, int tileY, int mip, const unsigned char* data, unsigned long dataSize)
{
    if (!TileUploadErrorCheck(tileX, tileY, mip))
        return;
    int tw = 0, th = 0;
    GetUploadTileSize(mip, tw, th);
    const int size = CalculateImageSize(tw, th, m_Format);
    if (data != nullptr && (unsigned long)size > dataSize)
    {
        ErrorStringObject("Not enough data passed for sparse texture tile upload", GetInstanceID());
        return;
    }
    if (GetApiGfxDevicePtr() != nullptr)
        GetGfxDevice().UploadSparseTextureTile(m_TexID, tileX, tileY, mip, data, (int)dataSize, size / th);
}

void SparseTexture::UploadTileColor32(int tileX, int tileY, int mip, const ColorRGBA32* colors, unsigned long count)
{
    if (!TileUploadErrorCheck(tileX, tileY, mip))
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Can't upload color data into a compressed sparse texture", GetInstanceID());
        return;
    }
    int tw = 0, th = 0;
    GetUploadTileSize(mip, tw, th);
    if (colors == nullptr)
    {
        if (TileUploadErrorCheck(tileX, tileY, mip) && GetApiGfxDevicePtr() != nullptr)
            GetGfxDevice().UploadSparseTextureTile(m_TexID, tileX, tileY, mip, nullptr, 0,
                                                   CalculateImageSize(tw, th, m_Format) / th);
        return;
    }
    // count is in pixels, not bytes: a 128x128 tile needs 16384. The factors are widened first so
    // the product is not formed in int.
    if (count < (unsigned long)tw * (unsigned long)th)
    {
        ErrorStringObject("Not enough data passed for sparse texture tile upload", GetInstanceID());
        return;
    }
    // The colours already have this layout, so they go up without a conversion buffer.
    if (m_Format == kTexFormatRGBA32)
    {
        UploadTile(tileX, tileY, mip, reinterpret_cast<const unsigned char*>(colors), count * 4);
        return;
    }
    const int rowBytes = GetRowBytesFromWidthAndFormat(tw, m_Format);
    const size_t bufferSize = (size_t)rowBytes * (size_t)th;
    // Holds the converted tile only until UploadTile returns. The const_cast on the colours is
    // there for the ImageReference constructor; they serve as the blit's source.
    uint8_t* buffer = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemTempAlloc, bufferSize, 16));
    ImageReference source(tw, th, tw * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors));
    ImageReference destination(tw, th, rowBytes, m_Format, buffer);
    destination.BlitImage(source, ImageReference::kBlitCopy);
    UploadTile(tileX, tileY, mip, buffer, bufferSize);
    ORVEL_FREE(kMemTempAlloc, buffer);
}

// The created flag and tile size are not transferred, so a newly loaded texture refuses uploads
// until InitTexture is called.
template<class TransferFunction>
void SparseTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MipCount, "m_MipCount");
    // Enums travel through a local int that is written back afterwards, which makes the same code
    // work for both reading and writing.
    int format = (int)m_Format;
    transfer.Transfer(format, "m_Format");
    m_Format = (TextureFormat)format;
    int colorSpace = (int)m_ColorSpace;
    transfer.Transfer(colorSpace, "m_ColorSpace");
    m_ColorSpace = (TextureColorSpace)colorSpace;
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

IMPLEMENT_OBJECT_CLASS(SparseTexture, SparseTexture)
IMPLEMENT_OBJECT_SERIALIZE(SparseTexture)
