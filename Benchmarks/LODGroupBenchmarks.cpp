// The LOD group manager per camera: CalculateLODMasks over 100,000 entries
// (no fades) against a hand-written loop that only compares distances; and the
// per-renderer fade of 100,000 visible nodes against the same pass with fades
// off. Ratios matter, not absolute times.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/RenderRecords/CullingTypes.h"

namespace
{
// Group indices start at 1 in this code, so arrays indexed by group hold kEntries + 1 elements and
// slot 0 is left unused.
const int kEntries = 100000;

struct ManyEntries
{
    LODGroupManager manager;
    std::vector<uint8_t> masks;
    std::vector<float> fades;
    CullingParameters parameters;

    // One LODGroup component with three levels is registered kEntries times at different
    // positions, so the entries differ only in reference point. They form a grid 300 wide on x and
    // z: i = 301 lands at (1, 0, 1), and the last row is z = 333.
    ManyEntries() : masks(kEntries + 1, 0), fades(kEntries + 1, 0.0f)
    {
        EnsureObjectModelForBenchmarks();
        Orvel::GameObject& go = CreateGameObject("G", "Transform", "LODGroup", nullptr);
        LODGroup* group = static_cast<LODGroup*>(go.QueryComponentImplementation(ClassTraits_LODGroup::kClassID));
        std::vector<LODGroup::LOD> lods(3);
        lods[0].screenRelativeHeight = 0.6f;
        lods[1].screenRelativeHeight = 0.3f;
        lods[2].screenRelativeHeight = 0.1f;
        group->SetLODArray(lods);
        manager.ReserveInternalArrays(kEntries + 1);
        for (int i = 0; i < kEntries; ++i)
            manager.AddLODGroup(*group, Vector3f((float)(i % 300), 0.0f, (float)(i / 300)), 2.0f);
        // BM_LOD_DistanceOnlyLoop hard-codes the same 60 degrees in its tangent, so the two must
        // change together for the pair to stay comparable.
        parameters.lodFieldOfView = 60.0f;
    }
};

void BM_LOD_CalculateLODMasks(benchmark::State& state)
{
    ManyEntries scene;
    for (auto _ : state)
    {
        scene.manager.CalculateLODMasks(scene.parameters, 0.016f, scene.masks.data(), scene.fades.data());
        benchmark::DoNotOptimize(scene.masks.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LOD_CalculateLODMasks)->Unit(benchmark::kMicrosecond);

void BM_LOD_DistanceOnlyLoop(benchmark::State& state)
{
    ManyEntries scene;
    // 60 / 360 * pi is half the field of view in radians, which gives s = 2 * tan(30 degrees),
    // about 1.155. Putting s2 under the square root scales the distance by s: a distance of 3
    // gives sqrt(9 * 1.333), about 3.46.
    const float s = 2.0f * std::tan(60.0f / 360.0f * 3.1415927f);
    const float s2 = s * s;
    for (auto _ : state)
    {
        for (int i = 1; i <= kEntries; ++i)
        {
            const LODSelectionData& entry = scene.manager.GetEntry(i);
            const Vector3f d = entry.worldReferencePoint - scene.parameters.lodPosition;
            const float x = std::sqrt((d.x * d.x + d.y * d.y + d.z * d.z) * s2);
            uint8_t mask = 0;
            // The first threshold above x wins, so lodDistances has to ascend. A match at l = 1
            // stores mask 2, and an x beyond the last threshold leaves 0, meaning no level.
            for (uint32_t l = 0; l < entry.lodCount; ++l)
                if (x < entry.lodDistances[l])
                {
                    mask = (uint8_t)(1u << l);
                    break;
                }
            scene.masks[(size_t)i] = mask;
        }
        benchmark::DoNotOptimize(scene.masks.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LOD_DistanceOnlyLoop)->Unit(benchmark::kMicrosecond);

/// The per-node part of the visible-node preparation: copy a node's data and its fade.
struct PreparedNode
{
    float placement[16];
    float lodFade;
};

// kFades is a compile-time constant, so the choice inside the loop costs no run-time branch and
// the two instantiations differ only in the fade lookup.
template<bool kFades>
void PrepareNodes(benchmark::State& state)
{
    std::vector<uint8_t> masks(kEntries + 1);
    std::vector<float> fades(kEntries + 1);
    std::vector<SceneNode> nodes(kEntries);
    for (int i = 0; i < kEntries; ++i)
    {
        // Every third group has its two lowest level bits set, the others only the lowest.
        masks[(size_t)i + 1] = (i % 3 == 0) ? 3 : 1;
        fades[(size_t)i + 1] = 0.25f;
        // The modulo keeps the index within 16 bits and above 0: node 59999 gets 60000 and node
        // 60000 starts again at 1.
        nodes[(size_t)i].lodGroupIndex = (uint16_t)(i % 60000 + 1);
        // Nodes alternate between level bits 1 and 2, so the lookup meets different cases: node 3
        // has bit 2 and its group mask 3 contains it, while node 1 has bit 2 and its group mask is
        // 1.
        nodes[(size_t)i].lodIndexMask = 1u << (i % 2);
    }
    std::vector<PreparedNode> out(kEntries);
    const float placement[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    for (auto _ : state)
    {
        for (int i = 0; i < kEntries; ++i)
        {
            const SceneNode& node = nodes[(size_t)i];
            PreparedNode& prepared = out[(size_t)i];
            std::copy(placement, placement + 16, prepared.placement);
            prepared.lodFade = kFades ? LODGroupManager::CalculateLODFade(node.lodGroupIndex, node.lodIndexMask,
                                                                          masks.data(), fades.data())
                                      : kLODFadeDisabled;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_LOD_PrepareNodesWithFades(benchmark::State& state)
{
    PrepareNodes<true>(state);
}
BENCHMARK(BM_LOD_PrepareNodesWithFades)->Unit(benchmark::kMicrosecond);

void BM_LOD_PrepareNodesFadesOff(benchmark::State& state)
{
    PrepareNodes<false>(state);
}
BENCHMARK(BM_LOD_PrepareNodesFadesOff)->Unit(benchmark::kMicrosecond);
}
