// The slider, spring and wheel joints: defaults, clamps, old stored forms,
// their solver joints and read-outs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Runtime/Physics2D/Tests/Joint2DTestSupport.h"
#include "Runtime/Physics2D/WheelJoint2D.h"
#include "Runtime/Physics2D/solver/b2DistanceJoint.h"
#include "Runtime/Physics2D/solver/b2PrismaticJoint.h"
#include "Runtime/Physics2D/solver/b2WheelJoint.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"

namespace
{
template<class T>
const char* AxisJointTypeName();
template<>
const char* AxisJointTypeName<SliderJoint2D>() { return "SliderJoint2D"; }
template<>
const char* AxisJointTypeName<SpringJoint2D>() { return "SpringJoint2D"; }
template<>
const char* AxisJointTypeName<WheelJoint2D>() { return "WheelJoint2D"; }

/// A joint's own transfer under its class's type name, for the safe reader.
template<class T>
struct AxisJointFields
{
    T* joint;
    static const char* GetTypeString() { return AxisJointTypeName<T>(); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        joint->Transfer(transfer);
    }
};

class AxisJoint2DTest : public Joint2DTest
{
protected:
    // Each case starts in edit mode (the flag's default is play); a case that wants play sets it.
    void SetUp() override
    {
        Joint2DTest::SetUp();
        SetIsWorldPlaying(false);
    }

    void AddFloat(TypeTree& tree, const TypeTreeIterator& parent, const char* name)
    {
        AddTypeTreeNode(tree, parent, "float", name, 4, 0);
    }
};
}

TEST_F(AxisJoint2DTest, ResetValues)
{
    Rigidbody2D& body = NewBody("Rail", Vector3f(0.0f, 0.0f, 0.0f));
    SliderJoint2D& slider = AddJoint<SliderJoint2D>(body);
    slider.Reset();
    EXPECT_EQ(0.0f, slider.GetAngle());
    EXPECT_TRUE(slider.GetAutoConfigureAngle());
    EXPECT_EQ(0.0f, slider.GetMotor().m_MotorSpeed);
    EXPECT_EQ(10000.0f, slider.GetMotor().m_MaximumMotorForce);
    EXPECT_EQ(0.0f, slider.GetLimits().m_LowerTranslation);
    EXPECT_EQ(0.0f, slider.GetLimits().m_UpperTranslation);
    EXPECT_FALSE(slider.GetUseMotor());
    EXPECT_FALSE(slider.GetUseLimits());
    EXPECT_FALSE(slider.GetAutoConfigureConnectedAnchor());

    SpringJoint2D& spring = AddJoint<SpringJoint2D>(body);
    EXPECT_FALSE(spring.GetAutoConfigureConnectedAnchor());
    EXPECT_TRUE(spring.GetAutoConfigureDistance());
    EXPECT_EQ(1.0f, spring.GetFrequency());

    WheelJoint2D& wheel = AddJoint<WheelJoint2D>(body);
    wheel.Reset();
    EXPECT_EQ(0.7f, wheel.GetSuspension().m_DampingRatio);
    EXPECT_EQ(2.0f, wheel.GetSuspension().m_Frequency);
    EXPECT_EQ(90.0f, wheel.GetSuspension().m_Angle);
    EXPECT_EQ(0.0f, wheel.GetMotor().m_MotorSpeed);
    EXPECT_EQ(10000.0f, wheel.GetMotor().m_MaximumMotorForce);
    EXPECT_FALSE(wheel.GetUseMotor());
    EXPECT_TRUE(wheel.GetAutoConfigureConnectedAnchor());
}

