#pragma once

// The draw orders of the deferred shading and pre-pass lighting loops, both on
// RenderObjectData and sorted with the multithreaded sort: layering key, queue,
// a coarse near-to-far bucket when asked, lightmaps, static batches, material,
// then distance (the pre-pass order ends with the distance-sort priority).

#include "Runtime/Rendering/RenderLoop.h"

struct RenderDeferredObjectSorter
{
    /// Compare the top byte of the sort distances before the lightmaps.
    bool coarseDistanceFirst;
    bool operator()(const RenderObjectData& a, const RenderObjectData& b) const;
};

struct RenderPrePassObjectSorter
{
    bool coarseDepth;
    bool operator()(const RenderObjectData& a, const RenderObjectData& b) const;
};
