/*
 * Drives the batch renderer, and the caches that write shader values through it, with renderers
 * that log their draws instead of issuing them. The log shows when pending instances are flushed:
 * "M2" is one multi-draw of two, "R3" a single draw of renderer 3. The cache tests queue draws
 * first and then change a value, so an "M" entry proves that the flush came with the write. Values
 * are read back from the batch's property sheet or from the recording device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Renderers/BaseRenderer.h"

// The batch renderer and its caches on the recording device.

namespace
{
/// A renderer that logs its single draws ("R<id>") and multi-draws ("M<count>").
class LoggingRenderer : public BaseRenderer
{
public:
    // The log is held by reference and shared by the renderers of a test, so it gives the order of
    // draws across all of them.
    LoggingRenderer(std::vector<std::string>& log, int id, bool batching = true)
        : BaseRenderer(kRendererMesh), m_Log(log), m_Id(id), m_Batching(batching)
    {
    }
    void Render(int, const ChannelAssigns&) override { m_Log.push_back("R" + std::to_string(m_Id)); }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns&) override
    {
        m_Log.push_back("M" + std::to_string(data.count));
    }
    bool AllowsBatching() const override { return m_Batching; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}

private:
    std::vector<std::string>& m_Log;
    int m_Id;
    bool m_Batching;
};

class BatchRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeBuiltinShaderParamNames();
        Lumora::CommonPropertyNames::StaticInitialize();
        SetGfxDevice(&device);
        // The first two sets both bind a position but differ in the normal, so they can each batch
        // but not together. The third has no position and cannot batch.
        withPosition.Bind(kShaderChannelVertex, kVertexCompVertex);
        withPosition.Bind(kShaderChannelNormal, kVertexCompNormal);
        otherWithPosition.Bind(kShaderChannelVertex, kVertexCompVertex);
        withoutPosition.Bind(kShaderChannelNormal, kVertexCompNormal);
    }
    void TearDown() override { SetGfxDevice(nullptr); }

    Vector4f SheetVector(const ShaderPropertySheet& sheet, const char* name)
    {
        const int offset = sheet.FindPropertyOffset(Lumora::FastPropertyName(name).index, ShaderPropertySheet::kVector);
        // A missing property fails the test without stopping it, so the -9 vector stands in for
        // the value and no offset of -1 is ever dereferenced.
        EXPECT_NE(-1, offset) << name;
        return offset == -1 ? Vector4f(-9, -9, -9, -9) : *sheet.GetVectorAt(offset);
    }

    RecordingGfxDevice device;
    ChannelAssigns withPosition, otherWithPosition, withoutPosition;
    RenderLoopStats stats;
    TransformInfo transform;
    std::vector<std::string> log;
};
}

TEST_F(BatchRendererTest, EqualChannelsAndKeyBatchOtherChannelsFlushFirst)
{
    LoggingRenderer a(log, 1), b(log, 2), c(log, 3);
    BatchRenderer batch(stats);
    // This is the default room; the next test passes a capacity of its own.
    EXPECT_EQ(128u, batch.m_BatchInstances.capacity());
    batch.Add(a, transform, 0, &withPosition);
    batch.Add(b, transform, 0, &withPosition);
    EXPECT_TRUE(log.empty()) << "two draws are pending";
    // The channels differ from the pending pair, so a and b go out as "M2" and c starts a new
    // batch, which the explicit flush draws as "R3".
    batch.Add(c, transform, 0, &otherWithPosition);
    EXPECT_EQ((std::vector<std::string>{ "M2" }), log) << "other channels flush the two first";
    batch.Flush();
    EXPECT_EQ((std::vector<std::string>{ "M2", "R3" }), log) << "a batch of one goes through the single draw";
    batch.Flush();
    EXPECT_EQ(2u, log.size()) << "nothing pending";
}

TEST_F(BatchRendererTest, MadeForItsDrawCountCollectsThemWithoutGrowing)
{
    // The shadow casters and the forward loop make their batch renderer for the
    // draws they will add: all of them fit in the first array, and what is
    // drawn is the same multi-draw as with the default room.
    struct Case
    {
        size_t capacity;
        int draws;
        size_t expectedCapacity;
    };
    // A capacity of 0 must still take a draw, and 4 for 9 draws must grow. The other cases fit
    // exactly, so their array may neither move nor grow.
    const Case cases[] = { { 0, 1, 1 }, { 1, 1, 1 }, { 300, 300, 300 }, { 5000, 5000, 5000 }, { 4, 9, 9 } };
    for (const Case& c : cases)
    {
        log.clear();
        // The renderers are held by pointer so that their addresses stay put while the vector
        // grows, and they are declared before the batch so that they outlive it.
        std::vector<std::unique_ptr<LoggingRenderer>> renderers;
        for (int i = 0; i < c.draws; ++i)
            renderers.emplace_back(new LoggingRenderer(log, i));
        BatchRenderer batch(stats, c.capacity);
        const BatchedInstance* const first = batch.m_BatchInstances.data();
        for (const std::unique_ptr<LoggingRenderer>& renderer : renderers)
            batch.Add(*renderer, transform, 0, &withPosition);
        EXPECT_GE(batch.m_BatchInstances.capacity(), c.expectedCapacity) << c.capacity << " for " << c.draws;
        if (c.capacity >= (size_t)c.draws)
        {
            EXPECT_EQ(c.expectedCapacity, batch.m_BatchInstances.capacity()) << c.capacity;
            EXPECT_EQ(first, batch.m_BatchInstances.data()) << "the array was made once, for " << c.draws;
        }
        EXPECT_TRUE(log.empty()) << c.draws << " draws are pending";
        batch.Flush();
        // A batch of one takes the single draw and logs the id of the first renderer, 0; 300 draws
        // log "M300".
        const std::string expected = c.draws == 1 ? "R0" : "M" + std::to_string(c.draws);
        EXPECT_EQ((std::vector<std::string>{ expected }), log) << c.capacity << " for " << c.draws;
    }
}

TEST_F(BatchRendererTest, WithoutPositionChannelOrBatchingNothingIsCollected)
{
    LoggingRenderer a(log, 1), b(log, 2), lone(log, 3, false);
    BatchRenderer batch(stats);
    batch.Add(a, transform, 0, &withPosition);
    // Without a position the draw cannot join a batch. The pending one is flushed first to keep
    // the order, giving "R1" before "R2".
    batch.Add(b, transform, 0, &withoutPosition);
    EXPECT_EQ((std::vector<std::string>{ "R1", "R2" }), log) << "flushes the pending draw, then draws at once";
    // Here the channels would allow batching, but the renderer itself refuses it, so it is drawn
    // at once and nothing stays pending.
    batch.Add(lone, transform, 0, &withPosition);
    EXPECT_EQ("R3", log.back());
    EXPECT_TRUE(batch.m_BatchInstances.empty());

    // A different key (renderer type) never shares a batch.
    LoggingRenderer d(log, 4), e(log, 5);
    // The renderer type is part of the batch key, so equal channels are not enough: d and e become
    // two batches of one and log "R4" and "R5".
    e.m_RendererType = kRendererSprite;
    log.clear();
    batch.Add(d, transform, 0, &withPosition);
    batch.Add(e, transform, 0, &withPosition);
    batch.Flush();
    EXPECT_EQ((std::vector<std::string>{ "R4", "R5" }), log);

    // Render single leaves the pending batch alone.
    log.clear();
    batch.Add(a, transform, 0, &withPosition);
    batch.Add(b, transform, 0, &withPosition);
    // The single draw overtakes the two queued before it: "R4" is logged while a and b still wait,
    // and the flush then gives "M2".
    batch.RenderSingle(d, transform, 0, &withPosition);
    EXPECT_EQ((std::vector<std::string>{ "R4" }), log);
    batch.Flush();
    EXPECT_EQ("M2", log.back());
}

TEST_F(BatchRendererTest, BuiltinWritesDrawPendingInstancesFirst)
{
    LoggingRenderer a(log, 1), b(log, 2);
    BatchRenderer batch(stats);
    RenderLoopStats cacheStats;
    SHConstantCache shCache(batch, cacheStats);
    batch.Add(a, transform, 0, &withPosition);
    batch.Add(b, transform, 0, &withPosition);
    SphericalHarmonicsL2 sh;
    std::memset(sh.sh, 0, sizeof(sh.sh));
    // The cache starts out with zero coefficients, so applying zeros is no change and the two
    // draws stay pending.
    shCache.Apply(sh);
    EXPECT_TRUE(log.empty()) << "unchanged coefficients write nothing";
    sh.sh[0] = 0.5f;
    // The pending draws belong to the old coefficients, so they must go out before the new ones
    // reach the sheet. With the other coefficients at zero, 0.5 arrives unchanged in w.
    shCache.Apply(sh);
    EXPECT_EQ((std::vector<std::string>{ "M2" }), log);
    EXPECT_EQ(0.5f, SheetVector(batch, "orvel_SHAr").w);
}

TEST_F(BatchRendererTest, ZeroSHGivesOnlyTheConstantOne)
{
    BatchRenderer batch(stats);
    SphericalHarmonicsL2 sh;
    std::memset(sh.sh, 0, sizeof(sh.sh));
    SetSHConstants(batch, sh);
    const Vector4f c = SheetVector(batch, "orvel_SHC");
    // The w of 1 is a constant and does not come from the coefficients, which are all zero here.
    EXPECT_EQ(Vector4f(0, 0, 0, 1), c);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), SheetVector(batch, "orvel_SHBg"));
}

TEST_F(BatchRendererTest, LODFadeKeywordsAndDeviceFade)
{
    const int percentage = keywords::Create("LOD_FADE_PERCENTAGE");
    const int crossFade = keywords::Create("LOD_FADE_CROSSFADE");
    struct Case
    {
        // The sign picks the keyword and the magnitude is what the device gets: -0.5 enables
        // percentage and stores 0.5, while 0.5 enables cross-fade.
        float fade;
        bool percentage, crossFade;
    } cases[] = { { -0.5f, true, false }, { 0.5f, false, true }, { 0.0f, false, false } };
    // One context serves all cases, so each call must also switch off the keyword of the case
    // before; the final fade of 0 has to leave both off.
    ShaderPassContext context;
    for (const Case& c : cases)
    {
        SetupLODFade(device, context, c.fade);
        EXPECT_EQ(c.percentage, context.keywords.IsEnabled(percentage)) << c.fade;
        EXPECT_EQ(c.crossFade, context.keywords.IsEnabled(crossFade)) << c.fade;
        int slot = -1;
        ASSERT_TRUE(IsVectorBuiltinParam("orvel_LODFade", &slot));
        EXPECT_EQ(c.fade < 0 ? -c.fade : c.fade, device.GetBuiltinParamValues().GetVectorParam(slot).x);
    }
}

TEST_F(BatchRendererTest, LightmapVectorsWrittenOncePerChange)
{
    LoggingRenderer plain(log, 1), mapped(log, 2), noStatic(log, 3);
    mapped.m_LightmapIndex = 2;
    mapped.m_LightmapTilingOffset = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
    noStatic.m_LightmapIndex = 65534;
    BatchRenderer batch(stats);
    LightmapSTCache cache(batch, stats);
    EXPECT_TRUE(cache.m_IsIdentity);
    batch.Add(plain, transform, 0, &withPosition);
    // Queuing the same renderer twice is enough for a batch of two, whose "M2" later marks the
    // moment of the first write.
    batch.Add(plain, transform, 0, &withPosition);
    cache.Apply(plain, 0);
    cache.Apply(noStatic, 0);
    EXPECT_TRUE(log.empty()) << "65534 counts as unlightmapped: no write, no flush";
    // Index 1 makes even the lightmapped renderer count as identity; the same renderer with index
    // 0 then causes the write and the flush.
    cache.Apply(mapped, 1);
    EXPECT_TRUE(cache.m_IsIdentity) << "a non-zero static batch index counts as unlightmapped";
    cache.Apply(mapped, 0);
    EXPECT_FALSE(cache.m_IsIdentity);
    EXPECT_EQ((std::vector<std::string>{ "M2" }), log);
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.25f, 0.0f), SheetVector(batch, "orvel_LightmapST"));
    // Going back to an unlightmapped renderer must restore the identity state, or later draws
    // would keep the tiling of the mapped one.
    cache.Apply(plain, 0);
    EXPECT_TRUE(cache.m_IsIdentity);
}

TEST_F(BatchRendererTest, ReflectionsBoxMinimumOfTheSecondProbeHasWOne)
{
    BatchRenderer batch(stats);
    ReflectionSample sample; // all zero
    // The box runs from center minus extents to center plus extents, so 2 and 1 give x from 1 to
    // 3. The blend of 0.25 travels in the w of the first minimum.
    sample.probe[0].boxCenter[0] = 2.0f;
    sample.probe[0].boxExtents[0] = 1.0f;
    sample.blend = 0.25f;
    SetReflections(batch, sample);
    EXPECT_EQ(Vector4f(1, 0, 0, 0.25f), SheetVector(batch, "orvel_SpecCube0_BoxMin"));
    EXPECT_EQ(Vector4f(3, 0, 0, 1), SheetVector(batch, "orvel_SpecCube0_BoxMax"));
    // The second probe is all zero, so this 1 is a constant and not the blend, unlike the w of the
    // first probe's minimum.
    EXPECT_EQ(1.0f, SheetVector(batch, "orvel_SpecCube1_BoxMin").w);
}
