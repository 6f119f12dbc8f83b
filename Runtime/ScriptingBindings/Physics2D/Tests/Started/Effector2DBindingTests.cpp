/*
 * Drives the 2D effectors, the constant force and the physics material through their script calls,
 * and checks the answers against the native components. Most tests build a component in a real 2D
 * world, hand its managed wrapper to a static script method and compare the string that comes
 * back, in which fractions appear as whole thousandths. Where contacts matter, the world is
 * stepped between the call and the check. The last test calls the native setters directly with
 * extreme numbers and steps the world after each, restoring effectors and balls in between.
 */
#include "Runtime/Physics2D/Tests/Effector2DTestSupport.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/ScriptingBindings/Physics2D/Physics2DEffectorBindings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Physics2D/BuoyancyEffector2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

// The script calls of the 2D effectors, constant force and material against
// a real 2D world, from managed callers (Tests/Managed/Scripts/Effector2DCalls.cs).

namespace
{
class Effector2DBindingTest : public Effector2DTest
{
protected:
    void SetUp() override
    {
        // Checked before the world is built. A fatal failure here leaves SetUp early, and
        // GoogleTest then does not run the test body.
        ASSERT_TRUE(ManagedRuntimeStarted());
        Effector2DTest::SetUp();
    }

    // Arguments follow Mono's invoke convention: wrappers and strings go in as object pointers,
    // ints and floats as the address of a local that must outlive the call.
    static std::string Call(const char* method, std::vector<void*> arguments)
    {
        return InvokeStaticString("Effector2DCalls", "Calls", method, arguments);
    }

