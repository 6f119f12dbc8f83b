#pragma once

// Renderer probe lighting: whether a renderer is lit by light probes, its
// probe lighting (blended probes interpolated at its anchor or bounds centre,
// or one fixed probe), and the SH that lights a visible node: its probe
// lighting or the ambient SH.

class AABB;
class BaseRenderer;
class SphericalHarmonicsL2;
struct VisibleNode;

/// Whether the renderer is lit by light probes: usage 1 with tetrahedralised probes or
/// usage 2 with any probes, and neither lightmap index naming a lightmap.
bool IsUsingLightProbesForRendering(const BaseRenderer* renderer, bool hasTetrahedra, bool hasProbes);
/// Writes the renderer's probe lighting for its world bounds and returns true, or returns
/// false and leaves out alone. Usage 1 updates the renderer's light probe index (the cell found).
bool GetLightProbeCoefficients(BaseRenderer* renderer, const AABB& worldBounds, SphericalHarmonicsL2& out);
/// out = the node's probe lighting when useProbes and the renderer has some, else the ambient SH.
void GetAmbientAndLightProbeSHConstants(const VisibleNode& node, const SphericalHarmonicsL2& ambientSH, bool useProbes,
                                        SphericalHarmonicsL2& out);
