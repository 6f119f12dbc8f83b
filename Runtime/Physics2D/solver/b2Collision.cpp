/*
 * Turns local manifolds into world contact data, matches contact points between two manifolds and
 * clips segments for the collision routines. Initialize handles circles itself and passes both
 * face types to InitializeFromFace, with the shapes' roles exchanged for e_faceB. b2GetPointStates
 * compares ids by key, so it depends on the collision routines giving a lasting contact the same
 * features.
 */
#include "Runtime/Physics2D/solver/b2Collision.h"

void b2WorldManifold::Initialize(const b2Manifold* manifold, const b2Transform& xfA, float radiusA,
                                 const b2Transform& xfB, float radiusB)
{
    if (manifold->pointCount == 0)
        return;

    switch (manifold->type)
    {
        case b2Manifold::e_circles:
        {
            // Fallback direction for centres that coincide, where normalizing their difference
            // would have no meaning.
            normal.Set(1.0f, 0.0f);
            b2Vec2 pointA = b2Mul(xfA, manifold->localPoint);
            b2Vec2 pointB = b2Mul(xfB, manifold->points[0].localPoint);
            if (b2DistanceSquared(pointA, pointB) > b2_floatEpsilon * b2_floatEpsilon)
            {
                normal = pointB - pointA;
                normal.Normalize();
            }

            // Centres at 0 and 1.5 with radii of 1 give surfaces at 1 and 0.5, a contact point at
            // 0.75 and a separation of -0.5.
            b2Vec2 cA = pointA + radiusA * normal;
            b2Vec2 cB = pointB - radiusB * normal;
            points[0] = 0.5f * (cA + cB);
            separations[0] = b2Dot(cB - cA, normal);
            break;
        }

        case b2Manifold::e_faceA:
            InitializeFromFace(manifold, xfA, radiusA, xfB, radiusB);
            break;

        case b2Manifold::e_faceB:
            // The normal may be reversed only after this call, which measures points and
            // separations along the reference face's own normal.
            InitializeFromFace(manifold, xfB, radiusB, xfA, radiusA);
            // The normal points from A to B.
            normal = -normal;
            break;
    }
}

void b2WorldManifold::InitializeFromFace(const b2Manifold* manifold, const b2Transform& xfRef, float radiusRef,
                                         const b2Transform& xfInc, float radiusInc)
{
    normal = b2Mul(xfRef.q, manifold->localNormal);
    b2Vec2 planePoint = b2Mul(xfRef, manifold->localPoint);

    // Each point lies midway between the two surfaces.
    for (int32 i = 0; i < manifold->pointCount; ++i)
    {
        b2Vec2 clipPoint = b2Mul(xfInc, manifold->points[i].localPoint);
        // Projects the point onto the reference surface, skin included. With both radii 0.01 and a
        // point 0.005 above the plane, cRef is at 0.01 and cInc at -0.005, so the midpoint is
        // 0.0025 and the separation -0.015.
        b2Vec2 cRef = clipPoint + (radiusRef - b2Dot(clipPoint - planePoint, normal)) * normal;
        b2Vec2 cInc = clipPoint - radiusInc * normal;
        points[i] = 0.5f * (cRef + cInc);
        separations[i] = b2Dot(cInc - cRef, normal);
    }
}

namespace
{
// Each point of manifold is `present` when other holds a point with its key, else `absent`.
void ClassifyPoints(b2PointState states[b2_maxManifoldPoints], const b2Manifold* manifold, const b2Manifold* other,
                    b2PointState absent, b2PointState present)
{
    // Slots beyond pointCount stay null, so callers can walk the whole array.
    for (int32 i = 0; i < b2_maxManifoldPoints; ++i)
        states[i] = b2_nullState;

    for (int32 i = 0; i < manifold->pointCount; ++i)
    {
        uint32 key = manifold->points[i].id.key;
        states[i] = absent;
        for (int32 j = 0; j < other->pointCount; ++j)
        {
            if (other->points[j].id.key == key)
            {
                states[i] = present;
                break;
            }
        }
    }
}
}

void b2GetPointStates(b2PointState state1[b2_maxManifoldPoints], b2PointState state2[b2_maxManifoldPoints],
                      const b2Manifold* manifold1, const b2Manifold* manifold2)
{
    // Old keys 5 and 9 against new keys 9 and 12 give remove, persist for the old manifold and
    // persist, add for the new.
    ClassifyPoints(state1, manifold1, manifold2, b2_removeState, b2_persistState);
    ClassifyPoints(state2, manifold2, manifold1, b2_addState, b2_persistState);
}

int32 b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset,
                          int32 vertexIndexA)
{
    // vOut must not be the same array as vIn: the crossing point reads both inputs after vOut has
    // been written.
    int32 numOut = 0;

    // Signed distances of the end points from the line.
    float distance0 = b2Dot(normal, vIn[0].v) - offset;
    float distance1 = b2Dot(normal, vIn[1].v) - offset;

    // A point exactly on the line is kept.
    if (distance0 <= 0.0f)
        vOut[numOut++] = vIn[0];
    if (distance1 <= 0.0f)
        vOut[numOut++] = vIn[1];

    // The points straddle the line: add the crossing point.
    if (distance0 * distance1 < 0.0f)
    {
        // Distances of -1 and 3 give 0.25, a quarter of the way from the first point. Opposite
        // signs mean that just one input was kept, so this is the second output and the array
        // cannot overflow.
        float interp = distance0 / (distance0 - distance1);
        vOut[numOut].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        // The new point lies at a reference vertex against the incident face, so its id is built
        // from those features instead of being copied from an end point.
        vOut[numOut].id.cf.indexA = (uint8)vertexIndexA;
        vOut[numOut].id.cf.indexB = vIn[0].id.cf.indexB;
        vOut[numOut].id.cf.typeA = b2ContactFeature::e_vertex;
        vOut[numOut].id.cf.typeB = b2ContactFeature::e_face;
        ++numOut;
    }

    return numOut;
}
