#pragma once

#include <cstdint>

// Clipping of polygons (flat arrays of points) by a plane, keeping the side with
// non-negative signed distance.

class Plane;
class Vector3f;

/// The most points a clipped polygon or a list of cut points holds (counts are bytes).
constexpr int kMaxClipPolygonVertices = 255;

/// Clips one polygon of vertexCount points. outPoints receives the kept polygon and
/// cutPoints, from index cutCount on, the points where the plane cuts its edges
/// (cutCount grows by one per cut); each needs room for kMaxClipPolygonVertices points,
/// and points past that are dropped. Returns whether any vertex is left; a polygon of
/// fewer than 3 points leaves none.
bool ClipPolysByPlane(uint8_t vertexCount, const Vector3f* points, const Plane& plane,
    uint8_t& outVertexCount, Vector3f* outPoints, uint8_t& cutCount, Vector3f* cutPoints);

/// Clips a polygon, keeping vertices within ±0.001 of the plane. sides is scratch for
/// vertexCount entries; outPoints needs room for 2·vertexCount points (vertexCount + 1
/// for a convex polygon). Returns the number of points written.
int ClipPolygonAgainstPlane(int vertexCount, const Vector3f* points, const Plane& plane, int8_t* sides, Vector3f* outPoints);
