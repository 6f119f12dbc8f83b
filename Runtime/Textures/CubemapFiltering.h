#pragma once

// A cube map held as six float surfaces indexed by face (+X, -X, +Y, -Y, +Z,
// -Z): the cube's geometry (face axes, neighbouring edges, the direction and
// solid angle of every texel), the edge fix-up that makes neighbouring faces
// agree along their shared edges and corners, an angular convolution that
// prefilters a cube map into a mip chain on the job system, and a projection
// onto spherical harmonics that gives an irradiance (cosine-convolved) cube.
//
// Arithmetic is in 32-bit floats except where a comment says double (the
// convolution's and the projection's sums). Entry points that get a cube they
// cannot work on (faces of different or non-square sizes, faces of no texel,
// too few channels, a normaliser cube of another size) log why and write
// nothing; no input makes them read past a face, divide by zero or write a
// non-finite texel from finite source texels.

#include <cstdint>

/// One face: width x height texels of channel-count interleaved floats, row
/// after row. It owns data it allocated with Init; Describe borrows memory.
class CImageSurface
{
public:
    CImageSurface() : m_Width(0), m_Height(0), m_NumChannels(0), m_ImgData(nullptr), m_Owns(false) {}
    ~CImageSurface() { Clear(); }
    CImageSurface(const CImageSurface&) = delete;
    CImageSurface& operator=(const CImageSurface&) = delete;

    /// Frees the old data and allocates width x height x channels floats (contents undefined).
    void Init(int width, int height, int numChannels);
    /// Views width x height x channels floats at data without owning them.
    void Describe(int width, int height, int numChannels, float* data);
    /// Sizes to 0 and frees owned data.
    void Clear();
    float* GetSurfaceTexelPtr(int u, int v) const
    {
        return m_ImgData + ((intptr_t)v * m_Width + u) * m_NumChannels;
    }

    int m_Width;
    int m_Height;
    int m_NumChannels;
    float* m_ImgData;

private:
    bool m_Owns;
};

/// An integer box over (u, v, w); the filter keeps w at 0. A cleared box is
/// empty: its minima lie above its maxima until it is augmented.
class CBBoxInt32
{
public:
    CBBoxInt32() { Clear(); }

    /// Every minimum to 2147483647, every maximum to -2147483648.
    void Clear();
    /// True when any minimum exceeds its maximum.
    bool Empty() const;
    /// Grows the box to hold the point.
    void Augment(int32_t u, int32_t v, int32_t w);
    /// Raises the minima to at least the point.
    void ClampMin(int32_t u, int32_t v, int32_t w);
    /// Lowers the maxima to at most the point.
    void ClampMax(int32_t u, int32_t v, int32_t w);

    int32_t m_minCoord[3];
    int32_t m_maxCoord[3];
};

/// Filter types: the weight of a source texel whose direction has cosine d
/// with the centre, for d at or above the threshold. Any other value weighs
/// like the disc.
enum CubemapFilterType
{
    kCubemapFilterDisc = 0,
    kCubemapFilterCone = 1,
    kCubemapFilterCosine = 2,
    kCubemapFilterAngularGaussian = 3,
    kCubemapFilterCosinePower = 4,
    kCubemapFilterCosinePowerTable = 5
};

/// Fix-up types (0 to 7): 1-4 move texels near the edges in FixupCubeEdges;
/// 5-7 change only the texel directions of TexelCoordToVect.
enum CubemapFixupType
{
    kCubemapFixupNone = 0,
    kCubemapFixupPull = 1,
    kCubemapFixupPullHermite = 2,
    kCubemapFixupAverage = 3,
    kCubemapFixupAverageHermite = 4,
    kCubemapFixupBent = 5,
    kCubemapFixupWarp = 6,
    kCubemapFixupStretch = 7
};

