// Outcome tests of the physics layer over Bullet (tolerances, no timing).
#include "Platform/PhysX/Tests/PhysXFixture.h"
#include "Platform/PhysX/SceneInternal.h"

#include <functional>

namespace physx_test
{
// The box has half-extents of 0.5, so resting on the floor puts its centre at y = 0.5. The test
// then uses that sleeping box to check three ways of waking it: an explicit call, an impulse and
// the removal of its support.
TEST_F(PhysXTest, DroppedBoxRestsOnFloorAndSleepsThenWakes)
{
    AddFloor();
    PxRigidDynamic* box = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(0, 5, 0));
    // A fall of 4.5 m takes a little under one second at 9.81 m/s², which leaves about two seconds
    // of the three for the box to settle.
    Step(150);  // 3 s
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.02f);
    EXPECT_NEAR(box->getGlobalPose().p.x, 0.0f, 0.02f);
    Step(150);  // 6 s
    // This is an assertion because the wake checks below prove nothing about a box that is still
    // awake.
    ASSERT_TRUE(box->isSleeping());

    box->wakeUp();
    EXPECT_FALSE(box->isSleeping());
    // Sleep takes effect on the call itself, without a step, so the impulse below starts from a
    // sleeping body.
    box->putToSleep();
    EXPECT_TRUE(box->isSleeping());

    // The impulse wakes the body at the call, although its effect on the velocity waits for the
    // next step, as ForcesAreDeferredToTheNextStep checks.
    box->addForce(PxVec3(0, 0, 0.5f), PxForceMode::eIMPULSE);
    EXPECT_FALSE(box->isSleeping());
    Step(150);
    // The box must be asleep again before the floor goes, or the wake-up by removal could not be
    // told from leftover motion.
    ASSERT_TRUE(box->isSleeping());

    PxActor* floor = nullptr;
    // The buffer holds one pointer, and the count of 1 confirms that the floor is what was
    // returned.
    ASSERT_EQ(scene->getActors(PxActorTypeSelectionFlag::eRIGID_STATIC, &floor, 1), 1u);
    // Passing true asks for the touching bodies to be woken. Without a wake-up the box would go on
    // sleeping in mid-air, as no contact would change for it.
    scene->removeActor(*floor, true);
    EXPECT_FALSE(box->isSleeping());
    Step(10);
    // Ten steps are 0.2 s, in which a free fall covers about 0.2 m, so the centre drops from 0.5
    // to about 0.3, clear of the 0.4 limit.
    EXPECT_LT(box->getGlobalPose().p.y, 0.4f);
    // Removal from the scene does not release the actor, so the test still has to do it.
    floor->release();
}

TEST_F(PhysXTest, MaxDepenetrationVelocityCapsThePushOutOfAPenetration)
{
    // Boxes sunk 0.3 m (pushed out by position) and 0.02 m (by velocity) into
    // the floor: with a maximum depenetration velocity of 0.5 m/s neither
    // rises faster; without one the deep box jumps out.
    AddFloor();
    // The two depths reach the two ways of pushing out, and the second limit, ten times smaller,
    // shows that the result follows the value set and not some fixed cap.
    for (float depth : {0.3f, 0.02f})
        for (float limit : {0.5f, 0.05f})
        {
            // For a depth of 0.3 the centre starts at y = 0.2 and the underside at -0.3.
            PxRigidDynamic* box = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(0, 0.5f - depth, 0));
            box->setMaxDepenetrationVelocity(limit);
            float previous = box->getGlobalPose().p.y;
            for (int i = 0; i < 5; ++i)
            {
                Step();
                const float y = box->getGlobalPose().p.y;
                // The rise is measured from the positions as well, because a correction by
                // position can move the box without showing in its velocity. With a limit of 0.5
                // the box may climb about 0.01 m in a step of 0.02 s.
                EXPECT_LE((y - previous) / 0.02f, limit + 0.01f) << depth << " " << limit << " " << i;
                EXPECT_LE(box->getLinearVelocity().y, limit + 0.01f) << depth << " " << limit << " " << i;
                previous = y;
            }
            // Without this check a box that stayed stuck in the floor would pass both upper
            // limits.
            EXPECT_GT(previous, 0.5f - depth);  // it does come out
            // The next box starts in the same place, so this one has to be gone before then.
            box->release();
        }
    // This is the control case: the same 0.3 m penetration with the limit left at its default.
    PxRigidDynamic* free = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(0, 0.2f, 0));
    Step();
    // More than 2 m/s over one step means a jump of more than 0.04 m, four times what the 0.5 m/s
    // limit allows.
    EXPECT_GT((free->getGlobalPose().p.y - 0.2f) / 0.02f, 2.0f);
    EXPECT_EQ(1e32f, free->getMaxDepenetrationVelocity());
}

