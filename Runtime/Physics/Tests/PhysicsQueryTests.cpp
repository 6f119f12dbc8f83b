// The physics manager's scene queries answer from its query object. The
// physics layer has no scene queries yet, so the query object reports no hit
// for any of them; the scene-query issue (phys-4) gives it real answers, and
// its tests then cast against real colliders.
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Geometry/Ray.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace
{
TEST_F(PhysicsTest, SceneQueriesForwardToTheQueryObjectAndAnswerNoHitsUntilItHasSceneQueries)
{
    Orvel::GameObject& go = NewGameObject("Body");
    Rigidbody& body = AddBody(go);
    Collider& box = AddBox(go);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);

    const Ray ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0));
    const Vector3f center(0, 0, 0), extents(1, 1, 1), down(0, -1, 0);
    const Quaternionf identity(0, 0, 0, 1);
    const QueryTriggerInteraction qti = kQueryTriggersGlobalSetting;
    RaycastHit hit;
    RaycastHit hits[4];
    Collider* colliders[4] = {};

    // The collecting queries hand back the query object's own result vectors,
    // emptied: a stale entry left from before shows that the call reached it.
    Orvel::PhysicsQuery& query = manager->m_Query;
    typedef PhysicsManager::HitResults Hits;
    const std::function<const Hits&()> hitQueries[] = {
        [&]() -> const Hits& { return manager->RaycastAll(ray, 10, -1, qti); },
        [&]() -> const Hits& { return manager->CapsuleCastAll(center, down, 0.5f, down, 10, -1, qti); },
        [&]() -> const Hits& { return manager->BoxCastAll(center, extents, down, identity, 10, -1, qti); },
        [&]() -> const Hits& { return manager->SweepRigidbodyTestAll(*body.GetActor(), down, 10, -1, qti); },
    };
    for (const auto& hitQuery : hitQueries)
    {
        query.m_HitResults.assign(1, RaycastHit());
        const Hits& list = hitQuery();
        EXPECT_EQ(&query.m_HitResults, &list);
        EXPECT_TRUE(list.empty());
    }
    Collider* stale = &box;
    query.m_ColliderResults.assign(1, stale);
    EXPECT_EQ(&query.m_ColliderResults, &manager->OverlapSphere(center, 2, -1, qti));
    EXPECT_TRUE(query.m_ColliderResults.empty());
    query.m_ColliderResults.assign(1, stale);
    EXPECT_EQ(&query.m_ColliderResults, &manager->OverlapBox(center, extents, identity, -1, qti));
    EXPECT_TRUE(query.m_ColliderResults.empty());

    const bool answers[] = {
        manager->RaycastTest(ray, 10, -1, qti),
        manager->Raycast(ray, 10, hit, -1, qti),
        manager->CapsuleCast(center, down, 0.5f, down, 10, hit, -1, qti),
        manager->CapsuleTest(center, down, 0.5f, -1, qti),
        manager->BoxCast(center, extents, down, identity, 10, hit, -1, qti),
        manager->BoxTest(center, extents, identity, -1, qti),
        manager->SphereTest(center, 2, -1, qti),
        manager->SweepRigidbodyTest(*body.GetActor(), down, 10, hit, -1, qti),
    };
    for (bool answer : answers)
        EXPECT_FALSE(answer);
    EXPECT_EQ(0, manager->RaycastNonAlloc(ray, hits, 4, 10, -1, qti));
    EXPECT_EQ(0, manager->CapsuleCastNonAlloc(center, down, 0.5f, down, hits, 4, 10, -1, qti));
    EXPECT_EQ(0, manager->BoxCastNonAlloc(center, extents, down, hits, 4, identity, 10, -1, qti));
    EXPECT_EQ(0, manager->OverlapSphereNonAlloc(center, 2, colliders, 4, -1, qti));
    EXPECT_EQ(0, manager->OverlapBoxNonAlloc(center, extents, identity, colliders, 4, -1, qti));
    EXPECT_EQ(nullptr, colliders[0]);
}
}