/// Entries of the angle-weight table; entry trunc(d x 4095) weighs cosine d.
const int kCubemapFilterLUTEntries = 4096;
/// Row jobs per face at most.
const int kMaxCubemapConvolutionJobs = 64;
/// Filter values of the mip-chain options, one per level.
const int kCubemapgenMaxMipLevels = 17;

/// What the convolution looks up: the normaliser cube for the source size
/// (per texel its direction x, y, z and its solid angle) and the angle-weight
/// table. Rebuilt only between job groups.
struct PrecomputeContext
{
    PrecomputeContext();
    ~PrecomputeContext();
    PrecomputeContext(const PrecomputeContext&) = delete;
    PrecomputeContext& operator=(const PrecomputeContext&) = delete;

    CImageSurface m_NormCubeMap[6];
    float* m_FilterLUT;
    int m_NumFilterLUTEntries;
};

typedef void (*CubemapFilterProgressCallback)(float progress, void* userData);

/// Where a face convolution reports its progress: after face f it calls
/// callback(rangeStart + (rangeEnd - rangeStart) x (f + 1) / 6, userData).
struct ProgressContext
{
    CubemapFilterProgressCallback callback;
    void* userData;
    float rangeStart;
    float rangeEnd;
};

/// What the row jobs of one face share.
struct CubemapConvolutionData
{
    CImageSurface* srcCubeMap;
    CImageSurface* dstCubeMap;
    int filterExtent;
    float dotProdThresh;
    int filterType;
    bool useSolidAngleWeighting;
    float specularPower;
    int fixupType;
    PrecomputeContext& context;
};

/// One row job: rows startRow to endRow (exclusive) of a destination face.
struct CubemapConvolutionJobData
{
    int face;
    int startRow;
    int endRow;
    const CubemapConvolutionData* data;
};

/// The options of the mip-chain filter.
struct CubemapgenOptions
{
    int filterType;
    /// Per level: the base filter angle in degrees, or the cosine power for filter type 4.
    float filterValue[kCubemapgenMaxMipLevels];
    int fixupType;
    /// In texels.
    int fixupWidth;
    /// Levels below it are filtered with fix-up type 0.
    int firstFixupMip;
    /// In texels; below 1 the extent has no limit.
    int maxFilterExtent;
    float filterExtentScale;
    bool useSolidAngleWeighting;
    CubemapFilterProgressCallback progressCallback;
    void* progressUserData;
};

/// The U axis, V axis and outward normal of each face.
extern const float sgFace2DMapping[6][3][3];
/// For each face and edge (0 left, 1 right, 2 top, 3 bottom): the neighbouring face and its edge.
extern const uint8_t sg_CubeNgh[6][4][2];
/// The twelve edges as (face, edge).
extern const uint8_t sg_CubeEdgeList[12][2];
/// The corner number (0-7) of each face's texels (0, 0), (S-1, 0), (0, S-1), (S-1, S-1).
extern const uint8_t sg_CubeCornerList[6][4];
/// The cosine-lobe convolution factor of each of the 25 coefficients, divided by pi.
extern const double SHBandFactor[25];

// ---------------------------------------------------------------- geometry

/// The unit direction through texel (u, v) of a face of size texels, by fix-up type.
void TexelCoordToVect(int face, float u, float v, int size, float* dir, int fixupType);
/// The face and texel a direction falls on: the major axis picks the face and
/// u = floor((s + 1)(size - 1) / 2), likewise v.
void VectToTexelCoord(const float* dir, int size, int* face, int* u, int* v);
/// The texel a direction falls on in a cube of face 0's width; null for faces of no texel.
float* GetCubeMapTexelPtr(const float* dir, CImageSurface* cube);
/// The solid angle of texel (u, v) of a face of size texels (the same on every face).
float TexelCoordSolidAngle(int face, float u, float v, int size);
/// Spherical interpolation from unit vector a (t = 0) to b (t = 1); opposite vectors give 0.
void slerp(float* result, const float* a, const float* b, float t);

// ---------------------------------------------------------------- look-up tables

