#include "Runtime/TextureFormats/DXTCompression.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Platform/Crunch/Crunch.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/TextureFormats/StbDxt.h"

namespace
{
inline uint32_t ReadU16(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8;
}

inline uint32_t PackRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}

// Decodes the 8-byte colour block at block into 16 pixels at dest.
void DecodeColorBlock(const uint8_t* block, unsigned int* dest, int destPitch, bool allowThreeColor)
{
    const uint32_t c0 = ReadU16(block);
    const uint32_t c1 = ReadU16(block + 2);
    uint32_t r[4], g[4], b[4];
    r[0] = (c0 >> 11) & 0x1F; g[0] = (c0 >> 5) & 0x3F; b[0] = c0 & 0x1F;
    r[1] = (c1 >> 11) & 0x1F; g[1] = (c1 >> 5) & 0x3F; b[1] = c1 & 0x1F;
    for (int i = 0; i < 2; ++i)
    {
        r[i] = r[i] << 3 | r[i] >> 2;
        g[i] = g[i] << 2 | g[i] >> 4;
        b[i] = b[i] << 3 | b[i] >> 2;
    }
    uint32_t palette[4];
    palette[0] = PackRGBA(r[0], g[0], b[0], 255);
    palette[1] = PackRGBA(r[1], g[1], b[1], 255);
    if (c0 > c1 || !allowThreeColor)
    {
        palette[2] = PackRGBA((2 * r[0] + r[1]) / 3, (2 * g[0] + g[1]) / 3, (2 * b[0] + b[1]) / 3, 255);
        palette[3] = PackRGBA((r[0] + 2 * r[1]) / 3, (g[0] + 2 * g[1]) / 3, (b[0] + 2 * b[1]) / 3, 255);
    }
    else
    {
        palette[2] = PackRGBA((r[0] + r[1]) >> 1, (g[0] + g[1]) >> 1, (b[0] + b[1]) >> 1, 255);
        palette[3] = 0;
    }
    for (int y = 0; y < 4; ++y)
    {
        const uint32_t bits = block[4 + y];
        unsigned int* row = dest + (ptrdiff_t)y * destPitch;
        row[0] = palette[bits & 3];
        row[1] = palette[(bits >> 2) & 3];
        row[2] = palette[(bits >> 4) & 3];
        row[3] = palette[(bits >> 6) & 3];
    }
}

template<int BlockBytes, class DecodeBlock>
void DecompressBlocks(int blocksX, int blocksY, int destPitch, const unsigned int* source, unsigned int* dest,
                      DecodeBlock decode)
{
    if (blocksX < 1 || blocksY < 1)
        return;
    const uint8_t* block = (const uint8_t*)source;
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx, block += BlockBytes)
            decode(block, dest + (ptrdiff_t)by * 4 * destPitch + bx * 4);
    }
}

int BlockBytesForCopy(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatDXT1:
        case kTexFormatETC_RGB4:
        case kTexFormatATC_RGB4:
        case kTexFormatEAC_R:
        case kTexFormatEAC_R_SIGNED:
        case kTexFormatETC2_RGB:
        case kTexFormatETC2_RGBA1:
            return 8;
        default:
            return 16;
    }
}

inline int Blocks(int size)
{
    return (size + 3) / 4;
}

void LogCrunchError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, 1);
}
}