// Velocity is read once before and once after a step for the impulse and the velocity change,
// which shows that the call only stores the request. The expected numbers also tell the force
// modes apart by how they use mass and time.
TEST_F(PhysXTest, ForcesAreDeferredToTheNextStep)
{
    // With no gravity the forces added here are the only source of velocity, so the tolerances can
    // be tight.
    scene->setGravity(PxVec3(0, 0, 0));
    EXPECT_EQ(scene->getGravity(), PxVec3(0, 0, 0));
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 0, 0));
    // A mass other than 1 is needed to tell an impulse from a velocity change: 4 N s on 2 kg gives
    // 2 m/s.
    body->setMass(2.0f);
    body->addForce(PxVec3(4, 0, 0), PxForceMode::eIMPULSE);
    EXPECT_EQ(body->getLinearVelocity(), PxVec3(0, 0, 0));
    Step();
    EXPECT_NEAR(body->getLinearVelocity().x, 2.0f, 1e-4f);
    // A velocity change ignores the mass, so 3 stays 3 where an impulse would give 1.5.
    body->addForce(PxVec3(0, 3, 0), PxForceMode::eVELOCITY_CHANGE);
    EXPECT_NEAR(body->getLinearVelocity().y, 0.0f, 1e-6f);
    Step();
    EXPECT_NEAR(body->getLinearVelocity().y, 3.0f, 1e-4f);
    // The force acts for one step: 100 * 0.02 / 2 = 1 m/s.
    body->addForce(PxVec3(0, 0, 100), PxForceMode::eFORCE);  // 100 N on 2 kg for 0.02 s
    Step();
    EXPECT_NEAR(body->getLinearVelocity().z, 1.0f, 1e-4f);
}

// A moment of zero about an axis means that no torque can turn the body about it, instead of a
// division by zero. The other axes keep their ordinary response.
TEST_F(PhysXTest, ZeroMomentIsInfiniteInertia)
{
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* body = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(0, 0, 0));
    // Damping would pull the expected 2 rad/s below its tolerance of 1e-4.
    body->setAngularDamping(0.0f);
    body->setMassSpaceInertiaTensor(PxVec3(0, 1, 1));
    body->addTorque(PxVec3(10, 0, 0), PxForceMode::eIMPULSE);
    Step();
    // The magnitude is checked, so the blocked torque may not leak into the other two axes either.
    EXPECT_NEAR(body->getAngularVelocity().magnitude(), 0.0f, 1e-6f);
    // The moment about y is 1, so an angular impulse of 2 gives 2 rad/s.
    body->addTorque(PxVec3(0, 2, 0), PxForceMode::eIMPULSE);
    Step();
    EXPECT_NEAR(body->getAngularVelocity().y, 2.0f, 1e-4f);
}

// The moments that the layer computes are compared with textbook formulas worked out here
// independently, for one shape at a time with its centre at the body's origin.
TEST_F(PhysXTest, MassPropertiesOfShapes)
{
    struct Case
    {
        const char* name;
        PxGeometryType::Enum type;
        // Principal moments about x, y and z for a mass of m.
        PxVec3 expected;
    };
    const float m = 3.0f, r = 0.5f, hh = 1.0f;
    // Capsule along x: cylinder (length 2) plus two hemispheres, split by volume.
    const double pi = 3.14159265358979323846, h = 2 * hh;
    // With r = 0.5 and h = 2 the cylinder holds 1.571 and the two hemispheres 0.524 of volume, a
    // ratio of 3 to 1.
    const double vc = pi * r * r * h, vs = 4.0 / 3.0 * pi * r * r * r;
    // At uniform density the 3 kg therefore split into 2.25 kg for the cylinder and 0.75 kg for
    // the hemispheres.
    const double mc = m * vc / (vc + vs), ms = m * vs / (vc + vs);
    // About its own axis the capsule gets 2.25 * 0.125 + 0.75 * 0.1 = 0.35625.
    const float capAxial = static_cast<float>(mc * r * r / 2 + ms * 0.4 * r * r);
    // Across the axis the hemispheres also count for their distance from the middle, which gives
    // the h * h / 4 and 3 * h * r / 8 terms. The sum is 0.890625 + 1.10625 = 1.996875.
    const float capSide = static_cast<float>(mc * (r * r / 4 + h * h / 12) + ms * (0.4 * r * r + h * h / 4 + 3 * h * r / 8));
    // The box is created from half-extents 1, 2, 3, so the formula uses the full sides 2, 4, 6.
    // With m / 12 = 0.25 its moments are 13, 10 and 5.
    const Case cases[] = {
        {"sphere", PxGeometryType::eSPHERE, PxVec3(0.4f * m * r * r)},
        {"box", PxGeometryType::eBOX, PxVec3(m / 12 * (4 * 4 + 6 * 6), m / 12 * (2 * 2 + 6 * 6), m / 12 * (2 * 2 + 4 * 4))},
        {"capsule", PxGeometryType::eCAPSULE, PxVec3(capAxial, capSide, capSide)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The body is not added to a scene, as mass properties depend on its shapes alone.
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform());
        if (c.type == PxGeometryType::eSPHERE)
            body->createShape(PxSphereGeometry(r), *material);
        else if (c.type == PxGeometryType::eBOX)
            body->createShape(PxBoxGeometry(1, 2, 3), *material);
        else
            body->createShape(PxCapsuleGeometry(r, hh), *material);
        ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, m));
        EXPECT_NEAR(body->getMass(), m, 1e-5f * m);
        const PxVec3 I = body->getMassSpaceInertiaTensor();
        // The tolerance is relative, because the expected moments range from 0.3 for the sphere to
        // 13 for the box.
        EXPECT_NEAR(I.x, c.expected.x, 1e-5f * c.expected.x);
        EXPECT_NEAR(I.y, c.expected.y, 1e-5f * c.expected.y);
        EXPECT_NEAR(I.z, c.expected.z, 1e-5f * c.expected.z);
        body->release();
    }
}

