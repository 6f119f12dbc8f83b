#pragma once

// Cube map geometry and the edge fix-up that makes neighbouring faces agree
// along their shared edges and corners. A cube map is six float surfaces
// indexed by face (+X, -X, +Y, -Y, +Z, -Z).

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

/// The U axis, V axis and outward normal of each face.
extern const float sgFace2DMapping[6][3][3];
/// For each face and edge (0 left, 1 right, 2 top, 3 bottom): the neighbouring face and its edge.
extern const uint8_t sg_CubeNgh[6][4][2];
/// The twelve edges as (face, edge).
extern const uint8_t sg_CubeEdgeList[12][2];
/// The corner number (0-7) of each face's texels (0, 0), (S-1, 0), (0, S-1), (S-1, S-1).
extern const uint8_t sg_CubeCornerList[6][4];

/// Fix-up types: 0 none, 1 pull, 2 smooth pull, 3 average, 4 smooth average,
/// 5-7 direction mappings (which leave faces of more than one texel alone here).
void FixupCubeEdges(CImageSurface* cube, int fixupType, int fixupWidth);