    // Puts an effector of type T on a 4 by 4 box, which reaches 2 units each way from its centre.
    // Tests that need several effectors place them 10 units apart so that the boxes do not
    // overlap.
    template<class T>
    T& EffectorOn(const char* name, const Vector3f& position)
    {
        return AddEffector<T>(EffectorBox(name, position, Vector2f(4, 4)));
    }
};

TEST_F(Effector2DBindingTest, EveryPropertyKeepsItsOwnValue)
{
    // Each class's own properties set to distinct values and read back: a
    // getter or setter wired to another member shows as a mismatch.
    Orvel::GameObject& holder = NewObject("Force", Vector3f(0, 0, 0));
    // A constant force acts on the body of its own object, so the body is added first.
    AddRigidbody(holder);
    struct ClassRow
    {
        const char* name;
        Object* object;
        const char* expected;  // mismatches, then the number of declared properties
    };
    // A passing row is the bare property count, because mismatches would be written in front of
    // it. Adding a property to one of the script classes therefore means raising its number here.
    const ClassRow rows[] = {
        {"area", &EffectorOn<AreaEffector2D>("Area", Vector3f(0, 0, 0)), "7"},
        {"buoyancy", &EffectorOn<BuoyancyEffector2D>("Fluid", Vector3f(10, 0, 0)), "7"},
        {"point", &EffectorOn<PointEffector2D>("Point", Vector3f(20, 0, 0)), "8"},
        {"platform", &EffectorOn<PlatformEffector2D>("Platform", Vector3f(30, 0, 0)), "6"},
        {"surface", &EffectorOn<SurfaceEffector2D>("Surface", Vector3f(40, 0, 0)), "6"},
        {"constant force", AddComponent(holder, ClassTraits_ConstantForce2D::kClassID, nullptr, nullptr), "3"},
    };
    for (const ClassRow& row : rows)
    {
        // AddComponent hands back a pointer that may be null, so it is checked before a wrapper is
        // asked for.
        ASSERT_NE(nullptr, row.object) << row.name;
        EXPECT_EQ(row.expected, Call("RoundTrip", {Scripting::ScriptingWrapperFor(row.object)})) << row.name;
    }
}

TEST_F(Effector2DBindingTest, SettersClampOrStoreAsTheComponentsDo)
{
    PlatformEffector2D& platform = EffectorOn<PlatformEffector2D>("Platform", Vector3f(0, 0, 0));
    // 400 degrees is cut to a full turn, reported as 360000 thousandths, and the side arc of -2 is
    // raised to 0.
    float surfaceArc = 400.0f;
    float sideArc = -2.0f;
    EXPECT_EQ("360000 0", Call("PlatformArcs", {Scripting::ScriptingWrapperFor(&platform), &surfaceArc, &sideArc}));

    PointEffector2D& point = EffectorOn<PointEffector2D>("Point", Vector3f(10, 0, 0));
    // The mode setter stores an unknown number as it is, and both the script and the component
    // read back 7. It is CheckConsistency that later brings it into range, as 2.
    int mode = 7;
    EXPECT_EQ("7", Call("SetForceMode", {Scripting::ScriptingWrapperFor(&point), &mode}));
    EXPECT_EQ(7, point.GetForceMode());
    point.CheckConsistency();
    EXPECT_EQ("2", Call("ReadForceMode", {Scripting::ScriptingWrapperFor(&point)}));

    SurfaceEffector2D& surface = EffectorOn<SurfaceEffector2D>("Surface", Vector3f(20, 0, 0));
    // Set from C++ and read by the script as 3000, so this direction of the binding is covered as
    // well.
    surface.SetSpeed(3.0f);
    EXPECT_EQ("3000 100 True", Call("Surface", {Scripting::ScriptingWrapperFor(&surface)}));

    // The kind answers of each effector class, through the base's calls.
    struct KindRow
    {
        Effector2D* effector;
        const char* expected;  // useColliderMask colliderMask requiresCollider designedForTrigger designedForNonTrigger
    };
    // The rows differ in the last two answers: the point effector is meant for trigger colliders,
    // the platform and surface effectors for solid ones. A mask of -1 has every layer bit set.
    const KindRow kinds[] = {
        {&platform, "True -1 True False True"},
        {&point, "True -1 True True False"},
        {&surface, "True -1 True False True"},
    };
    for (const KindRow& kind : kinds)
        EXPECT_EQ(kind.expected, Call("Describe", {Scripting::ScriptingWrapperFor(kind.effector)}));

    Orvel::GameObject& holder = NewObject("Force", Vector3f(0, 0, 0));
    AddRigidbody(holder);
    ConstantForce2D& force = *static_cast<ConstantForce2D*>(AddComponent(holder, ClassTraits_ConstantForce2D::kClassID, nullptr, nullptr));
    EXPECT_EQ("1500 -2000 90000", Call("ConstantForce", {Scripting::ScriptingWrapperFor(&force)}));
    // Nothing in this test sets the force from C++, so 1.5 here shows that the script's write
    // reached the component and was not just echoed in the string.
    EXPECT_EQ(1.5f, force.GetForce().x);
}

TEST_F(Effector2DBindingTest, AZeroColliderMaskMakesNoNewContacts)
{
    AreaEffector2D& area = EffectorOn<AreaEffector2D>("Area", Vector3f(0, 0, 0));
    // The mask is cleared before the ball exists, so no contact can be left over from an earlier
    // step.
    int mask = 0;
    EXPECT_EQ("0", Call("SetColliderMask", {Scripting::ScriptingWrapperFor(&area), &mask}));
    EXPECT_EQ(0, area.GetColliderMask());
    Rigidbody2D& ball = Ball("Ball", Vector3f(0, 0, 0));
    Step(2);
    EXPECT_TRUE(area.m_EffectorContacts.empty());
    // Looked up by the class id of the base collider, so the test does not depend on which
    // collider shape the ball has.
    Collider2D* ballCollider = static_cast<Collider2D*>(ball.GetGameObject().QueryComponentImplementation(ClassTraits_Collider2D::kClassID));
    // Asks the physics manager as well: an empty effector list alone could also mean that a
    // contact was made but not passed on.
    EXPECT_FALSE(manager->IsTouching(static_cast<Collider2D*>(area.GetGameObject().QueryComponentImplementation(ClassTraits_Collider2D::kClassID)), ballCollider));
    // The ball stays where it is, so the single contact expected below must come from the mask
    // change and the next steps, not from a new collider.
    mask = -1;
    EXPECT_EQ("-1", Call("SetColliderMask", {Scripting::ScriptingWrapperFor(&area), &mask}));
    Step(2);
    EXPECT_EQ(1u, area.m_EffectorContacts.size());
}

TEST_F(Effector2DBindingTest, AMaterialFromScriptIsNamedAndReset)
{
    MonoString* name = MonoStringNew("Ice");
    // The string is a managed object and is passed directly, without taking its address. 400
    // stands for 0.4 in thousandths.
    EXPECT_EQ("Ice 400 0", Call("NewMaterial", {name}));
    EXPECT_EQ("0 100000", Call("MaterialClamps", {}));
}

TEST_F(Effector2DBindingTest, AGoneEffectorRaisesTheNullReferenceException)
{
    AreaEffector2D& area = EffectorOn<AreaEffector2D>("Area", Vector3f(0, 0, 0));
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&area);
    // Called once while the effector is alive, to show that the wrapper and the script method work
    // before the object is destroyed.
    EXPECT_EQ("True -1 True True False", Call("Describe", {wrapper}));
    // Destroys the native effector while the test still holds its managed wrapper, which is the
    // state a script is in when it keeps a reference too long.
    DestroyObjectHighLevel(&area, true);
    // rfind with position 0 can match at the start alone, so this tests for a prefix and leaves
    // the rest of the message free.
    EXPECT_EQ(0u, Call("Describe", {wrapper}).rfind("NullReferenceException", 0));
    EXPECT_EQ(0u, Call("Describe", {nullptr}).rfind("NullReferenceException", 0));
}
}