// Shapes count by volume towards the centre of mass: (1 * -1 + 2 * 2) / 3 = 1 along x. Only the
// centre of mass in the body's frame moves, while the actor's own pose stays where it was.
TEST_F(PhysXTest, MassCentreIsWeightedAndTriggersAreLeftOut)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform());
    PxShape* a = body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);  // volume 1
    a->setLocalPose(PxTransform(PxVec3(-1, 0, 0)));
    PxShape* b = body->createShape(PxBoxGeometry(1, 0.5f, 0.5f), *material);     // volume 2
    b->setLocalPose(PxTransform(PxVec3(2, 0, 0)));
    // The trigger is made huge and far off on purpose. Its volume of about 524 would drag the
    // centre to almost y = 50 if it were counted.
    PxShape* t = body->createShape(PxSphereGeometry(5), *material, PxShapeFlag::eTRIGGER_SHAPE);
    t->setLocalPose(PxTransform(PxVec3(0, 50, 0)));
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 3.0f));
    const PxVec3 com = body->getCMassLocalPose().p;
    EXPECT_NEAR(com.x, 1.0f, 1e-5f);
    EXPECT_NEAR(com.y, 0.0f, 1e-5f);
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(0, 0, 0));
    body->release();
}

// One sphere goes through the whole life of a contact: it lands, rests, is lifted off as a
// kinematic body, is lowered into the floor and turns dynamic again. Events pile up in the
// fixture's record, so the counts depend on when that record is cleared.
TEST_F(PhysXTest, ContactEventsFoundPersistLost)
{
    // The pair flags that a shape asks for travel in the first filter word, shifted up by 8 bits.
    const PxU32 reports = 0x21C << 8;  // found, persists, lost, points
    AddFloor(reports);
    PxRigidDynamic* sphere = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 2, 0));
    // The sphere falls 1.5 m in about 0.55 s, so one second leaves it lying on the floor long
    // enough for persist reports.
    Step(50);
    // The first record is read below, so there must be at least one.
    ASSERT_EQ(events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    EXPECT_GT(events.Count(PxPairFlag::eNOTIFY_TOUCH_PERSISTS), 0);
    EXPECT_EQ(events.Count(PxPairFlag::eNOTIFY_TOUCH_LOST), 0);
    for (const ContactRecord& r : events.contacts)
    {
        ASSERT_GE(r.points.size(), 1u);
        ASSERT_LE(r.points.size(), 16u);
        // The normal points from the second shape towards the first.
        const PxVec3 firstPos = r.actors[0]->getGlobalPose().p, secondPos = r.actors[1]->getGlobalPose().p;
        // Either actor may come first in the pair, so the direction is tested against the
        // positions and not against a fixed axis.
        EXPECT_GT(r.points[0].normal.dot(firstPos - secondPos), 0.0f);
    }
    const ContactRecord& found = events.contacts.front();
    bool anyImpulse = false;
    // One point that pushes along its normal is enough, since the solver may leave others of the
    // same contact without load.
    for (const PxContactPairPoint& p : found.points)
        anyImpulse |= p.impulse.dot(p.normal) > 0.0f;
    EXPECT_TRUE(anyImpulse);
    EXPECT_TRUE(found.flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES);

    // A kinematic lift ends the touch.
    sphere->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    // Clearing makes the counts below start at the lift. It also ends the life of the reference
    // named found, which must not be used after this.
    events.contacts.clear();
    sphere->setKinematicTarget(PxTransform(PxVec3(0, 3, 0)));
    PxTransform target;
    // The target can be read back until a step uses it up, hence the opposite result after the
    // steps.
    EXPECT_TRUE(sphere->getKinematicTarget(target));
    Step(2);
    EXPECT_FALSE(sphere->getKinematicTarget(target));
    EXPECT_NEAR(sphere->getGlobalPose().p.y, 3.0f, 1e-4f);
    EXPECT_EQ(events.Count(PxPairFlag::eNOTIFY_TOUCH_LOST), 1);

    // Lowered into the floor while kinematic, it makes no contact; dynamic
    // again, it touches the floor anew.
    sphere->setKinematicTarget(PxTransform(PxVec3(0, 0.4f, 0)));
    Step(2);
    // The landing was cleared from the record, so any contact found now would come from the
    // kinematic sphere.
    EXPECT_EQ(events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 0);
    sphere->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, false);
    Step(2);
    EXPECT_EQ(events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
}

