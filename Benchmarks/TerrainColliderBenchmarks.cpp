// The terrain collider against Bullet called directly: 10,000 downward rays
// through the physics manager's queries onto a 513 x 513 terrain collider
// against btCollisionWorld::rayTest on a bare world holding the same
// btHeightfieldTerrainShape; and CreateTrees for 10,000 trees (a 13 x 13 grid,
// 169 actors) against the same 169 compound objects with their 10,000 child
// boxes built directly in Bullet, each compound's bounds rebuilt after every
// box as the layer once did (and, for information, the same compounds built
// the plain way: bounds widened box by box, each object added once when
// built). Compare each pair as a ratio.
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <random>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"
#include "Runtime/TerrainPhysics/TerrainPhysicsModule.h"

namespace
{
// Times terrain collider work through the engine's physics layer and the same work on Bullet
// objects built by hand. TerrainColliderScene registers the classes, fills a heightmap, hands it
// to a collider and takes it all down again, while the Bullet side keeps its world in locals of
// each benchmark. Both sides take their heights from one fixed-seed generator and their rays and
// trees from the same index formulas, so a change to those inputs reaches both. The hits and
// actors counters show whether two paired runs did equal work.
const int kColliderBenchSide = 513;
const int kColliderBenchRays = 10000;
const int kColliderBenchTrees = 10000;
const float kColliderBenchSize = 1000.0f;

// Safe to repeat: the two modules are set up just when their manager is still null, and
// InitializeClass runs only when the call that registers the collider's classes returns true. The
// object model comes first because the class registrations build on it.
void EnsureTerrainColliderClasses()
{
    EnsurePhysicsObjectModelForBenchmarks();
    EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_Terrain, ClassTraits_TerrainData::kClassID);
    if (EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_TerrainPhysics, ClassTraits_TerrainCollider::kClassID))
        TerrainCollider::InitializeClass();
    if (GetIPhysics() == nullptr)
        InitializePhysicsModule();
    if (GetITerrainManager() == nullptr)
        InitializeModule_Terrain();
    SetupTerrainPhysicsModule();
}

// Samples are k / 32766 with k from 0 to 32766, so they cover 0 to 1 inclusive. The constant seed
// makes each call return the same 263,169 values, which is what lets the engine and the Bullet
// benchmark build the same surface separately.
std::vector<float> ColliderBenchHeights()
{
    std::mt19937 random(5);
    std::vector<float> heights((size_t)kColliderBenchSide * kColliderBenchSide);
    for (float& h : heights)
        h = (float)(random() % 32767) / 32766.0f;
    return heights;
}

/// A terrain game object with its collider over a 513 x 513 asset of
/// pseudo-random heights, in a physics manager's scene of its own.
struct TerrainColliderScene
{
    // Declared first, so it is constructed before the constructor's body creates the collider and
    // destroyed after the destructor's body has removed it.
    BenchmarkPhysicsManager physics;
    RecordingGfxDevice device;
    TerrainData* data = nullptr;
    Orvel::GameObject* go = nullptr;
    TerrainCollider* collider = nullptr;