TEST_F(AxisJoint2DTest, OldSliderAndSpringRecordsAreConverted)
{
    Rigidbody2D& body = NewBody("Old", Vector3f(0.0f, 0.0f, 0.0f));
    SliderJoint2D& slider = AddJoint<SliderJoint2D>(body);
    struct Row
    {
        int version;
        float angle;
        float speed;
        float expectedAngle;
        float expectedSpeed;
        bool expectedAuto;
    };
    for (const Row& row : {Row{1, 120.0f, 90.0f, 30.0f, 90.0f, true}, Row{2, 120.0f, 90.0f, 120.0f, 1.5707963f, false},
                           Row{3, 10.0f, 180.0f, 10.0f, 3.1415926f, false}, Row{4, 10.0f, 2.0f, 10.0f, 2.0f, true}})
    {
        TypeTree stored;
        SetTypeTreeRoot(stored, "SliderJoint2D", "Base", row.version);
        AddTypeTreeNode(stored, stored.Root(), "bool", "m_AutoConfigureAngle", 1, 0x4000);
        AddFloat(stored, stored.Root(), "m_Angle");
        TypeTreeIterator motor = AddTypeTreeNode(stored, stored.Root(), "JointMotor2D", "m_Motor", 8, 0);
        AddFloat(stored, motor, "m_MotorSpeed");
        AddFloat(stored, motor, "m_MaximumMotorForce");
        FinishTypeTree(stored);
        dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored)
                                           .Set("m_AutoConfigureAngle", true)
                                           .Set("m_Angle", row.angle)
                                           .Set("m_Motor.m_MotorSpeed", row.speed)
                                           .Set("m_Motor.m_MaximumMotorForce", 5.0f)
                                           .Write();
        AxisJointFields<SliderJoint2D> fields{&slider};
        ReadSafe(stored, bytes, fields);
        EXPECT_FLOAT_EQ(row.expectedAngle, slider.GetAngle()) << row.version;
        EXPECT_NEAR(row.expectedSpeed, slider.GetMotor().m_MotorSpeed, 1e-6f) << row.version;
        EXPECT_EQ(row.expectedAuto, slider.GetAutoConfigureAngle()) << row.version;
    }

    SpringJoint2D& spring = AddJoint<SpringJoint2D>(body);
    for (int version : {3, 4})
    {
        TypeTree stored;
        SetTypeTreeRoot(stored, "SpringJoint2D", "Base", version);
        AddTypeTreeNode(stored, stored.Root(), "bool", "m_AutoConfigureDistance", 1, 0x4000);
        AddFloat(stored, stored.Root(), "m_Distance");
        FinishTypeTree(stored);
        dynamic_array<uint8_t> bytes =
            TypeTreeValueWriter(stored).Set("m_AutoConfigureDistance", true).Set("m_Distance", 2.0f).Write();
        AxisJointFields<SpringJoint2D> fields{&spring};
        ReadSafe(stored, bytes, fields);
        EXPECT_EQ(version == 4, spring.GetAutoConfigureDistance()) << version;
        EXPECT_EQ(2.0f, spring.GetDistance());
    }
}

TEST_F(AxisJoint2DTest, OldSuspensionsTurnTheirAxisIntoAnAngle)
{
    Rigidbody2D& body = NewBody("Old", Vector3f(0.0f, 0.0f, 0.0f));
    WheelJoint2D& wheel = AddJoint<WheelJoint2D>(body);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        bool axisStored;
        float x, y;
        float expected;
    };
    for (const Row& row : {Row{true, 0.0f, -1.0f, -90.0f}, Row{true, 1.0f, 1.0f, 45.0f}, Row{true, nan, 1.0f, 90.0f},
                           Row{true, 0.0f, std::numeric_limits<float>::infinity(), 90.0f}, Row{false, 0, 0, 90.0f}})
    {
        TypeTree stored;
        SetTypeTreeRoot(stored, "WheelJoint2D", "Base", 4);
        TypeTreeIterator suspension = AddTypeTreeNode(stored, stored.Root(), "JointSuspension2D", "m_Suspension", -1, 0);
        AddFloat(stored, suspension, "m_DampingRatio");
        AddFloat(stored, suspension, "m_Frequency");
        if (row.axisStored)
        {
            TypeTreeIterator axis = AddTypeTreeNode(stored, suspension, "Vector2f", "m_LocalAxis", 8, 0);
            AddFloat(stored, axis, "x");
            AddFloat(stored, axis, "y");
        }
        FinishTypeTree(stored);
        TypeTreeValueWriter writer(stored);
        writer.Set("m_Suspension.m_DampingRatio", 0.25f).Set("m_Suspension.m_Frequency", 3.0f);
        if (row.axisStored)
            writer.Set("m_Suspension.m_LocalAxis.x", row.x).Set("m_Suspension.m_LocalAxis.y", row.y);
        dynamic_array<uint8_t> bytes = writer.Write();
        wheel.SetSuspension(JointSuspension2D(0.7f, 2.0f, 10.0f));
        AxisJointFields<WheelJoint2D> fields{&wheel};
        ReadSafe(stored, bytes, fields);
        EXPECT_NEAR(row.expected, wheel.GetSuspension().m_Angle, 1e-4f) << row.x << " " << row.y;
        EXPECT_EQ(0.25f, wheel.GetSuspension().m_DampingRatio);
        EXPECT_EQ(3.0f, wheel.GetSuspension().m_Frequency);
    }

    // The current form carries version 2 and its angle.
    wheel.SetSuspension(JointSuspension2D(0.5f, 4.0f, 33.0f));
    TypeTree tree;
    GenerateTypeTree(wheel, &tree);
    dynamic_array<uint8_t> bytes = WriteStreamed(wheel);
    wheel.SetSuspension(JointSuspension2D(0.7f, 2.0f, 90.0f));
    AxisJointFields<WheelJoint2D> current{&wheel};
    ReadSafe(tree, bytes, current);
    EXPECT_EQ(33.0f, wheel.GetSuspension().m_Angle);
}

