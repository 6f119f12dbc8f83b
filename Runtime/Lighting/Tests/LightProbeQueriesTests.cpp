/*
 * Checks when a renderer is lit by light probes, and that asking for coefficients without a probe
 * asset fails cleanly. The decision combines the renderer's usage setting, its two lightmap
 * indices and two flags for what the scene offers.
 */
#include <gtest/gtest.h>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/LightProbeQueries.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Renderers/BaseRenderer.h"

namespace
{
// The smallest concrete renderer: it fills in the pure overrides with empty results, since the
// queries under test depend on the base class fields set below.
class ProbeQueryRenderer : public BaseRenderer
{
public:
    ProbeQueryRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}
};
} // namespace

TEST(LightProbeQueriesTest, ProbesLightOnlyUnlightmappedRenderersWhoseUsageTheSceneCanServe)
{
    // Usage 1 needs tetrahedra and usage 2 needs probes; 0 and 3 are refused even when the scene
    // has both. A real lightmap index in either field, such as 3 or 0, rules probes out, while
    // 0xFFFF and 0xFFFE do not.
    struct Case
    {
        int usage;
        uint16_t staticIndex, dynamicIndex;
        bool tetrahedra, probes, expected;
    } cases[] = {
        { 1, 0xFFFF, 0xFFFF, true, true, true },
        { 1, 0xFFFF, 0xFFFF, false, true, false },  // positions but no tetrahedra
        { 1, 3, 0xFFFF, true, true, false },        // lightmapped
        { 1, 0xFFFE, 0xFFFE, true, true, true },    // the reserved index is no lightmap
        { 1, 0xFFFF, 0, true, true, false },        // realtime lightmapped
        { 2, 0xFFFF, 0xFFFF, false, true, true },   // a fixed probe needs no tetrahedra
        { 2, 0xFFFF, 0xFFFF, true, false, false },
        { 0, 0xFFFF, 0xFFFF, true, true, false },
        { 3, 0xFFFF, 0xFFFF, true, true, false },
    };
    // One renderer serves the whole table, so each case must set all three fields.
    ProbeQueryRenderer renderer;
    for (const Case& c : cases)
    {
        renderer.m_UseLightProbes = c.usage;
        renderer.m_LightmapIndex = c.staticIndex;
        renderer.m_LightmapIndexDynamic = c.dynamicIndex;
        EXPECT_EQ(c.expected, IsUsingLightProbesForRendering(&renderer, c.tetrahedra, c.probes))
            << "usage " << c.usage << " indices " << c.staticIndex << "/" << c.dynamicIndex << " tetrahedra "
            << c.tetrahedra << " probes " << c.probes;
    }

    SphericalHarmonicsL2 sh;
    sh.SetZero();
    // A nonzero marker: a failed query that cleared its output would turn 0.5 into 0.
    sh.sh[0] = 0.5f;
    renderer.m_UseLightProbes = 1;
    EXPECT_FALSE(GetLightProbeCoefficients(&renderer, AABB(), sh)) << "no probe asset: nothing to read";
    EXPECT_EQ(0.5f, sh.sh[0]) << "the output is left alone";
}
