/*
 * Exercises 2D textures on the CPU side: how a store is sized, filled and shared, which input is
 * refused with which message, and how a texture survives a round trip through its stored form. The
 * serialization tests write a source texture to bytes, often patch those bytes at computed
 * offsets, and read them back either directly or through a type tree. Offsets are counted from the
 * field order of the stored form, so a change to that order breaks the patching tests first. Many
 * tests also set the global graphics capabilities before they create or read a texture, because
 * device size and mip count are derived from them at that moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Tests/RootTypeTree.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tests/Support/TemporaryFolder.h"

using namespace texturetests;

namespace
{
// The alias gives the shared fixture a suite name of its own, so these tests are reported as
// Texture2DTest.
typedef TextureObjectTest Texture2DTest;

/// Reads texture from bytes laid out as tree describes.
void ReadWithTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& bytes, Texture2D& texture)
{
    // The data goes through the tolerant reader, which matches fields by the names and types in
    // the tree instead of assuming the current layout. That lets the same helper load both freshly
    // written bytes and the version 1 layout further down. The tree has to describe exactly these
    // bytes.
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    TransferObjectRoot(texture, transfer);
    // Ends the cached read that InitRead opened; source and bytes must stay alive until here,
    // since the reader works on them.
    reader.End();
}

// Two textures can be compared with this even if one has no store: a missing store simply yields
// an empty vector.
std::vector<uint8_t> StoreTextureBytes(Texture2D* texture)
{
    // The images only: the spare pixel behind them is not serialized.
    const SharedTextureData* store = texture->GetSharedTextureData();
    if (store == nullptr)
        return {};
    // The cast widens the first factor, so the product is computed as size_t. The minimum matters
    // for a store that only describes its images: it has an image size but an empty m_Data, and
    // the iterators below must not run past that.
    const size_t bytes = std::min(store->m_Data.size(), (size_t)store->m_ImageSize * store->m_ImageCount);
    return std::vector<uint8_t>(store->m_Data.begin(), store->m_Data.begin() + bytes);
}
}

TEST_F(Texture2DTest, InitTextureSizesTheStoreAndDeviceSize)
{
    // With this value, sides that are no power of two are rounded up for the device: 60x20 becomes
    // 64x32, while the stored pixels stay 60x20.
    gGraphicsCaps.npotSupport = 0;
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(60, 20, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, -1));
    EXPECT_EQ(64, texture->GetGLWidth());
    EXPECT_EQ(32, texture->GetGLHeight());
    // The count follows the device size, not the stored one: 64, 32, 16, 8, 4, 2, 1 are seven
    // levels, although 60x20 reaches 1x1 after six.
    EXPECT_EQ(7, texture->CountMipmaps());
    const SharedTextureData* store = texture->GetSharedTextureData();
    ASSERT_NE(nullptr, store);
    // The levels 60x20, 30x10, 15x5, 7x2, 3x1 and 1x1 hold 1593 pixels, times 4 bytes is 6372. The
    // buffer is 4 bytes longer for the spare pixel.
    EXPECT_EQ(6372, store->m_ImageSize);
    EXPECT_EQ(6376u, store->m_Data.size());
    // New storage is filled with 0xCD, and checking the last byte shows that the fill covers the
    // spare pixel too.
    EXPECT_EQ(0xCD, store->m_Data[0]);
    EXPECT_EQ(0xCD, store->m_Data[6375]);
    EXPECT_FLOAT_EQ(1.0f / 64, texture->GetTexelSizeX());
    EXPECT_EQ(kTexDim2D, texture->GetDimension());

    ASSERT_TRUE(texture->InitTexture(100, 100, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, -1));
    EXPECT_EQ(8, texture->CountMipmaps());
    // Seven levels from 100x100 down to 1x1 hold 13315 pixels, so 53260 bytes plus the 4 spare
    // ones. The second call on the same texture replaces the store instead of reusing the old
    // size.
    EXPECT_EQ(53264u, texture->GetSharedTextureData()->m_Data.size());
}

TEST_F(Texture2DTest, InitTextureRejectsBadInput)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32));
    // The texture starts out valid, so the loop can prove that a refused call leaves the earlier
    // size and pixels in place.
    const std::vector<uint8_t> before = StoreTextureBytes(texture);
    struct Case
    {
        int w, h, format;
        const char* message;
    } cases[] = {
        {16385, 1, kTexFormatRGBA32, "Texture has out of range width / height"},
        {-1, 4, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, 4, 23, "TextureFormat is invalid!"},
    };
    // 16385 is the first side beyond the limit; 16384 is accepted further down. Each refusal must
    // log exactly one message, and a format number that the enum does not accept is caught as
    // well, which is why the format is kept as an int and cast at the call.
    for (const Case& c : cases)
    {
        GfxTestLogCapture log;
        EXPECT_FALSE(texture->InitTexture(c.w, c.h, (TextureFormat)c.format));
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ(c.message, log.messages[0].first);
        EXPECT_EQ(8, texture->GetDataWidth());
        EXPECT_EQ(before, StoreTextureBytes(texture));
    }
    {
        // This refusal is silent: the caller learns of it from the return value alone. The side of
        // 16384 is not the reason, because the same width, height and format succeed below with
        // other arguments.
        GfxTestLogCapture log;
        EXPECT_FALSE(texture->InitTexture(16384, 16384, kTexFormatAlpha8, 0, 1000, 1));
        EXPECT_TRUE(log.messages.empty());
        EXPECT_EQ(8, texture->GetDataWidth());
    }
    // At one byte per pixel this store takes 268,435,456 bytes, so the flag that leaves the
    // storage unfilled spares the test from writing all of them.
    EXPECT_TRUE(texture->InitTexture(16384, 16384, kTexFormatAlpha8, Texture2D::kDontInitializeStorage));
    EXPECT_TRUE(texture->InitTexture(64, 64, kTexFormatDXT1Crunched));
    // Crunched data has no size that follows from width and height, so initialization succeeds
    // with an image size of 0.
    EXPECT_EQ(0, texture->GetSharedTextureData()->m_ImageSize);
}

TEST_F(Texture2DTest, InitFlagsControlFillAndDeviceCopies)
{
    Texture2D* texture = NewFilledTexture(4, 4, kTexFormatRGBA32, 0);
    // The texture must be on the device first, otherwise the two calls below would have no device
    // copy to keep or delete.
    texture->UploadTexture(false);
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kKeepDeviceCopies));
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_TRUE(device.deleted.empty());
    // Keeping the device copy does not keep the pixels: the store is still replaced and filled
    // with 0xCD.
    EXPECT_EQ(0xCD, texture->GetSharedTextureData()->m_Data[5]);
    // Without the flag the same call drops the device copy, so the texture counts as not uploaded
    // until the next upload.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    EXPECT_FALSE(texture->IsUploaded());
    EXPECT_EQ(1u, device.deleted.size());
}

TEST_F(Texture2DTest, RestrictedNPOTWithoutMipsClamps)
{
    // This value stands between the other two used here: sides that are no power of two are taken
    // as they are only without mip maps, and then the wrap mode is forced to 1.
    gGraphicsCaps.npotSupport = 1;
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, 0));
    EXPECT_EQ(1, texture->GetSettings().m_WrapMode);
    // With mip maps the wrap mode stays 0. The version 1 test below shows the reason: in this mode
    // a 100x60 texture with mip maps is given the mip count of a 128-wide one.
    Texture2D* withMips = NewTexture();
    ASSERT_TRUE(withMips->InitTexture(100, 60, kTexFormatRGBA32, Texture2D::kMipmapMask));
    EXPECT_EQ(0, withMips->GetSettings().m_WrapMode);
}

TEST_F(Texture2DTest, UnshareLeavesOtherHoldersBytesIntact)
{
    Texture2D* texture = NewFilledTexture(4, 4, kTexFormatRGBA32, 0);
    // Takes a reference of its own, so the store now has two holders. The Release at the end of
    // the test pairs with it.
    SharedTextureData* held = texture->AcquireSharedTextureData();
    const std::vector<uint8_t> original(held->m_Data.begin(), held->m_Data.end());
    ImageReference view;
    // Asking for write access is what separates the holders: the texture moves to a copy of the
    // store before the view is handed out. The 16 zeroed bytes, one row of four RGBA32 pixels,
    // therefore land in the copy, and the held store keeps its original content.
    ASSERT_TRUE(texture->GetWriteImageReference(&view, 0, 0));
    memset(view.GetImageData(), 0, 16);
    EXPECT_EQ(original, std::vector<uint8_t>(held->m_Data.begin(), held->m_Data.end()));
    EXPECT_NE(held, texture->GetSharedTextureData());
    EXPECT_EQ(0, texture->GetSharedTextureData()->m_Data[0]);
    held->Release();
}

TEST_F(Texture2DTest, RebuildMipMapOfCompressedTextureLogsAndChangesNothing)
{
    Texture2D* texture = NewFilledTexture(16, 16, kTexFormatDXT5);
    // Rebuilding would mean averaging pixels, which packed blocks do not offer. The call has to
    // leave the old levels alone rather than clear them, hence the comparison with this snapshot.
    const std::vector<uint8_t> before = StoreTextureBytes(texture);
    GfxTestLogCapture log;
    texture->RebuildMipMap();
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Rebuilding mipmaps of compressed textures is not supported", log.messages[0].first);
    EXPECT_EQ(before, StoreTextureBytes(texture));

    Texture2D* plain = NewFilledTexture(4, 4, kTexFormatRGBA32);
    plain->RebuildMipMap();
    const std::vector<uint8_t> rebuilt = StoreTextureBytes(plain);
    EXPECT_NE(before.size(), rebuilt.size());
}

TEST_F(Texture2DTest, ExtractWithoutStoreLogs)
{
    // A texture that was never initialized has no store, which is the state both extraction calls
    // have to survive.
    Texture2D* texture = NewTexture();
    Image image(4, 4, kTexFormatRGBA32);
    GfxTestLogCapture log;
    EXPECT_FALSE(texture->ExtractImageImpl(&image, ImageReference::kBlitCopy, false, 0));
    uint8_t blocks[16];
    // This call returns nothing, so the log is the only sign of failure. The two messages differ
    // in wording and arrive in the order of the calls.
    texture->ExtractCompressedImageInternal(blocks, 4, 4, 0);
    ASSERT_EQ(2u, log.messages.size());
    EXPECT_EQ("Texture is not accessible.", log.messages[0].first);
    EXPECT_EQ("Texture data can not be accessed", log.messages[1].first);
}

// ---------------------------------------------------------------------------
// Serialization

TEST_F(Texture2DTest, StreamedAndTypeTreeReadsGiveTheWrittenTexture)
{
    Texture2D* source = NewFilledTexture(8, 4, kTexFormatRGBA32);
    source->SetName("bricks");
    // The values below differ from one another where possible, so that a field read from a
    // neighbour's place would show up in the check.
    source->GetSettings().m_FilterMode = 2;
    source->GetSettings().m_Aniso = 4;
    source->GetSettings().m_MipBias = 0.5f;
    source->SetUsageModeNoDirtyNoApply((TextureUsageMode)3);
    source->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);

    // One check serves all three ways of reading. The literals guard against a source that was
    // changed by writing, while mip count and pixels are compared with the source itself.
    auto check = [&](Texture2D* read) {
        EXPECT_STREQ("bricks", read->GetName());
        EXPECT_EQ(8, read->GetDataWidth());
        EXPECT_EQ(4, read->GetDataHeight());
        EXPECT_EQ(kTexFormatRGBA32, read->GetDataFormat());
        EXPECT_EQ(source->CountMipmaps(), read->CountMipmaps());
        EXPECT_EQ(2, read->GetSettings().m_FilterMode);
        EXPECT_EQ(4, read->GetSettings().m_Aniso);
        EXPECT_EQ(0.5f, read->GetSettings().m_MipBias);
        EXPECT_EQ(3, (int)read->GetUsageMode());
        EXPECT_EQ(kTexColorSpaceSRGB, read->GetStoredColorSpace());
        EXPECT_EQ(StoreTextureBytes(source), StoreTextureBytes(read));
    };

    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    Texture2D* streamed = NewTexture();
    // The returned size must equal the length of the data: a reader that skips or repeats a field
    // could still produce plausible values but would stop at another position.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *streamed));
    check(streamed);

    // Here the stored numbers have the opposite byte order, and the reader is told so by its own
    // template argument. Both sides have to agree, or the name length would already be misread.
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(*source);
    Texture2D* swappedRead = NewTexture();
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, *swappedRead));
    check(swappedRead);

    TypeTree tree;
    GenerateTypeTree(*source, &tree);
    Texture2D* safe = NewTexture();
    // The tree was generated from the same source, so it fits the unswapped bytes written at the
    // start and they can be reused.
    ReadWithTypeTree(tree, bytes, *safe);
    check(safe);
}

TEST_F(Texture2DTest, TypeTreeCarriesTheFieldMetaFlags)
{
    Texture2D* source = NewFilledTexture(4, 4, kTexFormatRGBA32);
    TypeTree tree;
    GenerateTypeTree(*source, &tree);
    // The flags belong to the stored layout, so a changed transfer call shows up here even if the
    // round trip still works.
    struct Case
    {
        const char* name;
        uint32_t flags;
    } cases[] = {{"m_Width", 16},        {"m_Height", 16},        {"m_CompleteImageSize", 16},
                 {"m_MipCount", 16},     {"m_ReadAllowed", 16},   {"m_ImageCount", 16},
                 {"m_TextureFormat", 1}, {"m_TextureDimension", 1}, {"image data", 1},
                 {"m_IsReadable", 0},    {"m_ColorSpace", 0}};
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Texture2D", root.Type());
    for (const Case& c : cases)
    {
        bool found = false;
        // Only direct children of the root are searched, so a nested field with the same name
        // could not satisfy a case by accident.
        for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        {
            if (strcmp(child.Name(), c.name) == 0)
            {
                // The typeless array carries its flags on its element node.
                TypeTreeIterator flagged = child;
                for (TypeTreeIterator part = child.Children(); !part.IsNull(); part = part.Next())
                    if (strcmp(part.Name(), "data") == 0)
                        flagged = part;
                // The mask 0x17 keeps bits 0, 1, 2 and 4. Other flags on the node are ignored, so
                // adding one of those does not break the test.
                EXPECT_EQ(c.flags, flagged.GetNode().m_MetaFlag & 0x17u) << c.name;
                found = true;
            }
        }
        EXPECT_TRUE(found) << c.name;
    }
}

TEST_F(Texture2DTest, BigEndianSixteenBitPixelsAreSwappedOnLoad)
{
    // One format with 16-bit pixels and one made of single bytes: the first has to be swapped on
    // load, the second must come through unchanged.
    for (TextureFormat format : {kTexFormatRGB565, kTexFormatRGBA32})
    {
        Texture2D* source = NewFilledTexture(4, 2, format, 0);
        // Writing swaps the fields but leaves the pixel bytes in the order of the source. The read
        // texture therefore equals the source after one conversion, which is what the expected
        // bytes are built from.
        dynamic_array<uint8_t> swapped = WriteStreamed<true>(*source);
        Texture2D* read = NewTexture();
        ReadStreamed<true>(swapped, *read);
        std::vector<uint8_t> expected = StoreTextureBytes(source);
        const size_t imageBytes = (size_t)source->GetSharedTextureData()->m_ImageSize;
        if (format == kTexFormatRGB565)
            Texture2D::ConvertTextureEndianessRead(format, expected.data(), imageBytes);
        EXPECT_EQ(expected, StoreTextureBytes(read)) << format;
    }
    uint8_t floats[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A length of 7 covers one whole 4-byte value and a rest of 3. The first four bytes are
    // reversed, the incomplete rest and the byte beyond the length stay as they are.
    Texture2D::ConvertTextureEndianessRead(kTexFormatARGBFloat, floats, 7);
    const uint8_t expectedFloats[8] = {4, 3, 2, 1, 5, 6, 7, 8};
    EXPECT_EQ(0, memcmp(expectedFloats, floats, 8));
}

TEST_F(Texture2DTest, UnreadableTextureWithoutInlineDataGetsADescribingStore)
{
    Texture2D* described = NewFilledTexture(16, 16, kTexFormatRGBA32, 0);
    // Being unreadable is what allows the store without pixels below. For readable textures the
    // same lack of data is refused in a later test.
    described->m_IsReadable = false;
    dynamic_array<uint8_t> full = WriteStreamed(*described);
    // The same bytes with empty image data: the count, the 1024 bytes, then the
    // streaming record (offset, size, empty path) close the stream.
    const size_t streamInfoBytes = 12;
    // Counted from the end because the fields in front vary in number: 12 bytes for the record,
    // 1024 for 16x16 pixels of 4 bytes, and 4 for the count itself.
    const size_t countOffset = full.size() - streamInfoBytes - 1024 - 4;
    dynamic_array<uint8_t> empty(kMemTempAlloc);
    empty.assign(full.begin(), full.begin() + countOffset);
    const uint32_t zero = 0;
    empty.insert(empty.end(), (const uint8_t*)&zero, (const uint8_t*)&zero + 4);
    empty.insert(empty.end(), full.end() - streamInfoBytes, full.end());

    Texture2D* read = NewTexture();
    ReadStreamed(empty, *read);
    ASSERT_NE(nullptr, read->GetSharedTextureData());
    // The store knows how large an image would be but holds no bytes, so code that looks at m_Data
    // has to check its size and not just the pointer.
    EXPECT_EQ(1024, read->GetSharedTextureData()->m_ImageSize);
    EXPECT_TRUE(read->GetSharedTextureData()->m_Data.empty());

    Texture2D* builtin = NewTexture();
    ReadStreamed(empty, *builtin, kBuiltinResourceFile);
    // With the flag for built-in resources the same bytes give a full buffer: 1024 bytes plus the
    // spare pixel of 4.
    EXPECT_EQ(1028u, builtin->GetSharedTextureData()->m_Data.size());
}

TEST_F(Texture2DTest, OversizedOrNegativeImageDataIsHandled)
{
    Texture2D* source = NewFilledTexture(4, 4, kTexFormatRGBA32, 0);
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    // m_CompleteImageSize follows the name (4-byte length + 0 chars), width and height.
    const size_t sizeOffset = 4 + 4 + 4;
    // The header now claims 32 bytes while 64 follow. The reader must still step over all 64, or
    // the streaming record behind them would be read from the middle of the pixels.
    int32_t smaller = 32;
    memcpy(bytes.data() + sizeOffset, &smaller, 4);
    {
        GfxTestLogCapture log;
        Texture2D* read = NewTexture();
        EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *read));
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ("Texture image data is larger than the texture", log.messages[0].first);
        std::vector<uint8_t> expected = StoreTextureBytes(source);
        // Only the part that fits the claimed size is kept, so the first 32 bytes are compared and
        // nothing beyond them.
        EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 32, StoreTextureBytes(read).begin()));
    }
    // A negative size must not reach the allocation as a huge unsigned number. The result is a
    // texture without a store, at least one message, and a stream that is still read to its end.
    int32_t negative = -64;
    memcpy(bytes.data() + sizeOffset, &negative, 4);
    {
        GfxTestLogCapture log;
        Texture2D* read = NewTexture();
        EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *read));
        EXPECT_EQ(nullptr, read->GetSharedTextureData());
        EXPECT_FALSE(log.messages.empty());
    }
}

namespace
{
/// The stored form of source (readable, RGBA32, no mip maps) with its image
/// data cut to its first kept bytes and stream as its streaming record: a
/// header asking for source's whole store.
dynamic_array<uint8_t> HeaderWithShortData(Texture2D& source, size_t kept, const StreamingInfo& stream)
{
    // This changes the source and is not undone; the next call overwrites the record. The pixels
    // are left alone, so one source serves all cases.
    source.GetStreamData() = stream;
    const dynamic_array<uint8_t> full = WriteStreamed(source);
    const size_t imageBytes = (size_t)source.GetSharedTextureData()->m_ImageSize;
    // The streaming record: offset, size, the path's length and characters, aligned.
    const size_t streamInfoBytes = 12 + (stream.path.size() + 3) / 4 * 4;
    const size_t countOffset = full.size() - streamInfoBytes - imageBytes - 4;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(full.begin(), full.begin() + countOffset);
    const uint32_t count = (uint32_t)kept;
    bytes.insert(bytes.end(), (const uint8_t*)&count, (const uint8_t*)&count + 4);
    // Skips the old 4-byte count and takes the first kept pixel bytes behind it; the new count has
    // just been written in its place.
    bytes.insert(bytes.end(), full.begin() + countOffset + 4, full.begin() + countOffset + 4 + kept);
    // Zeros fill up to the next multiple of 4, because the streaming record starts aligned. With 5
    // bytes kept, 3 would be added.
    bytes.resize_initialized((bytes.size() + 3) / 4 * 4, 0);
    bytes.insert(bytes.end(), full.end() - streamInfoBytes, full.end());
    return bytes;
}
}

TEST_F(Texture2DTest, AStoreNeitherTheFileNorTheResourceCanFillIsRefusedBeforeItIsMade)
{
    Texture2D* source = NewFilledTexture(512, 512, kTexFormatRGBA32, 0);
    // 512 x 512 x 4 is 1,048,576 bytes. The header keeps asking for this size in all cases, only
    // the supply differs.
    const uint32_t storeBytes = 512 * 512 * 4;
    // A resource file of exactly the store's bytes; tests run side by side in
    // separate processes, so each gets its own.
    const std::string resourcePath =
        testsupport::TemporaryRoot() + "/texture_resource_" + std::to_string((long)getpid()) + ".resS";
    FILE* file = std::fopen(resourcePath.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    const std::vector<uint8_t> zeros(storeBytes, 0);
    std::fwrite(zeros.data(), 1, zeros.size(), file);
    std::fclose(file);
    auto resource = [&](const std::string& path, uint32_t offset, uint32_t size) {
        StreamingInfo info;
        info.path = path;
        info.offset = offset;
        info.size = size;
        return info;
    };
    const struct
    {
        const char* name;
        size_t kept;
        StreamingInfo stream;
        // Tells whether a store is expected. It takes either all pixels in the data itself or a
        // resource whose stated size and actual file length both reach the full size.
        bool stored;
    } cases[] = {
        {"64 bytes of pixels", 64, StreamingInfo(), false},
        {"no pixels and no resource", 0, StreamingInfo(), false},
        {"no pixels, a resource that says it is one byte short", 0, resource(resourcePath, 0, storeBytes - 1), false},
        {"no pixels, a resource file one byte short", 0, resource(resourcePath, 1, storeBytes), false},
        {"no pixels, a missing resource file", 0, resource(resourcePath + ".missing", 0, storeBytes), false},
        {"no pixels, the resource holds them", 0, resource(resourcePath, 0, storeBytes), true},
        {"all pixels", storeBytes, StreamingInfo(), true},
    };
    TypeTree tree;
    GenerateTypeTree(*source, &tree);
    for (const auto& c : cases)
    {
        dynamic_array<uint8_t> bytes = HeaderWithShortData(*source, c.kept, c.stream);
        // Both readers have to reach the same verdict; the check would be of little use if the
        // type tree road still allocated the store.
        for (const bool typeTree : {false, true})
        {
            GfxTestLogCapture log;
            Texture2D* read = NewTexture();
            if (typeTree)
                ReadWithTypeTree(tree, bytes, *read);
            else
                EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *read)) << c.name;
            EXPECT_EQ(512, read->GetDataWidth()) << c.name;
            // The record is stored behind the image data, so a correct size here shows that the
            // reader went on in the right place after refusing the store.
            EXPECT_EQ(c.stream.size, read->GetStreamData().size) << c.name;
            const SharedTextureData* store = read->GetSharedTextureData();
            if (c.stored)
            {
                ASSERT_NE(nullptr, store) << c.name << " " << typeTree;
                EXPECT_LE(storeBytes, store->m_Data.size()) << c.name;
                EXPECT_TRUE(log.messages.empty()) << c.name;
                continue;
            }
            EXPECT_EQ(nullptr, store) << c.name << " " << typeTree;
            // Exactly one message per read: the refusal is reported once and causes no follow-up
            // errors.
            ASSERT_EQ(1u, log.messages.size()) << c.name << " " << typeTree;
            EXPECT_EQ("Texture has invalid size or image data", log.messages[0].first);
        }
    }
    std::remove(resourcePath.c_str());
}

TEST_F(Texture2DTest, StoredNegativeSizesAreNoPowerOfTwo)
{
    Texture2D* source = NewFilledTexture(4, 4, kTexFormatRGBA32, 0);
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    // The width follows the name (4-byte length + 0 chars), the height the width.
    const size_t widthOffset = 4;
    // INT32_MIN has a single bit set, so the usual test n & (n - 1) on its unsigned form gives 0
    // and would take it for a power of two. The sign has to be checked separately.
    for (int32_t width : { -4, (int32_t)INT32_MIN })
    {
        memcpy(bytes.data() + widthOffset, &width, 4);
        memcpy(bytes.data() + widthOffset + 4, &width, 4);
        GfxTestLogCapture log;
        Texture2D* read = NewTexture();
        EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *read)) << width;
        EXPECT_FALSE(read->IsPowerOfTwo()) << width;
        EXPECT_EQ(nullptr, read->GetSharedTextureData()) << width;
    }
}

// The one size rule of 2D textures, cubemaps and volumes: a side is 0 or a
// power of two. Sizes come from scripts and stored files, so any int reaches it.
TEST_F(Texture2DTest, EveryTextureKindTakesZeroOrAPowerOfTwoOnEachSide)
{
    struct Case
    {
        int size;
        bool powerOfTwoOrZero;
    };
    // These sizes are small enough to build real textures with, so they run through the rule and
    // through all three kinds of texture.
    const Case small[] = {
        {0, true}, {1, true}, {2, true}, {3, false}, {4, true}, {6, false}, {8, true}, {12, false}, {16, true},
        {-1, false}, {-2, false}, {-4, false}, {-16, false}, {INT_MIN, false},
    };
    // These only go to the rule itself. They sit around the largest power of two an int can hold
    // and at both ends of its range, where adding or subtracting 1 could overflow.
    const Case large[] = {
        {1 << 30, true}, {(1 << 30) + 1, false}, {(1 << 30) - 1, false}, {INT_MAX, false}, {INT_MIN + 1, false},
    };
    for (const Case& c : small)
        EXPECT_EQ(c.powerOfTwoOrZero, IsPowerOfTwoOrZeroTextureSize(c.size)) << c.size;
    for (const Case& c : large)
        EXPECT_EQ(c.powerOfTwoOrZero, IsPowerOfTwoOrZeroTextureSize(c.size)) << c.size;

    gGraphicsCaps.has3DTexture = true;
    Texture2D* source = NewFilledTexture(4, 4, kTexFormatRGBA32, 0);
    const dynamic_array<uint8_t> stored = WriteStreamed(*source);
    const size_t widthOffset = 4; // after the empty name; the height follows the width
    for (const Case& c : small)
    {
        SCOPED_TRACE(c.size);
        // Messages are collected but not checked, since some sizes are refused with an error; only
        // the results count here.
        GfxTestLogCapture log;
        // A stored 2D texture keeps any size and says whether it is a power of two.
        for (size_t side = 0; side < 2; ++side)
        {
            // Starts from a fresh copy each time, so just one side is changed and the other stays
            // 4. Side 0 patches offset 4, side 1 offset 8.
            dynamic_array<uint8_t> bytes = stored;
            memcpy(bytes.data() + widthOffset + 4 * side, &c.size, 4);
            Texture2D* read = NewTexture();
            ReadStreamed(bytes, *read);
            EXPECT_EQ(c.powerOfTwoOrZero, read->IsPowerOfTwo()) << "side " << side;
        }
        // Cubemaps and volumes refuse other sizes on every side.
        Cubemap* cube = static_cast<Cubemap*>(Track(Object::Produce(89, 0, kMemBaseObject, kCreateObjectDefault)));
        // Both arguments get the tested size because the faces of a cubemap are square; unequal
        // sides would be refused for another reason.
        EXPECT_EQ(c.powerOfTwoOrZero, cube->InitTexture(c.size, c.size, kTexFormatRGBA32, 0));
        for (int side = 0; side < 3; ++side)
        {
            // Only one of the three sides takes the tested size and the others stay at 4, so a
            // side left out of the check would be noticed.
            const int w = side == 0 ? c.size : 4, h = side == 1 ? c.size : 4, d = side == 2 ? c.size : 4;
            Texture3D* volume =
                static_cast<Texture3D*>(Track(Object::Produce(117, 0, kMemBaseObject, kCreateObjectDefault)));
            EXPECT_EQ(c.powerOfTwoOrZero, volume->InitTexture(w, h, d, kTexFormatAlpha8, false)) << "side " << side;
        }
    }
}

TEST_F(Texture2DTest, TextureCacheTexturesKeepTheirStoreUnderThatLabel)
{
    // The label given to the texture decides where its store is accounted. Any other outcome would
    // book cached pixels under the general texture label, which the plain texture below uses.
    Texture2D* texture = NewTexture(kMemTextureCache);
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(kMemTextureCache, texture->GetSharedTextureData()->GetMemLabel());
    Texture2D* plain = NewTexture();
    ASSERT_TRUE(plain->InitTexture(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(kMemTexture, plain->GetSharedTextureData()->GetMemLabel());
}

namespace
{
/// A texture as data of version 1 stores it: m_MipMap (bool) instead of m_MipCount.
struct VersionOneTexture
{
    // Order and types of the members matter less than the order of the calls in Transfer: that one
    // defines both the bytes and the generated tree.
    std::string name;
    int width = 100, height = 60, completeImageSize = 0, format = kTexFormatRGBA32;
    bool mipMap = true, isReadable = true, readAllowed = true;
    int imageCount = 1, dimension = kTexDim2D;
    TextureSettings settings;
    int usageMode = 0, colorSpace = 0;
    StreamingInfo streamData;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as version 1, which tells the texture's reader to look for the old bool
        // and work out a mip count from it.
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(completeImageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Transfer(isReadable, "m_IsReadable");
        transfer.Transfer(readAllowed, "m_ReadAllowed");
        // Three bools take 3 bytes, so one byte of padding follows before the next int.
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(usageMode, "m_LightmapFormat");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        // Writes an image data field of length 0. The version 1 tests are about the header, so no
        // pixels are needed.
        unsigned bytes = 0;
        transfer.TransferTypeless(&bytes, "image data");
        transfer.TransferTypelessData(0, nullptr);
        transfer.TransferResourceImage(kResourceImage2, "m_StreamData", streamData, nullptr, 0);
    }
};
}

TEST_F(Texture2DTest, VersionOneDataTakesItsMipCountFromTheDeviceSize)
{
    VersionOneTexture old;
    // One tree is enough for the loop, since the cases change values and not the layout. The root
    // is named like the real class because the reader is to take this for a stored Texture2D.
    const TypeTree tree = GenerateRootTypeTree(old, "Texture2D");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    struct Case
    {
        int npotSupport;
        bool mipMap;
        int expectedMips, expectedWrap;
    } cases[] = {{0, true, 8, 0}, {2, true, 7, 0}, {1, false, 1, 1}, {1, true, 8, 0}};
    for (const Case& c : cases)
    {
        // Has to be set before reading, because the mip count is worked out during the load.
        gGraphicsCaps.npotSupport = c.npotSupport;
        old.mipMap = c.mipMap;
        bytes = WriteStreamed(old);
        Texture2D* texture = NewTexture();
        ReadWithTypeTree(tree, bytes, *texture);
        EXPECT_EQ(c.expectedMips, texture->CountMipmaps()) << c.npotSupport;
        EXPECT_EQ(c.expectedWrap, texture->GetSettings().m_WrapMode) << c.npotSupport;
        EXPECT_EQ(100, texture->GetDataWidth());
    }
}

TEST_F(Texture2DTest, AStoredDimensionThatIsNoDimensionReadsAs2DWithAnError)
{
    VersionOneTexture stored;
    const TypeTree tree = GenerateRootTypeTree(stored, "Texture2D");
    const struct
    {
        int stored, read;
        // 65538 is 0x10002, so its low 16 bits hold just 2. A check made after narrowing the
        // number would let it pass; it has to look at the full int.
        bool refused;
    } cases[] = {{65538, kTexDim2D, true}, {-1, kTexDim2D, true}, {6, kTexDim2D, true},
                 {kTexDim1D, kTexDim1D, false}, {kTexDim2D, kTexDim2D, false}};
    for (const auto& c : cases)
    {
        stored.dimension = c.stored;
        dynamic_array<uint8_t> bytes = WriteStreamed(stored);
        GfxTestLogCapture log;
        Texture2D* texture = NewTexture();
        ReadWithTypeTree(tree, bytes, *texture);
        EXPECT_EQ(c.read, (int)texture->GetDimension()) << c.stored;
        // Counts only this message, because the empty image data of these textures may lead to
        // others in the same log.
        int errors = 0;
        for (const auto& message : log.messages)
            errors += message.first == "Texture has invalid dimension " + std::to_string(c.stored) + "; it is read as 2D";
        EXPECT_EQ(c.refused ? 1 : 0, errors) << c.stored;
    }
}
