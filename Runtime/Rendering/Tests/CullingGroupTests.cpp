// The culling group: list membership, sphere count and distance checks, the
// per-camera cull on worker jobs (distance bands, visibility, the clamp
// beyond the last distance), the events sent to the script and the queries
// between culls.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/Culling/CullingGroup.h"
#include "Runtime/RenderRecords/CullingTypes.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// One call of the event sink. The events are copied, so the tests can read them after the sink has
// returned.
struct RecordedCall
{
    CullingGroup* group;
    std::vector<CullingGroupEvent> events;
};
// Global because the sink is a plain function that carries no test object; SetUp empties it so
// that calls from one test do not reach the next.
std::vector<RecordedCall> gRecordedCalls;

// A call with count 0 is recorded too, as an entry with no events; the tests rely on this to tell
// an empty call from no call.
void RecordCullingGroupEvents(CullingGroup& group, MonoObject*, const CullingGroupEvent* events, int count)
{
    gRecordedCalls.push_back({ &group, std::vector<CullingGroupEvent>(events, events + count) });
}

/// Looking down +z from the origin: 45-degree side planes, near 0, far 100.
SceneCullingParameters ForwardCullParameters()
{
    SceneCullingParameters p;
    // Makes the side normals unit length, so plane distances are in world units and comparable
    // with a sphere radius. The first plane keeps s*x + s*z >= 0, that is x >= -z; the point (0,
    // 6.5, 3.6) fails the fourth, since s * (3.6 - 6.5) is about -2.05.
    const float s = std::sqrt(0.5f);
    const Plane planes[6] = { Plane(Vector3f(s, 0, s), 0), Plane(Vector3f(-s, 0, s), 0), Plane(Vector3f(0, s, s), 0),
                              Plane(Vector3f(0, -s, s), 0), Plane(Vector3f(0, 0, 1), 0), Plane(Vector3f(0, 0, -1), 100) };
    SetCullingPlanes(p, planes, 6);
    p.cullingMask = 0xFFFFFFFFu;
    return p;
}

// Routes the events of every group into gRecordedCalls for the length of one test. The object
// model is set up once for the suite, before SetUp checks that the group manager exists.
class CullingGroupTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureObjectModel(); }
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_CullingGroupManager);
        gRecordedCalls.clear();
        CullingGroup::SetEventSink(&RecordCullingGroupEvents);
    }
    void TearDown() override { CullingGroup::SetEventSink(nullptr); }

    // Culls for one camera with a default output and a default fence. The tests read states and
    // recorded calls as soon as this returns.
    void Cull(int camera, const SceneCullingParameters& parameters = ForwardCullParameters())
    {
        CullingOutput output;
        s_CullingGroupManager->CullAndSendEvents(parameters, camera, output, JobFence());
    }
};

/// An occlusion module that records which sphere ranges it was asked about
/// and marks every sphere with an even x visible.
class RecordingSphereUmbra : public IUmbra
{
public:
    // Hands the pointer back unchanged, so a test can recognise its own visibility pointer among
    // the recorded buffers.
    void* GetUmbraVisibilityOutputBuffer(void* visibility) const override { return visibility; }
    void CullBoundingSpheresUmbra(const Vector4f* spheres, const void* buffer, int start, int end, uint8_t* results,
                                  uint8_t mask, bool clearWhenInvisible) override
    {
        // Jobs on several workers may call this at once; the lock guards both recording vectors.
        std::lock_guard<std::mutex> lock(mutex);
        buffers.push_back(buffer);
        // Keeps the array's address beside the half-open range start to end, which later tells
        // which group the range belongs to.
        ranges.push_back({ spheres, std::make_pair(start, end) });
        for (int i = start; i < end; ++i)
        {
            // Only the mask bits change: with mask 128, a sphere at x 4 gains bit 7 and one at x 5
            // loses it if clearWhenInvisible is set, while the low seven bits stay as they were.
            if (((int)spheres[i].x & 1) == 0)
                results[i] |= mask;
            else if (clearWhenInvisible)
                results[i] &= (uint8_t)~mask;
        }
    }
    std::mutex mutex;
    std::vector<const void*> buffers;
    std::vector<std::pair<const Vector4f*, std::pair<int, int> > > ranges;
};
} // namespace

