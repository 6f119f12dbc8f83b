#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/Tests/MetalProgramTestSupport.h"
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"
#include "Runtime/Math/FloatToHalfConverter.h"

namespace
{
// The base fixture makes a new device for each test and starts its first frame, so a test meets a
// ring without blocks of its own and can count offsets from the start of a buffer.
class MetalConstantRingTest : public MetalDeviceTest
{
protected:
    ConstantBuffersMetal& Ring() { return m_Device->GetConstantBuffers(); }

    /// One block of the given bytes for the vertex stage; whether it was placed.
    bool Block(int bytes)
    {
        // The three calls belong together in this order: the first opens a block behind the
        // previous one, the second reserves a stage's part, and only the last decides whether the
        // block stays, moves to the next slot or is refused.
        Ring().BeginAllocConstants();
        Ring().AllocConstantSpace(kShaderVertex, bytes);
        return Ring().EndAllocConstants();
    }

    // Presenting ends in the shell committing the frame's command buffer and starting the next
    // frame, so the ring has already moved on when this returns. Without the wait, the committed
    // frame may still count as in use by the GPU.
    void RunFrame(bool waitForGpu)
    {
        m_Device->BeginFrame();
        m_Device->EndFrame();
        m_Device->PresentFrame();
        if (waitForGpu)
            MetalStandIn::WaitForIdle();
    }

