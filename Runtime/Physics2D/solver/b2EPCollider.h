#pragma once

// The edge-polygon collider: collides one edge, with its ghost vertices, against
// a polygon so that polygons slide across the joints of a chain without catching.

#include "Runtime/Physics2D/solver/b2Collision.h"

/// A candidate separating axis.
struct b2EPAxis
{
    enum Type
    {
        e_noAxis = 0,
        e_edgeA = 1,
        e_edgeB = 2
    };

    Type type = e_noAxis;
    int32 index = -1;
    float separation = 0.0f;
};

/// The polygon expressed in the edge's frame.
struct b2EPPolygon
{
    b2Vec2 vertices[b2_maxPolygonVertices];
    b2Vec2 normals[b2_maxPolygonVertices];
    int32 count = 0;
};

/// The reference face used for clipping.
struct b2EPReferenceFace
{
    int32 i1 = 0, i2 = 0;
    b2Vec2 faceVertex1, faceVertex2;
    b2Vec2 normal;
    b2Vec2 sideNormal1;
    float sideOffset1 = 0.0f;
    b2Vec2 sideNormal2;
    float sideOffset2 = 0.0f;
};

/// Working state of one edge-polygon collision; lives on the caller's stack.
struct b2EPCollider
{
    void Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                 const b2PolygonShape* polygonB, const b2Transform& xfB);
    /// The polygon's separation along the chosen collision normal.
    b2EPAxis ComputeEdgeSeparation();
    /// The polygon edge of largest separation whose normal lies within the admitted range.
    b2EPAxis ComputePolygonSeparation();

    // The steps of Collide.
    /// The edge in the polygon's frame: the polygon's transform and centroid,
    /// the edge's vertices and normals, the side the polygon is on and the
    /// collision normal.
    void SetUpEdge(const b2EdgeShape* edgeA, const b2Transform& xfA, const b2PolygonShape* polygonB,
                   const b2Transform& xfB);
    /// Which side of the edge the polygon is on (front), and the range of
    /// normals a polygon axis may have without catching on a neighbour, from
    /// the neighbours' convexity and the centroid's offsets from each segment.
    void ChooseSide(bool hasVertex0, bool hasVertex3, bool convex1, bool convex2, float offset0, float offset1,
                    float offset2);
    /// The incident edge's two points and the reference face of the axis.
    void FindIncidentAndReferenceFaces(const b2EPAxis& primaryAxis, b2ClipVertex ie[2], b2EPReferenceFace& rf) const;
    /// The manifold's normal, point and the clipped points within the radius,
    /// in the frame of the axis's shape.
    void WriteManifoldPoints(b2Manifold* manifold, const b2EPAxis& primaryAxis, const b2EPReferenceFace& rf,
                             const b2ClipVertex clipPoints2[2], const b2PolygonShape* polygonB) const;

    b2EPPolygon polygonB;
    b2Transform xf;
    b2Vec2 centroidB;
    b2Vec2 vertex0, vertex1, vertex2, vertex3;
    b2Vec2 normal0, normal1, normal2;
    b2Vec2 normal;
    b2Vec2 lowerLimit, upperLimit;
    float radius = 0.0f;
    bool front = false;
};