TEST_F(CullingGroupTest, ListedWhileEnabledWithSwapBackIndices)
{
    // Indices are checked relative to this count, so groups already listed do not matter.
    const int before = CullingGroupManager::GetCullingGroupCount();
    CullingGroup* a = new CullingGroup();
    CullingGroup* b = new CullingGroup();
    EXPECT_EQ(before, a->GetManagerIndex());
    EXPECT_EQ(before + 1, b->GetManagerIndex());
    a->SetEnabled(false);
    EXPECT_EQ(-1, a->GetManagerIndex());
    EXPECT_EQ(before, b->GetManagerIndex()) << "the last group moves into the freed slot";
    // Disabling a group that is not listed must change nothing; enabling it then appends it behind
    // b.
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(before + 1, a->GetManagerIndex());
    a->Init();
    EXPECT_EQ(before + 2, CullingGroupManager::GetCullingGroupCount()) << "a listed group is not listed twice";
    // b sits in the slot before a, so deleting it moves a, the last group, down by one.
    delete b;
    EXPECT_EQ(before, a->GetManagerIndex());
    delete a;
    EXPECT_EQ(before, CullingGroupManager::GetCullingGroupCount());
}

TEST_F(CullingGroupTest, CountAndDistanceChecks)
{
    LogRecorder log;
    CullingGroup group;
    // No sphere storage has been given, so even a count of 1 exceeds the array, and index 0 in the
    // next call is out of bounds.
    group.SetBoundingSphereCount(1);
    group.EraseSwapBack(0);
    const float unsorted[] = { 1.0f, 3.0f, 2.0f };
    group.SetBoundingDistances(unsorted, 3);
    // 128 equal values are in valid order, so only the limit can reject them. With 127 distances
    // the bands run from 0 to 127, which just fits the seven bits below the visibility bit 128.
    std::vector<float> many(128, 1.0f);
    group.SetBoundingDistances(many.data(), 128);
    EXPECT_EQ((std::vector<std::string>{ "Bounding sphere count must be less or equal to the bounding sphere array.",
                                         "CullingGroup index is out of bounds",
                                         "CullingGroup bounding distances must be sorted in ascending order.",
                                         "CullingGroup only supports a maximum of 127 bounding distances." }),
              log.texts());
    EXPECT_EQ(512, log.entries()[0].mode);
    // The two rejected arrays left the group without distances.
    EXPECT_EQ(0, group.GetBoundingDistanceCount());
    group.SetBoundingDistances(many.data(), 127);
    EXPECT_EQ(127, group.GetBoundingDistanceCount());
    const float sorted[] = { 1.0f, 1.0f, kInfinity };
    group.SetBoundingDistances(sorted, 3);
    EXPECT_EQ(3, group.GetBoundingDistanceCount()) << "equal neighbours are accepted";
    EXPECT_TRUE(group.IsLastDistanceInfinite());
    // The null pointer decides here; the count of 5 is ignored.
    group.SetBoundingDistances(nullptr, 5);
    EXPECT_EQ(0, group.GetBoundingDistanceCount()) << "a null array clears";
    EXPECT_FALSE(group.IsLastDistanceInfinite());
    group.SetDistanceReferencePoint(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 2, 3), group.GetEffectiveDistanceReferencePoint());
    // Still the four messages from the top: none of the accepted calls logged anything.
    EXPECT_EQ(4u, log.texts().size());
}

