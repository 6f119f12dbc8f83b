#pragma once

// The two questions forward lighting asks the light probes, in their least form
// until light probes are built (they complete these in place): whether a
// renderer is lit by probes, and its probe lighting.

class AABB;
class BaseRenderer;
class SphericalHarmonicsL2;

/// Whether the renderer is lit by light probes; hasTetrahedra: the scene's probes are
/// tetrahedralised; hasProbes: the scene has probes at all. False for now: there are none.
bool IsUsingLightProbesForRendering(const BaseRenderer* renderer, bool hasTetrahedra, bool hasProbes);
/// Writes the renderer's probe lighting for its world bounds and returns true, or returns
/// false and leaves out alone (always, for now).
bool GetLightProbeCoefficients(BaseRenderer* renderer, const AABB& worldBounds, SphericalHarmonicsL2& out);
