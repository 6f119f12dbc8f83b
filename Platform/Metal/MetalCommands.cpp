/*
 * Records Metal commands into a command buffer and runs them later on one CPU thread that plays
 * the GPU. Encoders append commands to their buffer and retain what those commands use; commit
 * hands the buffer to the GPU thread, which executes the list, may hold its completion back, then
 * calls the handlers and drops its reference. Draws carry a snapshot of encoder state to the
 * rasteriser, while clears, resolves, copies and mipmaps work directly on texture memory here. An
 * encoder must be ended before the next one, a present or the commit.
 */
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalExecution.h"
#include "Platform/Metal/MetalStandIn.h"

// The part of a command buffer that the committing thread and the GPU thread both touch, kept on
// the heap so the header needs no threading types.
struct MTLCommandBuffer::State
{
    // Guards status. It is separate from the GPU thread's own mutex, and the code here does not
    // hold both at once.
    std::mutex mutex;
    std::condition_variable changed;
    MTLCommandBufferStatus status = MTLCommandBufferStatusNotEnqueued;
    // Position in commit order, handed out by MetalGpuThread::Commit. Numbering starts at 1, so 0
    // means not queued yet.
    uint64_t sequence = 0;
};

// The stand-in's GPU: runs committed command buffers in commit order on its own
// thread, then their completion handlers (held back by a number of buffers when asked).
struct MetalGpuThread
{
    // Guards the two queues, the counters and busy. It is dropped while a buffer executes or
    // completes, so other threads can commit during that work.
    std::mutex mutex;
    // wake tells the thread that work or a completion may be ready; idle tells WaitForIdle that a
    // pass of the loop has ended.
    std::condition_variable wake, idle;
    std::deque<MTLCommandBuffer*> queued;   // strong
    std::deque<MTLCommandBuffer*> executed; // strong: ran, not completed yet
    // How many executed buffers may stay uncompleted. With 2, the first buffer completes only once
    // a third has executed, unless a wait asks for it sooner.
    int heldFrames = 0;
    // Raised by waitUntilCompleted. The initial 0 matches no buffer, since sequences start at 1.
    uint64_t completeThrough = 0; // buffers up to this sequence complete whatever is held
    uint64_t nextSequence = 0;
    // True from the moment the thread takes up work until it finds nothing more to complete. It
    // covers the gaps where the lock is dropped and a buffer is in neither queue.
    bool busy = false;
    std::thread thread;

    static MetalGpuThread& Get()
    {
        // Allocated once and not deleted: the detached thread goes on using the mutex and queues,
        // so they must not be destroyed by static destructors at exit.
        static MetalGpuThread* gpu = new MetalGpuThread();
        return *gpu;
    }

    MetalGpuThread()
    {
        // The thread starts in the constructor body, after the member initialisers have run, so
        // Run finds the queues and counters ready.
        thread = std::thread([this] { Run(); });
        thread.detach();
    }

    // The thread's endless loop. Each pass executes at most one queued buffer, then completes
    // every executed buffer that the hold rule releases. Taking one at a time lets completions
    // interleave with execution instead of waiting for the whole queue to empty.
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            // Checking both conditions matters: a lowered hold count or a wait can make a buffer
            // completable while nothing new is queued.
            wake.wait(lock, [this] { return !queued.empty() || HasCompletable(); });
            busy = true;
            if (!queued.empty())
            {
                MTLCommandBuffer* buffer = queued.front();
                queued.pop_front();
                // Execution runs unlocked because it can be long and takes the buffer's own mutex;
                // busy stays true meanwhile so WaitForIdle does not return early.
                lock.unlock();
                buffer->Execute();
                lock.lock();
                // The reference taken at commit moves along with the pointer from queued to
                // executed.
                executed.push_back(buffer);
            }
            while (HasCompletable())
            {
                MTLCommandBuffer* buffer = executed.front();
                executed.pop_front();
                // Handlers run inside Complete, so the lock must be off: a handler that commits
                // another buffer would otherwise deadlock on this mutex.
                lock.unlock();
                buffer->Complete();
                // Drops the reference taken at commit. If it is the last one, the buffer and all
                // it retained are destroyed here, on the GPU thread.
                buffer->release();
                lock.lock();
            }
            busy = false;
            idle.notify_all();
        }
    }

    // Tells whether the oldest executed buffer may complete; the caller must hold the mutex. Only
    // the front is tested, so completions keep commit order. With heldFrames 2 and buffers 1, 2
    // and 3 executed, 3 > 2 frees buffer 1, after which 2 > 2 fails and buffers 2 and 3 stay held.
    bool HasCompletable() const
    {
        if (executed.empty())
            return false;
        return (int)executed.size() > heldFrames || executed.front()->m_State->sequence <= completeThrough;
    }

    // Queues a buffer for execution. The sequence is assigned under the same lock as the push, so
    // sequence order and queue order cannot differ.
    void Commit(MTLCommandBuffer* buffer)
    {
        std::lock_guard<std::mutex> lock(mutex);
        buffer->m_State->sequence = ++nextSequence;
        // Keeps the buffer alive if the caller's autorelease pool drains before it has run; Run
        // releases it after completion.
        buffer->retain();
        queued.push_back(buffer);
        wake.notify_all();
    }

    void CompleteThrough(uint64_t sequence)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Taking the maximum means a later wait on an older buffer cannot put newer ones back on
        // hold.
        completeThrough = std::max(completeThrough, sequence);
        wake.notify_all();
    }
};

namespace MetalStandIn
{
// Sets how many executed buffers are held back; a negative count is taken as 0, which holds none.
void SetHeldCompletions(int frames)
{
    MetalGpuThread& gpu = MetalGpuThread::Get();
    std::lock_guard<std::mutex> lock(gpu.mutex);
    gpu.heldFrames = frames < 0 ? 0 : frames;
    // A lower count can free buffers already executed, so the thread must look again even though
    // nothing was committed.
    gpu.wake.notify_all();
}

// Blocks until nothing is queued, running or ready to complete. Buffers kept back by the hold
// count do not prevent the return, so some may still be uncompleted afterwards.
void WaitForIdle()
{
    MetalGpuThread& gpu = MetalGpuThread::Get();
    std::unique_lock<std::mutex> lock(gpu.mutex);
    gpu.idle.wait(lock, [&gpu] { return gpu.queued.empty() && !gpu.busy && !gpu.HasCompletable(); });
}
} // namespace MetalStandIn

