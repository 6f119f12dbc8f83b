/*
 * Lifts, carries and damps dynamic bodies according to how much of each touching shape lies below
 * a horizontal surface line. ContactUpdateCallback finds the world height of the surface, then
 * asks the circle or polygon helper for the submerged area and its centroid. Both drive everything
 * that follows: the forces scale with the area and act at the centroid, which is what makes a
 * tilted body turn. Results go straight into the body's force and torque sums for the solver to
 * use.
 */
#include "Runtime/Physics2D/BuoyancyEffector2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/EffectorForces2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/solver/b2Settings.h"

namespace
{
const float kBuoyancyMaxAngle = 359.9999f;
const float kBuoyancyMaxValue = 1000000.0f;
const float kBuoyancyDegreesToRadians = 0.0174532924f;
const float kBuoyancyEpsilon = 1.1920929e-07f;
const float kBuoyancySmallestNormal = 1.1754944e-38f;
const float kBuoyancyPi = 3.14159265f;

/// The area of a circle fixture below the line and its world centroid; false when it stays dry.
bool CircleSubmergedArea2D(const b2Transform& transform, const b2CircleShape& circle, float surfaceLevel, float& area,
                           b2Vec2& centroid)
{
    const b2Vec2 centre = b2Mul(transform, circle.m_p);
    const float radius = circle.m_radius;
    const float above = centre.y - surfaceLevel;
    const float depth = -above;
    if (radius - kBuoyancySmallestNormal < above)
        return false;
    // The whole disc is under the line, so the segment formula is not needed; past this test h / r
    // stays within the domain of asin.
    if (depth > radius)
    {
        area = kBuoyancyPi * radius * radius;
        centroid = centre;
        return true;
    }
    const double r = radius;
    const double h = depth;
    // The squared half-length of the surface line inside the circle: r = 5 and h = 3 give 16, a
    // half-length of 4.
    const double chord = r * r - h * h;
    // The area of the circular segment below the line. With r = 1 and h = 0 it is pi/2, or 1.5708,
    // the half disc.
    area = (float)(r * r * (std::asin(h / r) + 1.5707963267948966) + h * std::sqrt(chord));
    // The centroid lies below the centre by two thirds of the cubed half-length over the area; the
    // half disc of radius 1 gives 0.6667 / 1.5708 = 0.4244.
    centroid = b2Vec2(centre.x, centre.y - (float)((2.0 / 3.0) * std::pow(chord, 1.5) / area));
    return true;
}

// The velocity that spin gives a point at the end of an arm: the arm turned a quarter turn and
// scaled by the rate. A spin of 2 at arm (3, 0) gives (0, 6).
b2Vec2 BuoyancyAngularVelocityAt2D(float angularVelocity, const b2Vec2& arm)
{
    return b2Vec2(-angularVelocity * arm.y, angularVelocity * arm.x);
}
}

// Sorts the vertices into wet and dry, finds the two edges that the surface cuts and sums a fan of
// triangles over the wet part. It relies on a convex polygon with counter-clockwise vertices,
// which has at most one wet run and gives positive triangle areas.
float CalculatePolygonSubmergedArea(const b2Transform& transform, const b2Fixture* fixture, float surfaceLevel,
                                    b2Vec2& centroid)
{
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
    const int count = polygon->m_count;
    if (count <= 0)
        return 0.0f;
    // World up expressed in the polygon's local space. Turning the line once saves transforming
    // each vertex; the dot product below is then the vertex's world height above the body origin.
    const b2Vec2 normal(transform.q.s, transform.q.c);
    const float offset = surfaceLevel - transform.p.y;
    float depths[b2_maxPolygonVertices];
    int crossings = 0;
    int entering = -1;
    int leaving = -1;
    bool previousSubmerged = false;
    bool lastSubmerged = false;
    for (int i = 0; i < count; ++i)
    {
        // Height above the surface, so a negative value is under it.
        depths[i] = b2Dot(normal, polygon->m_vertices[i]) - offset;
        const bool submerged = depths[i] < -kBuoyancyEpsilon;
        if (i > 0)
        {
            if (submerged && !previousSubmerged)
            {
                // The last dry vertex before the wet run; leaving, below, is the last wet vertex.
                // Each names the start of an edge that the surface cuts.
                entering = i - 1;
                ++crossings;
            }
            else if (!submerged && previousSubmerged)
            {
                leaving = i - 1;
                ++crossings;
            }
        }
        previousSubmerged = submerged;
        lastSubmerged = submerged;
    }
    // Without a crossing all vertices are on the same side, so the last one answers for the whole
    // polygon.
    if (crossings == 0)
    {
        if (!lastSubmerged)
            return 0.0f;
        centroid = b2Mul(transform, fixture->massData.center);
        return fixture->massData.area;
    }
    // The loop does not test the closing edge from the last vertex to vertex 0, so a single
    // crossing means the other is there. Depths (-1, -1, 1, 1) find only leaving = 1, and entering
    // becomes 3.
    if (crossings == 1)
    {
        if (entering == -1)
            entering = count - 1;
        else
            leaving = count - 1;
    }
    const b2Vec2* v = polygon->m_vertices;
    const int in2 = (entering + 1) % count;
    const int out2 = (leaving + 1) % count;
    // The fraction of the edge at which the depth reaches 0: depths -1 and 3 give 1 / 4 = 0.25.
    const float outLambda = -depths[leaving] / (depths[out2] - depths[leaving]);
    const b2Vec2 outPoint = (1.0f - outLambda) * v[leaving] + outLambda * v[out2];
    if (in2 == out2)
        return 0.0f;
    const float inLambda = -depths[entering] / (depths[in2] - depths[entering]);
    const b2Vec2 inPoint = (1.0f - inLambda) * v[entering] + inLambda * v[in2];

    float area = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    b2Vec2 p2 = v[in2];
    int i = in2;
    // Fans out from inPoint over the wet vertices, with outPoint standing in for the first dry
    // one. For the square from (-1, -1) to (1, 1) with the surface at 0, inPoint is (-1, 0) and
    // outPoint (1, 0); the two triangles have area 1 each, and the centroid comes to (0, -0.5).
    do
    {
        i = (i + 1) % count;
        const b2Vec2 p3 = i == out2 ? outPoint : v[i];
        const float triangle = 0.5f * b2Cross(p2 - inPoint, p3 - inPoint);
        area += triangle;
        centre += (triangle * (1.0f / 3.0f)) * (inPoint + p2 + p3);
        p2 = p3;
    } while (i != out2);
    // The sum of area-weighted triangle centroids divided by the total area. Only the centroid
    // needs the transform, since turning and moving leave an area unchanged.
    centre = (1.0f / area) * centre;
    centroid = b2Mul(transform, centre);
    return area;
}