TEST_F(CullingGroupTest, BandsAndVisibilityOfOneCull)
{
    const int camera = 5101;
    // Reference point (0, 0, 10), in view; spheres along +x from it (all in view).
    struct Case
    {
        const char* name;
        Vector4f sphere;
        int band;
        bool visibleWithFinite;
        bool visibleWithInfinite;
        int bandWithInfinite;
    };
    // The first two rows pin the borders: a radius 1 sphere at 5 has its near edge exactly at 4
    // and is expected in band 1, while a point exactly at 8 stays in band 1 instead of 2. The last
    // two rows both lie beyond 8, but only the final one is also outside the view, since its y 6.5
    // exceeds its z 3.6.
    const Case cases[] = {
        { "radius 1 at 5", Vector4f(5, 0, 10, 1), 1, true, true, 1 },
        { "radius 0 at exactly 8", Vector4f(8, 0, 10, 0), 1, true, true, 1 },
        { "radius 2 at 3", Vector4f(3, 0, 10, 2), 0, true, true, 0 },
        { "containing the point", Vector4f(1, 0, 10, 3), 0, true, true, 0 },
        { "at 9", Vector4f(9, 0, 10, 0), 2, false, true, 1 },
        { "outside the view beyond 8", Vector4f(0, 6.5f, 3.6f, 0), 2, false, false, 1 },
    };
    const int n = (int)(sizeof(cases) / sizeof(cases[0]));
    std::vector<Vector4f> spheres;
    for (const Case& c : cases)
        spheres.push_back(c.sphere);

    CullingGroup group;
    group.UseBoundingSphereStorage(spheres.data(), n);
    group.SetTargetCamera(camera);
    group.SetDistanceReferencePoint(Vector3f(0, 0, 10));
    const float finite[] = { 4.0f, 8.0f };
    group.SetBoundingDistances(finite, 2);
    Cull(camera);
    for (int i = 0; i < n; ++i)
    {
        // One byte per sphere: the low seven bits hold the band, bit 7 (128) the visibility.
        const uint8_t state = group.GetCurrentStates()[(size_t)i];
        EXPECT_EQ(cases[i].band, state & 127) << cases[i].name;
        EXPECT_EQ(cases[i].visibleWithFinite, (state & 128) != 0) << cases[i].name;
    }
    // No sphere lies beyond an infinite last distance, so band 2 disappears and distance no longer
    // hides anything. The sphere at 9 becomes visible in band 1; the one outside the view stays
    // invisible.
    const float open[] = { 4.0f, kInfinity };
    group.SetBoundingDistances(open, 2);
    Cull(camera);
    for (int i = 0; i < n; ++i)
    {
        const uint8_t state = group.GetCurrentStates()[(size_t)i];
        EXPECT_EQ(cases[i].bandWithInfinite, state & 127) << cases[i].name;
        EXPECT_EQ(cases[i].visibleWithInfinite, (state & 128) != 0) << cases[i].name;
    }
}