namespace
{
// Converts to half precision by moving the exponent from bias 127 to bias 15 and cutting the
// mantissa from 23 to 10 bits, without rounding. For 1.5 the exponent field 127 becomes 15 and
// mantissa 0x400000 becomes 0x200, giving 0x3e00.
uint16_t MetalFloatToHalf(float value)
{
    uint32_t bits;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules.
    memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    int32_t exponent = (int32_t)((bits >> 23) & 0xff) - 127 + 15;
    uint32_t mantissa = bits & 0x7fffffu;
    // An all-ones exponent is infinity or NaN. A NaN keeps a non-zero mantissa bit, otherwise it
    // would turn into infinity.
    if (((bits >> 23) & 0xff) == 0xff)
        return (uint16_t)(sign | 0x7c00u | (mantissa != 0 ? 0x200u : 0u));
    // Magnitudes below 2^-14 would need a denormal half and become a signed zero instead, matching
    // how MetalHalfToFloat reads denormals.
    if (exponent <= 0)
        return (uint16_t)sign;
    // Magnitudes from 65536 upward do not fit the 5-bit exponent and become a signed infinity.
    if (exponent >= 31)
        return (uint16_t)(sign | 0x7c00u);
    return (uint16_t)(sign | ((uint32_t)exponent << 10) | (mantissa >> 13));
}

// The reverse conversion, exact for normal numbers: 0x3c00 has exponent 15, which becomes 127,
// giving 0x3f800000 or 1.0.
float MetalHalfToFloat(uint16_t half)
{
    const uint32_t sign = (uint32_t)(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1f;
    const uint32_t mantissa = half & 0x3ffu;
    uint32_t bits;
    if (exponent == 0)
        bits = sign; // zeros and denormals read as zero
    else if (exponent == 31)
        bits = sign | 0x7f800000u | (mantissa << 13);
    else
        bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

// Clamps to 0..1 before scaling, so out-of-range input saturates instead of wrapping in the cast.
// Halves round away from zero: 0.5 gives 127.5 and so 128.
uint8_t MetalUnorm8(double value)
{
    value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    return (uint8_t)std::lround(value * 255.0);
}

// A linear colour channel in the sRGB encoding.
double MetalLinearToSRGB(double value)
{
    value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1.0 / 2.4) - 0.055;
}

// One pixel of the clear colour in a colour format (the colour channels of the
// sRGB formats encoded, as the clear colour is linear); false for formats it cannot fill.
bool MetalEncodeClearColor(MTLPixelFormat format, const MTLClearColor& c, uint8_t* out)
{
    const bool srgb = format == MTLPixelFormatRGBA8Unorm_sRGB || format == MTLPixelFormatBGRA8Unorm_sRGB;
    // Alpha is not encoded, since the sRGB formats store it linearly.
    const double rgba[4] = {srgb ? MetalLinearToSRGB(c.red) : c.red, srgb ? MetalLinearToSRGB(c.green) : c.green,
                            srgb ? MetalLinearToSRGB(c.blue) : c.blue, c.alpha};
    switch (format)
    {
        case MTLPixelFormatA8Unorm: out[0] = MetalUnorm8(c.alpha); return true;
        case MTLPixelFormatR8Unorm: out[0] = MetalUnorm8(c.red); return true;
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB:
            for (int i = 0; i < 4; ++i)
                out[i] = MetalUnorm8(rgba[i]);
            return true;
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatBGRA8Unorm_sRGB:
            // Memory order is blue, green, red, alpha, so the first and third channels trade
            // places.
            out[0] = MetalUnorm8(rgba[2]), out[1] = MetalUnorm8(rgba[1]), out[2] = MetalUnorm8(rgba[0]), out[3] = MetalUnorm8(rgba[3]);
            return true;
        case MTLPixelFormatR16Unorm:
        {
            const uint16_t v = (uint16_t)std::lround(std::min(1.0, std::max(0.0, c.red)) * 65535.0);
            memcpy(out, &v, 2);
            return true;
        }
        case MTLPixelFormatR16Float:
        case MTLPixelFormatRG16Float:
        case MTLPixelFormatRGBA16Float:
        {
            const int channels = format == MTLPixelFormatR16Float ? 1 : (format == MTLPixelFormatRG16Float ? 2 : 4);
            for (int i = 0; i < channels; ++i)
            {
                const uint16_t v = MetalFloatToHalf((float)rgba[i]);
                memcpy(out + 2 * i, &v, 2);
            }
            return true;
        }
        case MTLPixelFormatR32Float:
        case MTLPixelFormatRG32Float:
        case MTLPixelFormatRGBA32Float:
        {
            const int channels = format == MTLPixelFormatR32Float ? 1 : (format == MTLPixelFormatRG32Float ? 2 : 4);
            for (int i = 0; i < channels; ++i)
            {
                const float v = (float)rgba[i];
                memcpy(out + 4 * i, &v, 4);
            }
            return true;
        }
        case MTLPixelFormatR32Uint:
        case MTLPixelFormatRG32Uint:
        case MTLPixelFormatRGBA32Uint:
        {
            const int channels = format == MTLPixelFormatR32Uint ? 1 : (format == MTLPixelFormatRG32Uint ? 2 : 4);
            for (int i = 0; i < channels; ++i)
            {
                // Integer formats take the clear value as a number rather than a fraction: 7.9
                // stores 7. Limiting the range first matters, because converting a negative or too
                // large double to uint32_t is undefined.
                const uint32_t v = rgba[i] <= 0.0 ? 0u : (uint32_t)std::min(rgba[i], 4294967295.0);
                memcpy(out + 4 * i, &v, 4);
            }
            return true;
        }
        case MTLPixelFormatRGB10A2Unorm:
        {
            auto unorm = [](double v, double max) { return (uint32_t)std::lround(std::min(1.0, std::max(0.0, v)) * max); };
            // Red sits in the lowest ten bits and alpha in the top two, so alpha scales by 3.
            // Opaque black gives 0xc0000000.
            const uint32_t v = unorm(c.red, 1023.0) | (unorm(c.green, 1023.0) << 10) | (unorm(c.blue, 1023.0) << 20) | (unorm(c.alpha, 3.0) << 30);
            memcpy(out, &v, 4);
            return true;
        }
        case MTLPixelFormatRG11B10Float:
        {
            // Half-float bit patterns cut to 11, 11 and 10 bits (no sign).
            auto small = [](double v, int bits) { return (uint32_t)(MetalFloatToHalf((float)std::max(0.0, v)) >> (15 - bits)) & ((1u << bits) - 1u); };
            // Dropping the sign leaves 15 bits of half: a shift by 4 keeps 5 exponent and 6
            // mantissa bits for red and green, a shift by 5 keeps 5 and 5 for blue. White turns
            // 0x3c00 into 0x3c0, 0x3c0 and 0x1e0, packed as 0x781e03c0.
            const uint32_t v = small(c.red, 11) | (small(c.green, 11) << 11) | (small(c.blue, 10) << 22);
            memcpy(out, &v, 4);
            return true;
        }
        default:
            return false;
    }
}

// The slice of a level that an attachment (or a copy) addresses: depth planes of 3D textures are slices too.
bool MetalAttachmentImage(MTLTexture* texture, NSUInteger level, NSUInteger slice, NSUInteger depthPlane, uint8_t** start, size_t* length)
{
    const bool is3D = texture->textureType() == MTLTextureType3D;
    // A 3D texture keeps all planes of a level in one image, so its slice argument is ignored and
    // the plane is found by offset.
    std::vector<uint8_t>* image = texture->image(level, is3D ? 0 : slice);
    // The null test has to come first, since levelDepth is only meaningful for a level that
    // exists. A plane other than 0 is refused for textures that are not 3D.
    if (image == nullptr || (is3D && depthPlane >= texture->levelDepth(level)) || (!is3D && depthPlane != 0))
    {
        MetalStandIn::ReportValidationError("Metal stand-in: region outside texture '" + texture->label + "'");
        return false;
    }
    // An 8 x 8 x 4 level at 4 bytes a pixel holds 1024 bytes, so a plane is 256 and plane 2 starts
    // at byte 512.
    const size_t planeBytes = image->size() / texture->levelDepth(level);
    *start = image->data() + (is3D ? planeBytes * depthPlane : 0);
    *length = planeBytes;
    return true;
}

// Writes the given bytes at an offset inside each pixel of the attached plane, stepping by the
// whole pixel size. The separate offset lets depth and stencil share a texture: clearing one
// leaves the other's bytes alone.
void MetalClearAttachment(MTLRenderPassAttachmentDescriptor* attachment, const uint8_t* pixel, NSUInteger offset, NSUInteger bytes, NSUInteger pixelBytes)
{
    uint8_t* start;
    size_t length;
    if (!MetalAttachmentImage(attachment->texture, attachment->level, attachment->slice, attachment->depthPlane, &start, &length))
        return;
    for (size_t at = 0; at + pixelBytes <= length; at += pixelBytes)
        memcpy(start + at + offset, pixel, bytes);
}

// Runs when a pass begins, before its draws. Only the clear action writes memory; load and
// don't-care both leave the old contents in place. The attachment objects must exist, and an
// unused one is recognised by its null texture.
void MetalRunLoadActions(MTLRenderPassDescriptor* pass)
{
    for (MTLRenderPassColorAttachmentDescriptor* color : pass->colorAttachments)
    {
        if (color->texture == nullptr || color->loadAction != MTLLoadActionClear)
            continue;
        uint8_t pixel[16];
        const NSUInteger pixelBytes = MTLPixelFormatBytes(color->texture->pixelFormat());
        // For a format that cannot be encoded the texture keeps its contents, and no error is
        // reported.
        if (MetalEncodeClearColor(color->texture->pixelFormat(), color->clearColor, pixel))
            MetalClearAttachment(color, pixel, 0, pixelBytes, pixelBytes);
    }
    MTLRenderPassDepthAttachmentDescriptor* depth = pass->depthAttachment;
    if (depth->texture != nullptr && depth->loadAction == MTLLoadActionClear)
    {
        const float value = (float)depth->clearDepth;
        // Writes the four depth bytes at the start of each pixel. With the combined depth and
        // stencil format the step is larger than 4, so the stencil byte survives.
        MetalClearAttachment(depth, reinterpret_cast<const uint8_t*>(&value), 0, 4, MTLPixelFormatBytes(depth->texture->pixelFormat()));
    }
    MTLRenderPassStencilAttachmentDescriptor* stencil = pass->stencilAttachment;
    if (stencil->texture != nullptr && stencil->loadAction == MTLLoadActionClear &&
        stencil->texture->pixelFormat() == MTLPixelFormatDepth32Float_Stencil8)
    {
        // Only the low eight bits count: a clear value of 0x1ff stores 0xff.
        const uint8_t value = (uint8_t)stencil->clearStencil;
        // In the combined format a pixel takes 8 bytes, with depth in bytes 0 to 3 and stencil in
        // byte 4.
        MetalClearAttachment(stencil, &value, 4, 1, 8);
    }
}

// Copies an attachment into its resolve texture at the end of a pass, when its store action asks
// for it. Other store actions need no work, because draws and clears already wrote to the texture
// itself.
void MetalResolve(MTLRenderPassAttachmentDescriptor* attachment)
{
    if (attachment->texture == nullptr || attachment->storeAction != MTLStoreActionMultisampleResolve)
        return;
    MTLTexture* source = attachment->texture;
    MTLTexture* target = attachment->resolveTexture;
    if (target == nullptr)
    {
        MetalStandIn::ReportValidationError("Metal stand-in: resolve without a resolve texture '" + source->label + "'");
        return;
    }
    uint8_t *from, *to;
    size_t fromLength, toLength;
    if (!MetalAttachmentImage(source, attachment->level, attachment->slice, attachment->depthPlane, &from, &fromLength) ||
        !MetalAttachmentImage(target, attachment->resolveLevel, attachment->resolveSlice, attachment->resolveDepthPlane, &to, &toLength))
        return;
    // The copy moves raw bytes, so both planes must have the same length and pixel format;
    // otherwise it would overrun memory or reinterpret the pixels.
    if (fromLength != toLength || source->pixelFormat() != target->pixelFormat())
    {
        MetalStandIn::ReportValidationError("Metal stand-in: region outside texture '" + target->label + "'");
        return;
    }
    // One value per pixel of a multisample texture: the resolve is a copy.
    memcpy(to, from, fromLength);
}

// Per-channel layout of a format for the box filter: 0 none, 1 unorm8, 2 half, 4 float.
int MetalChannelKind(MTLPixelFormat format, int* channels)
{
    switch (format)
    {
        case MTLPixelFormatA8Unorm:
        case MTLPixelFormatR8Unorm: *channels = 1; return 1;
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB:
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatBGRA8Unorm_sRGB: *channels = 4; return 1;
        case MTLPixelFormatR16Float: *channels = 1; return 2;
        case MTLPixelFormatRG16Float: *channels = 2; return 2;
        case MTLPixelFormatRGBA16Float: *channels = 4; return 2;
        case MTLPixelFormatR32Float:
        case MTLPixelFormatDepth32Float: *channels = 1; return 4;
        case MTLPixelFormatRG32Float: *channels = 2; return 4;
        case MTLPixelFormatRGBA32Float: *channels = 4; return 4;
        default: *channels = 0; return 0;
    }
}

// Kind must be 1, 2 or 4. Eight-bit values come out as 0..1, and wider ones are copied out because
// the byte pointer has no alignment guarantee.
float MetalReadChannel(const uint8_t* p, int kind)
{
    if (kind == 1)
        return p[0] / 255.0f;
    if (kind == 2)
    {
        uint16_t h;
        memcpy(&h, p, 2);
        return MetalHalfToFloat(h);
    }
    float f;
    memcpy(&f, p, 4);
    return f;
}

// The inverse of MetalReadChannel. Eight-bit output is clamped and rounded, while half and float
// values keep their range.
void MetalWriteChannel(uint8_t* p, int kind, float value)
{
    if (kind == 1)
        p[0] = MetalUnorm8(value);
    else if (kind == 2)
    {
        const uint16_t h = MetalFloatToHalf(value);
        memcpy(p, &h, 2);
    }
    else
        memcpy(p, &value, 4);
}

} // namespace

namespace MetalStandIn
{
// Gives other code the same conversion that clears and mipmaps use, so a value written there and
// read here follows one rounding rule.
uint16_t EncodeHalf(float value)
{
    return MetalFloatToHalf(value);
}

float DecodeHalf(uint16_t half)
{
    return MetalHalfToFloat(half);
}
} // namespace MetalStandIn

namespace
{
// Builds the levels below 0 for each slice, one channel at a time. Levels must go in ascending
// order, since each reads the one just written above it.
void MetalGenerateMipmaps(MTLTexture* texture)
{
    int channels;
    const int kind = MetalChannelKind(texture->pixelFormat(), &channels);
    const NSUInteger pixelBytes = MTLPixelFormatBytes(texture->pixelFormat());
    if (kind == 0 || texture->sampleCount() > 1)
    {
        MetalStandIn::ReportValidationError("Metal stand-in: mipmaps of an unfilterable texture '" + texture->label + "'");
        return;
    }
    // The colour channels of the sRGB formats are filtered on linear values, as
    // a GPU does: decoded, averaged, encoded again. Alpha is linear in both.
    const bool srgb = texture->pixelFormat() == MTLPixelFormatRGBA8Unorm_sRGB ||
                      texture->pixelFormat() == MTLPixelFormatBGRA8Unorm_sRGB;
    for (NSUInteger slice = 0; slice < texture->sliceCount(); ++slice)
        for (NSUInteger level = 1; level < texture->mipmapLevelCount(); ++level)
        {
            // Writing the lower level cannot disturb the source, since each level and slice has
            // its own byte vector.
            const std::vector<uint8_t>& above = *texture->image(level - 1, slice);
            std::vector<uint8_t>& below = *texture->image(level, slice);
            const NSUInteger aw = texture->levelWidth(level - 1), ah = texture->levelHeight(level - 1), ad = texture->levelDepth(level - 1);
            const NSUInteger w = texture->levelWidth(level), h = texture->levelHeight(level), d = texture->levelDepth(level);
            for (NSUInteger z = 0; z < d; ++z)
                for (NSUInteger y = 0; y < h; ++y)
                    for (NSUInteger x = 0; x < w; ++x)
                        for (int c = 0; c < channels; ++c)
                        {
                            // Alpha is channel 3 in both RGBA and BGRA order, so the first three
                            // channels are the colour ones in either case.
                            const bool decode = srgb && c < 3;
                            // 2 x 2 box (2 x 2 x 2 in 3D), edges clamped for odd sizes.
                            float sum = 0.0f;
                            int count = 0;
                            // The second plane is read only while the level above still has depth,
                            // so a box counts 4 texels in 2D and 8 in 3D.
                            for (NSUInteger dz = 0; dz < (ad > 1 ? 2u : 1u); ++dz)
                                for (NSUInteger dy = 0; dy < 2; ++dy)
                                    for (NSUInteger dx = 0; dx < 2; ++dx)
                                    {
                                        // Clamping repeats the last texel when a side has shrunk
                                        // to 1: with aw 1, dx 1 would ask for column 1 and reads
                                        // column 0 again. The repeat is counted too, so the mean
                                        // stays right.
                                        const NSUInteger sx = std::min(aw - 1, 2 * x + dx), sy = std::min(ah - 1, 2 * y + dy), sz = std::min(ad - 1, 2 * z + dz);
                                        const float value = MetalReadChannel(&above[((sz * ah + sy) * aw + sx) * pixelBytes + (NSUInteger)c * (pixelBytes / (NSUInteger)channels)], kind);
                                        sum += decode ? MetalStandIn::DecodeSRGB(value) : value;
                                        ++count;
                                    }
                            // Two black and two white sRGB texels give a linear mean of 0.5,
                            // stored as 188; averaging the encoded bytes would have given 128.
                            const float mean = sum / (float)count;
                            MetalWriteChannel(&below[((z * h + y) * w + x) * pixelBytes + (NSUInteger)c * (pixelBytes / (NSUInteger)channels)], kind,
                                              decode ? (float)MetalLinearToSRGB(mean) : mean);
                        }
        }
}

// Copies a region through a temporary buffer. The whole source is read before anything is written,
// so overlapping regions of one texture still copy the original texels.
void MetalCopyTexture(const MTLRecordedCommand& command)
{
    MTLTexture* source = command.source;
    MTLTexture* target = command.destination;
    const NSUInteger pixelBytes = MTLPixelFormatBytes(source->pixelFormat());
    const MTLRegion from = {command.sourceOrigin, command.size};
    const MTLRegion to = {command.destinationOrigin, command.size};
    // The formats may differ as long as a pixel takes the same number of bytes. The bytes move
    // unconverted, so copying RGBA8 to BGRA8 swaps red and blue.
    if (pixelBytes == 0 || MTLPixelFormatBytes(target->pixelFormat()) != pixelBytes)
    {
        MetalStandIn::ReportValidationError("Metal stand-in: copy between incompatible textures '" + target->label + "'");
        return;
    }
    // Compressed formats count in 4 x 4 blocks, rounded up: a width of 10 is 3 blocks, so BC1 with
    // 8 bytes a block needs 24 bytes a row.
    const NSUInteger rowBytes = (MTLPixelFormatIsCompressed(source->pixelFormat()) ? (command.size.width + 3) / 4 : command.size.width) * pixelBytes;
    const NSUInteger rows = MTLPixelFormatIsCompressed(source->pixelFormat()) ? (command.size.height + 3) / 4 : command.size.height;
    std::vector<uint8_t> staging(rowBytes * rows * std::max<NSUInteger>(1, command.size.depth));
    // getBytes returns nothing, so a refused read shows only in the error counter. Without this
    // comparison the zero-filled staging bytes would be written over the target.
    const uint64_t errorsBefore = MetalStandIn::GetCounters().validationErrors;
    source->getBytes(staging.data(), rowBytes, rowBytes * rows, from, command.sourceLevel, command.sourceSlice);
    if (MetalStandIn::GetCounters().validationErrors == errorsBefore)
        target->replaceRegion(to, command.destinationLevel, command.destinationSlice, staging.data(), rowBytes, rowBytes * rows);
}

// Describes an attachment for the command log. The texture must not be null, which the render
// encoder checks first. The leading space lets the text be appended directly, and a long label is
// cut off by the fixed buffer.
std::string MetalActionsText(const MTLRenderPassAttachmentDescriptor* attachment)
{
    char text[160];
    snprintf(text, sizeof(text), " '%s' level %llu slice %llu load %llu store %llu", attachment->texture->label.c_str(),
             (unsigned long long)attachment->level, (unsigned long long)attachment->slice,
             (unsigned long long)attachment->loadAction, (unsigned long long)attachment->storeAction);
    std::string result = text;
    if (attachment->resolveTexture != nullptr)
        result += " resolve '" + attachment->resolveTexture->label + "'";
    return result;
}
} // namespace

// ------------------------------------------------------------- command buffer

MTLCommandBuffer::MTLCommandBuffer(MTLCommandQueue* queue)
    : m_Queue(queue), m_State(new State())
{
    // The queue must outlive its buffers, since commandQueue() hands out this pointer.
    m_Queue->retain();
}

// Gives back what recording retained. Pointers a command did not use are null and are skipped, so
// all kinds of command can share this loop.
MTLCommandBuffer::~MTLCommandBuffer()
{
    for (MTLRecordedCommand& command : m_Commands)
    {
        MTLReleaseAndNil(command.pass);
        MTLReleaseAndNil(command.source);
        MTLReleaseAndNil(command.destination);
        MTLReleaseAndNil(command.drawable);
    }
    // Objects bound by setters are released only here, so the pointers in the draw snapshots stay
    // valid for as long as the buffer exists.
    for (MTLObject* object : m_Held)
        object->release();
    m_Queue->release();
    delete m_State;
}

// Returns null when the named failure has been requested, so callers must handle that. The caller
// has to retain the buffer to use it beyond the current autorelease pool.
MTLCommandBuffer* MTLCommandQueue::commandBuffer()
{
    if (MetalStandIn::ConsumeFailure("commandBuffer"))
        return nullptr;
    return static_cast<MTLCommandBuffer*>((new MTLCommandBuffer(this))->autorelease());
}

// Shared gate for anything that starts on the buffer itself: it must be uncommitted and have no
// open encoder, so the commands of two encoders cannot interleave in the list. The name given is
// used only in the error text.
bool MTLCommandBuffer::BeginEncoder(const char* what)
{
    if (status() != MTLCommandBufferStatusNotEnqueued || (m_OpenEncoder != nullptr && !m_OpenEncoder->isEnded()))
    {
        MetalStandIn::ReportValidationError(std::string("Metal stand-in: ") + what + " while an encoder is open or after commit");
        return false;
    }
    return true;
}

MTLRenderCommandEncoder* MTLCommandBuffer::renderCommandEncoderWithDescriptor(MTLRenderPassDescriptor* pass)
{
    if (pass == nullptr || !BeginEncoder("render encoder"))
        return nullptr;
    // The encoder's constructor records the start of the pass, so the load actions take their
    // place in the list even if no draw follows.
    MTLRenderCommandEncoder* encoder = new MTLRenderCommandEncoder(this, pass);
    // A weak pointer. endEncoding and the encoder's destructor both clear it, so it does not
    // outlive the encoder.
    m_OpenEncoder = encoder;
    return static_cast<MTLRenderCommandEncoder*>(encoder->autorelease());
}

MTLBlitCommandEncoder* MTLCommandBuffer::blitCommandEncoder()
{
    if (!BeginEncoder("blit encoder"))
        return nullptr;
    MTLBlitCommandEncoder* encoder = new MTLBlitCommandEncoder(this);
    m_OpenEncoder = encoder;
    return static_cast<MTLBlitCommandEncoder*>(encoder->autorelease());
}

// Adds the present after everything recorded so far. It goes through the encoder gate because a
// present may not fall inside a pass; a null drawable is ignored.
void MTLCommandBuffer::presentDrawable(MTLDrawable* drawable)
{
    if (drawable == nullptr || !BeginEncoder("presentDrawable"))
        return;
    MTLRecordedCommand command;
    command.kind = MTLRecordedCommand::kPresent;
    command.text = "presentDrawable";
    command.drawable = drawable;
    drawable->retain();
    m_Commands.push_back(std::move(command));
}

// Handlers run later on the GPU thread in the order added. They are refused after commit because
// that thread then reads the list without a lock.
void MTLCommandBuffer::addCompletedHandler(Handler handler)
{
    if (status() != MTLCommandBufferStatusNotEnqueued)
    {
        MetalStandIn::ReportValidationError("Metal stand-in: completion handler added after commit");
        return;
    }
    m_Handlers.push_back(std::move(handler));
}

// Ends recording and queues the buffer. Checking and changing the status under one lock means that
// of two racing commits exactly one goes through.
void MTLCommandBuffer::commit()
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        if (m_State->status != MTLCommandBufferStatusNotEnqueued)
        {
            MetalStandIn::ReportValidationError("Metal stand-in: command buffer committed twice");
            return;
        }
        // Only a report: the buffer is still committed with whatever has been recorded.
        if (m_OpenEncoder != nullptr && !m_OpenEncoder->isEnded())
            MetalStandIn::ReportValidationError("Metal stand-in: command buffer committed with an open encoder");
        m_State->status = MTLCommandBufferStatusCommitted;
    }
    MetalStandIn::CountCommitted();
    // Called after the state mutex is released, so the buffer's lock and the GPU thread's lock are
    // not nested.
    MetalGpuThread::Get().Commit(this);
}

