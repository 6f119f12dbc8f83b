/*
 * Stores Metal textures and their sampler settings in small pooled records, whose addresses the
 * shared texture id map holds in place of native handles. An upload checks the sizes and the data
 * length, creates the texture if the id has none, converts pixels Metal cannot take and writes
 * them image by image. Sampler settings are written into an existing record, so they must follow
 * the upload or registration that makes it. At bind time the record's settings are the key into a
 * cache of sampler states owned by the TexturesMetal object, while the records, their pool and the
 * dummy texture are shared by the whole process.
 */
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "Runtime/Core/Allocator/FixedSizeAllocator.h"
#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/TextureFormatSupport.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/Image.h"

// SamplerLess compares keys as raw bytes over this size, so a new field changes what counts as the
// same sampler.
static_assert(sizeof(TexturesMetal::MetalSampler) == 8, "a sampler key is 8 bytes");
// Records are placed in blocks of a 16-byte pool; a larger record would run into its neighbour.
static_assert(sizeof(TexturesMetal::TextureRecord) == 16, "a texture record is 16 bytes");

namespace metal
{
// Chooses the Metal format for a texture format and reports in outUploadFormat the layout the
// pixels must be in before they are written. When the two formats differ the caller has to
// convert: RGB24 gives RGBA8Unorm with kTexFormatRGBA32, while DXT1 gives BC1 and stays as it is.
// An unlisted format yields MTLPixelFormatInvalid, which the uploads treat as nothing to do.
MTLPixelFormat PixelFormat(TextureFormat format, bool sRGB, TextureFormat& outUploadFormat)
{
    outUploadFormat = format;
    switch (format)
    {
        case kTexFormatAlpha8: return MTLPixelFormatA8Unorm;
        // These 16-bit formats are widened to RGBA32 and get the linear format whatever sRGB says.
        case kTexFormatARGB4444:
        case kTexFormatRGB565:
            outUploadFormat = kTexFormatRGBA32;
            return MTLPixelFormatRGBA8Unorm;
        case kTexFormatRGB24:
        case kTexFormatARGB32:
        case kTexFormatBGR24:
        case kTexFormatRGBA32:
            outUploadFormat = kTexFormatRGBA32;
            return sRGB ? MTLPixelFormatRGBA8Unorm_sRGB : MTLPixelFormatRGBA8Unorm;
        case kTexFormatARGBFloat:
        case kTexFormatRGBAFloat: return MTLPixelFormatRGBA32Float;
        case kTexFormatAlpha16: return MTLPixelFormatR16Unorm;
        case kTexFormatDXT1: return sRGB ? MTLPixelFormatBC1_RGBA_sRGB : MTLPixelFormatBC1_RGBA;
        case kTexFormatDXT3: return sRGB ? MTLPixelFormatBC2_RGBA_sRGB : MTLPixelFormatBC2_RGBA;
        case kTexFormatDXT5: return sRGB ? MTLPixelFormatBC3_RGBA_sRGB : MTLPixelFormatBC3_RGBA;
        case kTexFormatBGRA32: return sRGB ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
        case kTexFormatRHalf: return MTLPixelFormatR16Float;
        case kTexFormatRGHalf: return MTLPixelFormatRG16Float;
        case kTexFormatRGBAHalf: return MTLPixelFormatRGBA16Float;
        case kTexFormatRFloat: return MTLPixelFormatR32Float;
        case kTexFormatRGFloat: return MTLPixelFormatRG32Float;
        default: return MTLPixelFormatInvalid;
    }
}
} // namespace metal

// ---------------------------------------------------------------- the records

namespace
{
FixedSizeAllocator<16u>* s_MetalTextureRecords = nullptr;
size_t s_MetalTextureRecordCount = 0;
MTLTexture* s_MetalDummyTexture2D = nullptr; // strong

// Creates the pool on first use, so a texture can be added before the registered initialiser has
// run.
FixedSizeAllocator<16u>& MetalTextureRecordPool()
{
    if (s_MetalTextureRecords == nullptr)
        StaticMetalTexturesInit(nullptr);
    return *s_MetalTextureRecords;
}

RegisterRuntimeInitializeAndCleanup s_MetalTexturesRegistration(&StaticMetalTexturesInit, &StaticMetalTexturesDestroy);
} // namespace