void PrintWarningAboutDecompressingTexture(TextureFormat format)
{
    const char* family = nullptr;
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        family = "DXT";
    else if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        family = "PVRTC";
    else if (format == kTexFormatETC_RGB4)
        family = "ETC";
    else if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
        family = "ATC";
    else if (format >= kTexFormatEAC_R && format <= kTexFormatEAC_RG_SIGNED)
        family = "EAC";
    else if (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8)
        family = "ETC2";
    else if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        family = "ASTC";
    else if (format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched)
        family = "Crunch";
    if (family != nullptr)
        printf_console("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        printf_console("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", (int)format);
}

void DecodeAlpha3BitLinear(unsigned int* dest, const DXTAlphaBlock3BitLinear& block, int destPitch, unsigned int keepMask)
{
    const uint32_t a0 = block.alpha0;
    const uint32_t a1 = block.alpha1;
    uint32_t palette[8];
    palette[0] = a0;
    palette[1] = a1;
    if (a0 > a1)
    {
        for (uint32_t i = 1; i <= 6; ++i)
            palette[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    }
    else
    {
        for (uint32_t i = 1; i <= 4; ++i)
            palette[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    const uint32_t groups[2] = {
        (uint32_t)block.stuff[0] | (uint32_t)block.stuff[1] << 8 | (uint32_t)block.stuff[2] << 16,
        (uint32_t)block.stuff[3] | (uint32_t)block.stuff[4] << 8 | (uint32_t)block.stuff[5] << 16};
    for (int pixel = 0; pixel < 16; ++pixel)
    {
        const uint32_t index = (groups[pixel >> 3] >> (3 * (pixel & 7))) & 7;
        unsigned int& word = dest[(ptrdiff_t)(pixel >> 2) * destPitch + (pixel & 3)];
        word = ((palette[index] << 24) & ~keepMask) | (word & keepMask);
    }
}

void DecompressDXT1(int blocksX, int blocksY, int destPitch, const unsigned int* source, unsigned int* dest)
{
    DecompressBlocks<8>(blocksX, blocksY, destPitch, source, dest,
                        [destPitch](const uint8_t* block, unsigned int* out) { DecodeColorBlock(block, out, destPitch, true); });
}

void DecompressDXT3(int blocksX, int blocksY, int destPitch, const unsigned int* source, unsigned int* dest)
{
    DecompressBlocks<16>(blocksX, blocksY, destPitch, source, dest, [destPitch](const uint8_t* block, unsigned int* out) {
        DecodeColorBlock(block + 8, out, destPitch, false);
        for (int y = 0; y < 4; ++y)
        {
            const uint32_t word = ReadU16(block + 2 * y);
            unsigned int* row = out + (ptrdiff_t)y * destPitch;
            for (int x = 0; x < 4; ++x)
            {
                const uint32_t alpha = ((word >> (4 * x)) & 15) * 17;
                row[x] = (row[x] & 0x00FFFFFF) | alpha << 24;
            }
        }
    });
}

void DecompressDXT5(int blocksX, int blocksY, int destPitch, const unsigned int* source, unsigned int* dest)
{
    DecompressBlocks<16>(blocksX, blocksY, destPitch, source, dest, [destPitch](const uint8_t* block, unsigned int* out) {
        DecodeColorBlock(block + 8, out, destPitch, false);
        DXTAlphaBlock3BitLinear alpha;
        memcpy(&alpha, block, sizeof(alpha));
        DecodeAlpha3BitLinear(out, alpha, destPitch, 0x00FFFFFF);
    });
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const unsigned int* source,
                                   int destWidth, int, unsigned int* dest)
{
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    switch (format)
    {
        case kTexFormatDXT1: DecompressDXT1(blocksX, blocksY, destWidth, source, dest); return true;
        case kTexFormatDXT3: DecompressDXT3(blocksX, blocksY, destWidth, source, dest); return true;
        case kTexFormatDXT5: DecompressDXT5(blocksX, blocksY, destWidth, source, dest); return true;
        default: return false;
    }
}

bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int,
                                               const unsigned int* source, int destWidth, int destHeight,
                                               unsigned int* dest)
{
    return DecompressNativeTextureFormat(format, width, height, source, destWidth, destHeight, dest);
}

void FastCompressImage(int width, int height, const unsigned char* source, unsigned char* dest, bool withAlpha,
                       bool dither)
{
    if (width < 1 || height < 1)
        return;
    const int blockBytes = withAlpha ? 16 : 8;
    const size_t rowBytes = (size_t)width * 4;
    uint32_t block[16];
    for (int by = 0; by < height; by += 4)
    {
        const int rows = std::min(4, height - by);
        for (int bx = 0; bx < width; bx += 4)
        {
            const int columns = std::min(4, width - bx);
            for (int y = 0; y < rows; ++y)
            {
                memcpy(block + y * 4, source + (size_t)(by + y) * rowBytes + (size_t)bx * 4, (size_t)columns * 4);
                uint32_t* row = block + y * 4;
                if (columns == 3)
                    row[3] = row[1];
                else if (columns == 2)
                {
                    row[2] = row[0];
                    row[3] = row[1];
                }
                else if (columns == 1)
                    row[1] = row[2] = row[3] = row[0];
            }
            if (rows == 3)
                memcpy(block + 12, block, 16);
            else if (rows == 2)
                memcpy(block + 8, block, 32);
            else if (rows == 1)
            {
                memcpy(block + 4, block, 16);
                memcpy(block + 8, block, 16);
                memcpy(block + 12, block, 16);
            }
            CompressDXTBlock(dest, (const unsigned char*)block, withAlpha, dither);
            dest += blockBytes;
        }
    }
}

uint8_t* DecompressCrunch(const unsigned char* data, unsigned long& size, TextureFormat& format, int mipCount,
                          int width, int height, int imageCount, MemLabelIdentifier label)
{
    const uint32_t dataSize = size > UINT32_MAX ? UINT32_MAX : (uint32_t)size;
    CrunchUnpackContext context = data != nullptr ? CrunchUnpackBegin(data, dataSize) : nullptr;
    CrunchTextureInfo info;
    memset(&info, 0, sizeof(info));
    info.m_StructSize = sizeof(CrunchTextureInfo);
    if (context == nullptr || !CrunchGetTextureInfo(context, &info))
    {
        CrunchUnpackEnd(context);
        LogCrunchError("Failed getting crunch texture info.");
        return nullptr;
    }

    TextureFormat unpackedFormat;
    uint32_t blockBytes;
    switch (info.m_Format)
    {
        case kCrunchFormatDXT1: unpackedFormat = kTexFormatDXT1; blockBytes = 8; break;
        case kCrunchFormatDXT3: unpackedFormat = kTexFormatDXT3; blockBytes = 16; break;
        case kCrunchFormatDXT5: unpackedFormat = kTexFormatDXT5; blockBytes = 16; break;
        default:
            // Only DXT data has a size here: refuse the rest rather than unpack into nothing.
            CrunchUnpackEnd(context);
            LogCrunchError("Failed getting crunch texture info.");
            return nullptr;
    }
    format = unpackedFormat;

    // One image holds the levels asked for (no more than its chain has):
    // images follow each other at that stride, as cube faces and arrays are laid out.
    const int levels = std::min(std::max(mipCount, 1), CalculateMipMapCount3D(width, height, 1));
    const int64_t imageSize = CalculateMipMapOffset(width, height, format, levels);
    const int64_t outputSize = imageCount > 0 && imageSize > 0 ? (int64_t)imageCount * imageSize : 0;
    size = (unsigned long)outputSize;
    uint8_t* buffer = outputSize > 0 ? (uint8_t*)malloc_internal((size_t)outputSize, 16, label,
                                                                 kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
                                     : nullptr;
    void** destinations = imageCount > 0 && imageCount <= 65536
        ? (void**)ORVEL_MALLOC_NULL(kMemTempAlloc, sizeof(void*) * (size_t)imageCount)
        : nullptr;
    bool unpacked = buffer != nullptr && destinations != nullptr;

    int64_t levelOffset = 0;
    for (int level = 0; unpacked && level < mipCount; ++level)
    {
        const int levelWidth = std::max(width >> std::min(level, 31), 1);
        const int levelHeight = std::max(height >> std::min(level, 31), 1);
        const int64_t levelSize = CalculateImageSize(levelWidth, levelHeight, format);
        // Every destination pointer gets the bytes left in its own image.
        const int64_t remaining = imageSize - levelOffset;
        if (remaining < levelSize)
        {
            unpacked = false;
            break;
        }
        for (int k = 0; k < imageCount; ++k)
            destinations[k] = buffer + (int64_t)k * imageSize + levelOffset;
        const uint32_t rowPitch = blockBytes * (uint32_t)((levelWidth + 3) / 4);
        const uint32_t destinationSize = remaining > UINT32_MAX ? UINT32_MAX : (uint32_t)remaining;
        unpacked = CrunchUnpackLevel(context, destinations, destinationSize, rowPitch, (uint32_t)level);
        levelOffset += levelSize;
    }
    ORVEL_FREE(kMemTempAlloc, destinations);
    if (!unpacked)
    {
        free_alloc_internal(buffer, label);
        CrunchUnpackEnd(context);
        LogCrunchError("Failed unpacking crunch mip level.");
        return nullptr;
    }
    if (!CrunchUnpackEnd(context))
    {
        free_alloc_internal(buffer, label);
        LogCrunchError("Failed crunch end.");
        return nullptr;
    }
    return buffer;
}

size_t CompressedImageCopyBytes(TextureFormat format, int width, int height)
{
    return (size_t)Blocks(std::max(width, 0)) * (size_t)Blocks(std::max(height, 0)) * (size_t)BlockBytesForCopy(format);
}

void BlitCopyCompressedImage(TextureFormat format, const unsigned char* source, int srcWidth, int srcHeight,
                             unsigned char* dest, int destWidth, int destHeight, bool clearRest)
{
    const size_t blockBytes = (size_t)BlockBytesForCopy(format);
    const size_t srcRowBytes = (size_t)Blocks(srcWidth) * blockBytes;
    const size_t destRowBytes = (size_t)Blocks(destWidth) * blockBytes;
    if (srcRowBytes > destRowBytes)
        return;
    const int srcRows = Blocks(srcHeight);
    for (int row = 0; row < srcRows; ++row)
    {
        memcpy(dest + row * destRowBytes, source + row * srcRowBytes, srcRowBytes);
        if (clearRest)
            memset(dest + row * destRowBytes + srcRowBytes, 0, destRowBytes - srcRowBytes);
    }
    const int destRows = Blocks(destHeight);
    if (clearRest && destRows > srcRows)
        memset(dest + srcRows * destRowBytes, 0, (size_t)(destRows - srcRows) * destRowBytes);
}

void BlitCopyCompressedDXT1ToDXT5(const unsigned char* source, int width, int height, unsigned char* dest,
                                  int destWidth, int)
{
    const int blocksX = Blocks(width);
    const int blocksY = Blocks(height);
    const size_t destRowBytes = (size_t)Blocks(destWidth) * 16;
    for (int by = 0; by < blocksY; ++by)
    {
        unsigned char* out = dest + by * destRowBytes;
        for (int bx = 0; bx < blocksX; ++bx, source += 8, out += 16)
        {
            memset(out, 0xFF, 8);
            memcpy(out + 8, source, 8);
        }
    }
}