// Waits for a committed buffer and returns at once for an uncommitted one, which nothing would
// ever complete. A completion handler must not wait on a later buffer: it would block the only
// thread able to run it.
void MTLCommandBuffer::waitUntilCompleted()
{
    uint64_t sequence;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        if (m_State->status == MTLCommandBufferStatusNotEnqueued)
            return;
        sequence = m_State->sequence;
    }
    // Waiting finishes what is held back up to this buffer, as a GPU would finish it.
    MetalGpuThread::Get().CompleteThrough(sequence);
    std::unique_lock<std::mutex> lock(m_State->mutex);
    m_State->changed.wait(lock, [this] { return m_State->status == MTLCommandBufferStatusCompleted; });
}

// Locks because the GPU thread changes the status while other threads poll it.
MTLCommandBufferStatus MTLCommandBuffer::status() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->status;
}

// Still works after the buffer has run, because execution leaves the command list in place.
std::vector<std::string> MTLCommandBuffer::commandLog() const
{
    std::vector<std::string> log;
    for (const MTLRecordedCommand& command : m_Commands)
        log.push_back(command.text);
    return log;
}

// Plays the list back in recorded order on the GPU thread. Region errors in copies therefore
// appear here rather than when the command was recorded.
void MTLCommandBuffer::Execute()
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->status = MTLCommandBufferStatusScheduled;
    }
    MTLRenderPassDescriptor* currentPass = nullptr;
    for (const MTLRecordedCommand& command : m_Commands)
        switch (command.kind)
        {
            case MTLRecordedCommand::kRenderPass:
                MetalRunLoadActions(command.pass);
                // Remembered for the draws that follow, which do not carry the pass themselves.
                currentPass = command.pass;
                break;
            case MTLRecordedCommand::kEndRenderPass:
                for (MTLRenderPassColorAttachmentDescriptor* color : command.pass->colorAttachments)
                    MetalResolve(color);
                MetalResolve(command.pass->depthAttachment);
                break;
            case MTLRecordedCommand::kCopyTexture: MetalCopyTexture(command); break;
            case MTLRecordedCommand::kGenerateMipmaps: MetalGenerateMipmaps(command.destination); break;
            case MTLRecordedCommand::kPresent:
                command.drawable->m_Presented = true;
                MetalStandIn::CountPresented();
                break;
            case MTLRecordedCommand::kRenderCommand:
                // Setters record the same kind of command with no draw attached. Those only feed
                // the log and are skipped, since each draw holds its own snapshot of the state.
                if (command.draw != nullptr && currentPass != nullptr)
                    MetalStandIn::RasterizeDraw(*command.draw, currentPass);
                break;
            case MTLRecordedCommand::kSynchronize:
                break;
        }
}

