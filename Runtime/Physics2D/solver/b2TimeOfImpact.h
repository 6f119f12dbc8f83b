#pragma once

// Time of impact of two shapes moving along their sweeps, by conservative
// advancement on a separating axis.

#include "Runtime/Physics2D/solver/b2Distance.h"

struct b2TOIInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Sweep sweepA;
    b2Sweep sweepB;
    /// The sweep fraction at which the search ends (at most 1).
    float tMax = 0.0f;
};

struct b2TOIOutput
{
    enum State
    {
        e_pending = 0,
        e_failed = 1,
        e_overlapped = 2,
        e_touching = 3,
        e_separated = 4
    };

    State state = e_pending;
    float t = 0.0f;
};

/// The separating axis of two moving proxies, taken from a distance simplex.
struct b2SeparationFunction
{
    enum Type
    {
        e_points = 0,
        e_faceA = 1,
        e_faceB = 2
    };

    /// Builds the axis from the cached simplex at t1; returns the separation there.
    float Initialize(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Sweep& sweepA,
                     const b2DistanceProxy* proxyB, const b2Sweep& sweepB, float t1);
    /// The deepest points along the axis at t, and their separation.
    float FindMinSeparation(int32* indexA, int32* indexB, float t) const;
    /// The separation of the given points along the axis at t.
    float Evaluate(int32 indexA, int32 indexB, float t) const;

    /// Axis and local point from the face i1-i2 of faceProxy; returns the
    /// separation of vertex j of otherProxy from it.
    float InitializeFace(const b2DistanceProxy* faceProxy, const b2Transform& xfFace, int32 i1, int32 i2,
                         const b2DistanceProxy* otherProxy, const b2Transform& xfOther, int32 j);
    /// Separation of the given points along the axis with the shapes placed by xfA and xfB.
    float Separation(int32 indexA, int32 indexB, const b2Transform& xfA, const b2Transform& xfB) const;

    const b2DistanceProxy* m_proxyA = nullptr;
    const b2DistanceProxy* m_proxyB = nullptr;
    b2Sweep m_sweepA, m_sweepB;
    Type m_type = e_points;
    b2Vec2 m_localPoint;
    b2Vec2 m_axis;
};

/// The first fraction of the sweeps at which the proxies come within the
/// target distance; see b2TOIOutput::State for the outcomes.
void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input);
