// One clothing-scene step of a 32 x 32 cloth with its top row fixed and one
// collision sphere: through the cloth component and the physics layer (the
// skinned buffers handed over, the step, the read-back into them), against
// Bullet's own soft body of the same grid, fixed row and sphere stepped in a
// bare soft-rigid world. Both take two solver steps of 1/120 s per frame.
#include <benchmark/benchmark.h>

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/PhysXHost.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
const int kClothBenchSide = 32;
const float kClothBenchSize = 3.1f;  // 0.1 between particles
const float kClothBenchFrame = 1.0f / 60.0f;
// The top of the sphere is at y = -1.0 + 0.5 = -0.5, under the middle of a grid that starts flat
// at y = 0. The cloth has to sag by half a unit before it touches.
const Vector3f kClothBenchSphere(1.5f, -1.0f, 1.5f);
const float kClothBenchSphereRadius = 0.5f;

/// The cloth component on a skinned mesh renderer over the grid, in the clothing scene.
struct ComponentCloth
{
    PhysicsManager* manager = nullptr;
    TimeManager* time = nullptr;
    Orvel::Cloth* cloth = nullptr;
    // The grid positions, row by row. They supply the mesh vertices, and their address is handed
    // to the cloth in each frame, so the buffer has to live as long as the fixture.
    std::vector<Vector3f> skinned;
    Object* previousManager = nullptr;
    Object* previousTime = nullptr;
    bool wasPlaying = false;

