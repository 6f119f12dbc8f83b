// Reading and changing the pixels of a 2D texture in memory: single pixels,
// rectangles, whole levels, render-target read-back, apply, resize, run-time
// DXT compression, PNG/JPEG encoding and raw byte replacement.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/RepeatingLogMessage.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/Textures/ImageEncoder.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const char* const kCompressedSetPixelMessage = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

ColorRGBAf OpaqueWhite()
{
    return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

TextureWrapMode WrapModeOf(const TextureSettings& settings)
{
    return (TextureWrapMode)settings.m_WrapMode;
}
} // namespace

bool Texture2D::CheckHasPixelData() const
{
    if (m_TexData != nullptr && m_TexData->m_Width != 0 && m_TexData->m_Height != 0)
        return true;
    std::string message;
    if (m_TexData != nullptr)
        message = Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->m_Width,
                         m_TexData->m_Height);
    else if (m_IsReadable)
        message = Format("Texture '%s' has no data", GetName());
    else
        message = Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                         "can make the texture readable in the Texture Import Settings.",
                         GetName());
    LogRepeatingStringWithFlags(message, kLogModeError, GetInstanceID());
    return false;
}

bool Texture2D::CheckImageIndex(int image, const char* operation) const
{
    const int count = m_TexData != nullptr ? m_TexData->m_ImageCount : 0;
    if (image >= 0 && image < count)
        return true;
    ErrorStringObject(Format("%s called on an undefined image (valid values are 0 - %d", operation, count - 1),
                      GetInstanceID());
    return false;
}

bool Texture2D::CheckMipLevel(int mipLevel) const
{
    if (mipLevel >= 0 && mipLevel < m_MipCount)
        return true;
    ErrorStringObject("Invalid mip level", GetInstanceID());
    return false;
}

uint8_t* Texture2D::GetLevelData(int image, int mipLevel, int& width, int& height) const
{
    const SharedTextureData& store = *m_TexData;
    width = std::max(store.m_Width >> mipLevel, 1);
    height = std::max(store.m_Height >> mipLevel, 1);
    const size_t offset = (size_t)image * (size_t)store.m_ImageSize
        + (size_t)CalculateMipMapOffset(store.m_Width, store.m_Height, store.m_Format, mipLevel);
    const size_t levelBytes = (size_t)CalculateImageSize(width, height, store.m_Format);
    if (offset + levelBytes > store.m_Data.size())
        return nullptr;
    return const_cast<uint8_t*>(store.m_Data.data()) + offset;
}

// ---------------------------------------------------------------- single pixels

void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckHasPixelData() || !CheckImageIndex(image, "SetPixel"))
        return;
    UnshareTextureData();
    ImageReference view;
    if (!m_TexData->GetImageReference(&view, image, 0))
    {
        if (IsCompressedTextureFormat(GetTextureFormat()))
            ErrorStringObject(kCompressedSetPixelMessage, GetInstanceID());
        else
            ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    SetImagePixel(view, x, y, WrapModeOf(m_TextureSettings), color);
}

ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    if (!CheckHasPixelData() || !CheckImageIndex(image, "GetPixel"))
        return OpaqueWhite();
    int width, height;
    const uint8_t* data = GetLevelData(image, 0, width, height);
    if (data == nullptr)
        return OpaqueWhite();
    return GetImagePixel<ColorRGBAf>(data, width, height, GetTextureFormat(), WrapModeOf(m_TextureSettings), x, y);
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckHasPixelData() || !CheckImageIndex(image, "GetPixelBilinear"))
        return OpaqueWhite();
    int width, height;
    const uint8_t* data = GetLevelData(image, 0, width, height);
    if (data == nullptr)
        return OpaqueWhite();
    return GetImagePixelBilinear(data, width, height, GetTextureFormat(), WrapModeOf(m_TextureSettings), u, v);
}

// ---------------------------------------------------------------- rectangles

