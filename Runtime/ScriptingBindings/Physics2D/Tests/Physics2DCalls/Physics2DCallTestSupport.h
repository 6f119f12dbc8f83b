#pragma once

// A 2D world with the game-object model for the OrvelEngine.Physics2D calls,
// with the scripting runtime started, and managed arrays of the call results'
// element classes.

#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"

#include <cmath>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/ScriptingBindings/Physics2D/Physics2DBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Physics2D/Physics2DScriptingClasses.h"

class Physics2DCallTest : public Collider2DTest
{
protected:
    static void SetUpTestSuite()
    {
        Collider2DTest::SetUpTestSuite();
        // The colliders' managed classes, now that their engine classes exist.
        if (ScriptingManager* scripting = GetScriptingManagerPtr())
            scripting->RebuildClassIDToScriptingClass();
    }

    void SetUp() override
    {
        ASSERT_TRUE(ManagedRuntimeStarted());
        Collider2DTest::SetUp();
    }

    void TearDown() override
    {
        // The solver's tunables are process-wide: back to the defaults.
        settings->Reset();
        Collider2DTest::TearDown();
    }

    /// A static box collider of the given size centred at position.
    BoxCollider2D& AddBox2D(const char* name, const Vector3f& position, const Vector2f& size = Vector2f(1, 1))
    {
        BoxCollider2D& box = AddCollider<BoxCollider2D>(NewObject(name, position));
        box.SetSize(size);
        return box;
    }

    /// A dynamic body with a unit box collider at position.
    Rigidbody2D& AddBody2D(const char* name, const Vector3f& position)
    {
        Orvel::GameObject& go = NewObject(name, position);
        Rigidbody2D& body = AddRigidbody(go);
        AddCollider<BoxCollider2D>(go);
        return body;
    }

    /// A static circle collider of the given radius centred at position.
    CircleCollider2D& AddCircle2D(const char* name, const Vector3f& position, float radius)
    {
        CircleCollider2D& circle = AddCollider<CircleCollider2D>(NewObject(name, position));
        circle.SetRadius(radius);
        return circle;
    }

    static MonoArray* NewHitArray2D(uint32_t length)
    {
        return scripting_array_new(GetPhysics2DScriptingClasses().raycastHit2D, sizeof(ScriptingRaycastHit2D), length);
    }

    static MonoArray* NewColliderArray2D(uint32_t length)
    {
        return scripting_array_new(Scripting::ClassIDToScriptingType(ClassTraits_Collider2D::kClassID),
                                   sizeof(MonoObject*), length);
    }

    static ScriptingRaycastHit2D& HitAt2D(MonoArray* array, int index)
    {
        return *static_cast<ScriptingRaycastHit2D*>(
            scripting_array_element_ptr(array, index, sizeof(ScriptingRaycastHit2D)));
    }

    static MonoObject* ColliderAt2D(MonoArray* array, int index)
    {
        return *static_cast<MonoObject**>(scripting_array_element_ptr(array, index, sizeof(MonoObject*)));
    }

    /// Whether every simulated body's solver pose and its Transform are finite.
    static bool EveryPoseFinite2D()
    {
        for (b2Body* body = GetPhysicsWorld2D()->GetBodyList(); body != nullptr; body = body->GetNext())
        {
            const b2Vec2 position = body->GetPosition();
            if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(body->GetAngle()))
                return false;
            if (Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(body->GetUserData()))
            {
                const Vector3f placed = TransformOf(*rigidbody).GetPosition();
                if (!std::isfinite(placed.x) || !std::isfinite(placed.y) || !std::isfinite(placed.z))
                    return false;
            }
        }
        return true;
    }
};