// The same fall as above, but the floor asks for reports without the 0x8 bit of 0x21C. Persist
// reports must stop while the found report still arrives.
TEST_F(PhysXTest, NoPersistEventsWithoutThatFlag)
{
    AddFloor(0x214 << 8);
    AddBody(PxSphereGeometry(0.5f), PxVec3(0, 2, 0));
    // The sphere rests on the floor for part of this second, so there would be persist events to
    // see if they were sent.
    Step(50);
    EXPECT_EQ(events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    EXPECT_EQ(events.Count(PxPairFlag::eNOTIFY_TOUCH_PERSISTS), 0);
}

// A pair that was once filtered out stays out until its filtering is reset. The sphere first falls
// through the floor, then is put back with new filter data and has to land.
TEST_F(PhysXTest, SuppressedPairFallsThroughUntilFilteringIsReset)
{
    AddFloor();
    PxRigidDynamic* sphere = physics->createRigidDynamic(PxTransform(PxVec3(0, 1, 0)));
    PxShape* s = sphere->createShape(PxSphereGeometry(0.5f), *material);
    // The data is set before the actor joins the scene, so the first filtering of the pair already
    // sees the extra bit 16 in the third word.
    s->setSimulationFilterData(PxFilterData(0, 0, 2 | 16, 0));  // collisions disabled
    scene->addActor(*sphere);
    Step(50);
    // One second of free fall takes the sphere from y = 1 to about -4, well past the limit.
    EXPECT_LT(sphere->getGlobalPose().p.y, -1.0f);

    sphere->setGlobalPose(PxTransform(PxVec3(0, 1, 0)));
    // The pose alone does not stop the fall: about 10 m/s would be carried over to the new start.
    sphere->setLinearVelocity(PxVec3(0, 0, 0));
    s->setSimulationFilterData(PxFilterData(0, 0, 2, 0));
    // This has to follow the new filter data, as it makes the scene judge the sphere's pairs
    // again.
    scene->resetFiltering(*sphere);
    Step(100);
    EXPECT_NEAR(sphere->getGlobalPose().p.y, 0.5f, 0.02f);
}

// At 5 m/s for 1.2 s the ball covers 6 m, from x = -3 to about 3. It touches the trigger while its
// centre is between -1.25 and 1.25, so it enters and leaves exactly once.
TEST_F(PhysXTest, TriggerFoundAndLostWithoutDeflection)
{
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidStatic* trigger = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    trigger->createShape(PxBoxGeometry(1, 1, 1), *material, PxShapeFlag::eTRIGGER_SHAPE);
    scene->addActor(*trigger);
    PxRigidDynamic* ball = AddBody(PxSphereGeometry(0.25f), PxVec3(-3, 0, 0));
    ball->setLinearVelocity(PxVec3(5, 0, 0));
    Step(60);
    EXPECT_EQ(events.TriggerCount(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    EXPECT_EQ(events.TriggerCount(PxPairFlag::eNOTIFY_TOUCH_LOST), 1);
    // An unchanged speed shows that the trigger reports the touch but does not push.
    EXPECT_NEAR(ball->getLinearVelocity().x, 5.0f, 1e-3f);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.0f, 1e-4f);
    ASSERT_FALSE(events.triggers.empty());
    EXPECT_EQ(events.triggers[0].triggerActor, trigger);
    EXPECT_EQ(events.triggers[0].otherActor, ball);
}

// Kinematic bodies meet static shapes for trigger reports only: a kinematic
// trigger in a static floor and a kinematic box moved through a static
// trigger are reported; a kinematic box sunk into the floor makes no contact,
// and two kinematic bodies make no pair at all.
TEST_F(PhysXTest, KinematicAndStaticShapesMakeTriggerPairsOnly)
{
    // Nothing here needs to fall, and without gravity the only motion is that of the box driven by
    // targets.
    scene->setGravity(PxVec3(0, 0, 0));
    const PxU32 reports = (PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST) << 8;
    PxRigidStatic* floor = AddFloor(reports);
    // Builds a kinematic cube. The kinematic flag and the filter data are in place before it joins
    // the scene, so its pairs are not first judged as those of a dynamic body.
    auto kinematic = [&](const PxVec3& at, float half, PxShapeFlags flags) {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(at));
        body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
        PxShape* shape = body->createShape(PxBoxGeometry(half, half, half), *material, flags);
        shape->setSimulationFilterData(PxFilterData(reports, 0, 2, 0));
        scene->addActor(*body);
        return body;
    };
    // The cube spans -1 to 1 on y, so it reaches through the floor's surface.
    PxRigidDynamic* inFloor = kinematic(PxVec3(0, 0, 0), 1.0f, PxShapeFlag::eTRIGGER_SHAPE);
    // On x it spans 0.7 to 1.7 and so overlaps both the trigger cube, which ends at 1, and the
    // floor. A wrong report from either pair would show up below.
    PxRigidDynamic* sunk = kinematic(PxVec3(1.2f, 0, 0), 0.5f, PxShapeFlag::eSIMULATION_SHAPE);
    PxRigidStatic* gate = physics->createRigidStatic(PxTransform(PxVec3(0, 5, 0)));
    gate->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material, PxShapeFlag::eTRIGGER_SHAPE);
    scene->addActor(*gate);
    PxRigidDynamic* mover = kinematic(PxVec3(-3, 5, 0), 0.25f, PxShapeFlag::eSIMULATION_SHAPE);
    // These steps let the trigger in the floor report before anything moves.
    Step(2);
    for (int i = 1; i <= 60; ++i)
    {
        // A target lasts for one step, so a new one is set for each. Sixty moves of 0.1 m lead
        // from x = -3 to 3, and the box overlaps the gate while its centre is within 0.75 of zero.
        mover->setKinematicTarget(PxTransform(PxVec3(-3.0f + 0.1f * (float)i, 5, 0)));
        Step();
    }
    EXPECT_NEAR(mover->getGlobalPose().p.x, 3.0f, 1e-4f);

    int floorFound = 0, gateFound = 0, gateLost = 0, others = 0;
    for (const PxTriggerPair& t : events.triggers)
    {
        // The status is part of the condition, so a repeated or lost report from this pair would
        // count among the others.
        if (t.triggerActor == inFloor && t.otherActor == floor && t.status == PxPairFlag::eNOTIFY_TOUCH_FOUND)
            ++floorFound;
        else if (t.triggerActor == gate && t.otherActor == mover)
            (t.status == PxPairFlag::eNOTIFY_TOUCH_FOUND ? gateFound : gateLost) += 1;
        else
            ++others;  // the sunk kinematic box in the kinematic trigger would land here
    }
    EXPECT_EQ(1, floorFound);
    EXPECT_EQ(1, gateFound);
    EXPECT_EQ(1, gateLost);
    EXPECT_EQ(0, others);
    // The floor and the sunk box both ask for contact reports, so the empty list means that no
    // contact was made and not that nobody asked.
    EXPECT_TRUE(events.contacts.empty());
    (void)sunk;
}

