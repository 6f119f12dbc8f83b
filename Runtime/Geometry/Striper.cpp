/*
 * Greedily grows triangle strips over an adjacency database and joins them into one. Init must
 * succeed before Compute, which hands each face not yet taken to ComputeBestStrip, least connected
 * first. That method tries three directions with TrackStrip, keeps the longest and marks its faces
 * in mTags, so later strips cannot take them again. ConnectAllStrips then replaces the separate
 * strips in the result with the joined one.
 */
#include "Runtime/Geometry/Striper.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Geometry/Adjacencies.h"
#include "Runtime/Geometry/CustomArray.h"
#include "Runtime/Geometry/RadixSort.h"

namespace
{
const uint32_t kNoLink = 0xFFFFFFFF;
}

Striper::Striper()
    : mAdj(nullptr), mTags(nullptr), mNbStrips(0), mStripLengths(nullptr), mStripRuns(nullptr), mTotalLength(0),
      mSingleStrip(nullptr)
{
}

Striper::~Striper()
{
    FreeUsedRam();
}

void Striper::FreeUsedRam()
{
    delete mSingleStrip;
    mSingleStrip = nullptr;
    delete mStripRuns;
    mStripRuns = nullptr;
    delete mStripLengths;
    mStripLengths = nullptr;
    delete[] mTags;
    mTags = nullptr;
    delete mAdj;
    mAdj = nullptr;
}

bool Striper::Init(STRIPERCREATE& create)
{
    FreeUsedRam();
    mAdj = new Orvel::Adjacencies();
    if (mAdj == nullptr)
        return false;
    // On failure mAdj goes back to null, which is what makes a later Compute return false.
    if (!mAdj->Init(create.WFaces, create.WFaces != nullptr ? nullptr : create.DFaces, (int)create.NbFaces))
    {
        delete mAdj;
        mAdj = nullptr;
        return false;
    }
    return true;
}

bool Striper::Compute(STRIPERRESULT& result)
{
    if (mAdj == nullptr)
        return false;
    const uint32_t faceCount = mAdj->mNbFaces;

    delete mStripLengths;
    delete mStripRuns;
    mStripLengths = new CustomArray(4096);
    mStripRuns = new CustomArray(4096);
    delete[] mTags;
    mTags = new uint8_t[faceCount > 0 ? faceCount : 1];
    memset(mTags, 0, faceCount > 0 ? faceCount : 1);

    // Faces with the fewest neighbours seed strips first.
    uint32_t* connectivity = new uint32_t[faceCount > 0 ? faceCount : 1];
    for (uint32_t f = 0; f < faceCount; ++f)
    {
        const Orvel::AdjTriangle& face = mAdj->mFaces[f];
        connectivity[f] = (face.ATri[0] != kNoLink) + (face.ATri[1] != kNoLink) + (face.ATri[2] != kNoLink);
    }
    RadixSorter sorter;
    const uint32_t* order = sorter.Sort(connectivity, faceCount, true).GetRanks();

    BestStripCache cache;
    mNbStrips = 0;
    uint32_t done = 0;
    uint32_t position = 0;
    while (done < faceCount)
    {
        while (position < faceCount && mTags[order[position]])
            ++position;
        if (position >= faceCount)
            break;
        done += ComputeBestStrip(order[position], cache);
        ++mNbStrips;
    }

    delete[] connectivity;
    delete[] mTags;
    mTags = nullptr;

    result.NbStrips = mNbStrips;
    result.StripLengths = static_cast<uint32_t*>(mStripLengths->Collapse());
    result.StripRuns = static_cast<uint32_t*>(mStripRuns->Collapse());
    ConnectAllStrips(result);
    return true;
}

