#pragma once

// The per-object light lists of a camera's visible nodes: for each node every
// active light that touches it, most important first, in one flat array with
// N + 1 offsets. Built by jobs of about 500 node-light pairs each.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/RenderRecords/CullingTypes.h"

struct ActiveLight;
struct ActiveLights;

/// Schedules the light lists of visibleNodes; lights and offsets are valid once
/// fence completes. Nothing happens without nodes or lights. Rendering path 0/1
/// lists every node; 2/3 only nodes drawn forward (transparent queues, or a
/// material whose shader has no sub-shader for the path).
void CullAllPerObjectLights(JobFence& fence, int renderingPath, const dynamic_array<VisibleNode>& visibleNodes,
                            const ActiveLights& activeLights, dynamic_array<CulledLight>& lights,
                            dynamic_array<uint32_t>& offsets);

/// The least node count per job: max(1, N / ceil(L * N / 500)).
int CalculatePerObjectLightMinNodesPerJob(size_t nodeCount, size_t lightCount);

/// The sort key of light for a node whose bounds centre is at center: importance
/// (weight, times 16 for a shadowed directional light; a local light's attenuated
/// by distance) plus the render-mode bias.
float CalculatePerObjectLightSortKey(const ActiveLight& light, const float center[3]);
