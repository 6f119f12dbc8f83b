/*
 * Keeps a CPU pixel buffer for each video texture, converts YUV frames into it and uploads it to
 * the GPU. A texture joins the global list when constructed and leaves it in main-thread cleanup;
 * the static functions walk that list under its lock to update, pause, stop, suspend or resume the
 * textures. Buffers come from InitVideoMemory, and the conversions do nothing until one exists.
 * Rows are stored bottom-up, while source frames are read top-down. The conversions only fill the
 * buffer; a separate upload sends it to the GPU.
 */
#include "Runtime/Video/BaseVideoTexture.h"

#include <atomic>
#include <algorithm>
#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureFormatSupport.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Runtime/Video/MoviePlayback.h"

VideoList gVideoList(kMemTexture);

int32_t sAdjY[256];
int32_t sAdjCrr[256];
int32_t sAdjCrg[256];
int32_t sAdjCbg[256];
int32_t sAdjCbb[256];
uint8_t sClampBuff[1024];

namespace
{
/// Video textures are made on the loading thread too: the list (and the
/// tables the first one makes) are guarded.
Mutex gVideoListMutex;
/// gVideoList.size(), readable without the lock: a frame without video
/// textures takes no lock (stored under it at every change).
std::atomic<size_t> gVideoCount{0};
// Read and written under gVideoListMutex when the constructor builds the tables.
bool sVideoTablesGenerated = false;
// Moves the lowest clamp input, -384, to index 0. The tables give sums from -277 (blue with luma 0
// and cb 0) to 534 (luma and cb 255), so indices run from 107 to 918 and stay inside the 1024
// entries.
const int kVideoClampOffset = 384;
const int kVideoWarningMode = 0x40200;
const unsigned kVideoUploadFlags = 3;

inline uint8_t VideoClamp(int value)
{
    return sClampBuff[value + kVideoClampOffset];
}

/// One pixel's red, green and blue into bytes 1-3 of its 32-bit word.
inline void StoreVideoPixel(uint32_t* pixel, int luma, int cb, int cr)
{
    // Byte 0, the alpha, is left as it was. Callers that need it opaque write it themselves or
    // rely on the fill in InitVideoMemory.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(pixel);
    const int y = sAdjY[luma];
    bytes[1] = VideoClamp(y + sAdjCrr[cr]);
    bytes[2] = VideoClamp(y - (sAdjCbg[cb] + sAdjCrg[cr]));
    bytes[3] = VideoClamp(y + sAdjCbb[cb]);
}
} // namespace

void BaseVideoTexture::GenerateLookupTables()
{
    if (sVideoTablesGenerated)
        return;
    for (int i = 0; i < 256; ++i)
    {
        // Fixed-point video-range conversion with 8 fraction bits; negative products rely on an
        // arithmetic right shift. Luma 16 gives 0 and luma 235 gives (298 * 219) >> 8 = 254.
        // Chroma 128 gives 0 in the four chroma tables, so a grey sample gets equal red, green and
        // blue.
        sAdjY[i] = (298 * (i - 16)) >> 8;
        sAdjCrr[i] = (409 * (i - 128) + 128) >> 8;
        sAdjCrg[i] = (208 * (i - 128) + 128) >> 8;
        sAdjCbg[i] = (100 * (i - 128) + 128) >> 8;
        sAdjCbb[i] = (516 * (i - 128) + 128) >> 8;
    }
    for (int i = 0; i < 1024; ++i)
        sClampBuff[i] = (uint8_t)std::min(255, std::max(0, i - kVideoClampOffset));
    // Set only after all the tables are filled, as it makes later calls skip the work.
    sVideoTablesGenerated = true;
}

BaseVideoTexture::BaseVideoTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Texture(label, mode), m_ImageBuffer(nullptr), m_Width(16), m_Height(16), m_IsPlaying(false),
      m_DidUpdateThisFrame(false), m_ImageAllocation(nullptr)
{
    // The lock covers both the tables and the list, since two threads may be creating textures at
    // once. The count is stored before it is released so that it matches the list.
    Mutex::AutoLock lock(gVideoListMutex);
    GenerateLookupTables();
    gVideoList.push_back(this);
    gVideoCount.store(gVideoList.size(), std::memory_order_release);
}

