/*
 * Checks what reaches the graphics device when a texture is uploaded, using the fixture's
 * recording device, which keeps the size, format, flags and bytes of the uploads. The first half
 * uploads from the texture's own store through UploadTexture. The second half covers the streamed
 * road, where CreateFileTextureUploadInstruction queues a read from a resource file and
 * AwakeFromLoad waits until the texture's fence is completed. The upload list grows over a test,
 * so tests with several steps clear it or count on from the earlier entries. Global settings such
 * as quality settings and color space are put back at the end of the tests that replace them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/TextureUpload.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

using namespace texturetests;

namespace
{
// A separate suite name for the shared fixture, which also keeps these tests apart from the
// streamed ones below.
typedef TextureObjectTest Texture2DUploadTest;

// Measures from the end of the image, not of the buffer, so spare bytes behind it are left out.
// The count must not exceed m_ImageSize, and the result is only right for a store with one image.
std::vector<uint8_t> Tail(const SharedTextureData* store, size_t count)
{
    const uint8_t* end = store->m_Data.data() + store->m_ImageSize;
    return std::vector<uint8_t>(end - count, end);
}
}

TEST_F(Texture2DUploadTest, MasterLimitSkipsTopLevelsButKeepsEightPixels)
{
    struct Case
    {
        int w, h, limit, flags;
        int expectedW, expectedH, expectedMips;
    } cases[] = {
        {1024, 1024, 2, Texture2D::kMipmapMask, 256, 256, 9},
        {64, 16, 3, Texture2D::kMipmapMask, 32, 8, 6},
        {64, 64, 3, 0, 64, 64, 1},
    };
    for (const Case& c : cases)
    {
        // The limit belongs to the class and not to one texture, so it is set anew for each case.
        Texture::SetMasterTextureLimit(c.limit, false);
        Texture2D* texture = NewFilledTexture(c.w, c.h, kTexFormatRGBA32, c.flags);
        // Leaves only this case's upload in the list, so index 0 below is the right one.
        device.textureUploads.clear();
        texture->UploadTexture(false);
        ASSERT_EQ(1u, device.textureUploads.size());
        const TextureUpload& upload = device.textureUploads[0];
        EXPECT_EQ(c.expectedW, upload.width);
        EXPECT_EQ(c.expectedH, upload.height);
        EXPECT_EQ(c.expectedMips, upload.mipCount);
        // The bytes handed over run from the uploaded level to the end of the chain.
        EXPECT_EQ(Tail(texture->GetSharedTextureData(), upload.bytes.size()), upload.bytes);
    }
}

TEST_F(Texture2DUploadTest, DeviceSizeLimitStepsOverLevelsOrUploadsTheDummyPixel)
{
    // The texture is twice as large as the device allows, so exactly one level has to be left out:
    // 13 levels from 4096 become 12 from 2048.
    gGraphicsCaps.maxTextureSize = 2048;
    Texture2D* withMips = NewFilledTexture(4096, 4096, kTexFormatAlpha8);
    withMips->UploadTexture(false);
    ASSERT_EQ(1u, device.textureUploads.size());
    EXPECT_EQ(2048, device.textureUploads[0].width);
    EXPECT_EQ(12, device.textureUploads[0].mipCount);

    // With a single level there is nothing smaller to fall back on. The device still gets a valid
    // texture, a single pixel, instead of a size it cannot take.
    Texture2D* withoutMips = NewFilledTexture(4096, 4096, kTexFormatAlpha8, 0);
    withoutMips->UploadTexture(false);
    ASSERT_EQ(2u, device.textureUploads.size());
    // Index 1, because the list still holds the upload of the texture with mip maps.
    const TextureUpload& dummy = device.textureUploads[1];
    EXPECT_EQ(1, dummy.width);
    EXPECT_EQ(1, dummy.height);
    EXPECT_EQ(kTexFormatARGB32, dummy.format);
    EXPECT_EQ((std::vector<uint8_t>{255, 128, 128, 255}), dummy.bytes);
}

TEST_F(Texture2DUploadTest, NPOTTextureGetsScaledAndPaddedCopies)
{
    // The device takes powers of two only, so one 100x100 texture turns into two 128x128 copies:
    // one stretched to the full size and one with the pixels in a corner.
    gGraphicsCaps.npotSupport = 0;
    Texture2D* texture = NewFilledTexture(100, 100, kTexFormatRGBA32);
    texture->UploadTexture(false);
    ASSERT_EQ(2u, device.textureUploads.size());
    const TextureUpload& scaled = device.textureUploads[0];
    const TextureUpload& padded = device.textureUploads[1];
    // The regular ID gets the stretched copy and the unscaled ID the padded one, in this order.
    // Code that draws with either ID relies on this pairing.
    EXPECT_EQ(texture->GetTextureID(), scaled.id);
    EXPECT_EQ(128, scaled.width);
    EXPECT_EQ(8, scaled.mipCount);
    EXPECT_EQ(texture->GetUnscaledTextureID(), padded.id);
    EXPECT_NE(texture->GetTextureID(), padded.id);
    EXPECT_EQ(128, padded.width);
    // The padded copy holds the pixels in its corner and repeats the last column.
    const SharedTextureData* store = texture->GetSharedTextureData();
    EXPECT_EQ(0, memcmp(store->m_Data.data(), padded.bytes.data(), 100 * 4));
    // Columns 0 to 99 hold pixels and columns 100 to 127 are padding. Filtering at the right edge
    // mixes in the padding, so it repeats column 99; the test looks at columns 120 and 127.
    EXPECT_EQ(0, memcmp(store->m_Data.data() + 99 * 4, padded.bytes.data() + 120 * 4, 4));
    EXPECT_EQ(0, memcmp(store->m_Data.data() + 99 * 4, padded.bytes.data() + 127 * 4, 4));
    EXPECT_FLOAT_EQ(1.0f / 128, texture->GetTexelSizeX());

    Texture2D* compressed = NewFilledTexture(100, 100, kTexFormatDXT5);
    device.textureUploads.clear();
    compressed->UploadTexture(false);
    ASSERT_EQ(2u, device.textureUploads.size());
    // Stretching needs single pixels, so the scaled copy is uploaded uncompressed. Padding works
    // on whole blocks, so that copy keeps its format.
    EXPECT_EQ(kTexFormatRGBA32, device.textureUploads[0].format);
    EXPECT_EQ(kTexFormatDXT5, device.textureUploads[1].format);
    const std::vector<uint8_t>& blocks = device.textureUploads[1].bytes;
    // Block row 0 of the 128-wide padded copy: 25 copied blocks, then 7 cleared ones.
    EXPECT_EQ(0, memcmp(compressed->GetSharedTextureData()->m_Data.data(), blocks.data(), 25 * 16));
    // A row of the padded copy has 32 blocks of 16 bytes. The 25 copied ones end at byte 400, and
    // bytes 400 to 511 must be zero; unlike uncompressed pixels, the last column is not repeated.
    for (size_t i = 25 * 16; i < 32 * 16; ++i)
        ASSERT_EQ(0, blocks[i]) << i;
}

TEST_F(Texture2DUploadTest, AlwaysPaddedUsageUploadsOnlyThePaddedCopy)
{
    gGraphicsCaps.npotSupport = 0;
    Texture2D* texture = NewTexture();
    // This usage mode makes the texture skip the stretched copy. It is set before InitTexture, so
    // it is in place by the time the sizes are worked out.
    texture->SetUsageModeNoDirtyNoApply((TextureUsageMode)6);
    ASSERT_TRUE(texture->InitTexture(33, 17, kTexFormatRGBA32, 0));
    texture->UploadTexture(false);
    ASSERT_EQ(1u, device.textureUploads.size());
    // The padded copy takes the regular ID here, where the other usage modes would have the
    // stretched one.
    EXPECT_EQ(texture->GetTextureID(), device.textureUploads[0].id);
    EXPECT_EQ(64, device.textureUploads[0].width);
    EXPECT_EQ(32, device.textureUploads[0].height);
    // One texel is measured against the padded 64x32 and not against the 33x17 pixels stored.
    EXPECT_FLOAT_EQ(1.0f / 64, texture->GetTexelSizeX());
    EXPECT_FLOAT_EQ(1.0f / 32, texture->GetTexelSizeY());
}

TEST_F(Texture2DUploadTest, UploadFlags)
{
    struct Case
    {
        int initFlags;
        bool readable;
        // The values add up from single bits: 2 appears only in the first upload of a texture, 4
        // comes with kPlain2DTexture, 16 with a readable texture, and 1 is set in all cases.
        unsigned first, second;
    } cases[] = {
        {0, false, 3, 1},
        {Texture2D::kPlain2DTexture, false, 7, 5},
        {0, true, 19, 17},
        {Texture2D::kPlain2DTexture, true, 23, 21},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = NewFilledTexture(8, 8, kTexFormatRGBA32, c.initFlags);
        // The first upload is always made readable, because an unreadable texture drops its store
        // afterwards and the second upload would have nothing to send.
        texture->m_IsReadable = true;
        device.textureUploads.clear();
        texture->UploadTexture(false);
        texture->m_IsReadable = c.readable;
        texture->UploadTexture(false);
        ASSERT_EQ(2u, device.textureUploads.size());
        // As the first upload ran readable, bit 16 is expected even in the unreadable cases: 3
        // becomes 19. The second upload uses the case's own setting, so its value is compared as
        // it stands.
        EXPECT_EQ(c.readable ? c.first : c.first | 16u, device.textureUploads[0].flags);
        EXPECT_EQ(c.second, device.textureUploads[1].flags);
    }
}

TEST_F(Texture2DUploadTest, UnreadableTextureDropsItsStoreAndLaterReloads)
{
    Texture2D* texture = NewFilledTexture(8, 8, kTexFormatRGBA32, 0);
    texture->m_IsReadable = false;
    texture->UploadTexture(false);
    // After the upload the pixels live on the device only. The texture still counts as uploaded,
    // so a missing store alone does not mean that it was never sent.
    EXPECT_EQ(nullptr, texture->GetSharedTextureData());
    EXPECT_TRUE(texture->IsUploaded());
    GfxTestLogCapture log;
    // A second upload finds no pixels and no stream to read them from. It must report this and not
    // touch the missing store.
    texture->UploadTexture(false);
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("No texture data available to upload", log.messages[0].first);
}

TEST_F(Texture2DUploadTest, FailedDecrunchUploadsNothing)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT1Crunched, 0));
    // These bytes are no valid crunched data, so unpacking fails before anything is handed to the
    // device.
    const uint8_t garbage[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GfxTestLogCapture log;
    EXPECT_FALSE(UploadTexture2DData(texture->GetTextureID(), garbage, sizeof(garbage), 8, 8, 1,
                                     kTexFormatDXT1Crunched, 3, (TextureUsageMode)0, kTexColorSpaceLinear, 0, device));
    EXPECT_TRUE(device.textureUploads.empty());
    // Searches the log because the unpacking may report further messages, and their number and
    // order are not part of the rule.
    bool found = false;
    for (const auto& message : log.messages)
        found = found || message.first == "Decrunching failed.";
    EXPECT_TRUE(found);
}

TEST_F(Texture2DUploadTest, UploadNeverReadsPastTheGivenBytes)
{
    Texture::SetMasterTextureLimit(3, false);
    // A 64x64 RGBA32 chain of 7 levels takes 21,844 bytes and its first level alone 16,384, but
    // only 64 are given. The length argument has to win over the size worked out from width and
    // height.
    uint8_t bytes[64] = {};
    EXPECT_TRUE(UploadTexture2DData(1, bytes, sizeof(bytes), 64, 64, 7, kTexFormatRGBA32, 3, (TextureUsageMode)0,
                                    kTexColorSpaceLinear, 3, device));
    ASSERT_EQ(1u, device.textureUploads.size());
    // The call succeeds but sends an upload one pixel wide, as in the test of the device size
    // limit.
    EXPECT_EQ(1, device.textureUploads[0].width);
}

namespace
{
/// Takes the fixture's device away for its lifetime, as in a process that never
/// started the engine's graphics (the data generator, tools).
struct WithoutGraphicsDevice
{
    explicit WithoutGraphicsDevice(GfxDevice& device) : m_Device(device)
    {
        // Both pointers have to go, since the engine can reach the device through either one.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    ~WithoutGraphicsDevice()
    {
        // Puts both pointers back when the scope ends, also when an assertion leaves the test
        // early. The fixture's device must outlive this object, which holds just a reference.
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
    }
    GfxDevice& m_Device;
};

// Returns the whole buffer, including spare bytes behind the images, so a comparison also notices
// a store that was replaced by one of another size.
std::vector<uint8_t> StoreBytes(const Texture2D& texture)
{
    const SharedTextureData* store = texture.GetSharedTextureData();
    return store != nullptr ? std::vector<uint8_t>(store->m_Data.begin(), store->m_Data.end()) : std::vector<uint8_t>();
}
}

// Without a graphics device the upload is skipped (it called the missing
// device) and the texture keeps its pixels, also an unreadable one, which
// would have dropped them after uploading; the next upload with a device sends them.
TEST_F(Texture2DUploadTest, WithoutADeviceTheUploadIsSkippedAndThePixelsKept)
{
    for (const bool readable : {true, false})
    {
        SCOPED_TRACE(readable ? "readable" : "unreadable");
        Texture2D* texture = NewFilledTexture(8, 4, kTexFormatRGBA32, 0);
        texture->m_IsReadable = readable;
        const std::vector<uint8_t> pixels = StoreBytes(*texture);
        {
            // The inner scope limits the time without a device: it is back before the checks and
            // the second upload below.
            WithoutGraphicsDevice none(device);
            texture->UploadTexture(false);
            // Goes through all three entries that may upload, since each of them has to cope
            // without a device.
            texture->UpdateImageData();
            texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        }
        EXPECT_FALSE(texture->IsUploaded());
        EXPECT_EQ(pixels, StoreBytes(*texture));
        EXPECT_TRUE(device.textureUploads.empty());

        texture->UploadTexture(false);
        ASSERT_EQ(1u, device.textureUploads.size());
        // The store also contains spare bytes that are not uploaded, so only the first 8 x 4 x 4 =
        // 128 bytes are compared.
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 8 * 4 * 4), device.textureUploads[0].bytes);
        EXPECT_TRUE(texture->IsUploaded());
        // The second round expects exactly one upload again, so the list must not carry over the
        // first.
        device.textureUploads.clear();
    }
}

// ---------------------------------------------------------------------------
// Streamed road

namespace
{
// Adds a resource file to the shared fixture. StreamedTexture fills a texture, writes its pixels
// to a file and points the streaming record at them; TearDown removes that file. The name is built
// from test and process, so a test that calls StreamedTexture repeatedly overwrites the same file
// and only one has to be removed.
class StreamedTextureTest : public TextureObjectTest
{
protected:
    void TearDown() override
    {
        std::remove(m_Path.c_str());
        TextureObjectTest::TearDown();
    }

    /// A texture whose pixels lie at offset 16 of a resource file written here.
    Texture2D* StreamedTexture(int w, int h, int flags, std::vector<uint8_t>* pixels)
    {
        Texture2D* texture = NewFilledTexture(w, h, kTexFormatRGBA32, flags);
        const SharedTextureData* store = texture->GetSharedTextureData();
        // Takes the image bytes without the spare ones, so the vector equals what a correct read
        // from the file has to deliver.
        pixels->assign(store->m_Data.begin(), store->m_Data.begin() + store->m_ImageSize);
        // Tests run side by side in separate processes: each gets its own file.
        m_Path = testsupport::TemporaryRoot() + "/texture_stream_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                 std::to_string((long)getpid()) + ".resS";
        FILE* file = std::fopen(m_Path.c_str(), "wb");
        // Sixteen leading bytes make the offset differ from 0; a read that ignored it would return
        // shifted pixels.
        const uint8_t header[16] = {};
        std::fwrite(header, 1, 16, file);
        std::fwrite(pixels->data(), 1, pixels->size(), file);
        std::fclose(file);
        // The texture keeps its store as well, so a test can tell whether the streamed road
        // dropped it or left it alone.
        texture->GetStreamData().path = m_Path;
        texture->GetStreamData().offset = 16;
        texture->GetStreamData().size = (uint32_t)pixels->size();
        return texture;
    }

    std::string m_Path;
};
}

TEST_F(StreamedTextureTest, InstructionCarriesTheTextureAndUploadCompletesTheFence)
{
    std::vector<uint8_t> pixels;
    Texture2D* texture = StreamedTexture(16, 8, Texture2D::kMipmapMask | Texture2D::kPlain2DTexture, &pixels);
    // Three different values, so that swapped fields in the packed settings below would be
    // noticed.
    texture->GetSettings().m_FilterMode = 2;
    texture->GetSettings().m_Aniso = 3;
    texture->GetSettings().m_WrapMode = 1;
    ASSERT_TRUE(texture->CreateFileTextureUploadInstruction());
    FileTextureUploadInstruction* instruction = texture->GetAsyncFence().instruction;
    ASSERT_NE(nullptr, instruction);
    EXPECT_EQ(pixels.size(), instruction->readSize);
    EXPECT_EQ(1u, instruction->imageCount);
    EXPECT_EQ(16, instruction->width);
    EXPECT_EQ(8, instruction->height);
    EXPECT_EQ(16u, instruction->fileOffset);
    // The instruction holds the absolute path, because the file is opened later and by the upload
    // queue.
    EXPECT_EQ(GetFileSystem()->ToAbsolute(m_Path.c_str()), instruction->filePath);
    // The same bits as for a first upload from the store: 3 for a plain upload plus 4 for
    // kPlain2DTexture.
    EXPECT_EQ(7u, instruction->uploadFlags);
    const uint32_t s = instruction->settings;
    // The low byte is the mip count: 16x8 has the levels 16, 8, 4, 2 and 1. Aniso follows from bit
    // 8 and the wrap mode from bit 25; writer and reader of this word must agree on the same
    // positions.
    EXPECT_EQ(5u, s & 0xFF);
    EXPECT_EQ(3u, (s >> 8) & 0x3F);
    EXPECT_EQ(2u, (s >> 14) & 0xF);
    EXPECT_EQ(2u, (s >> 22) & 0x7);
    EXPECT_EQ(1u, (s >> 25) & 0x3);
    // Bits 29 and 30 ask for the scaled and the padded copy. 16x8 needs neither, as both sides are
    // powers of two.
    EXPECT_EQ(0u, s & (3u << 29));
    EXPECT_NE(0u, s & (1u << 31));

    // Awaking waits for the queued read, so from here on the fence is completed and the upload
    // recorded.
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(GetAsyncUploadManager().HasCompleted(texture->GetAsyncFence()));
    EXPECT_EQ(nullptr, texture->GetSharedTextureData());
    ASSERT_EQ(1u, device.textureUploads.size());
    // The bytes come from the file behind its 16-byte header, since the whole vector has to match.
    EXPECT_EQ(pixels, device.textureUploads[0].bytes);
    EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetTextureID()));
}

TEST_F(StreamedTextureTest, AwakeWaitsWithTheQualityLevelsUploadBufferSize)
{
    // The quality settings are one global object, so the old pointer is kept and put back after
    // the loop.
    QualitySettings* const previous = GetQualitySettingsPtr();
    const struct
    {
        bool withSettings;
        // Without quality settings a buffer of 4 is used; otherwise the level's own value is
        // passed on unchanged, smaller or larger than 4.
        int megabytes, expected;
    } cases[] = {{false, 0, 4}, {true, 16, 16}, {true, 2, 2}};
    for (const auto& c : cases)
    {
        QualitySettings* quality = nullptr;
        if (c.withSettings)
        {
            quality = static_cast<QualitySettings*>(Produce(QualitySettings::GetClassIDStatic()));
            quality->Reset();
            quality->SetAsyncUploadBufferSize(c.megabytes);
        }
        SetQualitySettingsPtr(quality);
        std::vector<uint8_t> pixels;
        Texture2D* texture = StreamedTexture(8, 8, 0, &pixels);
        ASSERT_TRUE(texture->CreateFileTextureUploadInstruction());
        // Clears the earlier waits, so the comparison below also proves that awaking waits exactly
        // once.
        device.syncBufferSizes.clear();
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(std::vector<int>{c.expected}, device.syncBufferSizes) << c.megabytes;
        EXPECT_TRUE(GetAsyncUploadManager().HasCompleted(texture->GetAsyncFence()));
    }
    SetQualitySettingsPtr(previous);
}

TEST_F(StreamedTextureTest, NPOTInstructionAsksForScaledAndPaddedCopies)
{
    gGraphicsCaps.npotSupport = 0;
    std::vector<uint8_t> pixels;
    Texture2D* texture = StreamedTexture(100, 100, Texture2D::kMipmapMask, &pixels);
    ASSERT_TRUE(texture->CreateFileTextureUploadInstruction());
    FileTextureUploadInstruction* instruction = texture->GetAsyncFence().instruction;
    // Both copies are requested through single bits, 29 for the scaled and 30 for the padded one.
    // The target size of 128 travels in scaledData, as width and height describe the file's
    // pixels.
    EXPECT_NE(0u, instruction->settings & (1u << 29));
    EXPECT_NE(0u, instruction->settings & (1u << 30));
    EXPECT_EQ(3u, instruction->uploadFlags);
    EXPECT_EQ(128, instruction->scaledData.width);
    EXPECT_EQ(texture->GetUnscaledTextureID(), instruction->unscaledTextureID);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    // One read from the file feeds two uploads, in the same order as from the store: the scaled
    // copy first, then the padded one under the unscaled ID.
    ASSERT_EQ(2u, device.textureUploads.size());
    EXPECT_EQ(128, device.textureUploads[1].width);
    EXPECT_EQ(instruction->unscaledTextureID, device.textureUploads[1].id);
}

TEST_F(StreamedTextureTest, MissingFileCompletesTheFenceWithAMessage)
{
    std::vector<uint8_t> pixels;
    Texture2D* texture = StreamedTexture(8, 8, 0, &pixels);
    texture->SetName("wall");
    texture->GetStreamData().path = m_Path + ".missing";
    // Queuing succeeds although the file does not exist. The failure only shows once the read is
    // carried out.
    ASSERT_TRUE(texture->CreateFileTextureUploadInstruction());
    GfxTestLogCapture log;
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    // A failed read has to complete the fence too, or whoever waits for it would wait forever.
    EXPECT_TRUE(GetAsyncUploadManager().HasCompleted(texture->GetAsyncFence()));
    EXPECT_TRUE(device.textureUploads.empty());
    ASSERT_FALSE(log.consoleLines.empty());
    // The message names the texture and the absolute path, and the line break belongs to the
    // console line. Only the last line is compared, so earlier output does not matter.
    EXPECT_EQ("async texture load: failed to load wall from " + GetFileSystem()->ToAbsolute((m_Path + ".missing").c_str()) +
                  "\n",
              log.consoleLines.back());
}

// A streamed texture loaded without a graphics device queues no upload from its
// file on the loading thread and waits for none when it awakes (that called
// the missing device); its store and stream stay as they were read.
TEST_F(StreamedTextureTest, WithoutADeviceNothingIsQueuedOrAwaitedAndTheStoreStays)
{
    std::vector<uint8_t> pixels;
    Texture2D* texture = StreamedTexture(8, 8, 0, &pixels);
    const std::vector<uint8_t> store = StoreBytes(*texture);
    {
        WithoutGraphicsDevice none(device);
        // Returning false tells the caller that no instruction exists, so the fence stays empty
        // and there is nothing to wait for.
        EXPECT_FALSE(texture->CreateFileTextureUploadInstruction());
        // The calls follow the order of a real load: the threaded part first, then the awake on
        // the main thread.
        texture->AwakeFromLoadThreaded();
        texture->AwakeFromLoad(kDidLoadFromDisk);
    }
    EXPECT_EQ(nullptr, texture->GetAsyncFence().instruction);
    EXPECT_FALSE(texture->IsUploaded());
    EXPECT_EQ(store, StoreBytes(*texture));
    EXPECT_EQ(m_Path, texture->GetStreamData().path);
    EXPECT_TRUE(device.syncBufferSizes.empty());
    EXPECT_TRUE(device.textureUploads.empty());
}

TEST_F(StreamedTextureTest, AwakeWithModeBit0x20UploadsNothing)
{
    Texture2D* texture = NewFilledTexture(8, 8, kTexFormatRGBA32, 0);
    // This bit in the mode suppresses the upload. It leaves the texture intact, so the ordinary
    // awake that follows sends it once.
    texture->AwakeFromLoad((AwakeFromLoadMode)0x20);
    EXPECT_TRUE(device.textureUploads.empty());
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(1u, device.textureUploads.size());
}

TEST_F(StreamedTextureTest, SettingsCarryTheColorSpaceOnlyInLinearRendering)
{
    std::vector<uint8_t> pixels;
    Texture2D* texture = StreamedTexture(8, 8, 0, &pixels);
    texture->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
    texture->SetUsageModeNoDirtyNoApply((TextureUsageMode)2);
    // The active color space is global, so the old one is restored after the loop.
    const ColorSpace saved = GetCachedActiveColorSpace();
    for (ColorSpace space : {kGammaColorSpace, kLinearColorSpace})
    {
        SetActiveColorSpaceForTests(space);
        ASSERT_TRUE(texture->CreateFileTextureUploadInstruction());
        const uint32_t settings = texture->GetAsyncFence().instruction->settings;
        // Bits 27 and 28 hold the color space. The texture is stored as sRGB in both rounds, but
        // in gamma rendering the field stays 0, so no conversion is asked for.
        EXPECT_EQ(space == kLinearColorSpace ? 1u : 0u, (settings >> 27) & 3u);
        // The usage mode set above sits in bits 18 to 21 and does not depend on the color space.
        EXPECT_EQ(2u, (settings >> 18) & 0xFu);
        EXPECT_EQ(1u, settings & 0xFFu);
        // Bit 31 is clear for this texture without mip maps, while the 16x8 one with a full chain
        // has it set.
        EXPECT_EQ(0u, settings & (1u << 31));
        // Finishes the queued upload in each round, so the next instruction does not replace one
        // that is still being worked on.
        GetGfxDevice().SyncAsyncResourceUpload(texture->GetTextureID(), texture->GetAsyncFence(), 4);
        EXPECT_TRUE(GetAsyncUploadManager().HasCompleted(texture->GetAsyncFence()));
    }
    SetActiveColorSpaceForTests(saved);
}

TEST_F(Texture2DUploadTest, TheUploadQueueAsksTexturesForTheirFences)
{
    // The 2D texture class installs the upload queue's fence look-up before main.
    AsyncUploadManager::ObjectAsyncFenceFunc fenceOf = AsyncUploadManager::GetObjectAsyncFenceFunc();
    ASSERT_NE(nullptr, fenceOf);
    Texture2D* texture = NewTexture();
    // The look-up must return the texture's own fence and not a copy, because the queue marks
    // completion on it.
    EXPECT_EQ(&texture->GetAsyncFence(), fenceOf(*texture));

    // Takes the look-up away to show that the queue then answers with an empty fence instead of
    // calling a null pointer.
    AsyncUploadManager::SetObjectAsyncFenceFunc(nullptr);
    EXPECT_EQ(nullptr, GetAsyncUploadManager().GetAsyncFence(*texture).instruction) << "no look-up: no fence";
    // The function is shared by the whole process, so leaving it empty would take the fences from
    // later tests.
    AsyncUploadManager::SetObjectAsyncFenceFunc(fenceOf);
}
