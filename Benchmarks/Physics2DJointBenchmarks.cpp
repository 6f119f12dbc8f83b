// The 2D fixed step of a chain of 200 bodies joined by hinge joint components
// with finite break forces (so the step's break walk asks every joint for its
// reaction) against a bare solver step of the same bodies and revolute joints
// made directly. The ratio of the pair is what the components and the break
// checks cost per step.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2RevoluteJoint.h"
#include "Runtime/Physics2D/solver/b2World.h"

namespace
{
const int kChainLinks = 200;
const float kChainStep = 0.02f;
const float kChainSpacing = 0.5f;

/// Where link i starts: a horizontal chain from the origin, which swings down.
b2Vec2 ChainLinkPosition(int i)
{
    return b2Vec2((float)(i + 1) * kChainSpacing, 10.0f);
}

void AddChainFixture(b2Body* body)
{
    b2CircleShape circle;
    circle.m_radius = 0.2f;
    body->CreateFixture(&circle, 1.0f);
    body->SetSleepingAllowed(false);
}

void BM_Physics2DFixedUpdateHingeChain(benchmark::State& state)
{
    EnsurePhysics2DObjectModelForBenchmarks();
    InitializeModule_Physics2D();
    InitializePhysicsManager2D();
    std::vector<Orvel::GameObject*> links;
    Rigidbody2D* previous = nullptr;
    for (int i = 0; i < kChainLinks; ++i)
    {
        Orvel::GameObject& go = CreateGameObject("Link", "Transform", "Rigidbody2D", nullptr);
        const b2Vec2 position = ChainLinkPosition(i);
        go.GetComponentTransform().SetPosition(Vector3f(position.x, position.y, 0.0f));
        Rigidbody2D* body = go.QueryComponent<Rigidbody2D>();
        body->Create();
        AddChainFixture(body->GetBody());
        HingeJoint2D* hinge = static_cast<HingeJoint2D*>(AddComponent(go, ClassTraits_HingeJoint2D::kClassID, nullptr, nullptr));
        // The pivot halfway back to the previous link (the first one's on the
        // ground), given on both sides: in play a joint configures its
        // connected anchor only when it is first made.
        hinge->SetConnectedBody(PPtr<Rigidbody2D>(previous));
        hinge->SetAutoConfigureConnectedAnchor(false);
        hinge->SetAnchor(Vector2f(-0.5f * kChainSpacing, 0.0f));
        const b2Vec2 pivot = position - b2Vec2(0.5f * kChainSpacing, 0.0f);
        hinge->SetConnectedAnchor(previous != nullptr ? Vector2f(0.5f * kChainSpacing, 0.0f) : Vector2f(pivot.x, pivot.y));
        hinge->SetBreakForce(1e9f);
        previous = body;
        links.push_back(&go);
    }
    Physics2DManager* manager = GetPhysicsManager2D();
    for (auto _ : state)
        manager->FixedUpdate();
    state.SetItemsProcessed(state.iterations() * kChainLinks);
    if (GetPhysicsWorld2D()->GetJointCount() != kChainLinks)
        state.SkipWithError("a link broke or was never made");
    for (size_t i = links.size(); i-- > 0;)
        DestroyObjectHighLevel(links[i], true);
    CleanupPhysicsManager2D();
    CleanupModule_Physics2D();
}
BENCHMARK(BM_Physics2DFixedUpdateHingeChain);

void BM_b2WorldStepRevoluteChain(benchmark::State& state)
{
    b2World world(b2Vec2(0.0f, -9.81f));
    b2BodyDef groundDef;
    b2Body* previous = world.CreateBody(&groundDef);
    for (int i = 0; i < kChainLinks; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = ChainLinkPosition(i);
        b2Body* body = world.CreateBody(&def);
        AddChainFixture(body);
        b2RevoluteJointDef joint;
        joint.Initialize(previous, body, def.position - b2Vec2(0.5f * kChainSpacing, 0.0f));
        world.CreateJoint(&joint);
        previous = body;
    }
    for (auto _ : state)
        world.Step(kChainStep, 8, 3);
    state.SetItemsProcessed(state.iterations() * kChainLinks);
}
BENCHMARK(BM_b2WorldStepRevoluteChain);
}