// Can be called repeatedly: an existing pool, and the records living in it, are kept.
void StaticMetalTexturesInit(void*)
{
    if (s_MetalTextureRecords == nullptr)
        s_MetalTextureRecords = ORVEL_NEW(FixedSizeAllocator<16u>, kMemGfxDevice)(kMemGfxDevice);
}

// Clearing the pointer lets a later MetalTextureRecordPool call build a new pool. Record pointers
// obtained earlier are invalid after this.
void StaticMetalTexturesDestroy(void*)
{
    ORVEL_DELETE(s_MetalTextureRecords, kMemGfxDevice);
    s_MetalTextureRecords = nullptr;
    s_MetalTextureRecordCount = 0;
    MTLReleaseAndNil(s_MetalDummyTexture2D);
}

size_t GetMetalTextureRecordBlockCount()
{
    return s_MetalTextureRecords != nullptr ? s_MetalTextureRecords->BlockCount() : 0;
}

size_t GetMetalTextureRecordCount()
{
    return s_MetalTextureRecordCount;
}

// The id map's 64-bit value is the record's address, not an MTLTexture, so it must be read through
// here. The map may not be initialised yet, in which case no id has a record.
TexturesMetal::TextureRecord* TexturesMetal::GetRecord(TextureID textureID)
{
    if (!TextureIdMap::IsInitialized())
        return nullptr;
    return reinterpret_cast<TextureRecord*>((uintptr_t)TextureIdMap::QueryNativeTexture(textureID));
}

// Makes texture the one behind the id. The record takes its own reference, so the caller still
// owns, and must release, the one it came with.
void TexturesMetal::AddCreatedTexture(TextureID textureID, MTLTexture* texture)
{
    if (!TextureIdMap::IsInitialized())
        TextureIdMap::Initialize();
    // An id that already has a record only changes its texture. The sampler settings survive, and
    // the address in the id map stays valid.
    if (TextureRecord* record = GetRecord(textureID))
    {
        MTLAssign(record->texture, texture);
        return;
    }
    TextureRecord* record = new (MetalTextureRecordPool().alloc()) TextureRecord();
    ++s_MetalTextureRecordCount;
    // MTLAssign replaces a strong reference, so the field must hold null rather than leftover
    // memory before the first assignment.
    record->texture = nullptr;
    // All bytes are cleared because the settings are later compared with memcmp. The zero key also
    // serves as the default: nearest filtering, repeat addressing and no anisotropy set.
    std::memset(&record->sampler, 0, sizeof(record->sampler));
    MTLAssign(record->texture, texture);
    TextureIdMap::UpdateTexture(textureID, (uint64_t)(uintptr_t)record);
}

// The texture is released while the record still exists, then the block goes back to the pool. The
// id is removed from the map even without a record, so calling this for an unknown or already
// removed id does no harm to the count.
void TexturesMetal::RemoveCreatedTexture(TextureID textureID)
{
    TextureRecord* record = GetRecord(textureID);
    if (record != nullptr)
    {
        MTLReleaseAndNil(record->texture);
        MetalTextureRecordPool().free(record);
        --s_MetalTextureRecordCount;
    }
    if (TextureIdMap::IsInitialized())
        TextureIdMap::RemoveTexture(textureID);
}

MTLTexture* TexturesMetal::GetNativeTexture(TextureID textureID)
{
    const TextureRecord* record = GetRecord(textureID);
    return record != nullptr ? record->texture : nullptr;
}

// Creates a 4 by 4 single-level texture on the first call that finds a device, and returns the
// same one afterwards. The static keeps the reference; callers borrow it. Without a device or
// descriptor the result is null and the next call tries again.
MTLTexture* TexturesMetal::GetDummyTexture2D()
{
    if (s_MetalDummyTexture2D == nullptr && metal::g_Device != nullptr)
    {
        MTLTextureDescriptor* desc = metal::NewDescriptor<MTLTextureDescriptor>(metal::g_Classes.textureDescriptor);
        if (desc == nullptr)
            return nullptr;
        desc->textureType = MTLTextureType2D;
        desc->pixelFormat = MTLPixelFormatRGBA8Unorm;
        desc->width = desc->height = 4;
        desc->depth = 1;
        desc->mipmapLevelCount = 1;
        desc->resourceOptions = MTLResourceStorageModeManaged;
        desc->usage = MTLTextureUsageShaderRead;
        s_MetalDummyTexture2D = metal::g_Device->newTextureWithDescriptor(desc);
        desc->release();
    }
    return s_MetalDummyTexture2D;
}