void Texture2D::SetPixels(int x, int y, int width, int height, int pixelCount, const ColorRGBAf* pixels,
                          int mipLevel, int image)
{
    if (width == 0 || height == 0)
        return;
    if (!CheckHasPixelData() || !CheckMipLevel(mipLevel) || !CheckImageIndex(image, "SetPixels"))
        return;
    UnshareTextureData();
    int levelWidth, levelHeight;
    uint8_t* data = GetLevelData(image, mipLevel, levelWidth, levelHeight);
    if (data == nullptr)
        return;
    SetImagePixelBlock(data, levelWidth, levelHeight, GetTextureFormat(), x, y, width, height, pixelCount, pixels);
}

namespace
{
template<class ColorType>
bool GetTexturePixels(const Texture2D& texture, const uint8_t* data, int levelWidth, int levelHeight, int x, int y,
                      int width, int height, ColorType* output)
{
    if (data == nullptr)
        return false;
    return GetImagePixelBlock<ColorType>(data, levelWidth, levelHeight, texture.GetTextureFormat(), x, y, width,
                                         height, output);
}
} // namespace

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* output, int image) const
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckHasPixelData() || !CheckMipLevel(mipLevel) || !CheckImageIndex(image, "GetPixels"))
        return false;
    int levelWidth, levelHeight;
    const uint8_t* data = GetLevelData(image, mipLevel, levelWidth, levelHeight);
    return GetTexturePixels(*this, data, levelWidth, levelHeight, x, y, width, height, output);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBA32* output, int image) const
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckHasPixelData() || !CheckMipLevel(mipLevel) || !CheckImageIndex(image, "GetPixels"))
        return false;
    int levelWidth, levelHeight;
    const uint8_t* data = GetLevelData(image, mipLevel, levelWidth, levelHeight);
    return GetTexturePixels(*this, data, levelWidth, levelHeight, x, y, width, height, output);
}

// ---------------------------------------------------------------- whole levels

namespace
{
bool InsufficientBuffer(int count, int width, int height)
{
    if ((int64_t)count >= (int64_t)width * height)
        return false;
    ErrorString(Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", count,
                       width, height));
    return true;
}

/// Decodes level mipLevel of a DXT store into output (width x height colours).
bool DecompressLevel(const SharedTextureData& store, int mipLevel, ColorRGBA32* output, int outputCount)
{
    if (mipLevel < 0 || mipLevel >= std::max(store.m_MipCount, 1))
        return false;
    const int m = GetMinimumTextureMipSizeForFormat(store.m_Format);
    const int width = std::max(store.m_Width >> mipLevel, m);
    const int height = std::max(store.m_Height >> mipLevel, m);
    if (InsufficientBuffer(outputCount, width, height))
        return false;
    const size_t offset = (size_t)CalculateMipMapOffset(store.m_Width, store.m_Height, store.m_Format, mipLevel);
    if (offset + (size_t)CalculateImageSize(width, height, store.m_Format) > store.m_Data.size())
        return false;
    const unsigned int* source = (const unsigned int*)(store.m_Data.data() + offset);
    if (width % m == 0 && height % m == 0)
        return DecompressNativeTextureFormatWithMipLevel(store.m_Format, width, height, mipLevel, source, width,
                                                         height, (unsigned int*)output);
    const int paddedWidth = (width + m - 1) / m * m;
    const int paddedHeight = (height + m - 1) / m * m;
    Image padded(paddedWidth, paddedHeight, kTexFormatRGBA32);
    if (padded.GetImageData() == nullptr)
        return false;
    DecompressNativeTextureFormatWithMipLevel(store.m_Format, paddedWidth, paddedHeight, mipLevel, source,
                                              paddedWidth, paddedHeight, (unsigned int*)padded.GetImageData());
    ImageReference destination(width, height, width * 4, kTexFormatRGBA32, output);
    destination.BlitImage(padded.ClipImage(0, 0, width, height), ImageReference::kBlitCopy);
    return true;
}
} // namespace

bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* output, int outputCount) const
{
    if (m_TexData == nullptr)
        return false;
    if (m_TexData->m_Width == 0 || m_TexData->m_Height == 0)
    {
        ErrorStringObject(Format("GetPixels32 called on a degenerate image (dimensions %dx%d)", m_TexData->m_Width,
                                 m_TexData->m_Height),
                          GetInstanceID());
        return false;
    }
    const TextureFormat format = m_TexData->m_Format;
    if (!IsCompressedTextureFormat(format))
    {
        ImageReference level;
        if (!m_TexData->GetImageReference(&level, 0, mipLevel))
            return false;
        if (InsufficientBuffer(outputCount, level.GetWidth(), level.GetHeight()))
            return false;
        ImageReference destination(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                                   output);
        destination.BlitImage(level, ImageReference::kBlitCopy);
        return true;
    }
    if (IsCrunchedTextureFormat(format))
    {
        SharedTextureData decrunched(kMemTempAlloc);
        if (!decrunched.GetCrunchDecompressedTextureData(*m_TexData))
            return false;
        return DecompressLevel(decrunched, mipLevel, output, outputCount);
    }
    return DecompressLevel(*m_TexData, mipLevel, output, outputCount);
}

void Texture2D::SetPixels32(int mipLevel, const ColorRGBA32* pixels, int pixelCount)
{
    if (m_TexData == nullptr)
        return;
    ImageReference level;
    if (!GetWriteImageReference(&level, 0, mipLevel))
        return;
    if ((int64_t)pixelCount != (int64_t)level.GetWidth() * level.GetHeight())
        return;
    const ImageReference source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                                const_cast<ColorRGBA32*>(pixels));
    level.BlitImage(source, ImageReference::kBlitCopy);
}

void Texture2D::SetPixels32(int x, int y, int width, int height, int mipLevel, const ColorRGBA32* pixels)
{
    if (width <= 0 || height <= 0 || m_TexData == nullptr)
        return;
    ImageReference level;
    if (!GetWriteImageReference(&level, 0, mipLevel))
        return;
    if (x < 0 || y < 0 || (int64_t)x + width > level.GetWidth() || (int64_t)y + height > level.GetHeight())
        return;
    const ImageReference source(width, height, width * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(pixels));
    level.BlitImage(x, y, source);
}

// ---------------------------------------------------------------- render target read-back

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flipped,
                           bool computeMipMap)
{
    if (destX < 0 || destY < 0 || destX >= GetDataWidth() || destY >= GetDataHeight())
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
    {
        const RenderSurfaceHandle active = device.GetActiveRenderColorSurface(0);
        if (active.object != nullptr && active.object->backBuffer)
            ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside "
                              "drawing frame.",
                              GetInstanceID());
    }
    const int imageCount = m_TexData != nullptr ? m_TexData->m_ImageCount : 0;
    if (image < 0 || image >= imageCount)
    {
        ErrorStringObject(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                                 imageCount - 1),
                          GetInstanceID());
        return;
    }
    const TextureFormat format = GetTextureFormat();
    const GfxDeviceRenderer renderer = device.GetRenderer();
    const bool alpha8 = format == kTexFormatAlpha8
        && (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererMetal);
    if (format != kTexFormatRGB24 && format != kTexFormatARGB32 && format != kTexFormatARGBFloat
        && format != kTexFormatRGBAHalf && format != kTexFormatRGBAFloat && !alpha8)
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or "
                          "RGBAHalf",
                          GetInstanceID());
        return;
    }
    ImageReference view;
    if (!GetWriteImageReference(&view, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, GetDataWidth() - destX);
    height = std::min(height, GetDataHeight() - destY);
    device.ReadbackImage(view, x, y, width, height, destX, destY);
    if (flipped && width > 0 && height > 0)
    {
        ImageReference region = view.ClipImage(destX, destY, width, height);
        region.FlipImageY();
    }
    if (computeMipMap && HasMipMap())
        RebuildMipMap();
}

// ---------------------------------------------------------------- apply, resize, compress

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    if (IsCompressedTextureFormat(GetTextureFormat()) || !updateMipmaps)
        UpdateImageDataDontTouchMipmap();
    else
        UpdateImageData();
}

bool Texture2D::ResizeWithFormat(int width, int height, TextureFormat format, int flags)
{
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return InitTexture(width, height, format, flags, 1, -1, 0);
}

