/*
 * Builds contact manifolds for a circle against another circle or a polygon. Both functions set
 * pointCount to 0 first, so every early return reports no contact, and they yield at most one
 * point. Results are kept in the local coordinates of the shapes. For a polygon, the face of
 * largest separation is found first, and the circle's centre is then matched to that face or to
 * one of its corners.
 */
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2Collision.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"

void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA,
                      const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;

    b2Vec2 pA = b2Mul(xfA, circleA->m_p);
    b2Vec2 pB = b2Mul(xfB, circleB->m_p);

    b2Vec2 d = pB - pA;
    float distSqr = b2Dot(d, d);
    float radius = circleA->m_radius + circleB->m_radius;
    // Circles that just touch still make a contact.
    if (distSqr > radius * radius)
        return;

    manifold->type = b2Manifold::e_circles;
    manifold->localPoint = circleA->m_p;
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;

    manifold->points[0].localPoint = circleB->m_p;
    // With a single point there is nothing to tell apart, so the key is constant.
    manifold->points[0].id.key = 0;
}

namespace
{
// One contact point at the circle's centre against a face of the polygon.
void SetFaceContact(b2Manifold* manifold, const b2Vec2& localNormal, const b2Vec2& localPoint,
                    const b2CircleShape* circleB)
{
    manifold->pointCount = 1;
    manifold->type = b2Manifold::e_faceA;
    manifold->localNormal = localNormal;
    manifold->localPoint = localPoint;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.key = 0;
}
}

void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                               const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;

    // The circle's centre in the polygon's frame.
    b2Vec2 c = b2Mul(xfB, circleB->m_p);
    b2Vec2 cLocal = b2MulT(xfA, c);

    // The edge of largest separation.
    int32 normalIndex = 0;
    float separation = -b2_floatMax;
    float radius = polygonA->m_radius + circleB->m_radius;
    int32 vertexCount = polygonA->m_count;
    const b2Vec2* vertices = polygonA->m_vertices;
    const b2Vec2* normals = polygonA->m_normals;

    for (int32 i = 0; i < vertexCount; ++i)
    {
        float s = b2Dot(normals[i], cLocal - vertices[i]);
        // One face farther away than the combined radius is enough to rule out contact.
        if (s > radius)
            return;
        if (s > separation)
        {
            separation = s;
            normalIndex = i;
        }
    }

    int32 vertIndex1 = normalIndex;
    int32 vertIndex2 = vertIndex1 + 1 < vertexCount ? vertIndex1 + 1 : 0;
    b2Vec2 v1 = vertices[vertIndex1];
    b2Vec2 v2 = vertices[vertIndex2];

    // The centre is inside the polygon.
    if (separation < b2_floatEpsilon)
    {
        // With the centre inside or on the face, the direction from a corner could point inwards
        // or vanish, so the face normal is used.
        SetFaceContact(manifold, normals[normalIndex], 0.5f * (v1 + v2), circleB);
        return;
    }

    // Voronoi regions of the face: its two corners or the face itself.
    float u1 = b2Dot(cLocal - v1, v2 - v1);
    float u2 = b2Dot(cLocal - v2, v1 - v2);
    // A value at or below zero puts the centre beyond that end of the edge. For v1 = (0, 0), v2 =
    // (2, 0) and centre (-1, -1), u1 = -2 and u2 = 6, so the corner is v1.
    if (u1 <= 0.0f || u2 <= 0.0f)
    {
        b2Vec2 corner = u1 <= 0.0f ? v1 : v2;
        // Passing the face test is not enough near a corner: with radius 1 and a centre 0.8
        // outside both faces of a right angle, the squared distance is 1.28, so there is no
        // contact.
        if (b2DistanceSquared(cLocal, corner) > radius * radius)
            return;
        b2Vec2 normal = cLocal - corner;
        normal.Normalize();
        // The corner serves as the reference point, with the normal running from it to the centre.
        SetFaceContact(manifold, normal, corner, circleB);
    }
    else
    {
        b2Vec2 faceCenter = 0.5f * (v1 + v2);
        // Every point of the face gives the same distance along its normal, so the midpoint
        // matches the separation found above, apart from rounding.
        float s = b2Dot(cLocal - faceCenter, normals[vertIndex1]);
        if (s > radius)
            return;
        SetFaceContact(manifold, normals[vertIndex1], faceCenter, circleB);
    }
}