// Points the id at the shared dummy texture and overwrites its sampler settings: linear filtering
// within a level, clamped addressing and anisotropy 1. The record is made even if the dummy
// texture could not be created.
void TexturesMetal::RegisterDummyTexture2D(TextureID textureID)
{
    AddCreatedTexture(textureID, GetDummyTexture2D());
    if (TextureRecord* record = GetRecord(textureID))
    {
        record->sampler.filter = 1;
        record->sampler.wrap = 1;
        record->sampler.anisotropy = 1;
        record->sampler.flags = 0;
    }
}

// Swaps the texture behind an id from C code. Sampler settings already stored for the id are kept,
// and the caller keeps its own reference.
extern "C" void Metal_UpdateNativeTexture(TextureID textureID, MTLTexture* texture)
{
    TexturesMetal::AddCreatedTexture(textureID, texture);
}

extern "C" void Metal_RegisterDummyTexture2D(TextureID textureID)
{
    TexturesMetal::RegisterDummyTexture2D(textureID);
}

// ---------------------------------------------------------- parameters, samplers

TexturesMetal::TexturesMetal() {}

TexturesMetal::~TexturesMetal()
{
    ClearTextureResources();
}

// Only stores the settings; the sampler state is looked up when the texture is bound. An id
// without a record is ignored, and the values are not remembered for a later upload.
void TexturesMetal::SetTextureParams(TextureID textureID, int filter, int wrap, int anisotropy, bool hasMipMaps)
{
    TextureRecord* record = GetRecord(textureID);
    if (record == nullptr)
        return;
    record->sampler.filter = (uint8_t)filter;
    record->sampler.wrap = (uint8_t)wrap;
    // Kept in one byte; a stored level outside it keeps its meaning (none or the most).
    record->sampler.anisotropy = (uint8_t)std::min(std::max(anisotropy, 0), 255);
    // The flag is one of the bytes SamplerLess compares, so settings that differ only here are
    // separate cache entries.
    record->sampler.flags = hasMipMaps ? kSamplerHasMipMaps : 0;
}

void TexturesMetal::SetTextureName(TextureID textureID, const char* name)
{
    if (MTLTexture* texture = GetNativeTexture(textureID))
        texture->label = name != nullptr ? name : "";
}

// The order has no meaning beyond being consistent, which is all the map needs. It relies on every
// byte of a key being defined, which the memset in AddCreatedTexture provides.
bool TexturesMetal::SamplerLess::operator()(const MetalSampler& a, const MetalSampler& b) const
{
    return std::memcmp(&a, &b, sizeof(MetalSampler)) < 0;
}

// Returns the cached state for these settings or creates it. The pointer is borrowed from the
// cache and lasts until ClearTextureResources.
MTLSamplerState* TexturesMetal::GetSampler(const MetalSampler& sampler)
{
    const auto found = m_Samplers.find(sampler);
    if (found != m_Samplers.end())
        return found->second;
    MTLSamplerDescriptor* desc = metal::NewDescriptor<MTLSamplerDescriptor>(metal::g_Classes.samplerDescriptor);
    // Covers a descriptor that was made while there is no device, which would otherwise leak.
    if (desc == nullptr || metal::g_Device == nullptr)
    {
        MTLReleaseAndNil(desc);
        return nullptr;
    }
    // Filter 0 is nearest throughout, 1 is linear within a level but picks the nearest level, and
    // 2 also blends between levels.
    const MTLSamplerMinMagFilter minMag = sampler.filter == 0 ? MTLSamplerMinMagFilterNearest : MTLSamplerMinMagFilterLinear;
    desc->minFilter = desc->magFilter = minMag;
    desc->mipFilter = sampler.filter == 2 ? MTLSamplerMipFilterLinear : MTLSamplerMipFilterNearest;
    // Zero leaves the descriptor's own default. Metal accepts 1 to 16, so a stored 255 becomes 16.
    if (sampler.anisotropy != 0)
        desc->maxAnisotropy = std::min<NSUInteger>(sampler.anisotropy, 16);
    // Any wrap value other than 0 clamps, and all three axes share the mode.
    const MTLSamplerAddressMode address = sampler.wrap == 0 ? MTLSamplerAddressModeRepeat : MTLSamplerAddressModeClampToEdge;
    desc->rAddressMode = desc->sAddressMode = desc->tAddressMode = address;
    char label[64];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", (int)sampler.filter, (int)sampler.wrap);
    desc->label = label;
    MTLSamplerState* state = metal::g_Device->newSamplerStateWithDescriptor(desc);
    desc->release();
    // The map takes over the reference from creation. A failed state is not stored, so a later
    // bind with the same settings tries again instead of finding null.
    if (state != nullptr)
        m_Samplers[sampler] = state;
    return state;
}

