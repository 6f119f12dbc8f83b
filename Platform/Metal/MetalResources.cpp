/*
 * Creates and stores the resources of a Metal device in ordinary memory: buffers, textures,
 * samplers, depth-stencil states and the drawables of a layer. Creation goes through MTLDevice,
 * which asks MetalStandIn for a requested failure, refuses what breaks its limits, counts the
 * object and hands the caller a new reference. A texture keeps one byte array per slice and mip
 * level, and replaceRegion and getBytes share one region check and one copy loop. Sizes are
 * counted in pixels or, for BC formats, in 4 x 4 blocks, and the size estimate, the constructor
 * and the copies must agree on that.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"

// The size is per pixel for plain formats but per 4 x 4 block for the BC ones, so callers pair it
// with MTLPixelFormatIsCompressed. Zero marks a format without a known size, which
// newTextureWithDescriptor and CheckRegion both refuse.
NSUInteger MTLPixelFormatBytes(MTLPixelFormat format)
{
    switch (format)
    {
        case MTLPixelFormatA8Unorm:
        case MTLPixelFormatR8Unorm:
            return 1;
        case MTLPixelFormatR16Unorm:
        case MTLPixelFormatR16Float:
            return 2;
        case MTLPixelFormatR32Uint:
        case MTLPixelFormatR32Float:
        case MTLPixelFormatRG16Float:
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB:
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatBGRA8Unorm_sRGB:
        case MTLPixelFormatRGB10A2Unorm:
        case MTLPixelFormatRG11B10Float:
        case MTLPixelFormatDepth32Float:
            return 4;
        case MTLPixelFormatRG32Uint:
        case MTLPixelFormatRG32Float:
        case MTLPixelFormatRGBA16Float:
        case MTLPixelFormatDepth32Float_Stencil8: // depth float, stencil byte, 3 unused
        case MTLPixelFormatBC1_RGBA:
        case MTLPixelFormatBC1_RGBA_sRGB:
            return 8;
        case MTLPixelFormatRGBA32Uint:
        case MTLPixelFormatRGBA32Float:
        case MTLPixelFormatBC2_RGBA:
        case MTLPixelFormatBC2_RGBA_sRGB:
        case MTLPixelFormatBC3_RGBA:
        case MTLPixelFormatBC3_RGBA_sRGB:
            return 16;
        default:
            return 0;
    }
}

// Relies on the enumerators from BC1 to BC3 being numbered in one run; a plain format numbered
// inside it would be measured in blocks.
bool MTLPixelFormatIsCompressed(MTLPixelFormat format)
{
    return format >= MTLPixelFormatBC1_RGBA && format <= MTLPixelFormatBC3_RGBA_sRGB;
}

namespace
{
std::string MetalResourceName(const std::string& label)
{
    return label.empty() ? std::string("(unnamed)") : label;
}

// Sizes beyond what any device offers are refused instead of allocated: the
// device reports 1024 MB of video memory, and no one resource may exceed it.
const NSUInteger kMetalMaxTextureSize = 16384;
const NSUInteger kMetalMaxResourceBytes = NSUInteger(1) << 30;
const NSUInteger kMetalMaxBufferLength = kMetalMaxResourceBytes;

// The memory a texture of this descriptor needs (its size limits keep the sum in range).
NSUInteger MetalTextureBytes(const MTLTextureDescriptor& desc)
{
    const NSUInteger pixelBytes = MTLPixelFormatBytes(desc.pixelFormat);
    const bool compressed = MTLPixelFormatIsCompressed(desc.pixelFormat);
    // A cube counts its six faces and ignores arrayLength, as the MTLTexture constructor does. If
    // the two differed, the limit would be checked against another size than the one allocated.
    const NSUInteger slices = desc.textureType == MTLTextureTypeCube ? 6 : desc.arrayLength;
    const NSUInteger depth = desc.textureType == MTLTextureType3D ? desc.depth : 1;
    NSUInteger total = 0;
    for (NSUInteger level = 0; level < desc.mipmapLevelCount; ++level)
    {
        // Halving stops at 1 on each axis. A 10 x 6 BC1 level takes 3 x 2 blocks of 8 bytes, 48 in
        // all, and the next level, 5 x 3, takes 2 x 1 blocks, 16 bytes.
        NSUInteger w = std::max<NSUInteger>(1, desc.width >> level), h = std::max<NSUInteger>(1, desc.height >> level);
        if (compressed)
            w = (w + 3) / 4, h = (h + 3) / 4;
        total += w * h * std::max<NSUInteger>(1, depth >> level) * pixelBytes * slices;
    }
    return total;
}
} // namespace

// -------------------------------------------------------------------- buffers

MTLBuffer::MTLBuffer(MTLDevice* device, NSUInteger length, MTLResourceOptions options)
    : MTLResource(device, options), m_Bytes(length)
{
}

void MTLBuffer::didModifyRange(NSRange range)
{
    // The location is tested first so that the subtraction cannot wrap, and no sum is formed that
    // could overflow. With 100 bytes, location 60 and length 50 fail because 50 > 40, while an
    // empty range at 100 passes.
    if (range.location > length() || range.length > length() - range.location)
    {
        MetalStandIn::ReportValidationError("Metal stand-in: range outside buffer '" + MetalResourceName(label) + "'");
        return;
    }
    // Ranges are kept as given, neither merged nor sorted, so overlaps and duplicates stay in the
    // list.
    modifiedRanges.push_back(range);
}

// ------------------------------------------------------------------- textures

MTLTexture::MTLTexture(MTLDevice* device, const MTLTextureDescriptor& desc)
    : MTLResource(device, desc.resourceOptions), m_Type(desc.textureType), m_Format(desc.pixelFormat), m_Width(desc.width),
      m_Height(desc.height), m_Depth(desc.textureType == MTLTextureType3D ? desc.depth : 1), m_Levels(desc.mipmapLevelCount),
      m_Samples(desc.sampleCount), m_ArrayLength(desc.arrayLength), m_Usage(desc.usage)
{
    m_Slices = m_Type == MTLTextureTypeCube ? 6 : m_ArrayLength;
    // Images lie slice by slice with the levels of a slice together: with 4 levels, slice 2 level
    // 1 is entry 9. The sample count does not enlarge the storage; CheckRegion refuses CPU access
    // to multisampled textures.
    m_Images.resize(m_Slices * m_Levels);
    for (NSUInteger slice = 0; slice < m_Slices; ++slice)
        for (NSUInteger level = 0; level < m_Levels; ++level)
        {
            const NSUInteger rows = MTLPixelFormatIsCompressed(m_Format) ? (levelHeight(level) + 3) / 4 : levelHeight(level);
            // The new bytes are zero. The depth slices of a 3D level lie back to back in one
            // array, which is the layout MetalCopyRegion computes its offsets for.
            m_Images[slice * m_Levels + level].resize(rowBytes(level) * rows * levelDepth(level));
        }
}

NSUInteger MTLTexture::levelWidth(NSUInteger level) const
{
    // Shifting a 64-bit value by 64 or more is undefined, hence the guard on the level. A width of
    // 20 gives 2 at level 3 and, from 0, is raised to 1 at level 5.
    return std::max<NSUInteger>(1, level < 64 ? m_Width >> level : 0);
}

NSUInteger MTLTexture::levelHeight(NSUInteger level) const
{
    return std::max<NSUInteger>(1, level < 64 ? m_Height >> level : 0);
}

NSUInteger MTLTexture::levelDepth(NSUInteger level) const
{
    return std::max<NSUInteger>(1, level < 64 ? m_Depth >> level : 0);
}

NSUInteger MTLTexture::rowBytes(NSUInteger level) const
{
    const NSUInteger width = levelWidth(level);
    // A row of a compressed level is a row of blocks: 10 pixels of BC3 make 3 blocks, 48 bytes.
    return MTLPixelFormatBytes(m_Format) * (MTLPixelFormatIsCompressed(m_Format) ? (width + 3) / 4 : width);
}

std::vector<uint8_t>* MTLTexture::image(NSUInteger level, NSUInteger slice)
{
    if (level >= m_Levels || slice >= m_Slices)
        return nullptr;
    // The pointer goes into m_Images, so it is valid only as long as the texture lives.
    return &m_Images[slice * m_Levels + level];
}

const std::vector<uint8_t>* MTLTexture::image(NSUInteger level, NSUInteger slice) const
{
    if (level >= m_Levels || slice >= m_Slices)
        return nullptr;
    return &m_Images[slice * m_Levels + level];
}

// Gatekeeper for both copy directions: on false it has already reported the validation error, so
// callers just return. It cannot see how large the caller's memory is; that memory must cover the
// strides passed in.
bool MTLTexture::CheckRegion(const MTLRegion& region, NSUInteger level, NSUInteger slice, NSUInteger bytesPerRow) const
{
    bool inside = level < m_Levels && slice < m_Slices && MTLPixelFormatBytes(m_Format) != 0 && m_Samples <= 1;
    if (inside)
    {
        NSUInteger width = levelWidth(level), height = levelHeight(level);
        if (MTLPixelFormatIsCompressed(m_Format))
        {
            // Regions of compressed levels cover whole blocks.
            width = (width + 3) / 4 * 4;
            // Rounding up lets a 4 x 4 region address a 2 x 2 mip, which still stores a whole
            // block. Because the origin must be a multiple of 4, a region size rounded up to
            // blocks by the copy also stays inside.
            height = (height + 3) / 4 * 4;
            inside = region.origin.x % 4 == 0 && region.origin.y % 4 == 0;
        }
        // Each origin is compared before it is subtracted, so the unsigned remainders cannot wrap.
        inside = inside && region.origin.x <= width && region.size.width <= width - region.origin.x &&
                 region.origin.y <= height && region.size.height <= height - region.origin.y &&
                 region.origin.z <= levelDepth(level) && region.size.depth <= levelDepth(level) - region.origin.z;
        const NSUInteger blocksWide = MTLPixelFormatIsCompressed(m_Format) ? (region.size.width + 3) / 4 : region.size.width;
        // The caller's stride must hold one full row of the region, even when the region has a
        // single row.
        inside = inside && bytesPerRow >= blocksWide * MTLPixelFormatBytes(m_Format);
    }
    if (!inside)
        MetalStandIn::ReportValidationError(std::string("Metal stand-in: region outside texture '") + MetalResourceName(label) + "'");
    return inside;
}

namespace
{
// Copies a region between a texture level and caller memory.
template<class Bytes, class Other>
void MetalCopyRegion(Bytes* levelBytes, NSUInteger levelRowBytes, NSUInteger levelRows, const MTLRegion& region, bool compressed,
                     NSUInteger pixelBytes, Other* other, NSUInteger otherRowBytes, NSUInteger otherImageBytes, bool intoTexture)
{
    // Works in units of blocks for compressed formats and of pixels otherwise, so one loop serves
    // both. The caller must have passed CheckRegion, since no bounds are tested here.
    const NSUInteger div = compressed ? 4 : 1;
    const NSUInteger x = region.origin.x / div, y = region.origin.y / div;
    const NSUInteger rows = (region.size.height + div - 1) / div;
    const NSUInteger rowLength = (region.size.width + div - 1) / div * pixelBytes;
    for (NSUInteger z = 0; z < region.size.depth; ++z)
        for (NSUInteger row = 0; row < rows; ++row)
        {
            // For BC3 in a level 16 pixels wide, a region at (4, 4) starts at block (1, 1): 1 row
            // of 64 bytes plus 1 block of 16 gives offset 80. Each depth slice adds levelRows
            // further rows.
            const NSUInteger levelOffset = ((region.origin.z + z) * levelRows + y + row) * levelRowBytes + x * pixelBytes;
            const NSUInteger otherOffset = z * otherImageBytes + row * otherRowBytes;
            if (intoTexture)
                memcpy((uint8_t*)levelBytes + levelOffset, (const uint8_t*)other + otherOffset, rowLength);
            else
                memcpy((uint8_t*)other + otherOffset, (const uint8_t*)levelBytes + levelOffset, rowLength);
        }
}
} // namespace

void MTLTexture::replaceRegion(MTLRegion region, NSUInteger level, NSUInteger slice, const void* bytes, NSUInteger bytesPerRow, NSUInteger bytesPerImage)
{
    // Null memory is ignored silently; the short circuit skips CheckRegion, so no validation error
    // is counted for it.
    if (bytes == nullptr || !CheckRegion(region, level, slice, bytesPerRow))
        return;
    const bool compressed = MTLPixelFormatIsCompressed(m_Format);
    const NSUInteger rows = compressed ? (levelHeight(level) + 3) / 4 : levelHeight(level);
    // image() cannot return null here, because CheckRegion has already bounded level and slice.
    MetalCopyRegion(image(level, slice)->data(), rowBytes(level), rows, region, compressed, MTLPixelFormatBytes(m_Format),
                    bytes, bytesPerRow, bytesPerImage, true);
}

void MTLTexture::replaceRegion(MTLRegion region, NSUInteger level, const void* bytes, NSUInteger bytesPerRow)
{
    // The image stride of 0 suits regions one depth slice deep, where it is multiplied by z = 0.
    replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
}

void MTLTexture::getBytes(void* bytes, NSUInteger bytesPerRow, NSUInteger bytesPerImage, MTLRegion region, NSUInteger level, NSUInteger slice) const
{
    if (bytes == nullptr || !CheckRegion(region, level, slice, bytesPerRow))
        return;
    const bool compressed = MTLPixelFormatIsCompressed(m_Format);
    const NSUInteger rows = compressed ? (levelHeight(level) + 3) / 4 : levelHeight(level);
    MetalCopyRegion(image(level, slice)->data(), rowBytes(level), rows, region, compressed, MTLPixelFormatBytes(m_Format),
                    bytes, bytesPerRow, bytesPerImage, false);
}

void MTLTexture::getBytes(void* bytes, NSUInteger bytesPerRow, MTLRegion region, NSUInteger level) const
{
    getBytes(bytes, bytesPerRow, 0, region, level, 0);
}

// ------------------------------------------------------------ state objects

MTLSamplerState::MTLSamplerState(const MTLSamplerDescriptor& desc)
    : minFilter(desc.minFilter), magFilter(desc.magFilter), mipFilter(desc.mipFilter), sAddressMode(desc.sAddressMode),
      tAddressMode(desc.tAddressMode), rAddressMode(desc.rAddressMode), maxAnisotropy(desc.maxAnisotropy)
{
    label = desc.label;
}

MTLDepthStencilState::MTLDepthStencilState(const MTLDepthStencilDescriptor& desc)
    : depthCompareFunction(desc.depthCompareFunction), depthWriteEnabled(desc.depthWriteEnabled)
{
    label = desc.label;
}

// --------------------------------------------------------------------- device

MTLDevice::MTLDevice(std::string name, bool lowPower)
    : m_Name(std::move(name)), m_LowPower(lowPower)
{
}

bool MTLDevice::supportsSampleCount(NSUInteger count) const
{
    return count == 1 || count == 2 || count == 4 || count == 8;
}

MTLCommandQueue* MTLDevice::newCommandQueue()
{
    if (MetalStandIn::ConsumeFailure("commandQueue"))
        return nullptr;
    MetalStandIn::CountCreated();
    return new MTLCommandQueue(this);
}

MTLBuffer* MTLDevice::newBufferWithLength(NSUInteger length, MTLResourceOptions options)
{
    // The failure request is asked for first, so it is used up even when the length would be
    // refused anyway. Zero or oversized lengths return null without a validation error.
    if (MetalStandIn::ConsumeFailure("buffer") || length == 0 || length > kMetalMaxBufferLength)
        return nullptr;
    MetalStandIn::CountCreated();
    return new MTLBuffer(this, length, options);
}

MTLBuffer* MTLDevice::newBufferWithBytes(const void* bytes, NSUInteger length, MTLResourceOptions options)
{
    // The length check happens inside this call, so a buffer that comes back holds exactly the
    // bytes copied below. Null bytes still give a buffer, with nothing copied in.
    MTLBuffer* buffer = newBufferWithLength(length, options);
    if (buffer != nullptr && bytes != nullptr)
        memcpy(buffer->contents(), bytes, length);
    return buffer;
}

MTLTexture* MTLDevice::newTextureWithDescriptor(MTLTextureDescriptor* desc)
{
    // A null descriptor returns before the failure request is looked at, leaving that request for
    // the next creation.
    if (desc == nullptr || MetalStandIn::ConsumeFailure("texture"))
        return nullptr;
    const bool sizeOk = desc->width >= 1 && desc->height >= 1 && desc->depth >= 1 && desc->width <= kMetalMaxTextureSize &&
                        desc->height <= kMetalMaxTextureSize && desc->depth <= 2048 && desc->arrayLength >= 1 && desc->arrayLength <= 2048;
    // Counts the levels of a full mip chain down to 1 x 1. A longest side of 20 gives 20, 10, 5,
    // 2, 1, so 5 levels at most.
    NSUInteger chain = 1;
    while (chain < 64 && (std::max(desc->width, std::max(desc->height, desc->depth)) >> chain) != 0)
        ++chain;
    const bool levelsOk = desc->mipmapLevelCount >= 1 && desc->mipmapLevelCount <= chain;
    const bool samplesOk = supportsSampleCount(desc->sampleCount) &&
                           (desc->sampleCount == 1 || desc->textureType == MTLTextureType2DMultisample);
    const bool cubeOk = desc->textureType != MTLTextureTypeCube || desc->width == desc->height;
    // MetalTextureBytes must come last: the earlier tests bound the sizes and levels it shifts and
    // multiplies. A 16384 x 16384 RGBA8 texture with one level is exactly at the limit and passes;
    // a second level takes it over.
    if (!sizeOk || !levelsOk || !samplesOk || !cubeOk || MTLPixelFormatBytes(desc->pixelFormat) == 0 ||
        MetalTextureBytes(*desc) > kMetalMaxResourceBytes)
    {
        MetalStandIn::ReportValidationError("Metal stand-in: invalid texture descriptor '" + MetalResourceName(desc->label) + "'");
        return nullptr;
    }
    MetalStandIn::CountCreated();
    MTLTexture* texture = new MTLTexture(this, *desc);
    texture->label = desc->label;
    return texture;
}

MTLSamplerState* MTLDevice::newSamplerStateWithDescriptor(MTLSamplerDescriptor* desc)
{
    if (desc == nullptr || MetalStandIn::ConsumeFailure("sampler"))
        return nullptr;
    if (desc->maxAnisotropy < 1 || desc->maxAnisotropy > 16)
    {
        MetalStandIn::ReportValidationError("Metal stand-in: sampler anisotropy outside 1-16 '" + MetalResourceName(desc->label) + "'");
        return nullptr;
    }
    MetalStandIn::CountCreated();
    return new MTLSamplerState(*desc);
}

MTLDepthStencilState* MTLDevice::newDepthStencilStateWithDescriptor(MTLDepthStencilDescriptor* desc)
{
    if (desc == nullptr || MetalStandIn::ConsumeFailure("depthStencil"))
        return nullptr;
    MetalStandIn::CountCreated();
    return new MTLDepthStencilState(*desc);
}

std::vector<MTLDevice*> MTLCopyAllDevices()
{
    std::vector<MTLDevice*> devices;
    // Each device returned carries its own retain, which the caller has to release. The list is
    // empty while the device is disabled.
    if (MetalStandIn::IsDeviceEnabled())
        devices.push_back(static_cast<MTLDevice*>(MetalStandIn::Device()->retain()));
    return devices;
}

MTLDevice* MTLCreateSystemDefaultDevice()
{
    return MetalStandIn::IsDeviceEnabled() ? static_cast<MTLDevice*>(MetalStandIn::Device()->retain()) : nullptr;
}

// ------------------------------------------------------------------ drawables

MTLDrawable::MTLDrawable(MTLDevice* device, MTLPixelFormat format, NSUInteger width, NSUInteger height)
{
    MTLTextureDescriptor desc;
    desc.pixelFormat = format;
    desc.width = width;
    desc.height = height;
    desc.usage = MTLTextureUsageRenderTarget;
    desc.resourceOptions = MTLResourceStorageModePrivate;
    desc.label = "drawable";
    // Goes through the normal creation path, so limits and requested texture failures apply and
    // m_Texture may be null; nextDrawable checks for that.
    m_Texture = device->newTextureWithDescriptor(&desc);
}

MTLDrawable::~MTLDrawable()
{
    MTLReleaseAndNil(m_Texture);
}

CAMetalLayer::~CAMetalLayer()
{
    // The layer releases its device, so whoever sets the field must give it a reference of its
    // own.
    MTLReleaseAndNil(device);
}

MTLDrawable* CAMetalLayer::nextDrawable()
{
    if (device == nullptr || MetalStandIn::ConsumeFailure("drawable"))
        return nullptr;
    // The fraction is cut off, so a height of 0.5 becomes 0 and yields no drawable, without a
    // validation error.
    const NSUInteger width = (NSUInteger)drawableSize.width, height = (NSUInteger)drawableSize.height;
    if (width == 0 || height == 0)
        return nullptr;
    MTLDrawable* drawable = new MTLDrawable(device, MTLPixelFormatBGRA8Unorm, width, height);
    if (drawable->texture() == nullptr)
    {
        // Released directly because it has not been handed to an autorelease pool yet.
        drawable->release();
        return nullptr;
    }
    // The caller does not own the result and must retain it to keep it beyond the current pool.
    return static_cast<MTLDrawable*>(drawable->autorelease());
}