// Marks the buffer completed, then runs its handlers on the GPU thread. The status is set first so
// that a handler calling status() sees it as completed, and the mutex is released before the
// handlers because status() takes it.
void MTLCommandBuffer::Complete()
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->status = MTLCommandBufferStatusCompleted;
    }
    for (Handler& handler : m_Handlers)
        handler(this);
    // Destroys the handlers now, so that whatever they captured is not kept until the buffer
    // itself is destroyed.
    m_Handlers.clear();
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->changed.notify_all();
}

// ------------------------------------------------------------------- encoders

MTLCommandEncoder::MTLCommandEncoder(MTLCommandBuffer* buffer)
    : m_Buffer(buffer)
{
    // An encoder can outlive the caller's reference to the buffer, and its destructor still needs
    // the buffer.
    m_Buffer->retain();
}

MTLCommandEncoder::~MTLCommandEncoder()
{
    // Clears the weak pointer before the release below, which may destroy the buffer. The
    // destructor records nothing, so the end of a pass appears only if endEncoding was called.
    if (m_Buffer->m_OpenEncoder == this)
        m_Buffer->m_OpenEncoder = nullptr;
    m_Buffer->release();
}

// The single way for encoders to append commands. An ended encoder reports an error and adds
// nothing, which protects the commands of whatever was begun after it.
bool MTLCommandEncoder::Record(MTLRecordedCommand command)
{
    if (m_Ended)
    {
        MetalStandIn::ReportValidationError("Metal stand-in: command recorded after endEncoding");
        return false;
    }
    m_Buffer->m_Commands.push_back(std::move(command));
    return true;
}

