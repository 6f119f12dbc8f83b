// Video textures: the table-driven YUV conversion of a 1280 x 720 frame
// against a per-pixel floating-point converter and against copying the same
// 1280 x 720 x 4 bytes; and 100 frames of a 640 x 480 movie decoded and
// converted through the movie texture's update on a recording device, against
// libtheora alone decoding the same packets (no conversion).
// Report the pairs as ratios: scripts/bench.sh --ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theora.h>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Video/MoviePlayback.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Video/Tests/MovieWriter.h"

namespace
{
const int kFrameWidth = 1280;
const int kFrameHeight = 720;

// The frame holds pointers into the three vectors. Resizing a vector would leave them dangling,
// and a copied BenchPlanes would still point at the planes of the original.
struct BenchPlanes
{
    std::vector<uint8_t> y, u, v;
    YuvFrame frame;
    BenchPlanes()
    {
        // Luma has 1280 * 720 = 921,600 samples; each chroma plane is halved both ways, 640 * 360
        // = 230,400.
        y.resize((size_t)kFrameWidth * kFrameHeight);
        u.resize((size_t)kFrameWidth * kFrameHeight / 4);
        v.resize(u.size());
        // The cast wraps modulo 256, and since 7, 3 and 5 are odd, each plane runs through all
        // byte values. That includes combinations whose colours fall outside 0 to 255 and need
        // clamping.
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = (uint8_t)(i * 7);
        for (size_t i = 0; i < u.size(); ++i)
        {
            u[i] = (uint8_t)(i * 3);
            v[i] = (uint8_t)(i * 5);
        }
        // Rows have no padding, so the strides are the plane widths: 1280 for luma and 640 for
        // chroma.
        frame = {y.data(), u.data(), v.data(), kFrameWidth, kFrameHeight, kFrameWidth, kFrameWidth / 2, 0, 0, 1};
    }
};

// Produces a new texture on each call. The library may run a benchmark function several times to
// settle its iteration count, so registration has to be tested for first.
MovieTexture* BenchMovieTexture()
{
    EnsureObjectModelForBenchmarks();
    // Benchmarks register the core classes only; the movie texture's chain comes here.
    if (Object::ClassIDToRTTI(MovieTexture::GetClassIDStatic()) == nullptr)
        MovieTexture::RegisterClass();
    return static_cast<MovieTexture*>(Object::Produce(MovieTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

void BM_VideoYuvToRgb_1280x720(benchmark::State& state)
{
    BenchPlanes planes;
    MovieTexture* texture = BenchMovieTexture();
    // The image buffer must exist before the conversion writes to it; allocating it here keeps
    // that out of the timing.
    texture->InitVideoMemory(kFrameWidth, kFrameHeight);
    for (auto _ : state)
    {
        texture->YuvToRgb(&planes.frame);
        benchmark::DoNotOptimize(texture->GetImageBuffer());
    }
    texture->ReleaseVideoMemory();
}
BENCHMARK(BM_VideoYuvToRgb_1280x720)->Unit(benchmark::kMillisecond);

/// The reference: BT.601 in floating point, one pixel at a time.
void BM_VideoYuvToRgbFloatReference_1280x720(benchmark::State& state)
{
    BenchPlanes planes;
    std::vector<uint32_t> out((size_t)kFrameWidth * kFrameHeight);
    // Limits the value before the cast, because converting a negative float to unsigned is
    // undefined. The cast truncates: -5 gives 0, 100.7 gives 100 and 300 gives 255.
    auto clamp = [](float value) { return (uint32_t)std::min(255.0f, std::max(0.0f, value)); };
    for (auto _ : state)
    {
        for (int r = 0; r < kFrameHeight; ++r)
        {
            for (int x = 0; x < kFrameWidth; ++x)
            {
                // Video range luma starts at 16: a sample of 16 gives 0, and 235 gives 1.164 * 219
                // = 254.9.
                const float y = 1.164f * ((float)planes.y[(size_t)r * kFrameWidth + x] - 16.0f);
                // Each chroma sample covers a 2 x 2 block of pixels. Row 3, column 5 reads index 1
                // * 640 + 2 = 642, as do its three neighbours in the block.
                const size_t c = (size_t)(r / 2) * (kFrameWidth / 2) + (size_t)(x / 2);
                const float cb = (float)planes.u[c] - 128.0f, cr = (float)planes.v[c] - 128.0f;
                const uint32_t red = clamp(y + 1.596f * cr), green = clamp(y - 0.391f * cb - 0.813f * cr),
                               blue = clamp(y + 2.018f * cb);
                // Rows are stored bottom up, so source row 0 lands in output row 719. The low byte
                // is the opaque alpha, followed by red, green and blue.
                out[(size_t)(kFrameHeight - 1 - r) * kFrameWidth + x] = 255u | red << 8 | green << 16 | blue << 24;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_VideoYuvToRgbFloatReference_1280x720)->Unit(benchmark::kMillisecond);

void BM_VideoFrameMemcpyReference_1280x720(benchmark::State& state)
{
    std::vector<uint8_t> from((size_t)kFrameWidth * kFrameHeight * 4, 7), to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_VideoFrameMemcpyReference_1280x720)->Unit(benchmark::kMillisecond);

// Encodes the movie on the first call and keeps it until the program ends, so both decoders get
// identical bytes. Callers fetch it before their timed loop, which keeps the encoding out of the
// results.
const std::vector<uint8_t>& BenchMovie()
{
    static const std::vector<uint8_t> bytes = [] {
        movietest::MovieContent content;
        content.width = 640;
        content.height = 480;
        // At 50 frames per second, 100 frames last 2 seconds; the update benchmark's capture rate
        // and its clock step of 0.02 must match this.
        content.framesPerSecond = 50;
        content.frameCount = 100;
        // The values move from 40, 90, 200 to 139, 189, 101, so no byte wraps and every frame
        // differs from the one before.
        for (int i = 0; i < 100; ++i)
            content.frames.push_back({(uint8_t)(40 + i), (uint8_t)(90 + i), (uint8_t)(200 - i)});
        return movietest::WriteMovie(content);
    }();
    return bytes;
}

void BM_VideoMovieTextureUpdate_100Frames640x480(benchmark::State& state)
{
    MovieTexture* texture = BenchMovieTexture();
    // Lives on the stack, so both global device pointers must be cleared before this function
    // returns.
    RecordingGfxDevice device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // Kept so that the manager in place before can be put back afterwards.
    Object* previous = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->SetCaptureFramerate(50);
    texture->SetMovieData(BenchMovie().data(), (long)BenchMovie().size());
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    for (auto _ : state)
    {
        // Restarts playback, since an earlier iteration may have played the movie to its end.
        texture->Stop();
        texture->Play();
        // One frame due per update: the frame clock steps by one movie frame.
        for (int i = 0; i < 100 && texture->IsPlaying(); ++i)
        {
            // The clock is moved by hand because no player loop runs here: 100 steps of 0.02 cover
            // the 2 seconds. Without the step, Update would see no time pass.
            time->m_ActiveTime.m_CurFrameTime += 0.02;
            texture->Update();
        }
    }
    SetManagerPtrInContext(ManagerContext::kTimeManager, previous);
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}
BENCHMARK(BM_VideoMovieTextureUpdate_100Frames640x480)->Unit(benchmark::kMillisecond);

/// The reference: libtheora alone on the same packets, each frame fetched, nothing converted.
void BM_VideoTheoraDecodeReference_100Frames640x480(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = BenchMovie();
    for (auto _ : state)
    {
        // All demuxer and decoder state is made and cleared inside the iteration, so its set-up is
        // part of the measured time.
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        // The whole movie goes in at once, so the page loop never has to refill the buffer and
        // ends when no page is left.
        char* buffer = ogg_sync_buffer(&sync, (long)bytes.size());
        std::memcpy(buffer, bytes.data(), bytes.size());
        ogg_sync_wrote(&sync, (long)bytes.size());
        ogg_stream_state stream;
        bool streamOpen = false;
        theora_info info;
        theora_comment comment;
        theora_info_init(&info);
        theora_comment_init(&comment);
        theora_state decoder;
        int headers = 0;
        ogg_page page;
        while (ogg_sync_pageout(&sync, &page) > 0)
        {
            // The stream needs the serial number carried by a page, so it can be opened only once
            // the first page is out. Later pages all go into this one stream.
            if (!streamOpen)
            {
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                streamOpen = true;
            }
            ogg_stream_pagein(&stream, &page);
            ogg_packet packet;
            // A page may complete several packets or none, as a packet can span pages; the loop
            // takes out whatever is complete.
            while (ogg_stream_packetout(&stream, &packet) > 0)
            {
                // A Theora stream starts with three header packets. They fill info, which the
                // decoder needs, so it is initialised only after the third; continue keeps a
                // header from being decoded as a frame.
                if (headers < 3)
                {
                    theora_decode_header(&info, &comment, &packet);
                    if (++headers == 3)
                        theora_decode_init(&decoder, &info);
                    continue;
                }
                theora_decode_packetin(&decoder, &packet);
                yuv_buffer yuv;
                // Yields pointers to the decoder's own planes, valid only until it moves on, so no
                // pixel copy is timed.
                theora_decode_YUVout(&decoder, &yuv);
                benchmark::DoNotOptimize(yuv.y);
            }
        }
        // The decoder is initialised only once three headers have been read; clearing it otherwise
        // would work on indeterminate memory. It goes before info, which it was set up from.
        if (headers == 3)
            theora_clear(&decoder);
        if (streamOpen)
            ogg_stream_clear(&stream);
        theora_comment_clear(&comment);
        theora_info_clear(&info);
        ogg_sync_clear(&sync);
    }
}
BENCHMARK(BM_VideoTheoraDecodeReference_100Frames640x480)->Unit(benchmark::kMillisecond);
} // namespace
