// The buoyancy effector: submerged areas of polygons and circles, the lift,
// flow and drag it adds, the bodies and shapes it leaves alone, the surface
// line under the effector's transform, and its setters.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Physics2D/BuoyancyEffector2D.h"
#include "Runtime/Physics2D/Tests/Effector2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2Settings.h"

namespace
{
const float kFluidPi = 3.14159265f;

class BuoyancyEffector2DTest : public Effector2DTest
{
protected:
    /// A trigger fluid of size 40 centred at position, its top line at position.y + 20 by default.
    BuoyancyEffector2D& Fluid(const Vector3f& position = Vector3f(0, 0, 0), float surfaceLevel = 20.0f)
    {
        BoxCollider2D& box = EffectorBox("Fluid", position, Vector2f(40, 40));
        BuoyancyEffector2D& fluid = AddEffector<BuoyancyEffector2D>(box);
        fluid.SetSurfaceLevel(surfaceLevel);
        return fluid;
    }

    /// A dynamic body of mass 1 with a circle of the radius.
    Rigidbody2D& Float(const char* name, const Vector3f& position, float radius)
    {
        Rigidbody2D& body = Ball(name, position);
        CircleCollider2D& circle =
            *static_cast<CircleCollider2D*>(body.GetGameObject().QueryComponentImplementation(CircleCollider2D::GetClassIDStatic()));
        circle.SetRadius(radius);
        return body;
    }

    /// Puts the body back at rest at the point and runs one update of the fluid on it alone.
    static void UpdateAt(BuoyancyEffector2D& fluid, b2Body* body, const b2Vec2& at, float dt = 0.02f)
    {
        body->SetTransform(at, 0.0f);
        body->linearVelocity.SetZero();
        body->angularVelocity = 0.0f;
        body->force.SetZero();
        body->torque = 0.0f;
        fluid.ContactUpdateCallback(dt);
    }
};

/// The area of a circle of radius 1 whose centre lies `above` over the surface.
float CutCircleArea(float above)
{
    const double h = -above;
    return (float)(std::asin(h) + 1.5707963267948966 + h * std::sqrt(1.0 - h * h));
}
}

TEST_F(BuoyancyEffector2DTest, PolygonSubmergedAreaAndCentroid)
{
    Orvel::GameObject& go = NewObject("Box", Vector3f(0, 0, 0));
    AddRigidbody(go);
    BoxCollider2D& box = AddCollider<BoxCollider2D>(go);
    box.SetSize(Vector2f(1, 1));
    b2Fixture* fixture = box.GetShape(0);
    const b2Transform& transform = fixture->GetBody()->GetTransform();
    ASSERT_FLOAT_EQ(1.0f, fixture->massData.area);

    struct SurfaceRow
    {
        float surface;
        float area;
        float centroidY;  // NAN: the centroid is left as passed
    };
    const SurfaceRow rows[] = {
        {0.0f, 0.5f, -0.25f},         // bottom half below the line
        {-0.25f, 0.25f, -0.375f},
        {10.0f, 1.0f, 0.0f},          // wholly below: the mass data's area and centre
        {-0.49999994f, 0.0f, NAN},    // the lowest edge within epsilon of the line is dry
        {-1.0f, 0.0f, NAN},           // wholly above
    };
    for (const SurfaceRow& row : rows)
    {
        b2Vec2 centroid(7.0f, 7.0f);
        const float area = CalculatePolygonSubmergedArea(transform, fixture, row.surface, centroid);
        EXPECT_NEAR(row.area, area, 1e-6f) << row.surface;
        if (std::isnan(row.centroidY))
        {
            EXPECT_EQ(7.0f, centroid.x) << row.surface;
            EXPECT_EQ(7.0f, centroid.y) << row.surface;
        }
        else
        {
            EXPECT_NEAR(0.0f, centroid.x, 1e-6f) << row.surface;
            EXPECT_NEAR(row.centroidY, centroid.y, 1e-6f) << row.surface;
        }
    }

    // A wholly submerged polygon takes the mass data as it is, without recomputing it.
    fixture->massData.area = 3.0f;
    fixture->massData.center = b2Vec2(0.125f, 0.0f);
    b2Vec2 centroid;
    EXPECT_EQ(3.0f, CalculatePolygonSubmergedArea(transform, fixture, 10.0f, centroid));
    EXPECT_FLOAT_EQ(0.125f, centroid.x);

    // Turned by 45 degrees with its centre on the line: half its area, the centroid below the centre.
    fixture->GetBody()->SetTransform(b2Vec2(0, 0), 0.78539819f);
    const float turned = CalculatePolygonSubmergedArea(fixture->GetBody()->GetTransform(), fixture, 0.0f, centroid);
    EXPECT_NEAR(0.5f, turned, 1e-5f);
    EXPECT_NEAR(0.0f, centroid.x, 1e-5f);
    EXPECT_NEAR(-std::sqrt(2.0f) / 6.0f, centroid.y, 1e-5f);
}

