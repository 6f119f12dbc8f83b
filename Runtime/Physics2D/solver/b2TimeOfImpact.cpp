/*
 * Finds the first fraction of two sweeps at which the shapes come within a target distance. Each
 * outer pass runs a distance query at the current time t1, and the simplex cache it fills selects
 * a separation axis. Inner passes then pull t2 back from the end of the sweep until the deepest
 * points on that axis are at the target, and t1 moves up to it. The axis is rebuilt after every
 * such move, since another feature may now be closest.
 */
#include "Runtime/Physics2D/solver/b2TimeOfImpact.h"

// Builds the axis from the cached closest features at t1. One cached point gives an axis fixed in
// world space; two give a face normal that turns with its body. Three would mean overlap, which
// the caller has to rule out beforehand. The proxies are held by pointer and must outlive this
// object.
float b2SeparationFunction::Initialize(const b2SimplexCache* cache, const b2DistanceProxy* proxyA,
                                       const b2Sweep& sweepA, const b2DistanceProxy* proxyB, const b2Sweep& sweepB,
                                       float t1)
{
    m_proxyA = proxyA;
    m_proxyB = proxyB;
    int32 count = cache->count;
    b2Assert(0 < count && count < 3);

    m_sweepA = sweepA;
    m_sweepB = sweepB;

    b2Transform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t1);
    m_sweepB.GetTransform(&xfB, t1);

    if (count == 1)
    {
        m_type = e_points;
        b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(cache->indexA[0]));
        b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(cache->indexB[0]));
        m_axis = pointB - pointA;
        return m_axis.Normalize();
    }

    // Two points on B and one on A: a face of B; otherwise a face of A.
    if (cache->indexA[0] == cache->indexA[1])
    {
        m_type = e_faceB;
        return InitializeFace(proxyB, xfB, cache->indexB[0], cache->indexB[1], proxyA, xfA, cache->indexA[0]);
    }
    m_type = e_faceA;
    return InitializeFace(proxyA, xfA, cache->indexA[0], cache->indexA[1], proxyB, xfB, cache->indexB[0]);
}

float b2SeparationFunction::InitializeFace(const b2DistanceProxy* faceProxy, const b2Transform& xfFace, int32 i1,
                                           int32 i2, const b2DistanceProxy* otherProxy, const b2Transform& xfOther,
                                           int32 j)
{
    b2Vec2 localPoint1 = faceProxy->GetVertex(i1);
    b2Vec2 localPoint2 = faceProxy->GetVertex(i2);

    // Axis and midpoint stay in the face's local frame, so they can be placed again at any later
    // time.
    m_axis = b2Cross(localPoint2 - localPoint1, 1.0f);
    m_axis.Normalize();
    b2Vec2 normal = b2Mul(xfFace.q, m_axis);

    m_localPoint = 0.5f * (localPoint1 + localPoint2);
    b2Vec2 pointFace = b2Mul(xfFace, m_localPoint);
    b2Vec2 pointOther = b2Mul(xfOther, otherProxy->GetVertex(j));

    // The axis points from the face towards the other shape.
    float s = b2Dot(pointOther - pointFace, normal);
    // With identity transforms, face midpoint (1, 0), axis (0, -1) and other point (1, 3), s is
    // -3: the axis flips to (0, 1) and 3 is returned.
    if (s < 0.0f)
    {
        m_axis = -m_axis;
        s = -s;
    }
    return s;
}

float b2SeparationFunction::FindMinSeparation(int32* indexA, int32* indexB, float t) const
{
    b2Transform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t);
    m_sweepB.GetTransform(&xfB, t);

    // The deepest points along the axis.
    switch (m_type)
    {
        // The support points are A's furthest along the axis and B's furthest against it; the axis
        // is turned into each body's frame because GetSupport searches local vertices.
        case e_points:
            *indexA = m_proxyA->GetSupport(b2MulT(xfA.q, m_axis));
            *indexB = m_proxyB->GetSupport(b2MulT(xfB.q, -m_axis));
            break;

        // The face side is represented by m_localPoint, so its index is set to -1 and Separation
        // does not read it.
        case e_faceA:
            *indexA = -1;
            *indexB = m_proxyB->GetSupport(b2MulT(xfB.q, -b2Mul(xfA.q, m_axis)));
            break;

        case e_faceB:
            *indexB = -1;
            *indexA = m_proxyA->GetSupport(b2MulT(xfA.q, -b2Mul(xfB.q, m_axis)));
            break;

        default:
            *indexA = -1;
            *indexB = -1;
            return 0.0f;
    }
    return Separation(*indexA, *indexB, xfA, xfB);
}

// Measures the same pair of points at another time. The root finder needs this: fresh support
// points for each t would change the function it is solving.
float b2SeparationFunction::Evaluate(int32 indexA, int32 indexB, float t) const
{
    b2Transform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t);
    m_sweepB.GetTransform(&xfB, t);
    return Separation(indexA, indexB, xfA, xfB);
}

