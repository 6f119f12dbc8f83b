#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Substance/Substance.h"
#include "Platform/Substance/SubstanceDxt.h"
#include "Platform/Substance/SubstanceStandIn.h"
#include "Platform/Substance/Tests/SubstancePackageWriter.h"
#include "Runtime/Core/Logging/Console.h"

using namespace SubstanceFormat;

namespace
{
// What the kit's callbacks saw, reset by every test.
struct KitCallbackLog
{
    int allocations = 0;
    int frees = 0;
    std::vector<size_t> allocationSizes;
    std::vector<unsigned int> completed;
    int outOfMemory = 0;
    std::vector<SubstanceTextureInput_> imageRequests;
    int imageUnlocks = 0;
    std::vector<std::vector<unsigned int>> collisions;
    bool takeResults = true;
    std::map<unsigned int, SubstanceTexture_> taken;
    std::function<void(SubstanceTextureInput_*)> fillImage;
};

KitCallbackLog* gKitLog = nullptr;

void* CountingMalloc(size_t size, size_t alignment)
{
    ++gKitLog->allocations;
    gKitLog->allocationSizes.push_back(size);
    return aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void CountingFree(void* pointer)
{
    ++gKitLog->frees;
    free(pointer);
}

void RecordOutputCompleted(SubstanceHandle_* handle, unsigned int outputIndex, size_t)
{
    gKitLog->completed.push_back(outputIndex);
    if (!gKitLog->takeResults)
        return;
    SubstanceOutputDesc_ description;
    ASSERT_EQ(0u, substanceHandleGetOutputDesc(handle, outputIndex, &description));
    SubstanceTexture_ result;
    ASSERT_EQ(0u, substanceHandleGetOutputs(handle, 2, description.outputId, 1, &result));
    auto previous = gKitLog->taken.find(description.outputId);
    if (previous != gKitLog->taken.end())
        CountingFree(previous->second.buffer);
    gKitLog->taken[description.outputId] = result;
}

void RecordOutOfMemory(SubstanceHandle_*, int)
{
    ++gKitLog->outOfMemory;
}

void RecordImageLock(SubstanceHandle_*, size_t, unsigned int, SubstanceTextureInput_** current, const SubstanceTextureInput_* request)
{
    gKitLog->imageRequests.push_back(*request);
    if (gKitLog->fillImage && *current != nullptr)
        gKitLog->fillImage(*current);
}

void RecordImageUnlock(SubstanceHandle_*, size_t, unsigned int, SubstanceTextureInput_*)
{
    ++gKitLog->imageUnlocks;
}

void RecordCollision(SubstanceLinkerHandle_*, SubstanceLinkerUIDCollisionType type, unsigned int previous, unsigned int renamed)
{
    gKitLog->collisions.push_back({ (unsigned int)type, previous, renamed });
}

struct Rgba
{
    uint8_t r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& stream, const Rgba& c)
{
    return stream << "(" << (int)c.r << ", " << (int)c.g << ", " << (int)c.b << ", " << (int)c.a << ")";
}

Rgba PixelAt(const SubstanceTexture_& texture, uint32_t x, uint32_t y)
{
    if (texture.buffer == nullptr || x >= texture.level0Width || y >= texture.level0Height)
        return Rgba{ 0, 0, 0, 0 };
    const uint8_t* p = (const uint8_t*)texture.buffer + ((size_t)y * texture.level0Width + x) * 4;
    return Rgba{ p[0], p[1], p[2], p[3] };
}

bool EveryPixelIs(const SubstanceTexture_& texture, Rgba expected)
{
    for (uint32_t y = 0; y < texture.level0Height; ++y)
        for (uint32_t x = 0; x < texture.level0Width; ++x)
            if (!(PixelAt(texture, x, y) == expected))
                return false;
    return true;
}

// Lines printed through the console while a capture is installed.
std::vector<std::string>* gCapturedConsole = nullptr;

bool CaptureConsoleLine(LogType, const char* format, va_list args)
{
    char line[512];
    vsnprintf(line, sizeof(line), format, args);
    if (gCapturedConsole != nullptr && std::strncmp(line, "Substance stand-in:", 19) == 0)
        gCapturedConsole->push_back(line);
    return false;
}

// A graph of the given size exponents with one output of the generator.
SubstancePackageWriter& AddSizedGraph(SubstancePackageWriter& writer, const char* name, int x, int y)
{
    return writer.AddGraph(name).AddIntInput(900, "$outputsize", kInputInteger2, x, y);
}

class SubstanceKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gKitLog = &m_Log;
        SubstanceStandIn::ClearCallLog();
        SubstanceStandIn::ClearFailures();
        ASSERT_EQ(0u, substanceContextInitImpl(&m_Context, nullptr, 0x10004, 0));
        ASSERT_EQ(0u, substanceContextSetCallback(m_Context, 5, (void*)&CountingMalloc));
        ASSERT_EQ(0u, substanceContextSetCallback(m_Context, 6, (void*)&CountingFree));
        ASSERT_EQ(0u, substanceContextSetCallback(m_Context, 9, (void*)&RecordImageLock));
        ASSERT_EQ(0u, substanceContextSetCallback(m_Context, 10, (void*)&RecordImageUnlock));
        ASSERT_EQ(0u, substanceContextSetCallback(m_Context, 3, (void*)&RecordOutOfMemory));
        ASSERT_EQ(0u, substanceContextSetCallback(m_Context, 2, (void*)&RecordOutputCompleted));
    }

    void TearDown() override
    {
        for (SubstanceHandle_* handle : m_Handles)
            EXPECT_EQ(0u, substanceHandleRelease(handle));
        for (auto& entry : m_Log.taken)
            CountingFree(entry.second.buffer);
        EXPECT_EQ(0u, substanceContextRelease(m_Context));
        EXPECT_EQ(m_Log.allocations, m_Log.frees);
        EXPECT_EQ(0, SubstanceStandIn::GetHintCount());
        SubstanceStandIn::ClearFailures();
        gKitLog = nullptr;
    }