// Closes the encoder and frees the buffer for the next one. A second call does nothing.
void MTLCommandEncoder::endEncoding()
{
    if (m_Ended)
        return;
    // Must come before m_Ended is set, because the render encoder records its end command here and
    // Record refuses an ended encoder.
    OnEnd();
    m_Ended = true;
    if (m_Buffer->m_OpenEncoder == this)
        m_Buffer->m_OpenEncoder = nullptr;
}

namespace
{
MTLRecordedCommand MetalCommand(MTLRecordedCommand::Kind kind, std::string text)
{
    MTLRecordedCommand command;
    command.kind = kind;
    command.text = std::move(text);
    return command;
}

// The attribute makes the compiler check the arguments against the format string.
std::string MetalFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Output beyond 255 characters is cut off, which shortens a log line with a very long label but
// cannot overrun the buffer.
std::string MetalFormat(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}
} // namespace

MTLRenderCommandEncoder::MTLRenderCommandEncoder(MTLCommandBuffer* buffer, MTLRenderPassDescriptor* pass)
    : MTLCommandEncoder(buffer), m_Pass(pass), m_DrawState(std::make_shared<MetalDrawState>())
{
    // This reference belongs to m_Pass. The descriptor is shared, not copied, and is read again at
    // execution, so the caller must leave it unchanged until the buffer has run.
    pass->retain();
    std::string text = "renderPass";
    for (int i = 0; i < MTLRenderPassDescriptor::kColorAttachmentCount; ++i)
        if (pass->colorAttachments[i]->texture != nullptr)
            text += MetalFormat(" color%d", i) + MetalActionsText(pass->colorAttachments[i]);
    if (pass->depthAttachment->texture != nullptr)
        text += " depth" + MetalActionsText(pass->depthAttachment);
    if (pass->stencilAttachment->texture != nullptr)
        text += " stencil" + MetalActionsText(pass->stencilAttachment);
    MTLRecordedCommand command = MetalCommand(MTLRecordedCommand::kRenderPass, text);
    command.pass = pass;
    // A second reference, owned by the recorded command and released by the command buffer's
    // destructor.
    pass->retain();
    Record(std::move(command));
}

