/*
 * Checks how lights that reach an object are split into one main light, additive lights,
 * per-vertex lights and ambient spherical harmonics (SH). A Scene builds the light records, a
 * culled list with hand-written ranking keys and a node at the origin, then Find runs the ranking
 * and hands back the block it wrote. The tests compare record indices, cross-fade factors and SH
 * sums with values worked out by hand. The last tests cover blocks appended to a shared buffer,
 * the SH attenuation of a point light and heap use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Renderers/BaseRenderer.h"

namespace
{
/// A renderer on layer 0 and nothing else.
class LayerRenderer : public BaseRenderer
{
public:
    LayerRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}
};

// Input for one light. The key goes into the culled list unchanged, so it must already include the
// bias of the render mode: an important light with a plain key of 5 is written as 1005.
struct LightSetup
{
    LightType type;
    LightRenderMode mode;
    float key;
    bool cookie;
    // 0 marks a light that is not baked, and both helpers below set it.
    int lightmapState;
    bool offscreen;
};

LightSetup Point(float key, LightRenderMode mode = kLightRenderModeAuto)
{
    return LightSetup{kLightPoint, mode, key, false, 0, false};
}

LightSetup Directional(float key, bool cookie = false)
{
    return LightSetup{kLightDirectional, kLightRenderModeAuto, key, cookie, 0, false};
}

/// Active lights made from setups (record i from setup i, each owning a reference to its
/// own light data) and the culled list of the entries listed.
struct Scene
{
    // Blocks hold pointers into active.lights and node points at renderer, so a Scene must stay
    // where it was built and its light list must not grow once a block has been read.
    ActiveLights active;
    std::vector<CulledLight> culled;
    LayerRenderer renderer;
    VisibleNode node;

    // hasMainLight makes record 0 the camera's main light, whatever its type. The culled list
    // keeps the order of the setups and is not sorted here, so a test has to write them with
    // descending keys.
    Scene(const std::vector<LightSetup>& setups, bool hasMainLight = false)
    {
        active.hasMainLight = hasMainLight;
        for (size_t i = 0; i < setups.size(); ++i)
        {
            const LightSetup& setup = setups[i];
            SharedLightData* data = ORVEL_NEW(SharedLightData, kMemVertexData)();
            data->m_Type = setup.type;
            data->m_Range = 10.0f;
            data->m_LinearFinalColor = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
            // Light i sits at (i + 1, 2, 0), so point lights reach the origin from different
            // directions and at different strengths. An SH sum with the wrong light in it
            // therefore does not match. With eight lights the farthest is at squared distance 68,
            // still inside the squared range of 100.
            data->m_WorldMatrix.SetTranslate(Vector3f((float)i + 1.0f, 2.0f, 0.0f));
            ActiveLight record = {};
            record.lightData = data;
            record.lightType = setup.type;
            record.renderMode = setup.mode;
            record.hasCookie = setup.cookie;
            record.lightmapState = setup.lightmapState;
            record.isOffscreen = setup.offscreen;
            record.cullingMask = 0xFFFFFFFFu;
            record.visibilityFade = 1.0f;
            active.lights.push_back(record);
            culled.push_back(CulledLight{(uint32_t)i, setup.key});
        }
        node = VisibleNode();
        node.renderer = &renderer;
        // A box of zero size at the origin keeps the object's extents out of the SH attenuation,
        // which then depends on the light's distance alone.
        node.transformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        node.transformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    }

    /// Drops the culled entry of light index.
    void Unlist(uint32_t index)
    {
        for (size_t i = 0; i < culled.size(); ++i)
        {
            if (culled[i].lightIndex == index)
            {
                culled.erase(culled.begin() + (long)i);
                return;
            }
        }
    }

    // Ranks the whole culled list for the node. The returned reference points into buffer, which
    // the next Find on the same Scene clears, so finish reading one block before asking for
    // another.
    const ForwardLightsBlock& Find(uint8_t flags, int pixelLightCount)
    {
        FindForwardLightsParams params;
        params.flags = flags;
        params.pixelLightCount = pixelLightCount;
        params.ambientSH.SetZero();
        // A nonzero ambient term shows whether the block took over the ambient SH or started from
        // zero. Expected has to start from the same value.
        params.ambientSH.sh[0] = 0.125f;
        // Blocks are appended, so the buffer must be empty for the new block to start at offset 0.
        buffer.clear();
        FindForwardLightsForObject(buffer, culled.data(), (uint32_t)culled.size(), active, node, params);
        return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data());
    }

    /// The indices of the block's additive, then vertex lights.
    std::vector<int> Indices(const ForwardLightsBlock& block, bool vertex) const
    {
        std::vector<int> out;
        const ActiveLight* const* lights = vertex ? block.GetVertexLights() : block.GetLights();
        const int count = vertex ? block.vertexLightCount : block.addLightCount;
        // The block stores pointers to records, and the distance from the start of active.lights
        // turns each back into the index of its setup.
        for (int k = 0; k < count; ++k)
            out.push_back((int)(lights[k] - active.lights.data()));
        return out;
    }

    /// The ambient SH with the lights of indices added to it with weights.
    SphericalHarmonicsL2 Expected(const std::vector<std::pair<int, float>>& added)
    {
        ForwardLightsBlock block;
        block.sh.SetZero();
        block.sh.sh[0] = 0.125f;
        for (const auto& light : added)
            AddLightToSH(node, *active.lights[light.first].lightData, block, light.second);
        return block.sh;
    }

    dynamic_array<unsigned char> buffer;
};

// 27 values are nine coefficients for each of three colour channels.
void ExpectSH(const SphericalHarmonicsL2& expected, const SphericalHarmonicsL2& actual)
{
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(expected.sh[i], actual.sh[i], 1e-6f) << i;
}

const uint8_t kLightmapped = FindForwardLightsParams::kLightmapped;
const uint8_t kVertexLit = FindForwardLightsParams::kVertexLit;
}

TEST(ForwardLightsRanking, NoLightsGiveAmbientOnly)
{
    Scene scene({});
    const ForwardLightsBlock& block = scene.Find(0, 4);
    ExpectSH(scene.Expected({}), block.sh);
    EXPECT_EQ(nullptr, block.mainLight);
    EXPECT_EQ(0, block.addLightCount);
    EXPECT_EQ(0, block.vertexLightCount);
    EXPECT_EQ(1.0f, block.lastAddLightFade);
    EXPECT_EQ(1.0f, block.lastVertexLightFade);
    // With no lights the block takes up its own size and no light pointers follow.
    EXPECT_EQ(sizeof(ForwardLightsBlock), scene.buffer.size());
}

TEST(ForwardLightsRanking, ImportantLightsAreAdditiveAndTheRestGoPerVertexThenToSH)
{
    // The important light uses up the single pixel light. Of the five automatic lights the next
    // four go per vertex, and light 5 is left for SH at full weight.
    Scene scene({Point(1005, kLightRenderModeImportant), Point(5), Point(4), Point(3), Point(2), Point(1)});
    const ForwardLightsBlock& one = scene.Find(0, 1);
    EXPECT_EQ(std::vector<int>{0}, scene.Indices(one, false));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), scene.Indices(one, true));
    EXPECT_EQ(1.0f, one.lastAddLightFade) << "an important light notes no boundary";
    ExpectSH(scene.Expected({{5, 1.0f}}), one.sh);

    Scene seven({Point(1005, kLightRenderModeImportant), Point(6), Point(5), Point(4), Point(3), Point(2), Point(1)});
    // A pixel light count of 0 does not push out the important light. The six automatic lights
    // fill the four vertex places, and lights 5 and 6 go to SH.
    const ForwardLightsBlock& zero = seven.Find(0, 0);
    EXPECT_EQ(std::vector<int>{0}, seven.Indices(zero, false));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), seven.Indices(zero, true));
    ExpectSH(seven.Expected({{5, 1.0f}, {6, 1.0f}}), zero.sh);
}

TEST(ForwardLightsRanking, MainLightRules)
{
    // A directional light with a cookie is never the main light: it is additive.
    Scene cookie({Directional(10, true), Point(5)});
    const ForwardLightsBlock& a = cookie.Find(0, 1);
    EXPECT_EQ(nullptr, a.mainLight);
    EXPECT_EQ(std::vector<int>{0}, cookie.Indices(a, false));

    // The camera's main light (record 0) is not ranked again for an object that is not lightmapped.
    Scene main({Directional(20), Point(5)}, true);
    // With the main light set apart, the point light gets the one pixel place, so nothing is left
    // to light per vertex.
    const ForwardLightsBlock& b = main.Find(0, 1);
    EXPECT_EQ(&main.active.lights[0], b.mainLight);
    EXPECT_EQ(std::vector<int>{1}, main.Indices(b, false));
    EXPECT_TRUE(main.Indices(b, true).empty());

    // Without a camera main light the first eligible directional light becomes it.
    Scene first({Point(30), Directional(20), Directional(10)});
    // The point light has the highest key but cannot be the main light, so record 1 is taken. The
    // second directional light is then ranked like the others and becomes additive.
    const ForwardLightsBlock& c = first.Find(0, 4);
    EXPECT_EQ(&first.active.lights[1], c.mainLight);
    EXPECT_EQ((std::vector<int>{0, 2}), first.Indices(c, false));
}

TEST(ForwardLightsRanking, CrossFadesAtThePixelAndVertexBoundaries)
{
    Scene scene({Point(5), Point(4), Point(2)});
    const ForwardLightsBlock& block = scene.Find(0, 2);
    EXPECT_EQ((std::vector<int>{0, 1}), scene.Indices(block, false));
    // The fade is the boundary key's lead over the next key, divided by the lead of the key before
    // the boundary plus 0.001. For keys 5, 4 and 2 that is (4 - 2) / (5 - 2 + 0.001), about 0.666.
    EXPECT_NEAR(2.0f / 3.001f, block.lastAddLightFade, 1e-6f);
    EXPECT_EQ((std::vector<int>{1, 2}), scene.Indices(block, true)) << "the boundary light also lights per vertex";
    EXPECT_EQ(1.0f, block.lastVertexLightFade);

    Scene wide({Point(1100, kLightRenderModeImportant), Point(50), Point(20)});
    const ForwardLightsBlock& noFade = wide.Find(0, 2);
    EXPECT_EQ(1.0f, noFade.lastAddLightFade) << "keys 1080 apart do not fade";
    EXPECT_EQ(std::vector<int>{2}, wide.Indices(noFade, true));

    // A directional boundary light goes into SH with the rest of the weight.
    Scene sun({Directional(30), Point(5), Directional(4), Point(2)}, true);
    // Taking the sun off the list leaves keys 5, 4 and 2 as in the first scene, but with a
    // directional light at the boundary. Record 0 remains the camera's main light, so light 2 is
    // not promoted in its place.
    sun.Unlist(0);
    const ForwardLightsBlock& shared = sun.Find(0, 2);
    const float t = 2.0f / 3.001f;
    EXPECT_NEAR(t, shared.lastAddLightFade, 1e-6f);
    EXPECT_EQ((std::vector<int>{1, 2}), sun.Indices(shared, false));
    EXPECT_EQ(std::vector<int>{3}, sun.Indices(shared, true));
    // The directional boundary light keeps weight t as an additive light, about 0.666, and the
    // other 0.334 goes to SH, so its total stays 1.
    ExpectSH(sun.Expected({{2, 1.0f - t}}), shared.sh);
}

TEST(ForwardLightsRanking, BoundaryLightInsertedBeforeFourVertexLightsDropsTheLast)
{
    Scene scene({Point(10), Point(9.5f), Point(9), Point(8.5f), Point(8), Point(7.9f), Point(7)});
    // Ranking first gives lights 0 and 1 as additive, 2 to 5 per vertex and 6 to SH. Light 1 fades
    // at the pixel boundary, so it is also put in front of the vertex lights. That pushes light 5
    // out of the four places, and the SH check below shows that it is not added there either.
    const ForwardLightsBlock& block = scene.Find(0, 2);
    EXPECT_EQ((std::vector<int>{0, 1}), scene.Indices(block, false));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), scene.Indices(block, true));
    // The vertex boundary moved from entry 5 to entry 4.
    const float expected = (8.0f - 7.9f) / ((8.5f - 7.9f) + 0.001f);
    // The value is 0.1 / 0.601, about 0.166. Subtracting the close keys 8 and 7.9 loses float
    // digits, hence a wider tolerance than for the pixel fade.
    EXPECT_NEAR(expected, block.lastVertexLightFade, 1e-5f);
    // The fifth per-vertex light went to SH during ranking.
    ExpectSH(scene.Expected({{6, 1.0f}}), block.sh);
}

TEST(ForwardLightsRanking, VertexLitModeTakesUpToEightInOrderWithZeroSH)
{
    Scene scene({Point(6), Point(5), Directional(4), Point(3), Point(2), Point(1)}, true);
    // The pixel light count of 1 and the camera's main light have no effect in this mode: all six
    // lights, the directional one included, are listed per vertex in key order.
    const ForwardLightsBlock& block = scene.Find(kVertexLit, 1);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), scene.Indices(block, true));
    EXPECT_EQ(0, block.addLightCount);
    EXPECT_EQ(nullptr, block.mainLight);
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    // Find passes an ambient term of 0.125, so a zero result proves that the ambient SH is left
    // out in this mode.
    ExpectSH(zero, block.sh);
}

TEST(ForwardLightsRanking, LightmappedObjectsTakeUnbakedLightsOnlyAsAdditive)
{
    // Record 0 is the camera's main light; every light is not baked (lightmap state 0).
    Scene scene({Directional(20), Directional(10), Point(5), Point(4)}, true);
    const ForwardLightsBlock& block = scene.Find(kLightmapped, 2);
    EXPECT_EQ(&scene.active.lights[0], block.mainLight);
    // Two pixel places go to records 0 and 1. The point lights 2 and 3 are then dropped
    // altogether: the checks below find them neither per vertex nor in SH.
    EXPECT_EQ((std::vector<int>{0, 1}), scene.Indices(block, false)) << "ranked again and additive";
    EXPECT_TRUE(scene.Indices(block, true).empty());
    ExpectSH(scene.Expected({}), block.sh); // nothing goes to SH
}

TEST(ForwardLightsRanking, OffscreenLightsAreLeftOutOnlyForNodesFlaggedWithThem)
{
    Scene scene({Point(5), Point(4), Point(3)});
    // The light's own mark is not enough: it stays set for both calls, and only the node's flag
    // decides whether light 1 is skipped. Four pixel places leave room for all three lights, so a
    // missing index can only come from that filter.
    scene.active.lights[1].isOffscreen = true;
    scene.node.hasOffscreenLights = true;
    const ForwardLightsBlock& flagged = scene.Find(0, 4);
    EXPECT_EQ((std::vector<int>{0, 2}), scene.Indices(flagged, false));
    scene.node.hasOffscreenLights = false;
    const ForwardLightsBlock& kept = scene.Find(0, 4);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), scene.Indices(kept, false));
}

TEST(ForwardLightsRanking, BlocksAppendOneAfterAnother)
{
    Scene scene({Point(5), Point(4), Point(3)});
    FindForwardLightsParams params;
    params.flags = 0;
    params.pixelLightCount = 1;
    params.ambientSH.SetZero();
    dynamic_array<unsigned char> buffer;
    // Offsets are kept instead of pointers because an append may move the buffer's memory.
    std::vector<size_t> offsets;
    for (int i = 0; i < 20; ++i)
    {
        offsets.push_back(buffer.size());
        // The list length runs through 0, 1, 2 and 3, so blocks of different sizes follow one
        // another and a wrong block size would spoil the reading of later ones.
        FindForwardLightsForObject(buffer, scene.culled.data(), (uint32_t)(i % 4), scene.active, scene.node, params);
    }
    for (int i = 0; i < 20; ++i)
    {
        const ForwardLightsBlock& block = *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offsets[i]);
        // One light may be additive and the rest go per vertex: a list of three gives 1 and 2. The
        // boundary light is not listed a second time here, unlike in the fade tests with two pixel
        // lights.
        EXPECT_EQ(std::min(i % 4, 1), block.addLightCount) << i;
        EXPECT_EQ(std::max(i % 4 - 1, 0), block.vertexLightCount) << i;
    }

    dynamic_array<unsigned char> vertex;
    // Ten entries name the same light. Repeats are not merged, so the list is cut at eight.
    std::vector<CulledLight> many(10, CulledLight{2, 1.0f});
    FindVertexLightsForObject(vertex, many.data(), 10, scene.active, scene.node);
    ASSERT_EQ(sizeof(int32_t) + 8 * sizeof(void*), vertex.size());
    int32_t count = 0;
    // The pointers follow the 4-byte count without padding and so may be misaligned for direct
    // access, which is why the values are copied out with memcpy.
    std::memcpy(&count, vertex.data(), sizeof(count));
    EXPECT_EQ(8, count);
    const ActiveLight* light = nullptr;
    std::memcpy(&light, vertex.data() + sizeof(int32_t) + 7 * sizeof(void*), sizeof(light));
    EXPECT_EQ(&scene.active.lights[2], light);
}

TEST(ForwardLightsRanking, AddLightToSHAttenuatesLocalLights)
{
    Scene scene({Point(1)});
    SharedLightData& light = *scene.active.lights[0].lightData;
    light.m_WorldMatrix.SetTranslate(Vector3f(0, 2, 0));
    const ColorRGBAf color = light.m_LinearFinalColor;
    const struct
    {
        Vector3f center;
        Vector3f localExtents;
        Vector3f direction;
        // The attenuation is 1 / (1 + 25 / range² × distance²). A light 2 away with range 10 gives
        // 1 / (1 + 0.25 × 4) = 0.5. A light exactly at the centre has no direction and must give a
        // zero vector at full strength, not NaN.
        float scale;
    } cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.5f},
        {Vector3f(0, 2, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f},
        // Extents of length 20 beyond the range 10: attenuation × 100 / 400.
        {Vector3f(0, 0, 0), Vector3f(0, 20, 0), Vector3f(0, 1, 0), 1.0f / (1.0f + 0.25f * 400.0f) * 0.25f},
    };
    for (const auto& c : cases)
    {
        // The world box supplies the centre alone: its extents are the same in all cases, and the
        // expected scale follows from the local extents.
        scene.node.transformInfo.worldAABB = AABB(c.center, Vector3f(1, 1, 1));
        scene.node.transformInfo.localAABB = AABB(Vector3f(0, 0, 0), c.localExtents);
        ForwardLightsBlock block;
        block.sh.SetZero();
        AddLightToSH(scene.node, light, block, 1.0f);
        SphericalHarmonicsL2 expected;
        expected.SetZero();
        expected.AddDirectionalLight(c.direction,
                                     ColorRGBAf(color.r * c.scale, color.g * c.scale, color.b * c.scale, color.a * c.scale));
        ExpectSH(expected, block.sh);
    }
}

TEST(ForwardLightsRanking, NoHeapAllocationPerObjectWithoutOffscreenLights)
{
    Scene scene({Point(8), Point(7), Directional(6), Point(5), Point(4), Point(3), Point(2), Point(1)});
    FindForwardLightsParams params;
    params.flags = 0;
    params.pixelLightCount = 2;
    params.ambientSH.SetZero();
    dynamic_array<unsigned char> buffer;
    // Reserved before the counter is read, so that growth of the output buffer is not counted as
    // an allocation by the ranking. The 100 blocks have to fit, which leaves about 655 bytes for
    // each.
    buffer.reserve(64 * 1024);
    const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
    for (int i = 0; i < 100; ++i)
        FindForwardLightsForObject(buffer, scene.culled.data(), (uint32_t)scene.culled.size(), scene.active,
                                   scene.node, params);
    EXPECT_EQ(before, MemoryManager::GetThreadAllocationRequestCount());

    scene.active.lights[3].isOffscreen = true;
    scene.node.hasOffscreenLights = true;
    FindForwardLightsForObject(buffer, scene.culled.data(), (uint32_t)scene.culled.size(), scene.active, scene.node,
                               params);
    EXPECT_LT(before, MemoryManager::GetThreadAllocationRequestCount()) << "the on-screen copy is temporary memory";
}
