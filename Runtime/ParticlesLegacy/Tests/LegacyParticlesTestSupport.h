#pragma once

// A fixture for the legacy particle components: a time manager and a
// delayed-call manager in the context, the generators at their seeds, game
// objects made from component names, and a recording raycast interface.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/Geometry/Ray.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticlesLegacy/MeshParticleEmitter.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"
#include "Runtime/ParticlesLegacy/WorldParticleCollider.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/TimeManager.h"

/// Records every ray and answers with one configured hit (or none).
class RecordingRaycast : public IRaycast
{
public:
    struct Call
    {
        Ray ray;
        float distance;
        int mask;
        int queryTriggerInteraction;
    };

    bool Raycast(const Ray& ray, float distance, int mask, int queryTriggerInteraction, RaycastHit& hit) override
    {
        calls.push_back({ray, distance, mask, queryTriggerInteraction});
        if (onCall)
            onCall();
        if (!hits)
            return false;
        hit = answer;
        return true;
    }

    std::vector<Call> calls;
    bool hits = false;
    RaycastHit answer;
    std::function<void()> onCall;
};

class LegacyParticlesTest : public ObjectModelTest
{
protected:
    static void SetUpTestSuite() { EnsureGameObjectModel(); }

    void SetUp() override
    {
        m_WorldWasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        SetDelta(0.1f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        m_PreviousDelayed = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
        delayed = static_cast<DelayedCallManager*>(Produce(ClassTraits_DelayedCallManager::kClassID));
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
        m_PreviousRaycast = GetRaycastInterface();
        SetRaycastInterface(&raycast);
        ResetRandSeedForEmitter();
        ResetEllipsoidEmitterRand();
        ResetRandSeedForMeshParticleEmitter();
        ResetRandSeed();
        ASSERT_TRUE(ParticleEmitter::GetActiveEmitters().empty());
    }

    void TearDown() override
    {
        for (size_t i = m_GameObjects.size(); i-- > 0;)
            if (Object* go = Object::IDToPointer(m_GameObjects[i]))
                DestroyObjectHighLevel(go, true);
        m_GameObjects.clear();
        delayed->ClearAll();
        SetRaycastInterface(m_PreviousRaycast);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_PreviousDelayed);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        SetIsWorldPlaying(m_WorldWasPlaying);
        ObjectModelTest::TearDown();
        EXPECT_TRUE(ParticleEmitter::GetActiveEmitters().empty());
    }

    void SetDelta(float dt) { time->m_ActiveTime.m_DeltaTime = dt; }

    /// An active game object with a transform and the named components (null-terminated).
    template<class... Names>
    Orvel::GameObject& NewObject(const char* name, Names... components)
    {
        Orvel::GameObject& go = CreateGameObject(name, "Transform", components..., nullptr);
        m_GameObjects.push_back(go.GetInstanceID());
        return go;
    }

    /// An active ellipsoid emitter with the named extra components.
    template<class... Names>
    EllipsoidParticleEmitter& NewEllipsoid(Names... components)
    {
        Orvel::GameObject& go = NewObject("Emitter", "EllipsoidParticleEmitter", components...);
        return *go.QueryComponent<EllipsoidParticleEmitter>();
    }

    /// One frame of the legacy particle hook with delta dt.
    void Frame(float dt)
    {
        SetDelta(dt);
        ParticleEmitter::UpdateAllParticleSystems();
    }

    /// The number of draws gen has taken since before (at most 64).
    static int DrawsSince(Rand before, const Rand& gen)
    {
        for (int n = 0; n <= 64; ++n)
        {
            if (before.x == gen.x && before.y == gen.y && before.z == gen.z && before.w == gen.w)
                return n;
            before.Get();
        }
        return -1;
    }

    TimeManager* time = nullptr;
    DelayedCallManager* delayed = nullptr;
    RecordingRaycast raycast;

private:
    bool m_WorldWasPlaying = false;
    Object* m_PreviousTime = nullptr;
    Object* m_PreviousDelayed = nullptr;
    IRaycast* m_PreviousRaycast = nullptr;
    std::vector<int> m_GameObjects;
};

/// A particle of the given life at position, at rest, size 1, white.
inline Particle LegacyTestParticle(const Vector3f& position, float energy, float startEnergy)
{
    Particle p = ZeroParticle();
    p.position = position;
    p.size = 1.0f;
    p.energy = energy;
    p.startEnergy = startEnergy;
    p.color = ColorRGBA32(255, 255, 255, 255);
    return p;
}
