// Every joint kind through the factory, its dump text and its debug drawing.
#include <functional>
#include <vector>

#include "Runtime/Physics2D/Tests/SolverJointTestSupport.h"
#include "Runtime/Physics2D/solver/b2BlockAllocator.h"
#include "Runtime/Physics2D/solver/b2DistanceJoint.h"
#include "Runtime/Physics2D/solver/b2Draw.h"
#include "Runtime/Physics2D/solver/b2FrictionJoint.h"
#include "Runtime/Physics2D/solver/b2GearJoint.h"
#include "Runtime/Physics2D/solver/b2MotorJoint.h"
#include "Runtime/Physics2D/solver/b2MouseJoint.h"
#include "Runtime/Physics2D/solver/b2PrismaticJoint.h"
#include "Runtime/Physics2D/solver/b2PulleyJoint.h"
#include "Runtime/Physics2D/solver/b2RevoluteJoint.h"
#include "Runtime/Physics2D/solver/b2RopeJoint.h"
#include "Runtime/Physics2D/solver/b2WeldJoint.h"
#include "Runtime/Physics2D/solver/b2WheelJoint.h"

namespace
{
/// Records the segments a world draws.
class JointSegmentRecorder : public b2Draw
{
public:
    // The empty overrides make the class concrete while ignoring shapes and transforms, so the
    // recorded count depends on segments alone.
    void DrawPolygonOutline(const b2Vec2*, int32, const b2Color&) override {}
    void DrawPolygonFilled(const b2Vec2*, int32, const b2Color&) override {}
    void DrawCircleOutline(const b2Vec2&, float, const b2Color&) override {}
    void DrawCircleFilled(const b2Vec2&, float, const b2Vec2&, const b2Color&) override {}
    // Segments are kept in call order with their end points unswapped, which the pulley checks
    // rely on when they index the list. The colour is dropped.
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color&) override
    {
        segments.push_back({p1, p2});
    }
    void DrawTransform(const b2Transform&) override {}
    struct Segment
    {
        b2Vec2 p1, p2;
    };
    // Grows over successive draws and is not emptied by the recorder itself, so a test that draws
    // more than once has to clear it in between.
    std::vector<Segment> segments;
};

// Shared opening of the expected dumps for joints between the fixture's two bodies. The numbers 3
// and 7 are the island indices that DumpOf assigns, and bool(1) means that a definition compared
// with this text must set collideConnected.
const char* const kJointDumpHead = "  jd.bodyA = bodies[3];\n"
                              "  jd.bodyB = bodies[7];\n"
                              "  jd.collideConnected = bool(1);\n";
// Shared last line of the expected dumps. The 5 is the index that DumpOf gives the joint just
// before dumping it.
const char* const kJointDumpTail = "  joints[5] = m_world->CreateJoint(&jd);\n";
}

// Gives the tests one static and one dynamic body with known numbers, so that dump text can be
// compared character by character. The world owns both bodies; the pointers here are only for
// access.
class JointFactoryScenario : public JointKindScenario
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the bodies below are created in the world it
        // prepares.
        JointKindScenario::SetUp();
        a = AddStatic(b2Vec2(0.0f, 0.0f));
        b = AddCircle(b2Vec2(2.0f, 0.0f), 0.5f);
        // A joint's dump prints islandIndex as the body's number. The solver uses the same field
        // to find a body's state, so these values can be overwritten later, and DumpOf sets them
        // again for that reason.
        a->islandIndex = 3;
        b->islandIndex = 7;
    }
    /// The joint's dump with its bodies numbered 3 and 7 and itself 5.
    std::string DumpOf(b2Joint* joint)
    {
        joint->index = 5;
        a->islandIndex = 3;
        b->islandIndex = 7;
        // The joint writes its text to the log rather than returning it, so the dump runs inside a
        // capture of standard output.
        return CaptureSolverLog([joint] { joint->Dump(); });
    }
    b2Body* a = nullptr;
    b2Body* b = nullptr;
};

