// Cooking a 10 000-triangle mesh through the physics layer (cook into our
// stream, then the mesh read back from it) against building the same Bullet
// shapes directly: a triangle mesh with its tree, and a hull of the points.
#include "Benchmarks/PhysXBenchmarkCallbacks.h"
#include "Platform/PhysX/PxPhysicsAPI.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace physx;
using physx_bench::Bytes;

// A bumpy 100 x 50 grid of quads: 5151 vertices, 10 000 triangles.
const int kColumns = 100, kRows = 50;

struct Grid
{
    std::vector<PxVec3> vertices;
    std::vector<PxU16> indices;
    Grid()
    {
        // Both bounds are inclusive because a line of n quads has n + 1 vertices: 51 * 101 = 5151.
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c <= kColumns; ++c)
                vertices.push_back(PxVec3((float)c, std::sin(c * 0.3f) * std::cos(r * 0.2f), (float)r));
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
            {
                // A row holds kColumns + 1 vertices, so the one below is 101 further on. For r =
                // 2, c = 3 the corners are a = 205, b = 206, d = 306, e = 307. The highest index,
                // 5150, fits 16 bits; a much larger grid would wrap in these casts.
                const PxU16 a = (PxU16)(r * (kColumns + 1) + c), b = (PxU16)(a + 1), d = (PxU16)(a + kColumns + 1), e = (PxU16)(d + 1);
                const PxU16 quad[6] = {a, d, b, b, d, e};
                indices.insert(indices.end(), quad, quad + 6);
            }
    }
};

const Grid& TheGrid()
{
    static Grid grid;
    return grid;
}


// The cooking object is released in the destructor body, before the sdk member whose foundation it
// was created with is destroyed.
struct Layer
{
    physx_bench::Sdk sdk;
    PxPhysics* physics = sdk.physics;
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *sdk.foundation, PxCookingParams(PxTolerancesScale()));
    ~Layer() { cooking->release(); }
};

void BM_LayerCookTriangleMesh(benchmark::State& state)
{
    Layer layer;
    const Grid& grid = TheGrid();
    PxTriangleMeshDesc desc;
    desc.points.count = (PxU32)grid.vertices.size();
    desc.points.stride = sizeof(PxVec3);
    desc.points.data = grid.vertices.data();
    desc.triangles.count = (PxU32)(grid.indices.size() / 3);
    // Three 16-bit indices per triangle. It has to agree with the index flag below, without which
    // the indices would be read as 32-bit ones.
    desc.triangles.stride = 6;
    desc.triangles.data = grid.indices.data();
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    for (auto _ : state)
    {
        // A new stream for each iteration: a reused one would append to the old bytes and go on
        // reading where the last mesh ended.
        Bytes stream;
        layer.cooking->cookTriangleMesh(desc, stream);
        PxTriangleMesh* mesh = layer.physics->createTriangleMesh(stream);
        benchmark::DoNotOptimize(mesh);
        // Released inside the loop, so meshes do not pile up; the release is part of the measured
        // time.
        mesh->release();
    }
}
BENCHMARK(BM_LayerCookTriangleMesh)->Unit(benchmark::kMillisecond);

void BM_BulletTriangleMesh(benchmark::State& state)
{
    const Grid& grid = TheGrid();
    for (auto _ : state)
    {
        // Widens the indices to int and copies the vertices inside the timed loop, so the Bullet
        // figure includes taking its own copy of the input. Both copies outlive the shape, which
        // reads them in place.
        std::vector<int> indices(grid.indices.begin(), grid.indices.end());
        std::vector<PxVec3> vertices = grid.vertices;
        btTriangleIndexVertexArray array((int)(indices.size() / 3), indices.data(), 3 * (int)sizeof(int), (int)vertices.size(),
                                         &vertices[0].x, (int)sizeof(PxVec3));
        // The flags ask for quantized bounds and for the tree to be built at once, which is the
        // main work measured here.
        btBvhTriangleMeshShape shape(&array, true, true);
        benchmark::DoNotOptimize(&shape);
    }
}
BENCHMARK(BM_BulletTriangleMesh)->Unit(benchmark::kMillisecond);

void BM_LayerCookConvexMesh(benchmark::State& state)
{
    Layer layer;
    const Grid& grid = TheGrid();
    PxConvexMeshDesc desc;
    desc.points.count = (PxU32)grid.vertices.size();
    desc.points.stride = sizeof(PxVec3);
    desc.points.data = grid.vertices.data();
    // Only points are supplied, so the cooking has to find the hull's faces itself.
    desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    // Caps the vertices of the cooked hull, whereas the Bullet hull below is computed without a
    // cap.
    desc.vertexLimit = 256;
    for (auto _ : state)
    {
        Bytes stream;
        layer.cooking->cookConvexMesh(desc, stream);
        PxConvexMesh* mesh = layer.physics->createConvexMesh(stream);
        benchmark::DoNotOptimize(mesh);
        mesh->release();
    }
}
BENCHMARK(BM_LayerCookConvexMesh)->Unit(benchmark::kMillisecond);

void BM_BulletConvexHull(benchmark::State& state)
{
    const Grid& grid = TheGrid();
    for (auto _ : state)
    {
        btConvexHullComputer computer;
        // The two zeros are the shrink distance and its clamp: the hull is not pulled inwards.
        computer.compute(&grid.vertices[0].x, (int)sizeof(PxVec3), (int)grid.vertices.size(), 0, 0);
        benchmark::DoNotOptimize(computer.vertices.size());
    }
}
BENCHMARK(BM_BulletConvexHull)->Unit(benchmark::kMillisecond);
} // namespace
