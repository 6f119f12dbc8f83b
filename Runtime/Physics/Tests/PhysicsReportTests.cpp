// Contact, trigger and joint-break reports on the fake back end (scripted
// pairs delivered at the step's fetchResults) and on Bullet (a ball on a
// floor): who hears what, in which order, and how trigger pairs are kept
// across steps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/Tests/PhysicsMessageTestSupport.h"

using namespace physx;

namespace
{
/// A joint whose constraint reports the force the test gives it.
class TestJoint : public Orvel::Joint
{
public:
    // A default-constructed joint has no simulation joint behind it. It also gets no instance ID
    // here, so a test that wants to look it up later must pass it through
    // AllocateAndAssignInstanceID.
    TestJoint() : Orvel::Joint(kMemBaseObject, kCreateObjectDefault) {}
    // Left empty so that the component never builds a simulation joint of its own. The break test
    // creates one by hand and links it to the component through userData.
    void Create() override {}
    void ApplySetupAxesToDesc(int) override {}
    // The two results have different lengths so that a test can tell which one was reported: the
    // default force (3, 4, 0) has length 5, the torque (0, 0, 9) has length 9.
    void GetCurrentForces(Vector3f& f, Vector3f& t) const override
    {
        f = force;
        t = Vector3f(0, 0, 9);
    }
    Vector3f force = Vector3f(3, 4, 0);
};

// Tests on the fake back end follow one pattern: build boxes, queue scripted pairs, then call
// FixedUpdate, which delivers them and dispatches the messages. Queueing a pair alone sends
// nothing.
class PhysicsReportTest : public PhysicsMessageTest
{
protected:
    /// A game object with a box collider; with a body it is dynamic, else static.
    BoxCollider& NewBox(const char* name, bool withBody, Orvel::GameObject* parent = nullptr)
    {
        Orvel::GameObject& go = NewGameObject(name);
        if (parent != nullptr)
            Attach(go, *parent);
        // The body is added before the collider but awakened only after the collider exists. A box
        // without a body can still end up on a parent's body when parent is given.
        Rigidbody* body = withBody ? &AddBody(go) : nullptr;
        BoxCollider& box = Add<BoxCollider>(go);
        if (body != nullptr)
            body->AwakeFromLoad(kDefaultAwakeFromLoad);
        return box;
    }

    /// Scripts a contact pair of a and b for the next step.
    static void ScriptContact(Collider& a, Collider& b, PxU32 events, int points = 1, bool impulses = true,
                              PxU16 headerFlags = 0)
    {
        // Both colliders must have a live shape, because the actors are read through m_Shape. A
        // disabled collider has a null m_Shape and can't be passed here.
        PxContactPairHeader header;
        header.actors[0] = a.m_Shape->getActor();
        header.actors[1] = b.m_Shape->getActor();
        header.flags = headerFlags;
        PxContactPair pair;
        pair.shapes[0] = a.m_Shape;
        pair.shapes[1] = b.m_Shape;
        pair.events = events;
        pair.contactCount = (PxU16)points;
        // Without this flag the points still carry their impulse values, but the pair doesn't
        // announce them. That lets a test check that the flag is honoured and not just the data.
        pair.flags = impulses ? PxContactPairFlag::eINTERNAL_HAS_IMPULSES : 0;
        // The points sit at x = 0, 1, 2 and so on, each with normal and impulse (0, 1, 0). The y
        // of a summed impulse therefore equals the number of points that were added up.
        std::vector<PxContactPairPoint> list(points);
        for (int i = 0; i < points; ++i)
        {
            list[i].position = PxVec3((float)i, 0, 0);
            list[i].normal = PxVec3(0, 1, 0);
            list[i].impulse = PxVec3(0, 1, 0);
        }
        fake::ScriptContact(*GetDynamicsScene(), header, pair, list);
    }

    // Takes raw shapes so that a test can name a shape its collider no longer holds. The trigger
    // shape must still be alive in every case, since its actor is read.
    static void ScriptTrigger(PxShape* trigger, PxShape* other, PxPairFlag::Enum status, PxU8 flags = 0)
    {
        PxTriggerPair pair;
        pair.triggerShape = trigger;
        pair.triggerActor = trigger->getActor();
        pair.otherShape = other;
        // With a removed-shape flag the other shape may already be gone, so its pointer is only
        // passed on and never dereferenced. Without flags it must be live.
        pair.otherActor = flags ? nullptr : other->getActor();
        pair.status = status;
        pair.flags = flags;
        fake::ScriptTrigger(*GetDynamicsScene(), pair);
    }

