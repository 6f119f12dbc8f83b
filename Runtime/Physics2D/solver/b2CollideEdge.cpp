/*
 * Builds contact manifolds for a line segment, with optional neighbouring vertices, against a
 * circle or a convex polygon. The circle test sorts the centre into the region of an end point or
 * of the face and writes at most one point. The polygon test works in the edge's frame: it fixes
 * side, normal and limits, compares the edge's axis with the polygon's, then clips the incident
 * segment against the reference face. Its steps share the collider's members, so they must run in
 * the order Collide gives them. Both tests clear pointCount before their first exit, so an early
 * return means no contact.
 */
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2EPCollider.h"
#include "Runtime/Physics2D/solver/b2EdgeShape.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"

namespace
{
// One contact point at the circle's centre against a feature of the edge.
void SetCircleContact(b2Manifold* manifold, b2Manifold::Type type, const b2Vec2& localNormal,
                      const b2Vec2& localPoint, uint8 indexA, uint8 typeA, const b2CircleShape* circleB)
{
    // These four bytes become the key that b2GetPointStates compares. The circle's half is
    // constant, so the key changes only with the edge's feature, for instance when the circle
    // rolls from the face onto an end point.
    b2ContactFeature cf;
    cf.indexA = indexA;
    cf.indexB = 0;
    cf.typeA = typeA;
    cf.typeB = b2ContactFeature::e_vertex;

    manifold->pointCount = 1;
    manifold->type = type;
    manifold->localNormal = localNormal;
    manifold->localPoint = localPoint;
    manifold->points[0].id.key = 0;
    manifold->points[0].id.cf = cf;
    manifold->points[0].localPoint = circleB->m_p;
}

// An incident point of the edge-polygon clipping: its position and the
// features it stands for (the edge's first face or vertex is always index 0).
void SetIncidentPoint(b2ClipVertex& point, const b2Vec2& position, int32 indexB, uint8 typeA, uint8 typeB)
{
    point.v = position;
    point.id.cf.indexA = 0;
    point.id.cf.indexB = (uint8)indexB;
    point.id.cf.typeA = typeA;
    point.id.cf.typeB = typeB;
}

// The circle against the edge's first vertex, unless the previous segment owns it.
void CollideCircleWithEdgeVertexA(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Vec2& Q, float radius,
                                  const b2CircleShape* circleB)
{
    b2Vec2 A = edgeA->m_vertex1;
    // Compares squares to spare a root. A distance exactly equal to the radius still counts as
    // contact.
    if (b2DistanceSquared(Q, A) > radius * radius)
        return;

    // The previous segment owns the circle when it lies in that segment's region.
    if (edgeA->m_hasVertex0)
    {
        // With vertex0 (-1,0), A (0,0) and Q (-0.1,0.2), the dot product is 0.1, so the contact is
        // left to the previous segment. Without this check a circle crossing the joint could get a
        // contact from both segments.
        b2Vec2 e1 = A - edgeA->m_vertex0;
        if (b2Dot(e1, A - Q) > 0.0f)
            return;
    }

    // The zero normal is a placeholder: for e_circles, b2WorldManifold::Initialize derives the
    // normal from the two centres.
    SetCircleContact(manifold, b2Manifold::e_circles, b2Vec2_zero, A, 0, b2ContactFeature::e_vertex, circleB);
}
}

