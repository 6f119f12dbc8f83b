/*
 * Checks the skybox vertex data at three levels: the fixed six-face table, the sphere made by
 * subdividing triangles, and the GPU buffers filled from both. Small vector helpers compute the
 * expected points, so the refinement cases can be compared vertex by vertex. The buffer tests
 * install a recording device, call the getters and read back what was uploaded. The buffers and
 * the sphere's vertex count are static state shared by the whole process, so the fixture has to
 * release the buffers while its device is still set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Lighting/SkyboxGenerator.h"
#include "Tests/Support/FreshProcess.h"

namespace
{
void ExpectPosition(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Needs a non-zero vector, since the length is used as a divisor.
Vector3f Unit(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    return Vector3f(x / length, y / length, z / length);
}

// Midpoint pushed back onto the unit sphere: (1, 0, 0) and (0, 0, 1) average to (0.5, 0, 0.5),
// which becomes about (0.707, 0, 0.707).
Vector3f Mid(const Vector3f& a, const Vector3f& b)
{
    return Unit(a.x * 0.5f + b.x * 0.5f, a.y * 0.5f + b.y * 0.5f, a.z * 0.5f + b.z * 0.5f);
}

dynamic_array<SkyboxSphereVertex> Triangle(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    dynamic_array<SkyboxSphereVertex> list;
    for (const Vector3f& p : {a, b, c})
    {
        SkyboxSphereVertex v;
        v.position = p;
        v.color = ColorRGBA32(255, 255, 255, 255);
        v.uv = p;
        list.push_back(v);
    }
    return list;
}

// Order matters: the same triangles listed from another corner fail. The size check is fatal
// because the loop indexes both lists by the expected size.
void ExpectTriangles(const std::vector<Vector3f>& expected, const dynamic_array<SkyboxSphereVertex>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        ExpectPosition(expected[i], actual[i].position);
    }
}

class SkyboxGeneratorDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&m_Device); }
    void TearDown() override
    {
        // Must come before the device is cleared, because a release without a device keeps the
        // buffers, which would then outlive the m_Device they came from.
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        SetGfxDevice(nullptr);
    }
    RecordingGfxDevice m_Device;
};
} // namespace

TEST(SkyboxGeneratorTests, SixFaceTableCorners)
{
    const SkyboxFaceVertex* vb = SkyboxGenerator::kSkyboxVB;
    // 6 faces of 6 vertices are 36 vertices, so 864 bytes make 24 bytes each.
    ASSERT_EQ(864u, sizeof(SkyboxGenerator::kSkyboxVB));
    // Vertex 12 is the first of face 2, as each face takes 6 entries.
    ExpectPosition(Vector3f(1, 1, 1), vb[12].position);
    EXPECT_EQ(0.0f, vb[12].uv[0]);
    EXPECT_EQ(1.0f, vb[12].uv[1]);
    ExpectPosition(Vector3f(1, 1, -1), vb[13].position);
    EXPECT_EQ(1.0f, vb[13].uv[0]);
    EXPECT_EQ(1.0f, vb[13].uv[1]);
    ExpectPosition(Vector3f(-1, 1, -1), vb[24].position); // face 4 starts at vertex 24
    ExpectPosition(Vector3f(-1, -1, -1), vb[35].position);
    EXPECT_EQ(0.0f, vb[35].uv[0]);
    EXPECT_EQ(0.0f, vb[35].uv[1]);
    for (int face = 0; face < 6; ++face)
    {
        const SkyboxFaceVertex* q = vb + face * 6;
        // A, B, C, A, C, D: the repeated corners are the same vertices.
        EXPECT_EQ(0, std::memcmp(&q[0], &q[3], sizeof(SkyboxFaceVertex))) << face;
        EXPECT_EQ(0, std::memcmp(&q[2], &q[4], sizeof(SkyboxFaceVertex))) << face;
    }
    for (const SkyboxFaceVertex& v : SkyboxGenerator::kSkyboxVB)
    {
        EXPECT_EQ(255, v.color.r);
        EXPECT_EQ(255, v.color.g);
        EXPECT_EQ(255, v.color.b);
        EXPECT_EQ(255, v.color.a);
    }
}

TEST(SkyboxGeneratorTests, HorizonRefinementRule)
{
    // A and B lie at height 0, and C at 0.3 / √1.09 ≈ 0.287, which is between the two limits used
    // below: 0.5 splits the triangle and 0.25 does not.
    const Vector3f a(1, 0, 0), b(0, 0, 1);
    const Vector3f c = Unit(0.0f, 0.3f, 1.0f);
    {
        // The flat edge A-B is P-Q and C the apex; |M2 - P|² = 2 exceeds |M1 - Q|² ≈ 0.6454.
        dynamic_array<SkyboxSphereVertex> out;
        SkyboxGenerator::RefineTowardsHorizon(Triangle(a, b, c), 0.5f, out);
        const Vector3f m1 = Mid(a, c), m2 = Mid(b, c);
        ExpectTriangles({c, m1, m2, m1, a, b, m2, m1, b}, out);
    }
    {
        // All heights equal: the tie falls to (P, Q, R) = (D, A, B), and equal distances take the first split.
        const Vector3f d(-1, 0, 0);
        dynamic_array<SkyboxSphereVertex> out;
        SkyboxGenerator::RefineTowardsHorizon(Triangle(a, b, d), 0.5f, out);
        // With P = D and Q = A, |M2 - P|² and |M1 - Q|² both come to about 3.414, so this is a
        // true tie. The expected list then cuts the lower quad along M2-P, where the case above
        // cut it along M1-Q.
        const Vector3f m1 = Mid(d, b), m2 = Mid(a, b);
        ExpectTriangles({b, m1, m2, m2, m1, d, m2, d, a}, out);
    }
    {
        dynamic_array<SkyboxSphereVertex> out;
        // The limit is now below C's height, so the triangle must come through with its corners
        // and their order unchanged.
        SkyboxGenerator::RefineTowardsHorizon(Triangle(a, b, c), 0.25f, out);
        ExpectTriangles({a, b, c}, out);
    }
}

TEST(SkyboxGeneratorTests, SphereVerticesAreUnitDirections)
{
    dynamic_array<SkyboxSphereVertex> vertices;
    SkyboxGenerator::BuildSphereVertices(vertices);
    // 5040 vertices are 1680 separate triangles, with no index sharing.
    ASSERT_EQ(5040u, vertices.size());
    for (const SkyboxSphereVertex& v : vertices)
    {
        const Vector3f& p = v.position;
        ASSERT_NEAR(1.0f, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1e-6f);
        ASSERT_EQ(0, std::memcmp(&p, &v.uv, sizeof(Vector3f)));
        // The bitwise AND is 255 only if all four channels are 255.
        ASSERT_EQ(255, v.color.r & v.color.g & v.color.b & v.color.a);
    }
}

TEST_F(SkyboxGeneratorDeviceTest, NoSphereIsCountedBeforeTheFirstBuild)
{
    // The count outlives the buffers: a process that drew a sky before has one.
    ExpectInAFreshProcess([]() { EXPECT_EQ(0, SkyboxGenerator::GetCubemapSkyboxVertexCount()); });
}

TEST_F(SkyboxGeneratorDeviceTest, BuffersAreBuiltOnceAndRebuiltAfterRelease)
{
    GfxBuffer* six = SkyboxGenerator::GetSixFaceSkyboxVB();
    GfxBuffer* sphere = SkyboxGenerator::GetCubemapSkyboxVB();
    ASSERT_NE(nullptr, six);
    ASSERT_NE(nullptr, sphere);
    EXPECT_EQ(5040, SkyboxGenerator::GetCubemapSkyboxVertexCount());
    EXPECT_EQ(six, SkyboxGenerator::GetSixFaceSkyboxVB());
    EXPECT_EQ(sphere, SkyboxGenerator::GetCubemapSkyboxVB());
    // The repeated getter calls above must not have added an upload. The check is fatal because
    // the next lines index the list.
    ASSERT_EQ(2u, m_Device.uploads.size()) << "each buffer is filled once";
    EXPECT_EQ(864u, m_Device.uploads[0].size);
    // 28 bytes a vertex: 12 for the position, 4 for the colour and 12 for the uv.
    EXPECT_EQ(5040u * 28u, m_Device.uploads[1].size);
    // Copies, kept to compare with the uploads made after the release.
    const std::vector<uint32_t> sixBytes = m_Device.uploads[0].words;
    const std::vector<uint32_t> sphereBytes = m_Device.uploads[1].words;
    EXPECT_EQ(0, std::memcmp(sixBytes.data(), SkyboxGenerator::kSkyboxVB, 864));

    SkyboxGenerator::ReleaseSkyboxVertexBuffers();
    EXPECT_EQ(2, m_Device.CountCalls("DeleteBuffer")) << "both buffers deleted";
    EXPECT_EQ(5040, SkyboxGenerator::GetCubemapSkyboxVertexCount()) << "the count stays";
    SkyboxGenerator::GetSixFaceSkyboxVB();
    SkyboxGenerator::GetCubemapSkyboxVB();
    // The recorder keeps the first two uploads, so the rebuilt buffers are entries 2 and 3, in the
    // order of the getter calls.
    ASSERT_EQ(4u, m_Device.uploads.size());
    EXPECT_EQ(sixBytes, m_Device.uploads[2].words);
    EXPECT_EQ(sphereBytes, m_Device.uploads[3].words);

    // Without a device the release leaves the buffers alone.
    SetGfxDevice(nullptr);
    SkyboxGenerator::ReleaseSkyboxVertexBuffers();
    // The device goes back before the getters run, and TearDown needs it to delete the buffers.
    SetGfxDevice(&m_Device);
    const size_t uploadsBefore = m_Device.uploads.size();
    SkyboxGenerator::GetSixFaceSkyboxVB();
    SkyboxGenerator::GetCubemapSkyboxVB();
    // No new upload means that the getters still had their buffers.
    EXPECT_EQ(uploadsBefore, m_Device.uploads.size());
}