TEST_F(BuoyancyEffector2DTest, LiftOfCirclesWhollyAndHalfSubmerged)
{
    BuoyancyEffector2D& fluid = Fluid();
    b2Body* body = Float("Float", Vector3f(0, 0, 0), 1.0f).GetBody();
    Step();
    ASSERT_EQ(1u, fluid.m_EffectorContacts.size());

    // Wholly below, at rest, density 2, gravity (0, -9.81): 2 pi 9.81 upward.
    UpdateAt(fluid, body, b2Vec2(0, 0));
    EXPECT_NEAR(2.0f * kFluidPi * 9.81f, body->force.y, 1e-3f);
    EXPECT_NEAR(61.64f, body->force.y, 0.01f);
    EXPECT_EQ(0.0f, body->force.x);
    EXPECT_EQ(0.0f, body->torque);

    // Centre on the line: half the area; with a sideways flow and no lift the torque
    // shows the centroid 4 / (3 pi) below the centre.
    fluid.SetDensity(0.0f);
    fluid.SetFlowMagnitude(1.0f);
    UpdateAt(fluid, body, b2Vec2(0, 20));
    EXPECT_NEAR(kFluidPi * 0.5f, body->force.x, 1e-5f);
    EXPECT_NEAR(0.0f, body->force.y, 1e-6f);
    EXPECT_NEAR(4.0f / (3.0f * kFluidPi) * (kFluidPi * 0.5f), body->torque, 1e-5f);

    // Cut by the line at other heights; above it, nothing.
    fluid.SetFlowMagnitude(0.0f);
    fluid.SetDensity(2.0f);
    struct CutRow
    {
        float above;
        bool applied;
    };
    const CutRow cuts[] = {
        {-0.5f, true},
        {0.5f, true},
        {0.9f, true},
        {0.999f, false},  // a lift within the linear sleep tolerance is not applied and wakes nothing
        {1.5f, false},    // above the line
    };
    for (const CutRow& cut : cuts)
    {
        UpdateAt(fluid, body, b2Vec2(0, 20 + cut.above));
        body->SetAwake(false);
        fluid.ContactUpdateCallback(0.02f);
        const float expected = cut.applied ? 2.0f * CutCircleArea(cut.above) * 9.81f : 0.0f;
        EXPECT_NEAR(expected, body->force.y, 1e-3f) << cut.above;
        EXPECT_EQ(cut.applied, body->IsAwake()) << cut.above;
    }
}

TEST_F(BuoyancyEffector2DTest, EdgesSensorsAndZeroDensityAutoMassGetNothing)
{
    BuoyancyEffector2D& fluid = Fluid();
    Orvel::GameObject& edgeObject = NewObject("Edge", Vector3f(-10, 0, 0));
    Rigidbody2D& edgeBody = AddRigidbody(edgeObject);
    AddCollider<EdgeCollider2D>(edgeObject);
    Rigidbody2D& sensor = Float("Sensor", Vector3f(-5, 0, 0), 1.0f);
    static_cast<Collider2D*>(sensor.GetGameObject().QueryComponentImplementation(ClassTraits_Collider2D::kClassID))->SetIsTrigger(true);

    struct DensityRow
    {
        bool autoMass;
        bool floats;
    };
    const DensityRow rows[] = {{true, false}, {false, true}};
    Rigidbody2D* zeroDensity[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        Rigidbody2D& body = Float(i == 0 ? "AutoMass" : "FixedMass", Vector3f(5.0f + 5.0f * i, 0, 0), 1.0f);
        // A density is taken only under auto mass: set it first, then choose.
        Collider2D& circle = *static_cast<Collider2D*>(body.GetGameObject().QueryComponentImplementation(ClassTraits_Collider2D::kClassID));
        body.SetUseAutoMass(true);
        circle.SetDensity(0.0f);
        body.SetUseAutoMass(rows[i].autoMass);
        ASSERT_EQ(0.0f, circle.GetShape(0)->density);
        zeroDensity[i] = &body;
    }
    Step();
    ASSERT_EQ(4u, fluid.m_EffectorContacts.size());
    for (Rigidbody2D* body : {&edgeBody, &sensor, zeroDensity[0], zeroDensity[1]})
    {
        body->GetBody()->force.SetZero();
        body->GetBody()->torque = 0.0f;
    }
    fluid.ContactUpdateCallback(0.02f);
    EXPECT_EQ(0.0f, edgeBody.GetBody()->force.y);
    EXPECT_EQ(0.0f, sensor.GetBody()->force.y);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(rows[i].floats, zeroDensity[i]->GetBody()->force.y > 1.0f) << "auto mass " << rows[i].autoMass;
}

