// The asynchronous texture upload: acquire and release pairs of the upload
// ring against malloc and free of the same sizes; one upload step with 32 small
// textures queued against uploading them directly ("direct_ratio": step time
// over direct time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/AsyncUpload/TextureUploadRingBuffer.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TextureUpload.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
// Times the two pieces of texture upload that run once per texture. The ring and the heap
// benchmark walk this same table of sizes in the same order, so their times compare directly. The
// upload benchmark queues instructions on a manager whose reads finish inside the request, steps
// it twice so that reads and then uploads happen, and sends the same textures through the direct
// call to the same recording device. Both spans are summed by their own clock reads, because the
// framework's time covers the whole iteration.
const uint32_t kSizes[] = { 4096, 65536, 1024 * 1024, 21848, 349528, 262144, 5460, 87380 };

void BM_TextureUploadRing_AcquireRelease(benchmark::State& state)
{
    // One block is out at a time and the largest is 1 MB, so 8 MB leaves ample room.
    TextureUploadRingBuffer ring(kMemGfxDevice, 8 * 1024 * 1024);
    size_t i = 0;
    for (auto _ : state)
    {
        // The modulus must match the number of entries in kSizes: the ninth iteration wraps from
        // index 8 back to 0.
        const uint32_t size = kSizes[i++ % 8];
        uint8_t* block = ring.AcquireWritePtr(size);
        benchmark::DoNotOptimize(block);
        // The release names a size and no pointer, so it must be the size just acquired.
        ring.Release(size);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextureUploadRing_AcquireRelease);

void BM_TextureUploadRing_MallocFree(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
    {
        void* block = std::malloc(kSizes[i++ % 8]);
        // Without this the compiler may remove the unused malloc and free pair altogether.
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextureUploadRing_MallocFree);

// Every read is served at once from one block of texels.
class InstantReads : public AsyncUploadManager
{
public:
    std::vector<uint8_t> texels = std::vector<uint8_t>(64 * 64 * 4, 9);

protected:
    void RequestRead(AsyncReadCommand& slot) override
    {
        // Copies slot.size bytes, so a read may ask for at most the 16384 bytes that texels holds.
        std::memcpy(slot.buffer, texels.data(), (size_t)slot.size);
        // The status is set after the copy, so whoever sees the read complete finds the bytes in
        // place.
        slot.status.store(AsyncReadCommand::kAsyncReadComplete);
    }
};

void BM_AsyncUpload_StepWith32SmallTextures(benchmark::State& state)
{
    GetGraphicsCaps().maxTextureSize = 16384;
    InstantReads manager;
    RecordingGfxDevice device;
    double stepped = 0.0, direct = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < 32; ++i)
        {
            FileTextureUploadInstruction* in = manager.CreateInstruction();
            // The ids run from 1 to 32, and the direct loop below uses the same ones.
            in->textureID = (TextureID)(i + 1);
            in->readSize = (uint32_t)manager.texels.size();
            in->imageCount = 1;
            in->width = in->height = 64;
            in->format = kTexFormatRGBA32;
            in->settings = 1u | (kTexDim2D << kUploadSettingsDimensionShift);
            manager.UploadStreamingTexture(in);
        }
        // The clock starts once the 32 instructions are queued, which keeps their creation out of
        // the step time.
        auto start = std::chrono::steady_clock::now();
        manager.AsyncResourceUpload(device, 1000, 4); // schedules and reads
        manager.AsyncResourceUpload(device, 1000, 4); // uploads
        stepped += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Runs between the two timed spans, so its cost counts in neither.
        manager.RunUploads(device);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < 32; ++i)
            UploadTexture2DData((TextureID)(i + 1), manager.texels.data(), manager.texels.size(), 64, 64, 1,
                                kTexFormatRGBA32, 0, (TextureUsageMode)0, (TextureColorSpace)0, 0, device);
        direct += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Empties the record of device calls, which would otherwise grow with each iteration.
        device.calls.clear();
    }
    state.SetItemsProcessed(state.iterations() * 32);
    // Both sums cover the same iterations, so they divide directly: 3 ms stepped over 2 ms direct
    // gives 1.5.
    state.counters["direct_ratio"] = direct > 0.0 ? stepped / direct : 0.0;
}
BENCHMARK(BM_AsyncUpload_StepWith32SmallTextures)->Unit(benchmark::kMicrosecond);
}