/// Re-initialises the six surfaces to size x size x 4: direction and solid angle per texel.
void BuildNormalizerSolidAngleCubemap(int size, CImageSurface* cube, int fixupType);
/// Fills count entries for filter types 1 (cone), 3 (angular Gaussian) and 5
/// (cosine power) at x = i / (count - 1); other types leave the table alone.
void BuildAngleWeightLUT(float* table, int count, int filterType, float angleDegrees, float specularPower);
/// The context's table for the filter and its normaliser cube for the source size.
void PrecomputeFilterLookupTables(PrecomputeContext* context, unsigned int filterType, int srcSize,
                                  float baseFilterAngle, int fixupType, float specularPower);

// ---------------------------------------------------------------- convolution

/// Clears the six boxes of a filter extent.
void ClearFilterExtents(CBBoxInt32* extents);
/// The source texels within extent texels of the centre's texel, on its face
/// and across its edges (the opposite face whole when an edge's overlap exceeds the face).
void DetermineFilterExtents(const float* centre, int srcSize, int extent, CBBoxInt32* extents);
/// Convolves the texels inside the boxes into one destination texel of the
/// source's channel count; with no weight at all it copies the source texel
/// the centre falls on.
void ProcessFilterExtents(const float* centre, float dotProdThresh, CBBoxInt32* extents, CImageSurface* normCubeMap,
                          CImageSurface* srcCubeMap, float* dstTexel, int filterType, bool useSolidAngleWeighting,
                          float specularPower, PrecomputeContext& context);
/// Convolves rows startRow to endRow (exclusive) of one destination face.
void FilterRows(CImageSurface* srcCubeMap, CImageSurface* dstFace, int face, int startRow, int endRow,
                int filterExtent, float dotProdThresh, int filterType, bool useSolidAngleWeighting,
                float specularPower, int fixupType, PrecomputeContext& context);
/// The job of one record: FilterRows for its face and rows.
void CubemapConvolutionJob(CubemapConvolutionJobData* records, unsigned int index);
/// Splits a destination face of height rows into min(64, height) row jobs,
/// the first taking the rows the even split leaves over; returns the count.
int SplitCubemapConvolutionRows(int height, int face, const CubemapConvolutionData* data,
                                CubemapConvolutionJobData* records);
/// Convolves the six faces into the destination, face after face, each in up
/// to 64 row jobs waited for before the next face; the context must hold the
/// table and the normaliser cube for the source.
void FilterCubeSurfaces(CImageSurface* srcCubeMap, CImageSurface* dstCubeMap, float filterConeAngle, int filterType,
                        bool useSolidAngleWeighting, float specularPower, int fixupType, int maxFilterExtent,
                        float filterExtentScale, PrecomputeContext& context, const ProgressContext& progress);

/// Fix-up types: 0 none, 1 pull, 2 smooth pull, 3 average, 4 smooth average,
/// 5-7 direction mappings (which leave faces of more than one texel alone here).
void FixupCubeEdges(CImageSurface* cube, int fixupType, int fixupWidth);

/// Source and destination hold mipCount x 6 four-channel surfaces, level after
/// level; level 0 is copied (scaled bilinearly), level i >= 1 is the source's
/// level i - 1 filtered. specularExponent shapes the power of a filter angle.
void FilterCubeMapMipChain(CImageSurface* srcCubeMap, CImageSurface* dstCubeMap, int mipCount,
                           const CubemapgenOptions& options, float specularExponent);

// ---------------------------------------------------------------- spherical harmonics

/// The 25 real spherical-harmonic basis values of bands 0 to 4 at a unit direction.
void EvalSHBasis(const float* dir, double* result);
/// Projects the source (at least 3 channels) onto bands 0 to 4 and writes the
/// irradiance of every destination texel (red, green, blue, and alpha when
/// the destination has more than three channels).
void SHFilterCubeMap(CImageSurface* srcCubeMap, CImageSurface* dstCubeMap, bool useSolidAngleWeighting,
                     int fixupType, PrecomputeContext& context);