TEST_F(AxisJoint2DTest, SliderLimitsMotorAndReadOuts)
{
    Rigidbody2D& body = NewBody("Car", Vector3f(0.0f, 0.0f, 0.0f));
    SliderJoint2D& slider = AddJoint<SliderJoint2D>(body);
    ASSERT_NE(nullptr, slider.GetSolverJoint());
    ASSERT_EQ(prismaticJoint, slider.GetSolverJoint()->GetType());
    b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(slider.GetSolverJoint());
    slider.SetLimits(JointTranslationLimits2D(5.0f, -5.0f));
    EXPECT_EQ(5.0f, slider.GetLimits().m_LowerTranslation);
    EXPECT_EQ(5.0f, slider.GetLimits().m_UpperTranslation);
    EXPECT_TRUE(slider.GetUseLimits());
    EXPECT_TRUE(joint->IsLimitEnabled());
    EXPECT_EQ(5.0f, joint->GetLowerLimit());
    EXPECT_EQ(5.0f, joint->GetUpperLimit());

    slider.SetMotor(JointMotor2D(3e6f, -1.0f));
    EXPECT_EQ(1000000.0f, slider.GetMotor().m_MotorSpeed);
    EXPECT_EQ(0.0f, slider.GetMotor().m_MaximumMotorForce);
    EXPECT_TRUE(joint->IsMotorEnabled());
    EXPECT_EQ(1000000.0f, joint->GetMotorSpeed());
    slider.SetUseMotor(false);
    EXPECT_FALSE(joint->IsMotorEnabled());

    EXPECT_EQ(0.0f, slider.GetMotorForce(0.00005f));
    EXPECT_EQ(0.0f, slider.GetLimitState());
    slider.Cleanup(true);
    EXPECT_EQ(0, slider.GetLimitState());
    EXPECT_EQ(0.0f, slider.GetReferenceAngle());
    EXPECT_EQ(0.0f, slider.GetJointTranslation());
    EXPECT_EQ(0.0f, slider.GetJointSpeed());
    EXPECT_EQ(0.0f, slider.GetMotorForce(0.02f));
}

