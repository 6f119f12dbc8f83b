/*
 * Moves texture data from memory into GL textures, converting or decompressing it on the CPU when
 * the device does not take the source format. UploadFormat makes that choice for both full uploads
 * and 2D sub-rectangles, and a temporary buffer carries converted pixels to the API. Sparse
 * textures take another path: creation records the tile layout per texture ID in a shared map, and
 * tile uploads look it up to commit pages and place the data. A tile upload therefore does nothing
 * until creation has succeeded for that ID.
 */
#include "Runtime/GfxDevice/gles/TextureUploadGLES.h"

#include <algorithm>
#include <map>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormatSupport.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/gles/RenderSurfacesGLES.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"
#include "Runtime/TextureFormats/Blitter.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
struct SparseTextureInfoGLES
{
    // The sizes are those of level 0 in texels. Levels from tailLevel on form the mip tail, whose
    // pages are not committed tile by tile.
    int32_t width, height, tileWidth, tileHeight, tailLevel;
    gl::TexFormat format;
};
// Holds an entry only for textures whose sparse creation succeeded; the entries own no GL objects.
std::map<TextureID, SparseTextureInfoGLES> s_SparseTexturesGLES;

void BindOnUnit0(ApiGLES& api, uint32_t texture, TextureDimension dimension)
{
    // While device state exists the bind goes through it, so its record of unit 0 stays in step
    // with GL. The direct call serves the case where there is no state.
    if (g_DeviceStateGLES != nullptr)
        gles::SetTexture(*g_DeviceStateGLES, texture, dimension, 0, kSamplerNone);
    else
        api.BindTexture(0, texture, dimension);
}

void BindThroughDevice(TextureID texture)
{
    if (GfxDevice* device = GetApiGfxDevicePtr())
    {
        const GfxTextureParam bind = {0, texture, 0};
        device->SetTextures(kShaderFragment, 1, &bind);
    }
}

bool IsSwizzledFormat(int format) { return format == 1 || format == 8 || format == 9 || format == 14; }
} // namespace

void ConvertUncompressedMipLevel(TextureFormat source, TextureFormat destination, int width, int height, int depth, const uint8_t* from, uint8_t* to)
{
    // Slices are taken as tightly packed in both buffers, so each pointer advances by one slice
    // size in its own format. With 256-byte source and 1024-byte destination slices, slice 2 is
    // read at 512 and written at 2048. A depth of 0 converts nothing.
    for (int slice = 0; slice < depth; ++slice)
    {
        const ImageReference src(width, height, GetRowBytesFromWidthAndFormat(width, source), source, const_cast<uint8_t*>(from));
        ImageReference dst(width, height, GetRowBytesFromWidthAndFormat(width, destination), destination, to);
        prcore::BlitImage(src, dst, ImageReference::kBlitCopy);
        from += CalculateImageSize(width, height, source);
        to += CalculateImageSize(width, height, destination);
    }
}