TEST_F(BuoyancyEffector2DTest, SurfaceLineIsHorizontalAndScaledByTheEffector)
{
    struct TransformRow
    {
        float degrees;
        float scaleY;
        float above;  // of the circle's centre over the line expected
    };
    const TransformRow rows[] = {
        {0.0f, 2.0f, 0.0f},   // effector at y 1, level 0.5 scaled by 2: the line at y 2
        {90.0f, 2.0f, 0.0f},  // turning the effector does not tilt the line
        {0.0f, 1.0f, 0.5f},   // unscaled: the line at y 1.5
    };
    float x = 0.0f;
    for (const TransformRow& row : rows)
    {
        x += 100.0f;  // each row far from the others
        BuoyancyEffector2D& fluid = Fluid(Vector3f(x, 1, 0), 0.5f);
        Transform& transform = fluid.GetGameObject().GetComponentTransform();
        const float half = row.degrees * 0.5f * 0.0174532924f;
        transform.SetRotation(Quaternionf(0, 0, std::sin(half), std::cos(half)));
        transform.SetLocalScale(Vector3f(1, row.scaleY, 1));
        b2Body* body = Float("Float", Vector3f(x, 2, 0), 1.0f).GetBody();
        Step();
        ASSERT_EQ(1u, fluid.m_EffectorContacts.size()) << row.degrees;
        UpdateAt(fluid, body, b2Vec2(x, 2));
        EXPECT_NEAR(2.0f * CutCircleArea(row.above) * 9.81f, body->force.y, 1e-3f) << row.degrees << " " << row.scaleY;
    }
}

TEST_F(BuoyancyEffector2DTest, DragIsCappedAndTheFluidBodyMovesTheRelativeVelocity)
{
    BuoyancyEffector2D& fluid = Fluid();
    fluid.SetDensity(0.0f);
    b2Body* body = Float("Float", Vector3f(0, 0, 0), 1.0f).GetBody();
    Step();
    ASSERT_EQ(1u, fluid.m_EffectorContacts.size());

    struct DragRow
    {
        float drag;
        float expected;  // force along x on a body moving at (1, 0)
    };
    const DragRow rows[] = {
        {5.0f, -5.0f * kFluidPi},   // drag times the submerged area
        {1e6f, -1.0f / 0.02f},      // capped at mass / dt
    };
    for (const DragRow& row : rows)
    {
        fluid.SetLinearDrag(row.drag);
        body->SetTransform(b2Vec2(0, 0), 0.0f);
        body->force.SetZero();
        body->linearVelocity = b2Vec2(1, 0);
        body->angularVelocity = 0.0f;
        fluid.ContactUpdateCallback(0.02f);
        EXPECT_NEAR(row.expected, body->force.x, 1e-3f) << row.drag;
    }

    // Angular damping: min(I / dt, drag * area) times the spin, taken off the torque.
    fluid.SetLinearDrag(0.0f);
    fluid.SetAngularDrag(0.01f);
    body->linearVelocity.SetZero();
    body->angularVelocity = 2.0f;
    body->force.SetZero();
    body->torque = 0.0f;
    fluid.ContactUpdateCallback(0.02f);
    EXPECT_NEAR(-std::min(body->I / 0.02f, 0.01f * kFluidPi) * 2.0f, body->torque, 1e-5f);
}

