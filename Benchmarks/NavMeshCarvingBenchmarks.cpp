// Obstacle carving, as pairs whose ratio is the figure:
// - carving a 16 x 16-cell tile (256 quads) with 1, 8 and 32 box obstacles against a plain loop doing the
//   core of the cut (every polygon clipped by every obstacle's carve hull, nothing else); the ratio is the
//   cost of the rest (footprints, welding, merging, neighbours, detail surfaces, writing the tile);
// - preparing a pass with 1000 resting carving obstacles and nothing dirty (the early return) against a plain
//   loop comparing the same 1000 version pairs;
// - welding 10 000 jittered grid points with the welder's hash against a linear nearest search over the same
//   growing array.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/AI/Carving/CarveHulls.h"
#include "Runtime/AI/Carving/NavMeshTileCarving.h"
#include "Runtime/AI/Carving/VertexWelder.h"
#include "Runtime/AI/Crowd/ObstacleShapes.h"
#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMeshCarving.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Objects/Transform.h"

void RegisterModuleClasses_AI();

namespace
{
const int kCarveBenchCells = 16;

std::vector<uint8_t> CarveBenchTile()
{
    NavTestWorld world(std::vector<std::string>(kCarveBenchCells, std::string(kCarveBenchCells, '.')),
                       kCarveBenchCells);
    world.sharedVertices = true;
    return world.BuildTile(0, 0);
}

/// Box records of half size 0.4 at seeded positions inside the tile, the same for both halves of the pair.
std::vector<NavMeshCarveData> CarveBenchRecords(int count)
{
    std::mt19937 rng(5);
    // With a half size of 0.4, a centre between 1 and 15 keeps each box at least 0.6 from the
    // tile's border.
    std::uniform_real_distribution<float> coord(1.0f, (float)kCarveBenchCells - 1.0f);
    std::vector<NavMeshCarveData> records;
    for (int i = 0; i < count; ++i)
    {
        NavMeshCarveData data;
        data.m_Shape = 1;
        data.m_Position = Vector3f(coord(rng), 0.0f, coord(rng));
        data.m_Extents = Vector3f(0.4f, 1.0f, 0.4f);
        data.m_XAxis = Vector3f(1, 0, 0);
        data.m_YAxis = Vector3f(0, 1, 0);
        data.m_ZAxis = Vector3f(0, 0, 1);
        // The axes are the world's own, so the bounds are those of the box itself: a centre at x =
        // 5 gives 4.6 to 5.4. The bounds have to be filled in by hand here because the records do
        // not come from an obstacle component.
        Vector3f half;
        CalcBoxWorldExtents(half.GetPtr(), data.m_Extents.GetPtr(), data.m_XAxis.GetPtr(), data.m_YAxis.GetPtr(),
                            data.m_ZAxis.GetPtr());
        data.m_Bounds = MinMaxAABB(data.m_Position - half, data.m_Position + half);
        records.push_back(data);
    }
    return records;
}

void BM_CarveNavMeshTile(benchmark::State& state)
{
    SetNavMeshEngineAllocationHooks();
    // The source tile and the records are made once, outside the timing; every iteration carves
    // the same input.
    NavTileBlob blob(CarveBenchTile());
    const std::vector<NavMeshCarveData> records = CarveBenchRecords((int)state.range(0));
    for (auto _ : state)
    {
        // The carved tile comes back through data and size as a new allocation that the caller
        // releases with dtFree. The release lies inside the loop, so its cost counts towards the
        // carving time.
        unsigned char* data = nullptr;
        int size = 0;
        benchmark::DoNotOptimize(CarveNavMeshTile(&data, &size, blob.data(), blob.size(), records.size(),
                                                  records.data(), 2.0f, 0.5f, (float)kCarveBenchCells));
        dtFree(data);
    }
    // Items are the tile's 256 cells whatever the number of obstacles, here and in the plain loop,
    // so the rates of the pair compare directly for the same argument.
    state.SetItemsProcessed(state.iterations() * kCarveBenchCells * kCarveBenchCells);
    ClearNavMeshAllocationHooks();
}
BENCHMARK(BM_CarveNavMeshTile)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_CarveNavMeshTilePlainClip(benchmark::State& state)
{
    NavTileBlob blob(CarveBenchTile());
    const std::vector<NavMeshCarveData> records = CarveBenchRecords((int)state.range(0));
    dtMeshTile tile;
    // The view takes its header, polygons and vertices from the blob's bytes, so the blob must
    // stay alive as long as tile is read.
    CarveTileView(tile, blob.data());
    const Vector3f origin(0, 0, 0);
    // The three arrays are shared by all iterations and refilled in place, which keeps their
    // construction out of the inner loops.
    dynamic_array<Plane> hull(kMemTempAlloc);
    dynamic_array<Vector3f> poly(kMemTempAlloc), cut(kMemTempAlloc);
    for (auto _ : state)
    {
        size_t kept = 0;
        for (const NavMeshCarveData& record : records)
        {
            // The hull is computed once per record and then used for all the polygons, but again
            // in each iteration, so its cost is part of the figure.
            CalculateBoxHull(hull, record, origin, 2.0f, 0.5f);
            for (int p = 0; p < tile.header->polyCount; ++p)
            {
                // Each obstacle starts from the tile's original polygon, not from what an earlier
                // obstacle left. With 32 obstacles and 256 polygons that makes 8192 independent
                // clips per iteration.
                poly.clear();
                for (int k = 0; k < tile.polys[p].vertCount; ++k)
                {
                    const float* v = &tile.verts[tile.polys[p].verts[k] * 3];
                    poly.push_back(Vector3f(v[0], v[1], v[2]));
                }
                // Clips the polygon by one plane after another. A result of 1 means nothing is
                // left, so the remaining planes are skipped; 0 means the plane cut the polygon and
                // the piece in cut goes on to the next plane; with other results the polygon goes
                // on unchanged.
                for (const Plane& plane : hull)
                {
                    const int result = SplitPolyByPlane(cut, poly, plane);
                    if (result == 1)
                    {
                        poly.clear();
                        break;
                    }
                    if (result == 0)
                        poly = cut;
                }
                // Sums the vertices left over, not the polygons. The total serves only to keep the
                // clipping from being optimised away.
                kept += poly.size();
            }
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * kCarveBenchCells * kCarveBenchCells);
}
BENCHMARK(BM_CarveNavMeshTilePlainClip)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

const int kCarveBenchObstacles = 1000;

void BM_PrepareCarvingResting(benchmark::State& state)
{
    EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_AI, ClassTraits_NavMeshObstacle::kClassID);
    NavMeshManager* manager = new NavMeshManager();
    // The carving object is built on this manager, so it is deleted before the manager at the end.
    NavMeshCarving* carving = new NavMeshCarving(*manager);
    std::vector<Orvel::GameObject*> objects;
    for (int i = 0; i < kCarveBenchObstacles; ++i)
    {
        Orvel::GameObject* go = NewBenchmarkGameObject();
        // Rows of 40, one unit apart: obstacle 85 stands at x = 5, z = 2, and 1000 obstacles fill
        // 25 rows.
        go->GetComponentTransform().SetPosition(Vector3f((float)(i % 40), 0, (float)(i / 40)));
        NavMeshObstacle* obstacle = static_cast<NavMeshObstacle*>(
            AddComponentUnchecked(*go, ClassTraits_NavMeshObstacle::kClassID, nullptr, nullptr));
        int handle = -1;
        // The object is not activated in this function; its obstacle is registered directly with
        // the carving object made above, and the handle is not kept.
        carving->AddObstacle(*obstacle, handle);
        objects.push_back(go);
    }
    carving->PrepareCarving(); // takes every shape once; nothing is loaded, so no tile is touched
    // Finishes the first pass before timing starts, so that the timed calls find nothing dirty.
    carving->ApplyCarveResults();
    for (auto _ : state)
        carving->PrepareCarving();
    state.SetItemsProcessed(state.iterations() * kCarveBenchObstacles);
    delete carving;
    for (Orvel::GameObject* go : objects)
        DestroyObjectHighLevel(go);
    delete manager;
    // Runs after the benchmark's own manager is gone, so that later benchmarks can get one from
    // GetNavMeshManager again.
    InitializeNavMeshManager();
}
BENCHMARK(BM_PrepareCarvingResting)->Unit(benchmark::kMicrosecond);

void BM_PrepareCarvingVersionPairsLoop(benchmark::State& state)
{
    struct Pair
    {
        // The current version lies outside the pair, so each comparison follows a pointer as well
        // as reading the stored number.
        const int* current;
        int stored;
    };
    // Sized once and not resized afterwards, because the pairs hold addresses of its elements.
    // Every version equals the stored 3, so changed stays 0, the resting case.
    std::vector<int> versions(kCarveBenchObstacles, 3);
    std::vector<Pair> pairs;
    for (int i = 0; i < kCarveBenchObstacles; ++i)
        pairs.push_back(Pair{ &versions[i], 3 });
    for (auto _ : state)
    {
        int changed = 0;
        for (const Pair& pair : pairs)
            changed += *pair.current != pair.stored;
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(state.iterations() * kCarveBenchObstacles);
}
BENCHMARK(BM_PrepareCarvingVersionPairsLoop)->Unit(benchmark::kMicrosecond);

std::vector<Vector3f> CarveBenchJitteredGrid()
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> jitter(-0.03f, 0.03f);
    std::vector<Vector3f> points;
    // A 100 x 100 grid with a spacing of 0.25: point 250 lies near x = 12.5, z = 0.5. With a
    // jitter of at most 0.03 either way, neighbours stay at least 0.19 apart, beyond the weld
    // distance of 0.1, so no two points merge and the array grows to 10 000.
    for (int i = 0; i < 10000; ++i)
        points.push_back(Vector3f((float)(i % 100) * 0.25f + jitter(rng), 0.0f, (float)(i / 100) * 0.25f + jitter(rng)));
    return points;
}

void BM_VertexWelderAddUnique(benchmark::State& state)
{
    const std::vector<Vector3f> points = CarveBenchJitteredGrid();
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    VertexWelder<2048> welder(&vertices, 0.1f);
    for (auto _ : state)
    {
        // Starts each pass afresh, as clear() does in the linear search; it is timed together with
        // the adds.
        welder.Reset(&vertices);
        for (const Vector3f& p : points)
            benchmark::DoNotOptimize(welder.AddUnique(p));
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)points.size());
}
BENCHMARK(BM_VertexWelderAddUnique)->Unit(benchmark::kMicrosecond);

void BM_VertexWelderLinearSearch(benchmark::State& state)
{
    const std::vector<Vector3f> points = CarveBenchJitteredGrid();
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    // Compared with squared distances, which saves a square root per vertex.
    const float r2 = 0.1f * 0.1f;
    for (auto _ : state)
    {
        vertices.clear();
        for (const Vector3f& p : points)
        {
            // The size stands for "not found", and it is also the index the point gets when it is
            // pushed below, so found ends up as the point's index either way. As no points of this
            // grid merge, every search runs through the whole array, about 50 million comparisons
            // per pass.
            size_t found = vertices.size();
            for (size_t v = 0; v < vertices.size(); ++v)
                if (SqrMagnitude(vertices[v] - p) < r2)
                {
                    found = v;
                    break;
                }
            if (found == vertices.size())
                vertices.push_back(p);
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)points.size());
}
// Reported in milliseconds while the welder reports microseconds, so convert one of them before
// taking the ratio.
BENCHMARK(BM_VertexWelderLinearSearch)->Unit(benchmark::kMillisecond);
} // namespace
