/*
 * Filters cube maps held as six float surfaces and evens out their seams. FilterCubeMapMipChain
 * copies level 0, then for each further level fills a PrecomputeContext with an angle-weight table
 * and a cube of texel directions and solid angles, has FilterCubeSurfaces convolve the source
 * level before it, and ends with FixupCubeEdges. The convolution runs as jobs over disjoint rows
 * that share the source and the context, one face at a time. The context has to match the size of
 * the source, or the convolution is refused with a log message. SHFilterCubeMap is a separate path
 * that rebuilds a smooth cube from 25 spherical harmonic coefficients.
 */
#include "Runtime/Textures/CubemapFiltering.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/TextureFormats/Image.h"

// Allocates a buffer the surface owns. The floats are left uninitialised, so the caller has to
// write every channel before reading any.
void CImageSurface::Init(int width, int height, int numChannels)
{
    // Releases a buffer owned from an earlier Init first; overwriting m_ImgData without this would
    // leak it.
    Clear();
    m_Width = width;
    m_Height = height;
    m_NumChannels = numChannels;
    // The cast makes the whole product size_t, so large faces do not overflow int. Sizes must not
    // be negative, as they would turn into huge counts.
    m_ImgData = new float[(size_t)width * height * numChannels];
    m_Owns = true;
}

// Points the surface at memory of the caller, which has to outlive its use here. With m_Owns
// false, Clear drops the pointer without deleting it.
void CImageSurface::Describe(int width, int height, int numChannels, float* data)
{
    Clear();
    m_Width = width;
    m_Height = height;
    m_NumChannels = numChannels;
    m_ImgData = data;
    m_Owns = false;
}

// Can be called repeatedly: the first call nulls the pointer and drops ownership, so a second one
// has nothing to delete.
void CImageSurface::Clear()
{
    if (m_Owns)
        delete[] m_ImgData;
    m_ImgData = nullptr;
    m_Owns = false;
    m_Width = 0;
    m_Height = 0;
    m_NumChannels = 0;
}

// Leaves the box inverted, with the minimum at the largest int and the maximum at the smallest, so
// that the first Augment sets both ends to its point.
void CBBoxInt32::Clear()
{
    for (int i = 0; i < 3; ++i)
    {
        m_minCoord[i] = 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
        // applied.
        m_maxCoord[i] = -2147483647 - 1;
    }
}

// Bounds are inclusive, so equal minimum and maximum still hold one texel. One inverted axis is
// enough to make the box empty.
bool CBBoxInt32::Empty() const
{
    for (int i = 0; i < 3; ++i)
        if (m_minCoord[i] > m_maxCoord[i])
            return true;
    return false;
}

void CBBoxInt32::Augment(int32_t u, int32_t v, int32_t w)
{
    const int32_t point[3] = {u, v, w};
    for (int i = 0; i < 3; ++i)
    {
        m_minCoord[i] = std::min(m_minCoord[i], point[i]);
        m_maxCoord[i] = std::max(m_maxCoord[i], point[i]);
    }
}

// Raises the lower bound and leaves the upper one alone. A box lying wholly below the limit
// therefore becomes empty: -5 to -2 clamped at 0 turns into 0 to -2.
void CBBoxInt32::ClampMin(int32_t u, int32_t v, int32_t w)
{
    const int32_t point[3] = {u, v, w};
    for (int i = 0; i < 3; ++i)
        m_minCoord[i] = std::max(m_minCoord[i], point[i]);
}

void CBBoxInt32::ClampMax(int32_t u, int32_t v, int32_t w)
{
    const int32_t point[3] = {u, v, w};
    for (int i = 0; i < 3; ++i)
        m_maxCoord[i] = std::min(m_maxCoord[i], point[i]);
}

// The trailing parentheses zero the table, so it has defined contents before BuildAngleWeightLUT
// runs. Its length has to stay kCubemapFilterLUTEntries, since LUTIndex scales by that constant
// and not by the stored count.
PrecomputeContext::PrecomputeContext()
    : m_FilterLUT(new float[kCubemapFilterLUTEntries]()), m_NumFilterLUTEntries(kCubemapFilterLUTEntries)
{
}

PrecomputeContext::~PrecomputeContext()
{
    delete[] m_FilterLUT;
    for (CImageSurface& face : m_NormCubeMap)
        face.Clear();
}