// Records the end of the pass, where resolves happen. The encoder's reference passes to the
// command without another retain, so passDescriptor() returns null from here on.
void MTLRenderCommandEncoder::OnEnd()
{
    MTLRecordedCommand command = MetalCommand(MTLRecordedCommand::kEndRenderPass, "endRenderPass");
    command.pass = m_Pass; // takes the encoder's reference
    m_Pass = nullptr;
    Record(std::move(command));
}

// Keeps an object alive until the command buffer is destroyed, since the caller may release it
// straight after binding. Binding the same object twice holds two references, and both are
// released.
void MTLRenderCommandEncoder::Hold(MTLObject* object)
{
    if (object != nullptr)
        m_Buffer->m_Held.push_back(object->retain());
}

// Copies the whole current state for the draw, so setters called afterwards affect later draws
// only.
void MTLRenderCommandEncoder::RecordDraw(std::string text)
{
    MTLRecordedCommand command = MetalCommand(MTLRecordedCommand::kRenderCommand, std::move(text));
    command.draw = std::make_shared<const MetalDrawState>(*m_DrawState);
    Record(std::move(command));
}

void MTLRenderCommandEncoder::setViewport(MTLViewport v)
{
    // The flag separates a viewport that was set from the default contents of the state. Like the
    // other setters, this updates the running state for coming draws and adds a log line.
    m_DrawState->hasViewport = true;
    m_DrawState->viewport = v;
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setViewport %g %g %g %g %g %g", v.originX, v.originY, v.width, v.height, v.znear, v.zfar)));
}