    // The name a ring buffer carries when it was created in the given frame. Comparing it with a
    // buffer's label tells a new buffer from a reused one.
    static std::string LabelOfFrame(uint32_t frame) { return "ConstBuffer_" + std::to_string((int)frame); }
};

TEST_F(MetalConstantRingTest, StagePartsAreLaidOutOneAfterAnotherInAlignedSteps)
{
    // The inputs are the bytes each stage asks for; the rest is what the ring should report, with
    // stage offsets relative to the block's start.
    struct Case
    {
        int vertexBytes, fragmentBytes;
        int vertexOffset, fragmentOffset, blockSize;
    };
    // Each part is rounded up to a multiple of 256. In the first row 100 becomes 256 and 300
    // becomes 512, so the fragment part starts at 256 and the block takes 768. In the last row the
    // empty vertex part takes no space, and both stages share offset 0.
    const Case cases[] = {
        {100, 300, 0, 256, 768},
        {300, 300, 0, 512, 1024},
        {256, 256, 0, 256, 512},
        {1, 1, 0, 256, 512},
        {0, 300, 0, 0, 512},
    };
    for (const Case& c : cases)
    {
        Ring().BeginAllocConstants();
        // Read before any space is reserved, to compare with the start after closing: a block that
        // fits must not be moved.
        const int start = Ring().GetBlockStart();
        Ring().AllocConstantSpace(kShaderVertex, c.vertexBytes);
        Ring().AllocConstantSpace(kShaderFragment, c.fragmentBytes);
        EXPECT_TRUE(Ring().EndAllocConstants());
        EXPECT_EQ(Ring().GetStageOffset(kShaderVertex), c.vertexOffset) << c.vertexBytes << "+" << c.fragmentBytes;
        EXPECT_EQ(Ring().GetStageOffset(kShaderFragment), c.fragmentOffset) << c.vertexBytes << "+" << c.fragmentBytes;
        EXPECT_EQ(Ring().GetBlockSize(), c.blockSize) << c.vertexBytes << "+" << c.fragmentBytes;
        EXPECT_EQ(Ring().GetBlockStart() % 256, 0);
        EXPECT_EQ(Ring().GetBlockStart(), start) << "the block fits where it starts";
    }
}

TEST_F(MetalConstantRingTest, ABlockEndingAtTheBufferEndStaysAndOnePassingItMovesToTheNextSlot)
{
    const int kSize = ConstantBuffersMetal::kBufferSize;
    // Leaves exactly 1024 bytes free, provided this block starts at 0, which the next block's
    // expected start relies on.
    ASSERT_TRUE(Block(kSize - 1024));
    MTLBuffer* first = Ring().GetCurrentBuffer();
    const int firstIndex = Ring().GetCurrentIndex();

    ASSERT_TRUE(Block(1024));
    EXPECT_EQ(Ring().GetBlockStart(), kSize - 1024) << "ends exactly at the end";
    EXPECT_EQ(Ring().GetCurrentBuffer(), first);
    // Writing blocks alone reports no modified range; the flush comes when the ring leaves the
    // buffer or is synced.
    EXPECT_TRUE(first->modifiedRanges.empty());

    // Even one byte needs a 256-byte step, and the buffer is full, so the block has to go to the
    // next of the four slots.
    ASSERT_TRUE(Block(1));
    EXPECT_EQ(Ring().GetBlockStart(), 0);
    EXPECT_EQ(Ring().GetCurrentIndex(), (firstIndex + 1) % 4);
    EXPECT_NE(Ring().GetCurrentBuffer(), first);
    ASSERT_EQ(first->modifiedRanges.size(), 1u) << "the written part was flushed before leaving";
    EXPECT_EQ(first->modifiedRanges[0].location, 0u);
    EXPECT_EQ(first->modifiedRanges[0].length, (NSUInteger)kSize);
}

TEST_F(MetalConstantRingTest, SlotsTheGpuMayStillReadGetNewBuffersAndFinishedOnesAreReused)
{
    // The GPU lags five frames: once every slot was taken in a frame of this
    // test, every slot the ring comes back to is still in use.
    MetalStandIn::SetHeldCompletions(5);
    for (int i = 0; i < 4; ++i)
        RunFrame(false);
    for (int i = 0; i < 8; ++i)
    {
        RunFrame(false);
        // The label holds the number of the frame that created the buffer, so a match with the
        // current frame proves that the slot got a new one.
        EXPECT_EQ(Ring().GetCurrentBuffer()->label, LabelOfFrame(metal::g_FrameCounter.load())) << "frame " << i;
        // The stamp is the frame in which the slot was last taken, which is what tells whether the
        // GPU can be done with it.
        EXPECT_EQ(Ring().GetStamp(Ring().GetCurrentIndex()), (int32_t)metal::g_FrameCounter.load());
    }
    // Lets the held frames finish; otherwise the slots would still look busy in the second half of
    // the test.
    MetalStandIn::SetHeldCompletions(0);
    MetalStandIn::WaitForIdle();

    // Without the lag each slot comes back finished and keeps its buffer.
    for (int i = 0; i < 4; ++i)
        RunFrame(true);
    for (int i = 0; i < 4; ++i)
    {
        // The slot the coming frame should take. Its buffer and label are noted first, so that
        // both can be compared once the ring has arrived there.
        const int next = (Ring().GetCurrentIndex() + 1) % 4;
        MTLBuffer* before = Ring().GetBuffer(next);
        const std::string label = before->label;
        RunFrame(true);
        EXPECT_EQ(Ring().GetCurrentIndex(), next);
        EXPECT_EQ(Ring().GetCurrentBuffer(), before) << "frame " << i;
        EXPECT_EQ(Ring().GetCurrentBuffer()->label, label);
        EXPECT_NE(label, LabelOfFrame(metal::g_FrameCounter.load()));
    }
}

TEST_F(MetalConstantRingTest, TheCopyAfterADrawCarriesTheValuesIntoTheNextBlock)
{
    ASSERT_TRUE(Block(512));
    const int start = Ring().GetBlockStart();
    // This pointer stays usable after the copy below because the ring remains in the same buffer:
    // the new block goes directly behind the old one.
    uint8_t* data = Ring().GetStageData(kShaderVertex);
    ASSERT_NE(data, nullptr);
    // Neighbouring bytes differ, so a copy that is shifted by a few bytes does not compare equal.
    for (int i = 0; i < 512; ++i)
        data[i] = (uint8_t)(i * 7 + 3);
    Ring().CopyPreviousBlockForNewDrawCall();
    EXPECT_EQ(Ring().GetBlockStart(), start + 512);
    EXPECT_EQ(std::memcmp(Ring().GetStageData(kShaderVertex), data, 512), 0);

    // Near the end the copy moves to the next slot's start.
    const int kSize = ConstantBuffersMetal::kBufferSize;
    // A filler that ends 512 bytes before the buffer's end. If the first block began at 0, the
    // copy ends at 1024 and the filler is kSize - 1536 bytes long, so the next block gets exactly
    // the last 512 bytes.
    ASSERT_TRUE(Block(kSize - 512 - (Ring().GetBlockStart() + Ring().GetBlockSize())));
    ASSERT_TRUE(Block(512));
    MTLBuffer* old = Ring().GetCurrentBuffer();
    ASSERT_EQ(Ring().GetBlockStart(), kSize - 512);
    // A new pattern, so that the bytes found in the next slot can't be those of the earlier copy.
    std::memset(Ring().GetStageData(kShaderVertex), 0x5A, 512);
    Ring().CopyPreviousBlockForNewDrawCall();
    EXPECT_NE(Ring().GetCurrentBuffer(), old);
    EXPECT_EQ(Ring().GetBlockStart(), 0);
    const std::vector<uint8_t> expected(512, 0x5A);
    EXPECT_EQ(std::vector<uint8_t>(Ring().GetStageData(kShaderVertex), Ring().GetStageData(kShaderVertex) + 512), expected);
    // Leaving the slot flushes it up to the end of its last block, here the whole buffer.
    ASSERT_FALSE(old->modifiedRanges.empty());
    EXPECT_EQ(old->modifiedRanges.back().length, (NSUInteger)kSize);

    // An empty block copies nothing and stays.
    Ring().BeginAllocConstants();
    // Closing a block without any reserved space succeeds; it is empty, not refused.
    ASSERT_TRUE(Ring().EndAllocConstants());
    const int emptyStart = Ring().GetBlockStart();
    Ring().CopyPreviousBlockForNewDrawCall();
    EXPECT_EQ(Ring().GetBlockStart(), emptyStart);
}

// 300 bytes take 512 and 100 take 256, so the second block ends at 768. The flush is a single
// range from the buffer's start, not one range per block.
TEST_F(MetalConstantRingTest, SyncFlushesUpToTheEndOfTheCurrentBlock)
{
    ASSERT_TRUE(Block(300));
    ASSERT_TRUE(Block(100));
    m_Device->SyncBuffers();
    MTLBuffer* buffer = Ring().GetCurrentBuffer();
    ASSERT_EQ(buffer->modifiedRanges.size(), 1u);
    EXPECT_EQ(buffer->modifiedRanges[0].location, 0u);
    EXPECT_EQ(buffer->modifiedRanges[0].length, 768u);
}

TEST_F(MetalConstantRingTest, BindingUsesIndexZeroAtTheStagesOffset)
{
    Ring().BeginAllocConstants();
    Ring().AllocConstantSpace(kShaderVertex, 64);
    Ring().AllocConstantSpace(kShaderFragment, 64);
    ASSERT_TRUE(Ring().EndAllocConstants());
    const int start = Ring().GetBlockStart();
    // Binding needs an open encoder, and this call provides one for the current render target.
    metal::PrepareRenderTargetIfNeeded();
    ASSERT_NE(metal::g_CurrentEncoder, nullptr);
    // Taken after the encoder exists, so that whatever its setup logged is not counted with the
    // two bind commands.
    const size_t before = CurrentLog().size();
    Ring().BindBuffer(kShaderVertex, metal::g_CurrentEncoder);
    Ring().BindBuffer(kShaderFragment, metal::g_CurrentEncoder);
    const std::vector<std::string> log = CurrentLog();
    ASSERT_EQ(log.size(), before + 2);
    const std::string label = Ring().GetCurrentBuffer()->label;
    // A log entry holds the command, the buffer's label, the byte offset and the bind index. The
    // vertex part's 64 bytes fill one 256-byte step, hence the fragment offset of start + 256.
    EXPECT_EQ(log[before], "setVertexBuffer '" + label + "' " + std::to_string(start) + " 0");
    EXPECT_EQ(log[before + 1], "setFragmentBuffer '" + label + "' " + std::to_string(start + 256) + " 0");
}

// ---------------------------------------------------------------- conversions

std::vector<uint8_t> Written(int type, const std::vector<float>& values)
{
    std::vector<uint8_t> out(64 + 8, 0xEE);
    metal::WriteToCB(out.data(), type, 4, values.data(), (int)values.size());
    return out;
}

// The rule is a comparison with zero, not a conversion to an integer: 1e-30 would truncate to 0
// but must give 1, NaN compares unequal to zero and gives 1, and -0.0 equals zero and gives 0.
TEST(MetalConstantWrites, BoolsAreOneForEveryNonZeroValueNaNIncluded)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        std::vector<float> in;
        std::vector<uint8_t> out;
    } cases[] = {
        {{-1.0f, 0.0f, inf, 1e-30f}, {1, 0, 1, 1}},
        {{0.0f, 2.5f, nan, -0.0f}, {0, 1, 1, 0}},
        {{nan}, {1}},
    };
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> out = Written(kShaderParamBool, c.in);
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.begin() + 4 + (long)c.out.size()), c.out);
        EXPECT_EQ(out[4 + c.out.size()], 0xEE) << "one byte per value";
        EXPECT_EQ(out[3], 0xEE);
    }
}