TEST_F(AxisJoint2DTest, SliderAngleIsConfiguredOnceInPlayAndKeptWithItsReference)
{
    SetIsWorldPlaying(true);
    Rigidbody2D& own = NewBody("Own", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& other = NewBody("Other", Vector3f(1.0f, 1.0f, 0.0f), 0.5f);
    SliderJoint2D& slider = AddJoint<SliderJoint2D>(own);
    // Connected while disabled: the next enabling is the first creation in play.
    slider.SetEnabled(false);
    slider.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    slider.SetEnabled(true);
    ASSERT_NE(nullptr, slider.GetSolverJoint());
    EXPECT_NEAR(45.0f, slider.GetAngle(), 1e-4f);
    EXPECT_NEAR(0.5f * 57.29578f, slider.GetReferenceAngle(), 1e-3f);
    const b2PrismaticJoint* joint = static_cast<const b2PrismaticJoint*>(slider.GetSolverJoint());
    EXPECT_NEAR(std::sqrt(0.5f), joint->GetLocalAxisA().x, 1e-5f);

    // Moved and turned, then re-created as in play: angle and reference kept.
    other.GetBody()->SetTransform(b2Vec2(3.0f, 0.0f), 1.0f);
    own.RecreateJoints();
    ASSERT_NE(nullptr, slider.GetSolverJoint());
    EXPECT_NEAR(45.0f, slider.GetAngle(), 1e-4f);
    EXPECT_NEAR(0.5f * 57.29578f, slider.GetReferenceAngle(), 1e-3f);

    // A new angle re-creates with the current relative angle.
    slider.SetAngle(10.0f);
    EXPECT_EQ(10.0f, slider.GetAngle());
    EXPECT_NEAR(1.0f * 57.29578f, slider.GetReferenceAngle(), 1e-3f);
}

TEST_F(AxisJoint2DTest, SpringConfiguresItsDistance)
{
    Rigidbody2D& own = NewBody("Bob", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& apart = NewBody("Apart", Vector3f(0.0f, 3.0f, 0.0f));
    Rigidbody2D& same = NewBody("Same", Vector3f(0.0f, 0.0f, 0.0f));
    SpringJoint2D& spring = AddJoint<SpringJoint2D>(own);
    spring.SetConnectedBody(PPtr<Rigidbody2D>(&apart));
    ASSERT_NE(nullptr, spring.GetSolverJoint());
    ASSERT_EQ(distanceJoint, spring.GetSolverJoint()->GetType());
    EXPECT_NEAR(3.0f, spring.GetDistance(), 1e-5f);
    const b2DistanceJoint* joint = static_cast<const b2DistanceJoint*>(spring.GetSolverJoint());
    EXPECT_NEAR(3.0f, joint->length, 1e-5f);
    EXPECT_EQ(1.0f, joint->frequencyHz);
    spring.SetConnectedBody(PPtr<Rigidbody2D>(&same));
    EXPECT_EQ(0.005f, spring.GetDistance());

    spring.SetDampingRatio(2.0f);
    spring.SetFrequency(-1.0f);
    spring.SetDistance(7.0f);
    joint = static_cast<const b2DistanceJoint*>(spring.GetSolverJoint());
    EXPECT_EQ(1.0f, joint->dampingRatio);
    EXPECT_EQ(0.0f, joint->frequencyHz);
    EXPECT_EQ(7.0f, joint->length);
}

TEST_F(AxisJoint2DTest, WheelNeedsAConnectedBodyAndScalesItsAnchors)
{
    Rigidbody2D& car = NewBody("Car", Vector3f(0.0f, 0.0f, 0.0f));
    WheelJoint2D& wheel = AddJoint<WheelJoint2D>(car);
    EXPECT_EQ(nullptr, wheel.GetSolverJoint());
    EXPECT_EQ(0.0f, wheel.GetJointTranslation());
    EXPECT_EQ(0.0f, wheel.GetMotorTorque(0.00005f));

    Rigidbody2D& tyre = NewBody("Tyre", Vector3f(1.0f, -1.0f, 0.0f));
    TransformOf(car).SetLocalScale(Vector3f(2.0f, 3.0f, 1.0f));
    wheel.SetAnchor(Vector2f(0.5f, -0.5f));
    wheel.SetConnectedAnchor(Vector2f(0.0f, 0.0f));
    wheel.SetConnectedBody(PPtr<Rigidbody2D>(&tyre));
    ASSERT_NE(nullptr, wheel.GetSolverJoint());
    ASSERT_EQ(wheelJoint, wheel.GetSolverJoint()->GetType());
    const b2WheelJoint* joint = static_cast<const b2WheelJoint*>(wheel.GetSolverJoint());
    EXPECT_FLOAT_EQ(1.0f, joint->GetLocalAnchorA().x);
    EXPECT_FLOAT_EQ(-1.5f, joint->GetLocalAnchorA().y);
    EXPECT_NEAR(0.0f, joint->GetLocalAxisA().x, 1e-6f);
    EXPECT_NEAR(1.0f, joint->GetLocalAxisA().y, 1e-6f);
    EXPECT_EQ(2.0f, joint->frequencyHz);

    wheel.SetMotor(JointMotor2D(90.0f, -3.0f));
    EXPECT_EQ(-3.0f, wheel.GetMotor().m_MaximumMotorForce) << "stored as given";
    EXPECT_TRUE(joint->IsMotorEnabled());
    EXPECT_NEAR(1.5707963f, joint->GetMotorSpeed(), 1e-6f);

    wheel.SetSuspension(JointSuspension2D(0.1f, 5.0f, 0.0f));
    joint = static_cast<const b2WheelJoint*>(wheel.GetSolverJoint());
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(5.0f, joint->frequencyHz);
    EXPECT_NEAR(1.0f, joint->GetLocalAxisA().x, 1e-6f);
    EXPECT_TRUE(joint->IsMotorEnabled());
}

TEST_F(AxisJoint2DTest, ALiveReloadPushesTheStoredValuesWithoutRecreating)
{
    Rigidbody2D& body = NewBody("Live", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& other = NewBody("Other", Vector3f(2.0f, 0.0f, 0.0f));
    SliderJoint2D& slider = AddJoint<SliderJoint2D>(body);
    WheelJoint2D& wheel = AddJoint<WheelJoint2D>(body);
    wheel.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    b2Joint* sliderJoint = slider.GetSolverJoint();
    b2Joint* wheelJoint2D = wheel.GetSolverJoint();
    ASSERT_NE(nullptr, sliderJoint);
    ASSERT_NE(nullptr, wheelJoint2D);

    // Values as a live reload writes them, then the awake with bit 16.
    slider.SetMotor(JointMotor2D(0.0f, 1.0f));
    slider.SetUseMotor(false);
    slider.SetLimits(JointTranslationLimits2D(-1.0f, 1.0f));
    slider.SetUseLimits(false);
    slider.AwakeFromLoad((AwakeFromLoadMode)0x10);
    EXPECT_EQ(sliderJoint, slider.GetSolverJoint()) << "not re-created";
    EXPECT_FALSE(static_cast<b2PrismaticJoint*>(sliderJoint)->IsMotorEnabled()) << "the enable flags as stored";
    EXPECT_FALSE(static_cast<b2PrismaticJoint*>(sliderJoint)->IsLimitEnabled());
    EXPECT_EQ(-1.0f, static_cast<b2PrismaticJoint*>(sliderJoint)->GetLowerLimit());

    wheel.SetMotor(JointMotor2D(180.0f, 5.0f));
    wheel.SetUseMotor(false);
    wheel.AwakeFromLoad((AwakeFromLoadMode)0x10);
    EXPECT_EQ(wheelJoint2D, wheel.GetSolverJoint());
    EXPECT_NEAR(3.1415926f, static_cast<b2WheelJoint*>(wheelJoint2D)->GetMotorSpeed(), 1e-5f);
    EXPECT_FALSE(static_cast<b2WheelJoint*>(wheelJoint2D)->IsMotorEnabled());
}

TEST_F(AxisJoint2DTest, AJointToItsOwnBodyIsRefusedWithAWarning)
{
    Rigidbody2D& body = NewBody("Loop", Vector3f(0.0f, 0.0f, 0.0f));
    SliderJoint2D& slider = AddJoint<SliderJoint2D>(body);
    LogRecorder log;
    slider.SetConnectedBody(PPtr<Rigidbody2D>(&body));
    EXPECT_EQ(nullptr, slider.GetSolverJoint());
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Cannot create 2D joint on 'Loop' as it connects to itself.\n", log.entries()[0].text);
}