// Binds the id's texture and its sampler to one shader stage. The result tells whether the id has
// a record, not whether something was bound: a null encoder, a negative index or another shader
// type still returns true.
bool TexturesMetal::SetTexture(MTLRenderCommandEncoder* encoder, ShaderType shaderType, int textureIndex,
                               int samplerIndex, TextureID textureID)
{
    const TextureRecord* record = GetRecord(textureID);
    if (record == nullptr)
        return false;
    MTLSamplerState* sampler = GetSampler(record->sampler);
    if (encoder == nullptr || textureIndex < 0 || samplerIndex < 0)
        return true;
    if (shaderType == kShaderFragment)
    {
        encoder->setFragmentTexture(record->texture, (NSUInteger)textureIndex);
        encoder->setFragmentSamplerState(sampler, (NSUInteger)samplerIndex);
    }
    else if (shaderType == kShaderVertex)
    {
        encoder->setVertexTexture(record->texture, (NSUInteger)textureIndex);
        encoder->setVertexSamplerState(sampler, (NSUInteger)samplerIndex);
    }
    return true;
}

// The map holds plain pointers, so the states must be released before the entries go. The cache
// fills again on the next bind.
void TexturesMetal::ClearTextureResources()
{
    for (auto& entry : m_Samplers)
        MTLReleaseAndNil(entry.second);
    m_Samplers.clear();
}

// -------------------------------------------------------------------- uploads

namespace
{
// Metal's own limits: the caps' largest 2D and cube size, and the 3D limit.
const int kMetalUploadMaxSize = 16384;
const int kMetalUploadMax3DSize = 2048;
const uint64_t kMetalUploadMaxBytes = uint64_t(1) << 30;

// Rounds a positive size up to whole 4-pixel blocks: 1 gives 4, 4 stays 4 and 5 gives 8.
int MetalRoundUpToBlock(int size)
{
    return (size + 3) / 4 * 4;
}

// Bytes of one row as Metal takes it: a row of 4 x 4 blocks for the
// block-compressed formats (whose pixel size the format table leaves 0).
size_t MetalUploadRowBytes(int width, TextureFormat format)
{
    // A height of 4 is exactly one row of blocks. DXT1 at width 10 covers 3 blocks of 8 bytes, so
    // the row takes 24 bytes.
    if (IsCompressedTextureFormat(format))
        return (size_t)CalculateImageSize(width, 4, format);
    return (size_t)GetRowBytesFromWidthAndFormat(width, format);
}

// Whether a write of region with these row bytes lies inside the texture, as
// Metal's validation asks it to: uploads that would not fit write nothing.
bool MetalRegionFitsTexture(const MTLTexture& texture, const MTLRegion& region, NSUInteger level, NSUInteger slice,
                            NSUInteger bytesPerRow)
{
    // Bytes per pixel, or per block for a compressed format. Zero means the size is unknown, so
    // the row length could not be checked.
    const NSUInteger pixelBytes = MTLPixelFormatBytes(texture.pixelFormat());
    if (level >= texture.mipmapLevelCount() || slice >= texture.sliceCount() || pixelBytes == 0 || texture.sampleCount() > 1)
        return false;
    NSUInteger width = texture.levelWidth(level), height = texture.levelHeight(level);
    NSUInteger blocksWide = region.size.width;
    if (MTLPixelFormatIsCompressed(texture.pixelFormat()))
    {
        // A write into a compressed texture has to start on a block corner.
        if (region.origin.x % 4 != 0 || region.origin.y % 4 != 0)
            return false;
        // Small levels of a compressed texture still occupy whole blocks, so the bounds grow to
        // match: a 2 by 2 level is checked as 4 by 4.
        width = (width + 3) / 4 * 4;
        height = (height + 3) / 4 * 4;
        blocksWide = (region.size.width + 3) / 4;
    }
    const NSUInteger depth = texture.levelDepth(level);
    // Each origin is tested before it is subtracted, since these values are unsigned and the
    // difference would wrap. With width 8 and origin 6, a size of 3 fails because only 2 pixels
    // remain.
    return region.size.width >= 1 && region.size.height >= 1 && region.size.depth >= 1 && region.origin.x <= width &&
           region.size.width <= width - region.origin.x && region.origin.y <= height &&
           region.size.height <= height - region.origin.y && region.origin.z <= depth &&
           region.size.depth <= depth - region.origin.z && bytesPerRow >= blocksWide * pixelBytes;
}

// Converts one image of `format` into `uploadFormat` in `buffer`, as an upload
// stores the formats Metal has no pixel format for; returns its row bytes.
size_t MetalConvertUploadImage(const uint8_t* source, int width, int height, TextureFormat format, TextureFormat uploadFormat,
                               uint8_t* buffer)
{
    // The cast is there for ImageReference's constructor; this image is only the source of the
    // blit. Both images are tightly packed, so buffer needs the upload format's row bytes times
    // height.
    ImageReference from(width, height, GetRowBytesFromWidthAndFormat(width, format), format, const_cast<uint8_t*>(source));
    ImageReference to(width, height, GetRowBytesFromWidthAndFormat(width, uploadFormat), uploadFormat, buffer);
    to.BlitImage(from);
    return (size_t)GetRowBytesFromWidthAndFormat(width, uploadFormat);
}

// Logs an error of the texture uploads.
void MetalTextureError(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

// Bytes the images of one face take in the source: every level, every slice.
uint64_t MetalFaceSourceBytes(int width, int height, int depth, int levels, TextureFormat format)
{
    // Summed in 64 bits so that large sizes cannot wrap before the comparison with the data size.
    // A 4 by 4 RGBA32 image with 3 levels needs 64 + 16 + 4 = 84 bytes.
    uint64_t bytes = 0;
    for (int level = 0; level < levels; ++level)
    {
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1), d = std::max(depth >> level, 1);
        bytes += (uint64_t)CalculateImageSize(w, h, format) * (uint64_t)d;
    }
    return bytes;
}
} // namespace