TEST_F(JointFactoryScenario, EveryKindIsMadeByTheFactory)
{
    b2RevoluteJointDef revolute;
    b2PrismaticJointDef prismatic;
    b2DistanceJointDef distance;
    b2PulleyJointDef pulley;
    b2MouseJointDef mouse;
    b2WheelJointDef wheel;
    b2WeldJointDef weld;
    b2FrictionJointDef friction;
    b2RopeJointDef rope;
    b2MotorJointDef motor;
    // The order matters: the gear below takes the first two joints made, and a gear accepts only
    // revolute and prismatic joints. The definitions are otherwise left at their defaults, with
    // the type set by each constructor.
    b2JointDef* defs[] = {&revolute, &prismatic, &distance, &pulley, &mouse, &wheel, &weld, &friction, &rope, &motor};
    std::vector<b2Joint*> made;
    for (b2JointDef* def : defs)
    {
        def->bodyA = a;
        def->bodyB = b;
        b2Joint* joint = world->CreateJoint(def);
        ASSERT_NE(nullptr, joint) << def->type;
        EXPECT_EQ(def->type, joint->GetType());
        // Creation does not number a joint. The index stays 0 until a world dump or a test assigns
        // one.
        EXPECT_EQ(0, joint->index);
        made.push_back(joint);
    }
    b2GearJointDef gear;
    gear.joint1 = made[0];
    gear.joint2 = made[1];
    b2Joint* gearJoint = world->CreateJoint(&gear);
    ASSERT_NE(nullptr, gearJoint);
    // New joints go to the head of the world's list, so the gear, made last, comes first.
    EXPECT_EQ(gearJoint, world->GetJointList());
    EXPECT_EQ(11, world->GetJointCount());

    // The factory on its own: each kind in a block of its class's size, and back.
    b2BlockAllocator allocator;
    for (b2JointDef* def : defs)
    {
        // This joint is built straight from the definition, which still holds the bodies set in
        // the first loop. It is not linked into the world or the bodies, so it must be released
        // through the same allocator and not through DestroyJoint.
        b2Joint* joint = b2Joint::Create(def, &allocator);
        ASSERT_NE(nullptr, joint);
        EXPECT_EQ(def->type, joint->GetType());
        b2Joint::Destroy(joint, &allocator);
    }
    // The gear refers to the two joints it couples, so it has to be destroyed before them.
    world->DestroyJoint(gearJoint);
    for (b2Joint* joint : made)
        world->DestroyJoint(joint);
    EXPECT_EQ(0, world->GetJointCount());
}

