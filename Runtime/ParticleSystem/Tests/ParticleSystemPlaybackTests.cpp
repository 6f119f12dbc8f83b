/*
 * Drives particle systems through play, pause, simulation and whole frames, then checks their
 * state, stores and place in the manager's list. Play puts a system on
 * gParticleSystemManager->activeEmitters and Pause takes it off, so many tests read
 * GetManagerIndex, where -1 means unlisted. Time moves either for one system, through Update or
 * Simulate, or for the listed systems together, through SetDelta, BeginUpdateAll and EndUpdateAll.
 * The job tests switch recorded.runJobs off and read the recorded groups, fences and waits in its
 * place. needSync links the two halves of a frame: BeginUpdateAll leaves phase two owed, and
 * EndUpdateAll or SyncJobs pays it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

// Stopped, paused and playing are separate answers: a system that never played is stopped without
// being paused.
TEST_F(ParticleSystemTest, NewSystemIsStoppedAndUnlisted)
{
    ParticleSystem& system = NewSystem();
    EXPECT_TRUE(system.IsStopped());
    EXPECT_FALSE(system.IsPaused());
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(system.IsAlive());
    // -1 marks a system outside the manager's list; a listed one holds its slot number here.
    EXPECT_EQ(-1, system.GetManagerIndex());
    // Stays at 1 until a frame hands its own delta to the system; the collision job test below
    // reads 0.1 after such a frame.
    EXPECT_EQ(1.0f, system.GetJobDeltaTime());
    EXPECT_EQ(5.0f, system.GetReadOnlyState().lengthInSec);
    EXPECT_EQ(1, system.GetReadOnlyState().scalingMode);
    EXPECT_TRUE(system.GetState().supportsProcedural);
}

// Stop ends emission only. While particles live the system still counts as playing and keeps its
// slot, and the update that removes the last one also takes it off the list.
TEST_F(ParticleSystemTest, StoppedSystemPlaysOnUntilItsLastParticleDies)
{
    ParticleSystem& system = NewSystem();
    system.Play();
    SetParticles(system, 3, 0.5f);
    system.Stop();
    int frames = 0;
    // The cap of 20 frames turns particles that never die into a failed range check below, not an
    // endless loop.
    while (system.GetParticleCount() > 0 && frames < 20)
    {
        EXPECT_TRUE(system.IsPlaying());
        EXPECT_EQ(0, system.GetManagerIndex());
        Frame(0.1f);
        ++frames;
    }
    // Half a second of life at 0.1 s a frame takes five frames. Repeated float subtraction may
    // leave a sliver of life, which costs a sixth.
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 6);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(-1, system.GetManagerIndex());
}

// Play after Pause resumes: the cycle time and the particles stay as they were. The start delay,
// however, is drawn again in full and has to run out before time moves on.
TEST_F(ParticleSystemTest, PauseThenPlayKeepsTimeAndParticlesAndReArmsTheDelay)
{
    ParticleSystem& system = NewSystem();
    system.GetReadOnlyState().startDelay.scalar = 2.0f;
    system.GetReadOnlyState().startDelay.BuildCurves();
    system.Play();
    EXPECT_FLOAT_EQ(2.0f, system.GetState().delayT);
    SetParticles(system, 2, 100.0f);
    // 3 s less the 2 s of delay leaves 1 s of play. The tolerance of 0.05 is wider than one
    // sub-step of at most 0.03 s, so the check does not depend on how the delay falls across the
    // steps.
    ParticleSystem::Update(system, 3.0f, false, false);
    EXPECT_EQ(0.0f, system.GetState().delayT);
    const float playedTime = system.GetState().time;
    EXPECT_NEAR(1.0f, playedTime, 0.05f);

    system.Pause();
    EXPECT_TRUE(system.IsPaused());
    EXPECT_EQ(-1, system.GetManagerIndex());
    system.Play();
    EXPECT_EQ(playedTime, system.GetState().time);
    EXPECT_EQ(2u, system.GetParticleCount());
    // The whole half second goes into the new delay, 2.0 - 0.5 = 1.5, which is why the cycle time
    // must come out exactly equal and not merely near.
    ParticleSystem::Update(system, 0.5f, false, false);
    // The sub-step remainder of the earlier update counts against the delay.
    EXPECT_NEAR(1.5f, system.GetState().delayT, 0.03f);
    EXPECT_EQ(playedTime, system.GetState().time);
}

// Simulate(1, false) continues from the present time and then pauses. Being off the list, the
// system is not advanced again by the next frame and keeps the simulated moment.
TEST_F(ParticleSystemTest, SimulateWithoutRestartLeavesTheSystemPaused)
{
    ParticleSystem& system = NewSystem();
    system.Play();
    system.Simulate(1.0f, false);
    EXPECT_TRUE(system.IsPaused());
    EXPECT_EQ(-1, system.GetManagerIndex());
    EXPECT_NEAR(1.0f, system.GetState().time, 0.001f);
}

TEST_F(ParticleSystemTest, StartDelayDrawIsRepeatableForASeed)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemReadOnlyState& roState = system.GetReadOnlyState();
    roState.randomSeed = 7;
    MinMaxCurve& delay = roState.startDelay;
    delay.minMaxState = kMMCTwoConstants;
    delay.scalar = 4.0f;
    // Both keys lie at time 0 and carry the values 0 and 1. The curves hold fractions of the
    // scalar, so with a scalar of 4 the delay is drawn between 0 and 4.
    const Keyframe zero(0.0f, 0.0f), one(0.0f, 1.0f);
    // Assign takes a half-open range, so a pointer to one key and the pointer past it make a curve
    // of a single key.
    delay.animationCurves.min.Assign(&zero, &zero + 1);
    delay.animationCurves.max.Assign(&one, &one + 1);
    system.Play();
    // The first float drawn for seed 7 is 0.4902099, and 0.4902099 * 4 = 1.960840.
    EXPECT_NEAR(1.960840f, system.GetState().delayT, 1e-5f);
    // A separate generator with the same seed shows that the delay uses the first draw of the
    // sequence, with none taken before it.
    Rand random(7);
    EXPECT_NEAR(0.4902099f, random.GetFloat(), 1e-7f);
    system.Stop();
    // The second Play gives the same delay, so the draw starts from the seed again and does not go
    // on along the sequence.
    system.Play();
    EXPECT_NEAR(1.960840f, system.GetState().delayT, 1e-5f);
}

TEST_F(ParticleSystemTest, SubStepsAreEqualAndAtMostThirtyMilliseconds)
{
    // With a cycle far below one step every step wraps once: numLoops counts the steps.
    struct Case
    {
        // The delta is scaled by speed before it is split: 0.05 * 0.5 = 0.025 fits in one step,
        // while 0.07 / 0.03 = 2.33 is rounded up to three equal steps.
        float dt, speed;
        int steps;
        float stepLength;
    } cases[] = {
        { 0.07f, 1.0f, 3, 0.07f / 3.0f },
        { 0.025f, 1.0f, 1, 0.025f },
        { 0.05f, 0.5f, 1, 0.025f },
    };
    for (const Case& c : cases)
    {
        // A new system for each case, so numLoops starts at zero and no remainder is left from the
        // case before.
        ParticleSystem& system = NewSystem();
        // A step takes the length off once, however far it went past the end. With steps longer
        // than the cycle, time therefore stays above the length: 3 * (0.02333 - 0.001) = 0.067 in
        // the first case.
        system.GetReadOnlyState().lengthInSec = 0.001f;
        system.GetReadOnlyState().speed = c.speed;
        system.Play();
        ParticleSystem::Update(system, c.dt, false, false);
        EXPECT_EQ(c.steps, system.GetState().numLoops) << c.dt;
        // Each step wraps once: time gains a step less the cycle.
        EXPECT_NEAR(c.steps * (c.stepLength - 0.001f), system.GetState().time, 1e-5f) << c.dt;
    }
}

// A negative speed acts like zero and does not run the system backwards; otherwise the particle
// would end at x = -0.1. Bounds and cycle time are left alone as well.
TEST_F(ParticleSystemTest, ZeroOrNegativeSpeedMovesNothingAndKeepsTheBounds)
{
    for (float speed : { 0.0f, -1.0f })
    {
        ParticleSystem& system = NewSystem();
        system.Play();
        std::vector<ParticleSystemParticle> records(1);
        records[0] = ParticleSystemParticle();
        records[0].velocity = Vector3f(1.0f, 0.0f, 0.0f);
        records[0].lifetime = records[0].startLifetime = 10.0f;
        system.SetParticlesExternal(records.data(), 1);
        // Serves as a marker: a recomputed box would replace it. It is set after the particles are
        // stored, so nothing done to the bounds while storing them can interfere.
        system.GetState().bounds = MinMaxAABB(Vector3f(-5, -5, -5), Vector3f(5, 5, 5));
        system.GetReadOnlyState().speed = speed;
        ParticleSystem::Update(system, 0.1f, false, false);
        EXPECT_EQ(0.0f, system.GetParticles().position[0].x);
        EXPECT_EQ(-5.0f, system.GetState().bounds.m_Min.x);
        EXPECT_EQ(0.0f, system.GetState().time);
    }
}

// Steps of 0.03 s would need 15000 rounds for 450 s. The catch-up needs 5700 for the short cycle:
// 700 * 0.5 + 5000 * 0.02 = 450.
TEST_F(ParticleSystemTest, FarBehindSystemsCatchUpInCoarseSteps)
{
    // A half-second cycle: coarse steps of the cycle's length keep time in (0, 0.5].
    ParticleSystem& shortCycle = NewSystem();
    shortCycle.GetReadOnlyState().lengthInSec = 0.5f;
    shortCycle.Play();
    shortCycle.Simulate(450.0f, false);
    EXPECT_LE(shortCycle.GetState().time, 0.5f);
    // 700 steps of 0.5 s (one wrap each but the first), then 5000 steps of 0.02 s.
    EXPECT_NEAR(899, shortCycle.GetState().numLoops, 2);

    ParticleSystem& longCycle = NewSystem();
    longCycle.GetReadOnlyState().lengthInSec = 30.0f;
    longCycle.Play();
    longCycle.Simulate(450.0f, false);
    // 450 / 30 is exactly 15 cycles, so the last wrap falls on the very end of the run. Rounding
    // decides whether it is still counted, and 14.5 within 0.5 accepts 14 and 15.
    EXPECT_NEAR(14.5, longCycle.GetState().numLoops, 0.5);
    // Equality is allowed because time may rest on the cycle's end without having wrapped.
    EXPECT_LE(longCycle.GetState().time, 30.0f);
}

TEST_F(ParticleSystemTest, NonLoopingCycleEndsAndLoopingCycleWraps)
{
    ParticleSystem& once = NewSystem();
    once.GetReadOnlyState().looping = false;
    once.GetReadOnlyState().lengthInSec = 0.2f;
    once.Play();
    ParticleSystem::Update(once, 0.3f, false, false);
    // Past its end a non-looping system is clamped to the length, so the value is compared
    // exactly. needRestart and stopEmitting are set in the same update.
    EXPECT_EQ(0.2f, once.GetState().time);
    EXPECT_TRUE(once.GetState().needRestart);
    EXPECT_TRUE(once.GetState().stopEmitting);

    ParticleSystem& looping = NewSystem();
    looping.GetReadOnlyState().lengthInSec = 0.2f;
    looping.Play();
    ParticleSystem::Update(looping, 0.27f, false, false); // nine steps of 0.03 s
    EXPECT_EQ(1, looping.GetState().numLoops);
    // 0.27 - 0.2 = 0.07: the part of the run beyond the cycle's end carries over into the next
    // loop.
    EXPECT_NEAR(0.07f, looping.GetState().time, 1e-5f);
}

// The emitter velocity is the change of position divided by the update's delta. The first update
// after Play has no earlier position to measure from, so it has to give zero even if the transform
// was moved in between.
TEST_F(ParticleSystemTest, EmitterVelocityStartsAtZeroAfterPlay)
{
    ParticleSystem& system = NewSystem();
    system.GetReadOnlyState().moveWithTransform = false;
    Transform& transform = system.GetGameObject().GetComponentTransform();
    system.Play();
    transform.SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    ParticleSystem::Update(system, 0.1f, false, false);
    EXPECT_EQ(0.0f, system.GetState().emitterVelocity.x);
    transform.SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    ParticleSystem::Update(system, 0.1f, false, false);
    // One unit in 0.1 s makes 10 units per second.
    EXPECT_NEAR(10.0f, system.GetState().emitterVelocity.x, 1e-4f);

    // Particles that move with the transform need no emitter velocity, so the same move of one
    // unit now gives zero.
    system.GetReadOnlyState().moveWithTransform = true;
    transform.SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    ParticleSystem::Update(system, 0.1f, false, false);
    EXPECT_EQ(0.0f, system.GetState().emitterVelocity.x);
}

TEST_F(ParticleSystemTest, EmitterMatrixFollowsTheScalingMode)
{
    ParticleSystem& system = NewSystem();
    Transform& transform = system.GetGameObject().GetComponentTransform();
    transform.SetLocalScale(Vector3f(2.0f, 3.0f, 4.0f));
    transform.SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    struct Case
    {
        // Mode 7 mixes the others: it scales the matrix as 0 and 1 do, but takes the emitter and
        // shape scale of 2.
        int mode;
        // Each column samples another axis of the scale (2, 3, 4), so swapped axes show up: 2 in
        // the matrix, 3 in the emitter scale, 4 in the shape scale, and 1 where the mode leaves
        // the scale out.
        float matrixScaleX, emitterScaleY, shapeScaleZ;
    } cases[] = { { 0, 2.0f, 3.0f, 1.0f }, { 1, 2.0f, 3.0f, 1.0f }, { 2, 1.0f, 1.0f, 4.0f }, { 7, 2.0f, 1.0f, 4.0f } };
    for (const Case& c : cases)
    {
        system.GetReadOnlyState().scalingMode = c.mode;
        // Update0 refreshes the matrices and scales, which is all this test needs. It is paired
        // with Update2 at the end of each round, so the next case does not start on an unfinished
        // update.
        ParticleSystem::Update0(system, system.GetReadOnlyState(), system.GetState(), 0.1f, false);
        EXPECT_FLOAT_EQ(c.matrixScaleX, system.GetState().localToWorld.Get(0, 0)) << c.mode;
        EXPECT_FLOAT_EQ(c.emitterScaleY, system.GetState().emitterScale.y) << c.mode;
        EXPECT_FLOAT_EQ(c.shapeScaleZ, system.GetState().shapeScale.z) << c.mode;
        // Leaving the scale out of the matrix must not lose the translation.
        EXPECT_FLOAT_EQ(1.0f, system.GetState().localToWorld.GetPosition().x) << c.mode;
        // CalculateLocalToWorldMatrix has to agree with the matrix Update0 stored, or callers of
        // the two would place the same system differently.
        EXPECT_FLOAT_EQ(c.matrixScaleX, system.CalculateLocalToWorldMatrix(transform).Get(0, 0)) << c.mode;
        ParticleSystem::Update2(system, system.GetReadOnlyState(), system.GetState(), false);
    }
}

// Builds the chain a, b, c, d from two pairs. The topmost system decides: once c is told of its
// new parent, the false of a holds for b, c and d.
TEST_F(ParticleSystemTest, ReparentingTakesTheChainsPlayOnAwake)
{
    ParticleSystem& a = NewSystem("A");
    ParticleSystem& b = NewSystem("B");
    ParticleSystem& c = NewSystem("C");
    ParticleSystem& d = NewSystem("D");
    Transform& ta = a.GetGameObject().GetComponentTransform();
    Transform& tb = b.GetGameObject().GetComponentTransform();
    Transform& tc = c.GetGameObject().GetComponentTransform();
    Transform& td = d.GetGameObject().GetComponentTransform();
    tb.SetParent(&ta, Transform::kKeepWorldPose);
    td.SetParent(&tc, Transform::kKeepWorldPose);
    a.GetReadOnlyState().playOnAwake = false;

    tc.SetParent(&tb, Transform::kKeepWorldPose);
    // Neither mask may pass the root's value on: 0x08 lacks the bit 0x20, and 0x120 has it
    // together with 0x100. Only the plain 0x20 further down takes effect.
    for (int mask : { 0x120, 0x08 })
    {
        // Set again for each mask, so a value taken over earlier, during SetParent for instance,
        // cannot pass for the result of this call.
        c.GetReadOnlyState().playOnAwake = true;
        d.GetReadOnlyState().playOnAwake = true;
        c.TransformChanged(mask);
        EXPECT_TRUE(c.GetReadOnlyState().playOnAwake) << mask;
        EXPECT_TRUE(d.GetReadOnlyState().playOnAwake) << mask;
    }
    c.TransformChanged(0x20);
    EXPECT_FALSE(c.GetReadOnlyState().playOnAwake);
    EXPECT_FALSE(d.GetReadOnlyState().playOnAwake);
    EXPECT_FALSE(b.GetReadOnlyState().playOnAwake);
    // The search for the root goes all the way up, past c and b, and does not end at the nearest
    // parent.
    EXPECT_EQ(&a, d.GetRootSystem());
}

// Removal fills the hole with the last entry and so keeps the list dense without shifting the
// rest. The moved system must get its new index, since a later removal relies on it.
TEST_F(ParticleSystemTest, RemovalMovesTheLastSystemIntoTheFreedSlot)
{
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 4; ++i)
    {
        systems.push_back(&NewSystem());
        systems.back()->Play();
    }
    // The list 0, 1, 2, 3 becomes 3, 1, 2.
    systems[0]->Pause();
    dynamic_array<ParticleSystem*>& list = gParticleSystemManager->activeEmitters;
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(systems[3], list[0]);
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ((int)i, list[i]->GetManagerIndex());

    for (int i = 0; i < 40; ++i)
        NewSystem().Play();
    // The three systems left from above and these 40 make 43.
    const size_t capacity = list.capacity();
    EXPECT_GE(capacity, 43u);
    // Pausing the last entry each time empties the list from the back. The storage is kept, so
    // systems that come and go do not cause new allocations.
    while (!list.empty())
        list.back()->Pause();
    EXPECT_EQ(capacity, list.capacity());
}

// The store is sized when Play is called, from the number of particles that can be alive at once:
// rate times lifetime plus the bursts that overlap within one lifetime.
TEST_F(ParticleSystemTest, ManagerReservesForTheExpectedPeak)
{
    ParticleSystem& system = NewSystem();
    system.GetInitialModule().startLifetime.scalar = 2.0f;
    system.GetEmissionModule().m_EmissionData.rate.scalar = 10.0f;
    EmissionModule& emission = system.GetEmissionModule();
    emission.m_EmissionData.m_BurstCount = 3;
    emission.m_EmissionData.time[0] = 0.0f;
    emission.m_EmissionData.time[1] = 1.0f;
    emission.m_EmissionData.time[2] = 5.0f;
    // 20 continuous; bursts 0 and 1 overlap (30 + 30), burst 2 stands alone.
    EXPECT_EQ(80u, system.CalculateMaxActiveParticles());
    // The estimate of 80 is above this limit, so it is cut to 50, and Play reserves exactly that
    // much.
    system.GetInitialModule().maxNumParticles = 50;
    EXPECT_EQ(50u, system.LimitParticleCount(80));
    system.Play();
    EXPECT_EQ(50u, system.GetParticles().position.capacity());
}

// Converting a float outside the integer's range is undefined in C++, so the product must be
// limited before it becomes a count. Too large gives the largest count; negative and NaN give
// zero.
TEST_F(ParticleSystemTest, ARateTimesLifetimeBeyondTheCounterCountsAsTheLargestCount)
{
    // unsigned long has 32 bits on some platforms and 64 on others. The product 1e20 * 5e9 = 5e29
    // is beyond both, so the cases hold for either width.
    const unsigned long kLargest = std::numeric_limits<unsigned long>::max();
    const struct
    {
        float rate;
        float lifetime;
        int burstCount; // each burst of the most its count holds
        unsigned long expected;
    } cases[] = {
        {1e20f, 5e9f, 0, kLargest},
        {std::numeric_limits<float>::infinity(), 1.0f, 0, kLargest},
        {1e20f, 5e9f, 2, kLargest},  // the bursts do not wrap the count round
        {-1e20f, 5e9f, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0, 0},
        {10.0f, 2.0f, 0, 20},
    };
    for (const auto& c : cases)
    {
        ParticleSystem& system = NewSystem();
        system.GetInitialModule().startLifetime.scalar = c.lifetime;
        EmissionModule& emission = system.GetEmissionModule();
        emission.m_EmissionData.rate.scalar = c.rate;
        emission.m_EmissionData.m_BurstCount = (uint8_t)c.burstCount;
        for (int i = 0; i < c.burstCount; ++i)
        {
            // All bursts at time 0 overlap. Two of 65535 add 131070 to a count already at its
            // largest, which would wrap to a small number if it were added without a check.
            emission.m_EmissionData.time[i] = 0.0f;
            emission.m_EmissionData.cntmax[i] = std::numeric_limits<uint16_t>::max();
        }
        EXPECT_EQ(c.expected, system.CalculateMaxActiveParticles()) << c.rate << " x " << c.lifetime;
    }
}

// The list holds plain pointers, so a destroyed system left in it would be used after its memory
// is gone in the next frame.
TEST_F(ParticleSystemTest, ASystemDestroyedWhileListedLeavesTheManagersList)
{
    ParticleSystem& kept = NewSystem("Kept");
    kept.Play();
    ParticleSystem& inactive = NewSystem("Inactive");
    inactive.GetGameObject().SetSelfActive(false);
    // Called directly because Play refuses an inactive game object and could not bring about this
    // state.
    inactive.AddToManager(); // still listed, as until the next frame's preparation
    dynamic_array<ParticleSystem*>& list = gParticleSystemManager->activeEmitters;
    ASSERT_EQ(2u, list.size());
    DestroySystemObject(inactive);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(&kept, list[0]);
    // Shows that the remaining system's index still matches its slot; with a stale index this
    // removal would go wrong.
    kept.Pause();
    EXPECT_TRUE(list.empty());
}

TEST_F(ParticleSystemTest, CollisionJobsAreSortedAndCompletedBeforeBeginUpdateAllReturns)
{
    // Jobs are recorded without being run, so the particle counts set below stay as they are until
    // they are compared.
    recorded.runJobs = false;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 40; ++i)
    {
        ParticleSystem& system = NewSystem();
        system.GetCollisionModule().enabled = true;
        // 7 and 40 have no common factor, so i * 7 % 40 gives each count from 0 to 39 once, in
        // mixed order: 0, 7, 14, 21, 28, 35, 2 and so on. The list order is therefore not the
        // sorted one.
        system.GetParticles().array_resize((size_t)((i * 7) % 40));
        system.Play();
        systems.push_back(&system);
    }
    SetDelta(0.1f);
    ParticleSystem::BeginUpdateAll();
    ASSERT_EQ(1u, recorded.groups.size());
    const RecordedJobCalls::Group& group = recorded.groups[0];
    EXPECT_EQ(kJobPriorityHigh, group.priority);
    EXPECT_EQ(&gParticleSystemManager->collisionJobsFence, group.fence);
    ASSERT_EQ(40u, group.jobs.size());
    // The largest stores come first.
    for (size_t i = 1; i < group.jobs.size(); ++i)
        EXPECT_GE(static_cast<ParticleSystem*>(group.jobs[i - 1].userData)->GetParticleCount(),
                  static_cast<ParticleSystem*>(group.jobs[i].userData)->GetParticleCount());
    // Only the collision fence is completed inside BeginUpdateAll. Phase two is still owed at this
    // point, as needSync shows.
    ASSERT_EQ(1u, recorded.completed.size());
    EXPECT_EQ(&gParticleSystemManager->collisionJobsFence, recorded.completed[0]);
    EXPECT_TRUE(gParticleSystemManager->needSync);
    EXPECT_EQ(0.1f, systems[0]->GetJobDeltaTime());
    // The stores were only resized and hold no real particles, so they are emptied before phase
    // two gets to work on them.
    for (ParticleSystem* system : systems)
        system->GetParticles().array_resize(0);
    ParticleSystem::EndUpdateAll();
    EXPECT_FALSE(gParticleSystemManager->needSync);
}

// Up to 64 jobs are sorted by size, as in the test above with 40; with 65 the sort is left out.
// The counts rise along the list, so a sort with the largest first would turn the order round and
// be noticed.
TEST_F(ParticleSystemTest, MoreThanSixtyFourJobsKeepTheListOrder)
{
    recorded.runJobs = false;
    for (int i = 0; i < 65; ++i)
    {
        ParticleSystem& system = NewSystem();
        system.GetCollisionModule().enabled = true;
        system.GetParticles().array_resize((size_t)i);
        system.Play();
    }
    NewSystem().Play(); // one system without collision goes to the normal group
    ParticleSystem::BeginUpdateAll();
    ASSERT_EQ(2u, recorded.groups.size());
    const dynamic_array<ParticleSystem*>& list = gParticleSystemManager->activeEmitters;
    ASSERT_EQ(65u, recorded.groups[0].jobs.size());
    // The system without collision was played last and sits in slot 65, so the first 65 entries
    // are exactly the collision systems.
    for (size_t i = 0; i < 65; ++i)
        EXPECT_EQ(list[i], recorded.groups[0].jobs[i].userData);
    EXPECT_EQ(kJobPriorityNormal, recorded.groups[1].priority);
    EXPECT_EQ(&gParticleSystemManager->jobsFence, recorded.groups[1].fence);
    for (ParticleSystem* system : list)
        system->GetParticles().array_resize(0);
    ParticleSystem::EndUpdateAll();
}

TEST_F(ParticleSystemTest, AFrameWithoutSystemsSchedulesNothingAndStillWaitsForTheGeometryJobs)
{
    // No system at all, or only one whose game object went inactive: the
    // earlier frame's geometry jobs are waited for, nothing is scheduled, and
    // phase two is owed and then paid.
    for (int withInactive = 0; withInactive < 2; ++withInactive)
    {
        // The records are shared by both rounds, and the second would otherwise count the waits of
        // the first.
        recorded.groups.clear();
        recorded.waitedFences.clear();
        recorded.completed.clear();
        if (withInactive)
        {
            ParticleSystem& system = NewSystem();
            system.Play();
            ASSERT_EQ(1u, gParticleSystemManager->activeEmitters.size());
            system.GetGameObject().SetSelfActive(false);
        }
        ParticleSystem::OnGeometryJobsScheduled(11);
        // The delta must not be zero here: such a frame returns before it waits for any geometry
        // jobs.
        SetDelta(0.1f);
        ParticleSystem::BeginUpdateAll();
        EXPECT_TRUE(gParticleSystemManager->activeEmitters.empty()) << withInactive;
        EXPECT_EQ(std::vector<unsigned>{ 11u }, recorded.waitedFences) << withInactive;
        EXPECT_TRUE(recorded.groups.empty()) << withInactive;
        EXPECT_TRUE(recorded.completed.empty()) << withInactive;
        EXPECT_TRUE(gParticleSystemManager->needSync) << withInactive;
        // The fence is cleared once waited for, so EndUpdateAll does not wait for it a second
        // time.
        EXPECT_EQ(0u, gParticleSystemManager->geometryFence) << withInactive;
        ParticleSystem::EndUpdateAll();
        EXPECT_FALSE(gParticleSystemManager->needSync) << withInactive;
        EXPECT_EQ(1u, recorded.waitedFences.size()) << withInactive;
    }
}

// With no time passing, BeginUpdateAll returns at once: no phase zero, no jobs, no wait, and fence
// 9 stays pending for the next frame that has a delta.
TEST_F(ParticleSystemTest, ZeroDeltaFrameDoesNothingAndLeavesPhaseTwoOwed)
{
    recorded.runJobs = false;
    ParticleSystem& system = NewSystem();
    system.Play();
    ParticleSystem::OnGeometryJobsScheduled(9);
    SetDelta(0.0f);
    ParticleSystem::BeginUpdateAll();
    EXPECT_TRUE(recorded.groups.empty());
    EXPECT_TRUE(recorded.waitedFences.empty());
    EXPECT_FALSE(system.GetState().useSubEmitterCommandBuffer); // no phase 0
    EXPECT_FALSE(gParticleSystemManager->needSync);

    // Jobs of an earlier frame: completed, but their phase 2 waits.
    SetDelta(0.1f);
    ParticleSystem::BeginUpdateAll();
    EXPECT_EQ(std::vector<unsigned>{ 9u }, recorded.waitedFences);
    // The ordinary jobs outlive BeginUpdateAll, unlike the collision jobs; their fence stays set
    // until a sync.
    ASSERT_FALSE(gParticleSystemManager->jobsFence.IsEmpty());
    ParticleSystem::OnGeometryJobsScheduled(10);
    SetDelta(0.0f);
    // A sync at zero delta completes the jobs but does not run phase two and does not wait for
    // geometry fence 10. needSync stays true, so the debt is not forgotten.
    ParticleSystem::SyncJobs();
    EXPECT_TRUE(gParticleSystemManager->jobsFence.IsEmpty());
    EXPECT_TRUE(gParticleSystemManager->needSync);
    EXPECT_EQ(1u, recorded.waitedFences.size());
    SetDelta(0.1f);
    // With a delta again, phase two is paid and fence 10 becomes the second wait.
    ParticleSystem::SyncJobs();
    EXPECT_FALSE(gParticleSystemManager->needSync);
    EXPECT_EQ(2u, recorded.waitedFences.size());
}

TEST_F(ParticleSystemTest, SystemsOfInactiveGameObjectsLeaveTheList)
{
    ParticleSystem& kept = NewSystem();
    ParticleSystem& dropped = NewSystem();
    kept.Play();
    dropped.Play();
    dropped.GetGameObject().SetSelfActive(false);
    EXPECT_EQ(-1, dropped.GetManagerIndex()); // deactivation takes it off
    dropped.GetGameObject().SetSelfActive(true);
    // KeepUpdating makes the system play again with emission stopped, unlike Play, which starts it
    // in full.
    dropped.KeepUpdating();
    EXPECT_TRUE(dropped.IsPlaying());
    EXPECT_TRUE(dropped.GetState().stopEmitting);
    // Switching off and on takes the system out of the list again, so the Play below has to list
    // it anew, behind the kept one in slot 0.
    dropped.GetGameObject().SetSelfActive(false);
    dropped.GetGameObject().SetSelfActive(true);
    dropped.Play();
    EXPECT_EQ(1, dropped.GetManagerIndex());
}

// Play and KeepUpdating do nothing on an inactive game object. Of the three awake modes tried,
// only activation starts the system.
TEST_F(ParticleSystemTest, PlayAndAwakeNeedAnActiveGameObject)
{
    ParticleSystem& system = NewSystem();
    system.GetGameObject().SetSelfActive(false);
    system.Play();
    system.KeepUpdating();
    EXPECT_FALSE(system.IsPlaying());
    system.GetGameObject().SetSelfActive(true);

    struct Case
    {
        int mode;
        bool plays;
    } cases[] = { { kDefaultAwakeFromLoad, false }, { 16, false }, { kActivateAwakeFromLoad, true } };
    // Created before the world is set playing, so a system found playing in the loop was started
    // by its AwakeFromLoad call.
    std::vector<ParticleSystem*> systems;
    for (size_t i = 0; i < 3; ++i)
        systems.push_back(&NewSystem());
    // The flag is global and is put back at the end, so the tests that follow see it unchanged.
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    for (size_t i = 0; i < 3; ++i)
    {
        const Case& c = cases[i];
        ParticleSystem& awoken = *systems[i];
        awoken.AwakeFromLoad((AwakeFromLoadMode)c.mode);
        EXPECT_EQ(c.plays, awoken.IsPlaying()) << c.mode;
        EXPECT_EQ(c.plays, awoken.GetManagerIndex() != -1) << c.mode;
    }
    SetIsWorldPlaying(wasPlaying);
}

// Clear on an emitting system removes the particles but lets it play on in its slot. After Stop
// nothing is left to wait for, so Clear ends it and takes it off the list.
TEST_F(ParticleSystemTest, ClearEmptiesBothStores)
{
    ParticleSystem& system = NewSystem();
    system.Play();
    SetParticles(system, 4, 1.0f);
    system.Clear();
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_EQ(0, system.GetManagerIndex());
    system.Stop();
    system.Clear();
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(-1, system.GetManagerIndex());
}

TEST_F(ParticleSystemTest, ParticlesFromScriptsAreClampedAndReadBackWithDefaults)
{
    ParticleSystem& system = NewSystem();
    std::vector<ParticleSystemParticle> records(3);
    for (ParticleSystemParticle& record : records)
    {
        record = ParticleSystemParticle();
        record.startLifetime = 2.0f;
        record.size = 1.0f;
    }
    // More life left than the start lifetime of 2 is cut to 2. The cut is written back into the
    // caller's array, which is why records[0] is read again after the call.
    records[0].lifetime = 5.0f;  // newborn
    records[1].lifetime = -1.0f; // dropped
    records[2].lifetime = 1.0f;
    records[2].size = 3.0f;
    system.SetParticlesExternal(records.data(), 3);
    EXPECT_EQ(2.0f, records[0].lifetime);
    EXPECT_EQ(2u, system.GetParticleCount());
    // The largest size is taken from the particles handed in, here the 3 of the last record, and
    // later widens the bounds.
    EXPECT_EQ(3.0f, system.GetState().maxSize);
    // Particles set from outside cannot be regenerated from emission records, so the procedural
    // path is ruled out from here on.
    EXPECT_TRUE(system.GetState().invalidateProcedural);

    // There is room for five but only two particles exist; just the first two entries are checked.
    std::vector<ParticleSystemParticle> out(5);
    system.GetParticlesExternal(out.data(), 5);
    EXPECT_FLOAT_EQ(2.0f, out[0].lifetime);
    EXPECT_FLOAT_EQ(1.0f, out[1].lifetime);
    EXPECT_EQ(2, system.GetStagingParticles().numEmitAccumulators);
}

// The particle is added while the store has no axis array. Reading switches the array on, and
// existing particles must get the default axis (0, 1, 0), not uninitialised values.
TEST_F(ParticleSystemTest, OlderParticlesReadTheDefaultAxisAfterReading)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemParticle record = ParticleSystemParticle();
    record.lifetime = record.startLifetime = 1.0f;
    system.GetParticles().AddParticles(&record, 1, Vector3f(0, 0, 0));
    ParticleSystemParticle out;
    system.GetParticlesExternal(&out, 1);
    EXPECT_EQ(0.0f, out.axisOfRotation.x);
    EXPECT_EQ(1.0f, out.axisOfRotation.y);
    EXPECT_EQ(0.0f, out.axisOfRotation.z);
}

// Separate rotation axes, rotational speed and the velocity curve each need an optional array.
// Both stores must have the same ones, since staged particles are later moved into the main store.
TEST_F(ParticleSystemTest, ConfigurationSwitchesArraysOnInBothStores)
{
    ParticleSystem& system = NewSystem();
    system.GetRotationModule().enabled = true;
    system.GetRotationModule().separateAxes = true;
    system.GetInheritVelocityModule().enabled = true;
    system.GetInheritVelocityModule().m_Curve.minMaxState = kMMCCurve;
    ParticleSystem::AllocateParticleArrays(system);
    for (ParticleSystemParticles* ps : { &system.GetParticles(), &system.GetStagingParticles() })
    {
        EXPECT_TRUE(ps->uses3DRotation);
        EXPECT_TRUE(ps->usesRotationalSpeed);
        EXPECT_TRUE(ps->usesInitialVelocity);
        EXPECT_FALSE(ps->usesAxisOfRotation);
    }
}

TEST_F(ParticleSystemTest, StagedParticlesAreMergedIntoTheMainStore)
{
    ParticleSystem& system = NewSystem();
    system.SetUsesEmitAccumulator(1);
    ParticleSystemParticle record = ParticleSystemParticle();
    record.lifetime = record.startLifetime = 1.0f;
    record.size = 4.0f;
    system.GetParticles().AddParticles(&record, 1, Vector3f(0, 0, 0));
    const ParticleSystemParticle staged[2] = { record, record };
    system.GetStagingParticles().AddParticles(staged, 2, Vector3f(0, 0, 0));
    ParticleSystem::AddStagingBuffer(system);
    EXPECT_EQ(3u, system.GetParticleCount());
    EXPECT_EQ(0u, system.GetStagingParticles().array_size());
    // Index 2 is the last merged particle, so its size shows that the values were copied and the
    // store not merely enlarged.
    EXPECT_EQ(4.0f, system.GetParticles().size[2]);
    // With the staging store already empty, a second merge adds nothing.
    ParticleSystem::AddStagingBuffer(system);
    EXPECT_EQ(3u, system.GetParticleCount());
}

TEST_F(ParticleSystemTest, SimulationAgesMovesAndRotates)
{
    ParticleSystem& system = NewSystem();
    // Must come before the particles are added, or their rotational speed would have no array to
    // go to.
    system.SetUsesRotationalSpeed();
    std::vector<ParticleSystemParticle> records(2);
    for (ParticleSystemParticle& record : records)
    {
        record = ParticleSystemParticle();
        record.velocity = Vector3f(1.0f, 0.0f, 0.0f);
        record.rotationalSpeed = Vector3f(0.0f, 0.0f, 2.0f);
        record.startLifetime = 1.0f;
    }
    records[0].lifetime = 1.0f;
    // Less life than the step of 0.1 s, so this particle dies in the update and is removed.
    records[1].lifetime = 0.05f;
    ParticleSystemParticles& ps = system.GetParticles();
    ps.AddParticles(records.data(), 2, Vector3f(0, 0, 0));
    // The animated velocity adds to the particle's own: x moves by 1 * 0.1 and y by the same
    // amount.
    ps.animatedVelocity[0] = Vector3f(0.0f, 1.0f, 0.0f);
    ParticleSystem::SimulateParticles(system.GetReadOnlyState(), system.GetState(), ps, 0, 0.1f);
    ASSERT_EQ(1u, ps.array_size());
    EXPECT_FLOAT_EQ(0.1f, ps.position[0].x);
    EXPECT_FLOAT_EQ(0.1f, ps.position[0].y);
    // The rotation is indexed by axis first and then by particle: 2 * 0.1 = 0.2 about z. The age
    // is a percentage, 0.1 of 1 s giving 10.
    EXPECT_FLOAT_EQ(0.2f, ps.rotation[2][0]);
    EXPECT_FLOAT_EQ(10.0f, ps.agePercent[0]);
}

// A geometry job may outlast the component. Its reference keeps both the particle store and the
// modules it reads alive until ReleaseParticles gives the reference back.
TEST_F(ParticleSystemTest, StoreReferenceKeepsTheRenderModulesAliveAfterTheComponent)
{
    ParticleSystem& system = NewSystem();
    system.GetSizeModule().enabled = true;
    ParticleSystemParticles* particles = &system.GetParticles();
    // Fetched while the system still exists, because nothing may be asked of it after its
    // destruction.
    const ParticleSystemNonIncrementalModules modules = system.GetNonIncrementalModules();
    particles->AddRef(1); // a geometry job takes the store
    DestroySystemObject(system);

    bool sizeEnabled = false;
    // The release runs on another thread, as it would in a job. The flag is copied out before the
    // release and checked after the join, so the two threads do not race for it.
    std::thread job([&] {
        sizeEnabled = modules.size->enabled;
        particles->array_resize(0);
        ParticleSystem::ReleaseParticles(particles, modules);
    });
    job.join();
    EXPECT_TRUE(sizeEnabled);
}

TEST_F(ParticleSystemTest, NonIncrementalModulesFillTheRenderValues)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemParticle record = ParticleSystemParticle();
    record.lifetime = record.startLifetime = 1.0f;
    record.size = 2.0f;
    record.color = ColorRGBA32(1, 2, 3, 4);
    system.GetParticles().AddParticles(&record, 1, Vector3f(0, 0, 0));
    ParticleSystemParticlesTempData values(1, true);
    // A value other than zero beforehand, so the zero expected below must have been written by the
    // call.
    values.sheetIndex[0] = 7.0f;
    ParticleSystem::UpdateModulesNonIncremental(system.GetNonIncrementalModules(), system.GetParticles(), values, 0, 1);
    EXPECT_EQ(2.0f, values.size[0]);
    EXPECT_EQ(1, values.color[0].r);
    EXPECT_EQ(0.0f, values.sheetIndex[0]); // no texture sheet: frame 0
}

// The seed is a counter that returns its value and then adds one: 4920, 4921, 4922, one call
// ignored for 4923, then 4924. A reset starts it at 4920 again, which makes runs repeatable.
TEST(ParticleSystemSeedTests, GlobalSeedCounts)
{
    ResetGlobalRandomSeed();
    EXPECT_EQ(4920u, GetGlobalRandomSeed());
    EXPECT_EQ(4921u, GetGlobalRandomSeed());
    EXPECT_EQ(4922u, GetGlobalRandomSeed());
    GetGlobalRandomSeed();
    EXPECT_EQ(4924u, GetGlobalRandomSeed());
    ResetGlobalRandomSeed();
    GetGlobalRandomSeed();
    GetGlobalRandomSeed();
    EXPECT_EQ(4922u, GetGlobalRandomSeed());

    // Each word is the one before times 1812433253 plus 1, modulo 2^32, starting from the seed 0.
    Rand seedZero;
    EXPECT_EQ(0u, seedZero.x);
    EXPECT_EQ(1u, seedZero.y);
    EXPECT_EQ(1812433254u, seedZero.z);
    EXPECT_EQ(1900727103u, seedZero.w);
}

TEST_F(ParticleSystemTest, ClassHooksAreInstalled)
{
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.ParticleSystemEndUpdateAll);
    EXPECT_TRUE(GlobalCallbacks::Get().rendererCullingOutputReady8.Contains(&ParticleSystem::RendererCullingOutputReady));
    // The temporary manager lives only for this statement, so its constructor and destructor have
    // both run before the next check. A new list starts with room for 32 systems.
    EXPECT_EQ(32u, ParticleSystemManager().activeEmitters.capacity());
    // A second manager registered the callback once more and removed it again.
    EXPECT_TRUE(GlobalCallbacks::Get().rendererCullingOutputReady8.Contains(&ParticleSystem::RendererCullingOutputReady));
}

TEST_F(ParticleSystemTest, SimulateWithRestartTakesTheDelayTwiceAndEndsPaused)
{
    ParticleSystem& system = NewSystem();
    system.GetReadOnlyState().startDelay.scalar = 1.0f;
    system.GetReadOnlyState().startDelay.BuildCurves();
    SetParticles(system, 2, 100.0f);
    system.Simulate(5.0f, true);
    EXPECT_EQ(0u, system.GetParticleCount()); // restarted from an empty store
    // Of the 5 s asked for, the delay of 1 s is taken off twice: 5 - 1 - 1 = 3. That is short of
    // the default 5 s cycle, so no loop is counted.
    EXPECT_NEAR(3.0f, system.GetState().time, 0.001f);
    EXPECT_TRUE(system.IsPaused());
    EXPECT_EQ(-1, system.GetManagerIndex());
    EXPECT_EQ(0, system.GetState().numLoops);
}

TEST_F(ParticleSystemTest, AddsARendererWithAnEmptyMaterialSlotOnlyWhenMissing)
{
    ParticleSystem& system = NewSystem();
    Orvel::GameObject& go = system.GetGameObject();
    // Adding the system gave it one already (its reset); remove that one.
    Object* added = go.QueryComponentExactTypeImplementation(199);
    ASSERT_NE(nullptr, added);
    // Needed first, because with the existing renderer in place the call under test would add
    // nothing.
    DestroyObjectHighLevel(added, true);
    ASSERT_EQ(nullptr, go.QueryComponentExactTypeImplementation(199));
    system.AddParticleSystemRenderer();
    Renderer* renderer = static_cast<Renderer*>(go.QueryComponentExactTypeImplementation(199));
    ASSERT_NE(nullptr, renderer);
    ASSERT_GE(renderer->GetMaterialCount(), 1);
    // Instance ID 0 is an empty reference: the slot exists but no material is assigned.
    EXPECT_EQ(0, renderer->GetMaterial(0).GetInstanceID());
    const int components = go.GetComponentCount();
    system.AddParticleSystemRenderer();
    EXPECT_EQ(components, go.GetComponentCount());
}
