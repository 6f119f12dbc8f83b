#pragma once

// Horizontal cross-sections of obstacle shapes within an agent's vertical
// span, as the crowd's avoidance sees them.

/// The horizontal cross-section of a capsule (radius max(extents.x, extents.z), core segment of half length
/// max(extents.y - radius, 0) along the unit axis through centre) within [yMin, yMax]: 0, 1 (a circle) or 2
/// points (the ends of the clipped core segment seen from above), 2 floats (x, z) each; radius receives the
/// cross-section radius.
int CalculateClippedCapsule(float* points, float* radius, const float* centre, const float* extents,
                            const float* axis, float yMin, float yMax);

/// The convex hull in x and z of the part of a box (8 corners) between yMin and yMax, clockwise seen from
/// above (so that (-dz, dx) of an edge points out). hull: 2 floats per vertex; edges: 4 floats per vertex,
/// the edge from vertex k to k + 1 (wrapping) moved out by radius. Returns the vertex count, 0 when fewer
/// than 3 remain.
int CalculateExpandedClippedBoxConvexHull(float* edges, float* hull, const float* corners, float yMin, float yMax,
                                          float radius);

/// Half sizes of the world-aligned box around an oriented box.
void CalcBoxWorldExtents(float* out, const float* extents, const float* axisX, const float* axisY, const float* axisZ);
/// Half sizes of the world-aligned box around a capsule whose core runs along axisY (axisX, axisZ unused).
void CalcCapsuleWorldExtents(float* out, const float* extents, const float* axisX, const float* axisY,
                             const float* axisZ);

/// Whether the vertical cylinder (position, radius, yMin..yMax) overlaps the part of the box (8 corners) in
/// that height range; depth receives the penetration depth (0 without overlap).
bool AlignedCylinderOverlapsOrientedBox(float* depth, const float* corners, const float* position, float radius,
                                        float yMin, float yMax);
/// The same against a capsule clipped to the height range.
bool AlignedCylinderOverlapsOrientedCapsule(float* depth, const float* centre, const float* extents,
                                            const float* axis, const float* position, float radius, float yMin,
                                            float yMax);