TEST_F(CullingGroupTest, NaNDistanceIsAcceptedAndNeverCounts)
{
    const float distances[] = { 1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f };
    CullingGroup group;
    group.SetBoundingDistances(distances, 3);
    ASSERT_EQ(3, group.GetBoundingDistanceCount()) << "NaN is not greater than its neighbour";
    // Five spheres, one more than a group of four, so that the last takes the path for the
    // remainder.
    const Vector4f spheres[5] = { Vector4f(10, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(1.5f, 0, 0, 0),
                                  Vector4f(3, 0, 0, 0), Vector4f(0, 5, 0, 0) };
    // Starting from all bits set shows that the whole byte is written, not just the band bits.
    uint8_t states[5] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    // The bands count the squares a sphere passes, here 1, NaN and 4. The sphere at 1.5 has 2.25
    // and passes only the first, giving 1; the one at 3 has 9 and passes two. A comparison with
    // NaN is false, so band 3 is never reached.
    CalculateDistanceIndices(spheres, 0, 5, Vector3f(0, 0, 0), group.GetBoundingDistanceSquares(), 3, states);
    EXPECT_EQ(2, states[0]);
    EXPECT_EQ(0, states[1]);
    EXPECT_EQ(1, states[2]);
    EXPECT_EQ(2, states[3]);
    EXPECT_EQ(2, states[4]) << "the remainder through the four-sphere buffer";
}

TEST_F(CullingGroupTest, EventsOnlyForTheTargetCameraAndQueriesBetweenCulls)
{
    const int target = 5201, other = 5202;
    // Sphere 0 is in view at distance 10, sphere 1 is in view but beyond the single distance of
    // 20, and sphere 2 is behind the camera in band 0.
    Vector4f spheres[3] = { Vector4f(0, 0, 10, 1), Vector4f(0, 0, 30, 1), Vector4f(0, 0, -10, 1) };
    CullingGroup group;
    group.UseBoundingSphereStorage(spheres, 3);
    group.SetTargetCamera(target);
    const float distances[] = { 20.0f };
    group.SetBoundingDistances(distances, 1);
    CullingGroup silent; // no target camera: never visible, no events
    silent.UseBoundingSphereStorage(spheres, 3);

    Cull(target);
    // Both calls belong to the group with a target; the group without one adds none.
    ASSERT_EQ(2u, gRecordedCalls.size()) << "the visible call, then the invisible one";
    ASSERT_EQ(1u, gRecordedCalls[0].events.size()) << "a sphere that became visible and changed band: one event";
    EXPECT_EQ(0, gRecordedCalls[0].events[0].index);
    EXPECT_EQ(0, gRecordedCalls[0].events[0].previousState);
    EXPECT_EQ(128, gRecordedCalls[0].events[0].currentState);
    // Sphere 2 is missing because band 0 and invisible is state 0, the value it started with.
    ASSERT_EQ(1u, gRecordedCalls[1].events.size());
    EXPECT_EQ(1, gRecordedCalls[1].events[0].index) << "band 1, beyond the last distance: invisible";
    EXPECT_EQ(1, gRecordedCalls[1].events[0].currentState);
    EXPECT_TRUE(group.IsVisible(0));
    EXPECT_EQ(0, silent.QueryIndices(true, 0, CullingGroup::kIgnoreDistance, nullptr, 0, 0));

    gRecordedCalls.clear();
    Cull(target);
    ASSERT_EQ(2u, gRecordedCalls.size()) << "called even with nothing changed";
    EXPECT_TRUE(gRecordedCalls[0].events.empty());
    EXPECT_TRUE(gRecordedCalls[1].events.empty());

    gRecordedCalls.clear();
    Cull(other);
    EXPECT_TRUE(gRecordedCalls.empty()) << "another camera's cull sends nothing";
    // QueryIndices reads the current states, which any camera's cull rewrites, whereas IsVisible
    // below keeps answering from the states last reported. The two can therefore disagree between
    // culls.
    EXPECT_EQ(0, group.QueryIndices(true, 0, CullingGroup::kIgnoreDistance, nullptr, 0, 0))
        << "its cull cleared the visible bits";
    EXPECT_TRUE(group.IsVisible(0)) << "IsVisible answers from the last events";
    EXPECT_EQ(1, group.GetDistance(1)) << "the bands were recomputed";

    gRecordedCalls.clear();
    // Written straight into the array the group was given; the next cull reads the new position
    // without any further call.
    spheres[0] = Vector4f(0, 0, -50, 1); // leaves the view
    Cull(target);
    ASSERT_EQ(2u, gRecordedCalls.size());
    EXPECT_TRUE(gRecordedCalls[0].events.empty());
    ASSERT_EQ(1u, gRecordedCalls[1].events.size());
    EXPECT_EQ(0, gRecordedCalls[1].events[0].index);
    // The change is measured against the last reported state, 128, although the other camera's
    // cull had cleared the visible bit in between.
    EXPECT_EQ(128, gRecordedCalls[1].events[0].previousState);
    EXPECT_EQ(1, gRecordedCalls[1].events[0].currentState) << "band 1 at 50 from the origin";
    EXPECT_FALSE(group.IsVisible(0));
}

TEST_F(CullingGroupTest, QueriesCountsAndSwapBackErase)
{
    std::vector<Vector4f> spheres(50);
    for (int i = 0; i < 50; ++i)
        spheres[(size_t)i] = Vector4f((float)i, 0, 0, 0);
    CullingGroup group;
    group.UseBoundingSphereStorage(spheres.data(), 50);
    // States are set by hand, without a cull: even spheres get 129 (visible, band 1), odd ones 1
    // (invisible, band 1).
    for (int i = 0; i < 50; ++i)
        group.GetCurrentStates()[(size_t)i] = (uint8_t)(i % 2 == 0 ? 128 | 1 : 1);
    // The -1 entries show which slots a query left untouched.
    int result[8] = { -1, -1, -1, -1, -1, -1, -1, -1 };
    // The final argument limits the spheres examined, not the matches: of 20, 21 and 22 only the
    // two even ones are visible.
    EXPECT_EQ(2, group.QueryIndices(true, 1, 0, result, 20, 3)) << "examines 20 to 22 only";
    EXPECT_EQ(20, result[0]);
    EXPECT_EQ(22, result[1]);
    EXPECT_EQ(-1, result[2]);
    // The range is cut at the sphere count, so starting at 47 with room for 8 yields 47, 48 and
    // 49; starting at 50 below yields nothing.
    EXPECT_EQ(3, group.QueryIndices(false, 0, CullingGroup::kIgnoreVisibility | CullingGroup::kIgnoreDistance, result,
                                    47, 8));
    EXPECT_EQ(0, group.QueryIndices(false, 0, 0, result, 50, 8));
    // With a null array the query only counts, over all spheres: 25 odd ones are invisible, and
    // band 9 has no effect under kIgnoreDistance.
    EXPECT_EQ(25, group.QueryIndices(false, 9, CullingGroup::kIgnoreDistance, nullptr, 0, 0));

    group.GetPreviousStates()[3] = 77;
    // Shrinking to 4 keeps indices 0 to 3. Sphere 4 held 129 before, so the 0 found after growing
    // back proves that its state was really dropped.
    group.SetBoundingSphereCount(4);
    group.SetBoundingSphereCount(50);
    EXPECT_EQ(77, group.GetPreviousStates()[3]) << "survivors keep their states";
    EXPECT_EQ(129, group.GetCurrentStates()[2]);
    EXPECT_EQ(0, group.GetCurrentStates()[4]) << "new spheres start at 0";
    EXPECT_EQ(0, group.GetPreviousStates()[49]);

    group.GetCurrentStates()[49] = 5;
    group.EraseSwapBack(49);
    EXPECT_EQ(49, group.GetBoundingSphereCount());
    EXPECT_EQ(48.0f, spheres[48].x) << "erasing the last one only shortens";
    // A distinct state on the last sphere shows that the erase below moves the state together with
    // the position.
    group.GetCurrentStates()[48] = 129;
    group.EraseSwapBack(10);
    EXPECT_EQ(48, group.GetBoundingSphereCount());
    EXPECT_EQ(48.0f, spheres[10].x) << "the last sphere moves into the script's array";
    EXPECT_EQ(129, group.GetCurrentStates()[10]);
}

TEST_F(CullingGroupTest, BlocksOverGroupsAndJobsCoverEverySphereOnceWithOcclusion)
{
    IUmbra* previous = GetIUmbra();
    // If a queue already exists it is used as it is and left running, and the worker counts of the
    // loop then have no effect.
    const bool ownQueue = !JobQueueCreated();
    for (unsigned workers : { 1u, 3u, 8u })
    {
        if (ownQueue)
            CreateJobQueueWithWorkerCountForTests(workers);
        RecordingSphereUmbra umbra;
        SetIUmbra(&umbra);
        // Mixes an empty group, a single sphere and large groups, 2494 spheres in all, so that the
        // work is divided both within groups and across their borders.
        const int counts[] = { 700, 1, 0, 1500, 37, 256 };
        std::vector<std::vector<Vector4f> > arrays;
        std::vector<CullingGroup*> groups;
        for (int count : counts)
        {
            // Growing the outer vector moves the inner ones, which keep their buffers, so the
            // pointers given to earlier groups stay valid. Resizing an inner vector would break
            // that.
            arrays.emplace_back((size_t)count);
            // x equals the index, so the recording module marks exactly the even spheres. At z 0 a
            // sphere such as x 4 lies outside the side planes, so its visibility can only come
            // from the module.
            for (int i = 0; i < count; ++i)
                arrays.back()[(size_t)i] = Vector4f((float)i, 0, 0, 0);
            CullingGroup* group = new CullingGroup();
            group->UseBoundingSphereStorage(arrays.back().data(), count);
            group->SetTargetCamera(77);
            groups.push_back(group);
        }
        CullingOutput output;
        output.useUmbraOcclusion = true;
        // Only its address matters: it stands out as the visibility pointer every recorded call
        // must carry.
        int visibility = 0;
        output.umbraVisibility = &visibility;
        s_CullingGroupManager->CullAndSendEvents(ForwardCullParameters(), 77, output, JobFence());
        for (size_t g = 0; g < groups.size(); ++g)
        {
            // Counts how often each sphere was covered; exactly 1 rules out both gaps and overlaps
            // between the jobs' ranges.
            std::vector<int> hits((size_t)counts[g], 0);
            for (const auto& range : umbra.ranges)
                if (range.first == arrays[g].data())
                    for (int i = range.second.first; i < range.second.second; ++i)
                        ++hits[(size_t)i];
            for (int i = 0; i < counts[g]; ++i)
            {
                ASSERT_EQ(1, hits[(size_t)i]) << "group " << g << " sphere " << i << " workers " << workers;
                EXPECT_EQ(i % 2 == 0, groups[g]->IsVisible(i));
            }
        }
        // At most 16 + 6 = 22 ranges: a block that crosses from one group's array into the next
        // needs a range in each, but the number of calls must not grow with the spheres.
        EXPECT_LE(umbra.ranges.size(), 16u + groups.size());
        for (const void* buffer : umbra.buffers)
            EXPECT_EQ(&visibility, buffer);
        // The groups refer to the sphere arrays and are listed in the manager, so they go before
        // the arrays do and before the next worker count lists new ones.
        for (CullingGroup* group : groups)
            delete group;
        SetIUmbra(previous);
        if (ownQueue)
            DestroyJobQueue();
    }
}
