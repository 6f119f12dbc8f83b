/*
 * Checks the particle store, which keeps one array per field and takes in or gives out whole
 * particles as records. Optional fields have arrays of their own that are switched on first,
 * mostly before particles are added, and then grow, move and copy along with the rest. The tests
 * follow particles through adding, reserving, resizing, swapping, merging and interpolating, and
 * check which values are derived, dropped or zeroed on the way. The last two cover memory: a block
 * lent by the caller, and growth that the allocator refuses.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Core/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Only x and the two lifetimes vary. The fixed values differ between the axes of rotation and
// spin, so a mixed-up axis shows in the tests.
ParticleSystemParticle MakeRecord(float x, float lifetime, float startLifetime)
{
    ParticleSystemParticle record = {};
    record.position = Vector3f(x, 0.0f, 0.0f);
    record.velocity = Vector3f(0.0f, x, 0.0f);
    record.animatedVelocity = Vector3f(9.0f, 9.0f, 9.0f);
    record.axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    record.rotation = Vector3f(1.0f, 2.0f, 3.0f);
    record.rotationalSpeed = Vector3f(4.0f, 5.0f, 6.0f);
    record.size = 2.0f;
    record.color = ColorRGBA32(10, 20, 30, 40);
    record.randomSeed = 77;
    record.lifetime = lifetime;
    record.startLifetime = startLifetime;
    record.emitAccumulator[0] = 0.25f;
    record.emitAccumulator[1] = 0.5f;
    return record;
}

void AddCount(ParticleSystemParticles& particles, size_t count)
{
    // Each record has half its life left. A count of 0 is allowed and still makes the call to
    // AddParticles, which the failed-growth test relies on.
    std::vector<ParticleSystemParticle> records(count, MakeRecord(1.0f, 1.0f, 2.0f));
    particles.AddParticles(records.data(), count, Vector3f(0.0f, 0.0f, 0.0f));
}
}

TEST(ParticleSystemParticlesTests, NewStoreIsEmptyWithOneOwner)
{
    ParticleSystemParticles particles;
    EXPECT_EQ(0u, particles.array_size());
    EXPECT_FALSE(particles.usesAxisOfRotation || particles.usesRotationalSpeed || particles.uses3DRotation ||
                 particles.usesInitialVelocity || particles.usesCollisionEvents);
    EXPECT_EQ(0, particles.numEmitAccumulators);
    EXPECT_EQ(1, particles.refCount.load());
    // AddRef returns the count after the change, and a negative argument releases. The pair leaves
    // the count at 1, as it was.
    EXPECT_EQ(2, particles.AddRef(1));
    EXPECT_EQ(1, particles.AddRef(-1));
}

TEST(ParticleSystemParticlesTests, AddParticlesReservesInWholeBlocksOf64)
{
    ParticleSystemParticles particles;
    // Switched on before adding, so that the optional array has to grow in step with the fixed
    // ones.
    particles.SetUsesInitialVelocity();
    AddCount(particles, 2000);
    ASSERT_EQ(2000u, particles.array_size());
    ParticleSystemParticle record = MakeRecord(3.0f, 0.5f, 2.0f);
    particles.AddParticles(&record, 1, Vector3f(7.0f, 8.0f, 9.0f));
    // 2001 particles need 32 blocks, as 31 * 64 = 1984 is too few, and 32 * 64 = 2048.
    EXPECT_EQ(2048u, particles.position.capacity());
    EXPECT_EQ(2048u, particles.initialVelocity.capacity());
    EXPECT_EQ(2001u, particles.array_size());
    EXPECT_EQ(7.0f, particles.initialVelocity[2000].x);
    // The record holds 9 here, but adding starts a particle with no animated velocity.
    // CopyFromArrayAOS, by contrast, keeps it.
    EXPECT_EQ(0.0f, particles.animatedVelocity[2000].x);
    // Age is stored as a percentage of life used: 0.5 of 2 left gives (1 - 0.5 / 2) * 100 = 75.
    // The inverse of the start lifetime is kept beside it, 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(75.0f, particles.agePercent[2000]);
    EXPECT_FLOAT_EQ(0.5f, particles.invStartLifetime[2000]);
    EXPECT_EQ(3.0f, particles.rotation[2][2000]);
}

TEST(ParticleSystemParticlesTests, Switching3DRotationZeroesEveryRotationalSpeed)
{
    ParticleSystemParticles particles;
    particles.SetUsesRotationalSpeed();
    AddCount(particles, 5);
    for (size_t i = 0; i < 5; ++i)
        particles.rotationalSpeed[2][i] = 3.0f;
    // Before this call just the z array is in use. The switch must bring x and y up to the current
    // length and also clear z, so the 3s set above are lost.
    particles.SetUses3DRotation();
    for (int axis = 0; axis < 3; ++axis)
    {
        ASSERT_EQ(5u, particles.rotationalSpeed[axis].size());
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(0.0f, particles.rotationalSpeed[axis][i]) << axis;
    }
    // The record's x rotation of 1 was never stored, because the particles were added before 3D
    // rotation was on.
    EXPECT_EQ(0.0f, particles.rotation[0][4]);
}

TEST(ParticleSystemParticlesTests, EmitAccumulatorsKeepValuesAndZeroFillWhenRaisedAgain)
{
    ParticleSystemParticles particles;
    particles.SetUsesEmitAccumulator(2);
    AddCount(particles, 3);
    particles.emitAccumulator[0][1] = 0.5f;
    particles.emitAccumulator[1][1] = 0.75f;
    // Lowering the number leaves the second array at its length of 3. Its old 0.75 must not come
    // back when the number is raised again.
    particles.SetUsesEmitAccumulator(1);
    EXPECT_EQ(1, particles.numEmitAccumulators);
    EXPECT_EQ(3u, particles.emitAccumulator[1].size());
    particles.SetUsesEmitAccumulator(2);
    EXPECT_EQ(0.5f, particles.emitAccumulator[0][1]);
    EXPECT_EQ(0.0f, particles.emitAccumulator[1][1]);
}

TEST(ParticleSystemParticlesTests, CollisionEventsAreClearedWhenSwitchedOff)
{
    ParticleSystemParticles particles;
    particles.SetUsesCollisionEvents(true);
    particles.collisionEvents.collisionEvents[0].push_back(
        ParticleCollisionEvent(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0), 1, 2));
    // Switching on what is already on must keep the recorded events; clearing belongs to switching
    // off.
    particles.SetUsesCollisionEvents(true);
    EXPECT_EQ(1u, particles.collisionEvents.collisionEvents[0].size());
    particles.SetUsesCollisionEvents(false);
    EXPECT_TRUE(particles.collisionEvents.collisionEvents[0].empty());
    EXPECT_FALSE(particles.GetUsesCollisionEvents());
}

TEST(ParticleSystemParticlesTests, ReserveAndResizeAreExact)
{
    ParticleSystemParticles particles;
    particles.SetUsesAxisOfRotation();
    // Unlike AddParticles, a direct reserve doesn't round up: 100 stays 100 instead of becoming
    // 128.
    particles.array_reserve(100);
    EXPECT_EQ(100u, particles.size.capacity());
    EXPECT_EQ(100u, particles.axisOfRotation.capacity());
    // A smaller request never shrinks the store.
    particles.array_reserve(10);
    EXPECT_EQ(100u, particles.position.capacity());
    particles.array_resize(130);
    EXPECT_EQ(130u, particles.agePercent.capacity());
    EXPECT_EQ(130u, particles.axisOfRotation.size());
    particles.array_resize(5);
    EXPECT_EQ(130u, particles.color.capacity());
}

TEST(ParticleSystemParticlesTests, ElementMovesAndCopies)
{
    ParticleSystemParticles particles;
    particles.SetUsesEmitAccumulator(1);
    AddCount(particles, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        particles.size[i] = (float)i;
        particles.emitAccumulator[0][i] = (float)i * 10.0f;
    }
    // Sizes go from 0, 1, 2 to 2, 1, 0, and the accumulators move along with them.
    particles.element_swap(0, 2);
    EXPECT_EQ(2.0f, particles.size[0]);
    EXPECT_EQ(20.0f, particles.emitAccumulator[0][0]);
    // The destination comes first: element 0 is copied over element 1, giving sizes 2, 2, 0 and
    // accumulators 20, 20, 0.
    particles.element_assign(1, 0);
    EXPECT_EQ(2.0f, particles.size[1]);

    ParticleSystemParticles copy;
    copy.SetUsesEmitAccumulator(1);
    copy.array_assign(particles);
    ASSERT_EQ(3u, copy.array_size());
    EXPECT_EQ(20.0f, copy.emitAccumulator[0][1]);

    ParticleSystemParticles merged;
    merged.SetUsesEmitAccumulator(1);
    AddCount(merged, 1);
    // The merge writes into existing elements and doesn't grow the store, so room for 1 + 3 is
    // made first. From offset 1 on, merged element 2 is source element 1, whose accumulator is 20.
    merged.array_resize(4);
    merged.array_merge_preallocated(particles, 1, false, true);
    EXPECT_EQ(2.0f, merged.size[1]);
    EXPECT_EQ(20.0f, merged.emitAccumulator[0][2]);

    ParticleSystemParticles lerped;
    AddCount(lerped, 3);
    // A marker that the interpolation must leave in place.
    lerped.size[0] = 42.0f;
    ParticleSystemParticles b;
    AddCount(b, 3);
    b.position[0] = Vector3f(3.0f, 0.0f, 0.0f);
    lerped.array_lerp(particles, b, 0.5f);
    EXPECT_FLOAT_EQ(2.0f, lerped.position[0].x); // (1 + 3) / 2
    EXPECT_EQ(42.0f, lerped.size[0]);             // size is not interpolated
}

TEST(ParticleSystemParticlesTests, RecordsRoundTrip)
{
    ParticleSystemParticles particles;
    particles.SetUsesAxisOfRotation();
    particles.SetUsesEmitAccumulator(2);
    particles.SetUsesRotationalSpeed();
    // The store gets its length first, as the copy fills existing elements.
    particles.array_resize(2);
    ParticleSystemParticle in[2] = { MakeRecord(1.0f, 1.5f, 2.0f), MakeRecord(2.0f, 1.0f, 0.0f) };
    particles.CopyFromArrayAOS(in, 2);
    EXPECT_FLOAT_EQ(25.0f, particles.agePercent[0]);
    EXPECT_EQ(0.0f, particles.agePercent[1]); // start lifetime 0: newborn, infinite inverse
    EXPECT_TRUE(std::isinf(particles.invStartLifetime[1]));

    ParticleSystemParticle out[2];
    particles.CopyToArrayAOS(out, 2);
    // Lifetimes are rebuilt from what is stored: the start is 1 / 0.5 = 2, and the rest is (1 -
    // 0.25) * 2 = 1.5. Fields whose arrays are off come out as 0, whatever the record held.
    EXPECT_FLOAT_EQ(1.5f, out[0].lifetime);
    EXPECT_FLOAT_EQ(2.0f, out[0].startLifetime);
    EXPECT_EQ(0.0f, out[0].rotation.x); // no 3D rotation
    EXPECT_EQ(3.0f, out[0].rotation.z);
    EXPECT_EQ(0.0f, out[0].rotationalSpeed.x);
    EXPECT_EQ(6.0f, out[0].rotationalSpeed.z);
    EXPECT_EQ(0.0f, out[0].initialVelocity.x);
    EXPECT_EQ(9.0f, out[0].animatedVelocity.y);
    EXPECT_EQ(0.5f, out[0].emitAccumulator[1]);
    EXPECT_EQ(77u, out[0].randomSeed);
}

TEST(ParticleSystemParticlesTests, LentBlockIsNeverFreedAndItsLayoutIsFixed)
{
    // Created with new so that the store can be destroyed before the block is freed, which shows
    // whether it frees memory it doesn't own.
    ParticleSystemParticles* particles = new ParticleSystemParticles();
    particles->SetUsesEmitAccumulator(1);
    particles->SetUses3DRotation();
    const int count = 4;
    // The size depends on the arrays switched on, so the switches must be set before asking. Here
    // it is 4 * 72 = 288 bytes.
    const size_t bytes = CalculateExternalBlockSize(*particles, count);
    // position, velocity, animatedVelocity (12 each), rotation z, x, y, size, color, seed, age, inverse, one accumulator
    EXPECT_EQ((size_t)count * (36 + 12 + 5 * 4 + 4), bytes);
    void* block = std::malloc(bytes);
    particles->array_assign_external(block, count);
    EXPECT_FALSE(particles->position.owns_data());
    EXPECT_EQ(static_cast<char*>(block), reinterpret_cast<char*>(particles->position.data()));
    // The arrays lie one after another, each count elements long: the three vectors fill 4 * 36 =
    // 144 bytes, then comes z rotation, and x follows 16 bytes later.
    EXPECT_EQ(static_cast<char*>(block) + count * 36, reinterpret_cast<char*>(particles->rotation[2].data()));
    EXPECT_EQ(static_cast<char*>(block) + count * 40, reinterpret_cast<char*>(particles->rotation[0].data()));
    particles->size[3] = 5.0f;
    // Growing past the lent block moves the data into arrays the store owns; the 5 written to the
    // last element must survive the move.
    particles->array_reserve(64);
    EXPECT_TRUE(particles->size.owns_data());
    EXPECT_EQ(5.0f, particles->size[3]);
    delete particles;
    // Still ours: a double free would show under the address sanitizer.
    std::free(block);
}

TEST(ParticleSystemParticlesTests, AGrowthThatFailedIsRefusedAtOnceUntilTheStoreIsEmptied)
{
    // Every failed request of a large block waits for memory to come back
    // (the allocator's probes); a store that asked each frame for what it
    // could not get spent seconds a frame. It asks once, then refuses at once.
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    ParticleSystemParticles particles;
    AddCount(particles, 10);
    const size_t large = (size_t)1 << 20; // 12 MB of positions: past every pool, a block of its own
    // Far more failures than one growth can use up, so retries fail too, and the number left tells
    // whether the allocator was asked at all.
    const int armed = 1 << 20;
    LowLevelAllocator::FailNextAllocations(armed);
    const bool grown = particles.array_reserve(large);
    const int left = LowLevelAllocator::GetPendingFailures();
    LowLevelAllocator::FailNextAllocations(0);
    EXPECT_FALSE(grown);
    EXPECT_LT(left, armed) << "the first growth asks the allocator";

    LowLevelAllocator::FailNextAllocations(armed);
    const bool larger = particles.array_reserve(large + 64);
    const bool resized = particles.array_resize(large);
    // Even adding nothing must not lead to a new request.
    AddCount(particles, 0);
    const int untouched = LowLevelAllocator::GetPendingFailures();
    LowLevelAllocator::FailNextAllocations(0);
    EXPECT_FALSE(larger);
    EXPECT_FALSE(resized);
    EXPECT_EQ(armed, untouched) << "a capacity at or past the failed one is refused without asking";
    // Every length stayed as it was.
    EXPECT_EQ(10u, particles.array_size());
    EXPECT_EQ(10u, particles.size.size());
    EXPECT_EQ(10u, particles.invStartLifetime.size());

    // Smaller growth is still asked for; the failed capacity is asked again once the store was empty.
    AddCount(particles, 5);
    EXPECT_EQ(15u, particles.array_size());
    // No failures are armed now, so this refusal comes from the store's own memory of the failed
    // capacity, not from the allocator.
    EXPECT_FALSE(particles.array_reserve(large));
    // Emptying the store clears that memory, so the same request goes to the allocator again and
    // succeeds.
    ASSERT_TRUE(particles.array_resize(0));
    EXPECT_TRUE(particles.array_reserve(large));
}