TEST_F(JointFactoryScenario, EachKindDumpsItsDefinitionLineByLine)
{
    b2RevoluteJointDef revolute;
    revolute.bodyA = a;
    revolute.bodyB = b;
    revolute.collideConnected = true;
    // The numbers in these definitions are whole or exact binary fractions, so they print with
    // clean digits: 0.5 becomes 5.000000000000000e-01. A value such as 0.1f would print as
    // 1.000000014901161e-01, and the expected text would have to carry those digits.
    revolute.localAnchorA.Set(0.5f, -1.0f);
    revolute.localAnchorB.Set(2.0f, 0.25f);
    revolute.referenceAngle = 0.125f;
    revolute.enableLimit = true;
    revolute.lowerAngle = -0.5f;
    revolute.upperAngle = 0.75f;
    revolute.enableMotor = false;
    revolute.motorSpeed = 3.0f;
    revolute.maxMotorTorque = 10.0f;

    b2PrismaticJointDef prismatic;
    prismatic.bodyA = a;
    prismatic.bodyB = b;
    prismatic.collideConnected = true;
    prismatic.localAnchorA.Set(1.0f, 2.0f);
    prismatic.localAnchorB.Set(-1.0f, 0.0f);
    prismatic.localAxisA.Set(0.0f, 4.0f); // dumped normalised
    prismatic.referenceAngle = -0.25f;
    prismatic.enableLimit = false;
    prismatic.lowerTranslation = -2.0f;
    prismatic.upperTranslation = 1.5f;
    prismatic.enableMotor = true;
    prismatic.motorSpeed = 0.5f;
    prismatic.maxMotorForce = 100.0f;

    b2DistanceJointDef distance;
    distance.bodyA = a;
    distance.bodyB = b;
    distance.collideConnected = true;
    distance.localAnchorA.Set(0.0f, 1.0f);
    distance.localAnchorB.Set(1.0f, 0.0f);
    distance.length = 3.0f;
    distance.frequencyHz = 2.0f;
    distance.dampingRatio = 0.5f;

    b2PulleyJointDef pulley;
    pulley.bodyA = a;
    pulley.bodyB = b;
    pulley.collideConnected = true;
    pulley.groundAnchorA.Set(-2.0f, 10.0f);
    pulley.groundAnchorB.Set(2.0f, 10.0f);
    pulley.localAnchorA.Set(0.0f, 0.5f);
    pulley.localAnchorB.Set(0.0f, -0.5f);
    pulley.lengthA = 4.0f;
    pulley.lengthB = 6.0f;
    pulley.ratio = 2.0f;

    b2WheelJointDef wheel;
    wheel.bodyA = a;
    wheel.bodyB = b;
    wheel.collideConnected = true;
    wheel.localAnchorA.Set(1.0f, -1.0f);
    wheel.localAnchorB.Set(0.0f, 0.0f);
    wheel.localAxisA.Set(0.0f, 2.0f); // dumped as given
    wheel.enableMotor = true;
    wheel.motorSpeed = -4.0f;
    wheel.maxMotorTorque = 20.0f;
    wheel.frequencyHz = 4.0f;
    wheel.dampingRatio = 0.75f;

    b2WeldJointDef weld;
    weld.bodyA = a;
    weld.bodyB = b;
    weld.collideConnected = true;
    weld.localAnchorA.Set(0.5f, 0.5f);
    weld.localAnchorB.Set(-0.5f, -0.5f);
    weld.referenceAngle = 1.0f;
    weld.frequencyHz = 8.0f;
    weld.dampingRatio = 1.0f;

    b2FrictionJointDef friction;
    friction.bodyA = a;
    friction.bodyB = b;
    friction.collideConnected = true;
    friction.localAnchorA.Set(0.25f, 0.0f);
    friction.localAnchorB.Set(0.0f, 0.25f);
    friction.maxForce = 5.0f;
    friction.maxTorque = 6.0f;

    // The anchors are left unset, so the expected text shows the definition's defaults, (-1, 0)
    // and (1, 0).
    b2RopeJointDef rope;
    rope.bodyA = a;
    rope.bodyB = b;
    rope.collideConnected = true;
    rope.maxLength = 2.5f;

    b2MotorJointDef motor;
    motor.bodyA = a;
    motor.bodyB = b;
    motor.collideConnected = true;
    motor.linearOffset.Set(3.0f, -1.0f);
    motor.angularOffset = 0.5f;
    motor.maxForce = 1000.0f;
    motor.maxTorque = 250.0f;
    motor.correctionFactor = 0.25f;

    // Bodies are enough here, because this kind prints a single notice with neither the shared
    // head nor the shared tail.
    b2MouseJointDef mouse;
    mouse.bodyA = a;
    mouse.bodyB = b;

    // Pairs a definition, held through its base type, with the complete text its joint must print.
    // The pointers refer to the locals above, which outlive the table.
    struct Case
    {
        b2JointDef* def;
        std::string expected;
    };
    // Held as std::string so that + can join them to the literals. Adjacent literals merge before
    // + is applied, so each block of lines counts as one operand.
    const std::string head = kJointDumpHead, tail = kJointDumpTail;
    const Case cases[] = {
        {&revolute, "  b2RevoluteJointDef jd;\n" + head +
                        "  jd.localAnchorA.Set(5.000000000000000e-01f, -1.000000000000000e+00f);\n"
                        "  jd.localAnchorB.Set(2.000000000000000e+00f, 2.500000000000000e-01f);\n"
                        "  jd.referenceAngle = 1.250000000000000e-01f;\n"
                        "  jd.enableLimit = bool(1);\n"
                        "  jd.lowerAngle = -5.000000000000000e-01f;\n"
                        "  jd.upperAngle = 7.500000000000000e-01f;\n"
                        "  jd.enableMotor = bool(0);\n"
                        "  jd.motorSpeed = 3.000000000000000e+00f;\n"
                        "  jd.maxMotorTorque = 1.000000000000000e+01f;\n" +
                        tail},
        {&prismatic, "  b2PrismaticJointDef jd;\n" + head +
                         "  jd.localAnchorA.Set(1.000000000000000e+00f, 2.000000000000000e+00f);\n"
                         "  jd.localAnchorB.Set(-1.000000000000000e+00f, 0.000000000000000e+00f);\n"
                         "  jd.localAxisA.Set(0.000000000000000e+00f, 1.000000000000000e+00f);\n"
                         "  jd.referenceAngle = -2.500000000000000e-01f;\n"
                         "  jd.enableLimit = bool(0);\n"
                         "  jd.lowerTranslation = -2.000000000000000e+00f;\n"
                         "  jd.upperTranslation = 1.500000000000000e+00f;\n"
                         "  jd.enableMotor = bool(1);\n"
                         "  jd.motorSpeed = 5.000000000000000e-01f;\n"
                         "  jd.maxMotorForce = 1.000000000000000e+02f;\n" +
                         tail},
        {&distance, "  b2DistanceJointDef jd;\n" + head +
                        "  jd.localAnchorA.Set(0.000000000000000e+00f, 1.000000000000000e+00f);\n"
                        "  jd.localAnchorB.Set(1.000000000000000e+00f, 0.000000000000000e+00f);\n"
                        "  jd.length = 3.000000000000000e+00f;\n"
                        "  jd.frequencyHz = 2.000000000000000e+00f;\n"
                        "  jd.dampingRatio = 5.000000000000000e-01f;\n" +
                        tail},
        {&pulley, "  b2PulleyJointDef jd;\n" + head +
                      "  jd.groundAnchorA.Set(-2.000000000000000e+00f, 1.000000000000000e+01f);\n"
                      "  jd.groundAnchorB.Set(2.000000000000000e+00f, 1.000000000000000e+01f);\n"
                      "  jd.localAnchorA.Set(0.000000000000000e+00f, 5.000000000000000e-01f);\n"
                      "  jd.localAnchorB.Set(0.000000000000000e+00f, -5.000000000000000e-01f);\n"
                      "  jd.lengthA = 4.000000000000000e+00f;\n"
                      "  jd.lengthB = 6.000000000000000e+00f;\n"
                      "  jd.ratio = 2.000000000000000e+00f;\n" +
                      tail},
        {&wheel, "  b2WheelJointDef jd;\n" + head +
                     "  jd.localAnchorA.Set(1.000000000000000e+00f, -1.000000000000000e+00f);\n"
                     "  jd.localAnchorB.Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
                     "  jd.localAxisA.Set(0.000000000000000e+00f, 2.000000000000000e+00f);\n"
                     "  jd.enableMotor = bool(1);\n"
                     "  jd.motorSpeed = -4.000000000000000e+00f;\n"
                     "  jd.maxMotorTorque = 2.000000000000000e+01f;\n"
                     "  jd.frequencyHz = 4.000000000000000e+00f;\n"
                     "  jd.dampingRatio = 7.500000000000000e-01f;\n" +
                     tail},
        {&weld, "  b2WeldJointDef jd;\n" + head +
                    "  jd.localAnchorA.Set(5.000000000000000e-01f, 5.000000000000000e-01f);\n"
                    "  jd.localAnchorB.Set(-5.000000000000000e-01f, -5.000000000000000e-01f);\n"
                    "  jd.referenceAngle = 1.000000000000000e+00f;\n"
                    "  jd.frequencyHz = 8.000000000000000e+00f;\n"
                    "  jd.dampingRatio = 1.000000000000000e+00f;\n" +
                    tail},
        {&friction, "  b2FrictionJointDef jd;\n" + head +
                        "  jd.localAnchorA.Set(2.500000000000000e-01f, 0.000000000000000e+00f);\n"
                        "  jd.localAnchorB.Set(0.000000000000000e+00f, 2.500000000000000e-01f);\n"
                        "  jd.maxForce = 5.000000000000000e+00f;\n"
                        "  jd.maxTorque = 6.000000000000000e+00f;\n" +
                        tail},
        {&rope, "  b2RopeJointDef jd;\n" + head +
                    "  jd.localAnchorA.Set(-1.000000000000000e+00f, 0.000000000000000e+00f);\n"
                    "  jd.localAnchorB.Set(1.000000000000000e+00f, 0.000000000000000e+00f);\n"
                    "  jd.maxLength = 2.500000000000000e+00f;\n" +
                    tail},
        {&motor, "  b2MotorJointDef jd;\n" + head +
                     "  jd.linearOffset.Set(3.000000000000000e+00f, -1.000000000000000e+00f);\n"
                     "  jd.angularOffset = 5.000000000000000e-01f;\n"
                     "  jd.maxForce = 1.000000000000000e+03f;\n"
                     "  jd.maxTorque = 2.500000000000000e+02f;\n"
                     "  jd.correctionFactor = 2.500000000000000e-01f;\n" +
                     tail},
        {&mouse, "Mouse joint dumping is not supported.\n"},
    };
    for (const Case& c : cases)
    {
        b2Joint* joint = world->CreateJoint(c.def);
        ASSERT_NE(nullptr, joint);
        // The whole text is compared, so an extra, missing or reordered line fails, as does any
        // other output during the capture.
        EXPECT_EQ(c.expected, DumpOf(joint)) << "kind " << c.def->type;
        world->DestroyJoint(joint);
    }

    // The gear names its two joints by their numbers.
    b2RevoluteJointDef r1, r2;
    // Both hinges run from a to b. The gear takes its bodies from the second body of each, so its
    // dump shows bodies[7] twice and cannot use the shared head.
    r1.bodyA = r2.bodyA = a;
    r1.bodyB = r2.bodyB = b;
    b2Joint* j1 = world->CreateJoint(&r1);
    b2Joint* j2 = world->CreateJoint(&r2);
    // Set by hand because creation leaves both at 0. Distinct values also show that joint1 and
    // joint2 are not swapped in the text.
    j1->index = 2;
    j2->index = 9;
    b2GearJointDef gd;
    gd.joint1 = j1;
    gd.joint2 = j2;
    gd.ratio = -2.0f;
    gd.collideConnected = true;
    b2Joint* gear = world->CreateJoint(&gd);
    // Its own bodies are the two joints' bodies B.
    EXPECT_EQ("  b2GearJointDef jd;\n"
              "  jd.bodyA = bodies[7];\n"
              "  jd.bodyB = bodies[7];\n"
              "  jd.collideConnected = bool(1);\n"
              "  jd.joint1 = joints[2];\n"
                  "  jd.joint2 = joints[9];\n"
                  "  jd.ratio = -2.000000000000000e+00f;\n" +
                  tail,
              DumpOf(gear));
}

