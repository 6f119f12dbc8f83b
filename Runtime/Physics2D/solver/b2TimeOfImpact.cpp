#include "Runtime/Physics2D/solver/b2TimeOfImpact.h"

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
        b2Vec2 localPointA = m_proxyA->GetVertex(cache->indexA[0]);
        b2Vec2 localPointB = m_proxyB->GetVertex(cache->indexB[0]);
        b2Vec2 pointA = b2Mul(xfA, localPointA);
        b2Vec2 pointB = b2Mul(xfB, localPointB);
        m_axis = pointB - pointA;
        float s = m_axis.Normalize();
        return s;
    }

    if (cache->indexA[0] == cache->indexA[1])
    {
        // Two points on B and one on A: a face of B.
        m_type = e_faceB;
        b2Vec2 localPointB1 = proxyB->GetVertex(cache->indexB[0]);
        b2Vec2 localPointB2 = proxyB->GetVertex(cache->indexB[1]);

        m_axis = b2Cross(localPointB2 - localPointB1, 1.0f);
        m_axis.Normalize();
        b2Vec2 normal = b2Mul(xfB.q, m_axis);

        m_localPoint = 0.5f * (localPointB1 + localPointB2);
        b2Vec2 pointB = b2Mul(xfB, m_localPoint);

        b2Vec2 localPointA = proxyA->GetVertex(cache->indexA[0]);
        b2Vec2 pointA = b2Mul(xfA, localPointA);

        float s = b2Dot(pointA - pointB, normal);
        if (s < 0.0f)
        {
            m_axis = -m_axis;
            s = -s;
        }
        return s;
    }

    // Two points on A and one or two on B: a face of A.
    m_type = e_faceA;
    b2Vec2 localPointA1 = m_proxyA->GetVertex(cache->indexA[0]);
    b2Vec2 localPointA2 = m_proxyA->GetVertex(cache->indexA[1]);

    m_axis = b2Cross(localPointA2 - localPointA1, 1.0f);
    m_axis.Normalize();
    b2Vec2 normal = b2Mul(xfA.q, m_axis);

    m_localPoint = 0.5f * (localPointA1 + localPointA2);
    b2Vec2 pointA = b2Mul(xfA, m_localPoint);

    b2Vec2 localPointB = m_proxyB->GetVertex(cache->indexB[0]);
    b2Vec2 pointB = b2Mul(xfB, localPointB);

    float s = b2Dot(pointB - pointA, normal);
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

    switch (m_type)
    {
        case e_points:
        {
            b2Vec2 axisA = b2MulT(xfA.q, m_axis);
            b2Vec2 axisB = b2MulT(xfB.q, -m_axis);

            *indexA = m_proxyA->GetSupport(axisA);
            *indexB = m_proxyB->GetSupport(axisB);

            b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(*indexA));
            b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(*indexB));
            return b2Dot(pointB - pointA, m_axis);
        }

        case e_faceA:
        {
            b2Vec2 normal = b2Mul(xfA.q, m_axis);
            b2Vec2 pointA = b2Mul(xfA, m_localPoint);

            b2Vec2 axisB = b2MulT(xfB.q, -normal);

            *indexA = -1;
            *indexB = m_proxyB->GetSupport(axisB);

            b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(*indexB));
            return b2Dot(pointB - pointA, normal);
        }

        case e_faceB:
        {
            b2Vec2 normal = b2Mul(xfB.q, m_axis);
            b2Vec2 pointB = b2Mul(xfB, m_localPoint);

            b2Vec2 axisA = b2MulT(xfA.q, -normal);

            *indexB = -1;
            *indexA = m_proxyA->GetSupport(axisA);

            b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(*indexA));
            return b2Dot(pointA - pointB, normal);
        }
    }

    *indexA = -1;
    *indexB = -1;
    return 0.0f;
}

float b2SeparationFunction::Evaluate(int32 indexA, int32 indexB, float t) const
{
    b2Transform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t);
    m_sweepB.GetTransform(&xfB, t);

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
    float target = b2Max(b2_linearTolerance, totalRadius - 3.0f * b2_linearTolerance);
    float tolerance = 0.25f * b2_linearTolerance;

    float t1 = 0.0f;
    const int32 k_maxIterations = 20;
    int32 iter = 0;

    // The distance queries work on the bare geometry, without the radii.
    b2SimplexCache cache;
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
            float a1 = t1, a2 = t2;
            for (;;)
            {
                ++rootIterCount;
                float t;
                if (rootIterCount & 1)
                    t = 0.5f * (a1 + a2);
                else
                    t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);

                float s = fcn.Evaluate(indexA, indexB, t);

                if (b2Abs(s - target) < tolerance)
                {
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
            if (pushBackIter == b2_maxPolygonVertices)
                break;
        }

        ++iter;

        if (done)
            break;

        if (iter == k_maxIterations)
        {
            output->state = b2TOIOutput::e_failed;
            output->t = t1;
            break;
        }
    }
}