void TexturesMetal::UploadTexture2D(TextureID textureID, TextureDimension dimension, const uint8_t* data,
                                    size_t dataSize, int width, int height, TextureFormat format, int mipCount,
                                    TextureColorSpace colorSpace)
{
    if (width == 0 || height == 0)
        return;
    UploadTexture(textureID, dimension, format, data, dataSize, 0, width, height, 1, mipCount, colorSpace);
}

// faceDataSize is the distance in bytes from the start of one face to the next; each face holds
// its own complete run of levels.
void TexturesMetal::UploadTextureCube(TextureID textureID, const uint8_t* data, size_t dataSize, int faceDataSize,
                                      int size, TextureFormat format, int mipCount, TextureColorSpace colorSpace)
{
    UploadTexture(textureID, kTexDimCube, format, data, dataSize, faceDataSize, size, size, 1, mipCount, colorSpace);
}

void TexturesMetal::UploadTexture3D(TextureID textureID, const uint8_t* data, size_t dataSize, int width, int height,
                                    int depth, TextureFormat format, int mipCount)
{
    UploadTexture(textureID, kTexDim3D, format, data, dataSize, 0, width, height, depth, mipCount, kTexColorSpaceLinear);
}

// Common path of the 2D, cube and 3D uploads. The checks come first, so a rejected upload leaves
// an existing texture and its record untouched. The texture is created only if the id has none,
// and then the images are written one slice at a time.
void TexturesMetal::UploadTexture(TextureID textureID, TextureDimension dimension, TextureFormat format,
                                  const uint8_t* data, size_t dataSize, int faceDataSize, int width, int height,
                                  int depth, int mipCount, TextureColorSpace colorSpace)
{
    TextureFormat uploadFormat = format;
    MTLPixelFormat pixelFormat;
    // Compressed formats that need decoding are stored as plain RGBA32, so PixelFormat is not
    // asked about them.
    if (NeedToDecompressTextureFormat(format))
    {
        PrintWarningAboutDecompressingTexture(format);
        uploadFormat = kTexFormatRGBA32;
        pixelFormat = MTLPixelFormatRGBA8Unorm;
    }
    else
        pixelFormat = metal::PixelFormat(format, colorSpace == kTexColorSpaceSRGB, uploadFormat);
    if (pixelFormat == MTLPixelFormatInvalid)
        return;
    if (dimension != kTexDim2D && dimension != kTexDim3D && dimension != kTexDimCube)
        return;
    // Only 3D textures have depth; forcing 1 keeps a stray value out of the size, level and byte
    // calculations below.
    if (dimension != kTexDim3D)
        depth = 1;

    // Stored textures reach this point: sizes Metal cannot hold, level counts
    // past the size's chain and data shorter than its images go no further.
    if (width == 0 || height == 0 || depth == 0)
        return;
    const int faces = dimension == kTexDimCube ? 6 : 1;
    const int maxSize = dimension == kTexDim3D ? kMetalUploadMax3DSize : kMetalUploadMaxSize;
    // The device offers 1024 MB, so no texture's first level may take more
    // (which also keeps every image size within 32 bits).
    const uint64_t levelZeroBytes = (uint64_t)std::max(width, 0) * (uint64_t)std::max(height, 0) *
                                    (uint64_t)std::max(depth, 0) * (uint64_t)faces *
                                    (uint64_t)std::max(GetBytesFromTextureFormat(format), 4);
    // Negative sizes counted as 0 in the product and are caught here. A 16384 by 16384 RGBA32
    // texture comes to exactly 1 GB and passes, while a cube of that size is six times over.
    // Formats smaller than 4 bytes per pixel are counted as 4, because they may be widened or
    // decoded to RGBA32.
    if (width < 1 || height < 1 || depth < 1 || width > maxSize || height > maxSize || depth > maxSize ||
        (dimension == kTexDimCube && width != height) || faceDataSize < 0 || levelZeroBytes > kMetalUploadMaxBytes)
    {
        MetalTextureError(Format("Metal: texture %u of size %dx%dx%d cannot be created", textureID, width, height, depth));
        return;
    }
    // At least one level and no more than the full chain: a count of 0 becomes 1, and 20 levels
    // for a 256 by 64 texture become 9.
    const int levels = std::min(std::max(mipCount, 1), CalculateMipMapCount3D(width, height, depth));
    // The last face starts faces - 1 strides in and then needs its whole chain. A 4 by 4 RGBA32
    // cube with one level and a stride of 64 needs 5 * 64 + 64 = 384 bytes. For 2D and 3D the
    // first term is 0.
    const uint64_t needed = (uint64_t)(faces - 1) * (uint64_t)faceDataSize +
                            MetalFaceSourceBytes(width, height, depth, levels, format);
    if (data != nullptr && needed > dataSize)
    {
        MetalTextureError(Format("Metal: texture %u has %zu bytes of data, its images need %llu", textureID, dataSize,
                       (unsigned long long)needed));
        return;
    }

    // An existing texture is reused as it is, even if it was made with another size or level
    // count; the fit check before each write covers that case.
    MTLTexture* texture = GetNativeTexture(textureID);
    if (texture == nullptr)
    {
        MTLTextureDescriptor* desc = metal::NewDescriptor<MTLTextureDescriptor>(metal::g_Classes.textureDescriptor);
        MTLTexture* created = nullptr;
        if (desc != nullptr && metal::g_Device != nullptr)
        {
            desc->textureType = dimension == kTexDim3D ? MTLTextureType3D
                                : dimension == kTexDimCube ? MTLTextureTypeCube : MTLTextureType2D;
            desc->pixelFormat = pixelFormat;
            desc->width = (NSUInteger)width;
            desc->height = (NSUInteger)height;
            desc->depth = (NSUInteger)depth;
            desc->arrayLength = 1;
            desc->mipmapLevelCount = (NSUInteger)levels;
            desc->resourceOptions = MTLResourceStorageModeManaged;
            desc->usage = MTLTextureUsageShaderRead;
            created = metal::g_Device->newTextureWithDescriptor(desc);
        }
        // Released here on success and failure alike; the texture does not depend on the
        // descriptor once created.
        MTLReleaseAndNil(desc);
        if (created == nullptr)
        {
            // Also clears away a record that exists but holds no texture, so the id ends up
            // unknown rather than half set up.
            RemoveCreatedTexture(textureID);
            return;
        }
        // The record retains the texture, so the reference from creation is given up right after.
        // The local pointer stays valid through the record.
        AddCreatedTexture(textureID, created);
        created->release();
        texture = created;
    }
    // Null data is a request to create the texture only; its contents are left unwritten.
    if (data == nullptr)
        return;

    const bool convert = uploadFormat != format;
    const bool decompress = convert && IsCompressedTextureFormat(format);
    // Sized for level 0, the largest image, so one buffer serves all levels of a face. Decoding
    // writes whole blocks: a 5 by 5 image needs 8 * 8 * 4 = 256 bytes.
    const size_t conversionBytes = !convert ? 0
                                   : decompress ? (size_t)MetalRoundUpToBlock(width) * (size_t)MetalRoundUpToBlock(height) * 4
                                                : (size_t)CalculateImageSize(width, height, uploadFormat);
    int skipped = 0;
    for (int face = 0; face < faces; ++face)
    {
        // Each face is found by the stride, not by where the previous face ended, so padding
        // between faces is skipped.
        const uint8_t* source = data + (size_t)face * (size_t)faceDataSize;
        uint8_t* buffer = convert ? static_cast<uint8_t*>(ORVEL_MALLOC(kMemTempAlloc, conversionBytes)) : nullptr;
        for (int level = 0; level < levels; ++level)
        {
            // Sides halve separately and stop at 1, so the level 3 image of a 16 by 4 texture is 2
            // by 1.
            const int w = std::max(width >> level, 1), h = std::max(height >> level, 1), d = std::max(depth >> level, 1);
            const size_t sourceImageBytes = (size_t)CalculateImageSize(w, h, format);
            // The source moves on in the loop header, so an image skipped with continue below
            // still advances it and the following images are read from the right place.
            for (int z = 0; z < d; ++z, source += sourceImageBytes)
            {
                const MTLRegion region = MTLRegionMake3D(0, 0, (NSUInteger)z, (NSUInteger)w, (NSUInteger)h, 1);
                const uint8_t* bytes = source;
                size_t rowBytes = MetalUploadRowBytes(w, format), imageBytes = sourceImageBytes;
                if (convert)
                {
                    if (decompress)
                    {
                        // Whole blocks are decoded: the buffer's rows are the rounded-up width.
                        std::memset(buffer, 0, conversionBytes);
                        DecompressNativeTextureFormat(format, w, h, reinterpret_cast<const unsigned int*>(source),
                                                      MetalRoundUpToBlock(w), MetalRoundUpToBlock(h),
                                                      reinterpret_cast<unsigned int*>(buffer));
                        // The row is wider than the region: at w = 5 it holds 8 pixels, 32 bytes,
                        // and Metal copies 5 of them and steps over the rest.
                        rowBytes = (size_t)MetalRoundUpToBlock(w) * 4;
                    }
                    else
                        rowBytes = MetalConvertUploadImage(source, w, h, format, uploadFormat, buffer);
                    bytes = buffer;
                    imageBytes = rowBytes * (size_t)h;
                }
                // Can fail when an existing texture is reused for data of another size. Only the
                // images that do not fit are left out; the others are still written.
                if (!MetalRegionFitsTexture(*texture, region, (NSUInteger)level, (NSUInteger)face, rowBytes))
                {
                    ++skipped;
                    continue;
                }
                texture->replaceRegion(region, (NSUInteger)level, (NSUInteger)face, bytes, rowBytes, imageBytes);
            }
        }
        if (buffer != nullptr)
            ORVEL_FREE(kMemTempAlloc, buffer);
    }
    // One message for the whole upload, so a long level chain does not flood the log.
    if (skipped != 0)
        MetalTextureError(Format("Metal: %d images of texture %u do not fit its existing texture and were not uploaded", skipped,
                       textureID));
}