    ComponentCloth()
    {
        EnsurePhysicsObjectModelForBenchmarks();
        // The managers and the playing state are global. They are recorded before being replaced,
        // so that the destructor can put them back for other benchmarks.
        previousManager = GetManagerPtrFromContext(ManagerContext::kPhysicsManager);
        previousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        wasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        manager = static_cast<PhysicsManager*>(
            Object::Produce(ClassTraits_PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        // Placed in the context before it awakes, so a lookup made during the awake finds this
        // manager and not the previous one.
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        time = static_cast<TimeManager*>(
            Object::Produce(ClassTraits_TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Fixes the frame time at 1/60 s, the same span the Bullet world advances per frame.
        time->SetDeltaTimeHack(kClothBenchFrame);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);

        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<uint32_t> triangles;
        // 32 particles leave 31 gaps, so 3.1 / 31 gives the spacing of 0.1.
        const float step = kClothBenchSize / (kClothBenchSide - 1);
        for (int r = 0; r < kClothBenchSide; ++r)
            for (int c = 0; c < kClothBenchSide; ++c)
                skinned.push_back(Vector3f(c * step, 0.0f, r * step));
        for (int r = 0; r + 1 < kClothBenchSide; ++r)
            for (int c = 0; c + 1 < kClothBenchSide; ++c)
            {
                // The cell's first corner; adding the side length moves one row on. Cell (0, 0)
                // gives triangles 0, 32, 1 and 1, 32, 33. The whole grid has 31 * 31 * 2 = 1922
                // triangles.
                const uint32_t a = (uint32_t)(r * kClothBenchSide + c);
                triangles.insert(triangles.end(), { a, a + kClothBenchSide, a + 1, a + 1, a + kClothBenchSide, a + kClothBenchSide + 1 });
            }
        mesh->SetVertices(skinned.data(), skinned.size());
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(triangles.data(), (unsigned)triangles.size(), 0, kPrimitiveTriangles);

        Orvel::GameObject& ball = CreateGameObject("Ball", "Transform", nullptr);
        ball.GetComponentTransform().SetPosition(kClothBenchSphere);
        SphereCollider* sphere =
            static_cast<SphereCollider*>(AddComponentUnchecked(ball, ClassTraits_SphereCollider::kClassID, nullptr, nullptr));
        sphere->SetRadius(kClothBenchSphereRadius);

        Orvel::GameObject& go = CreateGameObject("Cloth", "Transform", nullptr);
        SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(
            AddComponentUnchecked(go, ClassTraits_SkinnedMeshRenderer::kClassID, nullptr, nullptr));
        renderer->SetMesh(mesh);
        cloth = static_cast<Orvel::Cloth*>(AddComponentUnchecked(go, ClassTraits_Cloth::kClassID, nullptr, nullptr));
        // One entry per vertex, in the same order as the skinned positions.
        cloth->m_Coefficients.resize_initialized(skinned.size(), ClothConstrainCoefficients());
        // The first 32 entries are row 0, at z = 0. A maximum distance of 0 holds them at their
        // skinned positions, which matches the row fixed in the Bullet cloth.
        for (int c = 0; c < kClothBenchSide; ++c)
            cloth->m_Coefficients[c].maxDistance = 0.0f;
        // The second collider of the pair is left empty, so the pair stands for one sphere.
        cloth->m_SphereColliders.push_back(Orvel::Cloth::SphereColliderPair(sphere, PPtr<SphereCollider>()));
        // Called once the mesh, the coefficients and the sphere are all set.
        cloth->Create();
        // Timed awake: a cloth that came to rest would sleep and cost nothing.
        cloth->SetSleepThreshold(0.0f);
        cloth->m_EnabledFading = 1.0f;
    }
    ~ComponentCloth()
    {
        // The cloth is destroyed while this fixture's managers are still in the context; the
        // earlier ones return only afterwards.
        if (cloth != nullptr)
            DestroyObjectHighLevel(&cloth->GetGameObject());
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, previousManager);
        SetManagerPtrInContext(ManagerContext::kTimeManager, previousTime);
        SetIsWorldPlaying(wasPlaying);
    }
    // Must hold before Frame is called, since Frame uses both the cloth and the clothing scene
    // without testing them.
    bool Ready() const { return cloth != nullptr && cloth->GetPxCloth() != nullptr && gClothingScene != nullptr; }
    void Frame()
    {
        // The buffer is handed over again before each step. Only positions are given, with a
        // stride of one Vector3f; the two other pointers stay null.
        cloth->SetUpSkinnedBuffers(skinned.data(), nullptr, nullptr, sizeof(Vector3f));
        manager->SimulateClothingScene(gClothingScene);
    }
};

/// Bullet's soft body patch of the same grid in a bare soft-rigid world.
struct BulletCloth
{
    // Declaration order matters: the world is built from pointers to the four objects above it
    // and, as members are destroyed in reverse, goes before them. The sphere likewise goes before
    // its shape.
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btSphereShape sphereShape{kClothBenchSphereRadius};
    std::unique_ptr<btRigidBody> sphere;
    btSoftBody* body = nullptr;

    BulletCloth()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Soft bodies take gravity from the world info and rigid bodies from the world, so it is
        // set in both places.
        world.getWorldInfo().m_gravity = btVector3(0, -9.81f, 0);
        world.getWorldInfo().m_sparsesdf.Initialize();
        // A mass of 0 makes the sphere static in Bullet, so the cloth cannot push it away.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &sphereShape);
        info.m_startWorldTransform.setOrigin(btVector3(kClothBenchSphere.x, kClothBenchSphere.y, kClothBenchSphere.z));
        sphere.reset(new btRigidBody(info));
        world.addRigidBody(sphere.get());
        const float s = kClothBenchSize;
        // Corners 00, 10, 01, 11; fixes 1 + 2 pin the row at z = 0, and the
        // other particles of that row are given no mass below.
        body = btSoftBodyHelpers::CreatePatch(world.getWorldInfo(), btVector3(0, 0, 0), btVector3(s, 0, 0), btVector3(0, 0, s),
                                              btVector3(s, 0, s), kClothBenchSide, kClothBenchSide, 1 + 2, true);
        // The patch numbers its nodes row by row, so nodes 0 to 31 form the row at z = 0. A mass
        // of 0 is stored as an inverse mass of 0, which keeps them in place.
        for (int c = 0; c < kClothBenchSide; ++c)
            body->setMass(c, 0.0f);
        body->m_cfg.piterations = 2;
        // Replaces the default flags, leaving just the signed distance collision between rigid and
        // soft bodies.
        body->m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
        world.addSoftBody(body);
        // Keeps the body awake throughout, as the zero sleep threshold does for the component
        // cloth.
        body->setActivationState(DISABLE_DEACTIVATION);
    }
    ~BulletCloth()
    {
        // The world keeps plain pointers to its bodies, so each is taken out before it is freed.
        // The sphere is freed later, when its unique_ptr member is destroyed.
        world.removeSoftBody(body);
        delete body;
        world.removeRigidBody(sphere.get());
    }
    bool Ready() const { return body != nullptr; }
    // 1/60 s divided into steps of 1/120 s gives exactly 2, the most allowed here, so no time is
    // left over for the next frame.
    void Frame() { world.stepSimulation(kClothBenchFrame, 2, kClothBenchFrame / 2); }
};

// Works with a type that can be default constructed and offers Ready and Frame, so both cloths go
// through the same settling and timing code.
template<class World>
void BM_ClothSceneStep(benchmark::State& state)
{
    World world;
    if (!world.Ready())
    {
        // Reports the failure in the results and returns before Frame could use a cloth that was
        // not made.
        state.SkipWithError("the cloth could not be made");
        return;
    }
    // Settle into the hanging swing before timing.
    for (int i = 0; i < 30; ++i)
        world.Frame();
    for (auto _ : state)
        world.Frame();
    // An item is one particle, 32 * 32 = 1024 per frame, so the item rate can be compared between
    // the two cloths.
    state.SetItemsProcessed(state.iterations() * kClothBenchSide * kClothBenchSide);
}
}

BENCHMARK_TEMPLATE(BM_ClothSceneStep, ComponentCloth)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ClothSceneStep, BulletCloth)->Unit(benchmark::kMicrosecond);