TEST(MetalConstantWrites, HalvesAreTheEngineConvertersOutput)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Covers the edges of the half range: 65504 is its largest finite value, 65520 lies halfway to
    // the next step, and 1e-8 is below the smallest subnormal.
    const std::vector<float> values = {0.0f, -0.0f, 1.0f, 65504.0f, 65520.0f, 1e-8f,
                                       std::numeric_limits<float>::quiet_NaN(), inf, -inf};
    const std::vector<uint8_t> out = Written(kShaderParamHalf, values);
    for (size_t i = 0; i < values.size(); ++i)
    {
        uint16_t half;
        std::memcpy(&half, out.data() + 4 + 2 * i, 2);
        EXPECT_EQ(half, FloatToHalf(values[i])) << values[i];
    }
    EXPECT_EQ(out[4 + 2 * values.size()], 0xEE);
    // 1.0 is the third value, at byte 4 + 2 * 2 = 8. Its fixed bit pattern keeps the test from
    // depending on the converter alone.
    uint16_t one;
    std::memcpy(&one, out.data() + 8, 2);
    EXPECT_EQ(one, 0x3C00);
}

TEST(MetalConstantWrites, IntegerTypesTruncateTowardZero)
{
    const std::vector<float> values = {-3.7f, 2.9f, 70000.5f, -0.5f};
    const std::vector<uint8_t> shorts = Written(kShaderParamShort, values);
    // 70000.5 is cut to 70000, and only its low 16 bits are kept: 70000 - 65536 = 4464. It is not
    // clamped to the largest short.
    const int16_t expectedShorts[] = {-3, 2, (int16_t)(70000 & 0xFFFF), 0};
    for (int i = 0; i < 4; ++i)
    {
        int16_t s;
        std::memcpy(&s, shorts.data() + 4 + 2 * i, 2);
        EXPECT_EQ(s, expectedShorts[i]) << values[(size_t)i];
    }
    EXPECT_EQ(shorts[12], 0xEE);

    // The type values 5 and 9 have to give the same four-byte integers as the int type.
    for (int type : {(int)kShaderParamInt, 5, 9})
    {
        const std::vector<uint8_t> ints = Written(type, values);
        const int32_t expected[] = {-3, 2, 70000, 0};
        for (int i = 0; i < 4; ++i)
        {
            int32_t v;
            std::memcpy(&v, ints.data() + 4 + 4 * i, 4);
            EXPECT_EQ(v, expected[i]) << "type " << type << " value " << values[(size_t)i];
        }
        EXPECT_EQ(ints[20], 0xEE);
    }

    const std::vector<uint8_t> floats = Written(kShaderParamFloat, {-3.7f, 2.5f});
    float f[2];
    std::memcpy(f, floats.data() + 4, 8);
    EXPECT_EQ(f[0], -3.7f);
    EXPECT_EQ(f[1], 2.5f);
    EXPECT_EQ(floats[12], 0xEE);
}

