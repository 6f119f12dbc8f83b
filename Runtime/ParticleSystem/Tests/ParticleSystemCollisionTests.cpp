/*
 * Checks three parts of particle collision: how a global ray budget is split between systems, how
 * collision events travel from the simulation to messages and script reads, and how plane hits are
 * cached by position and direction. In the budget tests a fixture installs its own quality
 * settings, each system is filled with particles, and AssignRayBudgets then fixes the rays for one
 * frame. Events are added to a thread array and become countable and readable after a swap, with
 * the sort done before it. The cache tests need no fixture, since keys and map depend on nothing
 * but their arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/ParticleSystem/CollisionEvents.h"
#include "Runtime/ParticleSystem/PlaneColliderCache.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Settings/QualitySettings.h"

namespace
{
// Fixture that replaces the global quality settings for the length of one test, so a test can
// change the ray budget without touching the settings that were active before.
class ParticleCollisionTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        // Taken before the pointer is replaced below, otherwise TearDown would have nothing to put
        // back.
        m_PreviousQuality = GetQualitySettingsPtr();
        m_Quality = static_cast<QualitySettings*>(Produce(QualitySettings::GetClassIDStatic()));
        m_Quality->Reset();
        SetQualitySettingsPtr(m_Quality);
    }
    void TearDown() override
    {
        // The old settings go back before the base class cleans up, so the global pointer no
        // longer refers to the fixture's object by then.
        SetQualitySettingsPtr(m_PreviousQuality);
        ParticleSystemTest::TearDown();
    }

    // Takes effect at the next AssignRayBudgets call; budgets already given to systems stay as
    // they are.
    void SetGlobalBudget(int budget) { m_Quality->SetParticleRaycastBudget(budget); }

    /// A listed system with world collision at quality and count particles.
    ParticleSystem& CollidingSystem(int quality, int count, const char* name = "Colliding")
    {
        ParticleSystem& system = NewSystem(name);
        CollisionModule& collision = system.GetCollisionModule();
        collision.enabled = true;
        // Type 1 collides with the world and is the type that uses rays; the plane test switches
        // to 0. Quality below is 0 for high, 1 for medium and 2 for low.
        collision.type = 1;
        collision.quality = quality;
        // Far above the largest count used here, 1000, so the particle limit does not cut the
        // count a test asks for.
        system.GetInitialModule().maxNumParticles = 100000;
        system.Play();
        SetParticles(system, count, 100.0f);
        return system;
    }

private:
    QualitySettings* m_PreviousQuality = nullptr;
    QualitySettings* m_Quality = nullptr;
};

// Builds an event whose normal, velocity and y and z position are fixed, so reads can be compared
// with constants. The x value tells events of one receiver apart. The receiver is the instance ID
// of a component, not of its game object.
ParticleCollisionEvent EventFor(int receiver, float x = 0.0f, int collider = 7)
{
    return ParticleCollisionEvent(Vector3f(x, 1.0f, 2.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(3.0f, 4.0f, 5.0f),
                                  collider, receiver);
}
}

// Ray budgets

TEST_F(ParticleCollisionTest, MediumQualitySystemsShareTheGlobalBudgetInTwoPasses)
{
    // The first pass gives each system the smaller of its count and an equal share, the second
    // hands the rest to systems still short. With 240 rays and three systems the share is 80: the
    // first pass gives 50, 80 and 30, and the 80 left raise the second system to 160. With 300 the
    // share is 100, giving 100, 10 and 100, and the 90 left make the last one 190.
    struct Case
    {
        int budget;
        std::vector<int> counts;
        std::vector<int> expected;
    } cases[] = {
        { 240, { 50, 400, 30 }, { 50, 160, 30 } },
        { 300, { 100, 10, 1000 }, { 100, 10, 190 } },
        { 2, { 5, 5, 5 }, { 0, 0, 0 } }, // share 0: the second pass hands out what is left
    };
    // 2 / 3 rounds down to a share of 0, so both rays come from the second pass, and the first
    // system in the list takes them.
    cases[2].expected = { 2, 0, 0 };
    for (const Case& c : cases)
    {
        SetGlobalBudget(c.budget);
        std::vector<ParticleSystem*> systems;
        for (int count : c.counts)
            systems.push_back(&CollidingSystem(1, count));
        ParticleSystem::AssignRayBudgets();
        for (size_t i = 0; i < systems.size(); ++i)
        {
            EXPECT_EQ(c.expected[i], systems[i]->GetRayBudget()) << c.budget << " system " << i;
            // Wanting rays and getting them are separate: a medium system with particles still
            // wants to cast when its budget came out as 0, but will cast only with a positive one.
            EXPECT_EQ(c.expected[i] > 0, ParticleSystem::SystemWillRayCast(*systems[i]));
            EXPECT_TRUE(ParticleSystem::SystemWannaRayCast(*systems[i]));
        }
        // Systems left alive would stay listed and take a share of the next case's budget.
        for (ParticleSystem* system : systems)
            DestroySystemObject(*system);
    }
}

TEST_F(ParticleCollisionTest, LowQualityCastsInOneFrameOfFiveFromTheSwitch)
{
    SetGlobalBudget(1000);
    ParticleSystem& system = CollidingSystem(1, 10);
    ParticleSystem::AssignRayBudgets();
    ASSERT_EQ(10, system.GetRayBudget());

    // The switch comes after a medium assignment that gave all 10 rays, so the loop also shows
    // that the old budget is not carried into the first low quality frames.
    system.GetCollisionModule().quality = 2;
    std::vector<int> castFrames;
    for (int frame = 0; frame < 20; ++frame)
    {
        ParticleSystem::AssignRayBudgets();
        if (system.GetRayBudget() > 0)
            castFrames.push_back(frame);
    }
    // Four frames without rays come before each cast, the first group included: frames 0 to 3 get
    // nothing and frame 4 casts.
    EXPECT_EQ((std::vector<int>{ 4, 9, 14, 19 }), castFrames);

    ParticleSystem::AssignRayBudgets(); // frame 20: counting down again
    EXPECT_EQ(0, system.GetRayBudget());
    EXPECT_FALSE(ParticleSystem::SystemWannaRayCast(system));
    // Going back to medium takes effect at the next assignment, without waiting for the countdown
    // to end.
    system.GetCollisionModule().quality = 1;
    ParticleSystem::AssignRayBudgets();
    EXPECT_EQ(10, system.GetRayBudget());
}

TEST_F(ParticleCollisionTest, HighQualityIgnoresTheGlobalBudgetAndInactiveOrPlaneSystemsGetNone)
{
    // With no global rays at all, whatever a system receives cannot have come from the shared
    // budget.
    SetGlobalBudget(0);
    ParticleSystem& high = CollidingSystem(0, 25, "High");
    ParticleSystem& medium = CollidingSystem(1, 25, "Medium");
    ParticleSystem& planes = CollidingSystem(0, 25, "Planes");
    planes.GetCollisionModule().type = 0;
    ParticleSystem& inactive = CollidingSystem(0, 25, "Inactive");
    inactive.GetGameObject().SetSelfActive(false);
    // Listing it again and marking it as playing leaves the inactive game object as the reason for
    // its budget of 0.
    inactive.AddToManager(); // still listed, as until the next frame's preparation
    inactive.GetState().playing = true;
    ParticleSystem::AssignRayBudgets();
    EXPECT_EQ(25, high.GetRayBudget());
    EXPECT_EQ(0, medium.GetRayBudget());
    EXPECT_EQ(0, planes.GetRayBudget());
    EXPECT_EQ(0, inactive.GetRayBudget());
    EXPECT_FALSE(ParticleSystem::SystemWannaRayCast(inactive));
    EXPECT_FALSE(ParticleSystem::SystemWillRayCast(planes));
}

TEST_F(ParticleCollisionTest, ManySystemsShareTheBudgetBeyondTheStackList)
{
    SetGlobalBudget(600);
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 300; ++i)
        systems.push_back(&CollidingSystem(1, 3));
    ParticleSystem::AssignRayBudgets();
    int total = 0;
    for (ParticleSystem* system : systems)
        total += system->GetRayBudget();
    // The 300 systems want 900 rays in total, so the budget is used up exactly: 600 / 300 gives
    // each a share of 2, below its count of 3, and nothing is left for the second pass.
    EXPECT_EQ(600, total);
    EXPECT_EQ(2, systems.front()->GetRayBudget());
}

// Collision events

TEST(ParticleCollisionEventsTest, ThreadArrayGrowsByDoublingAndTheSwapFreesTheNewThreadArray)
{
    CollisionEvents events;
    std::vector<size_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(events.AddEvent(EventFor(1, (float)i)));
        capacities.push_back(events.GetCollisionEventThreadArray().capacity());
    }
    // Capacity doubles only when an add finds the array full: the third event grows it from 2 to
    // 4, the fourth fits, and the fifth grows it to 8.
    EXPECT_EQ((std::vector<size_t>{ 1, 2, 4, 4, 8 }), capacities);
    EXPECT_EQ(0, events.GetCollisionEventCount());
    events.SwapCollisionEventArrays();
    EXPECT_EQ(5, events.GetCollisionEventCount());
    EXPECT_EQ(0u, events.GetCollisionEventThreadArray().capacity());
    events.AddEvent(EventFor(2));
    EXPECT_EQ(5, events.GetCollisionEventCount()); // scripts still read the last update's
    events.SwapCollisionEventArrays();
    EXPECT_EQ(1, events.GetCollisionEventCount());
    // The swap replaces the readable events instead of appending to them, and the five older ones
    // do not come back as the new thread array.
    EXPECT_EQ(0u, events.GetCollisionEventThreadArray().size());
}

TEST_F(ParticleCollisionTest, OneMessagePairPerReceiverAndGoneReceiversAreSkipped)
{
    struct Received
    {
        int receiverGameObject;
        int argumentGameObject;
    };
    // Static so that the handler below, a lambda without captures, can reach it. It outlives the
    // test body, hence the clear before use.
    static std::vector<Received> received;
    received.clear();
    RebuildMessageTables([]() {
        Orvel::GameObject::RegisterMessageHandler(
            Transform::GetClassIDStatic(), kParticleCollisionEvent,
            [](void* receiver, int, MessageData& data) {
                const Transform* transform = static_cast<Transform*>(static_cast<Object*>(receiver));
                received.push_back({ transform->GetGameObject().GetInstanceID(),
                                     data.GetData<Orvel::GameObject>()->GetInstanceID() });
            },
            Orvel::GameObject::GetClassIDStatic());
    });

    ParticleSystem& system = NewSystem();
    ParticleSystem& a = NewSystem("A");
    ParticleSystem& b = NewSystem("B");
    ParticleSystem& gone = NewSystem("Gone");
    // Events carry the Transform's instance ID as receiver, while messages and reads use the game
    // object's ID, so both kinds are needed below.
    const int aID = a.GetGameObject().QueryComponentTransform()->GetInstanceID();
    const int bID = b.GetGameObject().QueryComponentTransform()->GetInstanceID();
    const int goneID = gone.GetGameObject().QueryComponentTransform()->GetInstanceID();

    CollisionEvents& events = system.GetParticles().collisionEvents;
    for (int i = 0; i < 5; ++i)
        events.AddEvent(EventFor(aID, (float)i));
    events.AddEvent(EventFor(goneID));
    for (int i = 0; i < 2; ++i)
        events.AddEvent(EventFor(bID, 10.0f + (float)i, 9));
    // Added after b's events so that a's six are not adjacent until the sort. Sending must still
    // produce one pair of messages for a, not two.
    events.AddEvent(EventFor(aID, 5.0f));
    // Sorting works on the thread array, so it has to come before the swap that hands these events
    // to the readers.
    events.SortCollisionEventThreadArray();
    events.SwapCollisionEventArrays();
    DestroySystemObject(gone); // destroyed during the update

    // Each receiver still alive yields two messages: the system's object is told about the
    // receiver, then the receiver about the system's object. Two live receivers make four, and the
    // destroyed one adds none.
    events.SendCollisionEvents(system);
    const int own = system.GetGameObject().GetInstanceID();
    const int aGO = a.GetGameObject().GetInstanceID();
    const int bGO = b.GetGameObject().GetInstanceID();
    ASSERT_EQ(4u, received.size());
    const std::vector<std::pair<int, int> > expectedPairs = { { own, aGO }, { aGO, own }, { own, bGO }, { bGO, own } };
    // Receivers sort by instance ID: find which came first.
    const bool aFirst = aID < bID;
    for (size_t i = 0; i < 4; ++i)
    {
        // When b sorts first the two pairs trade places: i = 0, 1, 2, 3 reads entries 2, 3, 0, 1.
        const std::pair<int, int>& expected = expectedPairs[aFirst ? i : (i + 2) % 4];
        EXPECT_EQ(expected.first, received[i].receiverGameObject) << i;
        EXPECT_EQ(expected.second, received[i].argumentGameObject) << i;
    }

    // Reading them back by game object.
    MonoParticleCollisionEvent out[8];
    // Counts the events of all receivers, 6 for a, 2 for b and 1 for the destroyed one, although
    // the last got no message.
    EXPECT_EQ(9, system.GetSafeCollisionEventSize());
    // The return value is the number of events written, so it is capped by the room given: 3 of
    // a's 6 here, all 6 with room for 8.
    EXPECT_EQ(3, system.GetCollisionEventsExternal(aGO, out, 3));
    EXPECT_EQ(6, system.GetCollisionEventsExternal(aGO, out, 8));
    EXPECT_EQ(0, system.GetCollisionEventsExternal(aGO, out, 0));
    EXPECT_EQ(2, system.GetCollisionEventsExternal(bGO, out, 8));
    EXPECT_EQ(Vector3f(10.0f, 1.0f, 2.0f), out[0].intersection);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), out[0].normal);
    EXPECT_EQ(Vector3f(3.0f, 4.0f, 5.0f), out[0].velocity);
    EXPECT_EQ(9, out[0].colliderInstanceID);
    EXPECT_EQ(1, system.GetCollisionEventsExternal(0, out, 8)); // the gone receiver counts as 0
    // The system's own object was never a receiver, so nothing matches it.
    EXPECT_EQ(0, system.GetCollisionEventsExternal(own, out, 8));

    RebuildMessageTables(nullptr);
}

// Plane cache

TEST(PlaneColliderCacheTest, KeysShareCellsAndDirectionClasses)
{
    const Vector3f down(0.0f, 0.0f, -1.0f);
    const uint64_t first = CalculatePlaneCacheKey(Vector3f(1.5f, 7.9f, -0.5f), down, 2.0f);
    const uint64_t second = CalculatePlaneCacheKey(Vector3f(0.1f, 0.2f, -1.9f), down, 2.0f);
    // Only x and z choose the cell, so y = 7.9 and y = 0.2 agree. Cells round down, not toward
    // zero: with size 2, z = -0.5 and z = -1.9 both fall in cell -1, while z = 0.1 below falls in
    // cell 0.
    EXPECT_EQ(first, second);
    // Direction class 5 against class 2.
    EXPECT_EQ(7u, first ^ CalculatePlaneCacheKey(Vector3f(0.1f, 0.2f, -1.9f), Vector3f(0.0f, 1.0f, 0.0f), 2.0f));
    // A neighbouring cell hashes elsewhere.
    EXPECT_NE(first, CalculatePlaneCacheKey(Vector3f(0.1f, 0.2f, 0.1f), down, 2.0f));

    const Vector3f right(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(CalculatePlaneCacheKey(Vector3f(0.5f, 1.9f, 0.5f), right, 1.0f),
              CalculatePlaneCacheKey(Vector3f(0.9f, 0.1f, 0.1f), right, 1.0f));
    // Opposite directions along x differ in the lowest bit alone, so a plane hit from one side is
    // not returned for the other.
    EXPECT_EQ(1u, CalculatePlaneCacheKey(Vector3f(0.5f, 1.9f, 0.5f), right, 1.0f) ^
                      CalculatePlaneCacheKey(Vector3f(0.5f, 1.9f, 0.5f), -right, 1.0f));

    // Out of range and NaN share the lowest cell.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Converting such floats straight to an integer is undefined in C++, so the key has to settle
    // on a cell for them first.
    EXPECT_EQ(CalculatePlaneCacheKey(Vector3f(nan, 0.0f, 0.0f), right, 1.0f),
              CalculatePlaneCacheKey(Vector3f(1e12f, 0.0f, 0.0f), right, 1.0f));
    EXPECT_EQ(CalculatePlaneCacheKey(Vector3f(-1e12f, 0.0f, 0.0f), right, 1.0f),
              CalculatePlaneCacheKey(Vector3f(1e12f, 0.0f, 0.0f), right, 1.0f));
}

TEST(PlaneColliderCacheTest, ReplaceOverwritesAndFindReturnsTheLastPlane)
{
    PlaneColliderCache_dense_hashmap cache;
    Plane plane;
    int collider = 0, receiver = 0;
    const Vector3f dir(0.0f, 1.0f, 0.0f);
    EXPECT_FALSE(cache.Find(Vector3f(0.0f, 0.0f, 0.0f), dir, plane, collider, receiver, 1.0f));
    EXPECT_TRUE(cache.Replace(Vector3f(0.2f, 0.2f, 0.2f), dir, Plane(Vector3f(0.0f, 1.0f, 0.0f), 1.0f), 3, 4, 1.0f));
    EXPECT_TRUE(cache.Replace(Vector3f(0.7f, 0.7f, 0.7f), dir, Plane(Vector3f(1.0f, 0.0f, 0.0f), 2.0f), 5, 6, 1.0f));
    // Both positions lie in cell 0 on x and z with the same direction, so the second plane took
    // the first one's entry.
    EXPECT_EQ(1u, cache.size());
    ASSERT_TRUE(cache.Find(Vector3f(0.5f, 3.0f, 0.5f), dir, plane, collider, receiver, 1.0f));
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), plane.normal);
    EXPECT_EQ(2.0f, plane.distance);
    EXPECT_EQ(5, collider);
    EXPECT_EQ(6, receiver);
    // Same cell, opposite direction: a separate key that was never stored.
    EXPECT_FALSE(cache.Find(Vector3f(0.5f, 3.0f, 0.5f), -dir, plane, collider, receiver, 1.0f));

    // Many cells grow the table and stay findable.
    for (int i = 0; i < 500; ++i)
        cache.Replace(Vector3f((float)i, 0.0f, 0.0f), dir, Plane(dir, (float)i), i, i, 1.0f);
    for (int i = 0; i < 500; ++i)
    {
        // Half a cell away from the stored position, yet in the same cell. For i = 0 the distance
        // of 0 also shows that the plane stored earlier with distance 2 was overwritten.
        ASSERT_TRUE(cache.Find(Vector3f((float)i + 0.5f, 0.0f, 0.0f), dir, plane, collider, receiver, 1.0f));
        EXPECT_EQ((float)i, plane.distance);
    }
}

TEST(PlaneColliderCacheTest, KeysEqualToAMarkerAreRemappedAndStillFound)
{
    // Keys equal to a marker move to a key that is neither marker; others stay.
    const uint64_t markers[] = { PlaneColliderCache_dense_hashmap::kEmptyKey,
                                 PlaneColliderCache_dense_hashmap::kDeletedKey };
    for (uint64_t marker : markers)
    {
        // The hash map reserves these two keys to mark free and erased slots, so a real entry must
        // not use them. Flipping the lowest bit has to avoid both, not just the marker it started
        // from.
        const uint64_t remapped = RemapPlaneCacheMarkerKey(marker);
        EXPECT_EQ(marker ^ 1, remapped);
        for (uint64_t other : markers)
            EXPECT_NE(other, remapped);
    }
    EXPECT_EQ(0x1234u, RemapPlaneCacheMarkerKey(0x1234u));
    EXPECT_EQ(0xFFFFFFFFFFFFFFFEull, RemapPlaneCacheMarkerKey(0xFFFFFFFFFFFFFFFEull));
    // ... and a map holding every direction class of many cells never sees one.
    PlaneColliderCache_dense_hashmap cache;
    const Vector3f dirs[] = { Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                              Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1) };
    for (int i = 0; i < 64; ++i)
        for (const Vector3f& d : dirs)
        {
            const uint64_t key = CalculatePlaneCacheKey(Vector3f((float)i, 0.0f, 0.0f), d, 1.0f);
            EXPECT_NE(PlaneColliderCache_dense_hashmap::kEmptyKey, key);
            EXPECT_NE(PlaneColliderCache_dense_hashmap::kDeletedKey, key);
            cache.Replace(Vector3f((float)i, 0.0f, 0.0f), d, Plane(d, 1.0f), i, i, 1.0f);
        }
    // 384 entries mean that no two combinations of cell and direction share a key.
    EXPECT_EQ(64u * 6u, cache.size());
}
