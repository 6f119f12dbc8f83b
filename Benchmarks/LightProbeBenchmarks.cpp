// Light probe interpolation: a point moving in small steps through a grid of
// 10,368 tetrahedra (12 x 12 x 12 cubes of six), found by walking from the
// previous query's cell (the hint a renderer keeps) against walking from cell
// 0 every time (hint -1); the walk steps per query are the counter "steps".
// And the GI scene mapping's renderer look-up (a binary search over the sorted
// renderer index) over 100,000 records against a std::map look-up.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Tests/LightProbeFixture.h"

namespace
{
const int kCubes = 12;

int GridIndex(int x, int y, int z)
{
    return (z * (kCubes + 1) + y) * (kCubes + 1) + x;
}

uint64_t FaceKey(int a, int b, int c)
{
    if (a > b)
        std::swap(a, b);
    if (b > c)
        std::swap(b, c);
    if (a > b)
        std::swap(a, b);
    return ((uint64_t)a << 42) | ((uint64_t)b << 21) | (uint64_t)c;
}

/// Probes on a unit grid; every cube split into six tetrahedra around its main diagonal.
const LightProbes::LightProbeData& GridData()
{
    static LightProbes::LightProbeData data;
    if (!data.m_Positions.empty())
        return data;
    for (int z = 0; z <= kCubes; ++z)
        for (int y = 0; y <= kCubes; ++y)
            for (int x = 0; x <= kCubes; ++x)
                data.m_Positions.push_back(Vector3f((float)x, (float)y, (float)z));
    static const int kTets[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7}, {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};
    dynamic_array<Tetrahedron> cells;
    for (int z = 0; z < kCubes; ++z)
        for (int y = 0; y < kCubes; ++y)
            for (int x = 0; x < kCubes; ++x)
            {
                int corner[8];
                for (int c = 0; c < 8; ++c)
                    corner[c] = GridIndex(x + (c & 1), y + ((c >> 1) & 1), z + ((c >> 2) & 1));
                for (const int* tet : kTets)
                {
                    const int self = (int)cells.size();
                    cells.push_back(lightingtests::Cell(corner[tet[0]], corner[tet[1]], corner[tet[2]], corner[tet[3]],
                                                        self, self, self, self));
                    Tetrahedron& cell = cells.back();
                    cell.matrix = lightingtests::InnerMatrix(data.m_Positions.data(), cell.indices);
                }
            }
    // Neighbour k lies across the face opposite corner k; a face on the grid's surface keeps the cell itself.
    std::unordered_map<uint64_t, std::pair<int, int> > faces;
    for (int i = 0; i < (int)cells.size(); ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            const int* v = cells[i].indices;
            const uint64_t key = FaceKey(v[(k + 1) % 4], v[(k + 2) % 4], v[(k + 3) % 4]);
            auto found = faces.find(key);
            if (found == faces.end())
            {
                faces.emplace(key, std::make_pair(i, k));
                continue;
            }
            cells[i].neighbors[k] = found->second.first;
            cells[found->second.first].neighbors[found->second.second] = i;
        }
    }
    data.m_Tetrahedralization.SetTetrahedra(cells.begin(), cells.end());
    return data;
}

/// A path through the grid in steps of about 0.05.
std::vector<Vector3f> Path()
{
    std::vector<Vector3f> points;
    for (int i = 0; i < 4096; ++i)
    {
        const float t = (float)i * 0.05f;
        points.push_back(Vector3f(6.0f + 5.0f * std::sin(t * 0.11f), 6.0f + 5.0f * std::cos(t * 0.07f),
                                  0.5f + std::fmod(t * 0.2f, 11.0f)));
    }
    return points;
}

void Interpolate(benchmark::State& state, bool keepHint)
{
    const LightProbes::LightProbeData& data = GridData();
    const std::vector<Vector3f> points = Path();
    int64_t steps = 0, queries = 0;
    int hint = -1;
    for (auto _ : state)
    {
        for (const Vector3f& p : points)
        {
            if (!keepHint)
                hint = -1;
            Vector4f weights;
            float t = 0.0f;
            int taken = 0;
            data.GetLightProbeInterpolationWeights(p, hint, weights, t, taken);
            benchmark::DoNotOptimize(weights);
            steps += taken;
        }
        queries += (int64_t)points.size();
    }
    state.SetItemsProcessed(queries);
    state.counters["steps"] = queries != 0 ? (double)steps / (double)queries : 0.0;
    state.counters["cells"] = (double)data.m_Tetrahedralization.m_Tetrahedra.size();
}

void BM_LightProbeInterpolation_RendererHint(benchmark::State& state)
{
    Interpolate(state, true);
}
BENCHMARK(BM_LightProbeInterpolation_RendererHint);

void BM_LightProbeInterpolation_NoHint(benchmark::State& state)
{
    Interpolate(state, false);
}
BENCHMARK(BM_LightProbeInterpolation_NoHint);

const int kRecords = 100000;

/// Instance IDs spread over a wide range, in a shuffled order.
std::vector<int> RecordIDs()
{
    std::vector<int> ids;
    uint32_t seed = 12345;
    for (int i = 0; i < kRecords; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        ids.push_back((int)(seed >> 1) - (1 << 30));
    }
    return ids;
}

void BM_SceneMappingRendererLookup(benchmark::State& state)
{
    const std::vector<int> ids = RecordIDs();
    dynamic_array<EnlightenRendererInformation> records;
    for (int id : ids)
    {
        EnlightenRendererInformation record;
        record.renderer.SetInstanceID(id);
        records.push_back(record);
    }
    EnlightenSceneMapping mapping;
    mapping.SetData(records, dynamic_array<EnlightenSystemInformation>(), dynamic_array<EnlightenSystemAtlasInformation>(),
                    dynamic_array<EnlightenTerrainChunksInformation>(), dynamic_array<Hash128>());
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(mapping.GetRendererInformation(ids[i]));
        i = (i + 7919) % ids.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SceneMappingRendererLookup);

void BM_SceneMappingRendererLookup_StdMap(benchmark::State& state)
{
    const std::vector<int> ids = RecordIDs();
    std::map<int, unsigned> index;
    for (size_t n = 0; n < ids.size(); ++n)
        index.emplace(ids[n], (unsigned)n);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(index.find(ids[i]));
        i = (i + 7919) % ids.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SceneMappingRendererLookup_StdMap);
} // namespace