void MTLRenderCommandEncoder::setScissorRect(MTLScissorRect r)
{
    m_DrawState->hasScissor = true;
    m_DrawState->scissor = r;
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setScissorRect %llu %llu %llu %llu", (unsigned long long)r.x, (unsigned long long)r.y,
                                                                          (unsigned long long)r.width, (unsigned long long)r.height)));
}

void MTLRenderCommandEncoder::setRenderPipelineState(MTLRenderPipelineState* state)
{
    Hold(state);
    m_DrawState->pipeline = state;
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, "setRenderPipelineState"));
}

void MTLRenderCommandEncoder::setDepthStencilState(MTLDepthStencilState* state)
{
    Hold(state);
    m_DrawState->depthStencil = state;
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, "setDepthStencilState"));
}

// Recorded in the log only; the draw state is not changed.
void MTLRenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setStencilReferenceValue %u", value)));
}

void MTLRenderCommandEncoder::setCullMode(NSUInteger mode)
{
    m_DrawState->cullMode = mode;
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setCullMode %llu", (unsigned long long)mode)));
}

void MTLRenderCommandEncoder::setFrontFacingWinding(NSUInteger winding)
{
    m_DrawState->winding = winding;
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setFrontFacingWinding %llu", (unsigned long long)winding)));
}

void MTLRenderCommandEncoder::setTriangleFillMode(NSUInteger mode)
{
    m_DrawState->fillMode = mode;
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setTriangleFillMode %llu", (unsigned long long)mode)));
}

// Also log only, so the bias values do not reach the draw snapshots.
void MTLRenderCommandEncoder::setDepthBias(float bias, float slopeScale, float clamp)
{
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setDepthBias %g %g %g", bias, slopeScale, clamp)));
}

void MTLRenderCommandEncoder::setVertexBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index)
{
    // An offset equal to the length is accepted. A larger one is reported, but the binding still
    // goes ahead.
    if (buffer != nullptr && offset > buffer->length())
        MetalStandIn::ReportValidationError("Metal stand-in: offset outside buffer '" + buffer->label + "'");
    Hold(buffer);
    // An index beyond the tracked slots is logged and the buffer held, but draws do not see it.
    // The test also keeps the write inside the array.
    if (index < MetalDrawState::kBufferSlots)
        m_DrawState->vertexBuffers[index] = {buffer, offset};
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setVertexBuffer '%s' %llu %llu", buffer != nullptr ? buffer->label.c_str() : "nil",
                                                                          (unsigned long long)offset, (unsigned long long)index)));
}

void MTLRenderCommandEncoder::setFragmentBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index)
{
    if (buffer != nullptr && offset > buffer->length())
        MetalStandIn::ReportValidationError("Metal stand-in: offset outside buffer '" + buffer->label + "'");
    Hold(buffer);
    if (index < MetalDrawState::kBufferSlots)
        m_DrawState->fragmentBuffers[index] = {buffer, offset};
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setFragmentBuffer '%s' %llu %llu", buffer != nullptr ? buffer->label.c_str() : "nil",
                                                                          (unsigned long long)offset, (unsigned long long)index)));
}

