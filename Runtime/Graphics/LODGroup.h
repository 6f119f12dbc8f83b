#pragma once

// The LOD group in its least form: its levels of detail with the renderers they
// name, its entry in the LOD group manager and the renderers linked to it. The
// component (class 205) with registration, transform tracking, bounds and its
// serialized form completes this class in place.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"

class Renderer;

class LODGroup
{
public:
    /// One level of detail: the instance IDs of the renderers it draws.
    struct LOD
    {
        float screenRelativeHeight = 0.0f;
        float fadeTransitionWidth = 0.0f;
        std::vector<int> rendererInstanceIDs;
    };

    /// The group's manager entry, and bit i for every LOD i that names the renderer.
    void GetLODGroupIndexAndMask(const Renderer& renderer, uint32_t* outIndex, uint32_t* outMask) const;
    /// Takes a destroyed renderer out of the linked list (the last one moves into its place).
    void RemoveFromCachedRenderers(Renderer* renderer);

    std::vector<LOD> m_LODs;
    /// -1 while not registered with the manager.
    int m_LODGroupManagerIndex = -1;
    dynamic_array<Renderer*> m_CachedRenderers;
};
