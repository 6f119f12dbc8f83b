/*
 * Runs DecompressCrunch on small generated crunch data and checks the bytes, size and format it
 * hands back, and what is left allocated or open afterwards. In the first four tests a FakeCrunch
 * on the stack stands in for the unpacking layer and records the unpack calls, while a
 * GuardedLabel supplies the output memory. Both must exist before the call, and their counts are
 * read while they are in scope. The last test creates no FakeCrunch, so its calls reach the
 * ordinary layer, which is expected to reject the same kind of data.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Allocator/DebugAllocator.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/Tests/FakeCrunch.h"

using namespace texturetests;

namespace
{
const char kInfoFailed[] = "Failed getting crunch texture info.";
const char kUnpackFailed[] = "Failed unpacking crunch mip level.";
const char kEndFailed[] = "Failed crunch end.";

/// A memory label of its own, served with guard pages, so that a test sees
/// both overruns and blocks left behind.
class GuardedLabel
{
public:
    // The destructor body runs before m_Allocator is destroyed, so the memory manager drops the
    // label while its allocator still exists.
    GuardedLabel() : m_Allocator("CrunchTests") { m_Label = GetMemoryManager().AddCustomAllocator(&m_Allocator); }
    ~GuardedLabel() { GetMemoryManager().RemoveCustomAllocator(m_Label); }
    MemLabelIdentifier Label() const { return m_Label; }
    int Blocks() const { return m_Allocator.GetNumberOfAllocations(); }

private:
    DebugAllocator m_Allocator;
    MemLabelIdentifier m_Label;
};

// At any one offset the value differs between the levels and faces used here, so data written to
// the wrong place shows up. The cast keeps the low 8 bits; level 3, face 1, byte 15 gives 150 + 20
// + 15 = 185.
uint8_t CrunchPattern(uint32_t level, uint32_t face, uint32_t i)
{
    return (uint8_t)(level * 50 + face * 20 + i);
}
}

TEST(CrunchTests, UnpacksEveryLevelOfEveryImage)
{
    GuardedLabel label;
    FakeCrunch fake;
    const std::vector<uint8_t> data = WriteFakeCrunch(kCrunchFormatDXT5, {64, 16, 16, 16}, 2, false, &CrunchPattern);
    // size goes in as the length of the crunched data and comes back as the length of the output;
    // format changes in the same way from the crunched to the plain value.
    unsigned long size = data.size();
    TextureFormat format = kTexFormatDXT5Crunched;
    uint8_t* out = DecompressCrunch(data.data(), size, format, 4, 8, 8, 2, label.Label());
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(kTexFormatDXT5, format);
    EXPECT_EQ(224ul, size);

    // An 8x8 DXT5 level is 2x2 blocks of 16 bytes, so 64 bytes with a row pitch of 32. The 4x4,
    // 2x2 and 1x1 levels take one block each, which makes the offsets a running sum and one image
    // 64 + 16 + 16 + 16 = 112 bytes.
    const int offsets[4] = {0, 64, 80, 96};
    const uint32_t pitches[4] = {32, 16, 16, 16};
    const uint32_t sizes[4] = {16, 16, 16, 16};
    ASSERT_EQ(4u, fake.calls.size());
    for (uint32_t level = 0; level < 4; ++level)
    {
        const FakeUnpackCall& call = fake.calls[level];
        EXPECT_EQ(level, call.level);
        EXPECT_EQ(pitches[level], call.rowPitch);
        // Each pointer is given the bytes left in its own image.
        EXPECT_EQ(112u - offsets[level], call.destinationSize);
        ASSERT_EQ(2u, call.destinations.size());
        for (uint32_t face = 0; face < 2; ++face)
        {
            EXPECT_EQ(out + face * 112 + offsets[level], call.destinations[face]);
            for (uint32_t i = 0; i < (level == 0 ? 64 : sizes[level]); ++i)
                ASSERT_EQ(CrunchPattern(level, face, i), out[face * 112 + offsets[level] + i]) << level << " " << face << " " << i;
        }
    }
    EXPECT_EQ(0, fake.openContexts);
    free_alloc_internal(out, label.Label());
    EXPECT_EQ(0, label.Blocks());
}

TEST(CrunchTests, TheOutputHoldsOnlyTheLevelsAskedFor)
{
    // Cube faces and arrays are laid out one image after another: each image
    // is as long as the levels asked for, not the whole chain of its size.
    const struct
    {
        int mipCount;
        std::vector<uint32_t> levels;
        // Sum of the levels of one image: with two levels, 64 + 16 = 80, so the second image
        // starts at byte 80.
        unsigned long imageBytes;
    } cases[] = {{1, {64}, 64}, {2, {64, 16}, 80}, {4, {64, 16, 16, 16}, 112}};
    for (const auto& c : cases)
    {
        GuardedLabel label;
        FakeCrunch fake;
        const std::vector<uint8_t> data = WriteFakeCrunch(kCrunchFormatDXT5, c.levels, 2, false, &CrunchPattern);
        unsigned long size = data.size();
        TextureFormat format = kTexFormatDXT5Crunched;
        uint8_t* out = DecompressCrunch(data.data(), size, format, c.mipCount, 8, 8, 2, label.Label());
        ASSERT_NE(nullptr, out) << c.mipCount;
        EXPECT_EQ(2 * c.imageBytes, size) << c.mipCount;
        ASSERT_EQ((size_t)c.mipCount, fake.calls.size());
        EXPECT_EQ(out + c.imageBytes, fake.calls[0].destinations[1]) << c.mipCount;
        EXPECT_EQ(c.imageBytes, fake.calls[0].destinationSize) << c.mipCount;
        EXPECT_EQ(CrunchPattern(0, 1, 0), out[c.imageBytes]) << "the second image starts after the first one's levels";
        free_alloc_internal(out, label.Label());
    }
}

TEST(CrunchTests, DXT1RowPitchCountsEightByteBlocks)
{
    GuardedLabel label;
    FakeCrunch fake;
    const std::vector<uint8_t> data = WriteFakeCrunch(kCrunchFormatDXT1, {16, 8, 8}, 1, false, &CrunchPattern);
    unsigned long size = data.size();
    TextureFormat format = kTexFormatDXT1Crunched;
    // A 5x3 level rounds up to 2x1 blocks of 8 bytes, giving a pitch of 16. The next levels, 2x1
    // and 1x1, still need a whole block each, so the total is 16 + 8 + 8 = 32 and out[31] is the
    // last byte of level 2.
    uint8_t* out = DecompressCrunch(data.data(), size, format, 3, 5, 3, 1, label.Label());
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(kTexFormatDXT1, format);
    EXPECT_EQ(32ul, size);
    ASSERT_EQ(3u, fake.calls.size());
    EXPECT_EQ(16u, fake.calls[0].rowPitch);
    EXPECT_EQ(8u, fake.calls[1].rowPitch);
    EXPECT_EQ(8u, fake.calls[2].rowPitch);
    EXPECT_EQ(CrunchPattern(2, 0, 7), out[31]);
    free_alloc_internal(out, label.Label());
}

TEST(CrunchTests, FailuresLogAndLeaveNothingAllocated)
{
    auto pattern = &CrunchPattern;
    std::vector<uint8_t> badMagic = WriteFakeCrunch(kCrunchFormatDXT5, {16}, 1, false, pattern);
    badMagic[0] ^= 0xFF;
    const struct
    {
        const char* name;
        std::vector<uint8_t> data;
        int mipCount, width, height;
        const char* message;
        // Unpack calls expected in total, counting a failing one that reached the layer. A missing
        // third level is tried and fails, so 3; a 4x4 chain has just three levels, so the fourth
        // is refused without a call, which also gives 3.
        int calls;
    } cases[] = {
        {"unreadable header", badMagic, 1, 4, 4, kInfoFailed, 0},
        // Only DXT data can be unpacked here: other formats are refused before any unpacking.
        {"not DXT", WriteFakeCrunch(kCrunchFormatETC1, {8}, 1, false, pattern), 1, 4, 4, kInfoFailed, 0},
        {"missing level", WriteFakeCrunch(kCrunchFormatDXT5, {16, 16}, 1, false, pattern), 3, 8, 4, kUnpackFailed, 3},
        // More levels than the chain has room for: refused, never written past the buffer.
        {"levels beyond the chain", WriteFakeCrunch(kCrunchFormatDXT5, {16, 16, 16, 16, 16}, 1, false, pattern), 5, 4, 4,
         kUnpackFailed, 3},
        {"end fails", WriteFakeCrunch(kCrunchFormatDXT5, {16}, 1, true, pattern), 1, 4, 4, kEndFailed, 1},
    };
    for (const auto& c : cases)
    {
        GuardedLabel label;
        FakeCrunch fake;
        LogCapture log;
        unsigned long size = c.data.size();
        TextureFormat format = kTexFormatDXT5Crunched;
        EXPECT_EQ(nullptr, DecompressCrunch(c.data.data(), size, format, c.mipCount, c.width, c.height, 1, label.Label()))
            << c.name;
        EXPECT_EQ(1, log.Count(c.message)) << c.name;
        EXPECT_TRUE(log.AllModesAre(1)) << c.name;
        EXPECT_EQ(c.calls, (int)fake.calls.size()) << c.name;
        EXPECT_EQ(0, fake.openContexts) << c.name;
        EXPECT_EQ(0, label.Blocks()) << c.name;
        // Comparing pointers is enough, since message is set from these same arrays. When the
        // header is refused, the format must stay as it was passed in.
        if (c.message == kInfoFailed)
        {
            EXPECT_EQ(kTexFormatDXT5Crunched, format) << c.name;
        }
    }
}

TEST(CrunchTests, ProductionLayerReportsCrunchedDataAsUnsupported)
{
    const std::vector<uint8_t> data = WriteFakeCrunch(kCrunchFormatDXT5, {16}, 1, false, &CrunchPattern);
    // A complete file and a single zero byte must end the same way. The format passed in is DXT1
    // although the data was written as DXT5, so a change would show.
    for (const std::vector<uint8_t>& bytes : {data, std::vector<uint8_t>(1, 0)})
    {
        LogCapture log;
        unsigned long size = bytes.size();
        TextureFormat format = kTexFormatDXT1Crunched;
        EXPECT_EQ(nullptr, DecompressCrunch(bytes.data(), size, format, 1, 4, 4, 1, kMemTexture));
        EXPECT_EQ(1, log.Count(kInfoFailed));
        EXPECT_EQ(kTexFormatDXT1Crunched, format);
    }
    LogCapture log;
    unsigned long size = 0;
    TextureFormat format = kTexFormatDXT5Crunched;
    EXPECT_EQ(nullptr, DecompressCrunch(nullptr, size, format, 1, 4, 4, 1, kMemTexture));
    EXPECT_EQ(1, log.Count(kInfoFailed));

    // The layer itself: a context starts, its header cannot be read, and it ends once.
    CrunchUnpackContext context = CrunchUnpackBegin(data.data(), (uint32_t)data.size());
    ASSERT_NE(nullptr, context);
    CrunchTextureInfo info = {};
    info.m_StructSize = 40;
    EXPECT_FALSE(CrunchGetTextureInfo(context, &info));
    void* destination = nullptr;
    EXPECT_FALSE(CrunchUnpackLevel(context, &destination, 16, 16, 0));
    // Ending succeeds even though both earlier queries failed. A null context is refused, and null
    // data yields no context even with a length of 10.
    EXPECT_TRUE(CrunchUnpackEnd(context));
    EXPECT_FALSE(CrunchUnpackEnd(nullptr));
    EXPECT_EQ(nullptr, CrunchUnpackBegin(nullptr, 10));
}
