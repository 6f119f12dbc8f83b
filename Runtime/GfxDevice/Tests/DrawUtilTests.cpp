/*
 * Runs DrawUtil's direct and indirect procedural draws against a device that records null-geometry
 * calls instead of drawing. The fixture installs that device as the current one, so a draw that
 * DrawUtil lets through lands in draws, while a refused one leaves only a logged message. The
 * tests set capability flags, make the call and compare the record and the frame's draw counters.
 * Capabilities and current device are global, so tear-down puts them back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
class ProceduralDevice : public RecordingGfxDevice
{
public:
    struct NullDraw
    {
        GfxPrimitiveType topology;
        int vertices, instances;
        ComputeBufferID buffer;
        uint32_t offset;
    };
    std::vector<NullDraw> draws;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override
    {
        draws.push_back(NullDraw{topology, vertexCount, instanceCount, 0, 0});
    }
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t offset) override
    {
        // The counts live in the buffer, so -1 marks them as unknown and sets an indirect record
        // apart from a direct one.
        draws.push_back(NullDraw{topology, -1, -1, buffer, offset});
    }
};

class DrawUtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        SetGfxDevice(&device);
        device.GetFrameStats().BeginFrameStats();
    }
    void TearDown() override
    {
        // Cleared while the fixture's device still exists, or the global pointer would dangle.
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    std::vector<uint32_t> Leading() const
    {
        const uint32_t* leading = const_cast<ProceduralDevice&>(device).GetFrameStats().GetDrawStats().leading;
        return std::vector<uint32_t>(leading, leading + 5);
    }
    ProceduralDevice device;

private:
    GraphicsCaps m_SavedCaps;
};

TEST_F(DrawUtilTest, ProceduralDrawCountsEveryInstance)
{
    GetGraphicsCaps().hasInstancing = true;
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 3);
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(6, device.draws[0].vertices);
    EXPECT_EQ(3, device.draws[0].instances);
    // 6 vertices times 3 instances gives 18 in the last three counters; the single call adds just
    // 1 to each of the first two.
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 18, 18, 18}), Leading());
}

TEST_F(DrawUtilTest, InstancedProceduralDrawNeedsInstancing)
{
    GetGraphicsCaps().hasInstancing = false;
    GfxTestLogCapture log;
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 3);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0, 0}), Leading());
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Can't do instanced Graphics.DrawProcedural", log.messages[0].first);
    EXPECT_EQ(1, log.messages[0].second);

    // A single instance passes although instancing is still off. The same log stays open, so its
    // unchanged count shows that this draw added no message.
    DrawUtil::DrawProcedural(kPrimitiveLines, 4, 1);
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(kPrimitiveLines, device.draws[0].topology);
    EXPECT_EQ(1u, log.messages.size());
}

TEST_F(DrawUtilTest, IndirectProceduralDrawChecksSupportAndBuffer)
{
    const struct
    {
        bool instancing, compute;
        ComputeBufferID buffer;
        const char* error;
    } cases[] = {{false, true, 5, "Can't do indirect Graphics.DrawProcedural"},
                 {true, false, 5, "Can't do indirect Graphics.DrawProcedural"},
                 {true, true, 0, "Graphics.DrawProcedural with invalid buffer"},
                 {true, true, 5, nullptr}};
    for (const auto& c : cases)
    {
        GetGraphicsCaps().hasInstancing = c.instancing;
        GetGraphicsCaps().hasComputeShaders = c.compute;
        device.draws.clear();
        GfxTestLogCapture log;
        DrawUtil::DrawProceduralIndirect(kPrimitivePoints, c.buffer, 16);
        if (c.error != nullptr)
        {
            EXPECT_TRUE(device.draws.empty()) << c.error;
            ASSERT_EQ(1u, log.messages.size());
            EXPECT_EQ(c.error, log.messages[0].first);
        }
        else
        {
            ASSERT_EQ(1u, device.draws.size());
            EXPECT_EQ(5u, device.draws[0].buffer);
            EXPECT_EQ(16u, device.draws[0].offset);
            EXPECT_TRUE(log.messages.empty());
        }
    }
    // The counters aren't reset between cases as draws is, so this is the total of all four: the
    // refused draws add nothing and the last adds 1 to each.
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 1, 1, 1}), Leading());
}
}