BaseVideoTexture::~BaseVideoTexture()
{
    ThreadedCleanup();
}

// Taking the texture off the list under the lock waits for a walk in progress on another thread
// and keeps later walks from reaching an object that is going away. A texture no longer listed is
// tolerated.
void BaseVideoTexture::MainThreadCleanup()
{
    DebugAssertMainThread();
    if (GfxDevice* device = GetApiGfxDevicePtr())
        device->DeleteTexture(GetTextureID());
    {
        Mutex::AutoLock lock(gVideoListMutex);
        BaseVideoTexture** found = std::find(gVideoList.begin(), gVideoList.end(), this);
        if (found != gVideoList.end())
            gVideoList.erase(found);
        gVideoCount.store(gVideoList.size(), std::memory_order_release);
    }
    Super::MainThreadCleanup();
}

TextureColorSpace BaseVideoTexture::VideoColorSpace() const
{
    // Outside linear rendering the stored colour space is ignored and 0 is passed to the device.
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : (TextureColorSpace)0;
}

void BaseVideoTexture::ApplyVideoSamplerSettings()
{
    if (!IsGfxDevice())
        return;
    GetGfxDevice().SetTextureParams(GetTextureID(), kTexDim2D, (TextureFilterMode)1, (TextureWrapMode)1, 1, 0.0f, false,
                                    VideoColorSpace(), (ShadowSamplingMode)2);
}

// Replaces the buffer and the GPU texture for a new size. If the size is rejected or the
// allocation fails, m_ImageBuffer stays null, which the conversions and UploadTextureData check
// before using it.
void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    // A power of two has a single bit set, so x & (x - 1) is 0 for it; for 640 the result is 512.
    // This only warns, and the setup goes on.
    if (((width & (width - 1)) != 0 || (height & (height - 1)) != 0) && !IsNPOTTextureAllowed(false))
        DebugStringToFile("Warning! Video texture requires non-power-of-two-textures support in hardware.", 0, "", 0,
                          kVideoWarningMode, GetInstanceID());
    // A buffer of an earlier size would be lost: it goes first.
    ReleaseVideoMemory();
    m_Width = width;
    m_Height = height;

    if (height == std::numeric_limits<int32_t>::max())
    {
        DebugStringToFile("integer overflow in addition", 0, "", 0, kLogModeError);
        return;
    }
    // Computed in 64 bits so the checks see the true size. The extra row takes the second output
    // line that YuvToRgb writes for an odd height.
    const int64_t rows = (int64_t)height + 1;
    const int64_t count = rows * (int64_t)width;
    // The byte count has to fit a signed 32-bit integer as well as the pixel count, because the
    // upload size is computed as an int.
    if (width < 0 || height < 0 || count > std::numeric_limits<int32_t>::max() ||
        (uint64_t)count * 4 > (uint64_t)std::numeric_limits<int32_t>::max())
    {
        DebugStringToFile("integer overflow in multiplication", 0, "", 0, kLogModeError);
        return;
    }
    uint32_t* allocation = static_cast<uint32_t*>(ORVEL_MALLOC_ALIGNED(GetMemoryLabel(), (size_t)count * 4, 16));
    if (allocation == nullptr)
        return;
    m_ImageAllocation = allocation;
    // Skips the spare row, so row -1 relative to m_ImageBuffer is valid memory. At 16 x 16 the
    // allocation is 17 * 16 = 272 pixels, or 1088 bytes, and the buffer starts 16 pixels in.
    // Freeing has to use m_ImageAllocation, not this pointer.
    m_ImageBuffer = allocation + width;
    // On a little-endian machine 255 sets byte 0, the alpha, and clears the colour bytes: opaque
    // black until the first frame arrives.
    std::fill(m_ImageBuffer, m_ImageBuffer + (size_t)width * (size_t)height, 255u);
    UploadGfxTextureBuffer(m_ImageBuffer);
    m_DidUpdateThisFrame = true;
    ApplyVideoSamplerSettings();
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_ImageBuffer == nullptr)
        return;
    ORVEL_FREE(GetMemoryLabel(), m_ImageAllocation);
    m_ImageAllocation = nullptr;
    m_ImageBuffer = nullptr;
}

