/*
 * Works out which triangle lies across each edge of the triangles in an index list. Init stores
 * the faces and three edge records per face, with the smaller reference first so that a shared
 * edge matches whatever the winding. CreateDatabase then sorts the records to bring equal edges
 * together, and UpdateLink writes each pair into both faces. The records are working data, dropped
 * once linking is through.
 */
#include "Runtime/Geometry/Adjacencies.h"

#include <cstddef>

#include "Runtime/Geometry/RadixSort.h"

namespace Orvel
{
// Edge 0 joins corners 0 and 1, edge 1 corners 0 and 2, edge 2 corners 1 and 2. These numbers also
// index ATri.
uint8_t AdjTriangle::FindEdge(uint32_t a, uint32_t b) const
{
    if ((VRef[0] == a && VRef[1] == b) || (VRef[0] == b && VRef[1] == a))
        return 0;
    if ((VRef[0] == a && VRef[2] == b) || (VRef[0] == b && VRef[2] == a))
        return 1;
    if ((VRef[1] == a && VRef[2] == b) || (VRef[1] == b && VRef[2] == a))
        return 2;
    return 0xFF;
}

// Same edge numbers as FindEdge, but only along the winding 0→1→2→0. For VRef (4, 7, 9), (9, 4)
// gives 1 and (4, 9) gives 0xFF; flip swaps those two answers.
uint8_t AdjTriangle::FindEdgeDirectional(uint32_t a, uint32_t b, bool flip) const
{
    if (flip)
    {
        const uint32_t t = a;
        a = b;
        b = t;
    }
    if (VRef[0] == a && VRef[1] == b)
        return 0;
    if (VRef[2] == a && VRef[0] == b)
        return 1;
    if (VRef[1] == a && VRef[2] == b)
        return 2;
    return 0xFF;
}

uint32_t AdjTriangle::OppositeVertex(uint32_t a, uint32_t b) const
{
    switch (FindEdge(a, b))
    {
        case 0: return VRef[2];
        case 1: return VRef[1];
        case 2: return VRef[0];
        default: return 0xFFFFFFFF;
    }
}

Adjacencies::Adjacencies() : mNbEdges(0), mCurrentNbFaces(0), mEdges(nullptr), mNbFaces(0), mFaces(nullptr) {}

// Delegating first makes the pointers null, which Init relies on when it deletes the old arrays.
Adjacencies::Adjacencies(const uint16_t* wordIndices, const uint32_t* dwordIndices, int faceCount)
    : Adjacencies()
{
    Init(wordIndices, dwordIndices, faceCount);
}

Adjacencies::~Adjacencies()
{
    delete[] mEdges;
    delete[] mFaces;
}

bool Adjacencies::Init(const uint16_t* wordIndices, const uint32_t* dwordIndices, int faceCount)
{
    delete[] mEdges;
    delete[] mFaces;
    mEdges = nullptr;
    mFaces = nullptr;
    mNbEdges = 0;
    mCurrentNbFaces = 0;
    mNbFaces = faceCount > 0 ? (uint32_t)faceCount : 0;
    if (mNbFaces > 0 && wordIndices == nullptr && dwordIndices == nullptr)
        return false;
    mFaces = new AdjTriangle[mNbFaces > 0 ? mNbFaces : 1];
    // Three edges of three values per face, widened to size_t before the multiplication so that it
    // does not wrap at 32 bits.
    mEdges = new uint32_t[(size_t)(mNbFaces > 0 ? mNbFaces : 1) * 9];
    if (mFaces == nullptr || mEdges == nullptr)
        return false;
    for (uint32_t f = 0; f < mNbFaces; ++f)
    {
        if (wordIndices != nullptr)
            AddTriangle(wordIndices[f * 3], wordIndices[f * 3 + 1], wordIndices[f * 3 + 2]);
        else
            AddTriangle(dwordIndices[f * 3], dwordIndices[f * 3 + 1], dwordIndices[f * 3 + 2]);
    }
    return CreateDatabase();
}

bool Adjacencies::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    AdjTriangle& face = mFaces[mCurrentNbFaces];
    face.VRef[0] = a;
    face.VRef[1] = b;
    face.VRef[2] = c;
    face.ATri[0] = face.ATri[1] = face.ATri[2] = 0xFFFFFFFF;
    AddEdge(a < b ? a : b, a < b ? b : a, mCurrentNbFaces);
    AddEdge(a < c ? a : c, a < c ? c : a, mCurrentNbFaces);
    AddEdge(b < c ? b : c, b < c ? c : b, mCurrentNbFaces);
    ++mCurrentNbFaces;
    return true;
}