TEST_F(JointFactoryScenario, WorldDumpWritesGearJointsLast)
{
    b2RevoluteJointDef r1, r2;
    r1.bodyA = r2.bodyA = a;
    r1.bodyB = r2.bodyB = b;
    b2Joint* j1 = world->CreateJoint(&r1);
    b2Joint* j2 = world->CreateJoint(&r2);
    b2GearJointDef gd;
    gd.joint1 = j1;
    gd.joint2 = j2;
    world->CreateJoint(&gd);
    b2DistanceJointDef dd;
    dd.bodyA = a;
    dd.bodyB = b;
    world->CreateJoint(&dd);
    // The list, newest first: distance 0, gear 1, revolute 2, revolute 3.
    std::string text = CaptureSolverLog([this] { world->Dump(); });
    size_t distance = text.find("b2DistanceJointDef");
    // Finds the first of the two revolute joints. The distance joint precedes it because the list
    // runs from newest to oldest.
    size_t revolute = text.find("b2RevoluteJointDef");
    size_t gear = text.find("b2GearJointDef");
    ASSERT_NE(std::string::npos, gear);
    EXPECT_LT(distance, revolute);
    // The gear stands before the revolutes in the list yet after them in the text: its block names
    // entries of joints[] that must already have been created when the dumped code runs.
    EXPECT_LT(revolute, gear);
    // The gear must appear once only, so the pass that writes the other kinds has to skip it.
    EXPECT_EQ(std::string::npos, text.find("b2GearJointDef", gear + 1));
    // The first hinge is the oldest joint and so has number 3, the second has number 2. Searching
    // from the gear's position ties the match to its block.
    EXPECT_NE(std::string::npos, text.find("  jd.joint1 = joints[3];\n  jd.joint2 = joints[2];\n", gear));
    // The gear keeps its list number 1 although it is written last. The closing brace followed
    // directly by the release of the joints array shows that no other joint comes after it.
    EXPECT_NE(std::string::npos, text.find("  joints[1] = m_world->CreateJoint(&jd);\n}\nb2Free(joints);\n", gear));
}

