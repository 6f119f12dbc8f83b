/*
 * Tests the async upload manager from queued instruction to device call, with file reads served
 * from memory and uploads written down as text. A test queues instructions, drives the manager
 * with AsyncResourceUpload, SyncUpload, RunUploads or TimeSlicedUpdate, and then compares fences,
 * counters and the recorded strings. Reads complete inside the request unless a test holds them,
 * so the outcome of each step is fixed. The last tests replace the global manager or device and
 * put the globals back before their local objects go out of scope.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Runtime/TextureFormats/Tests/FakeCrunch.h"

namespace
{
// Reads from memory: a path's bytes, a failure for an unknown path, or the
// read held in progress until released.
class MemoryReadManager : public AsyncUploadManager
{
public:
    std::map<std::string, std::vector<uint8_t> > files;
    // While set, requests are parked in held with an in-progress status until CompleteHeld runs
    // them.
    bool holdReads = false;
    // Slots belong to the manager and are just pointed to here, so it must keep them alive until
    // CompleteHeld.
    std::vector<AsyncReadCommand*> held;

    void CompleteHeld()
    {
        for (AsyncReadCommand* slot : held)
            Complete(*slot);
        held.clear();
    }

protected:
    // Without holdReads the read has finished, or failed, by the time this returns, so a test
    // needs no waiting or threads.
    void RequestRead(AsyncReadCommand& slot) override
    {
        if (holdReads)
        {
            slot.status.store(AsyncReadCommand::kAsyncReadInProgress);
            held.push_back(&slot);
            return;
        }
        Complete(slot);
    }
    // An unknown path counts as large enough, so that a missing file is reported by the failed
    // read and not by the size check. For a known file, end may equal its size.
    bool FileHolds(const std::string& path, uint64_t end) const override
    {
        auto file = files.find(path);
        return file == files.end() || end <= file->second.size();
    }

private:
    void Complete(AsyncReadCommand& slot)
    {
        auto file = files.find(slot.fileName);
        const bool ok = file != files.end() && slot.offset + slot.size <= file->second.size();
        if (ok)
            std::memcpy(slot.buffer, file->second.data() + slot.offset, (size_t)slot.size);
        // The status is stored after the bytes are copied, so a slot marked complete already has
        // its buffer filled.
        slot.status.store(ok ? AsyncReadCommand::kAsyncReadComplete : AsyncReadCommand::kAsyncReadFailed);
    }
};

// Turns each upload into one line of text, so a test can compare order, sizes and target in a
// single expectation.
class UploadDevice : public RecordingGfxDevice
{
public:
    std::vector<std::string> uploads;
    void UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, int dataSize, int width, int height,
                         TextureFormat, int, unsigned, TextureUsageMode, TextureColorSpace) override
    {
        // Reads as texture ID, data size, width x height and first data byte, or -1 for null data.
        // Since most test files repeat one byte, the last number shows which content arrived.
        uploads.push_back("2D " + std::to_string(texture) + " " + std::to_string(dataSize) + " " +
                          std::to_string(width) + "x" + std::to_string(height) + " " +
                          std::to_string(data != nullptr ? data[0] : -1));
    }
    void UploadTextureCube(TextureID texture, const uint8_t*, int dataSize, int faceDataSize, int size,
                           TextureFormat format, int, unsigned, TextureColorSpace) override
    {
        // Reads as texture ID, whole data size, size of one face, edge size and format number.
        uploads.push_back("Cube " + std::to_string(texture) + " " + std::to_string(dataSize) + " " +
                          std::to_string(faceDataSize) + " " + std::to_string(size) + " " + std::to_string(format));
    }
    void SetTextureName(TextureID texture, const char* name) override
    {
        uploads.push_back("Name " + std::to_string(texture) + " " + name);
    }
};

// Gives the caps a texture size limit for the test's uploads.
struct TextureSizeLimit
{
    // The old limit is saved by the initialiser before the body overwrites it, and the destructor
    // puts it back, so the change does not leak into other tests.
    TextureSizeLimit() : saved(GetGraphicsCaps().maxTextureSize) { GetGraphicsCaps().maxTextureSize = 16384; }
    ~TextureSizeLimit() { GetGraphicsCaps().maxTextureSize = saved; }
    int saved;
};

// Queues one uncompressed image and derives its shape from the byte count. 3000000 bytes are
// 750000 pixels, so 1000x750; 4096 bytes are 1024 pixels, so 1000x1 with the remainder dropped.
// The size must be at least 4, as the height is divided by the width.
AsyncFence Queue(MemoryReadManager& manager, TextureID texture, uint32_t size, const char* path,
                 int dimension = kTexDim2D, const char* name = "")
{
    FileTextureUploadInstruction* instruction = manager.CreateInstruction();
    instruction->textureID = texture;
    instruction->readSize = size;
    instruction->imageCount = 1;
    // Square enough for any device: 4 bytes a pixel, rows of up to 1000 pixels.
    instruction->width = size / 4 >= 1000 ? 1000 : (int)(size / 4);
    instruction->height = (int)(size / 4 / (uint32_t)instruction->width);
    instruction->format = kTexFormatRGBA32;
    instruction->settings = 1u | ((uint32_t)dimension << kUploadSettingsDimensionShift);
    instruction->filePath = path;
    instruction->textureName = name;
    instruction->fileOffset = 0;
    return manager.UploadStreamingTexture(instruction);
}
}

TEST(AsyncUploadManager, TheRingGrowsOnceNothingIsInFlightAndIsFreedWhenIdle)
{
    TextureSizeLimit limit;
    MemoryReadManager manager;
    manager.files["big"] = std::vector<uint8_t>(3 * 1000 * 1000, 7);
    UploadDevice device;
    // At 3000000 bytes the read is larger than a ring of 2 MiB (2097152 bytes) but fits one of 4
    // MiB (4194304).
    const AsyncFence fence = Queue(manager, 5, 3 * 1000 * 1000, "big");
    manager.AsyncResourceUpload(device, 100, 2);
    EXPECT_EQ(2u * 1048576u, manager.GetRingCapacity());
    EXPECT_EQ(0u, manager.GetScheduledCount()); // too big: waits
    manager.AsyncResourceUpload(device, 100, 2);
    EXPECT_EQ(4u * 1048576u, manager.GetRingCapacity());
    EXPECT_EQ(1u, manager.GetScheduledCount());
    // The in-memory read is already done at this point; the fence waits for the upload, which
    // takes one more call.
    EXPECT_FALSE(manager.HasCompleted(fence));
    manager.AsyncResourceUpload(device, 100, 2);
    EXPECT_TRUE(manager.HasCompleted(fence));
    EXPECT_EQ(std::vector<std::string>{ "2D 5 3000000 1000x750 7" }, device.uploads);
    // Nothing queued or in flight: the ring went and the counts start over.
    EXPECT_EQ(0u, manager.GetRingCapacity());
    EXPECT_EQ(0u, manager.GetScheduledCount());
    EXPECT_EQ(0u, manager.GetCompletedCount());
    EXPECT_EQ(0, manager.GetQueuedCount());
    EXPECT_FALSE(manager.HasWork());
}

// A finished instruction goes back to the manager and is handed out again, and an older fence on
// it must not turn pending when that happens.
TEST(AsyncUploadManager, FencesStayCompletedWhenTheirInstructionIsReused)
{
    TextureSizeLimit limit;
    MemoryReadManager manager;
    manager.files["a"] = std::vector<uint8_t>(1024, 1);
    UploadDevice device;
    const AsyncFence first = Queue(manager, 1, 1024, "a");
    EXPECT_FALSE(manager.HasCompleted(first));
    manager.SyncUpload(device, first, 4);
    EXPECT_TRUE(manager.HasCompleted(first));
    const AsyncFence second = Queue(manager, 2, 1024, "a");
    EXPECT_EQ(first.instruction, second.instruction); // recycled
    // Both fences point to the same instruction yet give different answers, so the pointer alone
    // cannot decide completion.
    EXPECT_TRUE(manager.HasCompleted(first));
    EXPECT_FALSE(manager.HasCompleted(second));
    manager.RunUploads(device);
    EXPECT_TRUE(manager.HasCompleted(second));
}

TEST(AsyncUploadManager, ASliceOfZeroUploadsNothingButReadsGoOn)
{
    TextureSizeLimit limit;
    MemoryReadManager manager;
    manager.files["a"] = std::vector<uint8_t>(4096, 3);
    // Held reads separate scheduling from uploading, which would otherwise follow too closely to
    // tell apart.
    manager.holdReads = true;
    UploadDevice device;
    const AsyncFence one = Queue(manager, 1, 4096, "a", kTexDim2D, "first");
    const AsyncFence two = Queue(manager, 2, 4096, "a");
    // A time slice of 0 still starts both reads, as the scheduled count shows.
    manager.AsyncResourceUpload(device, 0, 1);
    EXPECT_EQ(2u, manager.GetScheduledCount());
    manager.AsyncResourceUpload(device, 100, 1); // reads still in progress: nothing to upload
    EXPECT_TRUE(device.uploads.empty());
    manager.CompleteHeld();
    // The data is ready now, so it is the zero slice alone that keeps the uploads back.
    manager.AsyncResourceUpload(device, 0, 1);
    EXPECT_TRUE(device.uploads.empty());
    manager.AsyncResourceUpload(device, 100, 1);
    // Uploads come in queue order, and the name given to the first texture is set right after its
    // own upload.
    EXPECT_EQ((std::vector<std::string>{ "2D 1 4096 1000x1 3", "Name 1 first", "2D 2 4096 1000x1 3" }), device.uploads);
    EXPECT_TRUE(manager.HasCompleted(one));
    EXPECT_TRUE(manager.HasCompleted(two));
}

// Each way to fail must still complete its fence, or a caller waiting on it would hang, and must
// not stop the valid cube queued last.
TEST(AsyncUploadManager, FailedReadsAndUploadsCompleteTheirFences)
{
    GfxTestLogCapture capture;
    TextureSizeLimit limit;
    MemoryReadManager manager;
    manager.files["cube"] = std::vector<uint8_t>(6 * 256, 2);
    UploadDevice device;
    const AsyncFence missing = Queue(manager, 1, 256, "nowhere", kTexDim2D, "lost");
    // The file exists and is long enough, so the read succeeds and the failure comes from the 3D
    // dimension at upload.
    const AsyncFence volume = Queue(manager, 2, 256, "cube", kTexDim3D);
    FileTextureUploadInstruction* huge = manager.CreateInstruction();
    huge->textureID = 3;
    // 0x40000000 is 1 GiB, and three images of it make 3 GiB, more than a signed 32-bit size can
    // hold.
    huge->readSize = 0x40000000u;
    huge->imageCount = 3; // 3 GiB: refused before it reaches the ring
    huge->format = kTexFormatRGBA32;
    huge->settings = 1u | (kTexDim2D << kUploadSettingsDimensionShift);
    const AsyncFence tooBig = manager.UploadStreamingTexture(huge);
    const AsyncFence cube = Queue(manager, 4, 6 * 256, "cube", kTexDimCube);
    manager.RunUploads(device);
    EXPECT_TRUE(manager.HasCompleted(missing));
    EXPECT_TRUE(manager.HasCompleted(volume));
    EXPECT_TRUE(manager.HasCompleted(tooBig));
    EXPECT_TRUE(manager.HasCompleted(cube));
    // 1536 bytes over six faces give 256 each; 384 is the width Queue derives from 1536 / 4
    // pixels.
    EXPECT_EQ(std::vector<std::string>{ "Cube 4 1536 256 384 4" }, device.uploads);
    bool failedLine = false;
    // The failed read is reported as a console line with the texture's name and path. It is not
    // among the upload errors counted below, which is why two are expected for three failures.
    for (const std::string& line : capture.consoleLines)
        failedLine = failedLine || line == "async texture load: failed to load lost from nowhere\n";
    EXPECT_TRUE(failedLine);
    int uploadErrors = 0;
    for (const auto& message : capture.messages)
        uploadErrors += message.first.find("AsyncResourceUpload failed.") != std::string::npos;
    EXPECT_EQ(2, uploadErrors); // the 3D texture and the oversized one
    EXPECT_FALSE(manager.HasWork());
}

TEST(AsyncUploadManager, StoredSizesTheFileCannotHoldAreRefusedBeforeTheRingGrows)
{
    // A stored read of nearly 2 GiB from a file of 100 bytes: the ring must
    // not be sized for it.
    GfxTestLogCapture capture;
    TextureSizeLimit limit;
    MemoryReadManager manager;
    manager.files["small"] = std::vector<uint8_t>(100, 1);
    UploadDevice device;
    FileTextureUploadInstruction* big = manager.CreateInstruction();
    big->textureID = 1;
    // This is 2147483392 bytes, still within a signed 32-bit size, so it is the comparison with
    // the 100-byte file that has to refuse it.
    big->readSize = 0x7FFFFF00u;
    big->imageCount = 1;
    big->format = kTexFormatRGBA32;
    big->settings = 1u | (kTexDim2D << kUploadSettingsDimensionShift);
    big->filePath = "small";
    const AsyncFence fence = manager.UploadStreamingTexture(big);
    manager.RunUploads(device);
    EXPECT_TRUE(manager.HasCompleted(fence));
    EXPECT_TRUE(device.uploads.empty());
    // The exact capacity does not matter here; the bound just proves that the ring was not sized
    // from the stored number.
    EXPECT_LT(manager.GetRingCapacity(), 64u * 1024 * 1024);
    int uploadErrors = 0;
    for (const auto& message : capture.messages)
        uploadErrors += message.first.find("AsyncResourceUpload failed.") != std::string::npos;
    EXPECT_EQ(1, uploadErrors);
    EXPECT_FALSE(manager.HasWork());
}

TEST(AsyncUploadManager, CrunchedTexturesUploadTheirDecompressedData)
{
    TextureSizeLimit limit;
    texturetests::FakeCrunch crunch;
    MemoryReadManager manager;
    // Gives each byte a value from its face and position. Face 0 starts with 0, the last number
    // expected in the 2D line below.
    auto fill = [](uint32_t, uint32_t face, uint32_t i) { return (uint8_t)(face * 16 + i); };
    // One level of 8 bytes for each of six faces, which is a single 4x4 DXT1 block per face and 48
    // bytes in all.
    const std::vector<uint8_t> cube = texturetests::WriteFakeCrunch(kCrunchFormatDXT1, { 8 }, 6, false, fill);
    const std::vector<uint8_t> flat = texturetests::WriteFakeCrunch(kCrunchFormatDXT1, { 8 }, 1, false, fill);
    manager.files["cube"] = cube;
    manager.files["flat"] = flat;
    manager.files["junk"] = std::vector<uint8_t>(64, 0);
    UploadDevice device;
    auto queue = [&manager](TextureID id, const char* path, int dimension) {
        FileTextureUploadInstruction* in = manager.CreateInstruction();
        in->textureID = id;
        // The path must already be in files: operator[] would add an empty entry for an unknown
        // one, and the read size would be 0.
        in->readSize = (uint32_t)manager.files[path].size();
        in->imageCount = 1;
        in->width = in->height = 4;
        // The instruction names the crunched format, while the device is expected to receive plain
        // DXT1.
        in->format = kTexFormatDXT1Crunched;
        in->settings = 1u | ((uint32_t)dimension << kUploadSettingsDimensionShift);
        in->filePath = path;
        return manager.UploadStreamingTexture(in);
    };
    queue(1, "cube", kTexDimCube);
    queue(2, "flat", kTexDim2D);
    GfxTestLogCapture capture;
    queue(3, "junk", kTexDimCube);
    manager.RunUploads(device);
    // The junk cube cannot be unpacked by the cube upload either: nothing of it reaches the device.
    ASSERT_EQ(2u, device.uploads.size());
    // Six DXT1 faces of 4x4 with the one level asked for (8 bytes each): the
    // face size is a sixth of the decompressed bytes.
    EXPECT_EQ("Cube 1 48 8 4 " + std::to_string((int)kTexFormatDXT1), device.uploads[0]);
    EXPECT_EQ("2D 2 8 4x4 0", device.uploads[1]);
    // The bad data is reported twice, once by the decruncher and once by the upload that then has
    // nothing usable, so both messages are looked for.
    bool decruncherFailed = false, uploadFailed = false;
    for (const auto& message : capture.messages)
    {
        decruncherFailed = decruncherFailed || message.first.find("DoDeCruncherJob failed.") != std::string::npos;
        uploadFailed = uploadFailed || message.first.find("AsyncResourceUpload failed.") != std::string::npos;
    }
    EXPECT_TRUE(decruncherFailed);
    EXPECT_TRUE(uploadFailed);
}

// A 100x100 source is turned into 128x128 copies, and each row tells which textures receive one.
// Without the second flag texture 1 alone is uploaded; with it texture 2 gets a copy too, except
// for usage 6, where just one upload to texture 1 remains.
TEST(AsyncUploadManager, ScaledAndPaddedCopiesGoToTheirTextures)
{
    TextureSizeLimit limit;
    const struct
    {
        uint32_t usage;
        bool second;
        std::vector<std::string> uploads;
    } cases[] = {
        { 0, false, { "2D 1 65536 128x128 5" } },
        { 0, true, { "2D 1 65536 128x128 5", "2D 2 65536 128x128 5" } },
        { 6, true, { "2D 1 65536 128x128 5" } }, // always padded: the padded copy alone
    };
    for (const auto& c : cases)
    {
        MemoryReadManager manager;
        // The source is filled with 5 throughout, so a scaled copy and a padded one both begin
        // with 5, and the byte count tells them from the source: 40000 bytes read, 65536 uploaded.
        manager.files["npot"] = std::vector<uint8_t>(100 * 100 * 4, 5);
        UploadDevice device;
        FileTextureUploadInstruction* in = manager.CreateInstruction();
        in->textureID = 1;
        in->unscaledTextureID = 2;
        in->readSize = 100 * 100 * 4;
        in->imageCount = 1;
        in->width = in->height = 100;
        in->format = kTexFormatRGBA32;
        in->settings = 1u | (kTexDim2D << kUploadSettingsDimensionShift) | (c.usage << kUploadSettingsUsageShift) |
                       kUploadSettingsScaleAndPad | (c.second ? kUploadSettingsUploadPadded : 0u);
        // The caller describes both copies before queueing. Reset comes first so that the fields
        // set after it stand.
        for (TextureData* copy : { &in->scaledData, &in->paddedData })
        {
            copy->Reset();
            copy->width = copy->height = 128;
            copy->format = kTexFormatRGBA32;
            copy->imageSize = 128 * 128 * 4;
            copy->imageCount = 1;
            copy->mipCount = 1;
        }
        in->filePath = "npot";
        const AsyncFence fence = manager.UploadStreamingTexture(in);
        manager.SyncUpload(device, fence, 4);
        EXPECT_TRUE(manager.HasCompleted(fence));
        // The usage and flag are printed on failure to show which row it was.
        EXPECT_EQ(c.uploads, device.uploads) << c.usage << " " << c.second;
    }
}

TEST(AsyncUploadManager, TheTimeSlicedUpdateStepsThroughTheCurrentDevice)
{
    TextureSizeLimit limit;
    MemoryReadManager manager;
    manager.files["a"] = std::vector<uint8_t>(1024, 4);
    UploadDevice device;
    const AsyncFence fence = Queue(manager, 1, 1024, "a");
    manager.TimeSlicedUpdate(); // no device: nothing happens
    EXPECT_EQ(0u, manager.GetRingCapacity());
    // A device may be installed already by the surrounding run; it is kept to be put back, and
    // null stands for none.
    GfxDevice* previous = IsGfxDevice() ? &GetUncheckedGfxDevice() : nullptr;
    SetAsyncUploadManager(&manager);
    SetGfxDevice(&device);
    // Scheduling and uploading take separate steps, so more than one is needed. The limit of 3
    // makes a stuck upload fail the test instead of looping forever.
    for (int step = 0; step < 3 && !manager.HasCompleted(fence); ++step)
        manager.TimeSlicedUpdate();
    // The globals are restored before the expectations, since device and manager are locals that
    // must not stay installed after the test.
    SetGfxDevice(previous);
    SetAsyncUploadManager(nullptr);
    EXPECT_TRUE(manager.HasCompleted(fence));
    EXPECT_EQ(1u, device.uploads.size());
}

// Covers the order in which a manager is looked up: an installed one first, then the global one,
// which is made when first asked for. SetAsyncUploadManager(nullptr) uncovers the global manager
// again without destroying it.
TEST(AsyncUploadManager, StaticInitializeMakesOneGlobalManagerAndStaticDestroyEndsIt)
{
    AsyncUploadManager::StaticInitialize();
    AsyncUploadManager* first = &GetAsyncUploadManager();
    AsyncUploadManager::StaticInitialize();
    EXPECT_EQ(first, &GetAsyncUploadManager()) << "a second initialisation keeps the manager";
    // An installed manager answers instead while it is installed.
    AsyncUploadManager installed;
    SetAsyncUploadManager(&installed);
    EXPECT_EQ(&installed, &GetAsyncUploadManager());
    SetAsyncUploadManager(nullptr);
    EXPECT_EQ(first, &GetAsyncUploadManager());
    AsyncUploadManager::StaticDestroy();
    AsyncUploadManager::StaticDestroy(); // nothing left to destroy
    // Made again on first use.
    AsyncUploadManager& again = GetAsyncUploadManager();
    // Its address is not compared with first, because a new object may be given the same memory.
    EXPECT_FALSE(again.HasWork());
    // Ends the manager made on first use, so no global one is left behind for later tests.
    AsyncUploadManager::StaticDestroy();
}

TEST(AsyncUploadManager, TheLoadingHooksAnswerThroughTheCurrentManager)
{
    // These are ASSERTs because the hooks are called below: a null one must end the test here,
    // before any global is replaced.
    ASSERT_NE(nullptr, gAsyncUploadHooks.fenceOf);
    ASSERT_NE(nullptr, gAsyncUploadHooks.hasCompleted);
    ASSERT_NE(nullptr, gAsyncUploadHooks.timeSlicedUpdate);
    TextureSizeLimit limit;
    MemoryReadManager manager;
    manager.files["a"] = std::vector<uint8_t>(1024, 4);
    UploadDevice device;
    const AsyncFence fence = Queue(manager, 1, 1024, "a");
    GfxDevice* previous = IsGfxDevice() ? &GetUncheckedGfxDevice() : nullptr;
    SetAsyncUploadManager(&manager);
    EXPECT_FALSE(gAsyncUploadHooks.hasCompleted(fence)) << "queued, not uploaded";
    SetGfxDevice(&device);
    for (int step = 0; step < 3 && !gAsyncUploadHooks.hasCompleted(fence); ++step)
        gAsyncUploadHooks.timeSlicedUpdate();
    SetGfxDevice(previous);
    // The hook asks the installed manager, so this check has to come before the manager is taken
    // out.
    EXPECT_TRUE(gAsyncUploadHooks.hasCompleted(fence));
    SetAsyncUploadManager(nullptr);
    EXPECT_EQ(1u, device.uploads.size());
}