// The order of the regions matters: the face case at the end may assume that u and v are both
// positive, so the projection falls strictly between the end points.
void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                            const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;

    // The circle's centre in the edge's frame.
    b2Vec2 Q = b2MulT(xfA, b2Mul(xfB, circleB->m_p));

    b2Vec2 A = edgeA->m_vertex1, B = edgeA->m_vertex2;
    b2Vec2 e = B - A;

    // Barycentric coordinates.
    float u = b2Dot(e, B - Q);
    float v = b2Dot(e, Q - A);

    // The edge's own skin counts too, so contact starts before the circle reaches the bare
    // segment.
    float radius = edgeA->m_radius + circleB->m_radius;

    // Region A.
    if (v <= 0.0f)
    {
        CollideCircleWithEdgeVertexA(manifold, edgeA, Q, radius, circleB);
        return;
    }

    // Region B.
    if (u <= 0.0f)
    {
        if (b2DistanceSquared(Q, B) > radius * radius)
            return;

        // The next segment owns the circle when it lies in that segment's region.
        if (edgeA->m_hasVertex3)
        {
            b2Vec2 e2 = edgeA->m_vertex3 - B;
            if (b2Dot(e2, Q - B) > 0.0f)
                return;
        }

        SetCircleContact(manifold, b2Manifold::e_circles, b2Vec2_zero, B, 1, b2ContactFeature::e_vertex, circleB);
        return;
    }

    // Region AB. An edge too short to give a direction (shorter than the
    // float epsilon) is met at vertex A, as in region A.
    float den = b2Dot(e, e);
    // Guards the division by den below.
    if (den < b2_floatEpsilon * b2_floatEpsilon)
    {
        CollideCircleWithEdgeVertexA(manifold, edgeA, Q, radius, circleB);
        return;
    }
    // Since u + v equals den, this is the projection of Q on the edge. With A (0,0), B (4,0) and Q
    // (1,2), u is 12, v is 4 and den is 16, which gives P (1,0).
    b2Vec2 P = (1.0f / den) * (u * A + v * B);
    if (b2DistanceSquared(Q, P) > radius * radius)
        return;

    // The edge collides from both sides, so the perpendicular is turned towards the circle. A
    // centre exactly on the line keeps the unflipped direction.
    b2Vec2 n(-e.y, e.x);
    if (b2Dot(n, Q - A) < 0.0f)
        n.Set(-n.x, -n.y);
    n.Normalize();

    SetCircleContact(manifold, b2Manifold::e_faceA, n, A, 0, b2ContactFeature::e_face, circleB);
}

