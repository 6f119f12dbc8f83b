#pragma once

// A fixture with a time manager, particle systems on active game objects and a
// recording stand-in for the job system.

#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Settings/TimeManager.h"

/// What the pipeline asked of the job system.
struct RecordedJobCalls
{
    struct Group
    {
        std::vector<Job> jobs;
        int priority;
        JobFence* fence;
    };
    std::vector<Group> groups;
    std::vector<JobFence*> completed;
    std::vector<unsigned> waitedFences;
    /// Run scheduled jobs at once on the calling thread.
    bool runJobs = true;
};

extern RecordedJobCalls* gRecordedJobCalls;

class ParticleSystemTest : public ObjectModelTest
{
protected:
    static void SetUpTestSuite() { EnsureGameObjectModel(); }
    void SetUp() override;
    void TearDown() override;

    /// A new particle system on an active game object (with a transform).
    ParticleSystem& NewSystem(const char* name = "Particles");
    /// Destroys the game object of a system made by NewSystem.
    void DestroySystemObject(ParticleSystem& system);
    /// Sets the frame delta exactly (zero included).
    void SetDelta(float dt) { time->m_ActiveTime.m_DeltaTime = dt; }
    /// One frame of the player loop's particle hooks.
    void Frame(float dt);
    /// Adds records of the given lifetime (start lifetime the same).
    void SetParticles(ParticleSystem& system, int count, float lifetime);

    TimeManager* time = nullptr;
    RecordedJobCalls recorded;

private:
    Object* m_PreviousTime = nullptr;
    bool m_Ready = false;
    bool m_WorldWasPlaying = false;
    ParticleSystemJobCalls m_PreviousCalls;
    /// The systems' game objects by instance ID: a test may destroy one itself,
    /// or through a parent, before the tear-down.
    std::vector<int> m_GameObjects;
};
