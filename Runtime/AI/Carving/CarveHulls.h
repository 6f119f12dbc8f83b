#pragma once

// Carve hulls: the convex space (a list of planes with outward normals; inside where every signed distance is
// <= 0) that an agent's body cannot occupy next to an obstacle, built from points sampled on the obstacle's shape
// and the agent's height and radius, relative to an origin the caller gives. Also the polygon tools carving uses
// with them. Horizontal points are Vector2f holding world (x, z); hulls are clockwise in (x, z).

#include "Runtime/AI/NavMeshCarveData.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

/// The hull of a box record (its 8 corners); false, with hull empty, when none can be built.
bool CalculateBoxHull(dynamic_array<Plane>& hull, const NavMeshCarveData& data, const Vector3f& origin, float height,
                      float radius);
/// The hull of a capsule record (34 points on rings, caps and poles).
bool CalculateCapsuleHull(dynamic_array<Plane>& hull, const NavMeshCarveData& data, const Vector3f& origin,
                          float height, float radius);
/// Side planes from the horizontal hull of the points pushed out by radius, then the caps along the shape's up
/// direction (the lower one lowered by height) and, for a shape tilted more than 10 degrees, two horizontal caps
/// from its bounds. points are already relative to origin.
bool CalculateCarveHullFromPoints(dynamic_array<Plane>& hull, const NavMeshCarveData& data, const Vector3f& origin,
                                  float height, float radius, const Vector3f* points, int count);
/// Appends the edges of the record's hull faces in world space, two points per segment.
void CalculateHullWireMesh(dynamic_array<Vector3f>& lines, const NavMeshCarveData& data, float height, float radius);
/// Keeps the part of a convex polygon inside the plane: -1 all inside (out untouched), 1 all outside (out
/// untouched), 0 out holds the kept part.
int SplitPolyByPlane(dynamic_array<Vector3f>& out, const dynamic_array<Vector3f>& poly, const Plane& plane);
/// Removes points of a closed polyline lying closer than tolerance to the segment joining their neighbours.
void SimplifyPolyline(dynamic_array<Vector2f>& poly, float tolerance);
