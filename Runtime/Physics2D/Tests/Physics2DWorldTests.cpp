// The 2D module and world state: start-up, recreation after a scene change,
// clean-up and the module functions.
#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2World.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"

namespace
{
// Exercises the 2D world through its global accessors and the player loop hooks. Tests on the
// fixture start with a fresh world and a settings object already in its manager slot, so they
// change that object and then ask for a recreation or a step. The two tests without the fixture
// make the initialise and clean-up calls themselves and leave no world behind. The adapter below
// forwards its transfer to a settings object it doesn't own, which lets the safe reader fill that
// object from a hand-built type tree.
struct WorldFields
{
    Physics2DSettings* settings;
    static const char* GetTypeString() { return "Physics2DSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        settings->Transfer(transfer);
    }
};
}

TEST_F(Physics2DWorldTest, StartsWithOneStaticGroundBodyAndTheHooks)
{
    b2World* world = GetPhysicsWorld2D();
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(0.0f, world->GetGravity().x);
    EXPECT_EQ(-9.81f, world->GetGravity().y);
    EXPECT_EQ(1, world->GetBodyCount());
    b2Body* ground = GetPhysicsGroundBody2D();
    EXPECT_EQ(ground, world->GetBodyList());
    EXPECT_EQ(b2_staticBody, ground->GetType());
    EXPECT_EQ(nullptr, ground->GetUserData());
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.Physics2DFixedUpdate);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.Physics2DUpdate);
}

TEST_F(Physics2DWorldTest, RecreationTakesTheSettingsGravityOnlyForAnEmptyWorld)
{
    // Changing the settings object leaves the existing world alone; the new gravity shows only
    // once a recreation goes through.
    settings->m_Gravity = Vector2f(2.0f, -3.0f);
    b2World* old = GetPhysicsWorld2D();

    // A surviving body keeps the old world.
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = old->CreateBody(&def);
    RecreatePhysicsWorld2D();
    EXPECT_EQ(old, GetPhysicsWorld2D());
    old->DestroyBody(body);

    // So does a fixture on the ground body.
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    // The extra body is gone and the count is back to one, so only this fixture can hold the
    // recreation back.
    b2Fixture* fixture = GetPhysicsGroundBody2D()->CreateFixture(&circle, 0.0f);
    RecreatePhysicsWorld2D();
    EXPECT_EQ(old, GetPhysicsWorld2D());
    GetPhysicsGroundBody2D()->DestroyFixture(fixture, true);

    // Nothing but the bare ground body is left, so this call goes through. Gravity shows the new
    // world rather than a pointer comparison, because a new allocation may land at the old
    // address.
    RecreatePhysicsWorld2D();
    b2World* world = GetPhysicsWorld2D();
    EXPECT_EQ(2.0f, world->GetGravity().x);
    EXPECT_EQ(-3.0f, world->GetGravity().y);
    EXPECT_EQ(1, world->GetBodyCount());
    EXPECT_EQ(world->GetBodyList(), GetPhysicsGroundBody2D());
    EXPECT_EQ(nullptr, GetPhysicsGroundBody2D()->GetUserData());
}

TEST_F(Physics2DWorldTest, FixedUpdateStepsTheWorld)
{
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = GetPhysicsWorld2D()->CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    body->CreateFixture(&circle, 1.0f);
    // Calls the registered hook directly, as the player loop would. The body starts at the origin
    // with no velocity, so a negative y can only come from a step under the default gravity.
    gPlayerLoopCallbacks.Physics2DFixedUpdate();
    EXPECT_LT(body->GetPosition().y, 0.0f);
    GetPhysicsWorld2D()->DestroyBody(body);
}

TEST(Physics2DModuleTest, ManagerLivesFromModuleInitialisationToCleanup)
{
    // Starts the test from no manager, whatever ran earlier in the process.
    CleanupModule_Physics2D();
    EXPECT_EQ(nullptr, GetIPhysics2D());
    InitializeModule_Physics2D();
    IPhysics2D* manager = GetIPhysics2D();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(0u, (uintptr_t)manager % 16);
    InitializePhysicsManager2D();
    EXPECT_EQ(manager, GetPhysicsManager2D());
    // The world state goes before the module's manager, the reverse of the start order.
    CleanupPhysicsManager2D();
    EXPECT_EQ(nullptr, GetPhysicsWorld2D());
    CleanupModule_Physics2D();
    EXPECT_EQ(nullptr, GetIPhysics2D());
}

TEST(Physics2DModuleTest, ClassInitialisationCreatesTheWorldAndTheNameConversion)
{
    EnsureObjectModel();
    Physics2DSettings::InitializeClass();
    ASSERT_NE(nullptr, GetPhysicsWorld2D());
    EXPECT_EQ(1, GetPhysicsWorld2D()->GetBodyCount());

    TypeTree stored;
    SetTypeTreeRoot(stored, "Physics2DSettings", "Base", 2);
    // The stored tree holds just the former name, so m_ChangeStopsCallbacks can become true only
    // through the name conversion.
    AddTypeTreeNode(stored, stored.Root(), "bool", "m_DeleteStopsCallbacks", 1, 0);
    FinishTypeTree(stored);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored).Set("m_DeleteStopsCallbacks", 1).Write();
    Physics2DSettings* settings =
        static_cast<Physics2DSettings*>(Object::Produce(Physics2DSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    WorldFields fields{settings};
    ReadSafe(stored, bytes, fields);
    EXPECT_TRUE(settings->m_ChangeStopsCallbacks);
    LockObjectCreation();
    delete_object_internal(settings);
    UnlockObjectCreation();

    Physics2DSettings::CleanupClass();
    EXPECT_EQ(nullptr, GetPhysicsWorld2D());
    // The callback list outlives this test. Without this, a world destroyed in a later test could
    // still call the recreation.
    GlobalCallbacks::Get().didDestroyWorld.Unregister(&RecreatePhysicsWorld2D);
}