// Runs a separating axis test over the edge normal and the polygon normals, then clips. The
// members set here are read by the helpers, so a new step must come after the ones that fill its
// inputs.
void b2EPCollider::Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                           const b2PolygonShape* polygonBShape, const b2Transform& xfB)
{
    SetUpEdge(edgeA, xfA, polygonBShape, xfB);

    // The polygon in the edge's frame.
    polygonB.count = polygonBShape->m_count;
    for (int32 i = 0; i < polygonBShape->m_count; ++i)
    {
        // Points take the whole transform but normals only the rotation; a translated normal would
        // lose its direction and unit length.
        polygonB.vertices[i] = b2Mul(xf, polygonBShape->m_vertices[i]);
        polygonB.normals[i] = b2Mul(xf.q, polygonBShape->m_normals[i]);
    }

    // Must be set before ComputePolygonSeparation and WriteManifoldPoints, which both use it as
    // the largest gap that still counts as contact.
    radius = 2.0f * b2_polygonRadius;

    manifold->pointCount = 0;

    b2EPAxis edgeAxis = ComputeEdgeSeparation();
    if (edgeAxis.type == b2EPAxis::e_noAxis)
        return;
    if (edgeAxis.separation > radius)
        return;

    // This may yield e_noAxis when the neighbours' limits rule out all polygon normals. That is no
    // proof of a gap, so the edge axis is then used.
    b2EPAxis polygonAxis = ComputePolygonSeparation();
    if (polygonAxis.type != b2EPAxis::e_noAxis && polygonAxis.separation > radius)
        return;

    // Hysteresis favours the edge axis, so that the choice does not flicker.
    const float k_relativeTol = 0.98f;
    const float k_absoluteTol = 0.001f;

    // For an edge separation of 0.01 the polygon axis must exceed 0.98 * 0.01 + 0.001 = 0.0108 to
    // win.
    b2EPAxis primaryAxis;
    if (polygonAxis.type == b2EPAxis::e_noAxis)
        primaryAxis = edgeAxis;
    else if (polygonAxis.separation > k_relativeTol * edgeAxis.separation + k_absoluteTol)
        primaryAxis = polygonAxis;
    else
        primaryAxis = edgeAxis;

    b2ClipVertex ie[2];
    b2EPReferenceFace rf;
    manifold->type = primaryAxis.type == b2EPAxis::e_edgeA ? b2Manifold::e_faceA : b2Manifold::e_faceB;
    FindIncidentAndReferenceFaces(primaryAxis, ie, rf);

    // Both side normals point outwards along the face, away from its middle. This relies on
    // faceVertex1 and faceVertex2 being ordered to suit rf.normal, which
    // FindIncidentAndReferenceFaces ensures.
    rf.sideNormal1.Set(rf.normal.y, -rf.normal.x);
    rf.sideNormal2 = -rf.sideNormal1;
    rf.sideOffset1 = b2Dot(rf.sideNormal1, rf.faceVertex1);
    rf.sideOffset2 = b2Dot(rf.sideNormal2, rf.faceVertex2);

    // Clip the incident points to the side planes of the reference face.
    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    // Fewer than two points means that the incident segment lies beyond this side plane, or
    // touches it with just one end. The planes pass exactly through the face's ends, without the
    // radius allowance that b2CollidePolygons adds.
    int32 np = b2ClipSegmentToLine(clipPoints1, ie, rf.sideNormal1, rf.sideOffset1, rf.i1);
    if (np < b2_maxManifoldPoints)
        return;
    np = b2ClipSegmentToLine(clipPoints2, clipPoints1, rf.sideNormal2, rf.sideOffset2, rf.i2);
    if (np < b2_maxManifoldPoints)
        return;

    WriteManifoldPoints(manifold, primaryAxis, rf, clipPoints2, polygonBShape);
}

// Computes the segment normals and the signed distances of the polygon's centroid from the three
// lines, then lets ChooseSide decide. normal0 and normal2 are set only when the matching neighbour
// exists, so they may be read only under the same flags.
void b2EPCollider::SetUpEdge(const b2EdgeShape* edgeA, const b2Transform& xfA, const b2PolygonShape* polygonBShape,
                             const b2Transform& xfB)
{
    xf = b2MulT(xfA, xfB);
    centroidB = b2Mul(xf, polygonBShape->m_centroid);

    vertex0 = edgeA->m_vertex0;
    vertex1 = edgeA->m_vertex1;
    vertex2 = edgeA->m_vertex2;
    vertex3 = edgeA->m_vertex3;

    bool hasVertex0 = edgeA->m_hasVertex0;
    bool hasVertex3 = edgeA->m_hasVertex3;

    b2Vec2 edge1 = vertex2 - vertex1;
    edge1.Normalize();
    // The normal is the edge direction turned clockwise: an edge along (1,0) has normal1 (0,-1),
    // so its front is the side to the right of vertex1 to vertex2.
    normal1.Set(edge1.y, -edge1.x);
    float offset1 = b2Dot(normal1, centroidB - vertex1);
    float offset0 = 0.0f, offset2 = 0.0f;
    bool convex1 = false, convex2 = false;

    if (hasVertex0)
    {
        b2Vec2 edge0 = vertex1 - vertex0;
        edge0.Normalize();
        normal0.Set(edge0.y, -edge0.x);
        // A left turn at vertex1 is convex as seen from the front. An exactly straight joint
        // counts as convex here but not at vertex2, where the comparison is strict.
        convex1 = b2Cross(edge0, edge1) >= 0.0f;
        offset0 = b2Dot(normal0, centroidB - vertex0);
    }

    if (hasVertex3)
    {
        b2Vec2 edge2 = vertex3 - vertex2;
        edge2.Normalize();
        normal2.Set(edge2.y, -edge2.x);
        convex2 = b2Cross(edge1, edge2) > 0.0f;
        offset2 = b2Dot(normal2, centroidB - vertex2);
    }

    ChooseSide(hasVertex0, hasVertex3, convex1, convex2, offset0, offset1, offset2);
    // Depends on front, so it has to follow ChooseSide. The separation functions measure along
    // this normal.
    normal = front ? normal1 : -normal1;
}

