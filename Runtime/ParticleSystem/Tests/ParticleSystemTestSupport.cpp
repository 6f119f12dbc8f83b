/*
 * Replaces the job system's call table with recorders and builds the time manager, systems and
 * particle records that particle tests run on. SetUp saves the earlier time manager, call table
 * and world-playing flag, then installs its own; TearDown destroys the game objects and puts the
 * saved ones back. The recorders find the running fixture through gRecordedJobCalls, so they may
 * be called only while that pointer is set.
 */
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

#include <algorithm>

RecordedJobCalls* gRecordedJobCalls = nullptr;

namespace
{
void RecordSchedule(JobFence& fence, const Job* jobs, int count, int priority)
{
    // The group is stored before its jobs run, so work that a job schedules in turn is recorded
    // after its parent. The Job structs are copied, but what their userData points to is not.
    RecordedJobCalls::Group group;
    group.jobs.assign(jobs, jobs + count);
    group.priority = priority;
    group.fence = &fence;
    gRecordedJobCalls->groups.push_back(group);
    if (gRecordedJobCalls->runJobs)
        for (int i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
    // Any non-empty value marks the fence as set.
    fence.id.group = reinterpret_cast<JobGroup*>(&gRecordedJobCalls->groups);
}

void RecordComplete(JobFence& fence)
{
    gRecordedJobCalls->completed.push_back(&fence);
    fence = JobFence();
}

void RecordWait(unsigned fence)
{
    gRecordedJobCalls->waitedFences.push_back(fence);
}
}

void ParticleSystemTest::SetUp()
{
    // New systems wait for an explicit Play.
    m_WorldWasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(false);
    m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
    time->SetDeltaTimeHack(0.1f);
    time->SetFixedDeltaTime(0.02f);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    gRecordedJobCalls = &recorded;
    m_PreviousCalls = gParticleSystemJobCalls;
    gParticleSystemJobCalls = { &RecordSchedule, &RecordComplete, &RecordWait };
    ASSERT_NE(nullptr, gParticleSystemManager);
    ASSERT_TRUE(gParticleSystemManager->activeEmitters.empty());
    m_Ready = true;
}

void ParticleSystemTest::TearDown()
{
    if (!m_Ready)
    {
        ObjectModelTest::TearDown();
        return;
    }
    // Newest objects go first. An ID whose object is already gone gives null and is skipped.
    for (size_t i = m_GameObjects.size(); i-- > 0;)
        if (Object* go = Object::IDToPointer(m_GameObjects[i]))
            DestroyObjectHighLevel(go, true);
    m_GameObjects.clear();
    // Cleared only after the objects are destroyed, and while the recorders are still installed.
    // The next SetUp asserts that activeEmitters is empty.
    gParticleSystemManager->activeEmitters.resize_uninitialized(0);
    gParticleSystemManager->needSync = false;
    gParticleSystemManager->geometryFence = 0;
    gParticleSystemManager->jobsFence = JobFence();
    gParticleSystemManager->collisionJobsFence = JobFence();
    gParticleSystemJobCalls = m_PreviousCalls;
    gRecordedJobCalls = nullptr;
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
    SetIsWorldPlaying(m_WorldWasPlaying);
    ObjectModelTest::TearDown();
}

ParticleSystem& ParticleSystemTest::NewSystem(const char* name)
{
    Orvel::GameObject& go = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
    m_GameObjects.push_back(go.GetInstanceID());
    return *static_cast<ParticleSystem*>(go.QueryComponentExactTypeImplementation(ParticleSystem::GetClassIDStatic()));
}

void ParticleSystemTest::DestroySystemObject(ParticleSystem& system)
{
    // The pointer is taken first because the system dies with its game object.
    Orvel::GameObject* go = &system.GetGameObject();
    m_GameObjects.erase(std::remove(m_GameObjects.begin(), m_GameObjects.end(), go->GetInstanceID()),
                        m_GameObjects.end());
    DestroyObjectHighLevel(go, true);
}

void ParticleSystemTest::Frame(float dt)
{
    SetDelta(dt);
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}

void ParticleSystemTest::SetParticles(ParticleSystem& system, int count, float lifetime)
{
    // The count must not be negative, as it becomes the vector's size. Three records lie at x = 0,
    // 1 and 2.
    std::vector<ParticleSystemParticle> records(count);
    for (int i = 0; i < count; ++i)
    {
        ParticleSystemParticle& record = records[i];
        record = ParticleSystemParticle();
        record.position = Vector3f((float)i, 0.0f, 0.0f);
        record.size = 1.0f;
        record.lifetime = lifetime;
        record.startLifetime = lifetime;
    }
    system.SetParticlesExternal(records.data(), count);
}