namespace gles
{
// Picks the format in which the pixels reach GL. A result equal to the argument means the data can
// go up unchanged. Decompression is decided first and overrides the other rules; otherwise a
// differing result asks for an uncompressed conversion.
TextureFormat UploadFormat(TextureFormat s, bool& decompress)
{
    decompress = NeedToDecompressTextureFormat(s);
    if (decompress)
        return (TextureFormat)4;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Format 1 is kept only in swizzle mode 2 or off the desktop level; in other cases it is
    // widened here before the switch is reached.
    if (caps.gles.textureSwizzleMode != 2 && (int)s == 1 && !caps.gles.isNotDesktopLevel)
        return (TextureFormat)4;
    switch ((int)s)
    {
        case 2: return (TextureFormat)13;
        case 5: return (TextureFormat)4;
        case 6: return caps.supportsTextureFormat[6] ? s : (TextureFormat)4;
        case 8: return (TextureFormat)3;
        case 14: return caps.supportsTextureFormat[14] ? s : (TextureFormat)4;
        default: return s;
    }
}

// Uploads all faces and levels and returns the bytes counted in the uploaded format, which can
// differ from the size of the source data. The result is 0 when no data is given, even if storage
// was allocated.
int UploadTexture(ApiGLES& api, uint32_t texture, TextureDimension dim, TextureFormat s, const void* data, int faceStride, int width, int height,
                  int depth, int mipCount, uint32_t, TextureColorSpace colorSpace, TextureUsageMode)
{
    // Levels follow each other in the data: without data only a single level can be allocated.
    if (data == nullptr && mipCount > 1)
        return 0;
    BindOnUnit0(api, texture, dim);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The swizzle comes from the source format s, not from the format chosen for upload.
    if (caps.gles.textureSwizzleMode == 2 && IsSwizzledFormat((int)s))
        api.TextureSwizzle(texture, dim, (gl::TextureSwizzleFunc)api.translate->GetFormatDesc(api.translate->GetFormat(s, colorSpace)).swizzle);
    bool decompress = false;
    const TextureFormat u = UploadFormat(s, decompress);
    const bool convert = !decompress && u != s;
    const gl::TexFormat glFormat = api.translate->GetFormat(u, colorSpace);
    if (decompress)
        PrintWarningAboutDecompressingTexture(s);
    const bool immutable = (api.translate->GetFormatDesc(glFormat).flags & gl::kFormatImmutable) != 0;
    // Immutable storage is allocated for all levels at once, and the level count the API returns
    // replaces the requested one, so the loops below follow what was allocated.
    if (immutable)
        mipCount = api.CreateTexture(texture, dim, glFormat, mipCount, 1, width, height, depth);
    if (data == nullptr)
    {
        if (!immutable)
            api.TextureImage(texture, dim, dim == kTexDimCube ? 0 : -1, glFormat, 0, width, height, depth, 0, nullptr);
        return 0;
    }

    uint8_t* buffer = nullptr;
    if (convert || decompress)
    {
        // One buffer sized for level 0 serves every level, as later levels are no larger. The
        // minimum mip size keeps it big enough for formats with a smallest block: with a minimum
        // of 4, a 2x1 texture is sized as 4x4.
        const int m = GetMinimumTextureMipSizeForFormat(u);
        const int size = CalculateImageSize(std::max(m, width), std::max(m, height), u) * std::max(depth, 1);
        if (size > 0)
            buffer = (uint8_t*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, (size_t)size, 16);
    }
    const int faces = dim == kTexDimCube ? 6 : 1;
    int uploaded = 0;
    for (int f = 0; f < faces; ++f)
    {
        // Each cube face starts at its own multiple of faceStride, whatever the levels of the
        // previous face added up to; other dimensions have a single face, passed to the API as -1.
        const uint8_t* source = (const uint8_t*)data + (dim == kTexDimCube ? (size_t)f * (size_t)faceStride : 0);
        const int face = dim == kTexDimCube ? f : -1;
        for (int level = 0; level < mipCount; ++level)
        {
            // Each dimension halves on its own and stops at 1: 8x2x1 gives 4x1x1, 2x1x1 and 1x1x1.
            const int w = std::max(width >> level, 1), h = std::max(height >> level, 1), d = std::max(depth >> level, 1);
            const int sourceSize = CalculateImageSize(w, h, s) * d;
            const int uploadSize = CalculateImageSize(w, h, u) * d;
            if (convert && buffer != nullptr)
            {
                ConvertUncompressedMipLevel(s, u, w, h, d, source, buffer);
                api.TextureImage(texture, dim, face, glFormat, level, w, h, d, uploadSize, buffer);
            }
            else if (decompress && buffer != nullptr)
            {
                DecompressNativeTextureFormat(s, w, h, (const unsigned int*)source, std::max(w, d), std::max(h, d), (unsigned int*)buffer);
                api.TextureImage(texture, dim, face, glFormat, level, w, h, d, uploadSize, buffer);
            }
            else
                api.TextureImage(texture, dim, face, glFormat, level, w, h, d, sourceSize, source);
            // The source advances by its own format's size, while the returned total grows by the
            // uploaded size; mixing them up would misplace every level after the first in a
            // converted texture.
            source += sourceSize;
            uploaded += uploadSize;
        }
    }
    if (buffer != nullptr)
        ORVEL_FREE(kMemTempAlloc, buffer);
    return uploaded;
}

void UploadTexture2DSubData(ApiGLES& api, uint32_t texture, TextureFormat s, const void* data, int level, int x, int y, int width, int height,
                            TextureColorSpace colorSpace)
{
    bool decompress = false;
    const TextureFormat u = UploadFormat(s, decompress);
    BindOnUnit0(api, texture, kTexDim2D);
    // Data in an accepted format goes straight from the caller's memory, without a temporary copy.
    if (u == s)
    {
        api.TextureSubImage(texture, kTexDim2D, api.translate->GetFormat(s, colorSpace), level, x, y, 0, width, height, 1, 0, data);
        return;
    }
    const int m = GetMinimumTextureMipSizeForFormat(s);
    const int size = CalculateImageSize(std::max(m, width), std::max(m, height), u);
    if (size <= 0 || data == nullptr)
        return;
    uint8_t* buffer = (uint8_t*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, (size_t)size, 16);
    ConvertUncompressedMipLevel(s, u, width, height, 1, (const uint8_t*)data, buffer);
    api.TextureSubImage(texture, kTexDim2D, api.translate->GetFormat(u, colorSpace), level, x, y, 0, width, height, 1, size, buffer);
    ORVEL_FREE(kMemTempAlloc, buffer);
}
} // namespace gles