bool Adjacencies::AddEdge(uint32_t ref0, uint32_t ref1, uint32_t face)
{
    uint32_t* edge = mEdges + (size_t)mNbEdges * 3;
    edge[0] = ref0;
    edge[1] = ref1;
    edge[2] = face;
    ++mNbEdges;
    return true;
}

bool Adjacencies::CreateDatabase()
{
    const uint32_t count = mNbEdges;
    if (count == 0)
    {
        delete[] mEdges;
        mEdges = nullptr;
        return true;
    }
    uint32_t* faceNumbers = new uint32_t[count];
    uint32_t* firstRefs = new uint32_t[count];
    uint32_t* secondRefs = new uint32_t[count];
    for (uint32_t i = 0; i < count; ++i)
    {
        firstRefs[i] = mEdges[i * 3];
        secondRefs[i] = mEdges[i * 3 + 1];
        faceNumbers[i] = mEdges[i * 3 + 2];
    }

    // Three stable sorts: by face, then first reference, then second reference.
    RadixSorter sorter;
    // The last sort is the strongest key, so records of one edge end up side by side with the
    // lower face number first.
    const uint32_t* sorted =
        sorter.Sort(faceNumbers, count, true).Sort(firstRefs, count, true).Sort(secondRefs, count, true).GetRanks();

    auto release = [&]() {
        delete[] faceNumbers;
        delete[] firstRefs;
        delete[] secondRefs;
    };

    uint32_t lastRef0 = firstRefs[sorted[0]];
    uint32_t lastRef1 = secondRefs[sorted[0]];
    uint32_t run[3];
    uint32_t runCount = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t id = sorted[i];
        const uint32_t face = faceNumbers[id];
        const uint32_t ref0 = firstRefs[id];
        const uint32_t ref1 = secondRefs[id];
        if (ref0 == lastRef0 && ref1 == lastRef1)
        {
            if (runCount == 2)
            {
                // A third face on one edge: not a manifold mesh.
                release();
                return false;
            }
            run[runCount++] = face;
        }
        else
        {
            // A run of one face is a border edge and keeps the 0xFFFFFFFF set by AddTriangle.
            if (runCount == 2 && !UpdateLink(run[0], run[1], lastRef0, lastRef1))
            {
                release();
                return false;
            }
            runCount = 0;
            run[runCount++] = face;
            lastRef0 = ref0;
            lastRef1 = ref1;
        }
    }
    bool result = true;
    // No different edge follows the last run, so it is linked here.
    if (runCount == 2)
        result = UpdateLink(run[0], run[1], lastRef0, lastRef1);
    release();
    delete[] mEdges;
    mEdges = nullptr;
    return result;
}

bool Adjacencies::UpdateLink(uint32_t firstFace, uint32_t secondFace, uint32_t ref0, uint32_t ref1)
{
    AdjTriangle& f0 = mFaces[firstFace];
    AdjTriangle& f1 = mFaces[secondFace];
    const uint8_t e0 = f0.FindEdge(ref0, ref1);
    const uint8_t e1 = f1.FindEdge(ref0, ref1);
    if (e0 == 0xFF || e1 == 0xFF)
        return false;
    // The neighbour's edge number goes in the top two bits, which leaves 30 for the face. Faces
    // (0, 1, 2) and (2, 1, 3) share edge 1–2: it is edge 2 of face 0 and edge 0 of face 1, so face
    // 0 stores 1 in ATri[2] and face 1 stores 0x80000000 in ATri[0]. Edge numbers stop at 2, so no
    // link looks like the empty 0xFFFFFFFF.
    f0.ATri[e0] = secondFace | ((uint32_t)e1 << 30);
    f1.ATri[e1] = firstFace | ((uint32_t)e0 << 30);
    return true;
}
}
