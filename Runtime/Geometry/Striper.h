#pragma once

#include <cstdint>
#include <vector>

class CustomArray;
namespace Orvel
{
class Adjacencies;
}

/// The triangles to stripify: three indices per face, 16-bit ones when
/// WFaces is set, else the 32-bit ones.
struct STRIPERCREATE
{
    uint32_t NbFaces;
    const uint32_t* DFaces;
    const uint16_t* WFaces;

    STRIPERCREATE() : NbFaces(0), DFaces(nullptr), WFaces(nullptr) {}
};

/// The strips: their count, one length per strip, and all strips' indices one
/// after the other. The pointers stay valid until the Striper is initialised
/// again or destroyed.
struct STRIPERRESULT
{
    uint32_t NbStrips;
    uint32_t* StripLengths;
    uint32_t* StripRuns;

    STRIPERRESULT() : NbStrips(0), StripLengths(nullptr), StripRuns(nullptr) {}
};

/// Working buffers shared by all strip attempts of one Compute.
struct BestStripCache
{
    std::vector<uint32_t> strips[3];
    std::vector<uint32_t> faces[3];
    std::vector<uint8_t> tags;
};

/// Turns an indexed triangle list into one triangle strip: strips are grown
/// greedily from the least connected faces and joined with degenerate triangles.
class Striper
{
public:
    Striper();
    ~Striper();

    Striper(const Striper&) = delete;
    Striper& operator=(const Striper&) = delete;

    void FreeUsedRam();
    /// Builds the adjacency database; false for a non-manifold mesh.
    bool Init(STRIPERCREATE& create);
    /// Computes the joined strip; false without a successful Init.
    bool Compute(STRIPERRESULT& result);
    /// Grows the best strip through face, appends it and returns its face count.
    uint32_t ComputeBestStrip(uint32_t face, BestStripCache& cache);
    /// Joins all strips into one.
    bool ConnectAllStrips(STRIPERRESULT& result);
    /// Walks one direction from face; returns the number of indices written.
    uint32_t TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* faces,
                        uint8_t* tags, bool flip);

private:
    Orvel::Adjacencies* mAdj;
    uint8_t* mTags;
    uint32_t mNbStrips;
    CustomArray* mStripLengths;
    CustomArray* mStripRuns;
    uint32_t mTotalLength;
    CustomArray* mSingleStrip;
};
