#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Tests/Stress/StressScale.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
// Byte i of the file is (i * 7) & 255, so an upload shows where it was read from.
uint8_t FileByte(uint64_t offset)
{
    return (uint8_t)((offset * 7u) & 255u);
}

// Textures uploaded from scaled and padded copies: their bytes are not the file's.
const uint32_t kPreparedCopy = 0xFFFFFFFFu;

class CheckingDevice : public RecordingGfxDevice
{
public:
    std::atomic<int> uploads{0};
    std::atomic<int> wrong{0};
    std::vector<uint32_t> offsets; // by texture ID, set before queuing
    void UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, int dataSize, int, int,
                         TextureFormat, int, unsigned, TextureUsageMode, TextureColorSpace) override
    {
        const uint32_t offset = offsets[texture];
        if (offset == kPreparedCopy)
        {
            uploads.fetch_add(1);
            return;
        }
        for (int i = 0; i < dataSize; i += 997)
            if (data[i] != FileByte(offset + (uint64_t)i))
            {
                wrong.fetch_add(1);
                break;
            }
        uploads.fetch_add(1);
    }
};
}

// Loading threads queue textures of mixed sizes (some larger than the ring
// setting) while the main thread steps the manager; the reads run on the
// asynchronous read manager's thread into the shared ring.
TEST(AsyncUploadStress, TexturesQueuedFromSeveralThreadsAllUploadIntact)
{
    const bool ownReadManager = GetAsyncReadManager() == nullptr;
    if (ownReadManager)
        InitializeAsyncReadManager();
    const bool ownJobQueue = !JobQueueCreated();
    if (ownJobQueue)
        CreateJobQueueWithWorkerCountForTests(2); // copies are prepared on job threads
    const int saved = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 16384;
    std::string path;
    const int descriptor = testsupport::MakeTemporaryFile("orvel-async-upload", path);
    ASSERT_GE(descriptor, 0);
    const uint32_t kFileSize = 3 * 1024 * 1024;
    std::vector<uint8_t> bytes(kFileSize);
    for (uint32_t i = 0; i < kFileSize; ++i)
        bytes[i] = FileByte(i);
    ASSERT_EQ((ssize_t)kFileSize, write(descriptor, bytes.data(), kFileSize));
    close(descriptor);

    const int loaders = 3;
    const int perLoader = ORVEL_STRESS_SCALE(200, 40);
    AsyncUploadManager manager;
    CheckingDevice device;
    device.offsets.resize(loaders * perLoader + 1);
    std::vector<AsyncFence> fences(loaders * perLoader + 1);
    std::atomic<int> queued{0};
    std::vector<std::thread> threads;
    for (int loader = 0; loader < loaders; ++loader)
    {
        threads.emplace_back([&, loader] {
            for (int i = 0; i < perLoader; ++i)
            {
                const TextureID id = (TextureID)(loader * perLoader + i + 1);
                // From 1 KiB rows up to 2 MiB: above the 1 MiB ring setting now and then.
                const uint32_t rows = (i % 17 == 0) ? 512 : (uint32_t)(1 + (i * 37) % 64);
                const uint32_t size = rows * 1024 * 4;
                const uint32_t offset = (uint32_t)((i * 4096u) % (kFileSize - size));
                FileTextureUploadInstruction* in = manager.CreateInstruction();
                if (i % 5 == 3)
                {
                    // 100x100 texels with 128x128 scaled and padded copies made by a job.
                    device.offsets[id] = kPreparedCopy;
                    in->textureID = id;
                    in->unscaledTextureID = id;
                    in->readSize = 100 * 100 * 4;
                    in->imageCount = 1;
                    in->width = in->height = 100;
                    in->format = kTexFormatRGBA32;
                    in->settings = 1u | (kTexDim2D << kUploadSettingsDimensionShift) | kUploadSettingsScaleAndPad;
                    for (TextureData* copy : { &in->scaledData, &in->paddedData })
                    {
                        copy->Reset();
                        copy->width = copy->height = 128;
                        copy->format = kTexFormatRGBA32;
                        copy->imageSize = 128 * 128 * 4;
                        copy->imageCount = 1;
                        copy->mipCount = 1;
                    }
                    in->filePath = path;
                    in->fileOffset = 0;
                    fences[id] = manager.UploadStreamingTexture(in);
                    queued.fetch_add(1);
                    continue;
                }
                device.offsets[id] = offset;
                in->textureID = id;
                in->readSize = size;
                in->imageCount = 1;
                in->width = 1024;
                in->height = (int)rows;
                in->format = kTexFormatRGBA32;
                in->settings = 1u | (kTexDim2D << kUploadSettingsDimensionShift);
                in->filePath = path;
                in->fileOffset = offset;
                fences[id] = manager.UploadStreamingTexture(in);
                queued.fetch_add(1);
            }
        });
    }
    // The main thread steps while the loaders queue, then until everything is done.
    while (queued.load() < loaders * perLoader || manager.HasWork())
    {
        manager.AsyncResourceUpload(device, 2, 1);
        std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    manager.RunUploads(device);
    int incomplete = 0;
    for (int id = 1; id <= loaders * perLoader; ++id)
        incomplete += manager.HasCompleted(fences[id]) ? 0 : 1;
    EXPECT_EQ(0, incomplete);
    EXPECT_EQ(loaders * perLoader, device.uploads.load());
    EXPECT_EQ(0, device.wrong.load());
    EXPECT_EQ(0u, manager.GetRingCapacity());
    std::remove(path.c_str());
    GetGraphicsCaps().maxTextureSize = saved;
    if (ownReadManager)
        CleanupAsyncReadManager();
    if (ownJobQueue)
        DestroyJobQueue();
}
