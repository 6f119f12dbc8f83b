#pragma once

// The geometry jobs of the visible particle system renderers of one camera:
// one job per renderer writes its billboards or mesh copies into the
// camera's two dynamic-buffer chunks (mesh renderers, and all others), and one
// more writes the shared quad index list of the billboard renderers.

#include <cstdint>

#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

class BaseRenderer;
class Camera;

/// The record of one job; the scheduler allocates it under "TempJobAlloc"
/// and the job frees it.
struct ParticleSystemGeometryJob
{
    GeometryJobData geometry;
    ParticleSystemTempData renderData;
    ParticleSystemTempMeshData meshData;
    ParticleSystemParticlesTempData renderValues;
    ParticleSystemRendererData settings;
    ParticleSystemParticles* particles;
    ParticleSystemNonIncrementalModules modules;

    static void ScheduleJobs(BaseRenderer** renderers, uint64_t count, const Camera& camera);
    /// The job function handed to the device; runs once per job.
    static void RenderJob(void* job);
};

/// One billboard vertex (52 bytes): position, normal, colour, the sheet
/// frame's uv, and in the tangent channel the next frame's uv, the blend and 0.
struct ParticleSystemVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
    float tangent[4];
};
static_assert(sizeof(ParticleSystemVertex) == kParticleVertexStride, "a particle vertex is 52 bytes");

/// The billboard writer: four vertices a particle, in world space.
void DrawParticles(const ParticleSystemTempData& renderData, const ParticleSystemRendererData& settings,
                   const ParticleSystemParticles& ps, const ParticleSystemParticlesTempData& renderValues,
                   ParticleSystemVertex* vertices);

/// The mesh writer: each particle's mesh, transformed, with its indices.
void DrawParticleMeshes(const ParticleSystemTempData& renderData, const ParticleSystemTempMeshData& meshData,
                        const ParticleSystemRendererData& settings, const ParticleSystemParticles& ps,
                        const ParticleSystemParticlesTempData& renderValues, uint8_t* vertices, uint16_t* indices);