TEST_F(JointFactoryScenario, DebugDrawingOfEachKindsLines)
{
    JointSegmentRecorder draw;
    // Only joint drawing is enabled, so shapes, bounding boxes and centres of mass add nothing to
    // the count.
    draw.SetFlags(b2Draw::e_jointBit);
    world->SetDebugDraw(&draw);

    b2PulleyJointDef pd;
    pd.Initialize(a, b, b2Vec2(-1.0f, 5.0f), b2Vec2(3.0f, 6.0f), b2Vec2(0.0f, 1.0f), b2Vec2(2.0f, -1.0f), 1.0f);
    b2Joint* pulley = world->CreateJoint(&pd);
    world->DrawDebugData();
    // A pulley draws three lines: each ground anchor to its body's anchor, then one between the
    // two ground anchors. The checks below follow that order.
    ASSERT_EQ(3u, draw.segments.size());
    ExpectVec(b2Vec2(-1.0f, 5.0f), draw.segments[0].p1, 1e-6f);
    ExpectVec(b2Vec2(0.0f, 1.0f), draw.segments[0].p2, 1e-6f);
    ExpectVec(b2Vec2(3.0f, 6.0f), draw.segments[1].p1, 1e-6f);
    ExpectVec(b2Vec2(2.0f, -1.0f), draw.segments[1].p2, 1e-6f);
    ExpectVec(b2Vec2(-1.0f, 5.0f), draw.segments[2].p1, 1e-6f);
    ExpectVec(b2Vec2(3.0f, 6.0f), draw.segments[2].p2, 1e-6f);
    // Removed so that its three lines do not add to the counts of the kinds drawn next.
    world->DestroyJoint(pulley);

    struct Case
    {
        b2JointDef* def;
        size_t segments;
    };
    b2DistanceJointDef distance;
    distance.Initialize(a, b, b2Vec2(0.0f, 1.0f), b2Vec2(2.0f, 1.0f));
    b2MouseJointDef mouse;
    mouse.bodyA = a;
    mouse.bodyB = b;
    b2WeldJointDef weld;
    weld.Initialize(a, b, b2Vec2(1.0f, 0.0f));
    // The distance joint draws one line between its anchors and the mouse joint draws none. The
    // weld uses the general drawing of three lines: from each body's origin to its anchor, and
    // between the anchors.
    const Case cases[] = {{&distance, 1}, {&mouse, 0}, {&weld, 3}};
    for (const Case& c : cases)
    {
        // The recorder accumulates, so without this the weld would be counted together with the
        // distance joint's line.
        draw.segments.clear();
        b2Joint* joint = world->CreateJoint(c.def);
        world->DrawDebugData();
        EXPECT_EQ(c.segments, draw.segments.size()) << "kind " << c.def->type;
        world->DestroyJoint(joint);
    }
    // The recorder is a local of this test while the world belongs to the fixture, so the world
    // must not keep a pointer to it.
    world->SetDebugDraw(nullptr);
}

