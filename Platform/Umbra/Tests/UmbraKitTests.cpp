/*
 * Loads tomes built in memory and checks what the loader, the accessors, the query and the
 * occlusion buffer answer. Most tests start from one small scene and change a single field or gate
 * bit, so each result has one cause. The query helper runs a whole query in its constructor and
 * keeps the lists and the buffer, which a test then reads. The last test uses its own scene and
 * camera, because it needs a real eye position and a perspective matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/Umbra/Tests/TomeWriter.h"
#include "Platform/Umbra/Umbra.h"

namespace
{
// Each object has its own part under the identity matrix: object 0 is in view and outside the
// gate's box, object 1 is in view and inside it, object 2 is out of view. User ids 10 to 12 differ
// from the indices 0 to 2, so a mix-up of the two shows, and the clusters 0, 2, 1 are deliberately
// out of order.
Umbra::TestTome ThreeObjectsOneGate()
{
    Umbra::TestTome tome;
    tome.clusterCount = 3;
    tome.objects = { { 10, { -0.5f, -0.5f, -0.5f }, { -0.4f, -0.4f, -0.4f }, 0 },
                     { 11, { 0.1f, 0.1f, 0.1f }, { 0.2f, 0.2f, 0.2f }, 2 },
                     { 12, { 5, 5, 5 }, { 6, 6, 6 }, 1 } };
    tome.gates = { { 3, { 0, 0, 0 }, { 1, 1, 1 } } };
    return tome;
}

const float kIdentity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

// Runs one query on construction. The visibility member is given the addresses of objectList and
// buffer, so both are declared before it and the object should stay where it was built. The tome
// has to outlive it, because the buffer still reads occluders from the tome when a test asks about
// a box.
struct Query
{
    std::vector<int> objects;
    std::vector<int> clusters;
    Umbra::IndexList objectList;
    Umbra::IndexList clusterList;
    Umbra::OcclusionBuffer buffer;
    Umbra::Visibility visibility{ &objectList, &buffer };

    Query(const Umbra::Tome* tome, const void* gates, int job = 0, int jobs = 1, const Umbra::Vector4* planes = nullptr,
          int planeCount = 0)
        : objects((size_t)tome->getObjectCount()), clusters((size_t)tome->getClusterCount())
    {
        // Assigned in place, so the pointer already held by visibility sees the new storage. The
        // capacities equal the tome's counts, so no result is dropped for lack of room.
        objectList = Umbra::IndexList(objects.data(), (int)objects.size());
        clusterList = Umbra::IndexList(clusters.data(), (int)clusters.size());
        visibility.setOutputClusters(&clusterList);
        Umbra::CameraTransform camera;
        camera.set(kIdentity, Umbra::Vector3{ { 0, 0, 0 } });
        // Has to follow camera.set(), which resets the plane count to zero.
        camera.setUserClipPlanes(planes, planeCount);
        Umbra::GateStateVector states(gates, tome->getGateCount());
        Umbra::QueryExt query(tome);
        query.setGateStates(&states);
        result = query.queryPortalVisibility(2, visibility, camera, 0.0f, -1.0f, nullptr, job, jobs, 0);
    }
    std::vector<int> Objects() const { return std::vector<int>(objects.begin(), objects.begin() + objectList.getSize()); }
    std::vector<int> Clusters() const
    {
        return std::vector<int>(clusters.begin(), clusters.begin() + clusterList.getSize());
    }
    Umbra::ErrorCode result;
};
}

TEST(UmbraKitTest, ATomeOfOursLoadsByCopyAndAnswersItsCounts)
{
    std::vector<uint8_t> bytes = Umbra::WriteTestTome(ThreeObjectsOneGate());
    const Umbra::Tome* tome = Umbra::TomeLoader::loadFromBuffer(bytes.data(), bytes.size());
    // Wiping the source shows that the loaded tome holds its own copy; every check below would
    // fail if it still pointed at these bytes.
    std::memset(bytes.data(), 0, bytes.size());
    ASSERT_EQ(0, tome->getStatus());
    EXPECT_EQ(28u + 3 * 32 + 28, tome->getSize());
    EXPECT_EQ(3, tome->getObjectCount());
    EXPECT_EQ(11, tome->getObjectUserID(1));
    // Index 3 is one past the last object and gives -1 instead of a read from the gate record
    // behind it.
    EXPECT_EQ(-1, tome->getObjectUserID(3));
    EXPECT_EQ(3, tome->getClusterCount());
    EXPECT_EQ(1, tome->getGateCount());
    EXPECT_EQ(3, tome->getGateUserID(0));
    // One gate still takes a whole 32-bit word: (1 + 31) / 32 * 4 = 4 bytes.
    EXPECT_EQ(4, tome->getGateStateSize());
    EXPECT_EQ(0, tome->getOccluderCount());
    const std::vector<uint8_t> again = Umbra::WriteTestTome(ThreeObjectsOneGate());
    EXPECT_EQ(0, std::memcmp(again.data(), tome, again.size())) << "the tome is its bytes";
    Umbra::TomeLoader::freeTome(tome);
}

TEST(UmbraKitTest, ForeignTruncatedOrInconsistentBytesAreRefused)
{
    const std::vector<uint8_t> good = Umbra::WriteTestTome(ThreeObjectsOneGate());
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int status;
    };
    std::vector<Case> cases;
    cases.push_back({ "empty", {}, Umbra::kTomeUnknownFormat });
    cases.push_back({ "foreign", std::vector<uint8_t>(200, 0x5A), Umbra::kTomeUnknownFormat });
    std::vector<uint8_t> version = good;
    // Byte 4 is the low byte of the version field; everything else stays valid, so only the
    // version can cause the refusal.
    version[4] = 3;
    cases.push_back({ "other version", version, Umbra::kTomeUnknownFormat });
    // The older format: a 24-byte header and no occluders.
    std::vector<uint8_t> older = good;
    older[4] = 1;
    // Removes the occluder count at bytes 24 to 27. The size field no longer matches either, but
    // the version is checked first, so the status is unknown format and not corrupt.
    older.erase(older.begin() + 24, older.begin() + 28);
    cases.push_back({ "version 1", older, Umbra::kTomeUnknownFormat });
    cases.push_back({ "truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), Umbra::kTomeCorrupt });
    // 28 bytes are enough to pass the minimum length, so the refusal comes from the size check:
    // the header still announces 152 bytes.
    cases.push_back({ "header only", std::vector<uint8_t>(good.begin(), good.begin() + 28), Umbra::kTomeCorrupt });
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({ "trailing byte", longer, Umbra::kTomeCorrupt });
    std::vector<uint8_t> hugeCount = good;
    // Bytes 12 to 15 hold the object count, which becomes 0xFFFFFFFF. It has to be refused before
    // any object record is read.
    std::memset(&hugeCount[12], 0xFF, 4);
    cases.push_back({ "huge object count", hugeCount, Umbra::kTomeCorrupt });
    Umbra::TestTome badCluster = ThreeObjectsOneGate();
    // With three clusters the valid numbers are 0 to 2, so 3 is the first one out of range.
    badCluster.objects[2].cluster = 3;
    cases.push_back({ "cluster out of range", Umbra::WriteTestTome(badCluster), Umbra::kTomeCorrupt });
    Umbra::TestTome nanBox = ThreeObjectsOneGate();
    nanBox.gates[0].max[1] = std::numeric_limits<float>::quiet_NaN();
    cases.push_back({ "NaN gate box", Umbra::WriteTestTome(nanBox), Umbra::kTomeCorrupt });
    Umbra::TestTome inverted = ThreeObjectsOneGate();
    // Object 0 now has a minimum x of 1.0 above its maximum x of -0.4.
    inverted.objects[0].min[0] = 1.0f;
    cases.push_back({ "inverted box", Umbra::WriteTestTome(inverted), Umbra::kTomeCorrupt });
    Umbra::TestTome badOccluder = ThreeObjectsOneGate();
    badOccluder.occluders = { { { 0, 0, 0 }, { 1, std::numeric_limits<float>::infinity(), 1 } } };
    cases.push_back({ "infinite occluder", Umbra::WriteTestTome(badOccluder), Umbra::kTomeCorrupt });
    std::vector<uint8_t> hugeOccluders = good;
    std::memset(&hugeOccluders[24], 0xFF, 4);
    cases.push_back({ "huge occluder count", hugeOccluders, Umbra::kTomeCorrupt });

    for (const Case& c : cases)
    {
        const Umbra::Tome* tome = Umbra::TomeLoader::loadFromBuffer(c.bytes.data(), c.bytes.size());
        // A refusal is a shared static tome and not a null pointer, so its status and counts can
        // be read, and freeing it in each round leaves it usable for the next case.
        ASSERT_NE(nullptr, tome) << c.name;
        EXPECT_EQ(c.status, tome->getStatus()) << c.name;
        EXPECT_EQ(0, tome->getObjectCount()) << c.name;
        EXPECT_EQ(0, tome->getGateCount()) << c.name;
        EXPECT_EQ(0u, tome->getSize()) << c.name;
        Umbra::TomeLoader::freeTome(tome);
    }
}

TEST(UmbraKitTest, QueryKeepsObjectsInTheFrustumAndHidesThoseInsideAClosedGate)
{
    const std::vector<uint8_t> bytes = Umbra::WriteTestTome(ThreeObjectsOneGate());
    const Umbra::Tome* tome = Umbra::TomeLoader::loadFromBuffer(bytes.data(), bytes.size());
    // Bit 0 belongs to gate 0; a set bit means open.
    uint32_t gates = 1; // open
    {
        Query q(tome, &gates);
        EXPECT_EQ(Umbra::ERROR_OK, q.result);
        EXPECT_EQ((std::vector<int>{ 0, 1 }), q.Objects()) << "object 2 lies outside the clip box";
        // Clusters are listed in the order their first visible object is met: object 0 brings 0
        // and object 1 brings 2. Cluster 1 belongs to object 2, which is out of view.
        EXPECT_EQ((std::vector<int>{ 0, 2 }), q.Clusters());
        EXPECT_EQ(0, q.buffer.getHiddenBoxCount());
    }
    gates = 0; // closed
    {
        Query q(tome, &gates);
        EXPECT_EQ((std::vector<int>{ 0 }), q.Objects()) << "object 1 lies inside the closed gate's box";
        ASSERT_EQ(1, q.buffer.getHiddenBoxCount());
        EXPECT_EQ(0, q.buffer.testAABBVisibility({ { 0.5f, 0.5f, 0.5f } }, { { 0.6f, 0.6f, 0.6f } }));
        // The box reaches x = 1.5 while the gate's box ends at 1, and hiding needs full
        // containment.
        EXPECT_EQ(1, q.buffer.testAABBVisibility({ { 0.5f, 0.5f, 0.5f } }, { { 1.5f, 0.6f, 0.6f } }))
            << "a box only partly inside stays visible";
        EXPECT_EQ(0, q.buffer.testAABBVisibility({ { 2, 2, 2 } }, { { 3, 3, 3 } })) << "outside the frustum";
    }
    {
        // The user plane x >= 0 removes object 0.
        const Umbra::Vector4 plane = { { 1, 0, 0, 0 } };
        // Object 0 spans x from -0.5 to -0.4, so all eight corners are on the negative side. The
        // gate is open again, so that object 1 is missing for no other reason.
        gates = 1;
        Query q(tome, &gates, 0, 1, &plane, 1);
        EXPECT_EQ((std::vector<int>{ 1 }), q.Objects());
    }
    {
        // Split over three jobs: each job answers for its own object slice.
        Query a(tome, &gates, 0, 3), b(tome, &gates, 1, 3), c(tome, &gates, 2, 3);
        // Three objects over three jobs give the slices 0..1, 1..2 and 2..3. Job 2 gets only
        // object 2, which the camera rejects, so its list is empty.
        EXPECT_EQ((std::vector<int>{ 0 }), a.Objects());
        EXPECT_EQ((std::vector<int>{ 1 }), b.Objects());
        EXPECT_TRUE(c.Objects().empty());
    }
    // The switch is shared by the whole process, so it is turned off again below; otherwise later
    // queries would fail as well.
    Umbra::setQueryFailureForTests(true);
    {
        Query q(tome, &gates);
        EXPECT_EQ(Umbra::ERROR_GENERIC_ERROR, q.result);
    }
    Umbra::setQueryFailureForTests(false);
    Umbra::TomeLoader::freeTome(tome);
}

// Boxes are matched by exact equality. The box 0..1 exists only in the first buffer and is
// dropped, while 5..6 is in both and still hides what lies inside it.
TEST(UmbraKitTest, CombineKeepsOnlyWhatBothBuffersHide)
{
    Umbra::OcclusionBuffer a, b;
    a.addHiddenBox({ { 0, 0, 0 } }, { { 1, 1, 1 } });
    a.addHiddenBox({ { 5, 5, 5 } }, { { 6, 6, 6 } });
    b.addHiddenBox({ { 5, 5, 5 } }, { { 6, 6, 6 } });
    a.combine(b);
    EXPECT_EQ(1, a.testAABBVisibility({ { 0.2f, 0.2f, 0.2f } }, { { 0.3f, 0.3f, 0.3f } }));
    EXPECT_EQ(0, a.testAABBVisibility({ { 5.2f, 5.2f, 5.2f } }, { { 5.3f, 5.3f, 5.3f } }));
}

// A wall: the box x -2..2, y 0..3, z 4.9..5.1; the camera at (0, 1.5, 0) looks
// along +z (a clip matrix that keeps z > 0 within 45 degrees of the axis).
TEST(UmbraKitTest, AnOccluderHidesWhatLiesWhollyBehindItFromTheCamera)
{
    Umbra::TestTome tome;
    tome.objects = { { 0, { -2, 0, 4.9f }, { 2, 3, 5.1f }, 0 },      // the wall's own object
                     { 1, { -0.5f, 0.5f, 7 }, { 0.5f, 1.5f, 8 }, 0 }, // behind its middle
                     { 2, { 2.5f, 0.5f, 7 }, { 3.5f, 1.5f, 8 }, 0 },  // behind, partly past its end
                     { 3, { -0.5f, 0.5f, 2 }, { 0.5f, 1.5f, 3 }, 0 } }; // in front of it
    // The occluder has the same box as object 0. That object does not hide itself, because a
    // corner on the surface of the occluder does not count as behind it.
    tome.occluders = { { { -2, 0, 4.9f }, { 2, 3, 5.1f } } };
    const std::vector<uint8_t> bytes = Umbra::WriteTestTome(tome);
    const Umbra::Tome* loaded = Umbra::TomeLoader::loadFromBuffer(bytes.data(), bytes.size());
    ASSERT_EQ(0, loaded->getStatus());
    EXPECT_EQ(1, loaded->getOccluderCount());

    // Clip space: x' = x, y' = y - 1.5, z' = z, w = z (everything ahead within 45 degrees).
    const float lookAlongZ[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, -1.5f, 0, 0 };
    Umbra::CameraTransform camera;
    camera.set(lookAlongZ, Umbra::Vector3{ { 0, 1.5f, 0 } });
    std::vector<int> objects(4), clusters(1);
    Umbra::IndexList objectList(objects.data(), 4), clusterList(clusters.data(), 1);
    Umbra::OcclusionBuffer buffer;
    Umbra::Visibility visibility(&objectList, &buffer);
    visibility.setOutputClusters(&clusterList);
    Umbra::QueryExt query(loaded);
    // No gate states are set and the tome has no gates, so only the view and the occluder decide
    // here.
    ASSERT_EQ(Umbra::ERROR_OK, query.queryPortalVisibility(2, visibility, camera, 0.0f, -1.0f, nullptr, 0, 1, 0));
    EXPECT_EQ((std::vector<int>{ 0, 2, 3 }), std::vector<int>(objects.begin(), objects.begin() + objectList.getSize()))
        << "the object wholly behind the wall is hidden; the wall itself, one past its end and one before it are not";

    struct Box
    {
        const char* what;
        Umbra::Vector3 min, max;
        int visible;
    };
    const Box boxes[] = {
        { "a light's box behind the wall", { { -1, 0.5f, 6 } }, { { 1, 2.5f, 8 } }, 0 },
        { "a box taller than the wall's shadow", { { -1, 0.5f, 6 } }, { { 1, 9, 8 } }, 1 },
        { "a box just behind the wall", { { -1, 1, 5.2f } }, { { 1, 2, 6 } }, 0 },
        { "a box touching the wall's back (its near corners are on the wall)", { { -1, 1, 5.1f } }, { { 1, 2, 6 } }, 1 },
        { "a box through the wall", { { -1, 1, 4 } }, { { 1, 2, 6 } }, 1 },
        { "a box beside the wall", { { 3, 1, 6 } }, { { 4, 2, 7 } }, 1 },
    };
    // Along z the sight line leaves the wall at 5.1. For a corner at z = 5.2 that is 5.1 / 5.2,
    // about 0.98 of the way, so the corner is behind. For a corner at z = 5.1 it is exactly 1,
    // which is not.
    for (const Box& b : boxes)
        EXPECT_EQ(b.visible, buffer.testAABBVisibility(b.min, b.max)) << b.what;

    // Seen from within the wall nothing is behind it.
    Umbra::CameraTransform inside;
    // The eye at z = 5 is between 4.9 and 5.1, so the entry point of each sight line lies behind
    // the eye and the wall hides nothing. The matrix is unchanged, which keeps the box in view.
    inside.set(lookAlongZ, Umbra::Vector3{ { 0, 1.5f, 5 } });
    Umbra::OcclusionBuffer fromInside;
    fromInside.setCamera(inside);
    fromInside.setOccluders(loaded);
    EXPECT_EQ(1, fromInside.testAABBVisibility({ { -1, 0.5f, 6 } }, { { 1, 2.5f, 8 } }));

    // Combined with a buffer of another tome (or none) the occluders no longer hide.
    Umbra::OcclusionBuffer other;
    // This buffer has a camera but no occluders, so combining drops the occluders of the first
    // one, and the box that was hidden above becomes visible.
    other.setCamera(camera);
    buffer.combine(other);
    EXPECT_EQ(1, buffer.testAABBVisibility({ { -1, 0.5f, 6 } }, { { 1, 2.5f, 8 } }));
    Umbra::TomeLoader::freeTome(loaded);
}