// Releasing a shape inside a trigger must still end the overlap with a report. That report waits
// for the next simulated step and says which side went away.
TEST_F(PhysXTest, ReleasedShapeInsideTriggerGivesLostWithRemovedFlag)
{
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidStatic* trigger = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    trigger->createShape(PxBoxGeometry(1, 1, 1), *material, PxShapeFlag::eTRIGGER_SHAPE);
    scene->addActor(*trigger);
    PxRigidDynamic* ball = AddBody(PxSphereGeometry(0.25f), PxVec3(0, 0, 0));
    Step(2);
    ASSERT_EQ(events.TriggerCount(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    PxShape* shape = nullptr;
    ASSERT_EQ(ball->getShapes(&shape, 1), 1u);
    shape->release();
    EXPECT_EQ(ball->getNbShapes(), 0u);
    // Fetching without a simulation in between must not deliver the pending loss early.
    EXPECT_TRUE(scene->fetchResults(true));  // no simulate: nothing yet
    EXPECT_EQ(events.TriggerCount(PxPairFlag::eNOTIFY_TOUCH_LOST), 0);
    Step();
    ASSERT_EQ(events.TriggerCount(PxPairFlag::eNOTIFY_TOUCH_LOST), 1);
    // The whole flag value is compared: the other shape was removed, and the trigger's own shape
    // was not.
    EXPECT_EQ(events.triggers.back().flags, PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
    // Only the address is compared, since the shape has been released.
    EXPECT_EQ(events.triggers.back().otherShape, shape);
}

// When a touching actor is released, the lost report has to mark the removed side both in the
// pair's header and in the shape pair, so that a listener does not use a dead actor.
TEST_F(PhysXTest, ReleasedActorPairCarriesDeletedFlag)
{
    AddFloor(0x14 << 8);
    // The box starts exactly at its resting height, so it touches the floor within the first
    // steps.
    PxRigidDynamic* box = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(0, 0.5f, 0));
    Step(5);
    ASSERT_EQ(events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    box->release();
    // The actor leaves the count at the release, before the step that delivers the report.
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
    Step();
    ASSERT_EQ(events.Count(PxPairFlag::eNOTIFY_TOUCH_LOST), 1);
    const ContactRecord& lost = events.contacts.back();
    // The order of the two actors in a pair is not fixed, so the expected flags are chosen by
    // where the box stands.
    const bool boxFirst = lost.actors[0] == box;
    EXPECT_EQ(lost.headerFlags, boxFirst ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1);
    // The mask keeps the two bits that mark removed shapes and drops whatever else the pair
    // carries.
    EXPECT_EQ(lost.flags & 3, boxFirst ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1);
}

// The same ball hits the floor once above and once below the threshold of 2 m/s. Only the faster
// one may bounce, although its restitution is 1 both times.
TEST_F(PhysXTest, BounceThresholdDecidesRestitution)
{
    // Without gravity the ball arrives at exactly the speed it was given.
    scene->setGravity(PxVec3(0, 0, 0));
    scene->setBounceThresholdVelocity(2.0f);
    EXPECT_EQ(scene->getBounceThresholdVelocity(), 2.0f);
    PxMaterial* bouncy = physics->createMaterial(0, 0, 1);
    // With the maximum rule the restitution of 1 decides, whatever the floor's material has.
    bouncy->setRestitutionCombineMode(PxCombineMode::eMAX);
    AddFloor();
    for (float speed : {3.0f, 1.0f})
    {
        SCOPED_TRACE(speed);
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 1, 0)));
        ball->createShape(PxSphereGeometry(0.25f), *bouncy);
        scene->addActor(*ball);
        ball->setLinearVelocity(PxVec3(0, -speed, 0));
        // The ball has 0.75 m to travel. At 3 m/s it arrives after 0.25 s, at 1 m/s after 0.75 s,
        // so 0.8 s covers both impacts, the slow one barely.
        Step(40);
        if (speed > 2.0f)
            EXPECT_GT(ball->getLinearVelocity().y, 0.5f * speed);
        else
            EXPECT_LT(std::fabs(ball->getLinearVelocity().y), 0.2f);
        scene->removeActor(*ball);
        ball->release();
    }
    // The material is released last, after the balls that used it.
    bouncy->release();
}