// Returns the tile size in texels, or 1 by 1 when the API cannot make the texture sparse.
std::pair<int, int> CreateSparseTextureGLES(TextureID texture, int width, int height, gl::TexFormat format, int mipCount)
{
    // The old layout is dropped before anything can fail, so a failed re-creation leaves no stale
    // tile size for later uploads to use.
    DeleteSparseTextureGLES(texture);
    ApiGLES& api = *gGL;
    // The record needs a GL name before the bind below, because the device is given only the
    // texture ID.
    TextureGLES* record = gles::EnsureTextureRecord(api, texture, kTexDim2D);
    BindThroughDevice(texture);
    int tileWidth = 1, tileHeight = 1, tail = 0;
    if (!api.CreateSparseTexture(record->texture, kTexDim2D, format, mipCount, width, height, 1, &tileWidth, &tileHeight, &tail))
        return std::pair<int, int>(1, 1);
    s_SparseTexturesGLES[texture] = SparseTextureInfoGLES{width, height, tileWidth, tileHeight, tail, format};
    return std::pair<int, int>(tileWidth, tileHeight);
}

// Forgets only the tile layout; the GL texture and its record stay. An ID without an entry is
// harmless.
void DeleteSparseTextureGLES(TextureID texture)
{
    s_SparseTexturesGLES.erase(texture);
}

void DestroySparseTexturesGLES()
{
    s_SparseTexturesGLES.clear();
}

// Null data releases the tile's page instead of filling it, and an unknown texture ID is ignored.
void UploadSparseTextureTileGLES(TextureID texture, int tileX, int tileY, int level, const void* data, int, int)
{
    std::map<TextureID, SparseTextureInfoGLES>::const_iterator it = s_SparseTexturesGLES.find(texture);
    if (it == s_SparseTexturesGLES.end())
        return;
    const SparseTextureInfoGLES& info = it->second;
    // Tile indices become texel offsets: with 128-texel tiles, tileX 3 starts at x 384.
    const int x = tileX * info.tileWidth, y = tileY * info.tileHeight;
    BindThroughDevice(texture);
    ApiGLES& api = *gGL;
    const uint32_t name = gles::EnsureTextureRecord(api, texture, kTexDim2D)->texture;
    // Pages are committed before the write, since texels in uncommitted pages have no memory
    // behind them. Tail levels skip this step but still receive their data.
    if (level < info.tailLevel)
        api.CommitSparseTexturePages(name, kTexDim2D, level, x, y, 0, info.tileWidth, info.tileHeight, 1, data != nullptr);
    // A level smaller than a tile limits the rectangle: width 1024 at level 4 is 64, so with
    // 128-texel tiles only 64 columns are written.
    if (data != nullptr)
        api.TextureSubImage(name, kTexDim2D, info.format, level, x, y, 0, std::min(std::max(info.width >> level, 1), info.tileWidth),
                            std::min(std::max(info.height >> level, 1), info.tileHeight), 1, 0, data);
}