    // Pushes the package `pushes` times, lets `configure` work on the handle,
    // then (with selectAll) selects every output and links; a copy of the data.
    std::vector<uint8_t> Link(const std::vector<uint8_t>& package, int pushes = 1,
                              const std::function<void(SubstanceLinkerHandle_*)>& configure = nullptr, bool selectAll = true)
    {
        SubstanceLinkerContext_* context = nullptr;
        SubstanceLinkerHandle_* linker = nullptr;
        EXPECT_EQ(0u, substanceLinkerContextInit(&context, 0x10001, 19));
        EXPECT_EQ(0u, substanceLinkerContextSetCallback(context, 4, (void*)&RecordCollision));
        EXPECT_EQ(0u, substanceLinkerHandleInit(&linker, context));
        for (int i = 0; i < pushes; ++i)
            EXPECT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
        if (configure)
            configure(linker);
        if (selectAll)
        {
            EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, 2, 0));
        }
        const void* data = nullptr;
        size_t size = 0;
        std::vector<uint8_t> linked;
        if (substanceLinkerHandleLink(linker, &data, &size) == 0)
            linked.assign((const uint8_t*)data, (const uint8_t*)data + size);
        EXPECT_EQ(0u, substanceLinkerHandleRelease(linker));
        EXPECT_EQ(0u, substanceLinkerContextRelease(context));
        return linked;
    }

    // A handle over linked data that the fixture keeps alive and releases.
    SubstanceHandle_* Open(const std::vector<uint8_t>& linked)
    {
        m_Linked.push_back(linked);
        SubstanceHandle_* handle = nullptr;
        EXPECT_EQ(0u, substanceHandleInit(&handle, m_Context, m_Linked.back().data(), m_Linked.back().size(), 0));
        if (handle != nullptr)
            m_Handles.push_back(handle);
        return handle;
    }

    void Close(SubstanceHandle_* handle)
    {
        m_Handles.erase(std::find(m_Handles.begin(), m_Handles.end(), handle));
        EXPECT_EQ(0u, substanceHandleRelease(handle));
    }

    static uint32_t OutputUID(SubstanceHandle_* handle, unsigned int index)
    {
        SubstanceOutputDesc_ description = {};
        EXPECT_EQ(0u, substanceHandleGetOutputDesc(handle, index, &description));
        return description.outputId;
    }

    static unsigned int InputIndex(SubstanceHandle_* handle, uint32_t uid)
    {
        SubstanceInputDesc_ description;
        for (unsigned int i = 0; substanceHandleGetInputDesc(handle, i, &description) == 0; ++i)
            if (description.inputId == uid)
                return i;
        ADD_FAILURE() << "no input " << uid;
        return 0;
    }

    static void PushFloats(SubstanceHandle_* handle, uint32_t uid, int type, float x, float y = 0, float z = 0, float w = 0)
    {
        const float values[4] = { x, y, z, w };
        EXPECT_EQ(0u, substanceHandlePushSetInput(handle, 0, InputIndex(handle, uid), type, values, 0));
    }

    static void PushInts(SubstanceHandle_* handle, uint32_t uid, int type, int x, int y = 0)
    {
        const int values[4] = { x, y, 0, 0 };
        EXPECT_EQ(0u, substanceHandlePushSetInput(handle, 0, InputIndex(handle, uid), type, values, 0));
    }

    // Queues the outputs, starts and flushes; the results are in m_Log.taken.
    void Generate(SubstanceHandle_* handle, std::vector<unsigned int> uids)
    {
        EXPECT_EQ(0u, substanceHandlePushOutputs(handle, 2, uids.data(), (unsigned int)uids.size(), 0));
        EXPECT_EQ(0u, substanceHandleStart(handle, 0));
        EXPECT_EQ(0u, substanceHandleFlush(handle));
    }

    const SubstanceTexture_& Result(uint32_t uid)
    {
        static const SubstanceTexture_ none = {};
        auto found = m_Log.taken.find(uid);
        if (found == m_Log.taken.end())
        {
            ADD_FAILURE() << "no result for output " << uid;
            return none;
        }
        return found->second;
    }

    std::vector<uint8_t> ResultBytes(uint32_t uid)
    {
        const SubstanceTexture_& texture = Result(uid);
        const uint8_t* begin = (const uint8_t*)texture.buffer;
        return std::vector<uint8_t>(begin, begin + (size_t)texture.level0Width * texture.level0Height * 4);
    }

    KitCallbackLog m_Log;
    SubstanceContext_* m_Context = nullptr;
    std::vector<SubstanceHandle_*> m_Handles;
    std::vector<std::vector<uint8_t>> m_Linked;
};

// A checker of inputs 1-3 (red, white, 4 tiles) with output 10.
SubstancePackageWriter CheckerWriter()
{
    SubstancePackageWriter writer;
    writer.AddGraph("checker")
        .AddFloatInput(1, "colourA", kInputFloat4, 1, 0, 0, 1)
        .AddFloatInput(2, "colourB", kInputFloat4, 1, 1, 1, 1)
        .AddFloatInput(3, "tiling", kInputFloat1, 4)
        .AddOutput(10, "diffuse", kGeneratorChecker, 1, 2, 3);
    return writer;
}

std::vector<uint8_t> CheckerPackage()
{
    return CheckerWriter().Bytes();
}

SubstanceLinkerShuffle_ Shuffle(uint32_t source, const uint32_t channels[4], float levelMin = 0, float levelMax = 1, bool apply = false)
{
    SubstanceLinkerShuffle_ record = {};
    for (int s = 0; s < 4; ++s)
        record.slots[s] = { source, channels[s], s == 0 ? levelMin : 0.0f, s == 0 ? levelMax : 1.0f };
    record.applyLevels = apply ? 1 : 0;
    return record;
}

const uint32_t kIdentityChannels[4] = { 0, 1, 2, 3 };

TEST_F(SubstanceKitTest, SecondPushRenamesEveryUIDAndItsInstanceReadsTheRenamedInputs)
{
    const std::vector<uint8_t> package = CheckerPackage();
    uint32_t created = 0;
    const std::vector<uint8_t> linked = Link(package, 2, [&](SubstanceLinkerHandle_* linker) {
        const SubstanceLinkerShuffle_ record = Shuffle(14, kIdentityChannels);
        EXPECT_EQ(0u, substanceLinkerHandleCreateOutput(linker, &created, 0, 0, 2, &record));
    });
    const std::vector<std::vector<unsigned int>> expected = { { 1, 1, 11 }, { 1, 2, 12 }, { 1, 3, 13 }, { 0, 10, 14 } };
    EXPECT_EQ(expected, m_Log.collisions);
    EXPECT_EQ(15u, created);

    SubstanceHandle_* handle = Open(linked);
    ASSERT_NE(nullptr, handle);
    PushFloats(handle, 11, kInputFloat4, 0, 0, 1, 1);   // the second instance's colour A: blue
    PushFloats(handle, 13, kInputFloat1, 1);            // and its tiling: one tile
    Generate(handle, { 10, 14, 15 });
    EXPECT_TRUE(EveryPixelIs(Result(14), Rgba{ 0, 0, 255, 255 }));
    EXPECT_TRUE(EveryPixelIs(Result(15), Rgba{ 0, 0, 255, 255 }));
    EXPECT_EQ((Rgba{ 255, 0, 0, 255 }), PixelAt(Result(10), 0, 0));
    EXPECT_EQ((Rgba{ 255, 255, 255, 255 }), PixelAt(Result(10), 64, 0));
}

TEST_F(SubstanceKitTest, ConstantInputsAndDeselectedOutputsLeaveTheLinkedDescriptions)
{
    const std::vector<uint8_t> linked = Link(CheckerPackage(), 2, [&](SubstanceLinkerHandle_* linker) {
        const SubstanceLinkerShuffle_ record = Shuffle(10, kIdentityChannels);
        uint32_t created = 0;
        EXPECT_EQ(0u, substanceLinkerHandleCreateOutput(linker, &created, 0, 0, 2, &record));
        const int tiling[4] = { 2, 0, 0, 0 };
        EXPECT_EQ(0u, substanceLinkerConstifyInput(linker, 3, tiling));
        EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, 2, 0));
        EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, 1, 10));
        EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, 1, 14));
    }, false);

    SubstanceFormat::LinkedGraphData read;
    ASSERT_TRUE(SubstanceLinkedReader::Read(linked.data(), linked.size(), read));
    EXPECT_EQ((std::vector<uint32_t>{ 1, 2, 11, 12, 13 }), SubstanceLinkedReader::InputUIDs(read));
    EXPECT_EQ((std::vector<uint32_t>{ 15 }), SubstanceLinkedReader::OutputUIDs(read));

    SubstanceHandle_* handle = Open(linked);
    std::vector<uint32_t> inputs;
    SubstanceInputDesc_ input;
    for (unsigned int i = 0; substanceHandleGetInputDesc(handle, i, &input) == 0; ++i)
        inputs.push_back(input.inputId);
    EXPECT_EQ((std::vector<uint32_t>{ 1, 2, 11, 12, 13 }), inputs);
    EXPECT_EQ(kSubstanceErrorIndexOutOfRange, substanceHandleGetInputDesc(handle, 5, &input));
    SubstanceOutputDesc_ output;
    ASSERT_EQ(0u, substanceHandleGetOutputDesc(handle, 0, &output));
    EXPECT_EQ(15u, output.outputId);
    EXPECT_EQ(kSubstanceErrorIndexOutOfRange, substanceHandleGetOutputDesc(handle, 1, &output));

    // The constant tiling of 2 still drives the deselected source of 15.
    Generate(handle, { 15 });
    EXPECT_EQ((Rgba{ 255, 0, 0, 255 }), PixelAt(Result(15), 0, 0));
    EXPECT_EQ((Rgba{ 255, 255, 255, 255 }), PixelAt(Result(15), 128, 0));
}