// Index 0 has to give the fixture's material both while a newer one exists and after that one is
// released, so callers can rely on it as the default.
TEST_F(PhysXTest, FirstMaterialIsTheEarliestLiveOne)
{
    PxMaterial* later = physics->createMaterial(1, 1, 1);
    PxMaterial* buffer[1] = {nullptr};
    ASSERT_EQ(physics->getMaterials(buffer, 1, 0), 1u);
    EXPECT_EQ(buffer[0], material);
    later->release();
    ASSERT_EQ(physics->getMaterials(buffer, 1, 0), 1u);
    EXPECT_EQ(buffer[0], material);
    EXPECT_EQ(physics->getNbMaterials(), 1u);
}

// The limit counts live materials, the fixture's included, so the loop itself makes one fewer than
// 65535. A release opens a slot again.
TEST_F(PhysXTest, MaterialLimit)
{
    std::vector<PxMaterial*> made;
    while (physics->getNbMaterials() < 65535)
        made.push_back(physics->createMaterial(0, 0, 0));
    EXPECT_EQ(physics->createMaterial(0, 0, 0), nullptr);
    made.back()->release();
    EXPECT_NE(physics->createMaterial(0, 0, 0), nullptr);
}

namespace physx_test
{
// At 200 m/s the ball moves 4 m per step, so its positions 0, 4 and 8 skip a wall only 0.05 m
// thick at x = 5. The second pass without continuous detection proves that the wall is really
// missed and the first pass no accident.
TEST_F(PhysXTest, ContinuousDetectionStopsAFastSphereAtAThinWall)
{
    scene->setGravity(PxVec3(0, 0, 0));
    for (bool continuous : {true, false})
    {
        SCOPED_TRACE(continuous);
        PxRigidStatic* wall = physics->createRigidStatic(PxTransform(PxVec3(5, 0, 0)));
        wall->createShape(PxBoxGeometry(0.025f, 2, 2), *material)->setSimulationFilterData(PxFilterData(0, 0, 1, 0));
        scene->addActor(*wall);
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
        // Continuous detection is asked for in two places, here in the pair flags of the filter
        // data and below on the body. Both are left out in the second pass.
        ball->createShape(PxSphereGeometry(0.1f), *material)->setSimulationFilterData(PxFilterData(continuous ? (0x800u << 8) : 0u, 0, 2, 0));
        if (continuous)
            ball->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, true);
        scene->addActor(*ball);
        ball->setLinearVelocity(PxVec3(200, 0, 0));
        Step(10);
        if (continuous)
        {
            // The centre should stop one ball radius before the near face: 5 - 0.025 - 0.1 =
            // 4.875.
            EXPECT_NEAR(ball->getGlobalPose().p.x, 5.0f - 0.025f - 0.1f, 0.05f);  // in front of the wall
            EXPECT_LT(ball->getLinearVelocity().x, 1.0f);
        }
        else
            EXPECT_GT(ball->getGlobalPose().p.x, 5.0f);
        // Both actors go before the next pass, which builds a wall and a ball in the same places.
        ball->release();
        wall->release();
    }
}
} // namespace physx_test