// Which side of the edge the polygon is on, and the range of normals a
// polygon axis may have without catching on a neighbouring segment.
void b2EPCollider::ChooseSide(bool hasVertex0, bool hasVertex3, bool convex1, bool convex2, float offset0,
                              float offset1, float offset2)
{
    // The limits are read relative to the final normal. On the front, upperLimit governs normals
    // leaning towards vertex2 and lowerLimit those leaning towards vertex1; on the back the ends
    // swap. A limit opposite to the final normal leaves that end open, while one equal to it
    // admits only nearly parallel normals.
    if (hasVertex0 && hasVertex3)
    {
        if (convex1 && convex2)
        {
            // Around two convex corners the front is the union of the three half-planes, so being
            // before one segment is enough. The back needs all three offsets negative.
            front = offset0 >= 0.0f || offset1 >= 0.0f || offset2 >= 0.0f;
            if (front)
            {
                lowerLimit = normal0;
                upperLimit = normal2;
            }
            else
            {
                lowerLimit = -normal1;
                upperLimit = -normal1;
            }
        }
        else if (convex1)
        {
            // The convex joint at vertex1 widens the front, while the concave one at vertex2
            // narrows it: there the centroid must be before both segments.
            front = offset0 >= 0.0f || (offset1 >= 0.0f && offset2 >= 0.0f);
            if (front)
            {
                lowerLimit = normal0;
                upperLimit = normal1;
            }
            else
            {
                lowerLimit = -normal2;
                upperLimit = -normal1;
            }
        }
        else if (convex2)
        {
            front = offset2 >= 0.0f || (offset0 >= 0.0f && offset1 >= 0.0f);
            if (front)
            {
                lowerLimit = normal1;
                upperLimit = normal2;
            }
            else
            {
                lowerLimit = -normal1;
                upperLimit = -normal0;
            }
        }
        else
        {
            // Between two concave corners the front is a pocket, the intersection of the three
            // half-planes. From inside it only nearly normal1 is admitted, while the back may lean
            // as far as the neighbours' reversed normals.
            front = offset0 >= 0.0f && offset1 >= 0.0f && offset2 >= 0.0f;
            if (front)
            {
                lowerLimit = normal1;
                upperLimit = normal1;
            }
            else
            {
                lowerLimit = -normal2;
                upperLimit = -normal0;
            }
        }
    }
    else if (hasVertex0)
    {
        if (convex1)
        {
            // Take an edge from (0,0) to (1,0) with vertex0 (0,1). A centroid at (-0.5,0.2) has
            // offset1 -0.2 but offset0 0.5, so it is in front, around the corner.
            front = offset0 >= 0.0f || offset1 >= 0.0f;
            if (front)
            {
                lowerLimit = normal0;
                // The reversed normal leaves the vertex2 end open, as no neighbour there could be
                // caught on.
                upperLimit = -normal1;
            }
            else
            {
                lowerLimit = normal1;
                upperLimit = -normal1;
            }
        }
        else
        {
            front = offset0 >= 0.0f && offset1 >= 0.0f;
            if (front)
            {
                lowerLimit = normal1;
                upperLimit = -normal1;
            }
            else
            {
                lowerLimit = normal1;
                upperLimit = -normal0;
            }
        }
    }
    else if (hasVertex3)
    {
        if (convex2)
        {
            front = offset1 >= 0.0f || offset2 >= 0.0f;
            if (front)
            {
                lowerLimit = -normal1;
                upperLimit = normal2;
            }
            else
            {
                lowerLimit = -normal1;
                upperLimit = normal1;
            }
        }
        else
        {
            front = offset1 >= 0.0f && offset2 >= 0.0f;
            if (front)
            {
                lowerLimit = -normal1;
                upperLimit = normal1;
            }
            else
            {
                lowerLimit = -normal2;
                upperLimit = normal1;
            }
        }
    }
    else
    {
        // With no neighbours the sign of one offset decides, and zero counts as front. Both ends
        // stay open, so the limits reject no polygon normal.
        front = offset1 >= 0.0f;
        if (front)
        {
            lowerLimit = -normal1;
            upperLimit = -normal1;
        }
        else
        {
            lowerLimit = normal1;
            upperLimit = normal1;
        }
    }
}