TEST_F(SubstanceKitTest, OutputSizesLevelsAndEncodedBytes)
{
    struct Case
    {
        uint32_t format;
        uint32_t mipmaps;
        size_t bytes;
        uint8_t levels;
    };
    const Case cases[] = {
        { 0, 0, 699052, 10 },
        { 1, 0, 87400, 10 },
        { 17, 0, 174800, 10 },
        { 0, 1, 524288, 1 },
        { 0, 3, (512 * 256 + 256 * 128 + 128 * 64) * 4, 3 },
        { 0, 40, 699052, 10 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " mips " << c.mipmaps);
        SubstancePackageWriter writer;
        AddSizedGraph(writer, "noise", 9, 8).AddOutput(20, "height", kGeneratorNoise);
        uint32_t created = 0;
        const std::vector<uint8_t> linked = Link(writer.Bytes(), 1, [&](SubstanceLinkerHandle_* linker) {
            const SubstanceLinkerShuffle_ record = Shuffle(20, kIdentityChannels);
            EXPECT_EQ(0u, substanceLinkerHandleCreateOutput(linker, &created, c.format, c.mipmaps, 2, &record));
            EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, 2, 0));
            EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, 1, 20));
        }, false);
        SubstanceHandle_* handle = Open(linked);
        m_Log.allocationSizes.clear();
        Generate(handle, { created });
        const SubstanceTexture_& result = Result(created);
        EXPECT_EQ(512, result.level0Width);
        EXPECT_EQ(256, result.level0Height);
        EXPECT_EQ(c.format, result.pixelFormat);
        EXPECT_EQ(0, result.channelsOrder);
        EXPECT_EQ(c.levels, result.mipmapCount);
        EXPECT_EQ(std::vector<size_t>{ c.bytes }, m_Log.allocationSizes);
        Close(handle);
    }
}

TEST_F(SubstanceKitTest, BlockEncodingsFollowRowOrderAndRepeatEdgeTexels)
{
    // 32 x 16 with 8 x 4 tiles: every block of level 0 is one colour, and
    // a row of blocks differs from a column.
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "checker", 5, 4)
        .AddFloatInput(1, "a", kInputFloat4, 1, 0, 0, 1)
        .AddFloatInput(2, "b", kInputFloat4, 0, 1, 0, 0.5f)
        .AddIntInput(3, "tiling", kInputInteger1, 4)
        .AddOutput(10, "out", kGeneratorChecker, 1, 2, 3);
    for (uint32_t format : { 1u, 17u })
    {
        SCOPED_TRACE(testing::Message() << "format " << format);
        const bool alpha = format == 17;
        uint32_t created = 0;
        SubstanceHandle_* handle = Open(Link(writer.Bytes(), 1, [&](SubstanceLinkerHandle_* linker) {
            const SubstanceLinkerShuffle_ record = Shuffle(10, kIdentityChannels);
            EXPECT_EQ(0u, substanceLinkerHandleCreateOutput(linker, &created, format, 0, 2, &record));
        }));
        Generate(handle, { 10, created });
        auto uniformBlock = [&](const uint8_t* texel) {
            uint8_t texels[64];
            for (int i = 0; i < 16; ++i)
                std::memcpy(texels + 4 * i, texel, 4);
            std::vector<uint8_t> block(alpha ? 16 : 8);
            SubstanceCompressDxtBlock(block.data(), texels, alpha);
            return block;
        };
        const uint8_t red[4] = { 255, 0, 0, 255 }, green[4] = { 0, 255, 0, 128 };
        const std::vector<uint8_t> blockA = uniformBlock(red), blockB = uniformBlock(green);
        const uint8_t* encoded = (const uint8_t*)Result(created).buffer;
        const size_t blockBytes = blockA.size();
        for (int b = 0; b < 32; ++b)
        {
            const std::vector<uint8_t>& expected = ((b % 8) / 2 + (b / 8)) % 2 == 0 ? blockA : blockB;
            EXPECT_EQ(0, std::memcmp(encoded + b * blockBytes, expected.data(), blockBytes)) << "block " << b;
        }
        // Levels 16 x 8, 8 x 4, 4 x 2, 2 x 1, 1 x 1 follow; the last is its one raw texel repeated.
        ASSERT_EQ(6, Result(created).mipmapCount);
        const uint8_t* rawLast = (const uint8_t*)Result(10).buffer + (32 * 16 + 16 * 8 + 8 * 4 + 4 * 2 + 2 * 1) * 4;
        const std::vector<uint8_t> last = uniformBlock(rawLast);
        EXPECT_EQ(0, std::memcmp(encoded + (32 + 8 + 2 + 1 + 1) * blockBytes, last.data(), blockBytes));
        Close(handle);
    }
}

TEST_F(SubstanceKitTest, GraphOutputsGetTheFullChainOfBoxFilteredLevels)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "checker", 2, 1)
        .AddFloatInput(1, "a", kInputFloat4, 1, 0, 0, 1)
        .AddFloatInput(2, "b", kInputFloat4, 0, 0, 1, 0)
        .AddIntInput(3, "tiling", kInputInteger1, 4)
        .AddOutput(10, "out", kGeneratorChecker, 1, 2, 3);
    SubstanceHandle_* handle = Open(Link(writer.Bytes()));
    Generate(handle, { 10 });
    const SubstanceTexture_& result = Result(10);
    // 4 x 2, then 2 x 1, then 1 x 1.
    ASSERT_EQ(3, result.mipmapCount);
    const uint8_t* level1 = (const uint8_t*)result.buffer + 4 * 2 * 4;
    const uint8_t* level2 = level1 + 2 * 1 * 4;
    // Columns alternate A, B: every 2 x 2 block holds each twice.
    const uint8_t mean[4] = { (255 + 255 + 2) / 4, 0, (255 + 255 + 2) / 4, (255 + 255 + 2) / 4 };
    EXPECT_EQ(0, std::memcmp(level1, mean, 4));
    EXPECT_EQ(0, std::memcmp(level1 + 4, mean, 4));
    const uint8_t last[4] = { (uint8_t)((mean[0] * 4 + 2) / 4), 0, (uint8_t)((mean[2] * 4 + 2) / 4), (uint8_t)((mean[3] * 4 + 2) / 4) };
    EXPECT_EQ(0, std::memcmp(level2, last, 4));
}