// For each face, the rows are the direction in which u grows, the direction in which v grows, and
// the outward normal. Faces run +X, -X, +Y, -Y, +Z, -Z. On face 0, u runs towards -Z and v towards
// -Y, and the centre (s = t = 0) points along (1, 0, 0).
const float sgFace2DMapping[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}},
    {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

// Indexed by face and edge, giving the neighbouring face and the edge of it that touches. Edges
// are 0 for u = 0, 1 for the last u, 2 for v = 0 and 3 for the last v. The table has to stay
// symmetric: edge 0 of face 0 leads to {4, 1}, and edge 1 of face 4 leads back to {0, 0}.
const uint8_t sg_CubeNgh[6][4][2] = {
    {{4, 1}, {5, 0}, {2, 1}, {3, 1}},
    {{5, 1}, {4, 0}, {2, 0}, {3, 0}},
    {{1, 2}, {0, 2}, {5, 2}, {4, 2}},
    {{1, 3}, {0, 3}, {4, 3}, {5, 3}},
    {{1, 1}, {0, 0}, {2, 3}, {3, 2}},
    {{0, 1}, {1, 0}, {2, 2}, {3, 3}},
};

// Names each of the cube's twelve edges once, as a face and an edge; the other side comes from
// sg_CubeNgh. An edge listed from both sides would be pulled twice by FixupCubeEdges.
const uint8_t sg_CubeEdgeList[12][2] = {
    {0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {4, 2}, {4, 3}, {5, 2}, {5, 3},
};

// Gives the cube corner at texel (0, 0), (last, 0), (0, last) and (last, last) of each face. The
// number encodes the signs of the corner: 4 for +X, 2 for +Y, 1 for +Z. Corner 7 is (1, 1, 1) and
// appears on faces 0, 2 and 4; each number occurs on exactly three faces.
const uint8_t sg_CubeCornerList[6][4] = {
    {7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0},
};

// One factor for each coefficient of bands 0 to 4, which hold 1, 3, 5, 7 and 9 of them. These are
// the bands of a clamped cosine lobe divided by pi, so a cube of one constant colour keeps that
// colour.
const double SHBandFactor[25] = {
    1.0,
    2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0,
    0.25, 0.25, 0.25, 0.25, 0.25,
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
    -1.0 / 24.0, -1.0 / 24.0, -1.0 / 24.0, -1.0 / 24.0, -1.0 / 24.0, -1.0 / 24.0, -1.0 / 24.0, -1.0 / 24.0,
    -1.0 / 24.0,
};

namespace
{
const float kRadiansToDegrees = 57.295776f;
const float kDegreesToRadians = 0.017453292f;

// __FILE__ and __LINE__ expand here, so the log points at this helper. Messages therefore have to
// name the function that refused.
void LogRefusal(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

void LogClamp(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning);
}

/// Why six faces cannot be worked on as one cube, or empty: one square size
/// (of at least one texel unless allowEmpty), one channel count, and data.
std::string CubeProblem(const CImageSurface* cube, bool allowEmpty = false)
{
    // Face 0 is the reference size, and the loop still starts at 0 so that a face 0 that is not
    // square is caught too.
    const int size = cube[0].m_Width;
    for (int face = 0; face < 6; ++face)
        if (cube[face].m_Width != size || cube[face].m_Height != size)
            return Format("six faces differ in size or are not square (face 0 is %d x %d, face %d is %d x %d)",
                          cube[0].m_Width, cube[0].m_Height, face, cube[face].m_Width, cube[face].m_Height);
    for (int face = 1; face < 6; ++face)
        if (cube[face].m_NumChannels != cube[0].m_NumChannels)
            return "six faces differ in channel count";
    // Decided before the data check, because a surface without texels may have a null buffer and
    // should still pass when allowEmpty is set.
    if (size < 1)
        return allowEmpty ? std::string() : std::string("faces have no texel");
    for (int face = 0; face < 6; ++face)
        if (cube[face].m_ImgData == nullptr)
            return "faces have no data";
    return std::string();
}

/// Why a destination cannot take the source's texels, or empty.
std::string ChannelProblem(const CImageSurface& dst, const CImageSurface& src)
{
    // Extra destination channels are accepted. The convolution writes as many channels as the
    // source has and leaves the rest as they were.
    if (dst.m_NumChannels < src.m_NumChannels)
        return Format("faces have %d channels, fewer than the source's %d", dst.m_NumChannels, src.m_NumChannels);
    return std::string();
}

/// Why the context cannot serve a convolution of a source of the given size, or empty.
std::string ContextProblem(const PrecomputeContext& context, int srcSize)
{
    // The four channels are the direction in x, y, z and the solid angle. ProcessFilterExtents
    // walks this cube and the source with the same u and v, so their sizes have to be equal.
    for (const CImageSurface& face : context.m_NormCubeMap)
        if (face.m_Width != srcSize || face.m_Height != srcSize || face.m_NumChannels != 4 ||
            face.m_ImgData == nullptr)
            return Format("its normaliser cube is for faces of %d x %d texels of %d channels, not the source's %d",
                          face.m_Width, face.m_Height, face.m_NumChannels, srcSize);
    if (context.m_FilterLUT == nullptr || context.m_NumFilterLUTEntries != kCubemapFilterLUTEntries)
        return "it has no angle-weight table";
    return std::string();
}

/// Everything a row convolution reads and writes: a valid source, each
/// destination face square with the source's channels, the context built for
/// the source. Logs and returns false otherwise.
bool CheckConvolutionInputs(const char* function, CImageSurface* src, CImageSurface* dst, int dstFaces,
                            const PrecomputeContext& context)
{
    // The source goes first, since the destination and context checks below compare against
    // src[0].
    std::string problem = CubeProblem(src);
    if (!problem.empty())
    {
        LogRefusal(Format("%s refused the source cube map: its %s.", function, problem.c_str()));
        return false;
    }
    // Six faces also have to agree with one another. FilterRows passes a single face, so the other
    // five must not be touched and only the loop below applies.
    problem = dstFaces == 6 ? CubeProblem(dst) : std::string();
    for (int face = 0; face < dstFaces && problem.empty(); ++face)
    {
        if (dst[face].m_Width < 1 || dst[face].m_Width != dst[face].m_Height)
            problem = "faces have no texel or are not square";
        else if (dst[face].m_ImgData == nullptr)
            problem = "faces have no data";
        else
            problem = ChannelProblem(dst[face], src[0]);
    }
    if (!problem.empty())
    {
        LogRefusal(Format("%s refused the destination cube map: its %s.", function, problem.c_str()));
        return false;
    }
    problem = ContextProblem(context, src[0].m_Width);
    if (!problem.empty())
    {
        LogRefusal(Format("%s refused the context: %s.", function, problem.c_str()));
        return false;
    }
    return true;
}

inline float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/// The cosine of two unit vectors kept inside acos's domain: rounding can put
/// the dot product of equal vectors a little above 1.
inline float ClampedCosine(const float* a, const float* b)
{
    return std::min(1.0f, std::max(-1.0f, Dot3(a, b)));
}

/// U * s + V * t + N of the face, normalised.
void FaceDirection(int face, float s, float t, float* dir)
{
    // s and t run from -1 to 1 across the face. The three axes are perpendicular, so the length is
    // at least 1 and the divisions need no guard.
    const float(&axes)[3][3] = sgFace2DMapping[face];
    float x = axes[0][0] * s + axes[1][0] * t + axes[2][0];
    float y = axes[0][1] * s + axes[1][1] * t + axes[2][1];
    float z = axes[0][2] * s + axes[1][2] * t + axes[2][2];
    const float length = sqrtf(x * x + y * y + z * z);
    dir[0] = x / length;
    dir[1] = y / length;
    dir[2] = z / length;
}

/// Bends the direction of a border texel away from the face normal by the
/// angle between the cube's corner and the corner texel's centre (all of it on
/// faces of 2 texels, half of it from 128 texels on), so that the border
/// texels of neighbouring faces sample the same directions.
void BendBorderDirection(int face, float u, float v, float s, float t, int size, float* dir)
{
    // Expects s and t from the plain texel-centre mapping, with dir already normalised; dir is
    // both input and result.
    const float S = (float)size;
    const float* normal = sgFace2DMapping[face][2];
    float corner[3], cornerTexel[3];
    // The corner is taken from the quadrant the texel lies in, by the signs of s and t.
    FaceDirection(face, s < 0.0f ? -1.0f : 1.0f, t < 0.0f ? -1.0f : 1.0f, corner);
    // The centres of the first and last texel on the -1 to 1 scale. A size of 4 gives -0.75 and
    // 0.75.
    const float nearEdge = 1.0f / S - 1.0f, farEdge = (2.0f * (S - 1.0f) + 1.0f) / S - 1.0f;
    FaceDirection(face, s < 0.0f ? nearEdge : farEdge, t < 0.0f ? nearEdge : farEdge, cornerTexel);
    const float alpha = acosf(ClampedCosine(corner, cornerTexel));

    // The logarithm to base 2, capped at 7 for 128 texels. Size 16 gives level 4, a falloff of 0.5
    // and so a bend of three quarters of alpha.
    const double level = log((double)std::min(size, 128)) / log(2.0);
    const double falloff = 1.0 - (level - 1.0) / 6.0;
    const double bend = alpha / 2.0 + (alpha - alpha / 2.0) * falloff;

    // Truncation leaves 1 at the first and last texel and 0 in between. With a size of 4, u = 0
    // gives -1, u = 1 gives -0.33, which truncates to 0, and u = 3 gives 1. Inner texels thus get
    // a tau of 1 and keep their direction.
    const float borderU = fabsf(truncf(2.0f * u / (S - 1.0f) - 1.0f));
    const float borderV = fabsf(truncf(2.0f * v / (S - 1.0f) - 1.0f));
    const float border = std::max(borderU, borderV);

    const float phi = acosf(ClampedCosine(normal, dir));
    // A direction on the normal has no plane to bend in, and phi is the divisor below.
    if (phi == 0.0f)
    {
        dir[0] = normal[0], dir[1] = normal[1], dir[2] = normal[2];
        return;
    }
    // A tau above 1 makes slerp run past dir. The result lies tau * phi from the normal, which is
    // phi + bend for a border texel.
    const float tau = (float)(border * bend / phi + 1.0);
    float bent[3];
    slerp(bent, normal, dir, tau);
    dir[0] = bent[0], dir[1] = bent[1], dir[2] = bent[2];
}

/// floor(x) as a texel index of a face of size texels; NaN and values below 0 give 0.
inline int TexelIndex(float x, int size)
{
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // also lands on 0.
    if (!(x >= 0.0f))
        return 0;
    const int last = std::max(size - 1, 0);
    // Compared as float before the cast, because converting a float too large for int is
    // undefined. With a size of 4, 2.7 gives 2 and 9 gives 3.
    if (x >= (float)last)
        return last;
    return (int)floorf(x);
}

inline int LUTIndex(float d)
{
    // The table is spaced evenly in the cosine, not the angle: 1 selects the last entry, and 0 or
    // less the first. The clamp below also covers dot products that rounding puts slightly above
    // 1.
    const int index = (int)(d * (float)(kCubemapFilterLUTEntries - 1));
    return std::min(std::max(index, 0), kCubemapFilterLUTEntries - 1);
}

// Gives the job the untyped signature the scheduler calls, so the array scheduled with it has to
// consist of CubemapConvolutionJobData.
void CubemapConvolutionJobEntry(void* records, unsigned index)
{
    CubemapConvolutionJob(static_cast<CubemapConvolutionJobData*>(records), index);
}

/// Texels of the edge at position k, and the step one texel inward.
void EdgeTexel(int edge, int k, int size, int& u, int& v, int& du, int& dv)
{
    // Uses the edge numbers of sg_CubeNgh. Position k counts along v on edges 0 and 1 and along u
    // on edges 2 and 3.
    switch (edge)
    {
        case 0: u = 0, v = k, du = 1, dv = 0; break;
        case 1: u = size - 1, v = k, du = -1, dv = 0; break;
        case 2: u = k, v = 0, du = 0, dv = 1; break;
        default: u = k, v = size - 1, du = 0, dv = -1; break;
    }
}

// Sets the three texels that meet at each cube corner to their mean, channel by channel. The edge
// loop of FixupCubeEdges leaves out both ends of each edge, so corners are settled here alone.
void FixupCorners(CImageSurface* cube, int size, int channels)
{
    // These positions have to keep the column order of sg_CubeCornerList.
    const int cornerU[4] = {0, size - 1, 0, size - 1};
    const int cornerV[4] = {0, 0, size - 1, size - 1};
    for (int corner = 0; corner < 8; ++corner)
    {
        float* texels[3];
        int count = 0;
        for (int face = 0; face < 6; ++face)
            for (int i = 0; i < 4; ++i)
                if (sg_CubeCornerList[face][i] == corner && count < 3)
                    texels[count++] = cube[face].GetSurfaceTexelPtr(cornerU[i], cornerV[i]);
        for (int c = 0; c < channels; ++c)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
                sum += texels[i][c];
            // Dividing by a fixed three relies on sg_CubeCornerList listing each corner on three
            // faces.
            const float mean = sum * 0.33333334f;
            for (int i = 0; i < count; ++i)
                texels[i][c] = mean;
        }
    }
}

/// Moves the texels at distance 1 to m - 1 inward from an edge texel by delta (falloff t or h).
void PullInward(CImageSurface& face, int u, int v, int du, int dv, int m, int channel, int type, float delta,
                float avg)
{
    // Starts at 1 because the caller has already set the edge texel itself. With m = 4, t is 0.75,
    // 0.5 and 0.25 for j = 1, 2 and 3; h is the smooth-step curve of it, about 0.84 at t = 0.75.
    for (int j = 1; j < m; ++j)
    {
        float* texel = face.GetSurfaceTexelPtr(u + du * j, v + dv * j);
        const float t = (float)(m - j) / (float)m;
        const float h = t * t * (3.0f - 2.0f * t);
        // Types 1 and 2 shift the texel by a share of the edge's own correction, which keeps
        // detail near the seam. Types 3 and 4 blend it towards the edge average instead, which
        // flattens that detail.
        switch (type)
        {
            case 1: texel[channel] -= delta * t; break;
            case 2: texel[channel] -= delta * h; break;
            case 3: texel[channel] -= (texel[channel] - avg) * t; break;
            default: texel[channel] -= (texel[channel] - avg) * h; break;
        }
    }
}
} // namespace

// ---------------------------------------------------------------- geometry

void TexelCoordToVect(int face, float u, float v, int size, float* dir, int fixupType)
{
    // A face of no texel has none to point through: take it as one texel.
    size = std::max(size, 1);
    const float S = (float)size;
    float s, t;
    // Puts the first and last texel exactly on -1 and 1, so border texels of adjoining faces get
    // the same directions. Four texels lie at -1, -0.33, 0.33 and 1. One texel would divide by S -
    // 1 = 0, hence the size test.
    if (fixupType == kCubemapFixupStretch && size >= 2)
    {
        s = 2.0f * u / (S - 1.0f) - 1.0f;
        t = 2.0f * v / (S - 1.0f) - 1.0f;
    }
    else
    {
        // The plain mapping through texel centres: four texels lie at -0.75, -0.25, 0.25 and 0.75.
        s = 2.0f * (u + 0.5f) / S - 1.0f;
        t = 2.0f * (v + 0.5f) / S - 1.0f;
    }
    float ws = s, wt = t;
    if (fixupType == kCubemapFixupWarp && size >= 2)
    {
        // Chosen so that the cubic term moves the border centre onto the face edge while hardly
        // shifting the middle. At s = 1 - 1/S it adds exactly 1/S: with a size of 4, a is 16/27,
        // and 0.75 + 16/27 * 0.421875 = 1.
        const float a = S * S / ((S - 1.0f) * (S - 1.0f) * (S - 1.0f));
        ws = s + a * s * s * s;
        wt = t + a * t * t * t;
    }
    FaceDirection(face, ws, wt, dir);
    // Receives the unwarped s and t, and adjusts dir in place after FaceDirection has filled it.
    if (fixupType == kCubemapFixupBent && size >= 2)
        BendBorderDirection(face, u, v, s, t, size, dir);
}

void VectToTexelCoord(const float* dir, int size, int* face, int* u, int* v)
{
    // The component of largest magnitude picks the face and its sign picks the side. Ties go to X
    // before Y before Z, so (1, 1, 1) lands on face 0.
    const float ax = fabsf(dir[0]), ay = fabsf(dir[1]), az = fabsf(dir[2]);
    int f;
    float major;
    if (ax >= ay && ax >= az)
        f = dir[0] >= 0.0f ? 0 : 1, major = ax;
    else if (ay >= ax && ay >= az)
        f = dir[1] >= 0.0f ? 2 : 3, major = ay;
    else
        f = dir[2] >= 0.0f ? 4 : 5, major = az;
    // Scales the vector onto the face plane, which brings s and t into -1 to 1. The input need not
    // be a unit vector. A zero vector divides into NaN, which TexelIndex turns into texel (0, 0)
    // of face 0.
    const float x = dir[0] / major, y = dir[1] / major, z = dir[2] / major;
    const float* axisU = sgFace2DMapping[f][0];
    const float* axisV = sgFace2DMapping[f][1];
    const float s = x * axisU[0] + y * axisU[1] + z * axisU[2];
    const float t = x * axisV[0] + y * axisV[1] + z * axisV[2];
    // The range -1 to 1 is stretched over 0 to size - 1 and rounded down: with a size of 4, s =
    // 0.5 gives 2.25 and so texel 2.
    const float S = (float)size;
    *face = f;
    *u = TexelIndex((s + 1.0f) * (S - 1.0f) / 2.0f, size);
    *v = TexelIndex((t + 1.0f) * (S - 1.0f) / 2.0f, size);
}

// Returns a pointer into the surface itself, not a copy, or null when the cube has no texel there.
// Callers have to test for null.
float* GetCubeMapTexelPtr(const float* dir, CImageSurface* cube)
{
    const int size = cube[0].m_Width;
    if (size < 1)
        return nullptr;
    int face, u, v;
    VectToTexelCoord(dir, size, &face, &u, &v);
    const CImageSurface& surface = cube[face];
    // The texel was computed from the size of face 0, so the chosen face is checked on its own in
    // case it is smaller.
    if (surface.m_ImgData == nullptr || u >= surface.m_Width || v >= surface.m_Height)
        return nullptr;
    return surface.GetSurfaceTexelPtr(u, v);
}

// The face index is ignored, since the six faces are alike by symmetry.
float TexelCoordSolidAngle(int, float u, float v, int size)
{
    size = std::max(size, 1);
    const float S = (float)size;
    const float x = 2.0f * (u + 0.5f) / S - 1.0f;
    const float y = 2.0f * (v + 0.5f) / S - 1.0f;
    // Half the width of a texel, as a face spans 2 units in s and t. A face of one texel has x = y
    // = 0 and e = 1, and its four corner terms of pi / 6 add up to 4 pi / 6, a sixth of the
    // sphere.
    const float e = 1.0f / S;
    // The solid angle of the face's part from its centre to (a, b): the sum
    // over the texel's four corners telescopes to 4 pi / 6 over a face.
    auto area = [](float a, float b) { return atan2f(a * b, sqrtf(a * a + b * b + 1.0f)); };
    return area(x - e, y - e) - area(x - e, y + e) - area(x + e, y - e) + area(x + e, y + e);
}

// Interpolates along the arc between two unit vectors. t is not limited to 0 to 1;
// BendBorderDirection passes more than 1 to go beyond b.
void slerp(float* result, const float* a, const float* b, float t)
{
    const float cosine = ClampedCosine(a, b);
    // Collected in a local array first, so result may be the same array as a or b.
    float out[3];
    // Equal and opposite vectors both have a sine of 0, which the general case divides by. Equal
    // ones return a. Opposite ones define no single arc and give the zero vector, which is not of
    // unit length.
    if (cosine == 1.0f)
    {
        out[0] = a[0], out[1] = a[1], out[2] = a[2];
    }
    else if (cosine == -1.0f)
    {
        out[0] = out[1] = out[2] = 0.0f;
    }
    else
    {
        const float phi = acosf(cosine);
        const float sinPhi = sinf(phi);
        const float wa = sinf((float)((1.0 - (double)t) * phi)) / sinPhi;
        const float wb = sinf(t * phi) / sinPhi;
        for (int i = 0; i < 3; ++i)
            out[i] = a[i] * wa + b[i] * wb;
    }
    result[0] = out[0], result[1] = out[1], result[2] = out[2];
}

// ---------------------------------------------------------------- look-up tables

void BuildNormalizerSolidAngleCubemap(int size, CImageSurface* cube, int fixupType)
{
    // A negative size would become a huge allocation in Init, so it is treated as no texels.
    size = std::max(size, 0);
    for (int face = 0; face < 6; ++face)
    {
        cube[face].Init(size, size, 4);
        for (int v = 0; v < size; ++v)
            for (int u = 0; u < size; ++u)
            {
                float* texel = cube[face].GetSurfaceTexelPtr(u, v);
                // Fills the first three floats of the texel with the unit direction; the fourth is
                // kept for the solid angle.
                TexelCoordToVect(face, (float)u, (float)v, size, texel, fixupType);
                texel[3] = TexelCoordSolidAngle(face, (float)u, (float)v, size);
            }
    }
}

// Tabulates a weight against the cosine of the angle from the centre, from 0 at the first entry to
// 1 at the last. Filter types without a table leave it untouched, and ProcessFilterExtents
// computes their weights directly.
void BuildAngleWeightLUT(float* table, int count, int filterType, float angleDegrees, float specularPower)
{
    if (table == nullptr || count < 1)
        return;
    if (filterType != kCubemapFilterCone && filterType != kCubemapFilterAngularGaussian &&
        filterType != kCubemapFilterCosinePowerTable)
        return;
    // Every one of these filters weighs the centre direction (x = 1) by 1.
    if (count == 1)
    {
        // The cosine below is i / (count - 1), which a single entry would turn into 0 / 0.
        LogClamp("BuildAngleWeightLUT: a table of one entry holds only the weight of the centre direction (1).");
        table[0] = 1.0f;
        return;
    }
    const double theta = angleDegrees * 3.14159265358979323846 / 180.0;
    // The negated test catches a NaN angle as well. Such an angle would make the cone divide by
    // zero and give the Gaussian an infinite k. The cosine power does not use the angle and is let
    // through.
    if (filterType != kCubemapFilterCosinePowerTable && !(theta > 0.0))
    {
        // The cone and the Gaussian of no width weigh the centre alone.
        LogClamp(Format("BuildAngleWeightLUT: a filter angle of %g degrees is not above 0; only the centre direction "
                        "is weighed.",
                        angleDegrees));
        for (int i = 0; i < count; ++i)
            table[i] = i == count - 1 ? 1.0f : 0.0f;
        return;
    }
    // Three standard deviations reach the filter angle, so the Gaussian has fallen to exp(-4.5),
    // about 0.011, at theta.
    const double sigma = theta / 3.0;
    const double k = 1.0 / (2.0 * sigma * sigma);
    for (int i = 0; i < count; ++i)
    {
        const float x = (float)i / (float)(count - 1);
        switch (filterType)
        {
            // Falls in a straight line with the angle: 1 at the centre, 0.5 at half of theta, and
            // 0 from theta on.
            case kCubemapFilterCone: table[i] = (float)std::max(0.0, (theta - acos(x)) / theta); break;
            case kCubemapFilterAngularGaussian:
            {
                const double angle = acos(x);
                table[i] = (float)exp(-angle * angle * k);
                break;
            }
            default: table[i] = powf(x, specularPower); break;
        }
    }
}

void PrecomputeFilterLookupTables(PrecomputeContext* context, unsigned int filterType, int srcSize,
                                  float baseFilterAngle, int fixupType, float specularPower)
{
    // The angle spanned by one texel next to the face centre's axis, used as the narrowest filter.
    // A size of 64 gives about 0.9 degrees.
    const float texelAngle = atan2f(1.0f, (float)srcSize) * kRadiansToDegrees;
    // Half the full cone angle, held between one texel and 90 degrees. FilterCubeSurfaces derives
    // its cut-off in the same way, so both have to change together or the table would no longer
    // end where the filter does.
    const float tableAngle = std::min(90.0f, std::max(texelAngle, baseFilterAngle * 0.5f));
    BuildAngleWeightLUT(context->m_FilterLUT, context->m_NumFilterLUTEntries, (int)filterType, tableAngle,
                        specularPower);
    // Has to use the size of the source that will be convolved; CheckConvolutionInputs refuses a
    // context built for another size.
    BuildNormalizerSolidAngleCubemap(srcSize, context->m_NormCubeMap, fixupType);
}

// ---------------------------------------------------------------- convolution

void ClearFilterExtents(CBBoxInt32* extents)
{
    // Has to run before each DetermineFilterExtents, which only grows the boxes and would
    // otherwise keep those of the previous texel.
    for (int face = 0; face < 6; ++face)
        extents[face].Clear();
}

// Finds a box on each face that holds the texels a filter around centre may touch. The boxes may
// include too much, because ProcessFilterExtents tests the angle of each texel again.
void DetermineFilterExtents(const float* centre, int srcSize, int extent, CBBoxInt32* extents)
{
    if (srcSize < 1)
        return;
    const int last = srcSize - 1;
    // From twice the face on every box covers its whole face already; the
    // limit keeps the sums below from overflowing.
    const int reach = (int)std::min<int64_t>(std::max<int64_t>(extent, -2 * (int64_t)srcSize), 2 * (int64_t)srcSize);

    int face, u, v;
    VectToTexelCoord(centre, srcSize, &face, &u, &v);
    CBBoxInt32& box = extents[face];
    // Two opposite corners span the square of reach texels around the centre; the clamps then cut
    // it to the face. What is cut off is carried to the neighbours below.
    box.Augment(u - reach, v - reach, 0);
    box.Augment(u + reach, v + reach, 0);
    box.ClampMin(0, 0, 0);
    box.ClampMax(last, last, 0);

    // How far the extent reaches past each edge (left, right, top, bottom),
    // and the run of the face box along it.
    const int overlap[4] = {reach - u, u + reach - last, reach - v, v + reach - last};
    // Edges 0 and 1 run along v and edges 2 and 3 along u, so each takes the bounds of that axis.
    // As an example of the overlap, u = 1 with a reach of 3 passes the left edge by 2 texels.
    const int runMin[4] = {box.m_minCoord[1], box.m_minCoord[1], box.m_minCoord[0], box.m_minCoord[0]};
    const int runMax[4] = {box.m_maxCoord[1], box.m_maxCoord[1], box.m_maxCoord[0], box.m_maxCoord[0]};
    for (int edge = 0; edge < 4; ++edge)
    {
        const int o = overlap[edge];
        if (o <= 0)
            continue;
        const int neighbour = sg_CubeNgh[face][edge][0];
        const int neighbourEdge = sg_CubeNgh[face][edge][1];
        // The run along the shared edge, in the neighbour's coordinates once flipped. The top edge
        // (2) of face 0 meets the right edge (1) of face 2, and 2 + 1 = 3, so on 8 texels a run of
        // 1 to 3 becomes 6 to 4. The swapped order does no harm, since Augment takes minimum and
        // maximum separately.
        int r0 = runMin[edge], r1 = runMax[edge];
        // Edges that meet running against each other.
        if (edge == neighbourEdge || edge + neighbourEdge == 3)
            r0 = last - r0, r1 = last - r1;
        CBBoxInt32& strip = extents[neighbour];
        // Marks a strip along the touching edge that goes o texels deep into the neighbour, as
        // long as the run.
        switch (neighbourEdge)
        {
            case 0: strip.Augment(0, r0, 0), strip.Augment(o, r1, 0); break;
            case 1: strip.Augment(last - o, r0, 0), strip.Augment(last, r1, 0); break;
            case 2: strip.Augment(r0, 0, 0), strip.Augment(r1, o, 0); break;
            default: strip.Augment(r0, last - o, 0), strip.Augment(r1, last, 0); break;
        }
        // The depth may exceed the face when the reach is large, so the strip is cut back to it.
        strip.ClampMin(0, 0, 0);
        strip.ClampMax(last, last, 0);
    }

    // Opposite faces share no edge and so are missing from sg_CubeNgh. One is reached after
    // crossing a whole neighbour, which is an overlap beyond srcSize, and is then taken in full.
    static const int kOppositeFace[6] = {1, 0, 3, 2, 5, 4};
    for (int edge = 0; edge < 4; ++edge)
        if (overlap[edge] > srcSize)
        {
            CBBoxInt32& opposite = extents[kOppositeFace[face]];
            opposite.Augment(0, 0, 0);
            opposite.Augment(last, last, 0);
        }
}

// Computes one destination texel as the weighted mean of the source texels inside the boxes and
// within the angle limit. dstTexel needs room for as many channels as the source has.
void ProcessFilterExtents(const float* centre, float dotProdThresh, CBBoxInt32* extents, CImageSurface* normCubeMap,
                          CImageSurface* srcCubeMap, float* dstTexel, int filterType, bool useSolidAngleWeighting,
                          float specularPower, PrecomputeContext& context)
{
    const int channels = std::max(srcCubeMap[0].m_NumChannels, 0);
    // Summed in double, because a wide filter adds many small weights and float would lose them.
    // Up to 16 channels stay on the stack, which spares an allocation for each destination texel.
    double localSums[16];
    std::vector<double> largeSums;
    double* sums = localSums;
    if (channels > 16)
    {
        largeSums.resize(channels);
        sums = largeSums.data();
    }
    // The local array starts with undefined contents, so it has to be cleared here.
    std::fill(sums, sums + channels, 0.0);
    double total = 0.0;
    const float* table = context.m_FilterLUT;
    const bool tabulated = table != nullptr && (filterType == kCubemapFilterCone ||
                                                filterType == kCubemapFilterAngularGaussian ||
                                                filterType == kCubemapFilterCosinePowerTable);

    for (int face = 0; face < 6; ++face)
    {
        const CBBoxInt32& box = extents[face];
        if (box.Empty())
            continue;
        const CImageSurface& norm = normCubeMap[face];
        const CImageSurface& src = srcCubeMap[face];
        if (norm.m_ImgData == nullptr || src.m_ImgData == nullptr)
            continue;
        // Only texels that both the normaliser and the source hold.
        const int uEnd = std::min(box.m_maxCoord[0], std::min(norm.m_Width, src.m_Width) - 1);
        const int vEnd = std::min(box.m_maxCoord[1], std::min(norm.m_Height, src.m_Height) - 1);
        for (int v = std::max(box.m_minCoord[1], 0); v <= vEnd; ++v)
            for (int u = std::max(box.m_minCoord[0], 0); u <= uEnd; ++u)
            {
                const float* n = norm.GetSurfaceTexelPtr(u, v);
                const float d = Dot3(n, centre);
                // The threshold is a cosine, so larger means closer to the centre. A NaN dot
                // product fails the negated test and is skipped too.
                if (!(d >= dotProdThresh))
                    continue;
                float weight;
                // This filter multiplies by the solid angle n[3] whatever useSolidAngleWeighting
                // says; the other filters follow the flag.
                if (filterType == kCubemapFilterCosinePower)
                {
                    // A negative base with a fractional exponent makes powf return NaN, which
                    // would spoil the whole sum.
                    if (d <= 0.0f)
                        continue;
                    weight = powf(d, specularPower) * n[3];
                }
                else
                {
                    // Filter types that are neither tabulated nor a cosine keep this weight, so
                    // every texel inside the cone counts evenly or by its solid angle.
                    weight = useSolidAngleWeighting ? n[3] : 1.0f;
                    if (tabulated)
                        weight *= table[LUTIndex(d)];
                    else if (filterType == kCubemapFilterCosine)
                    {
                        if (d <= 0.0f)
                            continue;
                        weight *= d;
                    }
                }
                const float* texel = src.GetSurfaceTexelPtr(u, v);
                for (int c = 0; c < channels; ++c)
                    sums[c] += (double)weight * texel[c];
                total += weight;
            }
    }

    // No texel passed, or every weight was 0, as can happen with a narrow filter between texel
    // centres. Taking the nearest source texel avoids dividing by zero.
    if (total == 0.0)
    {
        const float* nearest = GetCubeMapTexelPtr(centre, srcCubeMap);
        for (int c = 0; c < channels; ++c)
            dstTexel[c] = nearest != nullptr ? nearest[c] : 0.0f;
        return;
    }
    // Dividing by the total keeps brightness: a source of one constant value gives that value
    // back, whatever the filter.
    for (int c = 0; c < channels; ++c)
        dstTexel[c] = (float)(sums[c] / total);
}

void FilterRows(CImageSurface* srcCubeMap, CImageSurface* dstFace, int face, int startRow, int endRow,
                int filterExtent, float dotProdThresh, int filterType, bool useSolidAngleWeighting,
                float specularPower, int fixupType, PrecomputeContext& context)
{
    if (face < 0 || face > 5)
        return;
    // Only the one destination face is checked, as dstFace need not be part of an array of six.
    if (!CheckConvolutionInputs("FilterRows", srcCubeMap, dstFace, 1, context))
        return;
    // Rows outside the face are dropped, so an empty or reversed range does nothing.
    startRow = std::max(startRow, 0);
    endRow = std::min(endRow, dstFace->m_Height);
    const int width = dstFace->m_Width;
    const int srcSize = srcCubeMap[0].m_Width;
    CBBoxInt32 extents[6];
    for (int row = startRow; row < endRow; ++row)
        for (int u = 0; u < width; ++u)
        {
            float centre[3];
            // The direction uses the destination's size but the same fixupType as the normaliser
            // cube should have, so that both place border texels alike.
            TexelCoordToVect(face, (float)u, (float)row, width, centre, fixupType);
            // The order of these three calls matters: reset the boxes, grow them around this
            // centre, then sum over them.
            ClearFilterExtents(extents);
            DetermineFilterExtents(centre, srcSize, filterExtent, extents);
            ProcessFilterExtents(centre, dotProdThresh, extents, context.m_NormCubeMap, srcCubeMap,
                                 dstFace->GetSurfaceTexelPtr(u, row), filterType, useSolidAngleWeighting,
                                 specularPower, context);
        }
}

// Runs one record, on a worker or other thread. The record and the data it points to have to stay
// alive until the fence completes.
void CubemapConvolutionJob(CubemapConvolutionJobData* records, unsigned int index)
{
    const CubemapConvolutionJobData& record = records[index];
    const CubemapConvolutionData& data = *record.data;
    FilterRows(data.srcCubeMap, &data.dstCubeMap[record.face], record.face, record.startRow, record.endRow,
               data.filterExtent, data.dotProdThresh, data.filterType, data.useSolidAngleWeighting,
               data.specularPower, data.fixupType, data.context);
}

// Divides a face into consecutive row ranges and returns how many records were filled, at most
// kMaxCubemapConvolutionJobs and never more than there are rows.
int SplitCubemapConvolutionRows(int height, int face, const CubemapConvolutionData* data,
                                CubemapConvolutionJobData* records)
{
    // A height of 0 still gives one job, which avoids dividing by zero; FilterRows then cuts its
    // range to nothing.
    const int rows = std::max(height, 1);
    const int jobs = std::min(kMaxCubemapConvolutionJobs, rows);
    const int rowsPerJob = rows / jobs;
    int start = 0;
    for (int job = 0; job < jobs; ++job)
    {
        // The first job takes the remainder. If 4 jobs share 10 rows, each has 2 and the first 10
        // - 3 * 2 = 4, so the ranges cover 0 to 10 without gap or overlap.
        const int count = job == 0 ? rows - (jobs - 1) * rowsPerJob : rowsPerJob;
        records[job] = CubemapConvolutionJobData{face, start, start + count, data};
        start += count;
    }
    return jobs;
}

void FilterCubeSurfaces(CImageSurface* srcCubeMap, CImageSurface* dstCubeMap, float filterConeAngle, int filterType,
                        bool useSolidAngleWeighting, float specularPower, int fixupType, int maxFilterExtent,
                        float filterExtentScale, PrecomputeContext& context, const ProgressContext& progress)
{
    if (!CheckConvolutionInputs("FilterCubeSurfaces", srcCubeMap, dstCubeMap, 6, context))
        return;
    const int srcSize = srcCubeMap[0].m_Height;
    const float texelAngle = atan2f(1.0f, (float)srcSize) * kRadiansToDegrees;
    // The cone angle is the full width, so half of it is the largest angle from the centre. At
    // least one texel is kept so that small cones still find something, and at most 90 degrees.
    const float filterAngle = std::min(90.0f, std::max(texelAngle, filterConeAngle * 0.5f));

    // A scale of 0 or less would make the division below infinite or negative; the negated test
    // also catches NaN.
    if (!(filterExtentScale > 0.0f))
    {
        LogClamp(Format("FilterCubeSurfaces: a filter extent scale of %g is not above 0; using 1.",
                        filterExtentScale));
        filterExtentScale = 1.0f;
    }
    // Turns the angle into a reach in texels, rounded up. With 64 texels and 15 degrees, 15 /
    // 0.895 gives 17; a scale of 2 lowers that to 9. A larger scale thus trades coverage for
    // speed.
    float reach = ceilf(filterAngle / (texelAngle * filterExtentScale));
    // From twice the face on the extent reaches every texel of the cube; the
    // limit keeps a tiny scale from overflowing the integer extent.
    if (!(reach <= 2.0f * (float)srcSize))
        reach = 2.0f * (float)srcSize;
    int filterExtent = (int)reach;
    // A limit below 1 means none is set.
    if (maxFilterExtent >= 1)
        filterExtent = std::min(filterExtent, maxFilterExtent);
    filterExtent = std::max(filterExtent, 1);
    // Comparing cosines spares an acos for each source texel. At 90 degrees the threshold is about
    // 0 and keeps half of the sphere.
    const float dotProdThresh = cosf(filterAngle * kDegreesToRadians);

    CubemapConvolutionData data = {srcCubeMap,  dstCubeMap, filterExtent, dotProdThresh, filterType,
                                   useSolidAngleWeighting, specularPower, fixupType, context};
    // Reused for each face and held on this stack frame together with data, so the fence has to
    // complete before the next round and before returning.
    CubemapConvolutionJobData records[kMaxCubemapConvolutionJobs];
    for (int face = 0; face < 6; ++face)
    {
        // The rows of one face are disjoint, and the source, the shared data
        // and the context stay unchanged until the fence is complete.
        const int jobs = SplitCubemapConvolutionRows(dstCubeMap[face].m_Height, face, &data, records);
        JobFence fence;
        ScheduleJobForEachInternal(fence, CubemapConvolutionJobEntry, records, jobs, nullptr, kJobPriorityHigh);
        CompleteFenceInternal(fence);
        // Called on the calling thread once a face is complete. For a range of 0.25 to 0.5, the
        // third face reports 0.25 + 0.25 * 3 / 6 = 0.375.
        if (progress.callback != nullptr)
        {
            const float done = (progress.rangeEnd - progress.rangeStart) * (float)(face + 1) / 6.0f;
            progress.callback(progress.rangeStart + done, progress.userData);
        }
    }
}

// Works in place on the given faces. A type or width of 0 turns it off.
void FixupCubeEdges(CImageSurface* cube, int fixupType, int fixupWidth)
{
    if (fixupType == 0 || fixupWidth == 0)
        return;
    const std::string problem = CubeProblem(cube);
    if (!problem.empty())
    {
        LogRefusal(Format("FixupCubeEdges refused the cube map: its %s.", problem.c_str()));
        return;
    }
    const int size = cube[0].m_Width;
    const int channels = cube[0].m_NumChannels;
    // With one texel a face has no separate corners or edges: every texel touches its neighbours
    // on all sides, so all six take a common mean. This happens for any type other than 0.
    if (size == 1)
    {
        for (int c = 0; c < channels; ++c)
        {
            float sum = 0.0f;
            for (int face = 0; face < 6; ++face)
                sum += cube[face].m_ImgData[c];
            const float mean = sum / 6.0f;
            for (int face = 0; face < 6; ++face)
                cube[face].m_ImgData[c] = mean;
        }
        return;
    }
    if (fixupType < 1 || fixupType > 4)
        return;

    FixupCorners(cube, size, channels);
    // Capped at half the face so that strips coming from opposite edges do not run into each
    // other. A width of 1 evens out the edge texels alone.
    const int m = std::min(fixupWidth, size / 2);
    for (int e = 0; e < 12; ++e)
    {
        const int faceA = sg_CubeEdgeList[e][0], edgeA = sg_CubeEdgeList[e][1];
        const int faceB = sg_CubeNgh[faceA][edgeA][0], edgeB = sg_CubeNgh[faceA][edgeA][1];
        // The same rule as in DetermineFilterExtents: on such edges k counts the other way on the
        // second face, so the partner of k is size - 1 - k.
        const bool reversed = edgeA == edgeB || edgeA + edgeB == 3;
        // Both ends are corner texels, already shared by three faces; averaging them over two
        // would open the seam to the third. Faces of 2 texels have nothing left to do here.
        for (int k = 1; k <= size - 2; ++k)
        {
            int ua, va, dua, dva, ub, vb, dub, dvb;
            EdgeTexel(edgeA, k, size, ua, va, dua, dva);
            EdgeTexel(edgeB, reversed ? size - 1 - k : k, size, ub, vb, dub, dvb);
            float* a = cube[faceA].GetSurfaceTexelPtr(ua, va);
            float* b = cube[faceB].GetSurfaceTexelPtr(ub, vb);
            for (int c = 0; c < channels; ++c)
            {
                const float avg = (a[c] + b[c]) * 0.5f;
                // Taken before the texels are overwritten, since the pull inward needs the
                // original offsets. For a = 4 and b = 2 the mean is 3 and the offsets are 1 and
                // -1. With type 1 and m = 2, the next texel on side a falls by 0.5 and the one on
                // side b rises by 0.5.
                const float da = a[c] - avg, db = b[c] - avg;
                a[c] = avg;
                b[c] = avg;
                if (m > 1)
                {
                    PullInward(cube[faceA], ua, va, dua, dva, m, c, fixupType, da, avg);
                    PullInward(cube[faceB], ub, vb, dub, dvb, m, c, fixupType, db, avg);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- mip chain

namespace
{
/// Why the options or the exponent cannot filter levels 1 to mipCount - 1, or empty.
std::string MipChainOptionsProblem(int mipCount, const CubemapgenOptions& options, float specularExponent)
{
    // Level 0 is copied and not filtered, so its filter value is not looked at.
    for (int level = 1; level < mipCount; ++level)
    {
        const float value = options.filterValue[level];
        if (options.filterType == kCubemapFilterCosinePower)
        {
            if (!(value >= 0.0f))
                return Format("the cosine power of level %d is %g; it must not lie below 0", level, value);
        }
        else if (!(value > 0.0f && value <= 180.0f))
            return Format("the filter angle of level %d is %g degrees; it must lie above 0 and at most 180", level,
                          value);
    }
    // The exponent is used as 1 / specularExponent to turn an angle into a power. The cosine power
    // filter takes its power straight from the options and does not need it.
    if (mipCount > 1 && options.filterType != kCubemapFilterCosinePower && !(specularExponent > 0.0f))
        return Format("the exponent is %g; it must lie above 0", specularExponent);
    return std::string();
}
} // namespace

// Both chains hold six faces for each level, with face f of level n at index 6 * n + f. Everything
// is checked before the first write, so a refusal leaves the destination as it was.
void FilterCubeMapMipChain(CImageSurface* srcCubeMap, CImageSurface* dstCubeMap, int mipCount,
                           const CubemapgenOptions& options, float specularExponent)
{
    if (mipCount < 1)
        return;
    // Has to come before anything reads filterValue, whose entries are indexed by level.
    if (mipCount > kCubemapgenMaxMipLevels)
    {
        LogRefusal(Format("FilterCubeMapMipChain refused %d mip levels: the options hold filter values for %d.",
                          mipCount, kCubemapgenMaxMipLevels));
        return;
    }
    // Every surface read or written: the source's levels 0 to mipCount - 2 and
    // the destination's levels, all of four channels (the level-0 copy
    // moves them as four-float pixels).
    for (int side = 0; side < 2; ++side)
    {
        // The last source level is never an input, so it is not checked. A chain of one level
        // still reads source level 0 for the copy.
        const int levels = side == 0 ? std::max(mipCount - 1, 1) : mipCount;
        CImageSurface* chain = side == 0 ? srcCubeMap : dstCubeMap;
        for (int level = 0; level < levels; ++level)
        {
            std::string problem = CubeProblem(chain + 6 * level);
            if (problem.empty() && chain[6 * level].m_NumChannels != 4)
                problem = Format("faces have %d channels where 4 are needed", chain[6 * level].m_NumChannels);
            if (!problem.empty())
            {
                LogRefusal(Format("FilterCubeMapMipChain refused the %s cube map of level %d: its %s.",
                                  side == 0 ? "source" : "destination", level, problem.c_str()));
                return;
            }
        }
    }
    const std::string problem = MipChainOptionsProblem(mipCount, options, specularExponent);
    if (!problem.empty())
    {
        LogRefusal(Format("FilterCubeMapMipChain refused the options: %s.", problem.c_str()));
        return;
    }

    // Shared by all levels and refilled for each, because the input size, the filter angle and the
    // fix-up type can change between them.
    PrecomputeContext context;
    for (int level = 0; level < mipCount; ++level)
    {
        // Gives each level an equal share of the progress: level 1 of 4 covers 0.25 to 0.5.
        const ProgressContext progress = {options.progressCallback, options.progressUserData,
                                          (float)level / (float)mipCount, (float)(level + 1) / (float)mipCount};
        CImageSurface* output = dstCubeMap + 6 * level;
        if (level == 0)
        {
            // Level 0 is passed on without filtering; the blit scales it if the two cubes differ
            // in size. A row takes 16 bytes a pixel, for four floats. The progress callback is not
            // called for this level.
            for (int face = 0; face < 6; ++face)
            {
                const CImageSurface& from = srcCubeMap[face];
                const CImageSurface& to = output[face];
                const ImageReference source(from.m_Width, from.m_Height, from.m_Width * 16, kTexFormatARGBFloat,
                                            from.m_ImgData);
                ImageReference destination(to.m_Width, to.m_Height, to.m_Width * 16, kTexFormatARGBFloat,
                                           to.m_ImgData);
                destination.BlitImage(source, ImageReference::kBlitBilinearScale);
            }
            continue;
        }

        const float value = options.filterValue[level];
        float specularPower, filterConeAngle;
        if (options.filterType == kCubemapFilterCosinePower)
        {
            // The power drives the filter here, so the cone is opened to 180 degrees, which is the
            // whole half sphere, and the power is capped.
            specularPower = std::min(value, 4096.0f);
            filterConeAngle = 180.0f;
        }
        else
        {
            // Maps the angle to a power that grows as the cone narrows. 180 degrees gives t = 1
            // and a power of 0; with an exponent of 1, 90 degrees gives t = 0.5 and 2 / 0.0625 - 2
            // = 30. The earlier check keeps t from being 0.
            const float t = powf(value / 180.0f, 1.0f / specularExponent);
            specularPower = 2.0f / (t * t * t * t) - 2.0f;
            filterConeAngle = value;
        }
        const int fixupType = level < options.firstFixupMip ? 0 : options.fixupType;

        // Reads the previous level of the source, not of the destination, so the blur of one level
        // does not add to that of the next.
        CImageSurface* input = srcCubeMap + 6 * (level - 1);
        const int inputSize = input[0].m_Width;
        const float texelAngle = atan2f(1.0f, (float)inputSize) * kRadiansToDegrees;
        // Has to equal the angle FilterCubeSurfaces works out for itself, so that the cone table
        // reaches 0 just at its cut-off.
        const float tableAngle = std::min(90.0f, std::max(texelAngle, filterConeAngle * 0.5f));
        BuildAngleWeightLUT(context.m_FilterLUT, context.m_NumFilterLUTEntries, options.filterType, tableAngle,
                            specularPower);
        BuildNormalizerSolidAngleCubemap(inputSize, context.m_NormCubeMap, fixupType);
        FilterCubeSurfaces(input, output, filterConeAngle, options.filterType, options.useSolidAngleWeighting,
                           specularPower, fixupType, options.maxFilterExtent, options.filterExtentScale, context,
                           progress);
        // Runs last, on the filtered texels. A fix-up type of 0, used before firstFixupMip, makes
        // it return at once.
        FixupCubeEdges(output, fixupType, options.fixupWidth);
    }
}

// ---------------------------------------------------------------- spherical harmonics

void EvalSHBasis(const float* dir, double* result)
{
    // Evaluates the real spherical harmonics of bands 0 to 4 into 25 values; band n starts at
    // index n * n. The direction has to be of unit length, since terms such as 3 z2 - 1 assume x2
    // + y2 + z2 = 1.
    const double x = dir[0], y = dir[1], z = dir[2];
    const double sqrtPi = 1.7724538509055159;
    const double k1 = 0.9772050238058398, k2 = 2.1850968611841584, k3 = 1.2615662610100802;
    const double k4 = 2.360174359706574, k5 = 5.781222885281108, k6 = 1.828183197857863;
    const double k7 = 1.4927053303604616, k8 = 10.013371767186818, k9 = 7.080523079119722;
    const double k10 = 3.7846987830302403, k11 = 2.676186174229157;
    const double x2 = x * x, y2 = y * y, z2 = z * z;

    // The constant term, about 0.282. Its square times 4 pi is 1, which is what lets a constant
    // colour survive projection and rebuilding.
    result[0] = 1.0 / (2.0 * sqrtPi);

    result[1] = -0.5 * k1 * y;
    result[2] = 0.5 * k1 * z;
    result[3] = -0.5 * k1 * x;

    result[4] = 0.5 * k2 * x * y;
    result[5] = -0.5 * k2 * y * z;
    result[6] = 0.25 * k3 * (3.0 * z2 - 1.0);
    result[7] = -0.5 * k2 * x * z;
    result[8] = 0.25 * k2 * (x2 - y2);

    result[9] = 0.25 * k4 * (y2 * y - 3.0 * x2 * y);
    result[10] = 0.5 * k5 * x * y * z;
    result[11] = -0.25 * k6 * y * (5.0 * z2 - 1.0);
    result[12] = 0.25 * k7 * z * (5.0 * z2 - 3.0);
    result[13] = -0.25 * k6 * x * (5.0 * z2 - 1.0);
    result[14] = 0.25 * k5 * z * (x2 - y2);
    result[15] = -0.25 * k4 * (x2 * x - 3.0 * x * y2);

    // Band 4, the last one. The signs of these functions do not affect SHFilterCubeMap, which
    // multiplies by the same basis when projecting and when rebuilding.
    result[16] = 0.25 * k8 * x * y * (x2 - y2);
    result[17] = -0.25 * k9 * z * (3.0 * x2 * y - y2 * y);
    result[18] = 0.25 * k10 * x * y * (7.0 * z2 - 1.0);
    result[19] = -0.25 * k11 * y * z * (7.0 * z2 - 3.0);
    result[20] = 3.0 * (35.0 * z2 * z2 - 30.0 * z2 + 3.0) / (16.0 * sqrtPi);
    result[21] = -0.25 * k11 * x * z * (7.0 * z2 - 3.0);
    result[22] = 0.125 * k10 * (x2 - y2) * (7.0 * z2 - 1.0);
    result[23] = -0.25 * k9 * z * (x2 * x - 3.0 * x * y2);
    result[24] = 0.0625 * k8 * (x2 * x2 - 6.0 * x2 * y2 + y2 * y2);
}

void SHFilterCubeMap(CImageSurface* srcCubeMap, CImageSurface* dstCubeMap, bool useSolidAngleWeighting,
                     int fixupType, PrecomputeContext& context)
{
    // A source of no texel is let through here: it carries no weight, which the projection refuses below.
    std::string problem = CubeProblem(srcCubeMap, true);
    if (problem.empty() && srcCubeMap[0].m_NumChannels < 3)
        problem = Format("faces have %d channels where at least 3 are needed", srcCubeMap[0].m_NumChannels);
    if (!problem.empty())
    {
        LogRefusal(Format("SHFilterCubeMap refused the source cube map: its %s.", problem.c_str()));
        return;
    }
    problem = CubeProblem(dstCubeMap);
    if (problem.empty() && dstCubeMap[0].m_NumChannels < 3)
        problem = Format("faces have %d channels where at least 3 are needed", dstCubeMap[0].m_NumChannels);
    if (!problem.empty())
    {
        LogRefusal(Format("SHFilterCubeMap refused the destination cube map: its %s.", problem.c_str()));
        return;
    }

    const int srcSize = srcCubeMap[0].m_Width;
    const int srcChannels = srcCubeMap[0].m_NumChannels;
    // One row for each of red, green, blue and alpha, zeroed because the loop below adds to it.
    double coefficients[4][25] = {};
    double totalWeight = 0.0;
    if (srcSize >= 1)
    {
        // Overwrites the normaliser cube of the caller's context, and a second build further down
        // leaves it at the destination's size. A convolution that uses the same context afterwards
        // has to rebuild it for its source.
        BuildNormalizerSolidAngleCubemap(srcSize, context.m_NormCubeMap, fixupType);
        for (int face = 0; face < 6; ++face)
            for (int v = 0; v < srcSize; ++v)
                for (int u = 0; u < srcSize; ++u)
                {
                    const float* n = context.m_NormCubeMap[face].GetSurfaceTexelPtr(u, v);
                    const float* texel = srcCubeMap[face].GetSurfaceTexelPtr(u, v);
                    const double weight = useSolidAngleWeighting ? n[3] : 1.0;
                    double basis[25];
                    EvalSHBasis(n, basis);
                    // A source of three channels counts as fully opaque, so the alpha rebuilt from
                    // it is about 1.
                    const double values[4] = {texel[0], texel[1], texel[2], srcChannels > 3 ? texel[3] : 1.0};
                    for (int k = 0; k < 25; ++k)
                        for (int c = 0; c < 4; ++c)
                            coefficients[c][k] += values[c] * basis[k] * weight;
                    totalWeight += weight;
                }
    }
    // Covers a source without texels and, through the negated test, a NaN weight. It protects the
    // division below.
    if (!(totalWeight > 0.0))
    {
        LogRefusal("SHFilterCubeMap refused the source cube map: its texels weigh 0 in total.");
        return;
    }
    // Scales the weights to add up to the full sphere, 4 pi, whether they are solid angles or 1
    // each. A cube of 8 texels a side with weights of 1 totals 384, giving a scale of about 0.033.
    const double scale = 12.566370614359172 / totalWeight;
    for (double(&channel)[25] : coefficients)
        for (double& coefficient : channel)
            coefficient *= scale;

    const int dstSize = dstCubeMap[0].m_Width;
    const int dstChannels = dstCubeMap[0].m_NumChannels;
    // The source has been read completely by now, so its directions can be replaced by those of
    // the destination.
    BuildNormalizerSolidAngleCubemap(dstSize, context.m_NormCubeMap, fixupType);
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < dstSize; ++v)
            for (int u = 0; u < dstSize; ++u)
            {
                double basis[25];
                EvalSHBasis(context.m_NormCubeMap[face].GetSurfaceTexelPtr(u, v), basis);
                float* texel = dstCubeMap[face].GetSurfaceTexelPtr(u, v);
                for (int c = 0; c < 4; ++c)
                {
                    float sum = 0.0f;
                    // Applies the cosine-lobe factor of the band while rebuilding. Band 3 has a
                    // factor of 0 and adds nothing.
                    for (int k = 0; k < 25; ++k)
                        sum += (float)(coefficients[c][k] * basis[k] * SHBandFactor[k]);
                    // Destinations of three channels have no room for alpha; channels beyond the
                    // fourth are left untouched.
                    if (c < 3 || dstChannels > 3)
                        texel[c] = sum;
                }
            }
}
