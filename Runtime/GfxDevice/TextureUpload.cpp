/*
 * Prepares texture data and hands it to the device in a single upload call. Crunched input is
 * first unpacked into a temporary buffer, which takes the place of the caller's data and size and
 * is freed once the device call returns. The 2D path then walks down the mip chain, dropping
 * levels for the master limit and for the device's size limit, while the cube path sends its whole
 * chain. Both return false only when crunched input gave no unpacked data.
 */
#include "Runtime/GfxDevice/TextureUpload.h"

#include <algorithm>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/TextureFormats/DXTCompression.h"

// UploadTexture2DData does not read this variable; it takes its limit as a parameter.
int gTextureBaseLevel = 0;

namespace
{
// The device upload flag of a full upload (2D chains and cubes alike).
const unsigned kUploadFlagFull = 1;

bool IsCrunched(TextureFormat format)
{
    // Masking bit 0 lets one comparison accept two neighbouring format values, which works only
    // while the constant itself is even.
    return ((int)format & ~1) == kTexFormatDXT1Crunched;
}
}

bool UploadTexture2DData(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                         int mipCount, TextureFormat format, unsigned uploadFlags, TextureUsageMode usageMode,
                         TextureColorSpace colorSpace, int masterTextureLimit, GfxDevice& device)
{
    uint8_t* decrunched = nullptr;
    if (IsCrunchedTextureFormat(format))
    {
        if (data == nullptr || dataSize == 0)
            return false;
        unsigned long size = (unsigned long)dataSize;
        decrunched = DecompressCrunch(data, size, format, mipCount, width, height, 1, kMemTempAlloc);
        if (decrunched == nullptr)
        {
            ErrorString("Decrunching failed.");
            return false;
        }
        data = decrunched;
        dataSize = size;
        uploadFlags &= ~(unsigned)kUploadFlagFull;
    }

    // The clamp keeps at least the last level, and a negative limit gives 0. The loop then backs
    // off until both sides keep 8 texels or nothing is skipped: 64x64 with 7 levels and a limit of
    // 4 starts at 64 >> 4 = 4 and settles at a skip of 3, where the side is 8.
    int skip = std::max(std::min(mipCount - 1, masterTextureLimit), 0);
    while (skip > 0 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;

    size_t offset = 0;
    auto stepOver = [&]() {
        // The size must be added before the halving, since offset has to pass the level being
        // left.
        offset += (size_t)CalculateImageSize(width, height, format);
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
    };
    for (int i = 0; i < skip; ++i)
        stepOver();
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    // Levels too large for the device are dropped even when the master limit is 0, but never the
    // last one.
    while (skip < mipCount - 1 && (width > maxSize || height > maxSize))
    {
        stepOver();
        ++skip;
    }

    // A single pixel is uploaded when even the last level is too large or the skipped levels reach
    // past the data; the function still returns true.
    if (width > maxSize || height > maxSize || offset > dataSize)
    {
        static const uint8_t kDummyPixel[4] = {255, 128, 128, 255};
        device.UploadTexture2D(texture, kTexDim2D, kDummyPixel, 4, 1, 1, kTexFormatARGB32, 1, uploadFlags, usageMode,
                               colorSpace);
    }
    else
    {
        device.UploadTexture2D(texture, kTexDim2D, data + offset, (int)(dataSize - offset), width, height, format,
                               mipCount - skip, uploadFlags, usageMode, colorSpace);
    }
    if (decrunched != nullptr)
        free_alloc_internal(decrunched, kMemTempAlloc);
    return true;
}

uint8_t* UnpackCrunchedCube(const uint8_t* data, uint64_t& dataSize, TextureFormat& format, int mipCount, int width,
                            int height)
{
    unsigned long size = (unsigned long)dataSize;
    uint8_t* unpacked = DecompressCrunch(data, size, format, mipCount, width, height, 6, kMemTempAlloc);
    dataSize = size;
    return unpacked;
}

bool UploadCubemapData(TextureID texture, const uint8_t* data, uint64_t dataSize, int faceDataSize, int width,
                       int height, int mipCount, TextureFormat format, unsigned uploadFlags,
                       TextureColorSpace colorSpace, GfxDevice& device)
{
    uint8_t* unpacked = nullptr;
    if (IsCrunched(format))
    {
        unpacked = UnpackCrunchedCube(data, dataSize, format, mipCount, width, height);
        if (unpacked == nullptr)
            return false;
        data = unpacked;
        // dataSize now holds the unpacked total, so the caller's face size no longer applies.
        faceDataSize = (int)(dataSize / 6);
        uploadFlags &= ~kUploadFlagFull;
    }
    device.UploadTextureCube(texture, data, (int)dataSize, faceDataSize, width, format, mipCount, uploadFlags,
                             colorSpace);
    if (unpacked != nullptr)
        ORVEL_FREE(kMemTempAlloc, unpacked);
    return true;
}
