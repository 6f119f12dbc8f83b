// Cloth.vertices of a 32 x 32 cloth (33 x 33 = 1,089 particles) read 1,000
// times from a C# script (ClothCallScripts.Calls.ReadVerticesMany: the
// internal call, a new managed Vector3 array and the copy into it), against
// its floor, 1,000 calls from the same kind of loop of a bare internal call
// that makes the same managed array and copies the same 13,068 bytes into it
// (ArrayCopyAnchors.Calls.ReadBareVector3Many): the ratio is what the call
// costs beyond the array it must make. 1,000 memcpys of the bytes into one
// buffer show what the new arrays themselves cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Benchmarks/Mono/ManagedBenchmarkMain.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/Cloth.h"

namespace
{
const int kClothReadCells = 32;
// A row of n cells has n + 1 points, so 32 cells need 33.
const int kClothReadSide = kClothReadCells + 1;
const int kClothReads = 1000;

/// A cloth over the grid on a skinned mesh renderer, built in the clothing scene.
struct ClothReadScene
{
    PhysicsManager* manager = nullptr;
    Object* previousManager = nullptr;
    Orvel::Cloth* cloth = nullptr;
    bool wasPlaying = false;

    // Saves the current physics manager and play state, then switches to a new manager in a
    // playing world. The manager is registered before it is awakened, so it is already the current
    // one at that point. The mesh and its renderer are in place before the cloth is added and
    // created.
    ClothReadScene()
    {
        EnsurePhysicsObjectModelForBenchmarks();
        previousManager = GetManagerPtrFromContext(ManagerContext::kPhysicsManager);
        wasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        manager = static_cast<PhysicsManager*>(
            Object::Produce(ClassTraits_PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);

        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<Vector3f> positions;
        std::vector<uint32_t> triangles;
        const float step = 0.1f;
        // Points are stored row by row, so the one at row r, column c has index r * 33 + c. At a
        // step of 0.1 the sheet is 3.2 units on a side and lies flat at y = 0.
        for (int r = 0; r < kClothReadSide; ++r)
            for (int c = 0; c < kClothReadSide; ++c)
                positions.push_back(Vector3f(c * step, 0.0f, r * step));
        for (int r = 0; r + 1 < kClothReadSide; ++r)
            for (int c = 0; c + 1 < kClothReadSide; ++c)
            {
                // Each cell gives two triangles that share a diagonal and wind the same way. The
                // first cell has a = 0 and adds 0, 33, 1 and 1, 33, 34. In all, 32 x 32 cells make
                // 2,048 triangles, or 6,144 indices.
                const uint32_t a = (uint32_t)(r * kClothReadSide + c);
                triangles.insert(triangles.end(), {a, a + kClothReadSide, a + 1, a + 1, a + kClothReadSide, a + kClothReadSide + 1});
            }
        // The vertices go in first because the indices refer to them, and the submesh count is set
        // before submesh 0 is filled.
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(triangles.data(), (unsigned)triangles.size(), 0, kPrimitiveTriangles);

        Orvel::GameObject& go = CreateGameObject("Cloth", "Transform", nullptr);
        SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(
            AddComponentUnchecked(go, ClassTraits_SkinnedMeshRenderer::kClassID, nullptr, nullptr));
        renderer->SetMesh(mesh);
        cloth = static_cast<Orvel::Cloth*>(AddComponentUnchecked(go, ClassTraits_Cloth::kClassID, nullptr, nullptr));
        cloth->Create();
    }
    // The cloth's game object is destroyed while the scene's manager is still current. Only then
    // are the previous manager and play state put back.
    ~ClothReadScene()
    {
        if (cloth != nullptr)
            DestroyObjectHighLevel(&cloth->GetGameObject());
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, previousManager);
        SetIsWorldPlaying(wasPlaying);
    }
    // True only when the cloth holds one particle for each grid point, 1,089 in all. Benchmarks
    // check it before timing, so a cloth that was not built, or came out with another count, is
    // reported as an error and not measured.
    bool Ready() const { return cloth != nullptr && cloth->m_Vertices.size() == (size_t)(kClothReadSide * kClothReadSide); }
};

void BM_ScriptClothVertices1000(benchmark::State& state)
{
    ClothReadScene scene;
    MonoMethod* loop = mono_class_get_method_from_name(TestClass("ClothCallScripts", "Calls"), "ReadVerticesMany", 2);
    MonoObject* self = Scripting::ScriptingWrapperFor(scene.cloth);
    if (!scene.Ready() || loop == nullptr || self == nullptr)
    {
        state.SkipWithError("no cloth or no script loop");
        return;
    }
    int count = kClothReads;
    void* arguments[] = {self, &count};
    int seen = 0;
    if (!RunScriptLoop(state, loop, arguments, seen))
        return;
    // seen is the total over the loop's 1,000 reads, so the division gives the particles per read:
    // 1,089,000 becomes 1,089.
    state.counters["particles"] = seen / kClothReads;
}
BENCHMARK(BM_ScriptClothVertices1000)->Unit(benchmark::kMillisecond);

void BM_MemcpyClothVertices1000(benchmark::State& state)
{
    ClothReadScene scene;
    if (!scene.Ready())
    {
        state.SkipWithError("no cloth");
        return;
    }
    // A reference to the cloth's own storage, not a copy, so it is valid only while scene lives.
    const dynamic_array<Vector3f>& vertices = scene.cloth->m_Vertices;
    std::vector<Vector3f> copy(vertices.size());
    for (auto _ : state)
    {
        for (int i = 0; i < kClothReads; ++i)
        {
            std::memcpy(copy.data(), vertices.data(), vertices.size() * sizeof(Vector3f));
            // A compiler barrier after each copy, so that the repeated copies into one buffer are
            // not treated as redundant.
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["particles"] = (double)vertices.size();
}
BENCHMARK(BM_MemcpyClothVertices1000)->Unit(benchmark::kMillisecond);

// The floor's source: the cloth's particles while its benchmark runs.
const Vector3f* g_BareSource = nullptr;
uint32_t g_BareCount = 0;

// The array type is looked up on the first call and kept, so later calls pay only for the new
// array and the copy. One memcpy is enough because the elements are contiguous and hold plain
// floats, with no references for the collector to track. It relies on the managed Vector3 having
// the same layout as Vector3f.
MonoArray* BareVector3Copy()
{
    static MonoVTable* vector3Array = mono_class_vtable(
        mono_domain_get(), mono_array_class_get(GetCoreScriptingClasses().vector3, 1));
    MonoArray* array = mono_array_new_specific(vector3Array, g_BareCount);
    std::memcpy(mono_array_addr_with_size(array, sizeof(Vector3f), 0), g_BareSource, g_BareCount * sizeof(Vector3f));
    return array;
}

void BM_BareInternalCallVector3Copy1000(benchmark::State& state)
{
    ClothReadScene scene;
    MonoMethod* loop = mono_class_get_method_from_name(TestClass("ArrayCopyAnchors", "Calls"), "ReadBareVector3Many", 1);
    if (!scene.Ready() || loop == nullptr)
    {
        state.SkipWithError("no cloth or no script loop");
        return;
    }
    // The internal call takes no arguments, so its source travels through these two globals. They
    // have to be set before the loop starts, and they point into this scene's cloth, which is
    // destroyed when the function returns.
    g_BareSource = scene.cloth->m_Vertices.data();
    g_BareCount = (uint32_t)scene.cloth->m_Vertices.size();
    int count = kClothReads;
    void* arguments[] = {&count};
    int seen = 0;
    if (!RunScriptLoop(state, loop, arguments, seen))
        return;
    state.counters["particles"] = seen / kClothReads;
}
BENCHMARK(BM_BareInternalCallVector3Copy1000)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    // The callback adds what this program needs beyond the common start-up: the physics classes,
    // and the bare copy under the name its script declares.
    return RunManagedBenchmarks(argc, argv, [] {
        EnsurePhysicsObjectModelForBenchmarks();
        mono_add_internal_call("ArrayCopyAnchors.Calls::BareVector3Copy", reinterpret_cast<const void*>(&BareVector3Copy));
    });
}