// The reference face supplies the clipping planes and the contact normal, and the incident segment
// on the other shape is what gets clipped. All positions here are in the edge's frame.
void b2EPCollider::FindIncidentAndReferenceFaces(const b2EPAxis& primaryAxis, b2ClipVertex ie[2],
                                                 b2EPReferenceFace& rf) const
{
    if (primaryAxis.type == b2EPAxis::e_edgeA)
    {
        // The polygon edge most anti-parallel to the normal.
        int32 bestIndex = 0;
        float bestValue = b2Dot(normal, polygonB.normals[0]);
        for (int32 i = 1; i < polygonB.count; ++i)
        {
            float value = b2Dot(normal, polygonB.normals[i]);
            if (value < bestValue)
            {
                bestValue = value;
                bestIndex = i;
            }
        }

        int32 i1 = bestIndex;
        // Wraps round after the last vertex: with four vertices, index 3 is followed by 0.
        int32 i2 = i1 + 1 < polygonB.count ? i1 + 1 : 0;

        SetIncidentPoint(ie[0], polygonB.vertices[i1], i1, b2ContactFeature::e_face, b2ContactFeature::e_vertex);
        SetIncidentPoint(ie[1], polygonB.vertices[i2], i2, b2ContactFeature::e_face, b2ContactFeature::e_vertex);

        if (front)
        {
            rf.i1 = 0;
            rf.i2 = 1;
            rf.faceVertex1 = vertex1;
            rf.faceVertex2 = vertex2;
            rf.normal = normal1;
        }
        else
        {
            // From the back the face is walked from vertex2 to vertex1. Swapping the vertices with
            // the normal keeps the side normals pointing outwards, and the swapped indices keep
            // the ids of clipped points tied to the right end.
            rf.i1 = 1;
            rf.i2 = 0;
            rf.faceVertex1 = vertex2;
            rf.faceVertex2 = vertex1;
            rf.normal = -normal1;
        }
        return;
    }

    SetIncidentPoint(ie[0], vertex1, primaryAxis.index, b2ContactFeature::e_vertex, b2ContactFeature::e_face);
    SetIncidentPoint(ie[1], vertex2, primaryAxis.index, b2ContactFeature::e_vertex, b2ContactFeature::e_face);

    rf.i1 = primaryAxis.index;
    rf.i2 = rf.i1 + 1 < polygonB.count ? rf.i1 + 1 : 0;
    rf.faceVertex1 = polygonB.vertices[rf.i1];
    rf.faceVertex2 = polygonB.vertices[rf.i2];
    rf.normal = polygonB.normals[rf.i1];
}