// Updates the pixels of a GPU texture that already exists at this size; UploadGfxTextureBuffer is
// the one that creates it. The flag is set whenever there is a buffer, even with no graphics
// device.
void BaseVideoTexture::UploadTextureData()
{
    if (m_ImageBuffer == nullptr)
    {
        m_DidUpdateThisFrame = false;
        return;
    }
    if (IsGfxDevice())
        GetGfxDevice().UploadTextureSubData2D(GetTextureID(), reinterpret_cast<const uint8_t*>(m_ImageBuffer),
                                              m_Width * m_Height * 4, 0, 0, 0, m_Width, m_Height,
                                              GetBufferTextureFormat(), VideoColorSpace());
    m_DidUpdateThisFrame = true;
}

void BaseVideoTexture::CreateGfxTextureAndUploadData()
{
    if (m_ImageBuffer)
    {
        UploadGfxTextureBuffer(m_ImageBuffer);
        m_DidUpdateThisFrame = true;
    }
    ApplyVideoSamplerSettings();
}

void BaseVideoTexture::UploadGfxTextureBuffer(uint32_t* pixels)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const TextureID id = GetTextureID();
    // The texture is recreated under the same ID, so its old storage goes first, and the ID is
    // then mapped to this object again.
    device.DeleteTexture(id);
    device.UploadTexture2D(id, kTexDim2D, reinterpret_cast<const uint8_t*>(pixels), m_Width * m_Height * 4, m_Width,
                           m_Height, GetBufferTextureFormat(), 1, kVideoUploadFlags, (TextureUsageMode)0,
                           VideoColorSpace());
    AddToTextureIDMap(id, this);
}

// Converts two rows at a time, as each chroma sample covers a 2 x 2 block of luma. A missing
// buffer or plane leaves everything unchanged.
void BaseVideoTexture::YuvToRgb(const YuvFrame* frame)
{
    uint32_t* buffer = GetImageBuffer();
    if (buffer == nullptr || frame == nullptr || frame->u == nullptr || frame->v == nullptr || frame->y == nullptr ||
        frame->height <= 0)
        return;
    const int rowPixels = GetRowBytesFromWidthAndFormat(GetDataWidth(), GetBufferTextureFormat()) / 4;
    // A frame larger than the buffer converts only the part that fits.
    const int width = std::min(frame->width, GetDataWidth());
    // The smaller height is also used to flip the rows, so a frame shorter than the buffer fills
    // its bottom rows and leaves those above as they were.
    const int height = std::min(frame->height, GetDataHeight());
    for (int r = 0; r < height; r += 2)
    {
        // The row after the last of an odd height lands in the spare row; it repeats the last source row.
        const int r1 = std::min(r + 1, height - 1);
        const uint8_t* y0 = frame->y + (frame->offsetY + r) * frame->yStride + frame->offsetX;
        const uint8_t* y1 = frame->y + (frame->offsetY + r1) * frame->yStride + frame->offsetX;
        // Chroma has half the rows and columns of luma. As r is even, the first term is uvStride *
        // (r / 2): with a stride of 320, r = 4 starts 640 bytes in. The crop offsets are halved
        // for the same reason.
        const int chroma = ((frame->uvStride * r) >> 1) + (frame->offsetY / 2) * frame->uvStride + frame->offsetX / 2;
        const uint8_t* cbRow = frame->u + chroma;
        const uint8_t* crRow = frame->v + chroma;
        uint32_t* out0 = buffer + (height - 1 - r) * rowPixels;
        uint32_t* out1 = buffer + (height - 2 - r) * rowPixels;
        // The chroma index moves by uvStep per pixel pair, so a step of 1 reads separate planes
        // and a step of 2 reads interleaved samples.
        for (int x = 0, c = 0; x < width; x += 2, c += frame->uvStep)
        {
            const int cb = cbRow[c], cr = crRow[c];
            StoreVideoPixel(out0 + x, y0[x], cb, cr);
            StoreVideoPixel(out1 + x, y1[x], cb, cr);
            // The last pair of an odd width converts only the pixel inside the row.
            if (x + 1 < width)
            {
                StoreVideoPixel(out0 + x + 1, y0[x + 1], cb, cr);
                StoreVideoPixel(out1 + x + 1, y1[x + 1], cb, cr);
            }
        }
    }
}