uint32_t Striper::ComputeBestStrip(uint32_t face, BestStripCache& cache)
{
    const uint32_t faceCount = mAdj->mNbFaces;
    const uint32_t* refs = mAdj->mFaces[face].VRef;
    // Pairs with middle to give the three edges (0,1), (2,0) and (1,2), so each attempt leaves the
    // seed across a different edge.
    const uint32_t oldest[3] = { refs[0], refs[2], refs[1] };
    const uint32_t middle[3] = { refs[1], refs[0], refs[2] };
    uint32_t length[3];
    uint32_t firstLength[3];

    for (int j = 0; j < 3; ++j)
    {
        std::vector<uint32_t>& strip = cache.strips[j];
        std::vector<uint32_t>& faces = cache.faces[j];
        strip.assign(faceCount + 5, kNoLink);
        faces.assign(faceCount + 2, kNoLink);
        // Each attempt starts from a fresh copy of the tags, so faces taken by a losing attempt
        // stay free.
        cache.tags.assign(mTags, mTags + faceCount);

        uint32_t len = TrackStrip(face, oldest[j], middle[j], strip.data(), faces.data(), cache.tags.data(), false);
        firstLength[j] = len;
        std::reverse(strip.begin(), strip.begin() + len);
        std::reverse(faces.begin(), faces.begin() + (len - 2));
        // Reversing put the seed's three vertices at the end, so the second walk starts at len -
        // 3, rewrites them and leaves across the edge the first walk started from. With walks of 5
        // and 4 indices the strip has 5 + 4 - 3 = 6 indices and covers 4 faces.
        const uint32_t extra = TrackStrip(face, strip[len - 3], strip[len - 2], &strip[len - 3], &faces[len - 3],
                                          cache.tags.data(), true);
        length[j] = len + extra - 3;
    }

    int best = 0;
    for (int j = 1; j < 3; ++j)
        if (length[j] > length[best])
            best = j;
    uint32_t len = length[best];
    const uint32_t covered = len - 2;
    std::vector<uint32_t>& strip = cache.strips[best];
    for (uint32_t i = 0; i < covered; ++i)
        mTags[cache.faces[best][i]] = 1;

    // An odd first part would flip the winding: turn the strip around.
    if (firstLength[best] & 1)
    {
        if (len == 3 || len == 4)
        {
            std::swap(strip[1], strip[2]);
        }
        else
        {
            std::reverse(strip.begin(), strip.begin() + len);
            if ((len - firstLength[best]) & 1)
            {
                // Repeats the first index, adding a degenerate triangle that shifts the parity.
                // With a first part of 5 in a strip of 6, the length becomes 7 while covered stays
                // 4, because no face was added.
                memmove(&strip[1], &strip[0], len * sizeof(uint32_t));
                ++len;
            }
        }
    }

    for (uint32_t i = 0; i < len; ++i)
        mStripRuns->StoreU32(strip[i]);
    mStripLengths->StoreU32(len);
    return covered;
}

uint32_t Striper::TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* faces,
                             uint8_t* tags, bool flip)
{
    uint32_t length = 2;
    uint32_t faceIndex = 0;
    strip[0] = oldest;
    strip[1] = middle;
    bool winding = flip;
    for (;;)
    {
        winding = !winding;
        const Orvel::AdjTriangle& current = mAdj->mFaces[face];
        const uint32_t newest = current.OppositeVertex(oldest, middle);
        strip[length++] = newest;
        faces[faceIndex++] = face;
        tags[face] = 1;

        const uint8_t edge = current.FindEdge(middle, newest);
        const uint32_t link = edge != 0xFF ? current.ATri[edge] : kNoLink;
        if (link == kNoLink)
            break;
        const uint32_t next = link & 0x3FFFFFFF;
        // Stops at a face already taken, this walk's own included, or at one whose shared edge
        // does not match the current winding, which alternates from triangle to triangle in a
        // strip.
        if (tags[next] || mAdj->mFaces[next].FindEdgeDirectional(middle, newest, winding) == 0xFF)
            break;
        oldest = middle;
        middle = newest;
        face = next;
    }
    return length;
}

bool Striper::ConnectAllStrips(STRIPERRESULT& result)
{
    delete mSingleStrip;
    mSingleStrip = new CustomArray(4096);
    mTotalLength = 0;

    const uint32_t* runs = result.StripRuns;
    uint32_t previousLast = 0;
    for (uint32_t k = 0; k < result.NbStrips; ++k)
    {
        uint32_t length = result.StripLengths[k];
        const uint32_t* indices = runs;
        // Advances by the stored length before it may be lowered below, because a dropped index
        // still occupies its place in the runs.
        runs += length;
        if (k > 0)
        {
            mSingleStrip->StoreU32(previousLast).StoreU32(indices[0]);
            mTotalLength += 2;
            // The next strip must keep its parity in the joined one. After 5 indices the bridge
            // makes 7, so another copy of the first index gives 8. A strip that already opens with
            // a repeated index drops one copy instead, since the bridge supplies it.
            if (mTotalLength & 1)
            {
                if (length >= 2 && indices[0] == indices[1])
                {
                    ++indices;
                    --length;
                    --result.StripLengths[k];
                }
                else
                {
                    mSingleStrip->StoreU32(indices[0]);
                    ++mTotalLength;
                }
            }
        }
        for (uint32_t i = 0; i < length; ++i)
            mSingleStrip->StoreU32(indices[i]);
        mTotalLength += length;
        if (length > 0)
            previousLast = indices[length - 1];
    }

    // Without any strips the result is still one strip, of length 0. The length pointer refers to
    // this object's own field, so the next Compute overwrites it.
    result.NbStrips = 1;
    result.StripLengths = &mTotalLength;
    result.StripRuns = static_cast<uint32_t*>(mSingleStrip->Collapse());
    return true;
}