// Converts the clipped points to the frames the manifold type calls for and drops those further
// off than radius. Impulses are not written here.
void b2EPCollider::WriteManifoldPoints(b2Manifold* manifold, const b2EPAxis& primaryAxis, const b2EPReferenceFace& rf,
                                       const b2ClipVertex clipPoints2[2], const b2PolygonShape* polygonBShape) const
{
    if (primaryAxis.type == b2EPAxis::e_edgeA)
    {
        manifold->localNormal = rf.normal;
        manifold->localPoint = rf.faceVertex1;
    }
    else
    {
        // Taken from the shape itself, because polygonB and rf hold the edge's frame while an
        // e_faceB manifold needs the polygon's own.
        manifold->localNormal = polygonBShape->m_normals[rf.i1];
        manifold->localPoint = polygonBShape->m_vertices[rf.i1];
    }

    int32 pointCount = 0;
    for (int32 i = 0; i < b2_maxManifoldPoints; ++i)
    {
        // Kept points are packed from slot 0, so if only the second passes it lands in points[0].
        float separation = b2Dot(rf.normal, clipPoints2[i].v - rf.faceVertex1);
        if (separation <= radius)
        {
            b2ManifoldPoint* cp = manifold->points + pointCount;
            if (primaryAxis.type == b2EPAxis::e_edgeA)
            {
                // Brings the point back from the edge's frame to the polygon's. In the other
                // branch it lies on the edge and is already in the right frame.
                cp->localPoint = b2MulT(xf, clipPoints2[i].v);
                cp->id = clipPoints2[i].id;
            }
            else
            {
                cp->localPoint = clipPoints2[i].v;
                cp->id.cf.typeA = clipPoints2[i].id.cf.typeB;
                cp->id.cf.typeB = clipPoints2[i].id.cf.typeA;
                cp->id.cf.indexA = clipPoints2[i].id.cf.indexB;
                cp->id.cf.indexB = clipPoints2[i].id.cf.indexA;
            }
            ++pointCount;
        }
    }

    manifold->pointCount = pointCount;
}

b2EPAxis b2EPCollider::ComputeEdgeSeparation()
{
    b2EPAxis axis;
    axis.type = b2EPAxis::e_edgeA;
    axis.index = front ? 0 : 1;
    axis.separation = b2_floatMax;

    for (int32 i = 0; i < polygonB.count; ++i)
    {
        // The deepest vertex decides: distances of 0.5 and -0.02 give a separation of -0.02.
        float s = b2Dot(normal, polygonB.vertices[i] - vertex1);
        if (s < axis.separation)
            axis.separation = s;
    }
    return axis;
}

b2EPAxis b2EPCollider::ComputePolygonSeparation()
{
    b2EPAxis axis;
    axis.type = b2EPAxis::e_noAxis;
    axis.index = -1;
    axis.separation = -b2_floatMax;

    b2Vec2 perp(-normal.y, normal.x);

    for (int32 i = 0; i < polygonB.count; ++i)
    {
        // Reversed so that it points from the edge towards the polygon, like normal, which makes
        // the two comparable with the limits.
        b2Vec2 n = -polygonB.normals[i];

        float s1 = b2Dot(n, polygonB.vertices[i] - vertex1);
        float s2 = b2Dot(n, polygonB.vertices[i] - vertex2);
        // The nearer end of the edge decides: gaps of 0.3 and 0.1 to this polygon face give 0.1.
        float s = b2Min(s1, s2);

        // Checked before the limits, since a gap along any normal proves separation, even along
        // one that could not serve as a contact normal.
        if (s > radius)
        {
            // No collision.
            axis.type = b2EPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
            return axis;
        }

        // Admit only normals inside the range of this segment's neighbours.
        if (b2Dot(n, perp) >= 0.0f)
        {
            // Rejects a normal that leans further from the edge normal than the limit does. If
            // normal is (0,1) and the limit (-0.6,0.8), then (-0.28,0.96) scores 0.16 and stays.
            if (b2Dot(n - upperLimit, normal) < -b2_angularTolerance)
                continue;
        }
        else
        {
            if (b2Dot(n - lowerLimit, normal) < -b2_angularTolerance)
                continue;
        }

        if (s > axis.separation)
        {
            axis.type = b2EPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
        }
    }
    return axis;
}

void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                             const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    // The collider is scratch space for one call, so nothing carries over between pairs.
    b2EPCollider collider;
    collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}
