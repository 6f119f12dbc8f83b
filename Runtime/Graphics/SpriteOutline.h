#pragma once

// Outlines and tight meshes of sprites: the alpha outline of a sprite's pixels
// traced and triangulated by the sprite-mesh generator, in the sprite's own
// coordinates, and the boundary of a stored mesh.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"

class Texture2D;

typedef std::vector<dynamic_array<Vector2f, 4> > SpriteOutlinePaths;

/// Traces (or, for a polygon sprite given its outline, takes) the outline of
/// rect's pixels and produces each output that is not null: the outline paths
/// in pixels around the pivot, the mesh in sprite units around the pivot, the
/// outline's bounds in the pixel rectangle's coordinates and the uv transform.
/// A missing texture or a rectangle that does not fit it produces nothing.
void GenerateSpriteOutline(PPtr<Texture2D> texture, float pixelsToUnits, const Rectf& rect, const Vector2f& offset,
                           float detail, uint8_t alphaTolerance, bool holeDetection, unsigned int extrude,
                           int simplifyMode, bool isPolygon, SpriteOutlinePaths* outline,
                           dynamic_array<SpriteVertex>* vertices, dynamic_array<uint16_t>* indices, Rectf* outlineRect,
                           Vector4f* uvTransform);

/// Replaces outline by the mesh's boundary edges chained into one array.
void GenerateOutlineFromMeshData(const dynamic_array<uint16_t>& indices, const dynamic_array<SpriteVertex>& vertices,
                                 dynamic_array<Vector2f, 4>& outline);

/// The whole pixels around rect (right and top clamped to the texture); true
/// when the rectangle does not fit (a negative left or bottom, or right or top
/// more than one pixel beyond the texture).
bool GetSpriteMeshRectPixelBounds(int textureWidth, int textureHeight, const Rectf& rect, int& minX, int& minY,
                                  int& maxX, int& maxY);

/// The bounds' four corners in the plane of their centre: bottom-left,
/// bottom-right, top-left, top-right.
void GetAABBVerticesForSprite(const AABB& bounds, Vector3f* corners);

/// A regular polygon of sides (a square for 0) filling the box (0, 0) to (width, height).
void GeneratePolygonOutlineVerticesOfSize(int sides, dynamic_array<Vector2f, 4>& points, int width, int height);

/// An undirected mesh edge: equal to the edge between the same two vertices in
/// either direction.
struct TriangleEdge
{
    int first;
    int second;

    TriangleEdge() : first(-1), second(-1) {}
    TriangleEdge(int a, int b) : first(a), second(b) {}
    bool operator==(const TriangleEdge& other) const
    {
        return (first == other.first && second == other.second) || (first == other.second && second == other.first);
    }
};

struct TriangleEdgeHash
{
    size_t operator()(const TriangleEdge& edge) const
    {
        const unsigned smaller = (unsigned)(edge.first < edge.second ? edge.first : edge.second);
        const unsigned larger = (unsigned)(edge.first < edge.second ? edge.second : edge.first);
        return (size_t)((smaller << 16) | larger);
    }
};