// Two equal boxes fall asleep and are woken together, but only one has the flag set. The silent
// one shows that the events are filtered by actor.
TEST_F(PhysXTest, SleepAndWakeAreReportedOnlyForActorsThatAskForThem)
{
    AddFloor();
    // The boxes stand 6 m apart, so neither can disturb the other's sleep.
    PxRigidDynamic* told = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(-3, 0.5f, 0));
    PxRigidDynamic* silent = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(3, 0.5f, 0));
    told->setActorFlag(PxActorFlag::eSEND_SLEEP_NOTIFIES, true);
    Step(300);
    ASSERT_TRUE(told->isSleeping());
    ASSERT_TRUE(silent->isSleeping());
    ASSERT_EQ(events.slept.size(), 1u);
    EXPECT_EQ(events.slept[0], told);
    // Joining the scene awake does not count as waking up.
    EXPECT_TRUE(events.woken.empty());

    told->wakeUp();
    silent->wakeUp();
    // The wake event arrives with a step and not from the call to wakeUp.
    Step();
    ASSERT_EQ(events.woken.size(), 1u);
    EXPECT_EQ(events.woken[0], told);
    EXPECT_EQ(events.slept.size(), 1u);
}

// Between the release and the next fetch the handle still answers. Changes are dropped, and the
// getters give the state at the moment of release.
TEST_F(PhysXTest, OperationsOnReleasedObjectsAreIgnoredUntilTheyAreFreed)
{
    AddFloor();
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 3, 0));
    PxShape* shape = nullptr;
    body->getShapes(&shape, 1);
    body->release();  // freed at the next fetchResults
    body->addForce(PxVec3(0, 100, 0), PxForceMode::eVELOCITY_CHANGE);
    body->setLinearVelocity(PxVec3(1, 2, 3));
    body->setGlobalPose(PxTransform(PxVec3(9, 9, 9)));
    // A refused creation returns null, so callers have to check the result.
    EXPECT_EQ(body->createShape(PxSphereGeometry(1.0f), *material), nullptr);
    shape->setSimulationFilterData(PxFilterData(1, 2, 3, 4));
    shape->setLocalPose(PxTransform(PxVec3(1, 0, 0)));
    // Releasing the shape and then the body a second time must have no effect either.
    shape->release();
    body->release();
    EXPECT_EQ(body->getLinearVelocity(), PxVec3());
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(0, 3, 0));
    EXPECT_EQ(shape->getSimulationFilterData(), PxFilterData(0, 0, 2, 0));
    EXPECT_EQ(shape->getLocalPose().p, PxVec3());
    // The shape still counts, as neither its own release nor the refused creation changed the
    // list.
    EXPECT_EQ(body->getNbShapes(), 1u);
    Step();
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
}

