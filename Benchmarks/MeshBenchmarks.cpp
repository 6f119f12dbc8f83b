// The mesh's bounds pass over a full 16-bit mesh, and handing its payload to a
// job (one atomic increment) against copying a std::shared_ptr.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
// Times three loops over objects prepared beforehand: recomputing a mesh's bounds, acquiring and
// releasing its shared data, and copying a std::shared_ptr. Both mesh loops get their mesh from
// NewBenchmarkMesh and must pass it to DestroySingleObject themselves when done.
const size_t kVertices = 65535;

Mesh* NewBenchmarkMesh()
{
    EnsureObjectModelForBenchmarks();
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(43, 0, kMemBaseObject, kCreateObjectDefault));
    // The points fill a grid with x and y from 0 to 255 and z from 0 to 6; the last one, index
    // 65534, is (254, 255, 0).
    std::vector<Vector3f> positions(kVertices);
    for (size_t i = 0; i < kVertices; ++i)
        positions[i] = Vector3f((float)(i % 256), (float)(i / 256), (float)(i % 7));
    mesh->SetVertices(positions.data(), positions.size());
    return mesh;
}

void BM_MeshRecalculateBoundsInternal(benchmark::State& state)
{
    Mesh* mesh = NewBenchmarkMesh();
    for (auto _ : state)
    {
        mesh->RecalculateBoundsInternal();
        benchmark::DoNotOptimize(mesh->GetLocalAABB());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kVertices);
    DestroySingleObject(mesh);
}
BENCHMARK(BM_MeshRecalculateBoundsInternal);

void BM_MeshAcquireSharedData(benchmark::State& state)
{
    Mesh* mesh = NewBenchmarkMesh();
    for (auto _ : state)
    {
        SharedMeshData* data = mesh->AcquireSharedMeshData();
        benchmark::DoNotOptimize(data);
        data->Release();
    }
    DestroySingleObject(mesh);
}
BENCHMARK(BM_MeshAcquireSharedData);

void BM_SharedPtrCopy(benchmark::State& state)
{
    std::shared_ptr<std::vector<float> > payload = std::make_shared<std::vector<float> >(16);
    for (auto _ : state)
    {
        // The copy dies at the end of the body, so an iteration pays for taking and dropping a
        // reference, as the acquire and release pair does; the vector itself is not copied.
        std::shared_ptr<std::vector<float> > copy = payload;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SharedPtrCopy);
}