void Texture2D::Compress(bool highQuality)
{
    if (!m_IsReadable)
    {
        ErrorStringObject(Format("Texture '%s' is not readable, Compress will not work. You can make the texture "
                                 "readable in the Texture Import Settings.",
                                 GetName()),
                          GetInstanceID());
        return;
    }
    if (!GetGraphicsCaps().hasS3TCCompression)
        return;
    const TextureFormat oldFormat = GetTextureFormat();
    if (IsCompressedTextureFormat(oldFormat))
        return;

    const int width = GetDataWidth(), height = GetDataHeight();
    const bool mips = HasMipMap();
    const int bufferSize = mips ? CalculateImageMipMapSize(width, height, kTexFormatRGBA32)
                                : CalculateImageSize(width, height, kTexFormatRGBA32);
    if (bufferSize <= 0)
        return;
    uint8_t* buffer = (uint8_t*)ORVEL_MALLOC(kMemTempAlloc, (size_t)bufferSize);
    const int levels = mips ? CalculateMipMapCount3D(width, height, 1) : 1;
    for (int level = 0; level < levels; ++level)
    {
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        ImageReference destination(w, h, w * 4, kTexFormatRGBA32,
                                   buffer + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level));
        ExtractImageInternal(&destination, ImageReference::kBlitCopy, true, 0);
    }

    const bool alpha = HasAlphaTextureFormat(oldFormat);
    const TextureFormat newFormat = alpha ? kTexFormatDXT5 : kTexFormatDXT1;
    if (!InitTexture(width, height, newFormat, mips ? kMipmapMask : 0, 1, -1, 0))
    {
        ErrorString("Unable to create destination texture");
        ORVEL_FREE(kMemTempAlloc, buffer);
        return;
    }
    for (int level = 0; level < levels; ++level)
    {
        UnshareTextureData();
        if (m_TexData == nullptr)
            break;
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        FastCompressImage(w, h, buffer + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level),
                          m_TexData->m_Data.data() + CalculateMipMapOffset(width, height, newFormat, level), alpha,
                          highQuality);
    }
    ORVEL_FREE(kMemTempAlloc, buffer);
    UpdateImageDataDontTouchMipmap();
}

// ---------------------------------------------------------------- encoding and raw data

bool Texture2D_EncodeTo(Texture2D& texture, dynamic_array<unsigned char, 1>& output, int kind, int quality)
{
    if (IsCompressedTextureFormat(texture.GetTextureFormat()))
    {
        ErrorStringObject(kCompressedSetPixelMessage, texture.GetInstanceID());
        return false;
    }
    ImageReference view;
    if (!texture.GetWriteImageReference(&view, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", texture.GetInstanceID());
        return false;
    }
    const bool encoded = kind == 0 ? ConvertImageToPNGBuffer(view, output) : ConvertImageToJPGBuffer(view, output, quality);
    if (!encoded)
    {
        ErrorString(Format("Failed to encode to %s", kind == 0 ? "PNG" : "JPG"));
        return false;
    }
    return true;
}

bool Texture2D::EncodeToPNG(dynamic_array<unsigned char, 1>& output)
{
    return Texture2D_EncodeTo(*this, output, 0, 0);
}

bool Texture2D::EncodeToJPG(dynamic_array<unsigned char, 1>& output, int quality)
{
    return Texture2D_EncodeTo(*this, output, 1, quality);
}

bool Texture2D::LoadRawTextureData(const unsigned char* bytes, size_t count)
{
    if (m_TexData != nullptr && IsCrunchedTextureFormat(m_TexData->m_Format))
    {
        if (count > 0x7FFFFFFF)
            return false;
        InitTextureInternal(m_TexData->m_Width, m_TexData->m_Height, m_TexData->m_Format, (int)count, 0, 1,
                            m_MipCount);
    }
    if (m_TexData == nullptr)
        return true;
    if ((size_t)m_TexData->m_ImageSize > count)
        return false;
    UnshareTextureData();
    if (m_TexData->m_ImageSize > 0)
        memcpy(m_TexData->m_Data.data(), bytes, (size_t)m_TexData->m_ImageSize);
    return true;
}
