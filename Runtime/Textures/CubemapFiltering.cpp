#include "Runtime/Textures/CubemapFiltering.h"

#include <algorithm>

void CImageSurface::Init(int width, int height, int numChannels)
{
    Clear();
    m_Width = width;
    m_Height = height;
    m_NumChannels = numChannels;
    m_ImgData = new float[(size_t)width * height * numChannels];
    m_Owns = true;
}

void CImageSurface::Describe(int width, int height, int numChannels, float* data)
{
    Clear();
    m_Width = width;
    m_Height = height;
    m_NumChannels = numChannels;
    m_ImgData = data;
    m_Owns = false;
}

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

const float sgFace2DMapping[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}},
    {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

const uint8_t sg_CubeNgh[6][4][2] = {
    {{4, 1}, {5, 0}, {2, 1}, {3, 1}},
    {{5, 1}, {4, 0}, {2, 0}, {3, 0}},
    {{1, 2}, {0, 2}, {5, 2}, {4, 2}},
    {{1, 3}, {0, 3}, {4, 3}, {5, 3}},
    {{1, 1}, {0, 0}, {2, 3}, {3, 2}},
    {{0, 1}, {1, 0}, {2, 2}, {3, 3}},
};

const uint8_t sg_CubeEdgeList[12][2] = {
    {0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {4, 2}, {4, 3}, {5, 2}, {5, 3},
};

const uint8_t sg_CubeCornerList[6][4] = {
    {7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0},
};

namespace
{
/// The texel of an edge at position k along it, and the step one texel inward.
void EdgeTexel(int edge, int k, int size, int& u, int& v, int& du, int& dv)
{
    switch (edge)
    {
        case 0: u = 0, v = k, du = 1, dv = 0; break;
        case 1: u = size - 1, v = k, du = -1, dv = 0; break;
        case 2: u = k, v = 0, du = 0, dv = 1; break;
        default: u = k, v = size - 1, du = 0, dv = -1; break;
    }
}

void FixupCorners(CImageSurface* cube, int size, int channels)
{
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
    for (int j = 1; j < m; ++j)
    {
        float* texel = face.GetSurfaceTexelPtr(u + du * j, v + dv * j);
        const float t = (float)(m - j) / (float)m;
        const float h = t * t * (3.0f - 2.0f * t);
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

void FixupCubeEdges(CImageSurface* cube, int fixupType, int fixupWidth)
{
    if (fixupType == 0 || fixupWidth == 0)
        return;
    const int size = cube[0].m_Width;
    const int channels = cube[0].m_NumChannels;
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
    if (size < 1 || fixupType < 1 || fixupType > 4)
        return;

    FixupCorners(cube, size, channels);
    const int m = std::min(fixupWidth, size / 2);
    for (int e = 0; e < 12; ++e)
    {
        const int faceA = sg_CubeEdgeList[e][0], edgeA = sg_CubeEdgeList[e][1];
        const int faceB = sg_CubeNgh[faceA][edgeA][0], edgeB = sg_CubeNgh[faceA][edgeA][1];
        const bool reversed = edgeA == edgeB || edgeA + edgeB == 3;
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