TEST_F(SubstanceKitTest, SameInputsGiveIdenticalBytesAndAChangedInputChangesThem)
{
    SubstancePackageWriter writer;
    writer.AddGraph("checker")
        .AddFloatInput(1, "a", kInputFloat4, 0.1f, 0.7f, 0.3f, 1)
        .AddFloatInput(2, "b", kInputFloat4, 0.9f, 0.2f, 0.5f, 1)
        .AddFloatInput(3, "tiling", kInputFloat1, 8)
        .AddFloatInput(4, "$time", kInputFloat1, 0)
        .AddOutput(10, "out", kGeneratorChecker, 1, 2, 3, 4);
    SubstanceHandle_* handle = Open(Link(writer.Bytes()));
    Generate(handle, { 10 });
    const std::vector<uint8_t> first = ResultBytes(10);
    Generate(handle, { 10 });
    EXPECT_EQ(first, ResultBytes(10));
    PushFloats(handle, 4, kInputFloat1, 1.5f);
    Generate(handle, { 10 });
    EXPECT_NE(first, ResultBytes(10));
}

TEST_F(SubstanceKitTest, SolidColourAndItsShuffledInvertedChannels)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "solid", 7, 7)
        .AddFloatInput(1, "colour", kInputFloat4, 0.2f, 0.4f, 0.6f, 1.0f)
        .AddOutput(10, "out", kGeneratorSolid, 1);
    uint32_t created = 0;
    const std::vector<uint8_t> linked = Link(writer.Bytes(), 1, [&](SubstanceLinkerHandle_* linker) {
        SubstanceLinkerShuffle_ record = {};
        record.slots[0] = { 10, 0, 1.0f, 0.0f };
        record.slots[1] = { 10, 0, 0.0f, 1.0f };
        record.slots[2] = { 10, 1, 0.0f, 1.0f };
        record.slots[3] = { 10, 2, 0.0f, 1.0f };
        record.applyLevels = 1;
        EXPECT_EQ(0u, substanceLinkerHandleCreateOutput(linker, &created, 0, 1, 2, &record));
        EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, 2, 0));
    }, false);
    SubstanceHandle_* handle = Open(linked);
    Generate(handle, { 10, created });
    EXPECT_EQ(128, Result(10).level0Width);
    EXPECT_TRUE(EveryPixelIs(Result(10), Rgba{ 51, 102, 153, 255 }));
    EXPECT_TRUE(EveryPixelIs(Result(created), Rgba{ 204, 51, 102, 153 }));
}

TEST_F(SubstanceKitTest, CheckerTilesByTilingAndPhase)
{
    struct Case
    {
        float tiling;
        float phase;
        uint32_t x, y;
        Rgba expected;
    };
    const Rgba red{ 255, 0, 0, 255 }, white{ 255, 255, 255, 255 };
    const Case cases[] = {
        { 4, 0, 0, 0, red }, { 4, 0, 32, 0, white }, { 4, 0, 32, 32, red }, { 4, 0, 127, 127, red },
        { 4, 0, 31, 0, red }, { 4, 0, 0, 96, white },
        { 1, 0, 127, 0, red }, { 1, 0, 0, 127, red }, { 1, 0, 127, 127, red },
        { 4, 1.0f, 0, 0, white }, { 4, -1.0f, 0, 0, white }, { 4, 2.5f, 0, 0, red },
        { 0, 0, 127, 127, red },        // clamped to one tile
        { 1000, 0, 1, 0, red },         // clamped to 256 tiles: two a pixel, so never odd
        { 1000, 0, 3, 0, red },
        { 3.9f, 0, 96, 0, red },        // truncated to 3 tiles (4 would be white)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tiling " << c.tiling << " phase " << c.phase << " at " << c.x << ", " << c.y);
        SubstancePackageWriter writer;
        AddSizedGraph(writer, "checker", 7, 7)
            .AddFloatInput(1, "a", kInputFloat4, 1, 0, 0, 1)
            .AddFloatInput(2, "b", kInputFloat4, 1, 1, 1, 1)
            .AddFloatInput(3, "tiling", kInputFloat1, c.tiling)
            .AddFloatInput(4, "$time", kInputFloat1, c.phase)
            .AddOutput(10, "out", kGeneratorChecker, 1, 2, 3, 4);
        SubstanceHandle_* handle = Open(Link(writer.Bytes()));
        Generate(handle, { 10 });
        EXPECT_EQ(c.expected, PixelAt(Result(10), c.x, c.y));
        Close(handle);
    }
}

TEST_F(SubstanceKitTest, NoiseFollowsItsSeed)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "noise", 7, 7).AddIntInput(1, "$randomseed", kInputInteger1, 7).AddOutput(10, "out", kGeneratorNoise, 1);
    writer.AddGraph("unseeded").AddIntInput(2, "$outputsize", kInputInteger2, 7, 7).AddOutput(11, "out", kGeneratorNoise);
    SubstanceHandle_* handle = Open(Link(writer.Bytes()));
    Generate(handle, { 10, 11 });
    const std::vector<uint8_t> seven = ResultBytes(10);
    const std::vector<uint8_t> unseeded = ResultBytes(11);
    Generate(handle, { 10 });
    EXPECT_EQ(seven, ResultBytes(10));
    PushInts(handle, 1, kInputInteger1, 8);
    Generate(handle, { 10 });
    EXPECT_NE(seven, ResultBytes(10));
    PushInts(handle, 1, kInputInteger1, 0);
    Generate(handle, { 10 });
    EXPECT_EQ(unseeded, ResultBytes(10));
    // Grey, opaque, and the hash of (1, 0) with seed 0.
    const SubstanceTexture_& result = Result(10);
    uint32_t h = 73856093u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    const uint8_t g = (uint8_t)(h >> 24);
    EXPECT_EQ((Rgba{ g, g, g, 255 }), PixelAt(result, 1, 0));
}

TEST_F(SubstanceKitTest, ImageInputsAskTheEngineAndConvertWhatItSupplies)
{
    struct Case
    {
        uint8_t format;
        std::vector<uint8_t> texel;   // one texel, repeated
        Rgba expected;
    };
    const Case cases[] = {
        { 0, { 10, 20, 30, 40 }, { 10, 20, 30, 40 } },
        { 8, { 10, 20, 30 }, { 10, 20, 30, 255 } },
        { 12, { 77 }, { 77, 77, 77, 255 } },
        { 16, { 1, 10, 2, 20, 3, 30, 4, 40 }, { 10, 20, 30, 40 } },
        { 24, { 1, 10, 2, 20, 3, 30 }, { 10, 20, 30, 255 } },
        { 28, { 0xFF, 0x9A }, { 0x9A, 0x9A, 0x9A, 255 } },
        { 3, { 1, 2, 3, 4 }, { 0, 0, 0, 0 } },   // not a format the kit reads
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << (int)c.format);
        SubstancePackageWriter writer;
        AddSizedGraph(writer, "image", 6, 6).AddImageInput(1, "picture", 12).AddOutput(10, "out", kGeneratorImage, 1);
        SubstanceHandle_* handle = Open(Link(writer.Bytes()));
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 16 * 16; ++i)
            pixels.insert(pixels.end(), c.texel.begin(), c.texel.end());
        SubstanceTextureInput_ record = {};
        m_Log.fillImage = [&](SubstanceTextureInput_* current) {
            current->mTexture.buffer = pixels.data();
            current->mTexture.level0Width = 16;
            current->mTexture.level0Height = 16;
            current->mTexture.pixelFormat = c.format;
        };
        m_Log.imageRequests.clear();
        EXPECT_EQ(0u, substanceHandlePushSetInput(handle, 0, 1, kInputImage, &record, 0));
        Generate(handle, { 10 });
        ASSERT_EQ(1u, m_Log.imageRequests.size());
        const SubstanceTextureInput_& request = m_Log.imageRequests[0];
        EXPECT_EQ(64u, request.level0Width);
        EXPECT_EQ(64u, request.level0Height);
        EXPECT_EQ(12, request.pixelFormat);
        EXPECT_EQ(1, request.mipmapCount);
        EXPECT_EQ(nullptr, request.mTexture.buffer);
        EXPECT_TRUE(EveryPixelIs(Result(10), c.expected));
        Close(handle);
    }
    EXPECT_EQ(7, m_Log.imageUnlocks);
}

