#pragma once

// The box field the 3D query benchmarks share: 1,000 static unit boxes in rows
// of 32, 3 m apart on the ground plane, as colliders of a physics manager's
// scene and as the same boxes in a bare Bullet collision world, and the rays
// that cross them (ray i runs along x over row i % 31, at heights that hit
// about two rays in three).

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace BoxField
{
const int kBoxes = 1000;
const int kRow = 32;

inline Vector3f BoxCentre(int i)
{
    return Vector3f((float)(i % kRow) * 3.0f, 0.0f, (float)(i / kRow) * 3.0f);
}

inline void RayOf(int i, Vector3f& from, Vector3f& to)
{
    const float z = (float)(i % 31) * 3.0f + (float)(i % 7) * 0.1f;
    const float y = (float)(i % 3) * 0.4f - 0.2f;
    from = Vector3f(-5.0f, y, z);
    to = Vector3f(100.0f, y + 0.5f, z);
}

/// The boxes as box colliders in the scene of a physics manager of its own,
/// installed in the manager slot while it lives.
struct ManagerScene
{
    std::vector<Orvel::GameObject*> objects;
    BenchmarkPhysicsManager physics;
    PhysicsManager* manager = physics.manager;

    ManagerScene()
    {
        for (int i = 0; i < kBoxes; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Box", "Transform", nullptr);
            go.GetComponentTransform().SetPosition(BoxCentre(i));
            AddComponentUnchecked(go, ClassTraits_BoxCollider::kClassID, nullptr, nullptr);
            objects.push_back(&go);
        }
    }

    ~ManagerScene()
    {
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
    }
};

/// The same boxes in a bare Bullet collision world.
struct BulletScene
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    BulletScene()
    {
        box.setMargin(0.0f);
        for (int i = 0; i < kBoxes; ++i)
        {
            objects.emplace_back(new btCollisionObject);
            const Vector3f c = BoxCentre(i);
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            objects.back()->setCollisionShape(&box);
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
    }

    ~BulletScene()
    {
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
    }

    /// Whether ray i hits a box (the closest hit, as a query asks for).
    bool RayTest(int i)
    {
        Vector3f from, to;
        RayOf(i, from, to);
        btCollisionWorld::ClosestRayResultCallback hit(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z));
        world.rayTest(hit.m_rayFromWorld, hit.m_rayToWorld, hit);
        return hit.hasHit();
    }
};
}
