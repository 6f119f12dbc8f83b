#pragma once

// Contact manifolds: the narrow phase of the solver.

#include "Runtime/Physics2D/solver/b2Math.h"

class b2Shape;
class b2CircleShape;
class b2EdgeShape;
class b2PolygonShape;

constexpr uint8 b2_nullFeature = 0xFF;

/// The features that meet at a contact point: a vertex or face of each shape.
struct b2ContactFeature
{
    enum Type
    {
        e_vertex = 0,
        e_face = 1
    };

    uint8 indexA;
    uint8 indexB;
    uint8 typeA;
    uint8 typeB;
};

/// A contact point's identity, seen as its features or as one key; the same
/// point from step to step keeps its key.
union b2ContactId
{
    b2ContactFeature cf;
    uint32 key;
};

static_assert(sizeof(b2ContactId) == 4, "a contact id is four bytes");

/// One point of a manifold, in the frame its manifold type names.
struct b2ManifoldPoint
{
    b2Vec2 localPoint;
    float normalImpulse = 0.0f;
    float tangentImpulse = 0.0f;
    b2ContactId id = {};
};

/// Up to two contact points sharing one normal, in local coordinates.
/// e_circles: localPoint is circle A's centre, localNormal is unused, the point
/// is circle B's centre. e_faceA: localNormal and localPoint describe the
/// reference face of A, points lie on B in B's frame. e_faceB: the reverse.
struct b2Manifold
{
    enum Type
    {
        e_circles = 0,
        e_faceA = 1,
        e_faceB = 2
    };

    b2ManifoldPoint points[b2_maxManifoldPoints];
    b2Vec2 localNormal;
    b2Vec2 localPoint;
    Type type = e_circles;
    int32 pointCount = 0;
};

/// A manifold in world coordinates.
struct b2WorldManifold
{
    /// Fills the world normal (from A to B), points and separations; a manifold
    /// without points leaves it untouched.
    void Initialize(const b2Manifold* manifold, const b2Transform& xfA, float radiusA, const b2Transform& xfB,
                    float radiusB);

    b2Vec2 normal;
    b2Vec2 points[b2_maxManifoldPoints];
    float separations[b2_maxManifoldPoints] = {};

private:
    /// Points and separations of a face manifold; the normal is the reference face's.
    void InitializeFromFace(const b2Manifold* manifold, const b2Transform& xfRef, float radiusRef,
                            const b2Transform& xfInc, float radiusInc);
};

enum b2PointState
{
    b2_nullState = 0,
    b2_addState = 1,
    b2_persistState = 2,
    b2_removeState = 3
};

/// Classifies the points of an old (1) and a new (2) manifold by their keys.
void b2GetPointStates(b2PointState state1[b2_maxManifoldPoints], b2PointState state2[b2_maxManifoldPoints],
                      const b2Manifold* manifold1, const b2Manifold* manifold2);

/// A point being clipped, with its identity.
struct b2ClipVertex
{
    b2Vec2 v;
    b2ContactId id = {};
};

void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA,
                      const b2CircleShape* circleB, const b2Transform& xfB);

void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                               const b2CircleShape* circleB, const b2Transform& xfB);

void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                       const b2PolygonShape* polygonB, const b2Transform& xfB);

void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                            const b2CircleShape* circleB, const b2Transform& xfB);

void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                             const b2PolygonShape* polygonB, const b2Transform& xfB);

/// Keeps the points of vIn on the inner side of the line normal . x = offset
/// and adds the crossing point when they straddle it; returns the points written.
int32 b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset,
                          int32 vertexIndexA);

/// The largest separation of poly2 from the edge normals of poly1, and its edge.
float b2FindMaxSeparation(int32* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1,
                          const b2PolygonShape* poly2, const b2Transform& xf2);

/// True when the two shape children overlap, skins included.
bool b2TestOverlap(const b2Shape* shapeA, int32 indexA, const b2Shape* shapeB, int32 indexB, const b2Transform& xfA,
                   const b2Transform& xfB);