// Replaces a rectangle in one level of a texture that already exists. It never creates one, and an
// input that fails a check returns without a log message.
void TexturesMetal::UploadTextureSubData2D(TextureID textureID, const uint8_t* data, size_t dataSize, int mipLevel,
                                           int x, int y, int width, int height, TextureFormat format)
{
    MTLTexture* texture = GetNativeTexture(textureID);
    // Negative values must be stopped before the casts to NSUInteger below, where they would
    // become huge offsets.
    if (texture == nullptr || data == nullptr || mipLevel < 0 || x < 0 || y < 0 || width < 1 || height < 1)
        return;
    const size_t rowBytes = MetalUploadRowBytes(width, format);
    // Compressed data is counted in rows of blocks: a DXT1 rectangle of 8 by 10 has 3 rows of 16
    // bytes, 48 in all.
    const size_t rows = IsCompressedTextureFormat(format) ? (size_t)(height + 3) / 4 : (size_t)height;
    const MTLRegion region = MTLRegionMake2D((NSUInteger)x, (NSUInteger)y, (NSUInteger)width, (NSUInteger)height);
    if (rowBytes * rows > dataSize)
        return;
    // The rectangle is stored as the whole texture was: a format Metal keeps in
    // another layout (RGB24 as RGBA32, say) is converted first. Data a texture of
    // its format would not be stored as (another format, or blocks into a
    // texture stored decompressed) would be misread as the texture's pixels:
    // nothing is written.
    TextureFormat uploadFormat = format, sRGBUploadFormat = format;
    // The colour space is not passed to this method, so both variants are worked out and a texture
    // stored as either is accepted.
    const MTLPixelFormat linear = metal::PixelFormat(format, false, uploadFormat);
    const MTLPixelFormat sRGB = metal::PixelFormat(format, true, sRGBUploadFormat);
    if (linear == MTLPixelFormatInvalid || (texture->pixelFormat() != linear && texture->pixelFormat() != sRGB))
        return;
    const bool convert = uploadFormat != format;
    if (!convert)
    {
        // Data already in the texture's layout is written straight from the caller's memory,
        // without a copy.
        if (MetalRegionFitsTexture(*texture, region, (NSUInteger)mipLevel, 0, rowBytes))
            texture->replaceRegion(region, (NSUInteger)mipLevel, data, rowBytes);
        return;
    }
    const size_t convertedRowBytes = (size_t)GetRowBytesFromWidthAndFormat(width, uploadFormat);
    // The row length tested is that of the converted pixels, since those are what Metal receives.
    // Testing first avoids an allocation for a rectangle that would be refused.
    if (!MetalRegionFitsTexture(*texture, region, (NSUInteger)mipLevel, 0, convertedRowBytes))
        return;
    // The converted rectangle is tightly packed: 10 by 2 pixels of RGB24 become 10 * 4 * 2 = 80
    // bytes of RGBA32.
    uint8_t* buffer = static_cast<uint8_t*>(ORVEL_MALLOC(kMemTempAlloc, convertedRowBytes * (size_t)height));
    if (buffer == nullptr)
        return;
    MetalConvertUploadImage(data, width, height, format, uploadFormat, buffer);
    // replaceRegion copies the pixels before it returns, so the buffer can be freed straight away.
    texture->replaceRegion(region, (NSUInteger)mipLevel, buffer, convertedRowBytes);
    ORVEL_FREE(kMemTempAlloc, buffer);
}