TEST_F(SubstanceKitTest, ImagesAreSampledNearestAndMissingImagesAreTransparent)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "image", 2, 2).AddImageInput(1, "picture", 12).AddOutput(10, "out", kGeneratorImage, 1);
    SubstanceHandle_* handle = Open(Link(writer.Bytes()));
    Generate(handle, { 10 });
    EXPECT_TRUE(EveryPixelIs(Result(10), Rgba{ 0, 0, 0, 0 }));

    const uint8_t grey[4] = { 0, 50, 100, 150 };  // 2 x 2
    SubstanceTextureInput_ record = {};
    record.mTexture.buffer = (void*)grey;
    record.mTexture.level0Width = 2;
    record.mTexture.level0Height = 2;
    record.mTexture.pixelFormat = 12;
    EXPECT_EQ(0u, substanceHandlePushSetInput(handle, 0, 1, kInputImage, &record, 0));
    Generate(handle, { 10 });
    const SubstanceTexture_& result = Result(10);
    EXPECT_EQ((Rgba{ 0, 0, 0, 255 }), PixelAt(result, 1, 1));
    EXPECT_EQ((Rgba{ 50, 50, 50, 255 }), PixelAt(result, 2, 0));
    EXPECT_EQ((Rgba{ 100, 100, 100, 255 }), PixelAt(result, 0, 3));
    EXPECT_EQ((Rgba{ 150, 150, 150, 255 }), PixelAt(result, 3, 3));
}

TEST_F(SubstanceKitTest, MemoryBudgetCallsOutOfMemoryOncePerStartWhenExceeded)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "solid", 6, 6).AddFloatInput(1, "colour", kInputFloat4, 1, 1, 1, 1).AddOutput(10, "out", kGeneratorSolid, 1);
    SubstanceHandle_* handle = Open(Link(writer.Bytes()));
    SubstanceHardResources_ resources = {};
    std::memset(resources.processorUsage, 9, sizeof(resources.processorUsage));
    resources.processorUsage[3] = 1;
    resources.systemMemoryBudget = 1000;
    ASSERT_EQ(0u, substanceHandleSwitchHard(handle, 0, &resources, 0, 0));
    const unsigned int uid = 10;
    ASSERT_EQ(0u, substanceHandlePushOutputs(handle, 2, &uid, 1, 0));
    EXPECT_EQ(0u, substanceHandleStart(handle, 0));
    EXPECT_EQ(1, m_Log.outOfMemory);
    EXPECT_EQ(0u, substanceHandleStart(handle, 0));
    EXPECT_EQ(2, m_Log.outOfMemory);
    EXPECT_EQ(2u, m_Log.completed.size());

    SubstanceHardResources_ refused = resources;
    refused.processorUsage[5] = 2;
    refused.systemMemoryBudget = 0;
    EXPECT_EQ(kSubstanceErrorBadHardResources, substanceHandleSwitchHard(handle, 0, &refused, 0, 0));
    EXPECT_EQ(0u, substanceHandleStart(handle, 0));
    EXPECT_EQ(3, m_Log.outOfMemory);

    resources.systemMemoryBudget = 16384;
    ASSERT_EQ(0u, substanceHandleSwitchHard(handle, 0, &resources, 0, 0));
    EXPECT_EQ(0u, substanceHandleStart(handle, 0));
    resources.systemMemoryBudget = 0;
    ASSERT_EQ(0u, substanceHandleSwitchHard(handle, 0, &resources, 0, 0));
    EXPECT_EQ(0u, substanceHandleStart(handle, 0));
    EXPECT_EQ(3, m_Log.outOfMemory);
    EXPECT_EQ(0u, substanceHandleFlush(handle));
}

TEST_F(SubstanceKitTest, ResultsAreHandedOverOnceAndTheRestAreFreed)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "solid", 4, 4).AddFloatInput(1, "colour", kInputFloat4, 1, 0, 0, 1)
        .AddOutput(10, "a", kGeneratorSolid, 1).AddOutput(11, "b", kGeneratorSolid, 1);
    SubstanceHandle_* handle = Open(Link(writer.Bytes()));
    m_Log.takeResults = false;
    const unsigned int uids[2] = { 10, 11 };
    ASSERT_EQ(0u, substanceHandlePushOutputs(handle, 2, uids, 2, 0));
    ASSERT_EQ(0u, substanceHandleStart(handle, 0));
    EXPECT_EQ((std::vector<unsigned int>{ 0, 1 }), m_Log.completed);
    SubstanceTexture_ result = {};
    EXPECT_EQ(kSubstanceErrorBadFlags, substanceHandleGetOutputs(handle, 1, 10, 1, &result));
    EXPECT_EQ(kSubstanceErrorBadFlags, substanceHandleGetOutputs(handle, 2, 10, 2, &result));
    EXPECT_EQ(kSubstanceErrorUnknownUID, substanceHandleGetOutputs(handle, 2, 12, 1, &result));
    ASSERT_EQ(0u, substanceHandleGetOutputs(handle, 2, 10, 1, &result));
    EXPECT_EQ(kSubstanceErrorNoResult, substanceHandleGetOutputs(handle, 2, 10, 1, &result));
    EXPECT_EQ(2, m_Log.allocations);
    ASSERT_EQ(0u, substanceHandleFlush(handle));
    EXPECT_EQ(1, m_Log.frees);   // 11, never taken
    SubstanceTexture_ after = {};
    EXPECT_EQ(kSubstanceErrorNoResult, substanceHandleGetOutputs(handle, 2, 11, 1, &after));
    CountingFree(result.buffer);

    // A flushed queue computes nothing; results left at release are freed.
    ASSERT_EQ(0u, substanceHandleStart(handle, 0));
    EXPECT_EQ(2, m_Log.allocations);
    ASSERT_EQ(0u, substanceHandlePushOutputs(handle, 2, uids, 1, 0));
    ASSERT_EQ(0u, substanceHandleStart(handle, 0));
    Close(handle);
    EXPECT_EQ(m_Log.allocations, m_Log.frees);
}