TEST_F(BuoyancyEffector2DTest, OnlyTheDensityWakesTheBodiesInTheFluid)
{
    BuoyancyEffector2D& fluid = Fluid();
    b2Body* body = Float("Float", Vector3f(0, 0, 0), 1.0f).GetBody();
    Step();
    ASSERT_EQ(1u, fluid.m_EffectorContacts.size());
    struct SetterRow
    {
        const char* name;
        void (BuoyancyEffector2D::*set)(float);
        bool wakes;
    };
    const SetterRow rows[] = {
        {"surface level", &BuoyancyEffector2D::SetSurfaceLevel, false},
        {"linear drag", &BuoyancyEffector2D::SetLinearDrag, false},
        {"angular drag", &BuoyancyEffector2D::SetAngularDrag, false},
        {"flow angle", &BuoyancyEffector2D::SetFlowAngle, false},
        {"flow magnitude", &BuoyancyEffector2D::SetFlowMagnitude, false},
        {"flow variation", &BuoyancyEffector2D::SetFlowVariation, false},
        {"density", &BuoyancyEffector2D::SetDensity, true},
    };
    for (const SetterRow& row : rows)
    {
        body->SetAwake(false);
        (fluid.*row.set)(3.0f);
        EXPECT_EQ(row.wakes, body->IsAwake()) << row.name;
    }
}

TEST_F(BuoyancyEffector2DTest, SettersAndCheckConsistencyClamp)
{
    BuoyancyEffector2D& fluid = Fluid();
    struct ClampRow
    {
        const char* name;
        void (BuoyancyEffector2D::*set)(float);
        float (BuoyancyEffector2D::*get)() const;
        float BuoyancyEffector2D::*member;
        float given;
        float kept;
    };
    const ClampRow rows[] = {
        {"surface level", &BuoyancyEffector2D::SetSurfaceLevel, &BuoyancyEffector2D::GetSurfaceLevel, &BuoyancyEffector2D::m_SurfaceLevel, -2e6f, -1e6f},
        {"density", &BuoyancyEffector2D::SetDensity, &BuoyancyEffector2D::GetDensity, &BuoyancyEffector2D::m_Density, -1.0f, 0.0f},
        {"linear drag", &BuoyancyEffector2D::SetLinearDrag, &BuoyancyEffector2D::GetLinearDrag, &BuoyancyEffector2D::m_LinearDrag, 2e6f, 1e6f},
        {"angular drag", &BuoyancyEffector2D::SetAngularDrag, &BuoyancyEffector2D::GetAngularDrag, &BuoyancyEffector2D::m_AngularDrag, -3.0f, 0.0f},
        {"flow angle", &BuoyancyEffector2D::SetFlowAngle, &BuoyancyEffector2D::GetFlowAngle, &BuoyancyEffector2D::m_FlowAngle, -400.0f, -359.9999f},
        {"flow magnitude", &BuoyancyEffector2D::SetFlowMagnitude, &BuoyancyEffector2D::GetFlowMagnitude, &BuoyancyEffector2D::m_FlowMagnitude, 5e6f, 1e6f},
        {"flow variation", &BuoyancyEffector2D::SetFlowVariation, &BuoyancyEffector2D::GetFlowVariation, &BuoyancyEffector2D::m_FlowVariation, -5e6f, -1e6f},
    };
    for (const ClampRow& row : rows)
    {
        (fluid.*row.set)(row.given);
        EXPECT_FLOAT_EQ(row.kept, (fluid.*row.get)()) << row.name;
        fluid.*row.member = row.given;
        fluid.CheckConsistency();
        EXPECT_FLOAT_EQ(row.kept, fluid.*row.member) << row.name;
    }
    fluid.Reset();
    EXPECT_EQ(2.0f, fluid.GetDensity());
    EXPECT_EQ(5.0f, fluid.GetLinearDrag());
    EXPECT_EQ(5.0f, fluid.GetAngularDrag());
    EXPECT_TRUE(fluid.UseContactUpdate());
    EXPECT_TRUE(fluid.DesignedForTrigger());
    EXPECT_FALSE(fluid.DesignedForNonTrigger());
}
