#pragma once

// The effector tests' world: no gravity, effector colliders made as triggers
// or solids used by an effector, and dynamic bodies with circle colliders.

#include "Runtime/Physics2D/AreaEffector2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/PlatformEffector2D.h"
#include "Runtime/Physics2D/PointEffector2D.h"
#include "Runtime/Physics2D/SurfaceEffector2D.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2Contact.h"

class Effector2DTest : public Collider2DTest
{
protected:
    void SetUp() override
    {
        Collider2DTest::SetUp();
        GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 0.0f));
    }

    /// A box collider of size used by an effector (made afterwards by AddEffector).
    BoxCollider2D& EffectorBox(const char* name, const Vector3f& position, const Vector2f& size, bool trigger = true)
    {
        Orvel::GameObject& go = NewObject(name, position);
        BoxCollider2D& box = AddCollider<BoxCollider2D>(go);
        box.SetSize(size);
        box.SetIsTrigger(trigger);
        box.SetUsedByEffector(true);
        return box;
    }

    template<class T>
    T& AddEffector(Collider2D& collider)
    {
        return *static_cast<T*>(AddComponent(collider.GetGameObject(), T::GetClassIDStatic(), nullptr, nullptr));
    }

    /// A dynamic body of mass 1 with a circle collider of radius 0.5.
    Rigidbody2D& Ball(const char* name, const Vector3f& position)
    {
        Orvel::GameObject& go = NewObject(name, position);
        Rigidbody2D& body = AddRigidbody(go);
        AddCollider<CircleCollider2D>(go);
        return body;
    }
};
