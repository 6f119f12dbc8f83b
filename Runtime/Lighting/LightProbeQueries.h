#pragma once

// The two questions forward lighting asks the light probes: whether a renderer
// is lit by probes, and its probe lighting. The second stays in its least form
// until the light probe asset exists (it completes it in place).

class AABB;
class BaseRenderer;
class SphericalHarmonicsL2;

/// Whether the renderer is lit by light probes: usage 1 with tetrahedralised probes or
/// usage 2 with any probes, and neither lightmap index naming a lightmap.
bool IsUsingLightProbesForRendering(const BaseRenderer* renderer, bool hasTetrahedra, bool hasProbes);
/// Writes the renderer's probe lighting for its world bounds and returns true, or returns
/// false and leaves out alone (always, for now).
bool GetLightProbeCoefficients(BaseRenderer* renderer, const AABB& worldBounds, SphericalHarmonicsL2& out);