// ------------------------------------------------- values through the programs

TEST_F(MetalConstantRingTest, ProgramValuesAreWrittenIntoTheirStagesPartByType)
{
    GpuProgramMetal* vertex = metaltest::NewProgram(kMetalVertexProgramType, metaltest::kVertexSource);
    GpuProgramMetal* fragment = metaltest::NewProgram(kMetalFragmentProgramType, metaltest::kFragmentSource);
    ASSERT_TRUE(vertex->IsSupported());
    ASSERT_TRUE(fragment->IsSupported());
    GpuProgramParameters vertexParams, fragmentParams;
    // Each entry gives name, byte offset, type, rows and columns. The matrices are packed without
    // gaps: 16 halves fill bytes 32 to 63, 16 ints 64 to 127 and 16 bools 128 to 143. The last
    // entry would need bytes 190 to 205 of a 192-byte buffer.
    metaltest::FillConstantBuffer(vertexParams, 192,
                                  {{"_Tint", 0, kShaderParamFloat, 1, 3},
                                   {"_Flags", 16, kShaderParamBool, 1, 4},
                                   {"_HalfMatrix", 32, kShaderParamHalf, 4, 4},
                                   {"_IntMatrix", 64, kShaderParamInt, 4, 4},
                                   {"_BoolMatrix", 128, kShaderParamBool, 4, 4},
                                   {"_Outside", 190, kShaderParamFloat, 1, 4}});
    metaltest::FillConstantBuffer(fragmentParams, 16, {{"_Color", 0, kShaderParamFloat, 1, 4}});

    std::vector<float> matrix(16);
    // Runs from -7.5 to 7.5 and never hits zero. Element 7 is -0.5, which must become 0 as an int
    // but 1 as a bool.
    for (int i = 0; i < 16; ++i)
        matrix[(size_t)i] = (float)i - 7.5f;
    // The 99 is a fourth component for a parameter declared with three; it must not reach the
    // buffer.
    const std::vector<uint8_t> vertexValues = metaltest::ValueBuffer(
        vertexParams, {{0, {1.0f, 2.0f, 3.0f, 99.0f}},
                       {16, {0.0f, -2.0f, 0.0f, 5.0f}},
                       {32, matrix},
                       {64, matrix},
                       {128, matrix},
                       {190, {1.0f, 1.0f, 1.0f, 1.0f}}});
    const std::vector<uint8_t> fragmentValues =
        metaltest::ValueBuffer(fragmentParams, {{0, {0.25f, 0.5f, 0.75f, 1.0f}}});

    // All three arrays are indexed by shader type, so a stage's program, parameters and values
    // have to sit at the same position.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, vertex, fragment, nullptr, nullptr, nullptr};
    const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, &vertexParams, &fragmentParams, nullptr, nullptr, nullptr};
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, vertexValues.data(), fragmentValues.data(), nullptr, nullptr, nullptr};
    // Known bytes first, so that what is not written shows.
    std::memset(Ring().GetCurrentBuffer()->contents(), 0xEE, ConstantBuffersMetal::kBufferSize);

    m_Device->SetShadersThreadable(programs, params, buffers);
    EXPECT_EQ(Ring().GetStageOffset(kShaderVertex), 0);
    EXPECT_EQ(Ring().GetStageOffset(kShaderFragment), 256);
    EXPECT_EQ(Ring().GetBlockSize(), 512);
    EXPECT_TRUE(m_Device->IsShaderActive(kShaderVertex));
    EXPECT_TRUE(m_Device->IsShaderActive(kShaderFragment));
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderGeometry));

    const uint8_t* v = Ring().GetStageData(kShaderVertex);
    float tint[4];
    std::memcpy(tint, v, 16);
    EXPECT_EQ(std::vector<float>(tint, tint + 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(v[12], 0xEE) << "three components, not four";
    EXPECT_EQ(std::vector<uint8_t>(v + 16, v + 20), (std::vector<uint8_t>{0, 1, 0, 1}));
    EXPECT_EQ(v[20], 0xEE);
    for (int i = 0; i < 16; ++i)
    {
        uint16_t half;
        std::memcpy(&half, v + 32 + 2 * i, 2);
        EXPECT_EQ(half, FloatToHalf(matrix[(size_t)i]));
        int32_t integer;
        std::memcpy(&integer, v + 64 + 4 * i, 4);
        EXPECT_EQ(integer, (int32_t)matrix[(size_t)i]);
        EXPECT_EQ(v[128 + i], matrix[(size_t)i] != 0.0f ? 1 : 0);
    }
    EXPECT_EQ(v[144], 0xEE) << "a bool matrix is 16 bytes";
    // Byte 190 still lies inside the vertex part, which is rounded up to 256, so the limit that
    // counts is the declared 192 bytes.
    EXPECT_EQ(v[190], 0xEE) << "a parameter past its constant buffer is not written";

    float color[4];
    std::memcpy(color, Ring().GetStageData(kShaderFragment), 16);
    EXPECT_EQ(std::vector<float>(color, color + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));

    // Destroying a program that is in use deactivates its own stage and leaves the other one
    // active.
    m_Device->DestroyGpuProgram(vertex);
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderVertex));
    EXPECT_TRUE(m_Device->IsShaderActive(kShaderFragment));
    m_Device->DestroyGpuProgram(fragment);
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderFragment));
}