TEST_F(SubstanceKitTest, AFailedAllocationEndsStart)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "solid", 4, 4).AddFloatInput(1, "colour", kInputFloat4, 1, 0, 0, 1).AddOutput(10, "a", kGeneratorSolid, 1);
    SubstanceHandle_* handle = Open(Link(writer.Bytes()));
    ASSERT_EQ(0u, substanceContextSetCallback(m_Context, 5, (void*)+[](size_t, size_t) -> void* { return nullptr; }));
    const unsigned int uid = 10;
    ASSERT_EQ(0u, substanceHandlePushOutputs(handle, 2, &uid, 1, 0));
    EXPECT_EQ(kSubstanceErrorOutOfMemory, substanceHandleStart(handle, 0));
    EXPECT_TRUE(m_Log.completed.empty());
    EXPECT_EQ(0u, substanceHandleFlush(handle));
}

TEST_F(SubstanceKitTest, FailNextFailsOneCallWithoutCallbacks)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "solid", 4, 4).AddFloatInput(1, "colour", kInputFloat4, 1, 0, 0, 1).AddOutput(10, "a", kGeneratorSolid, 1);
    SubstanceHandle_* handle = Open(Link(writer.Bytes()));
    const unsigned int uid = 10;
    ASSERT_EQ(0u, substanceHandlePushOutputs(handle, 2, &uid, 1, 0));
    SubstanceStandIn::ClearCallLog();
    SubstanceStandIn::FailNext("substanceHandleStart", 7);
    EXPECT_EQ(7u, substanceHandleStart(handle, 0));
    EXPECT_EQ(0, m_Log.allocations);
    EXPECT_TRUE(m_Log.completed.empty());
    EXPECT_EQ(0u, substanceHandleStart(handle, 0));
    EXPECT_EQ(1u, m_Log.completed.size());
    EXPECT_EQ(0u, substanceHandleFlush(handle));
    const std::vector<std::string> expected = { "substanceHandleStart(0)", "substanceHandleStart(0)",
                                                "substanceHandleGetOutputDesc(0)", "substanceHandleGetOutputs(2, 10, 1)",
                                                "substanceHandleFlush()" };
    EXPECT_EQ(expected, SubstanceStandIn::CallLog());
}

TEST_F(SubstanceKitTest, HintsAreCountedUntilFlushed)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "solid", 4, 4).AddFloatInput(1, "colour", kInputFloat4, 1, 0, 0, 1).AddOutput(10, "a", kGeneratorSolid, 1);
    SubstanceHandle_* handle = Open(Link(writer.Bytes()));
    EXPECT_EQ(0u, substanceHandlePushSetInput(handle, 0x800, 1, kInputFloat4, nullptr, 0));
    const unsigned int uid = 10;
    EXPECT_EQ(0u, substanceHandlePushOutputs(handle, 0x802, &uid, 1, 0));
    EXPECT_EQ(2, SubstanceStandIn::GetHintCount());
    // Hints queue nothing.
    EXPECT_EQ(0u, substanceHandleStart(handle, 0));
    EXPECT_TRUE(m_Log.completed.empty());
    EXPECT_EQ(0u, substanceHandleFlush(handle));
    EXPECT_EQ(0, SubstanceStandIn::GetHintCount());
    EXPECT_EQ(0u, substanceHandlePushSetInput(handle, 0x800, 0, kInputInteger2, nullptr, 0));
    Close(handle);
    EXPECT_EQ(0, SubstanceStandIn::GetHintCount());
}

TEST_F(SubstanceKitTest, TraceLinePrintedOncePerComputingStartOnlyWhenAsked)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "solid", 2, 2).AddFloatInput(1, "colour", kInputFloat4, 1, 0, 0, 1)
        .AddOutput(10, "a", kGeneratorSolid, 1).AddOutput(11, "b", kGeneratorSolid, 1);
    SubstanceHandle_* handle = Open(Link(writer.Bytes()));
    std::vector<std::string> lines;
    gCapturedConsole = &lines;
    SetLogEntryHandler(CaptureConsoleLine);
    unsetenv("ORVEL_SUBSTANCE_STANDIN_TRACE");
    Generate(handle, { 10 });
    setenv("ORVEL_SUBSTANCE_STANDIN_TRACE", "0", 1);
    Generate(handle, { 10 });
    EXPECT_TRUE(lines.empty());

    setenv("ORVEL_SUBSTANCE_STANDIN_TRACE", "1", 1);
    EXPECT_EQ(0u, substanceHandleStart(handle, 0));   // nothing queued: no line
    std::thread worker([&] {
        pthread_setname_np(pthread_self(), "OrvelSubstanceT");
        Generate(handle, { 10, 11 });
    });
    worker.join();
    unsetenv("ORVEL_SUBSTANCE_STANDIN_TRACE");
    SetLogEntryHandler(nullptr);
    gCapturedConsole = nullptr;
    EXPECT_EQ(std::vector<std::string>{ "Substance stand-in: Start computed 2 output(s) on thread OrvelSubstanceT\n" }, lines);
}

TEST_F(SubstanceKitTest, RefusedPackagesAddNothing)
{
    typedef std::function<void(SubstancePackageWriter&, SubstancePackageWriter::Damage&)> Breaker;
    struct Case
    {
        const char* name;
        Breaker breaker;
    };
    const Case cases[] = {
        { "wrong magic", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.magic = 0x12345678; } },
        { "wrong version", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.version = 2; } },
        { "size field larger", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.sizeFieldDelta = 1; } },
        { "size field smaller", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.sizeFieldDelta = -1; } },
        { "truncated", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.truncateBy = 3; } },
        { "no graphs", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.graphCount = 0; } },
        { "too many graphs", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.graphCount = 257; } },
        { "graph count past the bytes", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.graphCount = 200; } },
        { "input count past the bytes", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.firstInputCount = 200; } },
        { "input count past the limit", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.firstInputCount = 0x7FFFFFFF; } },
        { "no outputs", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.firstOutputCount = 0; } },
        { "name length past the bytes", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.prototypeLength = 250; } },
        { "name length past the limit", [](SubstancePackageWriter&, SubstancePackageWriter::Damage& d) { d.prototypeLength = 256; } },
        { "empty name", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[0].prototype.clear(); } },
        { "input UID 0", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[0].inputs[0].uid = 0; } },
        { "output UID 0", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[0].outputs[0].uid = 0; } },
        { "duplicate UID in a graph", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[0].outputs[0].uid = 1; } },
        { "duplicate UID across graphs", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[1].outputs[0].uid = 10; } },
        { "kit type 6", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[1].inputs[0].type = 6; } },
        { "kit type 7", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[1].inputs[0].type = 7; } },
        { "kit type 11", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[1].inputs[0].type = 11; } },
        { "kit type -1", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[1].inputs[0].type = -1; } },
        { "generator 4", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[0].outputs[0].generator = 4; } },
        { "parameter of another graph", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[1].outputs[0].parameters[0] = 1; } },
        { "parameter naming nothing", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[0].outputs[0].parameters[3] = 99; } },
        { "parameter of the wrong type", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[0].outputs[0].parameters[2] = 1; } },
        { "missing colour", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[0].outputs[0].parameters[1] = 0; } },
        { "image from a colour", [](SubstancePackageWriter& w, SubstancePackageWriter::Damage&) { w.Graphs()[0].outputs[0].generator = kGeneratorImage; } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SubstancePackageWriter writer = CheckerWriter();
        writer.AddGraph("noise").AddIntInput(4, "$randomseed", kInputInteger1, 3).AddOutput(11, "out", kGeneratorNoise, 4);
        SubstancePackageWriter::Damage damage;
        c.breaker(writer, damage);
        const std::vector<uint8_t> bytes = writer.Bytes(damage);

        SubstanceLinkerContext_* context = nullptr;
        SubstanceLinkerHandle_* linker = nullptr;
        ASSERT_EQ(0u, substanceLinkerContextInit(&context, 0x10001, 19));
        ASSERT_EQ(0u, substanceLinkerContextSetCallback(context, 4, (void*)&RecordCollision));
        ASSERT_EQ(0u, substanceLinkerHandleInit(&linker, context));
        EXPECT_EQ(kSubstanceErrorBadPackage, substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size()));
        EXPECT_EQ(kSubstanceErrorNothingSelected, [&] {
            EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, 2, 0));
            const void* data = nullptr;
            size_t size = 0;
            return substanceLinkerHandleLink(linker, &data, &size);
        }());
        // The same package unbroken still keeps its own UIDs.
        const std::vector<uint8_t> good = CheckerPackage();
        m_Log.collisions.clear();
        EXPECT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(linker, good.data(), good.size()));
        EXPECT_TRUE(m_Log.collisions.empty());
        EXPECT_EQ(0u, substanceLinkerHandleRelease(linker));
        EXPECT_EQ(0u, substanceLinkerContextRelease(context));
    }
}