    // For pairs whose colliders both hold their current shape. It passes no flags, so both actors
    // are filled in.
    static void ScriptTrigger(Collider& trigger, Collider& other, PxPairFlag::Enum status)
    {
        ScriptTrigger(trigger.m_Shape, other.m_Shape, status);
    }
};

TEST_F(PhysicsReportTest, ContactsGoToTheBodyElseTheColliderEnterBeforeExitBeforeStay)
{
    BoxCollider& ball = NewBox("Ball", true);
    BoxCollider& floor = NewBox("Floor", false);
    // The floor is static, so the relative velocity expected further down is simply the ball's own
    // (1, 2, 3).
    ball.GetRigidbody()->GetActor()->setLinearVelocity(PxVec3(1, 2, 3));

    // Found and lost arrive in a single pair, so one step has to produce both messages. Both sides
    // hear the enter before either side hears the exit.
    ScriptContact(ball, floor, PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST);
    manager->FixedUpdate();
    EXPECT_EQ((std::vector<std::string>{ "Ball:OnCollisionEnter", "Floor:OnCollisionEnter", "Ball:OnCollisionExit",
                                         "Floor:OnCollisionExit" }),
              HeardSequence());
    const std::vector<HeardPhysicsMessage>& heard = HeardPhysicsMessages();
    ASSERT_EQ(4u, heard.size());
    // Both sides are told with the same A/B order. The flipped mark is what tells the second
    // receiver, the floor, that it is side B and must read the record the other way round.
    EXPECT_FALSE(heard[0].flipped);
    EXPECT_TRUE(heard[1].flipped);
    const Collision& record = heard[1].collision;
    EXPECT_EQ(ball.GetRigidbody(), record.bodyA);
    // The floor has no body, so its side of the record holds a null body and is identified by its
    // collider alone.
    EXPECT_EQ(nullptr, record.bodyB);
    EXPECT_EQ(&ball, record.colliderA);
    EXPECT_EQ(&floor, record.colliderB);
    EXPECT_EQ(Vector3f(1, 2, 3), record.relativeVelocity);
    ASSERT_EQ(1u, record.contacts.size());
    EXPECT_EQ(&ball, record.contacts[0].thisCollider);
    EXPECT_EQ(Vector3f(0, 1, 0), record.contacts[0].normal);
    // The reports are used up within the step. A leftover would be dispatched again in the next
    // one.
    EXPECT_TRUE(manager->m_ContactReports.empty());

    HeardPhysicsMessages().clear();
    ScriptContact(ball, floor, PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS);
    manager->FixedUpdate();
    EXPECT_EQ((std::vector<std::string>{ "Ball:OnCollisionEnter", "Floor:OnCollisionEnter", "Ball:OnCollisionStay",
                                         "Floor:OnCollisionStay" }),
              HeardSequence());
}

TEST_F(PhysicsReportTest, ContactPointsImpulsesAndDroppedPairs)
{
    BoxCollider& ball = NewBox("Ball", true);
    BoxCollider& floor = NewBox("Floor", false);
    // Each row gives the scripted input, then the expected messages, stored points and summed
    // impulse. With 20 points only 16 are stored, and the impulse is 16, not 20, so dropped points
    // don't count. Without the impulse flag the 3 points are kept but the sum is 0. With a removed
    // actor nobody is told.
    const struct
    {
        int points;
        bool impulses;
        PxU16 headerFlags;
        size_t heard;
        size_t recorded;
        float impulseY;
    } cases[] = {
        { 20, true, 0, 2, 16, 16.0f },
        { 3, false, 0, 2, 3, 0.0f },
        { 3, true, PxContactPairHeaderFlag::eREMOVED_ACTOR_1, 0, 0, 0.0f },
    };
    for (const auto& c : cases)
    {
        HeardPhysicsMessages().clear();
        ScriptContact(ball, floor, PxPairFlag::eNOTIFY_TOUCH_FOUND, c.points, c.impulses, c.headerFlags);
        manager->FixedUpdate();
        // Must be an ASSERT, because the code below reads the first message and would index an
        // empty list if none had arrived.
        ASSERT_EQ(c.heard, HeardPhysicsMessages().size()) << c.points;
        if (c.heard == 0)
            continue;
        const Collision& record = HeardPhysicsMessages()[0].collision;
        EXPECT_EQ(c.recorded, record.contacts.size()) << c.points;
        EXPECT_EQ(Vector3f(0, c.impulseY, 0), record.impulse) << c.points;
    }
}

TEST_F(PhysicsReportTest, ImmediateDestructionInsideAHandlerIsRefusedAndTheRecordsStayValid)
{
    BoxCollider& ball = NewBox("Ball", true);
    BoxCollider& floor = NewBox("Floor", false);
    Orvel::GameObject* ballObject = &ball.GetGameObject();
    // The hook runs while the ball's enter message is being delivered, with the floor's message
    // still to come from the same record. If the destruction went through, that record would point
    // at a dead collider.
    PhysicsMessageHook() = [ballObject](Orvel::GameObject& go, const std::string& message) {
        if (&go == ballObject && message == "OnCollisionEnter")
            DestroyObjectHighLevel(ballObject);
    };
    ScriptContact(ball, floor, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    LogRecorder log;
    manager->FixedUpdate();
    ASSERT_EQ(1u, Errors(log).size());
    EXPECT_NE(std::string::npos, Errors(log)[0].find("immediately is not permitted during physics trigger/contact"));
    EXPECT_EQ((std::vector<std::string>{ "Ball:OnCollisionEnter", "Floor:OnCollisionEnter" }), HeardSequence());
    // The ban on immediate destruction lasts only for the dispatch. If it stayed set after the
    // step, ordinary immediate destruction would be refused as well.
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

TEST_F(PhysicsReportTest, TriggerPairsLiveInTheEnterCacheUntilSomeoneWantsStayMessages)
{
    BoxCollider& zone = NewBox("Zone", false);
    zone.SetIsTrigger(true);
    BoxCollider& ball = NewBox("Ball", true);

    ScriptTrigger(zone, ball, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->FixedUpdate();
    EXPECT_EQ((std::vector<std::string>{ "Zone:OnTriggerEnter", "Ball:OnTriggerEnter" }), HeardSequence());
    // Each side receives the other side's collider as the parameter: the zone hears about the
    // ball, the ball about the zone.
    EXPECT_EQ(&ball, HeardPhysicsMessages()[0].parameter);
    EXPECT_EQ(&zone, HeardPhysicsMessages()[1].parameter);
    // Nobody listens for stay messages yet, so the pair is remembered only in the enter cache, and
    // the empty step below costs no messages.
    EXPECT_EQ(1u, manager->m_TriggerEnterCache.size());
    EXPECT_TRUE(manager->m_TriggerStayStates.empty());

    HeardPhysicsMessages().clear();
    manager->FixedUpdate();
    EXPECT_TRUE(HeardPhysicsMessages().empty());

    // A script with "OnTriggerStay" on the trigger's game object copies the pair over.
    AddScript(zone.GetGameObject(), Orvel::kSupportsTriggerStay);
    // The pair is already in the stay map before another step runs. Adding the script is enough,
    // with no new enter needed, and one listener makes both sides receive stay messages.
    EXPECT_EQ(1u, manager->m_TriggerStayStates.size());
    manager->FixedUpdate();
    EXPECT_EQ((std::vector<std::string>{ "Zone:OnTriggerStay", "Ball:OnTriggerStay" }), HeardSequence());

    HeardPhysicsMessages().clear();
    ScriptTrigger(zone, ball, PxPairFlag::eNOTIFY_TOUCH_LOST);
    manager->FixedUpdate();
    EXPECT_EQ((std::vector<std::string>{ "Zone:OnTriggerExit", "Ball:OnTriggerExit" }), HeardSequence());
    // The pair may be known to both maps by now, so an exit has to clear both. An entry left in
    // the stay map could go on producing stay messages after the exit.
    EXPECT_TRUE(manager->m_TriggerStayStates.empty());
    EXPECT_TRUE(manager->m_TriggerEnterCache.empty());
}

TEST_F(PhysicsReportTest, TriggerMessagesReachBodiesOfChildColliders)
{
    // A non-trigger collider on a child of a body: the body's game object hears it, the child's does not.
    BoxCollider& zone = NewBox("Zone", false);
    zone.SetIsTrigger(true);
    BoxCollider& car = NewBox("Car", true);
    // The bumper has no body of its own and hangs below the car, so it should count as part of the
    // car's body.
    BoxCollider& bumper = NewBox("Bumper", false, &car.GetGameObject());
    bumper.ReCreate();
    // Everything below depends on this link. Without it the bumper would be an independent static
    // box and the car would have no reason to hear anything.
    ASSERT_EQ(car.GetRigidbody(), bumper.GetRigidbody());
    ScriptTrigger(zone, bumper, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->FixedUpdate();
    EXPECT_EQ((std::vector<std::string>{ "Zone:OnTriggerEnter", "Car:OnTriggerEnter" }), HeardSequence());

    // A trigger on a child of a body: the trigger's own object, the other side and the body.
    HeardPhysicsMessages().clear();
    BoxCollider& sensor = NewBox("Sensor", false, &car.GetGameObject());
    sensor.SetIsTrigger(true);
    sensor.ReCreate();
    BoxCollider& wall = NewBox("Wall", false);
    ScriptTrigger(sensor, wall, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->FixedUpdate();
    // The order is the trigger's own object, then the other side, then the body that carries the
    // trigger.
    EXPECT_EQ((std::vector<std::string>{ "Sensor:OnTriggerEnter", "Wall:OnTriggerEnter", "Car:OnTriggerEnter" }),
              HeardSequence());

    // A trigger meeting a trigger on a child of a body: the other trigger's own object hears it too.
    HeardPhysicsMessages().clear();
    ScriptTrigger(zone, sensor, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->FixedUpdate();
    // Here the sensor is the other side of the pair. Its body, the car, is told first, and the
    // sensor is told as well because it is itself a trigger. The plain bumper in the first case
    // was not.
    EXPECT_EQ((std::vector<std::string>{ "Zone:OnTriggerEnter", "Car:OnTriggerEnter", "Sensor:OnTriggerEnter" }),
              HeardSequence());
}

TEST_F(PhysicsReportTest, DisabledCollidersLeaveNoExitAndAReenteredPairSurvives)
{
    BoxCollider& zone = NewBox("Zone", false);
    zone.SetIsTrigger(true);
    BoxCollider& ball = NewBox("Ball", true);
    ScriptTrigger(zone, ball, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->FixedUpdate();
    ASSERT_EQ(1u, manager->m_TriggerEnterCache.size());

    // Exit and enter again in one step: the state is revived, not erased.
    HeardPhysicsMessages().clear();
    // The lost report marks the state for erasure and the found report must clear that mark before
    // the deferred erase runs. Otherwise the pair would vanish from the cache while the two still
    // overlap.
    ScriptTrigger(zone, ball, PxPairFlag::eNOTIFY_TOUCH_LOST);
    ScriptTrigger(zone, ball, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->FixedUpdate();
    EXPECT_EQ(2u, CountHeard("OnTriggerExit"));
    EXPECT_EQ(2u, CountHeard("OnTriggerEnter"));
    ASSERT_EQ(1u, manager->m_TriggerEnterCache.size());
    // Zero means that no erase is pending. A count of one alone wouldn't show that the entry will
    // survive the next erase.
    EXPECT_EQ(0, manager->m_TriggerEnterCache.begin()->second.erasePending);

    // Disabling the collider flags its state; the removed-shape report then finds nothing live.
    PxShape* oldShape = ball.m_Shape;
    ball.SetEnabled(false);
    HeardPhysicsMessages().clear();
    ScriptTrigger(zone.m_Shape, oldShape, PxPairFlag::eNOTIFY_TOUCH_LOST, PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
    manager->FixedUpdate();
    // The collider was switched off by its owner, so the late report is swallowed. Compare the
    // next test, where the collider stays enabled and the exit is sent.
    EXPECT_EQ(0u, CountHeard("OnTriggerExit"));
    EXPECT_TRUE(manager->m_TriggerEnterCache.empty());
}

TEST_F(PhysicsReportTest, RemovedShapesReportTheExitWithTheRememberedColliders)
{
    BoxCollider& zone = NewBox("Zone", false);
    zone.SetIsTrigger(true);
    BoxCollider& ball = NewBox("Ball", true);
    ScriptTrigger(zone, ball, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->FixedUpdate();
    // The pair's shape goes away without the collider being told (a re-created shape).
    PxShape* oldShape = ball.m_Shape;
    HeardPhysicsMessages().clear();
    ScriptTrigger(zone.m_Shape, oldShape, PxPairFlag::eNOTIFY_TOUCH_LOST, PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
    manager->FixedUpdate();
    EXPECT_EQ((std::vector<std::string>{ "Zone:OnTriggerExit", "Ball:OnTriggerExit" }), HeardSequence());
    EXPECT_TRUE(manager->m_TriggerEnterCache.empty());
}

TEST_F(PhysicsReportTest, StaleStayStatesAreDroppedWithoutAMessage)
{
    BoxCollider& zone = NewBox("Zone", false);
    zone.SetIsTrigger(true);
    // The stay script is present before the pair meets, so the enter itself puts the pair into the
    // stay map.
    AddScript(zone.GetGameObject(), Orvel::kSupportsTriggerStay);
    BoxCollider& ball = NewBox("Ball", true);
    ScriptTrigger(zone, ball, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->FixedUpdate();
    ASSERT_EQ(1u, manager->m_TriggerStayStates.size());
    // The collider now has another shape: the state is stale.
    ball.ReCreate();
    HeardPhysicsMessages().clear();
    manager->FixedUpdate();
    // The stored state belongs to the old shape, and no lost report was scripted. The step itself
    // has to notice the mismatch and drop the entry.
    EXPECT_EQ(0u, CountHeard("OnTriggerStay"));
    EXPECT_TRUE(manager->m_TriggerStayStates.empty());
}

TEST_F(PhysicsReportTest, DeactivatedBodiesLeaveTheTriggerMaps)
{
    BoxCollider& zone = NewBox("Zone", false);
    zone.SetIsTrigger(true);
    BoxCollider& ball = NewBox("Ball", true);
    ScriptTrigger(zone, ball, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->FixedUpdate();
    ASSERT_EQ(1u, manager->m_TriggerEnterCache.size());
    // This call only queues the body's pairs in the erase list. The cache entry goes away in
    // ExecuteDeferredTriggerErase, which also empties the list.
    manager->RemoveFromTriggerEnterCacheIfRequired(ball.GetRigidbody());
    ASSERT_EQ(1u, manager->m_TriggerEnterErase.size());
    manager->ExecuteDeferredTriggerErase();
    EXPECT_TRUE(manager->m_TriggerEnterCache.empty());
    EXPECT_TRUE(manager->m_TriggerEnterErase.empty());
}

TEST_F(PhysicsReportTest, BrokenJointsAreToldAndDestroyed)
{
    // Columns are: is the object active, does the handler destroy the joint itself, and how many
    // messages are expected. The inactive object hears nothing, yet its joint must be destroyed
    // like the others.
    const struct
    {
        bool active;
        bool destroyInHandler;
        size_t heard;
    } cases[] = { { true, false, 1 }, { true, true, 1 }, { false, false, 0 } };
    for (const auto& c : cases)
    {
        HeardPhysicsMessages().clear();
        Orvel::GameObject& go = NewGameObject("Hinge");
        TestJoint* joint = static_cast<TestJoint*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(TestJoint, kMemBaseObject)()));
        go.AddComponentInternal(joint);
        // The step destroys the joint, so the pointer must not be used afterwards. The ID can
        // still be looked up and gives null once the object is gone.
        const int id = joint->GetInstanceID();
        if (!c.active)
            go.Deactivate(Orvel::kNormalDeactivate);
        // The lambda captures the loop's locals by reference, so the hook has to be reset before
        // the iteration ends.
        PhysicsMessageHook() = [&](Orvel::GameObject&, const std::string& message) {
            if (c.destroyInHandler && message == "OnJointBreak")
            {
                // Immediate destruction is banned during dispatch, so the handler lifts the ban to
                // delete the joint, then sets it again to leave the dispatcher's state as it was.
                // The manager must then cope with a joint that is already gone.
                SetDisableImmediateDestruction(false);
                DestroyObjectHighLevel(Object::IDToPointer(id), true);
                SetDisableImmediateDestruction(true);
            }
        };
        // The broken layer joint names the component through its user data.
        PxRigidDynamic* actor = GetDynamicsSDK()->createRigidDynamic(PxTransform());
        // The null second actor attaches the joint to the world, so one actor is enough.
        PxFixedJoint* pxJoint = PxFixedJointCreate(*GetDynamicsSDK(), actor, PxTransform(), nullptr, PxTransform());
        pxJoint->userData = joint;
        PxConstraintInfo info;
        // The manager gets from the break report to the component in two steps: externalReference
        // gives the simulation joint, and its userData gives the TestJoint.
        info.externalReference = pxJoint;
        fake::ScriptConstraintBreak(*GetDynamicsScene(), info);
        LogRecorder log;
        manager->FixedUpdate();
        // Covers the self-destroying handler in particular: the manager must not complain when its
        // own destruction finds nothing left to destroy.
        EXPECT_TRUE(Errors(log).empty()) << c.active << c.destroyInHandler;
        ASSERT_EQ(c.heard, HeardPhysicsMessages().size()) << c.active << c.destroyInHandler;
        if (c.heard != 0)
        {
            EXPECT_EQ("OnJointBreak", HeardPhysicsMessages()[0].message);
            // The value is the length of the force, sqrt(9 + 16) = 5. The torque would have given
            // 9.
            EXPECT_FLOAT_EQ(5.0f, HeardPhysicsMessages()[0].value);
        }
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
        EXPECT_TRUE(manager->m_BrokenJoints.empty());
        PhysicsMessageHook() = nullptr;
        // The test created this joint and its actor directly, so it releases them itself.
        // Destroying the component doesn't do it.
        pxJoint->release();
        actor->release();
    }
}

TEST_F(PhysicsReportTest, ProcessRecordedReportsDispatchesWithoutErasing)
{
    BoxCollider& zone = NewBox("Zone", false);
    zone.SetIsTrigger(true);
    BoxCollider& ball = NewBox("Ball", true);
    ScriptTrigger(zone, ball, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->FixedUpdate();
    // The report is put straight into the manager's list, past the back end, so that dispatching
    // can be tested apart from a full step.
    manager->m_TriggerReports.push_back(TriggerReport{ PxPairFlag::eNOTIFY_TOUCH_LOST, &zone, &ball });
    HeardPhysicsMessages().clear();
    manager->ProcessRecordedReports();
    EXPECT_EQ(2u, CountHeard("OnTriggerExit"));
    ASSERT_EQ(1u, manager->m_TriggerEnterCache.size());
    // Dispatch only marks the entry. Erasing is a separate call, so entries don't disappear from
    // the map while messages are being sent.
    EXPECT_EQ(1, manager->m_TriggerEnterCache.begin()->second.erasePending);
    manager->ExecuteDeferredTriggerErase();
    EXPECT_TRUE(manager->m_TriggerEnterCache.empty());
}

TEST_F(PhysicsReportTest, TriggerRecordsOfCollidersWithoutShapesAreSkippedSilently)
{
    BoxCollider& zone = NewBox("Zone", false);
    zone.SetIsTrigger(true);
    BoxCollider& ball = NewBox("Ball", true);
    ball.SetEnabled(false);
    ASSERT_EQ(nullptr, ball.m_Shape);
    // The three records cover a missing shape on the other side, a missing shape on the trigger
    // side, and a null other collider. Each must be skipped without a message, a log entry or a
    // new cache entry.
    manager->m_TriggerReports.push_back(TriggerReport{ PxPairFlag::eNOTIFY_TOUCH_FOUND, &zone, &ball });
    manager->m_TriggerReports.push_back(TriggerReport{ PxPairFlag::eNOTIFY_TOUCH_LOST, &ball, &zone });
    manager->m_TriggerReports.push_back(TriggerReport{ PxPairFlag::eNOTIFY_TOUCH_FOUND, &zone, nullptr });
    LogRecorder log;
    manager->ProcessRecordedReports();
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(HeardPhysicsMessages().empty());
    // Skipped records are still consumed, so they don't come back in the next step.
    EXPECT_TRUE(manager->m_TriggerReports.empty());
    EXPECT_TRUE(manager->m_TriggerEnterCache.empty());
}

// ---- Bullet ------------------------------------------------------------------------

class PhysicsReportBulletTest : public PhysicsMessageBulletTest
{
protected:
    /// A static floor whose top is at height 0, and a ball of radius 0.5 above it.
    void MakeFloorAndBall(float ballHeight, int floorLayer = 0, int ballLayer = 0)
    {
        Orvel::GameObject& floorObject = NewGameObject("Floor");
        floorObject.SetLayer(floorLayer);
        // The box is 1 high and centred at -0.5, so it spans -1 to 0.
        floorObject.GetComponentTransform().SetPosition(Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(floorObject).SetSize(Vector3f(40, 1, 40));

        Orvel::GameObject& ballObject = NewGameObject("Ball");
        ballObject.SetLayer(ballLayer);
        // The ball's lowest point is ballHeight - 0.5. A height of 1.0 starts it half a unit above
        // the floor, while 0.4 starts it 0.1 deep in the floor.
        ballObject.GetComponentTransform().SetPosition(Vector3f(0, ballHeight, 0));
        // Only the ball gets a script that asks for collision messages, yet the tests expect the
        // floor to be told too.
        AddScript(ballObject, Orvel::kSupportsCollisionStay | Orvel::kSupportsCollisionEnterExit);
        ball = &AddBody(ballObject);
        Add<SphereCollider>(ballObject);
        ball->AwakeFromLoad(kDefaultAwakeFromLoad);
    }

    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            manager->FixedUpdate();
    }

    // Null until MakeFloorAndBall has run, so each test calls that first.
    Rigidbody* ball = nullptr;
};

TEST_F(PhysicsReportBulletTest, BallOnTheFloorEntersStaysAndExitsWhenLifted)
{
    MakeFloorAndBall(1.0f);
    int steps = 0;
    // The number of steps until impact depends on the simulation, so the loop waits for the first
    // enter. The limit of 100 makes a missing contact fail the checks below instead of hanging.
    while (CountHeard("OnCollisionEnter") == 0 && steps < 100)
    {
        manager->FixedUpdate();
        ++steps;
    }
    EXPECT_EQ(1u, CountHeard("OnCollisionEnter", "Ball"));
    EXPECT_EQ(1u, CountHeard("OnCollisionEnter", "Floor"));

    // Resting: a stay message every step.
    HeardPhysicsMessages().clear();
    Steps(10);
    EXPECT_EQ(10u, CountHeard("OnCollisionStay", "Ball"));
    EXPECT_EQ(10u, CountHeard("OnCollisionStay", "Floor"));
    EXPECT_EQ(0u, CountHeard("OnCollisionEnter"));
    EXPECT_EQ(0u, CountHeard("OnCollisionExit"));
    // A resting ball's centre is one radius above the floor, and the tolerance allows for slight
    // sinking or hovering.
    EXPECT_NEAR(0.5f, ball->GetGameObject().GetComponentTransform().GetPosition().y, 0.05f);

    // Lifted away: one exit. (Switching the body to kinematic re-creates its
    // collider, and a pair whose shape went away is dropped without a message.)
    HeardPhysicsMessages().clear();
    // At height 3 the ball's underside is 2.5 above the floor. Clearing the speed and gravity
    // keeps it there, so it can't touch down again and add an enter during the three steps.
    ball->GetActor()->setGlobalPose(PxTransform(PxVec3(0, 3, 0)));
    ball->GetActor()->setLinearVelocity(PxVec3(0, 0, 0));
    ball->SetUseGravity(false);
    Steps(3);
    EXPECT_EQ(1u, CountHeard("OnCollisionExit", "Ball"));
    EXPECT_EQ(1u, CountHeard("OnCollisionExit", "Floor"));
    EXPECT_EQ(0u, CountHeard("OnCollisionEnter"));
}

TEST_F(PhysicsReportBulletTest, IgnoredLayersLetTheBallFallThroughUntilTheyCollideAgain)
{
    const int floorLayer = 9, ballLayer = 8;
    manager->IgnoreCollision(floorLayer, ballLayer, true);
    // The ball starts inside the floor, so a missing enter message shows that the layers are
    // ignored and not merely that the ball hasn't arrived yet.
    MakeFloorAndBall(0.4f, floorLayer, ballLayer);
    Steps(2);
    EXPECT_EQ(0u, CountHeard("OnCollisionEnter"));
    EXPECT_LT(ball->GetGameObject().GetComponentTransform().GetPosition().y, 0.4f);

    // Still overlapping the floor: the next step collides.
    manager->IgnoreCollision(floorLayer, ballLayer, false);
    // One step must be enough: the change has to apply to a pair that already overlaps, without
    // the ball leaving and coming back.
    Steps(1);
    EXPECT_EQ(1u, CountHeard("OnCollisionEnter", "Ball"));

    // Ignored again, it falls through the floor for good.
    manager->IgnoreCollision(floorLayer, ballLayer, true);
    Steps(60);
    // The floor's underside is at -1. A centre below -2 puts the ball's top below -1.5, so it has
    // passed right through and is not just stuck inside.
    EXPECT_LT(ball->GetGameObject().GetComponentTransform().GetPosition().y, -2.0f);
}
}
