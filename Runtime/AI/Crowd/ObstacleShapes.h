#pragma once

// The two obstacle shapes, an oriented box and an oriented capsule, as the crowd, local avoidance and carving
// see them: world extents, a capsule fitted to extents, the part of a shape within a horizontal slab (an agent's
// height range) seen from above, and a vertical cylinder (an agent) tested against either shape.
//
// y is up. A Vector2f holds a horizontal point as world (x, z). Shapes are float pointers: position 3 floats,
// extents 3 floats (half sizes along the shape's own axes; for a capsule x and z are its radius and y its half
// height including the caps), axes 3 floats each (unit, world space). A box's 8 corners are indexed by three
// bits, one per box axis, so that its 12 edges join corners whose indices differ in one bit. Hulls are wound
// clockwise in (x, z), the winding of the navigation mesh. None of these functions uses the heap.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

/// Half sizes of the world-aligned box around an oriented box.
void CalcBoxWorldExtents(float* out, const float* extents, const float* axisX, const float* axisY, const float* axisZ);
/// Half sizes of the world-aligned box around a capsule whose core runs along axisY (axisX, axisZ unused).
void CalcCapsuleWorldExtents(float* out, const float* extents, const float* axisX, const float* axisY,
                             const float* axisZ);

/// The radius (the larger of extents x and z) and the half length of the core segment (0 for a sphere).
void FitCapsuleToExtents(float* radius, float* halfHeight, const float* extents);

/// The points of the box (exactly 8 corners, else none) within the slab, projected: corners strictly inside the
/// slab, then the points where edges strictly cross maxY and minY.
void CalculatePointsFromClippedBox(dynamic_array<Vector2f>& out, const dynamic_array<Vector3f>& corners, float minY,
                                   float maxY);
/// The hull's sort order: by x, then by y (world z).
bool CompareVertices(const Vector2f& a, const Vector2f& b);
/// The convex hull (monotone chain) of points, which are sorted in place: clockwise in (x, z), collinear points
/// dropped, starting at the smallest point. One point gives an empty hull.
void CalculateConvexHull(dynamic_array<Vector2f>& hull, dynamic_array<Vector2f>& points);
/// The hull of the box's part within the slab, 3 floats per point at height minY; the number of points.
int CalculateClippedBoxConvexHull(float* out, const float* corners, float minY, float maxY);
/// The same hull (points: 2 floats each) with each edge k (from point k to k + 1) moved out by radius
/// (segments: 4 floats each). The number of points, 0 (nothing written) when fewer than 3.
int CalculateExpandedClippedBoxConvexHull(float* segments, float* points, const float* corners, float minY, float maxY,
                                          float radius);

/// Whether a circle overlaps the convex hull, judged against the hull edge whose wedge from the hull's centroid
/// holds the centre. Inside: penetration = distance to that edge + radius; outside: radius - distance, an
/// overlap only when the squared distance is below radius².
bool CircleHullOverlap(float* penetration, const dynamic_array<Vector2f>& hull, const Vector2f& centre, float radius);
/// Whether the vertical cylinder (position, radius, minY..maxY) overlaps the box's part within that slab.
bool AlignedCylinderOverlapsOrientedBox(float* penetration, const float* corners, const float* position, float radius,
                                        float minY, float maxY);

/// The capsule cut to the slab, seen from above: 0 (nothing), 1 (a circle at segment[0..1]) or 2 (a segment of
/// 4 floats); radius receives the cut's radius.
int CalculateClippedCapsule(float* segment, float* radius, const float* position, const float* extents,
                            const float* axis, float minY, float maxY);
/// Whether the vertical cylinder overlaps the capsule's part within the slab; penetration 0 without overlap.
bool AlignedCylinderOverlapsOrientedCapsule(float* penetration, const float* capsulePosition,
                                            const float* capsuleExtents, const float* capsuleAxis,
                                            const float* position, float radius, float minY, float maxY);