TEST_F(SubstanceKitTest, RefusedLinkedDataMakesNoHandle)
{
    const std::vector<uint8_t> linked = Link(CheckerPackage());
    ASSERT_FALSE(linked.empty());
    LinkedGraphData good;
    ASSERT_TRUE(SubstanceLinkedReader::Read(linked.data(), linked.size(), good));

    typedef std::function<void(LinkedGraphData&)> Breaker;
    const std::pair<const char*, Breaker> edits[] = {
        { "node past the end", [](LinkedGraphData& d) { d.outputs[0].node = 1; } },
        { "graph output with a format", [](LinkedGraphData& d) { d.outputs[0].format = 1; } },
        { "created slot past the nodes", [](LinkedGraphData& d) { d.outputs[0].created = 1; d.outputs[0].slots[2].node = 5; } },
        { "created channel 4", [](LinkedGraphData& d) { d.outputs[0].created = 1; d.outputs[0].slots[1].channel = 4; } },
        { "created format 7", [](LinkedGraphData& d) { d.outputs[0].created = 1; d.outputs[0].format = 7; } },
        { "output kind 2", [](LinkedGraphData& d) { d.outputs[0].created = 2; } },
        { "generator 4", [](LinkedGraphData& d) { d.nodes[0].generator = 4; } },
        { "parameter input past the end", [](LinkedGraphData& d) { d.nodes[0].parameters[0].input = 3; } },
        { "parameter of the wrong type", [](LinkedGraphData& d) { d.nodes[0].parameters[2].input = 0; } },
        { "parameter kind 3", [](LinkedGraphData& d) { d.nodes[0].parameters[1].kind = 3; } },
        { "constant image", [](LinkedGraphData& d) { d.nodes[0].generator = kGeneratorImage; d.nodes[0].parameters[0] = LinkedParameter{ kParameterConstant, 0, kInputImage, {} };
                                 d.nodes[0].parameters[1] = d.nodes[0].parameters[2] = LinkedParameter(); } },
        { "unread parameter set", [](LinkedGraphData& d) { d.nodes[0].generator = kGeneratorSolid; } },
        { "size from a float", [](LinkedGraphData& d) { d.nodes[0].size = d.nodes[0].parameters[2]; } },
        { "input of type 6", [](LinkedGraphData& d) { d.inputs[2].type = 6; } },
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.first);
        LinkedGraphData broken = good;
        edit.second(broken);
        const std::vector<uint8_t> bytes = WriteLinkedData(broken);
        SubstanceHandle_* handle = reinterpret_cast<SubstanceHandle_*>(this);
        EXPECT_EQ(kSubstanceErrorBadLinkedData, substanceHandleInit(&handle, m_Context, bytes.data(), bytes.size(), 0));
        EXPECT_EQ(nullptr, handle);
    }

    struct ByteCase
    {
        const char* name;
        size_t offset;   // a u32 field overwritten
        uint32_t value;
        size_t cut;      // bytes cut from the end
        int sizeDelta;   // given size minus real size
    };
    const ByteCase byteCases[] = {
        { "wrong magic", 0, 0x5042534F, 0, 0 },
        { "wrong version", 4, 0, 0, 0 },
        { "size field", 8, 7, 0, 0 },
        { "input count past the bytes", 12, 1000, 0, 0 },
        { "node count past the limit", 16, 0xFFFFFFFF, 0, 0 },
        { "output count past the bytes", 20, 5, 0, 0 },
        { "identifier length past the bytes", 24 + 24, 0x10000, 0, 0 },
        { "truncated", 0, 0, 5, 0 },
        { "size given smaller", 0, 0, 0, -1 },
        { "size given larger", 0, 0, 0, 1 },
    };
    for (const ByteCase& c : byteCases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = linked;
        if (c.offset != 0 || c.value != 0)
            std::memcpy(&bytes[c.offset], &c.value, 4);
        bytes.resize(bytes.size() - c.cut);
        bytes.resize(bytes.size() + 4, 0);
        SubstanceHandle_* handle = nullptr;
        EXPECT_NE(0u, substanceHandleInit(&handle, m_Context, bytes.data(), bytes.size() - 4 + c.sizeDelta, 0));
        EXPECT_EQ(nullptr, handle);
    }
}

