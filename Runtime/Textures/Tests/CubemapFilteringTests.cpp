/*
 * Checks the cube-map filter by running it on small synthetic cubes and comparing the results with
 * a closed form, a hand-derived number, or a slower path through the same library. FilterCube and
 * FilterChain supply the sources and sentinel-filled destinations, and their Values() flatten the
 * surfaces so that whole cubes compare in one step. Later sections lean on what earlier ones
 * establish: texel directions feed the normaliser cube and weight tables, these feed the
 * convolution of one texel, and that feeds the row jobs, the whole cube and the mip chain. Tests
 * that filter through the job system use the CubemapFilteringJobs fixture, while the others call
 * the pieces directly. Each filtering call needs a PrecomputeContext prepared for the same source
 * size, filter type, cone and fix-up, except the spherical-harmonic projection, which is handed a
 * bare one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/CubemapFiltering.h"
#include "Runtime/Textures/Tests/CubeFacesTestSupport.h"

// The cube-map filter's geometry, tables, convolution, mip chain and
// spherical-harmonic projection, each against numbers derived by hand or by
// an independent formula.

namespace cubemapfilteringtests
{
const double kPi = 3.14159265358979323846;

/// Six faces filled by value(face, u, v, channel).
struct FilterCube
{
    // A default-constructed cube leaves these without texels, and the tests of empty input rely on
    // that.
    CImageSurface faces[6];
    FilterCube() {}
    template<class F>
    FilterCube(int size, int channels, F value)
    {
        Fill(size, channels, value);
    }
    // Initialises every face again, so a cube can change its size or channel count after
    // construction. One refusal case uses this to turn a 4-texel source into an 8-texel one.
    template<class F>
    void Fill(int size, int channels, F value)
    {
        FillCubeFaces(faces, size, channels, value);
    }
    // The same value goes to every channel; sources that need a different value per channel use
    // Fill.
    void Init(int size, int channels, float value)
    {
        Fill(size, channels, [value](int, int, int, int) { return value; });
    }
    // Flattens the cube by face, then row, then texel, then channel. Comparing two results
    // therefore also catches a changed face size, because the vectors then differ in length.
    std::vector<float> Values() const
    {
        std::vector<float> out;
        // Each face contributes its own width, height and channel count, so this also works on the
        // deliberately mismatched cubes of the refusal tests.
        for (const CImageSurface& face : faces)
            out.insert(out.end(), face.m_ImgData, face.m_ImgData + face.m_Width * face.m_Height * face.m_NumChannels);
        return out;
    }
};

/// A mip chain of 6 x levels four-channel surfaces, level 0 of size texels.
struct FilterChain
{
    // Face f of level n sits at index n * 6 + f. The chain filter receives only a pointer to the
    // first surface, so the levels have to be contiguous and in this order.
    std::vector<CImageSurface> surfaces;
    // Halves the size per level and stops at 1, so 16 texels and 5 levels give faces of 16, 8, 4,
    // 2 and 1. The value function also receives the level, which lets a source show which level
    // was read.
    FilterChain(int size, int levels, float (*value)(int level, int face, int u, int v, int c))
        : surfaces((size_t)levels * 6)
    {
        for (int level = 0; level < levels; ++level, size = std::max(size / 2, 1))
            for (int f = 0; f < 6; ++f)
            {
                CImageSurface& face = surfaces[level * 6 + f];
                face.Init(size, size, 4);
                for (int v = 0; v < size; ++v)
                    for (int u = 0; u < size; ++u)
                        for (int c = 0; c < 4; ++c)
                            face.GetSurfaceTexelPtr(u, v)[c] = value(level, f, u, v, c);
            }
    }
    // Points at six consecutive faces, so the result serves both as one cube and, for level 0, as
    // the start of the whole chain. It stays valid only while the vector is not resized.
    CImageSurface* Level(int level) { return &surfaces[level * 6]; }
    std::vector<float> Values(int level) const
    {
        std::vector<float> out;
        for (int f = 0; f < 6; ++f)
        {
            const CImageSurface& face = surfaces[level * 6 + f];
            out.insert(out.end(), face.m_ImgData, face.m_ImgData + face.m_Width * face.m_Height * 4);
        }
        return out;
    }
};

// Spreads 23 distinct values from 0.1 to 1.1 over the texels, so that a swapped face, axis or
// channel usually changes the result. Face 2, u 1, v 3, channel 1 gives 62 + 7 + 39 + 5 = 113,
// which leaves 21 modulo 23, hence 0.1 + 21/22, about 1.055. The values are all positive and
// cannot be mistaken for the sentinel.
float Varied(int f, int u, int v, int c)
{
    return 0.1f + (float)((f * 31 + u * 7 + v * 13 + c * 5) % 23) / 22.0f;
}

// Shifts the face number by the level, so neighbouring levels hold different patterns and
// filtering from the wrong level gives a different result.
float VariedLevel(int level, int f, int u, int v, int c)
{
    return Varied(f + level, u, v, c);
}

// Gives each channel its own constant, so a filter that mixes channels or skips alpha cannot pass
// unnoticed.
float ConstantLevel(int, int, int, int, int c)
{
    const float constants[4] = {0.3f, 0.7f, 1.5f, 0.05f};
    return constants[c];
}

// Marks destination texels as unwritten. A weighted mean of the positive test sources cannot be
// negative, so a -7 left after a convolution means that nobody wrote the texel, and after a
// refusal it proves the destination was left alone.
float Sentinel(int, int, int, int)
{
    return -7.0f;
}

// The same marker with the signature that FilterChain takes.
float SentinelLevel(int, int, int, int, int)
{
    return -7.0f;
}

// Widens the library's float direction to double, so it can be compared with FacePoint and used in
// the double-precision references.
std::vector<double> Direction(int face, int u, int v, int size, int fixup)
{
    float d[3];
    TexelCoordToVect(face, (float)u, (float)v, size, d, fixup);
    return {d[0], d[1], d[2]};
}

/// normalise(U s + V t + N) of a face, in double.
std::vector<double> FacePoint(int face, double s, double t)
{
    // Row 0 is the direction in which u grows, row 1 that in which v grows, and row 2 the face
    // normal. The point (s, t) = (-1, -1) is therefore the face corner next to texel (0, 0), and
    // (0, 0) is the face centre.
    const float(&axes)[3][3] = sgFace2DMapping[face];
    double p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = axes[0][i] * s + axes[1][i] * t + axes[2][i];
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return {p[0] / length, p[1] / length, p[2] / length};
}

// The clamp matters because rounding can push the dot product of two unit vectors slightly past 1,
// where acos returns NaN.
double AngleBetween(const std::vector<double>& a, const std::vector<double>& b)
{
    const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::acos(std::max(-1.0, std::min(1.0, d)));
}

void ExpectNear3(const std::vector<double>& expected, const std::vector<double>& actual, double tolerance,
                 const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << what << " component " << i;
}

/// Starts the job system for the tests that filter on it, when nothing else has.
class CubemapFilteringJobs : public ::testing::Test
{
protected:
    // Creates the job system only if nothing has done so yet, because the queue is global and may
    // already be running when the fixture is used inside a larger test program.
    void SetUp() override
    {
        if (!JobQueueCreated())
        {
            CreateJobQueueWithWorkerCountForTests(3);
            m_Created = true;
        }
    }
    // Destroys only a queue that this fixture created; one started elsewhere still belongs to its
    // creator.
    void TearDown() override
    {
        if (m_Created)
            DestroyJobQueue();
    }
    bool m_Created = false;
};

// Collects progress calls in the order they arrive. The user pointer is stored with each value so
// that a test can check it was passed through unchanged.
struct ProgressLog
{
    std::vector<std::pair<float, void*> > calls;
    // Static so that it can serve as a plain function pointer. The user pointer must be the
    // ProgressLog itself, since it is cast back without a check.
    static void Record(float progress, void* user)
    {
        static_cast<ProgressLog*>(user)->calls.emplace_back(progress, user);
    }
};

/// The extent and threshold a face convolution derives from its arguments.
void ConvolutionParameters(int srcSize, float cone, float scale, int maxExtent, int& extent, float& threshold)
{
    // The angle, in degrees, whose tangent is one over the face size. For 8 texels it is about
    // 7.125. The arithmetic stays in float because the threshold goes into a comparison that is
    // bit for bit.
    const float texelAngle = atan2f(1.0f, (float)srcSize) * 57.295776f;
    // The filter reaches half the cone, but at least one texel angle and at most 90 degrees. On 8
    // texels a cone of 40 gives 20, a cone of 10 is raised from 5 to 7.125, and a cone of 300 is
    // cut from 150 to 90.
    const float filterAngle = std::min(90.0f, std::max(texelAngle, cone * 0.5f));
    // Number of texels to reach on each side of the centre. With 20 degrees, a texel angle of
    // 7.125 and a scale of 1 this is ceil(2.81) = 3; a scale of 2 would halve the reach before
    // rounding up, giving 2.
    extent = (int)ceilf(filterAngle / (texelAngle * scale));
    // A maximum below 1 means no limit, which is what the cases passing 0 rely on.
    if (maxExtent >= 1)
        extent = std::min(extent, maxExtent);
    // The reach never falls below one texel, however large the scale is.
    extent = std::max(extent, 1);
    // A texel counts when its cosine to the centre is at least this value. It depends on the angle
    // alone, so neither the scale nor the maximum extent changes it.
    threshold = cosf(filterAngle * 0.017453292f);
}

// ---------------------------------------------------------------- geometry

TEST(CubemapFilteringGeometry, SolidAnglesSumToASixthOfTheSphereOnEveryFaceAndToTheSphereOverTheCube)
{
    // Every size from 1 to 64 is covered, odd ones included, where a texel lies across the face
    // centre. The texels of a face must tile it without gaps or overlaps, so their angles add up
    // to 4 pi / 6, about 2.094.
    for (int size = 1; size <= 64; ++size)
    {
        double cube = 0.0;
        for (int face = 0; face < 6; ++face)
        {
            double sum = 0.0;
            for (int v = 0; v < size; ++v)
                for (int u = 0; u < size; ++u)
                {
                    // Float results are summed in double, so the 1e-5 relative tolerance measures
                    // the error of the texel values rather than that of the summation.
                    const float omega = TexelCoordSolidAngle(face, (float)u, (float)v, size);
                    ASSERT_GT(omega, 0.0f);
                    sum += omega;
                }
            EXPECT_NEAR(4.0 * kPi / 6.0, sum, 1e-5 * 4.0 * kPi / 6.0) << "size " << size << " face " << face;
            cube += sum;
        }
        EXPECT_NEAR(4.0 * kPi, cube, 1e-5 * 4.0 * kPi) << "size " << size;
    }
    // The face does not enter: a texel's solid angle is the same on all six.
    for (int face = 1; face < 6; ++face)
        EXPECT_EQ(TexelCoordSolidAngle(0, 1.0f, 2.0f, 5), TexelCoordSolidAngle(face, 1.0f, 2.0f, 5));
}

// Sends each texel to a direction and back. The round trip is deliberately not the identity,
// because the reverse mapping scales by S - 1 instead of S, and the nearest-texel fallback and the
// filter extents both inherit that shift. Fix-up types 0 to 4 must all give the same answer here.
TEST(CubemapFilteringGeometry, EveryTexelDirectionFallsOnItsFaceAndTheTexelOfTheFloorMapping)
{
    for (int size = 1; size <= 8; ++size)
        for (int fixup = 0; fixup <= 4; ++fixup)
        {
            FilterCube cube(size, 1, [](int f, int u, int v, int) { return (float)(f * 100 + v * 10 + u); });
            for (int face = 0; face < 6; ++face)
                for (int v = 0; v < size; ++v)
                    for (int u = 0; u < size; ++u)
                    {
                        float dir[3];
                        TexelCoordToVect(face, (float)u, (float)v, size, dir, fixup);
                        EXPECT_NEAR(1.0f, std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]), 1e-6f);
                        int f, tu, tv;
                        VectToTexelCoord(dir, size, &f, &tu, &tv);
                        // floor((u + 1/2)(S - 1) / S): the texel itself in the
                        // lower half of the face, its neighbour below in the upper half.
                        const int eu = (2 * u + 1) * (size - 1) / (2 * size);
                        // Integer division supplies the floor exactly, without float rounding. On
                        // 4 texels the indices 0, 1, 2, 3 come back as 0, 1, 1, 2: for v = 2 it is
                        // 5 * 3 / 8 = 1, and for v = 3 it is 7 * 3 / 8 = 2.
                        const int ev = (2 * v + 1) * (size - 1) / (2 * size);
                        // A hard assertion, since the texel comparisons after it make sense only
                        // on the right face.
                        ASSERT_EQ(face, f) << size << " " << u << " " << v;
                        EXPECT_EQ(eu, tu) << "size " << size << " fixup " << fixup << " u " << u;
                        EXPECT_EQ(ev, tv) << "size " << size << " fixup " << fixup << " v " << v;
                        // Compares addresses, not values, so the lookup must return exactly this
                        // texel of exactly this cube.
                        EXPECT_EQ(cube.faces[face].GetSurfaceTexelPtr(eu, ev), GetCubeMapTexelPtr(dir, cube.faces));
                    }
        }
}

// Whatever the direction, the returned face and texel must be usable as indices. NaN fails every
// ordered comparison, the zero vector has no largest axis, and 1e30 squared exceeds the range of a
// float.
TEST(CubemapFilteringGeometry, DirectionsOutsideTheCubeOrOfNoTexelNeverLeaveTheFace)
{
    const float zero[3] = {0, 0, 0};
    const float nan[3] = {NAN, NAN, NAN};
    const float huge[3] = {1e30f, -1e30f, 1e30f};
    for (const float* dir : {zero, nan, huge})
        for (int size : {0, 1, 5})
        {
            int f, u, v;
            VectToTexelCoord(dir, size, &f, &u, &v);
            EXPECT_TRUE(f >= 0 && f < 6);
            // For a size of 0 the bound becomes 0, so the function has to answer with texel 0 and
            // not with -1.
            EXPECT_TRUE(u >= 0 && u <= std::max(size - 1, 0));
            EXPECT_TRUE(v >= 0 && v <= std::max(size - 1, 0));
        }
    // A cube of faces of no texel has no texel to point at.
    FilterCube empty;
    // The null result is how a caller learns that there is nothing to read.
    const float x[3] = {1, 0, 0};
    EXPECT_EQ(nullptr, GetCubeMapTexelPtr(x, empty.faces));
    // Faces of no texel are taken as one texel: the direction is the face normal, the solid angle the face's.
    float dir[3];
    // A size of 0 is passed on purpose. The exact comparisons that follow require a clean axis,
    // here -Y for face 3, with no rounding residue in the other components.
    TexelCoordToVect(3, 0.0f, 0.0f, 0, dir, 0);
    EXPECT_EQ(0.0f, dir[0]);
    EXPECT_EQ(-1.0f, dir[1]);
    EXPECT_EQ(0.0f, dir[2]);
    EXPECT_NEAR(4.0 * kPi / 6.0, TexelCoordSolidAngle(0, 0.0f, 0.0f, 0), 1e-6);
}

TEST(CubemapFilteringGeometry, TheFixupTypesDirectionMappings)
{
    // A face of one texel points along its normal whatever the type: types
    // 5 to 7 use the ordinary texel centre there.
    for (int fixup = 0; fixup <= 7; ++fixup)
        for (int face = 0; face < 6; ++face)
            ExpectNear3(FacePoint(face, 0, 0), Direction(face, 0, 0, 1, fixup), 1e-7, "one texel");

    // Starts at 2 because the formulas of types 6 and 7 divide by S - 1.
    for (int size = 2; size <= 8; ++size)
    {
        const int last = size - 1;
        for (int face = 0; face < 6; ++face)
        {
            // Types 6 (cubic warp) and 7 (edge-aligned grid) put the outermost
            // texels' directions on the face's edges and corners.
            for (int fixup : {6, 7})
            {
                // Touching the corners lets neighbouring faces share the same directions along
                // their common border. The corners (0, 0), (S-1, S-1) and (S-1, 0) are enough to
                // expose a flipped or swapped axis.
                ExpectNear3(FacePoint(face, -1, -1), Direction(face, 0, 0, size, fixup), 1e-6, "corner (0, 0)");
                ExpectNear3(FacePoint(face, 1, 1), Direction(face, last, last, size, fixup), 1e-6, "corner (S-1, S-1)");
                ExpectNear3(FacePoint(face, 1, -1), Direction(face, last, 0, size, fixup), 1e-6, "corner (S-1, 0)");
            }
            // The grid of type 7 is even: texel u at 2u / (S - 1) - 1.
            ExpectNear3(FacePoint(face, 2.0 * 1 / last - 1, -1), Direction(face, 1, 0, size, 7), 1e-6, "type 7");
            // The warp of type 6: s + s^3 S^2 / (S - 1)^3 from the texel centre.
            const double s = 2.0 * 1.5 / size - 1.0, a = (double)size * size / std::pow(size - 1.0, 3.0);
            // Centre coordinate of texel 0, which the warp must carry to exactly -1. For S = 4 it
            // is -0.75 and a is 16/27, so the warp adds 16/27 * (-0.421875) = -0.25. Texel 1
            // starts at -0.25 and moves only to about -0.259, so the inner texels are hardly
            // displaced.
            const double c = 2.0 * 0.5 / size - 1.0;
            ExpectNear3(FacePoint(face, s + a * s * s * s, c + a * c * c * c), Direction(face, 1, 0, size, 6), 1e-6,
                        "type 6");
        }
    }

    // Type 5 leaves the inner texels exactly as type 0 gives them.
    for (int size = 3; size <= 9; ++size)
        for (int face = 0; face < 6; ++face)
            for (int v = 1; v < size - 1; ++v)
                for (int u = 1; u < size - 1; ++u)
                    EXPECT_EQ(Direction(face, u, v, size, 0), Direction(face, u, v, size, 5));

    // Type 5 bends a border texel away from the normal by b = a/2 + a/2 f,
    // f = 1 - (log2(min(S, 128)) - 1) / 6, a the angle from the corner
    // texel's centre to the cube corner: all of a on faces of 2 texels (every
    // texel then points at its corner), half of it from 128 texels on.
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < 2; ++v)
            for (int u = 0; u < 2; ++u)
                ExpectNear3(FacePoint(face, u ? 1 : -1, v ? 1 : -1), Direction(face, u, v, 2, 5), 2e-6,
                            "type 5 on 2 texels");
    // Samples the size-dependent part of the bend. For 4 texels f is 5/6 and the bend 11/12 of
    // alpha, for 16 texels f is 1/2 and the bend 3/4, and for 128 f is 0 and the bend 1/2. The 256
    // case shows that the size is capped at 128.
    for (int size : {4, 16, 128, 256})
    {
        const double level = std::log2((double)std::min(size, 128));
        const double f = 1.0 - (level - 1.0) / 6.0;
        // Centre coordinate of the corner texel on the -1 to 1 range, for example -0.75 on 4
        // texels. Alpha still uses the real size, so it goes on shrinking past 128 texels although
        // f no longer changes.
        const double e = 1.0 / size - 1.0;
        const double alpha = AngleBetween(FacePoint(0, -1, -1), FacePoint(0, e, e));
        const double bend = alpha / 2.0 + alpha / 2.0 * f;
        const std::vector<double> normal = FacePoint(0, 0, 0);
        // One texel from each of the left, bottom and right edges plus a corner, all of them on
        // the border because only border texels are bent.
        for (std::pair<int, int> texel : {std::make_pair(0, size / 2), std::make_pair(size / 2, size - 1),
                                          std::make_pair(0, 0), std::make_pair(size - 1, 1)})
        {
            const std::vector<double> plain = Direction(0, texel.first, texel.second, size, 0);
            const std::vector<double> bent = Direction(0, texel.first, texel.second, size, 5);
            // The bend adds to the angle from the normal, so it moves the direction outwards. The
            // angle alone would also accept a direction turned sideways, which the cross product
            // below rules out.
            EXPECT_NEAR(AngleBetween(normal, plain) + bend, AngleBetween(normal, bent), 3e-5) << "size " << size;
            // Away from the normal in the plane of the normal and the direction.
            const double cross[3] = {plain[1] * bent[2] - plain[2] * bent[1], plain[2] * bent[0] - plain[0] * bent[2],
                                     plain[0] * bent[1] - plain[1] * bent[0]};
            // The triple product of normal, plain and bent direction is zero exactly when the
            // three lie in one plane.
            EXPECT_NEAR(0.0, normal[0] * cross[0] + normal[1] * cross[1] + normal[2] * cross[2], 1e-6);
        }
    }
}

// Covers the end points, the middle, a parameter past 1 and the two cases where the usual formula
// divides by the sine of a zero or straight angle.
TEST(CubemapFilteringGeometry, SlerpRunsAlongTheGreatCircle)
{
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, minusX[3] = {-1, 0, 0};
    float r[3];
    slerp(r, x, y, 0.0f);
    EXPECT_NEAR(1.0f, r[0], 1e-7f);
    EXPECT_NEAR(0.0f, r[1], 1e-7f);
    slerp(r, x, y, 1.0f);
    EXPECT_NEAR(0.0f, r[0], 1e-7f);
    EXPECT_NEAR(1.0f, r[1], 1e-7f);
    // Halfway between two perpendicular axes both components are sqrt(1/2), about 0.707. Plain
    // linear interpolation would give 0.5 and a vector shorter than 1.
    slerp(r, x, y, 0.5f);
    EXPECT_NEAR(std::sqrt(0.5f), r[0], 1e-7f);
    EXPECT_NEAR(std::sqrt(0.5f), r[1], 1e-7f);
    slerp(r, x, y, 2.0f); // past b, on round: pi from a
    EXPECT_NEAR(-1.0f, r[0], 1e-6f);
    EXPECT_NEAR(0.0f, r[1], 1e-6f);
    // Equal vectors give a, opposite ones the zero vector.
    slerp(r, x, x, 0.7f);
    // Exact comparison: equal inputs have to return the first vector itself, not a rounded mix of
    // the two.
    EXPECT_EQ(1.0f, r[0]);
    EXPECT_EQ(0.0f, r[1]);
    slerp(r, x, minusX, 0.5f);
    EXPECT_EQ(0.0f, r[0]);
    EXPECT_EQ(0.0f, r[1]);
    EXPECT_EQ(0.0f, r[2]);
    // The result may be one of the inputs.
    float a[3] = {1, 0, 0};
    slerp(a, a, y, 1.0f);
    EXPECT_NEAR(1.0f, a[1], 1e-7f);
}

// ---------------------------------------------------------------- tables

TEST(CubemapFilteringTables, TheBoxClearsEmptyAndGrowsAndClampsPerCoordinate)
{
    // A cleared box has its minimum at the largest int and its maximum at the smallest, so the
    // first point added becomes both bounds without a special case.
    CBBoxInt32 box;
    EXPECT_TRUE(box.Empty());
    EXPECT_EQ(2147483647, box.m_minCoord[0]);
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int constant.
    EXPECT_EQ(-2147483647 - 1, box.m_maxCoord[2]);
    box.Augment(3, 4, 0);
    EXPECT_FALSE(box.Empty());
    // The points (3, 4) and (-2, 9) span u from -2 to 3 and v from 4 to 9; each coordinate grows
    // on its own, so neither point has to be a corner of the result.
    box.Augment(-2, 9, 0);
    EXPECT_EQ(-2, box.m_minCoord[0]);
    EXPECT_EQ(4, box.m_minCoord[1]);
    EXPECT_EQ(3, box.m_maxCoord[0]);
    EXPECT_EQ(9, box.m_maxCoord[1]);
    box.ClampMin(0, 0, 0);
    // Only the v maximum is above the limit: it drops from 9 to 7, while the u maximum stays at 3.
    box.ClampMax(7, 7, 0);
    EXPECT_EQ(0, box.m_minCoord[0]);
    EXPECT_EQ(7, box.m_maxCoord[1]);
    EXPECT_EQ(0, box.m_minCoord[2]);
    EXPECT_EQ(0, box.m_maxCoord[2]);
    // The v range is now 4 to 3. One inverted coordinate is enough to make the box empty, which is
    // how clamping discards a box lying wholly off a face.
    box.ClampMax(7, 3, 0); // maximum v below the minimum
    EXPECT_TRUE(box.Empty());

    CBBoxInt32 six[6];
    for (CBBoxInt32& b : six)
        b.Augment(1, 1, 0);
    ClearFilterExtents(six);
    for (const CBBoxInt32& b : six)
        EXPECT_TRUE(b.Empty());
}

TEST(CubemapFilteringTables, TheAngleWeightTableOfEachFilterType)
{
    std::vector<float> table(kCubemapFilterLUTEntries);
    const double theta = 40.0 * kPi / 180.0;
    // The cosine that entry i stands for, running from 0 at the first entry to 1 at the last. The
    // division is done in float like the table's own values, because acos is so steep near 1 that
    // a tiny difference in x would show in the angle.
    auto x = [](int i) { return (double)(float)((float)i / 4095.0f); };

    // The cone weight falls linearly with the angle, from 1 at the centre to 0 at 40 degrees.
    // Entry 3500 stands for a cosine of 0.855, about 31.3 degrees, and so weighs (40 - 31.3) / 40,
    // about 0.22. Entry 3000 already lies beyond the cone and is held at 0.
    BuildAngleWeightLUT(table.data(), 4096, kCubemapFilterCone, 40.0f, 0.0f);
    for (int i : {0, 1000, 3000, 3500, 3900, 4095})
        EXPECT_NEAR(std::max(0.0, (theta - std::acos(x(i))) / theta), table[i], 1e-6) << i;
    EXPECT_EQ(1.0f, table[4095]);
    EXPECT_EQ(0.0f, table[0]);

    BuildAngleWeightLUT(table.data(), 4096, kCubemapFilterAngularGaussian, 40.0f, 0.0f);
    // The cone edge is three standard deviations out, so the weight there is exp(-4.5), about
    // 0.011, and unlike the cone's it does not reach 0.
    const double sigma = theta / 3.0;
    for (int i : {0, 2000, 3900, 4095})
        EXPECT_NEAR(std::exp(-std::acos(x(i)) * std::acos(x(i)) / (2 * sigma * sigma)), table[i], 1e-6) << i;

    // This weight is a plain power of the cosine, so the angle argument has no part in the
    // expected value.
    BuildAngleWeightLUT(table.data(), 4096, kCubemapFilterCosinePowerTable, 40.0f, 8.0f);
    for (int i : {0, 2048, 4000, 4095})
        EXPECT_NEAR(std::pow(x(i), 8.0), table[i], 1e-6) << i;

    // A table of another length spreads x over its own entries.
    std::vector<float> small(5);
    // Five entries stand for the cosines 0, 1/4, 1/2, 3/4 and 1, whose squares are exact in
    // binary, so the whole table can be compared without a tolerance.
    BuildAngleWeightLUT(small.data(), 5, kCubemapFilterCosinePowerTable, 0.0f, 2.0f);
    EXPECT_EQ((std::vector<float>{0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f}), small);

    // The other types leave the table as it was.
    for (int type : {0, 2, 4, 9})
    {
        // The marker has to be renewed for each type, or a write made for an earlier one could be
        // blamed on the wrong type.
        std::fill(table.begin(), table.end(), -3.0f);
        BuildAngleWeightLUT(table.data(), 4096, type, 40.0f, 8.0f);
        EXPECT_EQ(std::vector<float>(4096, -3.0f), table) << type;
    }
}

TEST(CubemapFilteringTables, AnAngleOfZeroOrATableOfOneEntryWeighsTheCentreAloneWithAWarning)
{
    // NaN belongs with 0 and -5 because it also fails a test for being above 0. Both filters
    // divide by the angle, so without the special case the table would fill with infinities or
    // NaN.
    for (int type : {kCubemapFilterCone, kCubemapFilterAngularGaussian})
        for (float angle : {0.0f, -5.0f, NAN})
        {
            LogCapture log;
            std::vector<float> table(16, -3.0f);
            BuildAngleWeightLUT(table.data(), 16, type, angle, 0.0f);
            std::vector<float> expected(16, 0.0f);
            // The last entry stands for a cosine of 1, the centre direction itself.
            expected[15] = 1.0f;
            EXPECT_EQ(expected, table) << type << " " << angle;
            EXPECT_EQ(1, log.Count("is not above 0; only the centre direction is weighed"));
            EXPECT_TRUE(log.AllModesAre(kLogModeWarning));
        }
    // With a single entry, the spacing 1 / (entries - 1) would divide by zero. The cosine power is
    // included here because it shares that spacing, though it does not use the angle.
    for (int type : {kCubemapFilterCone, kCubemapFilterAngularGaussian, kCubemapFilterCosinePowerTable})
    {
        LogCapture log;
        float one = -3.0f;
        BuildAngleWeightLUT(&one, 1, type, 30.0f, 4.0f);
        EXPECT_EQ(1.0f, one);
        EXPECT_EQ(1, log.Count("a table of one entry"));
    }
    // No entry: nothing to write.
    float untouched = -3.0f;
    // The pointer refers to one valid float, so a stray write would be seen as a changed value.
    BuildAngleWeightLUT(&untouched, 0, kCubemapFilterCone, 30.0f, 4.0f);
    EXPECT_EQ(-3.0f, untouched);
}

TEST(CubemapFilteringTables, TheNormaliserCubeHoldsEachTexelsDirectionAndSolidAngle)
{
    FilterCube cube;
    for (int fixup : {0, 5, 7})
    {
        // The same cube is rebuilt for each fix-up type, so the builder also has to overwrite what
        // the previous pass left.
        BuildNormalizerSolidAngleCubemap(5, cube.faces, fixup);
        for (int face = 0; face < 6; ++face)
        {
            ASSERT_EQ(5, cube.faces[face].m_Width);
            ASSERT_EQ(5, cube.faces[face].m_Height);
            ASSERT_EQ(4, cube.faces[face].m_NumChannels);
            for (int v = 0; v < 5; ++v)
                for (int u = 0; u < 5; ++u)
                {
                    const float* texel = cube.faces[face].GetSurfaceTexelPtr(u, v);
                    float dir[3];
                    TexelCoordToVect(face, (float)u, (float)v, 5, dir, fixup);
                    EXPECT_EQ(dir[0], texel[0]);
                    EXPECT_EQ(dir[1], texel[1]);
                    EXPECT_EQ(dir[2], texel[2]);
                    // The solid angle takes no fix-up type: bending a direction moves where a
                    // texel points, not how much of the sphere it covers.
                    EXPECT_EQ(TexelCoordSolidAngle(face, (float)u, (float)v, 5), texel[3]);
                }
        }
    }
    // Rebuilt for another size, the faces follow it.
    BuildNormalizerSolidAngleCubemap(2, cube.faces, 0);
    EXPECT_EQ(2, cube.faces[5].m_Width);
}

TEST(CubemapFilteringTables, TheLookupTablesUseHalfTheBaseAngleBetweenTheTexelAngleAndNinetyDegrees)
{
    struct Case
    {
        int srcSize;
        float baseAngle;
        float tableAngle;
    };
    // About 7.125 degrees, the smallest angle a table is built for on 8-texel faces. The first
    // case asks for 10 degrees, whose half of 5 falls below it.
    const float texelAngle8 = atan2f(1.0f, 8.0f) * 57.295776f;
    // 45 degrees: a single texel spans the whole face, so small cones on a one-texel source are
    // widened a great deal.
    const float texelAngle1 = atan2f(1.0f, 1.0f) * 57.295776f;
    const Case cases[] = {{8, 10.0f, texelAngle8}, {8, 60.0f, 30.0f}, {8, 300.0f, 90.0f}, {1, 10.0f, texelAngle1}};
    for (const Case& c : cases)
        for (int type : {kCubemapFilterCone, kCubemapFilterAngularGaussian, kCubemapFilterCosinePowerTable})
        {
            // A fresh context per case, so a table left over from the previous one cannot make the
            // comparison pass.
            PrecomputeContext context;
            EXPECT_EQ(4096, context.m_NumFilterLUTEntries);
            PrecomputeFilterLookupTables(&context, (unsigned)type, c.srcSize, c.baseAngle, 6, 12.0f);
            std::vector<float> expected(4096);
            BuildAngleWeightLUT(expected.data(), 4096, type, c.tableAngle, 12.0f);
            // Exact equality, since both tables come from the same builder and differ only if the
            // angle passed to it does.
            EXPECT_EQ(expected, std::vector<float>(context.m_FilterLUT, context.m_FilterLUT + 4096))
                << c.srcSize << " " << c.baseAngle;
            FilterCube normaliser;
            BuildNormalizerSolidAngleCubemap(c.srcSize, normaliser.faces, 6);
            for (int face = 0; face < 6; ++face)
            {
                ASSERT_EQ(c.srcSize, context.m_NormCubeMap[face].m_Width);
                // The comparison covers all four channels, so it also proves that the fix-up type,
                // here 6, reached the directions.
                EXPECT_EQ(0, std::memcmp(normaliser.faces[face].m_ImgData, context.m_NormCubeMap[face].m_ImgData,
                                         sizeof(float) * 4 * c.srcSize * c.srcSize));
            }
        }
}

// ---------------------------------------------------------------- filter extents

std::vector<int> BoxOf(const CBBoxInt32& box)
{
    // An empty box becomes an empty list, so the cases can write {} for a face that must not be
    // visited, whatever bounds the empty box holds.
    if (box.Empty())
        return {};
    return {box.m_minCoord[0], box.m_maxCoord[0], box.m_minCoord[1], box.m_maxCoord[1]};
}

TEST(CubemapFilteringExtents, TheBoxesCoverTheCentresTexelAndTheStripsPastItsEdges)
{
    struct Case
    {
        // The expected boxes are listed per face as minimum u, maximum u, minimum v, maximum v,
        // all inclusive.
        int face, u, v, size, extent;
        std::vector<int> boxes[6];
        const char* what;
    };
    // u, v are the texel whose direction is the centre; VectToTexelCoord maps it to
    // floor((u + 1/2)(S - 1) / S).
    const Case cases[] = {
        {0, 4, 4, 8, 1, {{2, 4, 2, 4}, {}, {}, {}, {}, {}}, "inside the face"},
        // Texel (0, 4) -> (0, 3): 2 texels past the left edge, into face 4's right edge, run v 1..5.
        {0, 0, 4, 8, 2, {{0, 2, 1, 5}, {}, {}, {}, {5, 7, 1, 5}, {}}, "past the left edge"},
        // Texel (2, 0) -> (2, 0): 1 past the top edge into face 2's right edge,
        // which runs against it: the run u 1..3 becomes v 4..6.
        {0, 2, 0, 8, 1, {{1, 3, 0, 1}, {}, {6, 7, 4, 6}, {}, {}, {}}, "past the top edge, mirrored"},
        // Texel (3, 7) of face 4 -> (3, 6): 1 past the bottom edge into face 3's
        // top edge, which runs alike.
        {4, 3, 7, 8, 2, {{}, {}, {}, {1, 5, 0, 1}, {1, 5, 4, 7}, {}}, "past the bottom edge"},
        // The texel in the upper half maps to its neighbour below: with an
        // extent of 1 the last texel reaches no further than the edge.
        {4, 3, 7, 8, 1, {{}, {}, {}, {}, {2, 4, 5, 7}, {}}, "up to the bottom edge"},
        // An overlap past a whole face brings in the opposite face.
        {0, 0, 0, 2, 3, {{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}},
         "the opposite face"},
        // From twice the face on, every face is whole whatever the extent.
        {2, 1, 1, 4, 2147483647, {{0, 3, 0, 3}, {0, 3, 0, 3}, {0, 3, 0, 3}, {0, 3, 0, 3}, {0, 3, 0, 3}, {0, 3, 0, 3}},
         "the largest extent"},
    };
    for (const Case& c : cases)
    {
        float centre[3];
        TexelCoordToVect(c.face, (float)c.u, (float)c.v, c.size, centre, 0);
        CBBoxInt32 boxes[6];
        // The neighbour's strip is one texel deeper than the overlap. Reaching 2 past the left
        // edge of face 0 takes columns 5 to 7 of face 4, and reaching 1 past the bottom of face 4
        // takes rows 0 and 1 of face 3. Where the edges run against each other, a run a..b becomes
        // 7 - b..7 - a, so 1..3 turns into 4..6.
        DetermineFilterExtents(centre, c.size, c.extent, boxes);
        for (int face = 0; face < 6; ++face)
        {
            EXPECT_EQ(c.boxes[face], BoxOf(boxes[face])) << c.what << ", face " << face;
            if (!boxes[face].Empty())
            {
                // The or of two ints is 0 only if both are. The third coordinate is not used for
                // texels and must stay 0 in every box that is filled.
                EXPECT_EQ(0, boxes[face].m_minCoord[2] | boxes[face].m_maxCoord[2]);
            }
        }
    }
}

// ---------------------------------------------------------------- convolution of one texel

/// The weight of one filter type from its closed form, at the table entry the cosine picks.
double ReferenceWeight(int type, double d, double omega, bool solidAngle, double theta, double power)
{
    // This type multiplies by the solid angle whether or not solid-angle weighting is asked for,
    // and evaluates the power from the cosine directly instead of through the table.
    if (type == kCubemapFilterCosinePower)
        return d > 0 ? std::pow(d, power) * omega : 0.0;
    const double base = solidAngle ? omega : 1.0;
    // Repeats the table lookup: the cosine is cut down to an entry, not rounded or interpolated. A
    // cosine of 0.9 gives 3685.5, hence entry 3685 and an effective cosine of about 0.89988. Using
    // d itself would make the reference differ by up to one entry.
    const double x = (double)(float)((float)(int)((float)d * 4095.0f) / 4095.0f);
    switch (type)
    {
        case kCubemapFilterCone: return base * std::max(0.0, (theta - std::acos(x)) / theta);
        // The cosine filter uses d itself and no table; the guard gives texels facing away a
        // weight of 0 instead of a negative one.
        case kCubemapFilterCosine: return d > 0 ? base * d : 0.0;
        case kCubemapFilterAngularGaussian:
        {
            const double sigma = theta / 3.0;
            return base * std::exp(-std::acos(x) * std::acos(x) / (2 * sigma * sigma));
        }
        case kCubemapFilterCosinePowerTable: return base * std::pow(x, power);
        // What remains is the filter with a flat weight inside the cone, so only the solid angle
        // can tell its texels apart.
        default: return base;
    }
}

TEST(CubemapFilteringConvolution, OneTexelIsTheWeightedMeanOfTheTexelsAboveTheThreshold)
{
    const int size = 6;
    FilterCube src(size, 3, Varied);
    const float angle = 50.0f, power = 6.0f;
    const double theta = angle * kPi / 180.0;
    float centre[3];
    TexelCoordToVect(2, 1.0f, 4.0f, size, centre, 0);
    // The 50 degrees have to match the table built below. There the cone is passed as twice the
    // angle, because the table uses half of it, and 50 lies above the texel angle of about 9.5 for
    // 6 texels, so it is taken as it is.
    const float threshold = cosf(angle * 0.017453292f);
    for (int type = 0; type <= 5; ++type)
        for (bool solidAngle : {false, true})
        {
            PrecomputeContext context;
            PrecomputeFilterLookupTables(&context, (unsigned)type, size, 2 * angle, 0, power);
            CBBoxInt32 boxes[6];
            // Two opposite corners make each box the whole face, so that the threshold alone
            // decides which texels count.
            for (CBBoxInt32& box : boxes)
                box.Augment(0, 0, 0), box.Augment(size - 1, size - 1, 0);
            float out[3];
            ProcessFilterExtents(centre, threshold, boxes, context.m_NormCubeMap, src.faces, out, type, solidAngle,
                                 power, context);
            double sums[3] = {}, total = 0.0;
            for (int f = 0; f < 6; ++f)
                for (int v = 0; v < size; ++v)
                    for (int u = 0; u < size; ++u)
                    {
                        const float* n = context.m_NormCubeMap[f].GetSurfaceTexelPtr(u, v);
                        // Kept in float: a texel close to the rim could otherwise fall on the
                        // other side of the threshold than it does in the filter.
                        const float d = n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2];
                        // A cosine equal to the threshold still counts, so only smaller ones are
                        // skipped.
                        if (d < threshold)
                            continue;
                        const double w = ReferenceWeight(type, d, n[3], solidAngle, theta, power);
                        for (int c = 0; c < 3; ++c)
                            sums[c] += w * src.faces[f].GetSurfaceTexelPtr(u, v)[c];
                        total += w;
                    }
            // A total of 0 would make the reference divide by zero, and the filter itself would
            // then take the copying fallback instead of the mean.
            ASSERT_GT(total, 0.0);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(sums[c] / total, out[c], 2e-6) << "type " << type << " solid angle " << solidAngle;
        }
}

TEST(CubemapFilteringConvolution, ACentreWithNoWeightInItsBoxesCopiesTheSourceTexelItFallsOn)
{
    const int size = 4;
    FilterCube src(size, 3, Varied);
    PrecomputeContext context;
    PrecomputeFilterLookupTables(&context, 0, size, 30.0f, 0, 1.0f);
    float centre[3];
    TexelCoordToVect(5, 2.0f, 1.0f, size, centre, 0);
    // The expected texel comes from the library's lookup and not from the coordinates above. On 4
    // texels the direction of (2, 1) falls on (1, 1), as 5 * 3 / 8 and 3 * 3 / 8 are both 1.
    const float* nearest = GetCubeMapTexelPtr(centre, src.faces);
    ASSERT_NE(nullptr, nearest);

    // No box at all, and boxes whose texels all lie below the threshold.
    CBBoxInt32 none[6];
    CBBoxInt32 all[6];
    for (CBBoxInt32& box : all)
        box.Augment(0, 0, 0), box.Augment(size - 1, size - 1, 0);
    for (CBBoxInt32* boxes : {none, all})
        for (int type = 0; type <= 5; ++type)
        {
            float out[3] = {-1, -1, -1};
            // With no box at all the threshold of 0.5 is irrelevant. With whole-face boxes 1.5
            // lies above every cosine of unit vectors, so each texel is visited and rejected. Both
            // routes end with a total weight of 0, and dividing by it would give NaN.
            ProcessFilterExtents(centre, boxes == none ? 0.5f : 1.5f, boxes, context.m_NormCubeMap, src.faces, out,
                                 type, true, 1.0f, context);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(nearest[c], out[c]) << "type " << type;
        }

    // Cosine weighting (type 2) lets texels at or above a threshold below 0
    // through, but one facing away weighs 0 and adds nothing to the total:
    // the face opposite the centre, which faces away whole, changes nothing,
    // and on its own leaves no weight, so the texel is copied.
    CBBoxInt32 withoutOpposite[6], oppositeOnly[6];
    for (int f = 0; f < 6; ++f)
        if (f != 4)
            withoutOpposite[f].Augment(0, 0, 0), withoutOpposite[f].Augment(size - 1, size - 1, 0);
    oppositeOnly[4].Augment(0, 0, 0), oppositeOnly[4].Augment(size - 1, size - 1, 0);
    float withAll[3], without[3], opposite[3];
    ProcessFilterExtents(centre, -1.0f, all, context.m_NormCubeMap, src.faces, withAll, 2, true, 1.0f, context);
    ProcessFilterExtents(centre, -1.0f, withoutOpposite, context.m_NormCubeMap, src.faces, without, 2, true, 1.0f,
                         context);
    ProcessFilterExtents(centre, -1.0f, oppositeOnly, context.m_NormCubeMap, src.faces, opposite, 2, true, 1.0f,
                         context);
    for (int c = 0; c < 3; ++c)
    {
        // Exact equality holds because adding terms of weight 0 leaves both the sums and the total
        // as they were.
        EXPECT_EQ(without[c], withAll[c]);
        EXPECT_EQ(nearest[c], opposite[c]);
    }
}

TEST(CubemapFilteringConvolution, BoxesPastTheFacesAreReadOnlyWhereTheFacesHoldTexels)
{
    const int size = 3;
    FilterCube src(size, 2, [](int, int, int, int) { return 2.0f; });
    PrecomputeContext context;
    PrecomputeFilterLookupTables(&context, 0, size, 30.0f, 0, 1.0f);
    CBBoxInt32 boxes[6];
    // Far outside a 3-texel face on both sides, so the filter has to cut the box to the face
    // before it forms any texel address.
    for (CBBoxInt32& box : boxes)
        box.Augment(-50, -50, 0), box.Augment(50, 50, 0);
    const float centre[3] = {0, 0, 1};
    float out[2];
    // A threshold of -1 admits every direction, so nothing but the clipping limits what is read.
    // The source is 2 everywhere, and any foreign value in the mean would move the result.
    ProcessFilterExtents(centre, -1.0f, boxes, context.m_NormCubeMap, src.faces, out, 0, false, 1.0f, context);
    EXPECT_FLOAT_EQ(2.0f, out[0]);
    EXPECT_FLOAT_EQ(2.0f, out[1]);
}

// ---------------------------------------------------------------- face convolution on the job system

TEST(CubemapFilteringConvolution, AFaceSplitsIntoAtMost64RowJobsTheFirstTakingTheLeftOverRows)
{
    struct Case
    {
        // The heights are divided by 64 and the first job gets the remainder on top. 200 rows give
        // 3 each with 8 left over, so the first job takes 11. Below 64 rows each row becomes a job
        // of its own.
        int height, jobs, firstRows, rowsAfter;
    };
    const Case cases[] = {{100, 64, 37, 1}, {200, 64, 11, 3}, {130, 64, 4, 2}, {64, 64, 1, 1},
                          {63, 63, 1, 1},   {10, 10, 1, 1},   {1, 1, 1, 1}};
    FilterCube src(1, 1, Varied), dst(1, 1, Varied);
    PrecomputeContext context;
    // Splitting only stores a pointer to this block in each record, so the filter settings in it
    // have no effect here. The block must outlive the records.
    const CubemapConvolutionData data = {src.faces, dst.faces, 1, 0.5f, 0, true, 1.0f, 0, context};
    const CubemapConvolutionData* shared = &data;
    for (const Case& c : cases)
    {
        CubemapConvolutionJobData records[kMaxCubemapConvolutionJobs];
        ASSERT_EQ(c.jobs, SplitCubemapConvolutionRows(c.height, 3, shared, records)) << c.height;
        EXPECT_EQ(0, records[0].startRow);
        EXPECT_EQ(c.firstRows, records[0].endRow) << c.height;
        for (int j = 0; j < c.jobs; ++j)
        {
            EXPECT_EQ(3, records[j].face);
            EXPECT_EQ(shared, records[j].data);
            if (j > 0)
            {
                // Each job starts where the one before it ended. Together with the first start at
                // 0 and the last end at the height, this shows that no row is missed or filtered
                // twice.
                EXPECT_EQ(records[j - 1].endRow, records[j].startRow);
                EXPECT_EQ(c.rowsAfter, records[j].endRow - records[j].startRow) << c.height;
            }
        }
        EXPECT_EQ(c.height, records[c.jobs - 1].endRow);
    }
}

TEST(CubemapFilteringConvolution, EachRowJobFiltersItsRecordsRowsOfItsFace)
{
    // 70 rows exceed the limit of 64 jobs, so the first record covers 7 rows and the others one
    // each. Both shapes of record are run.
    FilterCube src(5, 3, Varied), jobs(70, 3, Sentinel), rows(70, 3, Sentinel);
    PrecomputeContext context;
    PrecomputeFilterLookupTables(&context, kCubemapFilterCone, 5, 40.0f, 0, 1.0f);
    const CubemapConvolutionData data = {src.faces, jobs.faces, 2, 0.9f, kCubemapFilterCone, true, 1.0f, 0, context};
    CubemapConvolutionJobData records[kMaxCubemapConvolutionJobs];
    // The records of face 2 alone, run here in reverse order: every row of face 2 once, nothing else.
    const int count = SplitCubemapConvolutionRows(70, 2, &data, records);
    // Running backwards shows that a job depends only on its own record, as it must when workers
    // pick the jobs up in no fixed order.
    for (int i = count - 1; i >= 0; --i)
        CubemapConvolutionJob(records, (unsigned)i);
    // FilterRows takes the single destination face together with its number, while the job finds
    // its face in the shared cube.
    FilterRows(src.faces, &rows.faces[2], 2, 0, 70, 2, 0.9f, kCubemapFilterCone, true, 1.0f, 0, context);
    // Compares all six faces, so a job that wrote to another face would show up as a changed
    // sentinel.
    EXPECT_EQ(rows.Values(), jobs.Values());
}

TEST_F(CubemapFilteringJobs, FilterCubeSurfacesIsBitIdenticalToFilterRowsOverEachWholeFace)
{
    struct Case
    {
        // Destinations of 100, 70 and 64 rows use the full 64 jobs per face; those of 7, 3 and 1
        // use one job per row.
        int srcSize, dstSize, type, fixup;
        float cone, scale;
        int maxExtent;
        bool solidAngle;
    };
    const Case cases[] = {
        {8, 100, kCubemapFilterCone, 0, 40.0f, 1.0f, 0, true},
        {8, 70, kCubemapFilterCosinePower, 5, 180.0f, 1.0f, 0, false},
        {6, 7, kCubemapFilterAngularGaussian, 7, 30.0f, 2.0f, 0, true},
        {5, 64, kCubemapFilterDisc, 6, 60.0f, 1.0f, 2, false},
        {4, 3, kCubemapFilterCosinePowerTable, 0, 20.0f, 0.5f, 0, true},
        {1, 1, kCubemapFilterCosine, 2, 90.0f, 1.0f, 0, true},
    };
    for (const Case& c : cases)
    {
        FilterCube src(c.srcSize, 4, Varied);
        PrecomputeContext context;
        // The context has to be built with the same type, cone and fix-up as the filter call,
        // since the weights and directions are read from it.
        PrecomputeFilterLookupTables(&context, (unsigned)c.type, c.srcSize, c.cone, c.fixup, 16.0f);
        FilterCube onJobs(c.dstSize, 4, Sentinel), byRows(c.dstSize, 4, Sentinel);
        ProgressLog progress;
        FilterCubeSurfaces(src.faces, onJobs.faces, c.cone, c.type, c.solidAngle, 16.0f, c.fixup, c.maxExtent, c.scale,
                           context, ProgressContext{&ProgressLog::Record, &progress, 0.25f, 0.75f});

        int extent;
        float threshold;
        // Only extent and threshold are recomputed by the test. A difference in their last bit
        // could move a texel across the threshold, and the byte comparison would report it.
        ConvolutionParameters(c.srcSize, c.cone, c.scale, c.maxExtent, extent, threshold);
        for (int face = 0; face < 6; ++face)
            FilterRows(src.faces, &byRows.faces[face], face, 0, c.dstSize, extent, threshold, c.type, c.solidAngle,
                       16.0f, c.fixup, context);
        const std::vector<float> jobs = onJobs.Values(), rows = byRows.Values();
        // Compares bytes, so dividing the rows among workers may not change even the rounding.
        EXPECT_EQ(0, std::memcmp(jobs.data(), rows.data(), jobs.size() * sizeof(float)))
            << c.srcSize << " -> " << c.dstSize;
        // Agreement alone would not notice a texel that both paths left unwritten, or a NaN that
        // both produced.
        for (float value : jobs)
            ASSERT_TRUE(value != -7.0f && std::isfinite(value));

        ASSERT_EQ(6u, progress.calls.size());
        for (int face = 0; face < 6; ++face)
        {
            // The calls come once per finished face, in face order, spread over the caller's own
            // range. From 0.25 to 0.75 the first reports about 0.333 and the last exactly the
            // upper end.
            EXPECT_EQ(0.25f + (0.75f - 0.25f) * (float)(face + 1) / 6.0f, progress.calls[face].first);
            EXPECT_EQ(&progress, progress.calls[face].second);
        }
    }
    // Without a callback nothing is called, and the filter still runs.
    FilterCube src(4, 3, Varied), dst(4, 3, Sentinel);
    PrecomputeContext context;
    PrecomputeFilterLookupTables(&context, 0, 4, 30.0f, 0, 1.0f);
    FilterCubeSurfaces(src.faces, dst.faces, 30.0f, 0, true, 1.0f, 0, 0, 1.0f, context,
                       ProgressContext{nullptr, nullptr, 0.0f, 1.0f});
    const std::vector<float> values = dst.Values();
    EXPECT_EQ(0, std::count(values.begin(), values.end(), -7.0f));
}

TEST_F(CubemapFilteringJobs, AConstantCubeStaysConstantUnderEveryFilter)
{
    for (int type = 0; type <= 5; ++type)
        for (int fixup : {0, 5})
        {
            // Each channel has its own constant, from 0.25 to 3.25. Since the filter divides by
            // the total weight, every type must return the constant whatever its weights are.
            FilterCube src(8, 4, [](int, int, int, int c) { return 0.25f + c; });
            FilterCube dst(4, 4, Sentinel);
            PrecomputeContext context;
            PrecomputeFilterLookupTables(&context, (unsigned)type, 8, 45.0f, fixup, 10.0f);
            FilterCubeSurfaces(src.faces, dst.faces, 45.0f, type, true, 10.0f, fixup, 0, 1.0f, context,
                               ProgressContext{nullptr, nullptr, 0.0f, 1.0f});
            for (int face = 0; face < 6; ++face)
                for (int i = 0; i < 16; ++i)
                    for (int c = 0; c < 4; ++c)
                        ASSERT_FLOAT_EQ(0.25f + c, dst.faces[face].m_ImgData[i * 4 + c]) << "type " << type;
        }
}

TEST_F(CubemapFilteringJobs, AnExtentScaleOfZeroOrBelowIsTakenAsOneAndATinyOneReachesTheWholeCube)
{
    FilterCube src(4, 3, Varied);
    PrecomputeContext context;
    PrecomputeFilterLookupTables(&context, 1, 4, 60.0f, 0, 1.0f);
    const ProgressContext none = {nullptr, nullptr, 0.0f, 1.0f};
    FilterCube one(3, 3, Sentinel);
    FilterCubeSurfaces(src.faces, one.faces, 60.0f, 1, true, 1.0f, 0, 0, 1.0f, context, none);
    // NaN is included because it fails an ordinary test for being above 0. Left alone, any of
    // these scales would give an infinite, negative or undefined reach.
    for (float scale : {0.0f, -2.0f, NAN})
    {
        LogCapture log;
        FilterCube clamped(3, 3, Sentinel);
        FilterCubeSurfaces(src.faces, clamped.faces, 60.0f, 1, true, 1.0f, 0, 0, scale, context, none);
        EXPECT_EQ(one.Values(), clamped.Values()) << scale;
        EXPECT_EQ(1, log.Count("filter extent scale")) << scale;
        EXPECT_TRUE(log.AllModesAre(kLogModeWarning));
    }
    // A scale so small that the extent would overflow an integer gathers the whole cube.
    FilterCube tiny(3, 3, Sentinel), whole(3, 3, Sentinel);
    // 30 degrees divided by 14.04e-30 is about 2e30, far beyond the largest int, so the value has
    // to be limited before it is converted.
    FilterCubeSurfaces(src.faces, tiny.faces, 60.0f, 1, true, 1.0f, 0, 0, 1e-30f, context, none);
    int extent;
    float threshold;
    // Only the threshold is used from here. The extent passed below is 8, twice the face size,
    // from which point every box is a whole face. The threshold still cuts the gathered texels to
    // the 30 degree cone.
    ConvolutionParameters(4, 60.0f, 1.0f, 0, extent, threshold);
    for (int face = 0; face < 6; ++face)
        FilterRows(src.faces, &whole.faces[face], face, 0, 3, 8, threshold, 1, true, 1.0f, 0, context);
    EXPECT_EQ(whole.Values(), tiny.Values());
}

TEST_F(CubemapFilteringJobs, CubesTheConvolutionCannotReadAreRefusedWithTheirReason)
{
    PrecomputeContext context;
    // Built for faces of 4 texels. The last case changes the source to 8 and must be refused,
    // because the normaliser cube is read at the same coordinates as the source.
    PrecomputeFilterLookupTables(&context, 0, 4, 30.0f, 0, 1.0f);
    struct Case
    {
        const char* what;
        // Damages one aspect of an otherwise valid pair of cubes, so each refusal can have only
        // one cause.
        void (*spoil)(FilterCube& src, FilterCube& dst);
        const char* message;
        bool rowsRefuse; // FilterRows sees destination face 1 alone
    };
    const Case cases[] = {
        {"source faces of two sizes", [](FilterCube& src, FilterCube&) { src.faces[3].Init(2, 2, 3); },
         "refused the source cube map: its six faces differ in size or are not square", true},
        {"a source face not square", [](FilterCube& src, FilterCube&) { src.faces[0].Init(4, 2, 3); },
         "refused the source cube map: its six faces differ in size or are not square", true},
        {"source faces of no texel",
         [](FilterCube& src, FilterCube&) {
             for (CImageSurface& face : src.faces)
                 face.Init(0, 0, 3);
         },
         "refused the source cube map: its faces have no texel", true},
        {"destination faces of two sizes", [](FilterCube&, FilterCube& dst) { dst.faces[5].Init(3, 3, 3); },
         "refused the destination cube map: its six faces differ in size or are not square", false},
        {"destination faces of no texel",
         [](FilterCube&, FilterCube& dst) {
             for (CImageSurface& face : dst.faces)
                 face.Init(0, 0, 3);
         },
         "refused the destination cube map: its faces have no texel", true},
        {"a destination with fewer channels",
         [](FilterCube&, FilterCube& dst) { dst.Init(2, 2, -7.0f); },
         "refused the destination cube map: its faces have 2 channels, fewer than the source's 3", true},
        {"a source of another size than the context's",
         [](FilterCube& src, FilterCube&) { src.Fill(8, 3, Varied); },
         "refused the context: its normaliser cube is for faces of 4 x 4 texels of 4 channels, not the source's 8",
         true},
    };
    for (const Case& c : cases)
    {
        FilterCube src(4, 3, Varied), dst(2, 3, Sentinel);
        c.spoil(src, dst);
        // Taken after the damage, because some cases give the destination a new size or channel
        // count.
        const std::vector<float> before = dst.Values();
        ProgressLog progress;
        LogCapture log;
        FilterCubeSurfaces(src.faces, dst.faces, 30.0f, 0, true, 1.0f, 0, 0, 1.0f, context,
                           ProgressContext{&ProgressLog::Record, &progress, 0.0f, 1.0f});
        // Exactly one message per call: the checks stop at the first problem they find.
        EXPECT_EQ(1, log.Count(std::string("FilterCubeSurfaces ") + c.message)) << c.what;
        EXPECT_TRUE(log.AllModesAre(kLogModeError)) << c.what;
        EXPECT_EQ(before, dst.Values()) << c.what;
        // No progress may be reported for work that never started.
        EXPECT_TRUE(progress.calls.empty()) << c.what;

        // FilterRows refuses the same on its own.
        LogCapture rowsLog;
        // Receives destination face 1 only, so the case that damages face 5 is invisible to it and
        // the rows are filtered.
        FilterRows(src.faces, &dst.faces[1], 1, 0, dst.faces[1].m_Height, 1, 0.5f, 0, true, 1.0f, 0, context);
        EXPECT_EQ(c.rowsRefuse ? 1 : 0, rowsLog.Count("FilterRows refused")) << c.what;
        // In that case face 1 has just been written, so it no longer equals the earlier copy.
        if (!c.rowsRefuse)
            continue;
        EXPECT_EQ(before, dst.Values()) << c.what;
    }
    // Rows past the face are left out.
    FilterCube src(4, 3, Varied), dst(2, 3, Sentinel);
    // The range -5 to 50 has to be cut to rows 0 and 1, and those two must still be filtered. The
    // 12 floats checked are the whole 2 x 2 face with 3 channels.
    FilterRows(src.faces, &dst.faces[0], 0, -5, 50, 1, 0.5f, 0, true, 1.0f, 0, context);
    EXPECT_EQ(0, std::count(dst.faces[0].m_ImgData, dst.faces[0].m_ImgData + 12, -7.0f));
}

// ---------------------------------------------------------------- edge fix-up

TEST(CubemapFilteringFixup, AWidthOfOneOnlyAveragesTheEdgeTexelsAndShapesItCannotFixAreRefused)
{
    const int size = 6;
    for (int type = 1; type <= 4; ++type)
    {
        FilterCube cube(size, 2, Varied), original(size, 2, Varied);
        // The width counts the edge texels themselves, so 1 leaves no inner ring over which the
        // correction could fade.
        FixupCubeEdges(cube.faces, type, 1);
        for (int face = 0; face < 6; ++face)
            for (int v = 1; v < size - 1; ++v)
                for (int u = 1; u < size - 1; ++u)
                    for (int c = 0; c < 2; ++c)
                        EXPECT_EQ(original.faces[face].GetSurfaceTexelPtr(u, v)[c],
                                  cube.faces[face].GetSurfaceTexelPtr(u, v)[c]);
        // Face 0's left edge meets face 4's right edge at the mean of the two.
        for (int k = 1; k < size - 1; ++k)
        {
            // Runs from 1 to 4, leaving out the corners where three faces meet and a mean of two
            // would not apply. These two edges run alike, so row k meets row k.
            const float mean = (original.faces[0].GetSurfaceTexelPtr(0, k)[1] +
                                original.faces[4].GetSurfaceTexelPtr(size - 1, k)[1]) * 0.5f;
            // Both sides must hold the same value to the last bit, or the seam would remain
            // visible as a small step.
            EXPECT_EQ(mean, cube.faces[0].GetSurfaceTexelPtr(0, k)[1]);
            EXPECT_EQ(mean, cube.faces[4].GetSurfaceTexelPtr(size - 1, k)[1]);
        }
    }

    FilterCube mixed(4, 3, Varied);
    mixed.faces[2].Init(2, 2, 3);
    mixed.faces[2].GetSurfaceTexelPtr(0, 0)[0] = 1.0f;
    const std::vector<float> before = mixed.Values();
    LogCapture log;
    FixupCubeEdges(mixed.faces, 2, 2);
    EXPECT_EQ(1, log.Count("FixupCubeEdges refused the cube map: its six faces differ in size"));
    FilterCube empty;
    FixupCubeEdges(empty.faces, 2, 2);
    EXPECT_EQ(1, log.Count("FixupCubeEdges refused the cube map: its faces have no texel"));
    EXPECT_EQ(before.size(), mixed.Values().size());
    // Bytes are compared, so the check holds whatever bits the reinitialised face contains, even
    // NaN.
    EXPECT_EQ(0, std::memcmp(before.data(), mixed.Values().data(), before.size() * sizeof(float)));
}

// ---------------------------------------------------------------- mip chain

CubemapgenOptions ChainOptions(int type, int fixup, int firstFixupMip)
{
    // Clears everything first, which leaves the progress callback null unless a test sets one.
    CubemapgenOptions options = {};
    options.filterType = type;
    // A distinct cone per level, 20, 35, 50 and so on in degrees, so that a level filtered with
    // its neighbour's value gives a different result.
    for (int level = 0; level < kCubemapgenMaxMipLevels; ++level)
        options.filterValue[level] = 20.0f + 15.0f * level;
    options.fixupType = fixup;
    options.fixupWidth = 1;
    // Levels below this one are filtered with no fix-up at all, even when a type is set.
    options.firstFixupMip = firstFixupMip;
    options.maxFilterExtent = 0;
    options.filterExtentScale = 1.0f;
    options.useSolidAngleWeighting = true;
    return options;
}

TEST_F(CubemapFilteringJobs, AConstantChainIsFilteredToTheSameConstantAtEveryLevel)
{
    for (int type = 0; type <= 5; ++type)
        for (int fixup : {0, 1, 2, 4, 5, 7})
        {
            FilterChain src(16, 5, ConstantLevel), dst(16, 5, SentinelLevel);
            CubemapgenOptions options = ChainOptions(type, fixup, 1);
            // Wider than the smallest faces allow: the last levels have 2 and 1 texels, so the
            // fix-up has to cope with a width greater than the face.
            options.fixupWidth = 3;
            // For this type the option holds a power of the cosine and not an angle in degrees.
            if (type == kCubemapFilterCosinePower)
                for (float& value : options.filterValue)
                    value = 64.0f;
            FilterCubeMapMipChain(src.Level(0), dst.Level(0), 5, options, 1.5f);
            for (int level = 0; level < 5; ++level)
            {
                const std::vector<float> values = dst.Values(level);
                for (size_t i = 0; i < values.size(); ++i)
                {
                    const float c = ConstantLevel(0, 0, 0, 0, (int)(i % 4));
                    // Allows the constant itself or its nearest float on either side. Dividing the
                    // weighted sum by the total weight can round by that much, but errors must not
                    // build up from level to level.
                    ASSERT_TRUE(values[i] == c || values[i] == std::nextafter(c, 1e9f) ||
                                values[i] == std::nextafter(c, -1e9f))
                        << "type " << type << " fixup " << fixup << " level " << level << ": " << values[i];
                }
            }
        }
}

TEST_F(CubemapFilteringJobs, TheChainCopiesLevelZeroAndFiltersEachLevelFromTheSourceLevelAbove)
{
    const int type = kCubemapFilterAngularGaussian;
    const int mipCount = 4;
    FilterChain src(8, mipCount, VariedLevel), dst(8, mipCount, SentinelLevel);
    // Sets the first fixed level to 2, so that level 1 runs without the fix-up and levels 2 and 3
    // with it.
    CubemapgenOptions options = ChainOptions(type, kCubemapFixupAverageHermite, 2);
    options.fixupWidth = 2;
    options.maxFilterExtent = 3;
    options.filterExtentScale = 1.5f;
    ProgressLog progress;
    options.progressCallback = &ProgressLog::Record;
    options.progressUserData = &progress;
    const float exponent = 2.0f;
    FilterCubeMapMipChain(src.Level(0), dst.Level(0), mipCount, options, exponent);

    EXPECT_EQ(src.Values(0), dst.Values(0));
    for (int level = 1; level < mipCount; ++level)
    {
        const float value = options.filterValue[level];
        // Turns the level's angle into the power that goes with it. For level 1 the value is 35
        // and the exponent 2, so t is the square root of 35/180, about 0.441, and the power is 2 /
        // 0.0378 - 2, about 50.9. A wider cone gives a smaller power.
        const float t = powf(value / 180.0f, 1.0f / exponent);
        const float power = 2.0f / (t * t * t * t) - 2.0f;
        const int fixup = level < 2 ? 0 : kCubemapFixupAverageHermite;
        // The input is the source chain's level above, not the destination's, so blur does not
        // accumulate down the chain.
        CImageSurface* input = src.Level(level - 1);
        PrecomputeContext context;
        PrecomputeFilterLookupTables(&context, type, input[0].m_Width, value, fixup, power);
        const int size = std::max(8 >> level, 1);
        FilterCube expected(size, 4, Sentinel);
        FilterCubeSurfaces(input, expected.faces, value, type, true, power, fixup, 3, 1.5f, context,
                           ProgressContext{nullptr, nullptr, 0.0f, 1.0f});
        // The edges are corrected after the convolution and on the level's own faces. With the
        // fix-up type of level 1, which is 0, the filtered faces have to stay as they are.
        FixupCubeEdges(expected.faces, fixup, 2);
        EXPECT_EQ(expected.Values(), dst.Values(level)) << "level " << level;
    }

    // Six calls a filtered level, in the level's share of the range; none for the copy.
    ASSERT_EQ(6u * (mipCount - 1), progress.calls.size());
    for (int level = 1; level < mipCount; ++level)
        for (int face = 0; face < 6; ++face)
        {
            // Every level has an equal share, level 0 included, although it reports nothing. With
            // 4 levels the calls therefore begin inside the second quarter, at about 0.292, and
            // end at 1.
            const float start = (float)level / mipCount, end = (float)(level + 1) / mipCount;
            EXPECT_EQ(start + (end - start) * (float)(face + 1) / 6.0f, progress.calls[(level - 1) * 6 + face].first);
        }
}

TEST_F(CubemapFilteringJobs, TheChainsLevelZeroIsScaledBilinearlyIntoTheDestinationsSize)
{
    FilterChain src(4, 1, VariedLevel), dst(8, 1, SentinelLevel);
    FilterCubeMapMipChain(src.Level(0), dst.Level(0), 1, ChainOptions(0, 0, 0), 1.0f);
    for (int face = 0; face < 6; ++face)
    {
        std::vector<float> expected(8 * 8 * 4);
        // A texel is four floats, 16 bytes, so a row of 8 takes 128 bytes. The reference writes
        // straight into the vector.
        ImageReference to(8, 8, 8 * 16, kTexFormatARGBFloat, expected.data());
        to.BlitImage(ImageReference(4, 4, 4 * 16, kTexFormatARGBFloat, src.Level(0)[face].m_ImgData),
                     ImageReference::kBlitBilinearScale);
        EXPECT_EQ(expected, std::vector<float>(dst.Level(0)[face].m_ImgData, dst.Level(0)[face].m_ImgData + 256));
    }
}

TEST_F(CubemapFilteringJobs, CosinePowerFiltersCapThePowerAndUseAHalfSphereCone)
{
    FilterChain src(4, 2, VariedLevel), dst(4, 2, SentinelLevel);
    CubemapgenOptions options = ChainOptions(kCubemapFilterCosinePower, 0, 0);
    // Above the limit of 4096 that the expected result uses.
    options.filterValue[1] = 5000.0f;
    // The exponent plays no part in a cosine-power filter.
    FilterCubeMapMipChain(src.Level(0), dst.Level(0), 2, options, 0.0f);
    PrecomputeContext context;
    // The cone is fixed at 180 degrees for this type, whose filter value is a power and so cannot
    // supply an angle. Half of it is the 90 degrees at which the cosine reaches 0.
    PrecomputeFilterLookupTables(&context, kCubemapFilterCosinePower, 4, 180.0f, 0, 4096.0f);
    FilterCube expected(2, 4, Sentinel);
    FilterCubeSurfaces(src.Level(0), expected.faces, 180.0f, kCubemapFilterCosinePower, true, 4096.0f, 0, 0, 1.0f,
                       context, ProgressContext{nullptr, nullptr, 0.0f, 1.0f});
    EXPECT_EQ(expected.Values(), dst.Values(1));
    // The cone reaches 90 degrees from the centre: a threshold of cos 90 degrees.
    int extent;
    float threshold;
    ConvolutionParameters(4, 180.0f, 1.0f, 0, extent, threshold);
    EXPECT_NEAR(0.0f, threshold, 1e-7f);
}

TEST_F(CubemapFilteringJobs, ChainsAndOptionsTheFilterCannotUseAreRefusedWithTheirReason)
{
    struct Case
    {
        const char* what;
        int mipCount;
        int channels;
        int type;
        float value;
        float exponent;
        const char* message;
    };
    const Case cases[] = {
        {"18 levels", 18, 4, 0, 30.0f, 1.0f, "FilterCubeMapMipChain refused 18 mip levels"},
        {"three channels", 3, 3, 0, 30.0f, 1.0f, "its faces have 3 channels where 4 are needed"},
        {"a filter angle of 0", 3, 4, 1, 0.0f, 1.0f, "the filter angle of level 1 is 0 degrees"},
        {"a filter angle above 180", 3, 4, 5, 181.0f, 1.0f, "the filter angle of level 1 is 181 degrees"},
        {"a filter angle that is not a number", 3, 4, 3, NAN, 1.0f, "the filter angle of level 1 is nan degrees"},
        {"an exponent of 0", 3, 4, 5, 30.0f, 0.0f, "the exponent is 0; it must lie above 0"},
        {"a negative cosine power", 3, 4, 4, -1.0f, 1.0f, "the cosine power of level 1 is -1"},
    };
    for (const Case& c : cases)
    {
        const int levels = std::min(c.mipCount, 5);
        // Room for 18 levels even though most cases pass 3, so that the case with too many levels
        // still hands over surfaces that exist.
        std::vector<CImageSurface> src(18 * 6), dst(18 * 6);
        for (int level = 0, size = 8; level < 18; ++level, size = std::max(size / 2, 1))
            for (int f = 0; f < 6; ++f)
            {
                // Only the first levels get the case's channel count; the rest stay valid.
                src[level * 6 + f].Init(size, size, level < levels ? c.channels : 4);
                dst[level * 6 + f].Init(size, size, level < levels ? c.channels : 4);
                const int floats = size * size * src[level * 6 + f].m_NumChannels;
                std::fill(src[level * 6 + f].m_ImgData, src[level * 6 + f].m_ImgData + floats, 0.5f);
                std::fill(dst[level * 6 + f].m_ImgData, dst[level * 6 + f].m_ImgData + floats, -7.0f);
            }
        CubemapgenOptions options = ChainOptions(c.type, 0, 0);
        // Level 1 is the first level that is filtered, so it is where an unusable value has to be
        // noticed.
        options.filterValue[1] = c.value;
        LogCapture log;
        FilterCubeMapMipChain(src.data(), dst.data(), c.mipCount, options, c.exponent);
        EXPECT_EQ(1, log.Count(c.message)) << c.what;
        EXPECT_TRUE(log.AllModesAre(kLogModeError)) << c.what;
        // Checks every level including level 0, so the refusal has to come before even the plain
        // copy.
        for (const CImageSurface& face : dst)
            EXPECT_EQ(-7.0f, face.m_ImgData[0]) << c.what;
    }

    // Level 0 is only copied: its value is never used, whatever it is.
    FilterChain src(4, 2, ConstantLevel), dst(4, 2, SentinelLevel);
    CubemapgenOptions options = ChainOptions(1, 0, 0);
    // An angle of 0 is refused at level 1 in the cases above, but here it must pass without a
    // message.
    options.filterValue[0] = 0.0f;
    LogCapture log;
    FilterCubeMapMipChain(src.Level(0), dst.Level(0), 2, options, 1.0f);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(src.Values(0), dst.Values(0));

    // Source faces of two sizes in a level the chain reads.
    FilterChain mixed(8, 3, ConstantLevel), out(8, 3, SentinelLevel);
    // A 3-texel face among five of 4 texels. A chain of 3 levels filters level 2 from source level
    // 1, so the mismatch matters to it.
    mixed.Level(1)[4].Init(3, 3, 4);
    LogCapture mixedLog;
    FilterCubeMapMipChain(mixed.Level(0), out.Level(0), 3, ChainOptions(0, 0, 0), 1.0f);
    EXPECT_EQ(1, mixedLog.Count("refused the source cube map of level 1: its six faces differ in size"));
    // Level 0 itself is valid and would be copied first, so its sentinels show that the source
    // levels are checked before the copy.
    EXPECT_EQ(std::vector<float>(out.Values(0).size(), -7.0f), out.Values(0));
}

// ---------------------------------------------------------------- spherical harmonics

double Legendre(int l, double x)
{
    // The polynomials of degrees 0 to 4; the default branch is degree 4, and the callers pass
    // nothing higher.
    switch (l)
    {
        case 0: return 1.0;
        case 1: return x;
        case 2: return (3 * x * x - 1) / 2;
        case 3: return (5 * x * x * x - 3 * x) / 2;
        default: return (35 * x * x * x * x - 30 * x * x + 3) / 8;
    }
}

// Summing over a band cancels the choice of axes, order and sign of its functions, so the test
// fixes the scale of each band without prescribing a particular layout inside it.
TEST(CubemapFilteringSH, TheBasisOfEachBandAddsUpToItsLegendrePolynomial)
{
    // For an orthonormal real basis: sum over m of Y_lm(a) Y_lm(b) = (2l + 1) / (4 pi) P_l(a . b).
    const float dirs[][3] = {{0.48f, -0.6f, 0.64f}, {0.0f, 0.0f, 1.0f}, {-0.8f, 0.36f, 0.48f}, {0.6f, 0.8f, 0.0f}};
    for (const float(&a)[3] : dirs)
        for (const float(&b)[3] : dirs)
        {
            double ya[25], yb[25];
            EvalSHBasis(a, ya);
            EvalSHBasis(b, yb);
            // The components are rounded floats, so the vectors are not quite of unit length.
            // Dividing by the lengths keeps that error out of the reference cosine.
            const double na = std::sqrt((double)a[0] * a[0] + (double)a[1] * a[1] + (double)a[2] * a[2]);
            const double nb = std::sqrt((double)b[0] * b[0] + (double)b[1] * b[1] + (double)b[2] * b[2]);
            const double cosine = ((double)a[0] * b[0] + (double)a[1] * b[1] + (double)a[2] * b[2]) / (na * nb);
            // k runs through all 25 functions without a reset, so band l occupies the entries from
            // l * l onwards, 2l + 1 of them.
            for (int l = 0, k = 0; l <= 4; ++l)
            {
                double sum = 0.0;
                for (int m = 0; m < 2 * l + 1; ++m, ++k)
                    sum += ya[k] * yb[k];
                EXPECT_NEAR((2 * l + 1) / (4 * kPi) * Legendre(l, cosine), sum, 2e-7) << "band " << l;
            }
        }
    // The bands of the clamped cosine lobe divided by pi, the factors that turn projected radiance
    // into irradiance over pi. Band 3 drops out entirely, and every function of one band shares
    // its factor.
    const double factors[5] = {1.0, 2.0 / 3.0, 0.25, 0.0, -1.0 / 24.0};
    for (int l = 0, k = 0; l <= 4; ++l)
        for (int m = 0; m < 2 * l + 1; ++m, ++k)
            EXPECT_EQ(factors[l], SHBandFactor[k]);
}

TEST(CubemapFilteringSH, AConstantGivesItsIrradianceThroughTheBandFactors)
{
    const float c = 0.8f;
    // Face size 8: the grid leaves only a trace through band 4's factor.
    {
        FilterCube src(8, 4, [c](int, int, int, int) { return c; }), dst(8, 4, Sentinel);
        PrecomputeContext context;
        // The context is passed without any tables prepared, so the projection has to build its
        // own normaliser cube for the source size.
        SHFilterCubeMap(src.faces, dst.faces, true, 0, context);
        for (float value : dst.Values())
            EXPECT_NEAR(c, value, 1e-3 * c);
    }
    // Face size 2: the 24 texels weigh alike, and by the cube's symmetry bands
    // 1 to 3 sum to 0 over them; band 4's Legendre terms over the 24 texel
    // directions seen from one of them add up to 7/8, so with its factor
    // -1/24 and its 9 basis functions the texel gets c (1 - 9 (7/8) / 576) = 505/512 c.
    {
        FilterCube src(2, 3, [c](int, int, int, int) { return c; }), dst(2, 3, Sentinel);
        PrecomputeContext context;
        SHFilterCubeMap(src.faces, dst.faces, true, 0, context);
        // Expected is about 0.789 instead of 0.8. The shortfall of 7/512 is what the coarse grid
        // leaks through band 4, and the tight tolerance shows that this band and its negative sign
        // are really applied.
        for (float value : dst.Values())
            EXPECT_NEAR(505.0 / 512.0 * c, value, 4e-7);
    }
}

TEST(CubemapFilteringSH, OneLitTexelSpreadsAsTheCosineLobesLegendreSeries)
{
    // Each entry is (2l + 1) / 4 times the band factor: 3/4 * 2/3 = 1/2 for band 1, and 9/4 *
    // (-1/24) = -3/32 for band 4.
    const double a[5] = {0.25, 0.5, 5.0 / 16.0, 0.0, -3.0 / 32.0};
    const int srcSize = 4, dstSize = 5;
    const int litFace = 2, litU = 1, litV = 3;
    const float L = 3.0f;
    for (bool solidAngle : {true, false})
    {
        // One texel lights the whole cube with 3, 6 and 9 in the colour channels, so every output
        // texel must be a single lobe around that texel's direction.
        FilterCube src(srcSize, 4, [&](int f, int u, int v, int ch) {
            return f == litFace && u == litU && v == litV && ch < 3 ? L * (ch + 1) : 0.0f;
        });
        FilterCube dst(dstSize, 4, Sentinel);
        PrecomputeContext context;
        SHFilterCubeMap(src.faces, dst.faces, solidAngle, 0, context);

        // The projection scales its weights so that they add up to the full sphere. Without solid
        // angles each of the 96 texels weighs 1 and the total is 96.
        double total = 0.0;
        for (int f = 0; f < 6; ++f)
            for (int v = 0; v < srcSize; ++v)
                for (int u = 0; u < srcSize; ++u)
                    total += solidAngle ? TexelCoordSolidAngle(f, (float)u, (float)v, srcSize) : 1.0;
        const double omega = solidAngle ? TexelCoordSolidAngle(litFace, (float)litU, (float)litV, srcSize) : 1.0;
        const std::vector<double> w = Direction(litFace, litU, litV, srcSize, 0);
        // Reduces to 4 * omega / total, which is 4/96, about 0.0417, when all texels weigh alike.
        const double scale = 4 * kPi / total * omega / kPi;
        for (int f = 0; f < 6; ++f)
            for (int v = 0; v < dstSize; ++v)
                for (int u = 0; u < dstSize; ++u)
                {
                    const std::vector<double> n = Direction(f, u, v, dstSize, 0);
                    const double x = n[0] * w[0] + n[1] * w[1] + n[2] * w[2];
                    // Straight at the lit texel x is 1 and the series gives 0.25 + 0.5 + 0.3125 -
                    // 0.09375 = 0.96875. Directly opposite it gives -0.03125, so slightly negative
                    // output is correct and must not be clamped.
                    double series = 0.0;
                    for (int l = 0; l <= 4; ++l)
                        series += a[l] * Legendre(l, x);
                    const float* texel = dst.faces[f].GetSurfaceTexelPtr(u, v);
                    for (int ch = 0; ch < 3; ++ch)
                        EXPECT_NEAR(scale * L * (ch + 1) * series, texel[ch], 2e-6 * scale * L * (ch + 1))
                            << "solid angle " << solidAngle << " face " << f << " (" << u << ", " << v << ")";
                    // The source's alpha (0) is projected like the colours.
                    EXPECT_NEAR(0.0f, texel[3], 1e-6f);
                }
    }
}

TEST(CubemapFilteringSH, AlphaIsOneWithoutASourceAlphaAndWrittenOnlyWhereTheDestinationHasIt)
{
    FilterCube src(4, 3, [](int, int, int, int) { return 0.5f; });
    FilterCube dst(4, 4, Sentinel);
    PrecomputeContext context;
    SHFilterCubeMap(src.faces, dst.faces, true, 0, context);
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(0.5f, dst.faces[face].m_ImgData[i * 4], 1e-2f);
            // The missing alpha is projected as a constant 1, so it carries the same small grid
            // error as the colours and is not exactly 1.
            EXPECT_NEAR(1.0f, dst.faces[face].m_ImgData[i * 4 + 3], 2e-2f);
        }

    // A three-channel destination gets three channels: the float past its last texel stays.
    std::vector<float> storage[6];
    FilterCube narrow;
    for (int face = 0; face < 6; ++face)
    {
        // 48 floats for the texels and one more as a guard, which a fourth channel written to the
        // last texel would overwrite.
        storage[face].assign(4 * 4 * 3 + 1, -7.0f);
        // Lets the face use the vector's memory instead of memory of its own. The vectors are
        // declared before the cube and so outlive it.
        narrow.faces[face].Describe(4, 4, 3, storage[face].data());
    }
    // Uses the same context as the call before, so the projection must also work with one that is
    // already filled.
    SHFilterCubeMap(src.faces, narrow.faces, true, 0, context);
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(-7.0f, storage[face].back());
        EXPECT_NEAR(0.5f, storage[face][0], 1e-2f);
    }
}

TEST(CubemapFilteringSH, CubesTheProjectionCannotUseAreRefusedWithTheirReason)
{
    // Source and destination are described separately, so each case has exactly one cube that
    // cannot be used.
    struct Case
    {
        const char* what;
        int srcSize, srcChannels, dstSize, dstChannels;
        const char* message;
    };
    const Case cases[] = {
        {"a two-channel source", 4, 2, 4, 4,
         "refused the source cube map: its faces have 2 channels where at least 3 are needed"},
        {"a two-channel destination", 4, 4, 4, 2,
         "refused the destination cube map: its faces have 2 channels where at least 3 are needed"},
        {"a source of no texel", 0, 4, 4, 4, "refused the source cube map: its texels weigh 0 in total"},
        {"a destination of no texel", 4, 4, 0, 4, "refused the destination cube map: its faces have no texel"},
    };
    for (const Case& c : cases)
    {
        FilterCube src(c.srcSize, c.srcChannels, Varied), dst(c.dstSize, c.dstChannels, Sentinel);
        const std::vector<float> before = dst.Values();
        PrecomputeContext context;
        LogCapture log;
        SHFilterCubeMap(src.faces, dst.faces, true, 0, context);
        // The source of no texel is caught by its total weight of 0, which would otherwise become
        // the divisor of the normalisation.
        EXPECT_EQ(1, log.Count(std::string("SHFilterCubeMap ") + c.message)) << c.what;
        EXPECT_EQ(before, dst.Values()) << c.what;
    }
    FilterCube src(4, 3, Varied), dst(4, 3, Sentinel);
    // A 4 x 3 face is neither square nor equal to the other five. Solid-angle weighting is off
    // below, so the refusal cannot depend on it.
    src.faces[1].Init(4, 3, 3);
    LogCapture log;
    PrecomputeContext context;
    SHFilterCubeMap(src.faces, dst.faces, false, 0, context);
    EXPECT_EQ(1, log.Count("refused the source cube map: its six faces differ in size or are not square"));
    EXPECT_EQ(std::vector<float>(dst.Values().size(), -7.0f), dst.Values());
}
} // namespace cubemapfilteringtests
