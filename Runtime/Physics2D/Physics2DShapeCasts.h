#pragma once

// The circle and box casts of Physics2DManager: a shape swept along a straight
// path at a constant angle through the 2D world, reporting the colliders it
// would touch in the order it would touch them. The candidates stand still at
// their current poses; each one's earliest touch comes from the time of impact.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Physics2D/RaycastHit2D.h"
#include "Runtime/Physics2D/solver/b2BlockAllocator.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2Distance.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/solver/b2WorldCallbacks.h"

/// The sweep shared by the circle and box casts. A cast sets itself up on its
/// first run; its temporary contacts come from its own block allocator, and
/// its cast fixture is never attached to a body.
class Cast2DQueryBase : public b2QueryCallback
{
public:
    /// One collider fixture inside the swept box and, once hit, where.
    struct FixtureContact
    {
        b2Fixture* fixture;
        int childIndex;  // -1 until a child is hit
        float fraction;
        float distance;
        b2Transform castTransform;  // the cast shape at the hit; its position is the centroid
        b2Transform bodyTransform;
    };

    Cast2DQueryBase(const Vector2f& start, const Vector2f& end, float angle, int layerMask, float minDepth,
                    float maxDepth, dynamic_array<RaycastHit2D>& results);
    ~Cast2DQueryBase() override;

    /// Clears the results and fills them in order of fraction; their count.
    int RunQuery(bool forceStartCheck);
    bool ReportFixture(b2Fixture* fixture) override;

protected:
    /// Makes the shape the query sweeps (in its own coordinates, centred on the origin).
    virtual b2Shape* InitializeCastShape() = 0;

private:
    void InitializeQuery();
    /// Finds the earliest hit of the candidate's children; false when none is hit.
    bool FindEarliestChildHit(FixtureContact& candidate, bool checkStart);
    void AddFixtureContact(const FixtureContact& candidate);
    /// The hit of a candidate from the manifold of a temporary contact; false without manifold points.
    bool ConvertToRaycastHit(const FixtureContact& candidate, RaycastHit2D& hit);

    Vector2f m_Start;
    Vector2f m_End;
    float m_Angle;  // radians
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    b2Shape* m_CastShape;
    b2Fixture m_CastFixture;
    b2Transform m_CastTransform;
    b2Vec2 m_SweptLower;
    b2Vec2 m_SweptUpper;
    b2DistanceProxy m_CastProxy;
    b2Sweep m_CastSweep;
    b2BlockAllocator m_Allocator;
    dynamic_array<RaycastHit2D>& m_Results;
    dynamic_array<FixtureContact> m_Candidates;
    bool m_Initialized;
};

class CircleCast2DQuery : public Cast2DQueryBase
{
public:
    CircleCast2DQuery(const Vector2f& start, float radius, const Vector2f& end, int layerMask, float minDepth,
                      float maxDepth, dynamic_array<RaycastHit2D>& results)
        : Cast2DQueryBase(start, end, 0.0f, layerMask, minDepth, maxDepth, results), m_Radius(radius)
    {
    }

protected:
    b2Shape* InitializeCastShape() override;

private:
    b2CircleShape m_Circle;
    float m_Radius;
};

class BoxCast2DQuery : public Cast2DQueryBase
{
public:
    /// angle in radians.
    BoxCast2DQuery(const Vector2f& start, const Vector2f& size, float angle, const Vector2f& end, int layerMask,
                   float minDepth, float maxDepth, dynamic_array<RaycastHit2D>& results)
        : Cast2DQueryBase(start, end, angle, layerMask, minDepth, maxDepth, results), m_Size(size)
    {
    }

protected:
    b2Shape* InitializeCastShape() override;

private:
    b2PolygonShape m_Box;
    Vector2f m_Size;
};
