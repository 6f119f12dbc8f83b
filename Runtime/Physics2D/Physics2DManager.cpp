#include "Runtime/Physics2D/Physics2DManager.h"

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2World.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
Physics2DState* gPhysics2DState = nullptr;

// The hooks stay installed after clean-up; they then find no state.
void Physics2DFixedUpdateHook()
{
    if (gPhysics2DState != nullptr && gPhysics2DState->m_Manager != nullptr)
        gPhysics2DState->m_Manager->FixedUpdate();
}

void Physics2DDynamicUpdateHook()
{
    if (gPhysics2DState != nullptr && gPhysics2DState->m_Manager != nullptr)
        gPhysics2DState->m_Manager->DynamicUpdate();
}
}

Physics2DManager::Physics2DManager()
{
}

Physics2DManager::~Physics2DManager()
{
}

void Physics2DManager::FixedUpdate()
{
    if (gPhysics2DState == nullptr || gPhysics2DState->m_World == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    // Before the settings asset exists the counts are their reset values.
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const int velocityIterations = settings != nullptr ? settings->m_VelocityIterations : 8;
    const int positionIterations = settings != nullptr ? settings->m_PositionIterations : 3;
    gPhysics2DState->m_World->Step(dt, velocityIterations, positionIterations);
    gPhysics2DState->m_CollisionListener.ReportCollisions();
}

void Physics2DManager::DynamicUpdate()
{
}

void Physics2DState::Initialize()
{
    m_Manager = static_cast<Physics2DManager*>(GetIPhysics2D());
    CreateWorld(Vector2f(0.0f, -9.81f));
    gPlayerLoopCallbacks.Physics2DFixedUpdate = &Physics2DFixedUpdateHook;
    gPlayerLoopCallbacks.Physics2DUpdate = &Physics2DDynamicUpdateHook;
}

void Physics2DState::CreateWorld(const Vector2f& gravity)
{
    m_World = new b2World(b2Vec2(gravity.x, gravity.y));
    m_World->SetContactListener(&m_CollisionListener);
    m_World->SetContactFilter(&m_ContactFilter);
    b2BodyDef ground;
    m_GroundBody = m_World->CreateBody(&ground);
}

void Physics2DState::RecreateWorld()
{
    if (m_World == nullptr || m_World->GetBodyCount() > 1 || m_World->GetJointCount() != 0)
        return;
    if (m_GroundBody != nullptr && (m_GroundBody->GetFixtureList() != nullptr || m_GroundBody->GetJointList() != nullptr))
        return;
    DestroyWorld();
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    CreateWorld(settings != nullptr ? settings->m_Gravity : Vector2f(0.0f, -9.81f));
}

void Physics2DState::DestroyWorld()
{
    if (m_World != nullptr)
    {
        if (m_GroundBody != nullptr)
            m_World->DestroyBody(m_GroundBody);
        delete m_World;
    }
    m_World = nullptr;
    m_GroundBody = nullptr;
}

void Physics2DState::Cleanup()
{
    DestroyWorld();
    m_Manager = nullptr;
}

void InitializePhysicsManager2D()
{
    void* memory = ORVEL_MALLOC_ALIGNED(kMemPhysics, sizeof(Physics2DState), alignof(Physics2DState));
    Physics2DState* state = static_cast<Physics2DState*>(memory);
    state->m_Manager = nullptr;
    state->m_World = nullptr;
    state->m_GroundBody = nullptr;
    new (&state->m_CollisionListener) CollisionListener2D();
    new (&state->m_ContactFilter) ContactFilter2D();
    gPhysics2DState = state;
    state->Initialize();
}

void CleanupPhysicsManager2D()
{
    Physics2DState* state = gPhysics2DState;
    state->Cleanup();
    state->m_CollisionListener.Cleanup();
    state->m_CollisionListener.~CollisionListener2D();
    state->m_ContactFilter.~ContactFilter2D();
    ORVEL_FREE(kMemPhysics, state);
    gPhysics2DState = nullptr;
}

void RecreatePhysicsWorld2D()
{
    if (gPhysics2DState != nullptr)
        gPhysics2DState->RecreateWorld();
}

b2World* GetPhysicsWorld2D()
{
    return gPhysics2DState != nullptr ? gPhysics2DState->m_World : nullptr;
}

b2Body* GetPhysicsGroundBody2D()
{
    return gPhysics2DState != nullptr ? gPhysics2DState->m_GroundBody : nullptr;
}

Physics2DManager* GetPhysicsManager2D()
{
    return gPhysics2DState != nullptr ? gPhysics2DState->m_Manager : nullptr;
}