namespace
{
TEST_F(Effector2DBindingTest, OutOfRangeScriptNumbersLeaveEveryBodyPoseFinite)
{
    // One effector of each kind with a ball in it; every float setter fed the
    // extremes and every int setter -1 and 1 << 30, then a few steps.
    AreaEffector2D& area = EffectorOn<AreaEffector2D>("Area", Vector3f(0, 0, 0));
    PointEffector2D& point = EffectorOn<PointEffector2D>("Point", Vector3f(10, 0, 0));
    BuoyancyEffector2D& fluid = EffectorOn<BuoyancyEffector2D>("Fluid", Vector3f(20, 0, 0));
    // This box and the platform's are only 0.5 high, with their tops at 0.25, so the balls at 0.7
    // start above their centres instead of deep inside.
    SurfaceEffector2D& surface = AddEffector<SurfaceEffector2D>(EffectorBox("Surface", Vector3f(30, 0, 0), Vector2f(4, 0.5f), false));
    PlatformEffector2D& platform = AddEffector<PlatformEffector2D>(EffectorBox("Platform", Vector3f(40, 0, 0), Vector2f(4, 0.5f), false));
    std::vector<Rigidbody2D*> balls;
    // The order matters: ball i sits at x = 10 * i, the position of the matching effector, and
    // restart computes the same positions from the index.
    for (float x : {0.0f, 10.0f, 20.0f, 30.0f, 40.0f})
        balls.push_back(&Ball("Ball", Vector3f(x, 0.7f, 0)));
    // Shares the first ball with the area effector, so that ball feels both forces.
    ConstantForce2D& force = *static_cast<ConstantForce2D*>(AddComponent(balls[0]->GetGameObject(), ClassTraits_ConstantForce2D::kClassID, nullptr, nullptr));
    // One step before the first setter gives the world a chance to create the contacts the
    // effectors act on.
    Step();

    // Holds the native function itself, so the number reaches the binding without passing through
    // a script. The Object pointer lets one table cover effectors and the constant force.
    struct FloatSetter
    {
        const char* name;
        Object* object;
        void (*set)(MonoObject*, float);
    };
    const FloatSetter floats[] = {
        {"area angle", &area, &AreaEffector2D_Set_Custom_PropForceAngle},
        {"area magnitude", &area, &AreaEffector2D_Set_Custom_PropForceMagnitude},
        {"area variation", &area, &AreaEffector2D_Set_Custom_PropForceVariation},
        {"area drag", &area, &AreaEffector2D_Set_Custom_PropDrag},
        {"area angular drag", &area, &AreaEffector2D_Set_Custom_PropAngularDrag},
        {"point magnitude", &point, &PointEffector2D_Set_Custom_PropForceMagnitude},
        {"point variation", &point, &PointEffector2D_Set_Custom_PropForceVariation},
        {"point distance scale", &point, &PointEffector2D_Set_Custom_PropDistanceScale},
        {"point drag", &point, &PointEffector2D_Set_Custom_PropDrag},
        {"point angular drag", &point, &PointEffector2D_Set_Custom_PropAngularDrag},
        {"fluid surface", &fluid, &BuoyancyEffector2D_Set_Custom_PropSurfaceLevel},
        {"fluid density", &fluid, &BuoyancyEffector2D_Set_Custom_PropDensity},
        {"fluid linear drag", &fluid, &BuoyancyEffector2D_Set_Custom_PropLinearDrag},
        {"fluid angular drag", &fluid, &BuoyancyEffector2D_Set_Custom_PropAngularDrag},
        {"fluid flow angle", &fluid, &BuoyancyEffector2D_Set_Custom_PropFlowAngle},
        {"fluid flow magnitude", &fluid, &BuoyancyEffector2D_Set_Custom_PropFlowMagnitude},
        {"fluid flow variation", &fluid, &BuoyancyEffector2D_Set_Custom_PropFlowVariation},
        {"surface speed", &surface, &SurfaceEffector2D_Set_Custom_PropSpeed},
        {"surface speed variation", &surface, &SurfaceEffector2D_Set_Custom_PropSpeedVariation},
        {"surface force scale", &surface, &SurfaceEffector2D_Set_Custom_PropForceScale},
        {"platform surface arc", &platform, &PlatformEffector2D_Set_Custom_PropSurfaceArc},
        {"platform side arc", &platform, &PlatformEffector2D_Set_Custom_PropSideArc},
        {"constant torque", &force, &ConstantForce2D_Set_Custom_PropTorque},
    };
    struct IntSetter
    {
        const char* name;
        Object* object;
        void (*set)(MonoObject*, int);
    };
    const IntSetter ints[] = {
        {"area target", &area, &AreaEffector2D_Set_Custom_PropForceTarget},
        {"point source", &point, &PointEffector2D_Set_Custom_PropForceSource},
        {"point target", &point, &PointEffector2D_Set_Custom_PropForceTarget},
        {"point mode", &point, &PointEffector2D_Set_Custom_PropForceMode},
        {"area mask", &area, &Effector2D_Set_Custom_PropColliderMask},
    };
    // Tests position and angle for every ball, since a bad value in one effector could also reach
    // a body through a collision. Velocities are not looked at.
    auto allFinite = [&balls]() {
        for (Rigidbody2D* ball : balls)
        {
            const b2Vec2 p = ball->GetBody()->GetPosition();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(ball->GetBody()->GetAngle()))
                return false;
        }
        return true;
    };
    // Undoes one trial before the next. Without it a value left in an effector, or a ball thrown
    // far away, would make later rows fail under the wrong name or miss their effector.
    auto restart = [&]() {
        for (Effector2D* effector : std::initializer_list<Effector2D*>{&area, &point, &fluid, &surface, &platform})
            effector->Reset();
        force.Reset();
        for (size_t i = 0; i < balls.size(); ++i)
        {
            b2Body* body = balls[i]->GetBody();
            body->SetTransform(b2Vec2(10.0f * (float)i, 0.7f), 0.0f);
            // SetTransform moves the body but keeps its velocity, so both velocities are cleared
            // by hand.
            body->linearVelocity.SetZero();
            body->angularVelocity = 0.0f;
        }
    };
    // 3e38 is still finite but close to the float limit of about 3.4e38, so doubling it already
    // overflows to infinity. It catches code that checks its input but not its products.
    const float extremes[] = {NAN, INFINITY, -INFINITY, 3e38f, -3e38f};
    for (const FloatSetter& setter : floats)
    {
        for (float value : extremes)
        {
            setter.set(Scripting::ScriptingWrapperFor(setter.object), value);
            // Several steps, because a bad force first spoils the velocity and shows in the
            // position only once that velocity is applied.
            Step(3);
            EXPECT_TRUE(allFinite()) << setter.name << " " << value;
            restart();
        }
    }
    for (const IntSetter& setter : ints)
    {
        // As enum numbers both lie far from the small values in use. As a collider mask they are
        // valid patterns: -1 is every layer and 1 << 30 is layer 30 alone.
        for (int value : {-1, 1 << 30})
        {
            setter.set(Scripting::ScriptingWrapperFor(setter.object), value);
            Step(3);
            EXPECT_TRUE(allFinite()) << setter.name << " " << value;
            restart();
        }
    }
}
}