// These defaults are repeated in Reset; change both together.
BuoyancyEffector2D::BuoyancyEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_SurfaceLevel(0.0f), m_Density(2.0f), m_LinearDrag(5.0f), m_AngularDrag(5.0f),
      m_FlowAngle(0.0f), m_FlowMagnitude(0.0f), m_FlowVariation(0.0f)
{
}

BuoyancyEffector2D::~BuoyancyEffector2D() = default;

void BuoyancyEffector2D::Reset()
{
    Super::Reset();
    m_SurfaceLevel = 0.0f;
    m_Density = 2.0f;
    m_LinearDrag = 5.0f;
    m_AngularDrag = 5.0f;
    m_FlowAngle = 0.0f;
    m_FlowMagnitude = 0.0f;
    m_FlowVariation = 0.0f;
}

void BuoyancyEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_SurfaceLevel = ClampEffectorValue2D(m_SurfaceLevel, -kBuoyancyMaxValue, kBuoyancyMaxValue);
    m_Density = ClampEffectorValue2D(m_Density, 0.0f, kBuoyancyMaxValue);
    m_LinearDrag = ClampEffectorValue2D(m_LinearDrag, 0.0f, kBuoyancyMaxValue);
    m_AngularDrag = ClampEffectorValue2D(m_AngularDrag, 0.0f, kBuoyancyMaxValue);
    m_FlowAngle = ClampEffectorValue2D(m_FlowAngle, -kBuoyancyMaxAngle, kBuoyancyMaxAngle);
    m_FlowMagnitude = ClampEffectorValue2D(m_FlowMagnitude, -kBuoyancyMaxValue, kBuoyancyMaxValue);
    m_FlowVariation = ClampEffectorValue2D(m_FlowVariation, -kBuoyancyMaxValue, kBuoyancyMaxValue);
}

void BuoyancyEffector2D::SetSurfaceLevel(float level)
{
    m_SurfaceLevel = ClampEffectorValue2D(level, -kBuoyancyMaxValue, kBuoyancyMaxValue);
}

void BuoyancyEffector2D::SetDensity(float density)
{
    m_Density = ClampEffectorValue2D(density, 0.0f, kBuoyancyMaxValue);
    // A body resting at its old balance has to move again when the lift changes.
    WakeAllContacts();
}

void BuoyancyEffector2D::SetLinearDrag(float drag)
{
    m_LinearDrag = ClampEffectorValue2D(drag, 0.0f, kBuoyancyMaxValue);
}

void BuoyancyEffector2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampEffectorValue2D(drag, 0.0f, kBuoyancyMaxValue);
}

void BuoyancyEffector2D::SetFlowAngle(float angle)
{
    m_FlowAngle = ClampEffectorValue2D(angle, -kBuoyancyMaxAngle, kBuoyancyMaxAngle);
}

void BuoyancyEffector2D::SetFlowMagnitude(float magnitude)
{
    m_FlowMagnitude = ClampEffectorValue2D(magnitude, -kBuoyancyMaxValue, kBuoyancyMaxValue);
}

void BuoyancyEffector2D::SetFlowVariation(float variation)
{
    m_FlowVariation = ClampEffectorValue2D(variation, -kBuoyancyMaxValue, kBuoyancyMaxValue);
}