void BaseVideoTexture::YUYVToRGBA(uint16_t* source)
{
    YUYVToRGBA(source, GetDataWidth());
}

void BaseVideoTexture::YUYVToRGBA(uint16_t* source, int stride)
{
    uint32_t* buffer = GetImageBuffer();
    const int width = GetDataWidth(), height = GetDataHeight();
    if (buffer == nullptr || source == nullptr || height < 1 || width < 2)
        return;
    for (int r = 0; r < height; ++r)
    {
        // The stride counts 16-bit units, one per pixel: at a stride of 640, row 2 starts 1280
        // units, or 2560 bytes, into the source. It can exceed the width when source rows are
        // padded.
        const uint8_t* in = reinterpret_cast<const uint8_t*>(source + (ptrdiff_t)r * stride);
        uint32_t* out = buffer + (height - 1 - r) * width;
        // Four bytes hold two pixels that share one cb and cr. Only whole pairs are converted, so
        // at width 5 column 4 keeps its previous content.
        for (int x = 0; x + 1 < width; x += 2, in += 4)
        {
            const int y0 = in[0], cb = in[1], y1 = in[2], cr = in[3];
            StoreVideoPixel(out + x, y0, cb, cr);
            StoreVideoPixel(out + x + 1, y1, cb, cr);
            reinterpret_cast<uint8_t*>(out + x)[0] = 255;
            reinterpret_cast<uint8_t*>(out + x + 1)[0] = 255;
        }
    }
}

bool BaseVideoTexture::ExtractImageImpl(ImageReference* image, int blitMode, bool, int) const
{
    if (m_ImageBuffer == nullptr || image == nullptr)
        return false;
    // Wraps the buffer without copying it; BlitImage then transfers the pixels into the caller's
    // image using the given mode.
    const ImageReference source(m_Width, m_Height, m_Width * 4, GetBufferTextureFormat(), m_ImageBuffer);
    image->BlitImage(source, (ImageReference::BlitMode)blitMode);
    return true;
}

void BaseVideoTexture::UpdateVideoTextures()
{
    // The acquire load pairs with the release stores made at each list change. A texture being
    // added at this moment may be picked up on the next frame instead.
    if (gVideoCount.load(std::memory_order_acquire) == 0)
        return;
    Mutex::AutoLock lock(gVideoListMutex);
    for (size_t i = 0; i < gVideoList.size(); ++i)
    {
        BaseVideoTexture* texture = gVideoList[i];
        // Cleared before Update, so after the walk the flag tells whether this frame brought new
        // pixels. Paused textures are cleared as well. The list lock is held while Update runs.
        texture->m_DidUpdateThisFrame = false;
        if (texture->m_IsPlaying)
            texture->Update();
    }
}

void BaseVideoTexture::PauseVideoTextures()
{
    Mutex::AutoLock lock(gVideoListMutex);
    for (size_t i = 0; i < gVideoList.size(); ++i)
        gVideoList[i]->Pause();
}

void BaseVideoTexture::StopVideoTextures()
{
    Mutex::AutoLock lock(gVideoListMutex);
    for (size_t i = 0; i < gVideoList.size(); ++i)
    {
        BaseVideoTexture* texture = gVideoList[i];
        texture->Stop();
        // Both calls are empty in this class, so they have an effect only in a derived class that
        // overrides them.
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
}

void BaseVideoTexture::SuspendVideoTextures()
{
    Mutex::AutoLock lock(gVideoListMutex);
    for (size_t i = 0; i < gVideoList.size(); ++i)
        gVideoList[i]->Suspend();
}

void BaseVideoTexture::ResumeVideoTextures()
{
    Mutex::AutoLock lock(gVideoListMutex);
    for (size_t i = 0; i < gVideoList.size(); ++i)
        gVideoList[i]->Resume();
}

IMPLEMENT_OBJECT_CLASS(BaseVideoTexture, BaseVideoTexture)