// ------------------------------------------------------- the device's operations
// (SetTextures, which binds on the open pass, is the draw path's.)

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension)
{
    TexturesMetal::RegisterNativeTexture(texture, nativeTexture);
}

// Releases the record's reference only; whoever registered the texture still holds any reference
// of their own.
void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    TexturesMetal::RemoveCreatedTexture(texture);
}

void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    return TexturesMetal::GetNativeTexture(texture);
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    m_TexturesMetal.SetTextureName(texture, name);
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, TextureDimension, TextureFilterMode filter, TextureWrapMode wrap,
                                      int anisoLevel, float, bool hasMipMap, TextureColorSpace, ShadowSamplingMode)
{
    // The enums are stored by number, and GetSampler relies on those numbers when it compares
    // filter with 0 and 2 and wrap with 0.
    m_TexturesMetal.SetTextureParams(texture, (int)filter, (int)wrap, anisoLevel, hasMipMap);
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize,
                                     int width, int height, TextureFormat format, int mipCount, unsigned,
                                     TextureUsageMode, TextureColorSpace colorSpace)
{
    // A negative size is passed as 0, so non-null data is refused as too short instead of being
    // read with an enormous length.
    m_TexturesMetal.UploadTexture2D(texture, dimension, data, dataSize < 0 ? 0 : (size_t)dataSize, width, height, format,
                                    mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                            int y, int width, int height, TextureFormat format, TextureColorSpace)
{
    m_TexturesMetal.UploadTextureSubData2D(texture, data, dataSize < 0 ? 0 : (size_t)dataSize, mipLevel, x, y, width,
                                           height, format);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                       TextureFormat format, int mipCount, unsigned, TextureColorSpace colorSpace)
{
    // faceDataSize goes through unchanged; UploadTexture refuses a negative one with an error.
    m_TexturesMetal.UploadTextureCube(texture, data, dataSize < 0 ? 0 : (size_t)dataSize, faceDataSize, size, format,
                                      mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                     int depth, TextureFormat format, int mipCount, unsigned)
{
    m_TexturesMetal.UploadTexture3D(texture, data, dataSize < 0 ? 0 : (size_t)dataSize, width, height, depth, format,
                                    mipCount);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    TexturesMetal::DeleteTexture(texture);
}
