/*
 * Finds the contact of two convex polygons by separating axes and clipping. b2FindMaxSeparation
 * runs once for each polygon's normals, and a gap wider than the combined skins ends the test.
 * Otherwise the face with the larger separation becomes the reference, FindIncidentEdge picks the
 * facing edge of the other polygon, and that edge is clipped to the reference face's sides. The
 * surviving points are stored in the incident polygon's frame, with their ids put back in A, B
 * order.
 */
#include "Runtime/Physics2D/solver/b2Collision.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"

// Tests each edge normal of poly1 against all vertices of poly2, so the cost is the product of the
// two counts. A positive result is a gap along that normal, a negative one the overlap.
float b2FindMaxSeparation(int32* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1,
                          const b2PolygonShape* poly2, const b2Transform& xf2)
{
    int32 count1 = poly1->m_count;
    int32 count2 = poly2->m_count;
    const b2Vec2* n1s = poly1->m_normals;
    const b2Vec2* v1s = poly1->m_vertices;
    const b2Vec2* v2s = poly2->m_vertices;
    // Moving poly1 into poly2's frame leaves the inner loop with untransformed vertices.
    b2Transform xf = b2MulT(xf2, xf1);

    int32 bestIndex = 0;
    float maxSeparation = -b2_floatMax;
    for (int32 i = 0; i < count1; ++i)
    {
        // Poly1's edge normal and vertex in poly2's frame.
        b2Vec2 n = b2Mul(xf.q, n1s[i]);
        b2Vec2 v1 = b2Mul(xf, v1s[i]);

        float si = b2_floatMax;
        for (int32 j = 0; j < count2; ++j)
        {
            float sij = b2Dot(n, v2s[j] - v1);
            if (sij < si)
                si = sij;
        }

        // For two squares of half width 1 with centres 1.9 apart along x, the facing edge gives
        // -0.1, the far one -3.9 and the other two -2, so -0.1 wins. Equal values keep the lower
        // index.
        if (si > maxSeparation)
        {
            maxSeparation = si;
            bestIndex = i;
        }
    }

    *edgeIndex = bestIndex;
    return maxSeparation;
}

namespace
{
// The edge of poly2 most anti-parallel to edge1 of poly1, in world coordinates.
void FindIncidentEdge(b2ClipVertex c[2], const b2PolygonShape* poly1, const b2Transform& xf1, int32 edge1,
                      const b2PolygonShape* poly2, const b2Transform& xf2)
{
    const b2Vec2* normals1 = poly1->m_normals;
    int32 count2 = poly2->m_count;
    const b2Vec2* vertices2 = poly2->m_vertices;
    const b2Vec2* normals2 = poly2->m_normals;

    // The reference normal in poly2's frame.
    b2Vec2 normal1 = b2MulT(xf2.q, b2Mul(xf1.q, normals1[edge1]));

    int32 index = 0;
    float minDot = b2_floatMax;
    for (int32 i = 0; i < count2; ++i)
    {
        float dot = b2Dot(normal1, normals2[i]);
        if (dot < minDot)
        {
            minDot = dot;
            index = i;
        }
    }

    int32 i1 = index;
    // The edge after the last vertex closes the polygon, so its second end is vertex 0.
    int32 i2 = i1 + 1 < count2 ? i1 + 1 : 0;

    const int32 ends[2] = {i1, i2};
    for (int32 k = 0; k < 2; ++k)
    {
        c[k].v = b2Mul(xf2, vertices2[ends[k]]);
        // In these ids the A half means the reference polygon, whichever shape that is;
        // b2CollidePolygons swaps the halves when the reference is B.
        c[k].id.cf.indexA = (uint8)edge1;
        c[k].id.cf.indexB = (uint8)ends[k];
        c[k].id.cf.typeA = b2ContactFeature::e_face;
        c[k].id.cf.typeB = b2ContactFeature::e_vertex;
    }
}
}