// Two lifetimes are covered: the body belongs to a scene and waits for the next fetch to be freed,
// while the wall never joined one. Each operation must raise exactly one error and change nothing,
// before that fetch and after it.
TEST_F(PhysXTest, ReleasedHandlesAreRefusedWithAnErrorBeforeAndAfterTheNextFetch)
{
    AddFloor();
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 3, 0));
    PxShape* shape = nullptr;
    ASSERT_EQ(body->getShapes(&shape, 1), 1u);
    // An actor that never joined a scene goes at once when released.
    PxRigidStatic* wall = physics->createRigidStatic(PxTransform(PxVec3(5, 0, 0)));
    PxShape* wallShape = wall->createShape(PxBoxGeometry(1, 1, 1), *material);
    body->release();
    wall->release();

    struct Operation
    {
        const char* name;
        std::function<void()> call;
    };
    // The calls capture the pointers by reference and run later, after both actors have been
    // released.
    const Operation operations[] = {
        { "addForce", [&] { body->addForce(PxVec3(0, 100, 0), PxForceMode::eVELOCITY_CHANGE); } },
        { "addTorque", [&] { body->addTorque(PxVec3(0, 100, 0)); } },
        { "setLinearVelocity", [&] { body->setLinearVelocity(PxVec3(1, 2, 3)); } },
        { "setGlobalPose", [&] { body->setGlobalPose(PxTransform(PxVec3(9, 9, 9))); } },
        { "setMass", [&] { body->setMass(5.0f); } },
        { "setRigidBodyFlags", [&] { body->setRigidBodyFlags(PxRigidBodyFlag::eKINEMATIC); } },
        { "setActorFlags", [&] { body->setActorFlags(PxActorFlag::eDISABLE_GRAVITY); } },
        { "wakeUp", [&] { body->wakeUp(); } },
        { "putToSleep", [&] { body->putToSleep(); } },
        { "createShape", [&] { EXPECT_EQ(body->createShape(PxSphereGeometry(1.0f), *material), nullptr); } },
        { "detachShape", [&] { body->detachShape(*shape); } },
        { "setSimulationFilterData", [&] { shape->setSimulationFilterData(PxFilterData(1, 2, 3, 4)); } },
        { "setLocalPose", [&] { shape->setLocalPose(PxTransform(PxVec3(1, 0, 0))); } },
        { "setGeometry", [&] { wallShape->setGeometry(PxBoxGeometry(2, 2, 2)); } },
        { "shape release", [&] { shape->release(); } },
        { "actor release", [&] { body->release(); } },
        { "static setGlobalPose", [&] { wall->setGlobalPose(PxTransform(PxVec3(7, 0, 0))); } },
        { "static release", [&] { wall->release(); } },
        { "addActor", [&] { scene->addActor(*body); } },
        { "removeActor", [&] { scene->removeActor(*body); } },
        { "resetFiltering", [&] { scene->resetFiltering(*body); } },
        { "setMassAndUpdateInertia", [&] { PxRigidBodyExt::setMassAndUpdateInertia(*body, 5.0f); } },
        { "addForceAtPos", [&] { PxRigidBodyExt::addForceAtPos(*body, PxVec3(0, 1, 0), PxVec3(1, 0, 0)); } },
    };
    // Released, then freed by the next fetchResults: the handles keep refusing.
    for (const char* when : { "released", "after the next fetch" })
    {
        SCOPED_TRACE(when);
        for (const Operation& operation : operations)
        {
            SCOPED_TRACE(operation.name);
            // The record is emptied before each call, so the count of one belongs to that call
            // alone.
            errors.codes.clear();
            errors.messages.clear();
            operation.call();
            ASSERT_EQ(errors.codes.size(), 1u);
            EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_OPERATION);
            EXPECT_NE(errors.messages[0].find("has been released"), std::string::npos) << errors.messages[0];
        }
        // The values are those from before the release. A mass of 1, for example, shows that
        // neither setMass nor setMassAndUpdateInertia got through with its 5.
        EXPECT_EQ(body->getGlobalPose().p, PxVec3(0, 3, 0));
        EXPECT_EQ(body->getLinearVelocity(), PxVec3());
        EXPECT_EQ(body->getMass(), 1.0f);
        EXPECT_EQ(body->getRigidBodyFlags(), 0u);
        EXPECT_EQ(body->getNbShapes(), 1u);
        EXPECT_EQ(shape->getActor(), body);
        EXPECT_EQ(shape->getSimulationFilterData(), PxFilterData(0, 0, 2, 0));
        EXPECT_EQ(shape->getLocalPose().p, PxVec3());
        EXPECT_EQ(wall->getGlobalPose().p, PxVec3(5, 0, 0));
        PxBoxGeometry box;
        ASSERT_TRUE(wallShape->getBoxGeometry(box));
        EXPECT_EQ(box.halfExtents, PxVec3(1, 1, 1));
        EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
        // In the first pass this step carries out the fetch that frees the body, so the second
        // pass works on handles whose objects are gone.
        Step();
    }
}
TEST_F(PhysXTest, MorePairsThanTheScenesPoolsHoldAllTouchRestAndAreReported)
{
    // A grid of small boxes on the floor, each a pair of its own: more pairs
    // than the scene's pools prepare, and the same again once they are gone.
    const PxU32 found = PxPairFlag::eNOTIFY_TOUCH_FOUND << 8;
    // Only found events are requested, which keeps the count at one for each box that lands.
    AddFloor(found);
    // The grid has 21 * 21 = 441 boxes.
    const int side = 21;
    // If the pool size is ever raised past the grid, the build stops here, since the test would
    // otherwise pass without leaving the pools.
    static_assert(side * side > physx::internal::kPreparedPairCount, "the grid must outgrow the pools");
    std::vector<PxRigidDynamic*> boxes;
    for (int round = 0; round < 2; ++round)
    {
        // The second round counts its own landings only.
        events.contacts.clear();
        // The remainder gives the column and the quotient the row: box 22 stands at x = z = -8.1.
        // At 0.9 m apart the 0.4 m wide boxes do not touch, so the only contacts are with the
        // floor.
        for (int i = 0; i < side * side; ++i)
            boxes.push_back(AddBody(PxBoxGeometry(0.2f, 0.2f, 0.2f),
                                    PxVec3(-9.0f + 0.9f * (i % side), 0.3f, -9.0f + 0.9f * (i / side))));
        Step(100);
        EXPECT_EQ(side * side, events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND)) << "round " << round;
        for (PxRigidDynamic* box : boxes)
            EXPECT_NEAR(box->getGlobalPose().p.y, 0.2f, 0.02f) << "round " << round;
        for (PxRigidDynamic* box : boxes)
            box->release();
        boxes.clear();
        // One step lets the released boxes and their pairs go before the next round asks for as
        // many again.
        Step(1);
    }
}
} // namespace physx_test