// A result below zero means the point has passed behind the face or, for e_points, beyond the
// other point along the axis.
float b2SeparationFunction::Separation(int32 indexA, int32 indexB, const b2Transform& xfA,
                                       const b2Transform& xfB) const
{
    switch (m_type)
    {
        case e_points:
        {
            b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
            b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
            return b2Dot(pointB - pointA, m_axis);
        }

        case e_faceA:
        {
            // The normal is rotated to the pose at this time, unlike the e_points axis, which is
            // used as it stands.
            b2Vec2 normal = b2Mul(xfA.q, m_axis);
            b2Vec2 pointA = b2Mul(xfA, m_localPoint);
            b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
            return b2Dot(pointB - pointA, normal);
        }

        case e_faceB:
        {
            b2Vec2 normal = b2Mul(xfB.q, m_axis);
            b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
            return b2Dot(pointA - pointB, normal);
        }
    }
    return 0.0f;
}

void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input)
{
    output->state = b2TOIOutput::e_pending;
    output->t = input->tMax;

    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;

    b2Sweep sweepA = input->sweepA;
    b2Sweep sweepB = input->sweepB;

    // Large rotations would make the root finder fail, so keep the angles small.
    sweepA.Normalize();
    sweepB.Normalize();

    float tMax = input->tMax;

    float totalRadius = proxyA->m_radius + proxyB->m_radius;
    // The target is a little less than the sum of the radii, so the skins already overlap slightly
    // at the reported time: radii of 0.5 each give 0.985. Very small radii fall back to the linear
    // tolerance.
    float target = b2Max(b2_linearTolerance, totalRadius - 3.0f * b2_linearTolerance);
    float tolerance = 0.25f * b2_linearTolerance;

    float t1 = 0.0f;
    const int32 k_maxIterations = 20;
    int32 iter = 0;

    // The distance queries work on the bare geometry, without the radii.
    b2SimplexCache cache;
    // The first query starts without a simplex; later passes hand the previous result back to
    // b2Distance.
    cache.count = 0;
    b2DistanceInput distanceInput;
    distanceInput.proxyA = input->proxyA;
    distanceInput.proxyB = input->proxyB;
    distanceInput.useRadii = false;

    // Each outer pass advances t1 to a safe fraction or finishes.
    for (;;)
    {
        b2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);

        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        b2DistanceOutput distanceOutput;
        b2Distance(&distanceOutput, &cache, &distanceInput);

        // This test has to come before the separation function is built, because overlapping
        // shapes offer no usable axis.
        if (distanceOutput.distance <= 0.0f)
        {
            output->state = b2TOIOutput::e_overlapped;
            output->t = 0.0f;
            break;
        }

        if (distanceOutput.distance < target + tolerance)
        {
            output->state = b2TOIOutput::e_touching;
            output->t = t1;
            break;
        }

        b2SeparationFunction fcn;
        fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);

        // Resolve the deepest point at t2, one point per pass.
        bool done = false;
        // Each attempt first tries the whole remaining sweep, and t2 only moves back when some
        // point gets too deep.
        float t2 = tMax;
        int32 pushBackIter = 0;
        for (;;)
        {
            int32 indexA, indexB;
            float s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);

            // Apart at the end of the sweep.
            if (s2 > target + tolerance)
            {
                output->state = b2TOIOutput::e_separated;
                output->t = tMax;
                done = true;
                break;
            }

            // Within the tolerance at t2: the sweeps may advance to t2.
            if (s2 > target - tolerance)
            {
                t1 = t2;
                break;
            }

            // Uses the points that were deepest at t2, so s1 and s2 are values of one function at
            // the two ends of the interval.
            float s1 = fcn.Evaluate(indexA, indexB, t1);

            // The root finder lost the root.
            if (s1 < target - tolerance)
            {
                output->state = b2TOIOutput::e_failed;
                output->t = t1;
                done = true;
                break;
            }

            // Touching at t1.
            if (s1 <= target + tolerance)
            {
                output->state = b2TOIOutput::e_touching;
                output->t = t1;
                done = true;
                break;
            }

            // The root of s(t) = target in [t1, t2], by alternating bisection and secant steps.
            int32 rootIterCount = 0;
            // From here s1 lies above the target and s2 below it. The updates below keep the root
            // between a1 and a2, and s2 - s1 cannot be zero.
            float a1 = t1, a2 = t2;
            for (;;)
            {
                ++rootIterCount;
                float t;
                // Odd rounds bisect, which halves the bracket whatever the curve's shape; even
                // rounds use the secant, which is quicker on a nearly straight curve. For [0, 1]
                // with s1 = 0.045, s2 = -0.155 and target 0.005, bisection tries 0.5 and the
                // secant 0.2.
                if (rootIterCount & 1)
                    t = 0.5f * (a1 + a2);
                else
                    t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);

                float s = fcn.Evaluate(indexA, indexB, t);

                if (b2Abs(s - target) < tolerance)
                {
                    // Only this pair of points is resolved at the new t2; the next pass looks
                    // there for another pair that may be deeper.
                    t2 = t;
                    break;
                }

                if (s > target)
                {
                    a1 = t;
                    s1 = s;
                }
                else
                {
                    a2 = t;
                    s2 = s;
                }

                if (rootIterCount == 50)
                    break;
            }

            ++pushBackIter;
            // Ends the push-back after eight rounds; t1 is then unchanged and the outer loop
            // starts again with a new distance query.
            if (pushBackIter == b2_maxPolygonVertices)
                break;
        }

        ++iter;

        if (done)
            break;

        if (iter == k_maxIterations)
        {
            // Running out of passes still reports t1, the last fraction the search had reached.
            output->state = b2TOIOutput::e_failed;
            output->t = t1;
            break;
        }
    }
}