void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polyA, const b2Transform& xfA,
                       const b2PolygonShape* polyB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    float totalRadius = polyA->m_radius + polyB->m_radius;

    int32 edgeA = 0;
    float separationA = b2FindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
    // One axis with a gap wider than the skins is proof enough, which saves the second search.
    if (separationA > totalRadius)
        return;

    int32 edgeB = 0;
    float separationB = b2FindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > totalRadius)
        return;

    // The reference face is on A unless B's separates clearly more.
    const b2PolygonShape* poly1;
    const b2PolygonShape* poly2;
    b2Transform xf1, xf2;
    int32 edge1;
    uint8 flip;
    const float k_tol = 0.1f * b2_linearTolerance;

    // Near ties go to A. Without the margin, rounding could switch the reference face between
    // steps, which would change the point keys and break their match with the previous manifold.
    if (separationB > separationA + k_tol)
    {
        poly1 = polyB;
        poly2 = polyA;
        xf1 = xfB;
        xf2 = xfA;
        edge1 = edgeB;
        manifold->type = b2Manifold::e_faceB;
        flip = 1;
    }
    else
    {
        poly1 = polyA;
        poly2 = polyB;
        xf1 = xfA;
        xf2 = xfB;
        edge1 = edgeA;
        manifold->type = b2Manifold::e_faceA;
        flip = 0;
    }

    b2ClipVertex incidentEdge[2];
    FindIncidentEdge(incidentEdge, poly1, xf1, edge1, poly2, xf2);

    int32 count1 = poly1->m_count;
    const b2Vec2* vertices1 = poly1->m_vertices;

    int32 iv1 = edge1;
    int32 iv2 = edge1 + 1 < count1 ? edge1 + 1 : 0;

    b2Vec2 v11 = vertices1[iv1];
    b2Vec2 v12 = vertices1[iv2];

    b2Vec2 localTangent = v12 - v11;
    localTangent.Normalize();

    // Turns the tangent clockwise: (0,1) on the right side of a counter-clockwise polygon gives
    // the outward normal (1,0).
    b2Vec2 localNormal = b2Cross(localTangent, 1.0f);
    b2Vec2 planePoint = 0.5f * (v11 + v12);

    b2Vec2 tangent = b2Mul(xf1.q, localTangent);
    b2Vec2 normal = b2Cross(tangent, 1.0f);

    v11 = b2Mul(xf1, v11);
    v12 = b2Mul(xf1, v12);

    // Face offset and the side planes of the reference face.
    float frontOffset = b2Dot(normal, v11);
    // The side planes are moved outwards by the skins. For a face from x = 0 to 2 and a
    // totalRadius of 0.02, points from -0.02 to 2.02 survive.
    float sideOffset1 = -b2Dot(tangent, v11) + totalRadius;
    float sideOffset2 = b2Dot(tangent, v12) + totalRadius;

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    // The second clip takes the first one's output, so both planes bound the result. iv1 and iv2
    // name the reference vertex in the id of a point created at a plane.
    int32 np = b2ClipSegmentToLine(clipPoints1, incidentEdge, -tangent, sideOffset1, iv1);
    if (np < 2)
        return;
    np = b2ClipSegmentToLine(clipPoints2, clipPoints1, tangent, sideOffset2, iv2);
    if (np < 2)
        return;

    manifold->localNormal = localNormal;
    manifold->localPoint = planePoint;

    int32 pointCount = 0;
    for (int32 i = 0; i < b2_maxManifoldPoints; ++i)
    {
        // Clipping bounds the points only sideways, so one end of a tilted edge may still be too
        // far from the face and is dropped here.
        float separation = b2Dot(normal, clipPoints2[i].v) - frontOffset;
        if (separation <= totalRadius)
        {
            b2ManifoldPoint* cp = manifold->points + pointCount;
            // Stored on the incident polygon, which is the frame
            // b2WorldManifold::InitializeFromFace expects.
            cp->localPoint = b2MulT(xf2, clipPoints2[i].v);
            cp->id = clipPoints2[i].id;
            if (flip)
            {
                // The copy is needed because the swap overwrites the fields it reads.
                b2ContactFeature cf = cp->id.cf;
                cp->id.cf.indexA = cf.indexB;
                cp->id.cf.indexB = cf.indexA;
                cp->id.cf.typeA = cf.typeB;
                cp->id.cf.typeB = cf.typeA;
            }
            ++pointCount;
        }
    }

    manifold->pointCount = pointCount;
}