TEST_F(MetalConstantRingTest, ABlockLargerThanABufferIsRefusedOncePerProgram)
{
    GpuProgramMetal* vertex = metaltest::NewProgram(kMetalVertexProgramType, metaltest::kVertexSource);
    GpuProgramParameters params;
    // 600000 bytes round up to 2344 steps of 256, the 600064 in the message. The parameter ends at
    // 599016, inside its declared buffer, so the size of the block is the only cause of the
    // refusal.
    metaltest::FillConstantBuffer(params, 600000, {{"_Far", 599000, kShaderParamFloat, 1, 4}});
    const std::vector<uint8_t> values = metaltest::ValueBuffer(params, {{599000, {1.0f, 2.0f, 3.0f, 4.0f}}});
    GpuProgram* programs[kShaderTypeCount] = {nullptr, vertex, nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, &params, nullptr, nullptr, nullptr, nullptr};
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data(), nullptr, nullptr, nullptr, nullptr};

    MTLBuffer* current = Ring().GetCurrentBuffer();
    GfxTestLogCapture log;
    for (int i = 0; i < 3; ++i)
    {
        m_Device->SetShadersThreadable(programs, paramList, buffers);
        EXPECT_TRUE(Ring().IsBlockRefused());
        EXPECT_EQ(Ring().GetBlockSize(), 0);
        EXPECT_EQ(Ring().GetStageData(kShaderVertex), nullptr);
        EXPECT_EQ(Ring().GetCurrentBuffer(), current) << "a refused block takes no ring buffer";
    }
    // Three attempts with the same program leave one message, so a draw repeated every frame does
    // not flood the log.
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].first, "Metal: constant block of 600064 bytes does not fit a constant buffer");
    EXPECT_TRUE(current->modifiedRanges.empty());

    // The next block that fits is placed as usual.
    ASSERT_TRUE(Block(256));
    // The refusal belongs to the one block and is cleared by the next that is placed.
    EXPECT_FALSE(Ring().IsBlockRefused());
    EXPECT_NE(Ring().GetStageData(kShaderVertex), nullptr);
    m_Device->DestroyGpuProgram(vertex);
}
} // namespace