TEST_F(JointFactoryScenario, KindsCheckNothingAndSingularMassesGiveZeroImpulses)
{
    // Two static bodies on the same spot: every effective mass is zero or singular.
    b2Body* c = AddStatic(b2Vec2(0.0f, 0.0f));
    b2RevoluteJointDef revolute;
    // Limit and motor are both switched on so that their branches run as well, not just the point
    // constraint.
    revolute.enableLimit = true;
    revolute.enableMotor = true;
    revolute.maxMotorTorque = -5.0f;
    b2PrismaticJointDef prismatic;
    prismatic.enableLimit = true;
    prismatic.enableMotor = true;
    prismatic.maxMotorForce = -5.0f;
    b2DistanceJointDef distance;
    distance.frequencyHz = -1.0f;
    b2PulleyJointDef pulley;
    b2MouseJointDef mouse;
    mouse.frequencyHz = -3.0f;
    mouse.maxForce = -1.0f;
    b2WheelJointDef wheel;
    wheel.frequencyHz = 2.0f;
    wheel.enableMotor = true;
    b2WeldJointDef weld;
    b2FrictionJointDef friction;
    friction.maxForce = -2.0f;
    b2RopeJointDef rope;
    b2MotorJointDef motor;
    b2JointDef* defs[] = {&revolute, &prismatic, &distance, &pulley, &mouse, &wheel, &weld, &friction, &rope, &motor};
    for (b2JointDef* def : defs)
    {
        def->bodyA = a;
        def->bodyB = c;
        b2Joint* joint = world->CreateJoint(def);
        ASSERT_NE(nullptr, joint);
        // These arrays stand in for the solver's per-island state. Positions start at the bodies'
        // centres of mass, and all angles and velocities start at zero.
        b2PositionState positions[2] = {{a->sweep.c, 0.0f}, {c->sweep.c, 0.0f}};
        b2VelocityState velocities[2] = {{b2Vec2(0.0f, 0.0f), 0.0f}, {b2Vec2(0.0f, 0.0f), 0.0f}};
        // The joint uses islandIndex to pick its entries in the two-element arrays. The fixture
        // left a at 3, which would read beyond their end, so both must be renumbered before the
        // constraints are initialised.
        a->islandIndex = 0;
        c->islandIndex = 1;
        b2SolverData data;
        // In order: the step length, its inverse, the ratio to the previous step, the velocity and
        // position iteration counts, and warm starting.
        data.step = {1.0f / 60.0f, 60.0f, 1.0f, 8, 3, true};
        data.positions = positions;
        data.velocities = velocities;
        // The order is fixed: initialisation computes the anchors and effective masses that the
        // velocity solve uses, and the position solve comes last. The test calls them directly
        // instead of stepping the world.
        joint->InitVelocityConstraints(data);
        joint->SolveVelocityConstraints(data);
        joint->SolvePositionConstraints(data);
        for (int i = 0; i < 2; ++i)
        {
            // Exact zero is expected because both bodies have zero inverse mass and inertia, so no
            // impulse, whatever its size, can move them. It also catches a NaN, since NaN compares
            // unequal to zero.
            EXPECT_EQ(0.0f, velocities[i].v.x) << "kind " << def->type;
            EXPECT_EQ(0.0f, velocities[i].v.y) << "kind " << def->type;
            EXPECT_EQ(0.0f, velocities[i].w) << "kind " << def->type;
            EXPECT_TRUE(std::isfinite(positions[i].c.x) && std::isfinite(positions[i].c.y)) << "kind " << def->type;
        }
        b2Vec2 force = joint->GetReactionForce(60.0f);
        // The reactions need only be finite, not zero: a division by a zero effective mass would
        // show here as infinity or NaN even where the velocities stay untouched.
        EXPECT_TRUE(std::isfinite(force.x) && std::isfinite(force.y)) << "kind " << def->type;
        EXPECT_TRUE(std::isfinite(joint->GetReactionTorque(60.0f))) << "kind " << def->type;
        world->DestroyJoint(joint);
    }
    // Negative limits are kept as given.
    EXPECT_EQ(-5.0f, static_cast<b2RevoluteJoint*>(world->CreateJoint(&revolute))->GetMaxMotorTorque());
    // The definitions still point to the two static bodies from the loop. These joints are not
    // destroyed here and stay with the world.
    EXPECT_EQ(-3.0f, static_cast<b2MouseJoint*>(world->CreateJoint(&mouse))->GetFrequency());
    EXPECT_EQ(-2.0f, static_cast<b2FrictionJoint*>(world->CreateJoint(&friction))->GetMaxForce());
}