    TerrainColliderScene()
    {
        EnsureTerrainColliderClasses();
        SetGfxDevice(&device);
        data = static_cast<TerrainData*>(Object::Produce(ClassTraits_TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Heightmap& heightmap = data->GetHeightmap();
        heightmap.SetResolution(kColliderBenchSide);
        const std::vector<float> heights = ColliderBenchHeights();
        // The heights go in after SetResolution, since the block written is the full 513 x 513
        // grid.
        heightmap.SetHeights(0, 0, kColliderBenchSide, kColliderBenchSide, heights.data(), true);
        heightmap.SetSize(Vector3f(kColliderBenchSize, 100.0f, kColliderBenchSize));
        go = &CreateGameObject("Terrain", "Transform", nullptr);
        collider = static_cast<TerrainCollider*>(AddComponentUnchecked(*go, ClassTraits_TerrainCollider::kClassID, nullptr, nullptr));
        // The asset is handed over last, when its resolution, heights and size are already set.
        collider->SetTerrainData(PPtr<TerrainData>(data));
    }
    ~TerrainColliderScene()
    {
        // The object with the collider goes before the terrain data the collider refers to. The
        // device pointer is cleared last, because the device is a member and dies right after this
        // body.
        DestroyObjectHighLevel(go, true);
        DestroySingleObject(data);
        SetGfxDevice(nullptr);
    }
};

// Scatters rays over the terrain without a generator: multiplying by one prime and reducing by
// another gives x and z in [0, 1000). For i = 1, x is 7919 / 9973 * 1000, about 794, and z is 5059
// / 9967 * 1000, about 508. The product i * 104729 stays within an int up to i = 20505, so a
// larger ray count needs a wider type. The start height of 200 lies above the terrain's top of
// 100.
Vector3f ColliderBenchRayOrigin(int i)
{
    const float x = (float)((i * 7919) % 9973) / 9973.0f * kColliderBenchSize;
    const float z = (float)((i * 104729) % 9967) / 9967.0f * kColliderBenchSize;
    return Vector3f(x, 200.0f, z);
}

void BM_TerrainColliderRaycast10000(benchmark::State& state)
{
    TerrainColliderScene scene;
    int hits = 0;
    for (auto _ : state)
    {
        // Restarted on each pass, so the counter gives the hits of one pass whatever number of
        // iterations the library chooses.
        hits = 0;
        for (int i = 0; i < kColliderBenchRays; ++i)
        {
            // A ray 400 long from height 200 ends at -200, so it crosses the whole height range of
            // 0 to 100.
            RaycastHit hit;
            hits += scene.physics.manager->Raycast(Ray(ColliderBenchRayOrigin(i), Vector3f(0, -1, 0)), 400.0f, hit, -1,
                                                   kQueryTriggersGlobalSetting)
                        ? 1
                        : 0;
        }
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_TerrainColliderRaycast10000)->Unit(benchmark::kMillisecond);

void BM_BulletHeightfieldRayTest10000(benchmark::State& state)
{
    const std::vector<float> normalised = ColliderBenchHeights();
    std::vector<short> samples(normalised.size());
    short lo = 32767, hi = 0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Undoes the division in ColliderBenchHeights. The added 0.5 rounds to nearest, so a
        // product that lands just under k still becomes k, and the largest result, 32766, fits a
        // short.
        samples[i] = (short)(normalised[i] * 32766.0f + 0.5f);
        lo = std::min(lo, samples[i]);
        hi = std::max(hi, samples[i]);
    }
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    // The shape keeps the pointer to the samples and does not copy them, so the vector must
    // outlive it; being declared earlier, it does. The 1 makes y the up axis.
    btHeightfieldTerrainShape shape(kColliderBenchSide, kColliderBenchSide, samples.data(), 1.0f, (float)lo, (float)hi, 1, PHY_SHORT,
                                    true);
    // 513 samples span 512 cells, so the spacing is 1000 / 512 = 1.953125.
    const float step = kColliderBenchSize / (kColliderBenchSide - 1);
    shape.setLocalScaling(btVector3(step, 100.0f / 32766.0f, step));
    btCollisionObject object;
    object.setCollisionShape(&shape);
    // Bullet centres a heightfield on its own origin, both across and between the lowest and
    // highest sample. Moving it by half the size and by the scaled mid height puts its corner at
    // 0, 0 and sample value 0 at height 0. With lo = 0 and hi = 32766 the shift in y is 50.
    object.setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                         btVector3(kColliderBenchSize * 0.5f, 0.5f * (lo + hi) * 100.0f / 32766.0f, kColliderBenchSize * 0.5f)));
    world.addCollisionObject(&object);
    world.updateAabbs();
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int i = 0; i < kColliderBenchRays; ++i)
        {
            const Vector3f o = ColliderBenchRayOrigin(i);
            const btVector3 from(o.x, o.y, o.z), to(o.x, o.y - 400.0f, o.z);
            // A fresh callback for each ray: it stores the closest hit fraction so far, and a used
            // one would cut the next ray short.
            btCollisionWorld::ClosestRayResultCallback hit(from, to);
            world.rayTest(from, to, hit);
            hits += hit.hasHit() ? 1 : 0;
        }
    }
    // The object is declared after the world and so is destroyed first; it has to leave the world
    // before that.
    world.removeCollisionObject(&object);
    state.counters["hits"] = hits;
}
BENCHMARK(BM_BulletHeightfieldRayTest10000)->Unit(benchmark::kMillisecond);

// The ray formula without the terrain size, since tree positions are fractions of the terrain from
// 0 up to 1.
Vector3f ColliderBenchTreePosition(int i)
{
    return Vector3f((float)((i * 7919) % 9973) / 9973.0f, 0.0f, (float)((i * 104729) % 9967) / 9967.0f);
}

void BM_TerrainColliderCreateTrees10000(benchmark::State& state)
{
    TerrainColliderScene scene;
    Orvel::GameObject& prefab = CreateGameObject("Tree", "Transform", "BoxCollider", nullptr);
    // Moves the prefab, which has a box collider of its own, far away from the terrain's 0 to 1000
    // range.
    prefab.GetComponentTransform().SetPosition(Vector3f(-5000, -5000, -5000));
    TreeDatabase& trees = scene.data->GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab = PPtr<Orvel::GameObject>(&prefab);
    trees.m_TreePrototypes.push_back(prototype);
    for (int i = 0; i < kColliderBenchTrees; ++i)
    {
        TreeInstance tree;
        tree.position = ColliderBenchTreePosition(i);
        tree.widthScale = tree.heightScale = 1.0f;
        trees.m_Instances.push_back(tree);
    }
    size_t actors = 0;
    for (auto _ : state)
    {
        scene.collider->CreateTrees();
        actors = scene.collider->GetTreeColliders().size();
        // Only the creation is timed. The cleanup and the scene step run with the clock stopped,
        // and each pass starts without the previous pass's actors.
        state.PauseTiming();
        scene.collider->CleanupTreeColliders();
        // Released actors are freed at the scene's next step.
        GetDynamicsScene()->simulate(0.0001f);
        // Waits for the step started above to finish, so the next pass does not begin while it is
        // running.
        GetDynamicsScene()->fetchResults(true);
        state.ResumeTiming();
    }
    // The scene's destructor destroys only its own terrain object and data, so the prefab is
    // destroyed here.
    DestroyObjectHighLevel(&prefab, true);
    state.counters["actors"] = (double)actors;
}
BENCHMARK(BM_TerrainColliderCreateTrees10000)->Unit(benchmark::kMillisecond);