TEST_F(SubstanceKitTest, EveryCallReportsItsError)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "solid", 2, 2).AddFloatInput(1, "colour", kInputFloat4, 1, 0, 0, 1).AddOutput(10, "a", kGeneratorSolid, 1);
    const std::vector<uint8_t> package = writer.Bytes();
    SubstanceHandle_* handle = Open(Link(package));
    const float four[4] = { 1, 1, 1, 1 };
    const unsigned int unknown = 77, known = 10;
    SubstanceInputDesc_ input;
    SubstanceTexture_ result;
    SubstanceContext_* context = nullptr;
    SubstanceLinkerContext_* linkerContext = nullptr;
    SubstanceHardResources_ resources = {};

    EXPECT_EQ(kSubstanceErrorBadVersion, substanceContextInitImpl(&context, nullptr, 0x10003, 0));
    EXPECT_EQ(kSubstanceErrorBadVersion, substanceContextInitImpl(&context, nullptr, 0x10004, 1));
    EXPECT_EQ(nullptr, context);
    EXPECT_EQ(kSubstanceErrorBadVersion, substanceLinkerContextInit(&linkerContext, 0x10002, 19));
    EXPECT_EQ(kSubstanceErrorBadVersion, substanceLinkerContextInit(&linkerContext, 0x10001, 18));
    EXPECT_EQ(nullptr, linkerContext);
    for (unsigned int number : { 0u, 1u, 4u, 7u, 8u, 11u })
        EXPECT_EQ(kSubstanceErrorUnknownCallback, substanceContextSetCallback(m_Context, number, nullptr)) << number;
    EXPECT_EQ(kSubstanceErrorIndexOutOfRange, substanceHandleGetInputDesc(handle, 2, &input));
    EXPECT_EQ(kSubstanceErrorIndexOutOfRange, substanceHandlePushSetInput(handle, 0, 2, kInputFloat4, four, 0));
    EXPECT_EQ(kSubstanceErrorTypeMismatch, substanceHandlePushSetInput(handle, 0, 1, 2u, four, 0));
    EXPECT_EQ(kSubstanceErrorNullArgument, substanceHandlePushSetInput(handle, 0, 1, kInputFloat4, nullptr, 0));
    EXPECT_EQ(kSubstanceErrorBadFlags, substanceHandlePushSetInput(handle, 0x800, 1, kInputFloat4, four, 0));
    EXPECT_EQ(kSubstanceErrorBadFlags, substanceHandlePushSetInput(handle, 0x4, 1, kInputFloat4, four, 0));
    EXPECT_EQ(kSubstanceErrorUnknownUID, substanceHandlePushOutputs(handle, 2, &unknown, 1, 0));
    EXPECT_EQ(kSubstanceErrorBadFlags, substanceHandlePushOutputs(handle, 1, &known, 1, 0));
    const unsigned int mixed[2] = { known, unknown };
    EXPECT_EQ(kSubstanceErrorUnknownUID, substanceHandlePushOutputs(handle, 2, mixed, 2, 0));
    EXPECT_EQ(0u, substanceHandleStart(handle, 0));   // nothing was queued
    EXPECT_TRUE(m_Log.completed.empty());
    EXPECT_EQ(kSubstanceErrorNoResult, substanceHandleGetOutputs(handle, 2, known, 1, &result));
    EXPECT_EQ(kSubstanceErrorNullArgument, substanceHandleSwitchHard(handle, 0, nullptr, 0, 0));
    EXPECT_EQ(kSubstanceErrorBadHardResources, substanceHandleSwitchHard(handle, 0, &resources, 0, 0));

    // Linker refusals.
    SubstanceLinkerHandle_* linker = nullptr;
    ASSERT_EQ(0u, substanceLinkerContextInit(&linkerContext, 0x10001, 19));
    EXPECT_EQ(kSubstanceErrorUnknownCallback, substanceLinkerContextSetCallback(linkerContext, 2, nullptr));
    ASSERT_EQ(0u, substanceLinkerHandleInit(&linker, linkerContext));
    ASSERT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    uint32_t created = 0;
    SubstanceLinkerShuffle_ record = Shuffle(10, kIdentityChannels);
    for (unsigned int format : { 7u, 11u, 2u, 12u, 18u })
        EXPECT_EQ(kSubstanceErrorUnsupportedFormat, substanceLinkerHandleCreateOutput(linker, &created, format, 0, 2, &record)) << format;
    EXPECT_EQ(kSubstanceErrorBadFlags, substanceLinkerHandleCreateOutput(linker, &created, 0, 0, 1, &record));
    record.slots[2].sourceChannel = 4;
    EXPECT_EQ(kSubstanceErrorIndexOutOfRange, substanceLinkerHandleCreateOutput(linker, &created, 0, 0, 2, &record));
    record = Shuffle(1, kIdentityChannels);   // an input, not an output
    EXPECT_EQ(kSubstanceErrorUnknownUID, substanceLinkerHandleCreateOutput(linker, &created, 0, 0, 2, &record));
    const int values[4] = { 1, 2, 3, 4 };
    EXPECT_EQ(kSubstanceErrorUnknownUID, substanceLinkerConstifyInput(linker, 10, values));
    EXPECT_EQ(kSubstanceErrorBadMode, substanceLinkerHandleSelectOutputs(linker, 3, 0));
    EXPECT_EQ(kSubstanceErrorUnknownUID, substanceLinkerHandleSelectOutputs(linker, 1, 1));
    const void* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(kSubstanceErrorNothingSelected, substanceLinkerHandleLink(linker, &data, &size));
    EXPECT_EQ(0u, substanceLinkerHandleRelease(linker));
    EXPECT_EQ(0u, substanceLinkerContextRelease(linkerContext));

    // Null handles and contexts are released safely.
    EXPECT_EQ(0u, substanceHandleRelease(nullptr));
    EXPECT_EQ(0u, substanceLinkerHandleRelease(nullptr));
    EXPECT_EQ(0u, substanceLinkerContextRelease(nullptr));
    EXPECT_EQ(0u, substanceContextRelease(nullptr));
}

TEST_F(SubstanceKitTest, CallLogNamesEveryCallWithItsArguments)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "solid", 2, 2).AddFloatInput(1, "colour", kInputFloat4, 1, 0, 0, 1).AddOutput(10, "a", kGeneratorSolid, 1);
    const std::vector<uint8_t> package = writer.Bytes();
    SubstanceStandIn::ClearCallLog();
    const std::vector<uint8_t> linked = Link(package);
    const std::vector<std::string> expected = {
        "substanceLinkerContextInit(65537, 19)", "substanceLinkerContextSetCallback(4)", "substanceLinkerHandleInit()",
        "substanceLinkerHandlePushAssemblyMemory(" + std::to_string(package.size()) + ")",
        "substanceLinkerHandleSelectOutputs(2, 0)", "substanceLinkerHandleLink()", "substanceLinkerHandleRelease()",
        "substanceLinkerContextRelease()",
    };
    EXPECT_EQ(expected, SubstanceStandIn::CallLog());
    SubstanceStandIn::FailNext("substanceLinkerHandleInit", 42);
    SubstanceLinkerContext_* context = nullptr;
    SubstanceLinkerHandle_* linker = nullptr;
    ASSERT_EQ(0u, substanceLinkerContextInit(&context, 0x10001, 19));
    EXPECT_EQ(42u, substanceLinkerHandleInit(&linker, context));
    EXPECT_EQ(nullptr, linker);
    EXPECT_EQ(0u, substanceLinkerHandleInit(&linker, context));
    EXPECT_EQ(0u, substanceLinkerHandleRelease(linker));
    EXPECT_EQ(0u, substanceLinkerContextRelease(context));
}
} // namespace

namespace
{
TEST_F(SubstanceKitTest, HooksServeAWorkerAndTheMainThreadAtOnce)
{
    SubstancePackageWriter writer;
    AddSizedGraph(writer, "solid", 2, 2).AddFloatInput(1, "colour", kInputFloat4, 1, 0, 0, 1).AddOutput(10, "a", kGeneratorSolid, 1);
    SubstanceHandle_* handle = Open(Link(writer.Bytes()));
    m_Log.takeResults = false;
    SubstanceStandIn::ClearCallLog();
    const int kRounds = 200;
    std::thread worker([&] {
        const unsigned int uid = 10;
        for (int i = 0; i < kRounds; ++i)
        {
            substanceHandlePushSetInput(handle, 0x800, 1, kInputFloat4, nullptr, 0);
            substanceHandlePushOutputs(handle, 2, &uid, 1, 0);
            substanceHandleStart(handle, 0);
            substanceHandleFlush(handle);
        }
    });
    size_t seen = 0;
    for (int i = 0; i < kRounds; ++i)
    {
        seen = std::max(seen, SubstanceStandIn::CallLog().size());
        (void)SubstanceStandIn::GetHintCount();
        SubstanceStandIn::FailNext("substanceLinkerHandleLink", 3);
    }
    worker.join();
    EXPECT_EQ((size_t)kRounds * 4, SubstanceStandIn::CallLog().size());
    EXPECT_LE(seen, (size_t)kRounds * 4);
    EXPECT_EQ(kRounds, m_Log.allocations);
    EXPECT_EQ(0, SubstanceStandIn::GetHintCount());
}
} // namespace
