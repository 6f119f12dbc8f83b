#pragma once

// What the particle system asks of its renderer (class 199) until the renderer
// component lands: the render mode, the bounds hand-over and the axis-of-
// rotation switch of mesh particles. No system has a renderer of its own yet,
// so the render mode reads as none.

#include "Runtime/Geometry/AABB.h"

class ParticleSystem;

const int kParticleSystemRendererClassID = 199;

enum ParticleSystemRenderMode
{
    kParticleRenderModeNone = -1,
    kParticleRenderModeBillboard = 0,
    kParticleRenderModeStretch = 1,
    kParticleRenderModeHorizontalBillboard = 2,
    kParticleRenderModeVerticalBillboard = 3,
    kParticleRenderModeMesh = 4
};

/// The render mode of the system's renderer, kParticleRenderModeNone without one.
int GetParticleSystemRendererRenderMode(const ParticleSystem& system);
/// True when the system's game object carries a renderer the system can hand its bounds to.
bool HasParticleSystemRenderer(const ParticleSystem& system);
/// Widens box by the bounds of the system (and its child systems).
void ParticleSystemRendererCombineBoundsRec(const ParticleSystem& system, MinMaxAABB& box, bool first);
/// Hands the combined bounds to the renderer.
void ParticleSystemRendererUpdate(ParticleSystem& system, const AABB& bounds);
/// Switches the axis of rotation on for the system and its descendants without a renderer.
void ParticleSystemRendererSetUsesAxisOfRotationRec(ParticleSystem& system, bool first);