// Handles each contact record on its own: filter, submerged area, relative velocity, then force
// and torque. A body with several fixtures in the list collects the share of each.
void BuoyancyEffector2D::ContactUpdateCallback(float timeStep)
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const b2Vec2 gravity = settings != nullptr ? b2Vec2(settings->m_Gravity.x, settings->m_Gravity.y) : b2Vec2(0.0f, -9.81f);
    const float r = m_Random.GetFloat();
    const float flowAngle = m_FlowAngle * kBuoyancyDegreesToRadians;
    const float flowCos = std::cos(flowAngle);
    const float flowSin = std::sin(flowAngle);

    float surface = 0.0f;
    if (GetGameObjectPtr() != nullptr)
    {
        const Transform& transform = GetGameObject().GetComponentTransform();
        // The level is a local height: an object at y = 3 with a world y scale of 2 and a level of
        // 0.5 has its surface at 4. Rotation is left out, so the surface stays horizontal.
        surface = transform.GetPosition().y + transform.GetWorldScaleLossy().y * m_SurfaceLevel;
    }
    if (m_EffectorContacts.empty())
        return;
    const float invDt = 1.0f / timeStep;
    const float flowMagnitude = m_FlowMagnitude + m_FlowVariation * r;
    const b2Vec2 flow(flowCos * flowMagnitude, flowSin * flowMagnitude);

    for (size_t i = 0; i < m_EffectorContacts.size(); ++i)
    {
        const EffectorContact& record = m_EffectorContacts[i];
        b2Body* body = record.otherBody;
        const b2Fixture* fixture = record.otherFixture;
        // The area test drops shapes without an inside, which cannot displace any fluid.
        if (body == nullptr || fixture == nullptr || body->GetType() != b2_dynamicBody || fixture->IsSensor() ||
            fixture->massData.area == 0.0f)
            continue;
        const Rigidbody2D* rigidbody = static_cast<const Rigidbody2D*>(body->GetUserData());
        // Under auto mass, a fixture of density 0 adds no mass to the body, so it gets no lift
        // either.
        if (rigidbody != nullptr && rigidbody->GetUseAutoMass() && fixture->density == 0.0f)
            continue;

        float area = 0.0f;
        b2Vec2 centroid(0.0f, 0.0f);
        const b2Shape* shape = fixture->GetShape();
        if (shape->GetType() == b2Shape::e_polygon)
            area = CalculatePolygonSubmergedArea(body->GetTransform(), fixture, surface, centroid);
        else if (shape->GetType() == b2Shape::e_circle)
        {
            if (!CircleSubmergedArea2D(body->GetTransform(), *static_cast<const b2CircleShape*>(shape), surface, area,
                                       centroid))
                continue;
        }
        else
            continue;
        // Also catches the 0 of a dry polygon, whose centroid was not written.
        if (area < kBuoyancyEpsilon)
            continue;

        const b2Vec2 bodyCentre = body->GetWorldCenter();
        // The speed of the body at the centroid, spin included. Subtracting the effector body's
        // speed at the same point means a body drifting along with a moving fluid is not slowed.
        b2Vec2 relative = body->linearVelocity + BuoyancyAngularVelocityAt2D(body->angularVelocity, centroid - bodyCentre);
        if (const b2Body* fluid = record.effectorBody)
            relative -= fluid->linearVelocity + BuoyancyAngularVelocityAt2D(fluid->angularVelocity, centroid - fluid->GetWorldCenter());

        const float gravityScale = rigidbody != nullptr ? rigidbody->GetGravityScale() : 1.0f;
        // The cap is the force per unit of speed that would stop the mass within one step; more
        // would throw the body backwards. Mass 1 and a step of 0.02 cap it at 50.
        const float linearDamping = std::min(body->GetMass() * invDt, m_LinearDrag * area);
        // Lift opposes gravity: density 2, area 0.5, gravity scale 1 and gravity (0, -9.81) give
        // 9.81 upwards. The flow also grows with the submerged area.
        const b2Vec2 force = (-m_Density * area * gravityScale) * gravity + area * flow - linearDamping * relative;
        // Smaller forces are dropped instead of waking the body, so one close to balance can fall
        // asleep.
        if (force.x * force.x + force.y * force.y > b2_linearSleepTolerance * b2_linearSleepTolerance)
        {
            WakeEffectorBody2D(body);
            body->force += force;
            body->torque += b2Cross(centroid - bodyCentre, force);
        }
        // The same one-step cap as for the linear drag, with inertia in place of mass.
        const float damping = std::min(body->I * invDt, m_AngularDrag * area) * body->angularVelocity;
        if (damping * damping > b2_angularSleepTolerance * b2_angularSleepTolerance)
        {
            WakeEffectorBody2D(body);
            body->torque -= damping;
        }
    }
}

template<class TransferFunction>
void BuoyancyEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_SurfaceLevel, "m_SurfaceLevel");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_FlowAngle, "m_FlowAngle");
    transfer.Transfer(m_FlowMagnitude, "m_FlowMagnitude");
    transfer.Transfer(m_FlowVariation, "m_FlowVariation");
}

IMPLEMENT_OBJECT_CLASS(BuoyancyEffector2D, BuoyancyEffector2D)
IMPLEMENT_OBJECT_SERIALIZE(BuoyancyEffector2D)