void BM_BulletTreeCompounds10000(benchmark::State& state)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    const int n = 13;
    size_t objects = 0;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<btCompoundShape>> compounds(n * n);
        std::vector<std::unique_ptr<btCollisionObject>> cells(n * n);
        std::vector<std::unique_ptr<btBoxShape>> boxes;
        boxes.reserve(kColliderBenchTrees);
        for (int i = 0; i < kColliderBenchTrees; ++i)
        {
            const Vector3f p = ColliderBenchTreePosition(i);
            // Row by z, column by x. Tree 1 at (0.794, 0.508) falls in column 10 and row 6, which
            // is cell 6 * 13 + 10 = 88. The min holds the index to the last cell, 168.
            const int cell = std::min(n * n - 1, (int)(p.z * n) * n + (int)(p.x * n));
            if (!cells[cell])
            {
                // The false turns off the compound's internal bounding tree, and no room for
                // children is reserved.
                compounds[cell].reset(new btCompoundShape(false, 0));
                cells[cell].reset(new btCollisionObject);
                cells[cell]->setCollisionShape(compounds[cell].get());
                world.addCollisionObject(cells[cell].get());
            }
            boxes.emplace_back(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
            // The cell objects are never given a transform, so each child's offset is its position
            // on the terrain.
            compounds[cell]->addChildShape(
                btTransform(btQuaternion::getIdentity(), btVector3(p.x * kColliderBenchSize, 0.0f, p.z * kColliderBenchSize)),
                boxes.back().get());
            // The layer rebuilds the compound's bounds as each shape is added.
            compounds[cell]->recalculateLocalAabb();
            // Hands the new bounds to the broadphase, which learned of this object while it was
            // still empty. The rebuild before it visits all children so far, so a cell of 59 boxes
            // costs 59 * 60 / 2 = 1770 visits.
            world.updateSingleAabb(cells[cell].get());
        }
        objects = 0;
        state.PauseTiming();
        for (auto& cell : cells)
            if (cell)
            {
                // The world outlives this pass and holds raw pointers, so each object must leave
                // it before the vectors free it.
                world.removeCollisionObject(cell.get());
                ++objects;
            }
        // The clock runs again before the pass ends, so freeing the boxes, objects and compounds
        // is part of the measured time.
        state.ResumeTiming();
    }
    state.counters["actors"] = (double)objects;
}
BENCHMARK(BM_BulletTreeCompounds10000)->Unit(benchmark::kMillisecond);

// Same cells and boxes as the benchmark above, but the objects stay out of the world until their
// compounds are complete.
void BM_BulletTreeCompoundsPlain10000(benchmark::State& state)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    const int n = 13;
    size_t objects = 0;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<btCompoundShape>> compounds(n * n);
        std::vector<std::unique_ptr<btCollisionObject>> cells(n * n);
        std::vector<std::unique_ptr<btBoxShape>> boxes;
        boxes.reserve(kColliderBenchTrees);
        for (int i = 0; i < kColliderBenchTrees; ++i)
        {
            const Vector3f p = ColliderBenchTreePosition(i);
            const int cell = std::min(n * n - 1, (int)(p.z * n) * n + (int)(p.x * n));
            if (!cells[cell])
            {
                compounds[cell].reset(new btCompoundShape(false, 0));
                cells[cell].reset(new btCollisionObject);
                cells[cell]->setCollisionShape(compounds[cell].get());
            }
            boxes.emplace_back(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
            compounds[cell]->addChildShape(
                btTransform(btQuaternion::getIdentity(), btVector3(p.x * kColliderBenchSize, 0.0f, p.z * kColliderBenchSize)),
                boxes.back().get());
        }
        // Each object enters the broadphase once, with its final bounds, so no later bounds update
        // is needed.
        for (auto& cell : cells)
            if (cell)
                world.addCollisionObject(cell.get());
        objects = 0;
        state.PauseTiming();
        for (auto& cell : cells)
            if (cell)
            {
                world.removeCollisionObject(cell.get());
                ++objects;
            }
        state.ResumeTiming();
    }
    state.counters["actors"] = (double)objects;
}
BENCHMARK(BM_BulletTreeCompoundsPlain10000)->Unit(benchmark::kMillisecond);
} // namespace