// Vertex textures are held and logged but not placed in the draw state, unlike fragment textures.
void MTLRenderCommandEncoder::setVertexTexture(MTLTexture* texture, NSUInteger index)
{
    Hold(texture);
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setVertexTexture '%s' %llu", texture != nullptr ? texture->label.c_str() : "nil", (unsigned long long)index)));
}

void MTLRenderCommandEncoder::setFragmentTexture(MTLTexture* texture, NSUInteger index)
{
    Hold(texture);
    // Passing null clears the slot for later draws; Hold ignores the null.
    if (index < MetalDrawState::kTextureSlots)
        m_DrawState->fragmentTextures[index] = texture;
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setFragmentTexture '%s' %llu", texture != nullptr ? texture->label.c_str() : "nil", (unsigned long long)index)));
}

void MTLRenderCommandEncoder::setVertexSamplerState(MTLSamplerState* sampler, NSUInteger index)
{
    Hold(sampler);
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setVertexSamplerState %llu", (unsigned long long)index)));
}

void MTLRenderCommandEncoder::setFragmentSamplerState(MTLSamplerState* sampler, NSUInteger index)
{
    Hold(sampler);
    if (index < MetalDrawState::kSamplerSlots)
        m_DrawState->fragmentSamplers[index] = sampler;
    Record(MetalCommand(MTLRecordedCommand::kRenderCommand, MetalFormat("setFragmentSamplerState %llu", (unsigned long long)index)));
}

void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType type, NSUInteger vertexStart, NSUInteger vertexCount)
{
    m_DrawState->primitive = type;
    m_DrawState->vertexStart = vertexStart, m_DrawState->vertexCount = vertexCount;
    // Clears what an earlier indexed draw left behind, so this snapshot does not carry its index
    // buffer.
    m_DrawState->indexBuffer = nullptr;
    RecordDraw(MetalFormat("drawPrimitives %llu %llu %llu", (unsigned long long)type, (unsigned long long)vertexStart, (unsigned long long)vertexCount));
}

// Checks the index range at once; a draw outside it is reported and neither logged nor recorded.
void MTLRenderCommandEncoder::drawIndexedPrimitives(MTLPrimitiveType type, NSUInteger indexCount, MTLIndexType indexType, MTLBuffer* indexBuffer, NSUInteger indexBufferOffset)
{
    const NSUInteger indexBytes = indexType == MTLIndexTypeUInt16 ? 2 : 4;
    // Testing the offset first keeps the unsigned subtraction from wrapping, and dividing avoids
    // the overflow that indexCount * indexBytes could have. A 100-byte buffer at offset 40 allows
    // (100 - 40) / 2 = 30 sixteen-bit indices.
    if (indexBuffer == nullptr || indexBufferOffset > indexBuffer->length() || indexCount > (indexBuffer->length() - indexBufferOffset) / indexBytes)
    {
        MetalStandIn::ReportValidationError("Metal stand-in: indices outside buffer '" + (indexBuffer != nullptr ? indexBuffer->label : std::string("nil")) + "'");
        return;
    }
    Hold(indexBuffer);
    m_DrawState->primitive = type;
    m_DrawState->indexBuffer = indexBuffer, m_DrawState->indexType = indexType;
    m_DrawState->indexCount = indexCount, m_DrawState->indexOffset = indexBufferOffset;
    RecordDraw(MetalFormat("drawIndexedPrimitives %llu %llu %llu '%s' %llu", (unsigned long long)type, (unsigned long long)indexCount,
                           (unsigned long long)indexType, indexBuffer->label.c_str(), (unsigned long long)indexBufferOffset));
}

MTLBlitCommandEncoder::MTLBlitCommandEncoder(MTLCommandBuffer* buffer)
    : MTLCommandEncoder(buffer)
{
}

// Records a copy and retains both textures for it. Only null textures are refused here; formats
// and regions are checked when the command executes.
void MTLBlitCommandEncoder::copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel, MTLOrigin sourceOrigin, MTLSize sourceSize,
                                            MTLTexture* destination, NSUInteger destinationSlice, NSUInteger destinationLevel, MTLOrigin destinationOrigin)
{
    if (source == nullptr || destination == nullptr)
    {
        MetalStandIn::ReportValidationError("Metal stand-in: copy with a nil texture");
        return;
    }
    MTLRecordedCommand command = MetalCommand(MTLRecordedCommand::kCopyTexture,
                                              MetalFormat("copyFromTexture '%s' %llu %llu to '%s' %llu %llu", source->label.c_str(), (unsigned long long)sourceSlice,
                                                          (unsigned long long)sourceLevel, destination->label.c_str(), (unsigned long long)destinationSlice,
                                                          (unsigned long long)destinationLevel));
    command.source = static_cast<MTLTexture*>(source->retain());
    command.destination = static_cast<MTLTexture*>(destination->retain());
    command.sourceSlice = sourceSlice, command.sourceLevel = sourceLevel, command.sourceOrigin = sourceOrigin, command.size = sourceSize;
    command.destinationSlice = destinationSlice, command.destinationLevel = destinationLevel, command.destinationOrigin = destinationOrigin;
    Record(std::move(command));
}

void MTLBlitCommandEncoder::generateMipmapsForTexture(MTLTexture* texture)
{
    if (texture == nullptr)
        return;
    MTLRecordedCommand command = MetalCommand(MTLRecordedCommand::kGenerateMipmaps, "generateMipmapsForTexture '" + texture->label + "'");
    // The texture goes in the destination field, which is where Execute looks for it. Whether its
    // format can be filtered is checked only then.
    command.destination = static_cast<MTLTexture*>(texture->retain());
    Record(std::move(command));
}

void MTLBlitCommandEncoder::synchronizeResource(MTLResource* resource)
{
    if (resource == nullptr)
        return;
    // Held through the general list because the resource may be a buffer, while the command's own
    // fields take only textures. Execution does nothing for this command; it exists for the log.
    m_Buffer->m_Held.push_back(resource->retain());
    Record(MetalCommand(MTLRecordedCommand::kSynchronize, "synchronizeResource '" + resource->label + "'"));
}
