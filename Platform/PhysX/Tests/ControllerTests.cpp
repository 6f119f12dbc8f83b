// Character controllers on Bullet: descriptions, walls, floors, steps, slopes,
// skins, hit reports, filters and refused displacements.
#include "Platform/PhysX/Tests/PhysXFixture.h"

#include <cmath>
#include <functional>
#include <limits>

namespace physx_test
{
namespace
{
// Walks capsule controllers through many small moves against boxes, meshes and height fields, then
// checks where they end, which collision flags come back and what the callbacks recorded. The
// fixture creates a controller manager on the scene that PhysXTest sets up and releases it before
// that scene is torn down. Its helpers build a valid description, static boxes and a walk with a
// little downward pull, so a test mostly supplies geometry and bounds. Hits collect in a report
// object owned by the fixture, which the descriptions point to. Most positions are judged by the
// foot height, allowing for the contact offset, because a controller rests within that skin rather
// than exactly on a surface.
const float kPi = 3.14159265f;

struct RecordingReport : PxUserControllerHitReport
{
    void onShapeHit(const PxControllerShapeHit& hit) override { shapeHits.push_back(hit); }
    void onControllerHit(const PxControllersHit& hit) override { controllerHits.push_back(hit); }
    void onObstacleHit(const PxControllerObstacleHit&) override {}
    std::vector<PxControllerShapeHit> shapeHits;
    std::vector<PxControllersHit> controllerHits;
};

// Lets one chosen shape through and blocks on the rest. With skipped left null nothing is let
// through, as a tested shape is not null.
struct AnswerFilter : PxQueryFilterCallback
{
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxHitFlags&) override
    {
        return shape == skipped ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eBLOCK; }
    const PxShape* skipped = nullptr;
};

// Counts its calls so that a test can tell "asked and answered no" from "never asked"; both would
// let the controllers pass through each other.
struct PairFilter : PxControllerFilterCallback
{
    bool filter(const PxController&, const PxController&) override
    {
        ++calls;
        return collide;
    }
    bool collide = true;
    int calls = 0;
};

class PhysXControllerTest : public PhysXTest
{
protected:
    void SetUp() override
    {
        PhysXTest::SetUp();
        manager = PxCreateControllerManager(*scene);
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // SetUp can stop at its assertion with a null manager, and TearDown still runs then. The
        // manager was made on the scene, so it goes before the base fixture's teardown.
        if (manager)
            manager->release();
        PhysXTest::TearDown();
    }
    // The height is that of the cylinder between the caps, so the whole capsule is 1.0 + 2 x 0.5 =
    // 2.0 tall. A start at y 1.1 therefore puts the foot at 0.1, just above a floor whose top is y
    // 0.
    PxCapsuleControllerDesc Desc(const PxExtendedVec3& at)
    {
        PxCapsuleControllerDesc desc;
        desc.position = at;
        desc.radius = 0.5f;
        desc.height = 1.0f;
        desc.contactOffset = 0.08f;
        desc.stepOffset = 0.3f;
        // The limit is the cosine of the steepest angle, about 0.707 here. A 30 degree ramp has a
        // normal with y 0.866 and passes; a 60 degree ramp has 0.5 and does not.
        desc.slopeLimit = std::cos(45.0f * kPi / 180.0f);
        desc.material = material;
        desc.reportCallback = &report;
        return desc;
    }
    // A refused description gives null, which the cast keeps, so callers can assert on the result.
    PxCapsuleController* Make(const PxExtendedVec3& at)
    {
        return static_cast<PxCapsuleController*>(manager->createController(Desc(at)));
    }
    // Takes half extents: centre (3, 1, 0) with (0.5, 1, 2) spans x 2.5 to 3.5 and y 0 to 2. It
    // returns the shape and not the actor because hit reports and filters are compared by shape.
    PxShape* AddBox(const PxVec3& center, const PxVec3& halfExtents, const PxQuat& rotation = PxQuat())
    {
        PxRigidStatic* box = physics->createRigidStatic(PxTransform(center, rotation));
        PxShape* shape = box->createShape(PxBoxGeometry(halfExtents), *material);
        scene->addActor(*box);
        return shape;
    }
    /// Moves count times by step along x with a little gravity; the flags of the last move.
    PxControllerCollisionFlags Walk(PxController& c, int count, float step, const PxControllerFilters& filters = PxControllerFilters())
    {
        // A count of zero returns no flags. A contact made and lost again before the last move
        // does not show in the result; the report still has it.
        PxControllerCollisionFlags flags = 0;
        // The 0.05 down in each move settles a foot that starts 0.1 above the floor within about
        // two moves, and keeps pressing it to the ground afterwards so that eCOLLISION_DOWN stays
        // set.
        for (int i = 0; i < count; ++i)
            flags = c.move(PxVec3(step, -0.05f, 0), 0.0001f, 0.02f, filters);
        return flags;
    }
    /// The foot of the capsule (bottom of its lower cap).
    double Foot(const PxCapsuleController& c) { return c.getPosition().y - c.getHeight() * 0.5 - c.getRadius(); }

    PxControllerManager* manager = nullptr;
    // Hits add up over a whole test and nothing here clears them, so a test that needs an empty
    // list must check it before the first expected hit.
    RecordingReport report;
};

TEST_F(PhysXControllerTest, DescriptionsAreCheckedAndTheDefaultsAreValid)
{
    PxCapsuleControllerDesc defaults;
    EXPECT_FALSE(defaults.isValid());  // no material
    defaults.material = material;
    EXPECT_TRUE(defaults.isValid());

    // A case changes one field of a fresh, valid description, so a refusal can be put down to that
    // field alone.
    struct Case
    {
        const char* what;
        std::function<void(PxCapsuleControllerDesc&)> spoil;
    };
    const Case cases[] = {
        {"negative scale coefficient", [](PxCapsuleControllerDesc& d) { d.scaleCoeff = -0.1f; }},
        {"volume growth below 1", [](PxCapsuleControllerDesc& d) { d.volumeGrowth = 0.9f; }},
        {"negative density", [](PxCapsuleControllerDesc& d) { d.density = -1.0f; }},
        {"negative slope limit", [](PxCapsuleControllerDesc& d) { d.slopeLimit = -0.1f; }},
        {"negative step offset", [](PxCapsuleControllerDesc& d) { d.stepOffset = -0.1f; }},
        {"zero contact offset", [](PxCapsuleControllerDesc& d) { d.contactOffset = 0.0f; }},
        {"no material", [](PxCapsuleControllerDesc& d) { d.material = nullptr; }},
        {"zero radius", [](PxCapsuleControllerDesc& d) { d.radius = 0.0f; }},
        {"zero height", [](PxCapsuleControllerDesc& d) { d.height = 0.0f; }},
        {"step above the capsule", [](PxCapsuleControllerDesc& d) { d.stepOffset = d.height + 2.0f * d.radius + 0.01f; }},
        {"NaN radius", [](PxCapsuleControllerDesc& d) { d.radius = kNaN; }},
        {"infinite position", [](PxCapsuleControllerDesc& d) { d.position.x = kInf; }},
    };
    for (const Case& c : cases)
    {
        PxCapsuleControllerDesc desc = Desc(PxExtendedVec3(0, 2, 0));
        ASSERT_TRUE(desc.isValid());
        c.spoil(desc);
        EXPECT_FALSE(desc.isValid()) << c.what;
        // Cleared after isValid and before the creation, so the comparison below demands exactly
        // one error, raised by createController itself.
        errors.codes.clear();
        EXPECT_EQ(manager->createController(desc), nullptr) << c.what;
        EXPECT_EQ(errors.codes, std::vector<int>{PxErrorCode::eINVALID_PARAMETER}) << c.what;
    }
    // The upper bound is inclusive: 1.0 + 2 x 0.5 = 2.0 is accepted as a step offset, while the
    // case above with 0.01 more is refused.
    PxCapsuleControllerDesc edge = Desc(PxExtendedVec3(0, 2, 0));
    edge.stepOffset = edge.height + 2.0f * edge.radius;
    EXPECT_TRUE(edge.isValid());
    // The edge description is checked but never created, so a count of zero shows that the refused
    // creations left no controller behind.
    EXPECT_EQ(manager->getNbControllers(), 0u);
}

TEST_F(PhysXControllerTest, AControllerIsAKinematicActorWithOneUprightCapsule)
{
    PxCapsuleController* c = Make(PxExtendedVec3(1, 2, 3));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(manager->getNbControllers(), 1u);
    EXPECT_EQ(manager->getController(0), c);
    PxRigidDynamic* actor = c->getActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->getScene(), scene);
    EXPECT_TRUE(actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC);
    ASSERT_EQ(actor->getNbShapes(), 1u);
    PxShape* shape = nullptr;
    actor->getShapes(&shape, 1);
    PxCapsuleGeometry g;
    ASSERT_TRUE(shape->getCapsuleGeometry(g));
    EXPECT_FLOAT_EQ(g.radius, 0.5f);
    // Half of the description's height of 1.0, with the caps not counted.
    EXPECT_FLOAT_EQ(g.halfHeight, 0.5f);
    // PhysX capsules lie along their local x axis. The turn to upright may sit in the actor's pose
    // or in the shape's local pose, so only the product of both is tested.
    const PxTransform pose = actor->getGlobalPose() * shape->getLocalPose();
    const PxVec3 axis = pose.q.rotate(PxVec3(1, 0, 0));
    // The axis may point up or down, since a capsule is the same either way; hence the absolute
    // value.
    EXPECT_NEAR(std::fabs(axis.y), 1.0f, 1e-5f);
    EXPECT_NEAR(pose.p.y, 2.0f, 1e-5f);

    c->setRadius(0.25f);
    c->setHeight(2.0f);
    shape->getCapsuleGeometry(g);
    EXPECT_FLOAT_EQ(g.radius, 0.25f);
    EXPECT_FLOAT_EQ(g.halfHeight, 1.0f);
    // Four bad values follow and must raise one error apiece. The checks after them show that a
    // refused setter keeps the old value: the radius stays at the 0.25 set above, step and contact
    // offset at those from Desc.
    errors.codes.clear();
    EXPECT_FALSE(c->setRadius(0.0f));
    EXPECT_FALSE(c->setHeight(kNaN));
    c->setStepOffset(-1.0f);
    c->setContactOffset(0.0f);
    EXPECT_EQ(errors.codes.size(), 4u);
    EXPECT_FLOAT_EQ(c->getRadius(), 0.25f);
    EXPECT_FLOAT_EQ(c->getStepOffset(), 0.3f);
    EXPECT_FLOAT_EQ(c->getContactOffset(), 0.08f);

    EXPECT_TRUE(c->setPosition(PxExtendedVec3(5, 6, 7)));
    // Positions are doubles and must come back exactly. The actor has to follow at once, without a
    // simulation step, but its pose holds floats and so gets a tolerance.
    EXPECT_EQ(c->getPosition().x, 5.0);
    EXPECT_NEAR(actor->getGlobalPose().p.z, 7.0f, 1e-6f);
    c->release();
    EXPECT_EQ(manager->getNbControllers(), 0u);
    // Releasing the controller must take its actor out of the scene too.
    EXPECT_EQ(scene->getNbActors(3), 0u);
}

TEST_F(PhysXControllerTest, AWallStopsTheMoveWithinTheSkinAndAFloorIsBelow)
{
    AddFloor();
    PxShape* wall = AddBox(PxVec3(3, 1, 0), PxVec3(0.5f, 1, 2));
    PxCapsuleController* c = Make(PxExtendedVec3(0, 3, 0));
    ASSERT_NE(c, nullptr);

    PxControllerCollisionFlags flags = 0;
    // The foot starts at y 2 and falls 0.1 a move, so it lands after about 20 moves. The cap of 40
    // turns a missed floor into a failed check instead of an endless loop.
    for (int i = 0; i < 40 && !(flags & PxControllerCollisionFlag::eCOLLISION_DOWN); ++i)
        flags = c->move(PxVec3(0, -0.1f, 0), 0.0001f, 0.02f, PxControllerFilters());
    // Compared for equality, so a stray side or up flag fails as well; the wall is still 2 units
    // away from the capsule's side.
    EXPECT_EQ(flags, PxControllerCollisionFlag::eCOLLISION_DOWN);
    EXPECT_GE(Foot(*c), -1e-3);
    EXPECT_LE(Foot(*c), 0.08 + 1e-3);

    // Thirty moves ask for 3 units, but the wall's face at x 2.5 less the radius 0.5 stops the
    // centre at 2.0 at the latest.
    flags = Walk(*c, 30, 0.1f);
    EXPECT_TRUE(flags & PxControllerCollisionFlag::eCOLLISION_SIDES);
    EXPECT_TRUE(flags & PxControllerCollisionFlag::eCOLLISION_DOWN);
    // Distance between the capsule's side and the wall's face. It may be as large as the contact
    // offset, and slightly negative by rounding only.
    const double gap = 2.5 - (c->getPosition().x + 0.5);
    EXPECT_GE(gap, -1e-3);
    EXPECT_LE(gap, 0.08 + 1e-3);

    // The floor is reported too, so the hits are searched for the wall's shape.
    bool wallReported = false;
    for (const PxControllerShapeHit& h : report.shapeHits)
        if (h.shape == wall)
        {
            wallReported = true;
            EXPECT_EQ(h.controller, c);
            EXPECT_NEAR(h.worldNormal.x, -1.0f, 1e-3f);
            // The whole step (0.1, -0.05) has a unit direction with x about 0.89, outside this
            // tolerance. The sideways part must therefore be reported on its own.
            EXPECT_NEAR(h.dir.x, 1.0f, 1e-3f);
            EXPECT_NEAR(h.worldPos.x, 2.5, 0.01);
        }
    EXPECT_TRUE(wallReported);
}

TEST_F(PhysXControllerTest, StepsUpToTheStepOffsetAreClimbed)
{
    struct Case
    {
        float stepHeight;
        bool climbed;
    };
    // The two heights lie on either side of the step offset of 0.3 from Desc.
    for (const Case& k : {Case{0.2f, true}, Case{0.5f, false}})
    {
        AddFloor();
        // Centred at half its height so that it stands on y 0 with its top at stepHeight. It
        // covers x 2 to 4.
        AddBox(PxVec3(3, k.stepHeight * 0.5f, 0), PxVec3(1, k.stepHeight * 0.5f, 2));
        PxCapsuleController* c = Make(PxExtendedVec3(0, 1.1, 0));
        ASSERT_NE(c, nullptr);
        Walk(*c, 40, 0.1f);
        if (k.climbed)
        {
            // Forty moves ask for 4 units, which leads well onto the box. A blocked capsule stops
            // with its centre near 2 - 0.5 = 1.5.
            EXPECT_GT(c->getPosition().x, 2.5) << k.stepHeight;
            EXPECT_NEAR(Foot(*c), k.stepHeight, 0.1) << k.stepHeight;
        }
        else
        {
            EXPECT_LT(c->getPosition().x, 2.0) << k.stepHeight;
            EXPECT_NEAR(Foot(*c), 0.0, 0.1) << k.stepHeight;
        }
        // The controller goes first: its actor would otherwise be in the list below and be
        // released there behind the controller's back.
        c->release();
        // Both cases share one scene, so the old floor and box must go before the next pass. The
        // actors are copied out first, because releasing them changes the scene's own list.
        std::vector<PxActor*> left(scene->getNbActors(3));
        scene->getActors(3, left.data(), (PxU32)left.size());
        for (PxActor* a : left)
            a->release();
    }
}

TEST_F(PhysXControllerTest, SlopesAreWalkableUpToTheLimit)
{
    struct Case
    {
        float degrees;
        bool walkable;
    };
    for (const Case& k : {Case{30.0f, true}, Case{60.0f, false}})
    {
        AddFloor();
        // A long plank through the floor, its top surface rising from x = 2.
        const float a = k.degrees * kPi / 180.0f;
        const float half = 5.0f, thick = 0.5f;
        // A positive turn about z lifts the +x end, so the ramp rises in the walking direction.
        const PxQuat q(a, PxVec3(0, 0, 1));
        const PxVec3 topCentreOffset = q.rotate(PxVec3(0, thick, 0));
        const PxVec3 alongRamp = q.rotate(PxVec3(half, 0, 0));
        // Puts the lower end of the top face, not of the plank's middle, at (2, 0, 0). For 30
        // degrees the half length gives (4.33, 2.5) and the half thickness (-0.25, 0.433), so the
        // centre is about (6.58, 2.07).
        const PxVec3 centre = PxVec3(2, 0, 0) + alongRamp - topCentreOffset;
        AddBox(centre, PxVec3(half, thick, 2), q);
        PxCapsuleController* c = Make(PxExtendedVec3(0, 1.1, 0));
        ASSERT_NE(c, nullptr);
        Walk(*c, 40, 0.1f);
        // At x 4 the 30 degree surface is 2 x tan 30, about 1.15, high, so 0.8 asks for a real
        // climb. The bound of 0.45 for the steep ramp lies above the step offset of 0.3, so a lift
        // of that size still passes.
        if (k.walkable)
            EXPECT_GT(Foot(*c), 0.8) << k.degrees;
        else
            EXPECT_LT(Foot(*c), 0.45) << k.degrees;
        c->release();
        std::vector<PxActor*> left(scene->getNbActors(3));
        scene->getActors(3, left.data(), (PxU32)left.size());
        for (PxActor* x : left)
            x->release();
    }
}

TEST_F(PhysXControllerTest, MovesUseTheFiltersAndControllersMeetThroughTheirCallback)
{
    AddFloor();
    PxShape* wall = AddBox(PxVec3(3, 1, 0), PxVec3(0.5f, 1, 2));
    PxCapsuleController* c = Make(PxExtendedVec3(0, 1.1, 0));
    AnswerFilter filter;
    // The wall's far face is at x 3.5. Ending beyond 4.0 after asking for 5 units is possible only
    // by going through it.
    filter.skipped = wall;
    PxControllerFilters filters(nullptr, &filter);
    Walk(*c, 50, 0.1f, filters);
    EXPECT_GT(c->getPosition().x, 4.0);

    // Without the pre-filter flag the callback is not asked.
    c->setPosition(PxExtendedVec3(0, 1.1, 0));
    filters.mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
    Walk(*c, 50, 0.1f, filters);
    EXPECT_LT(c->getPosition().x, 2.1);

    // Another controller in the way: passed through while the pair filter says no.
    c->setPosition(PxExtendedVec3(-5, 1.1, 5));
    // At z 5 both controllers are clear of the wall, which ends at z 2.
    PxCapsuleController* other = Make(PxExtendedVec3(-2, 1.1, 5));
    PairFilter pairs;
    pairs.collide = false;
    PxControllerFilters passing(nullptr, nullptr, &pairs);
    Walk(*c, 50, 0.1f, passing);
    EXPECT_GT(pairs.calls, 0);
    EXPECT_TRUE(report.controllerHits.empty());
    // From -5, fifty moves of 0.1 end at 0 exactly when the other controller does not even slow
    // the walk.
    EXPECT_NEAR(c->getPosition().x, 0.0, 1e-3);
    // The filters hold a pointer to pairs, so the new answer takes effect without building them
    // again.
    pairs.collide = true;
    c->setPosition(PxExtendedVec3(-5, 1.1, 5));
    Walk(*c, 30, 0.1f, passing);
    // Two radii of 0.5 keep the centres 1 apart, so the walk ends near -3, although thirty moves
    // would reach -2, the other's own place.
    EXPECT_LT(c->getPosition().x, -2.9);
    EXPECT_GT(c->getPosition().x, -3.1);
    // Must stop the test when the list is empty, as back() on an empty vector is undefined.
    ASSERT_FALSE(report.controllerHits.empty());
    EXPECT_EQ(report.controllerHits.back().other, other);
    EXPECT_EQ(report.controllerHits.back().controller, c);
}

TEST_F(PhysXControllerTest, AControllerStartingInsideABoxIsPushedOut)
{
    AddBox(PxVec3(0, -1, 0), PxVec3(2, 1, 2));
    PxCapsuleController* c = Make(PxExtendedVec3(0, 0.8, 0));  // foot 0.2 deep
    // A zero displacement, so the push out of the box cannot depend on the direction of travel.
    c->move(PxVec3(0, 0, 0), 0.001f, 0.02f, PxControllerFilters());
    EXPECT_GT(Foot(*c), -0.01);
    EXPECT_LT(Foot(*c), 0.05);
}

namespace
{
// A box's corners and its 12 triangles wound outwards (counter-clockwise
// about their outward normals): corner i has x from bit 0, y from bit 1 and z
// from bit 2 (low or high).
std::vector<PxVec3> BoxCorners(const PxVec3& low, const PxVec3& high)
{
    // Corner 5, binary 101, has high x, low y and high z. The triangle list below relies on this
    // numbering.
    std::vector<PxVec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(PxVec3(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z));
    return corners;
}
// The first triangle 0, 2, 1 runs along +y and then +x; y cross x is -z, which points out of the
// low z side. Swapping two indices would turn a face inwards.
const std::vector<PxU16> kBoxTriangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                          2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
}

TEST_F(PhysXControllerTest, AControllerBuriedInAMeshOrUnderATerrainIsPushedOutOnTop)
{
    // A rock (a closed box mesh, top at y 2), a mesh floor the foot is sunk
    // into, and a flat height field at y 1 with the controller below it.
    const struct
    {
        const char* what;
        PxExtendedVec3 start;
        double top;
    } cases[] = {{"rock", PxExtendedVec3(0, 1, 0), 2.0}, {"floor", PxExtendedVec3(10, 0.8, 0), 0.0}, {"terrain", PxExtendedVec3(20, -3, 0), 1.0}};
    AddMesh(BoxCorners(PxVec3(-2, 0, -2), PxVec3(2, 2, 2)), kBoxTriangles);
    // The edge from point 0 to 2 runs along +z and that to 1 along +x; z cross x is +y, so this
    // open floor faces up.
    AddMesh({PxVec3(8, 0, -2), PxVec3(12, 0, -2), PxVec3(8, 0, 2), PxVec3(12, 0, 2)}, {0, 2, 1, 1, 2, 3});
    std::vector<PxHeightFieldSample> samples(25);
    for (PxHeightFieldSample& sample : samples)
        sample.height = 100;
    PxHeightFieldDesc desc;
    desc.nbRows = 5;
    desc.nbColumns = 5;
    desc.samples.data = samples.data();
    desc.samples.stride = sizeof(PxHeightFieldSample);
    PxHeightField* field = physics->createHeightField(desc);
    ASSERT_NE(field, nullptr);
    PxRigidStatic* terrain = physics->createRigidStatic(PxTransform(PxVec3(16, 0, -4)));
    // A sample of 100 times the height scale 0.01 gives y 1. Four cells of 2 make the field 8
    // wide, from x 16 to 24, with the controller's start at x 20 in the middle.
    ASSERT_NE(terrain->createShape(PxHeightFieldGeometry(field, 0, 0.01f, 2, 2), *material), nullptr);
    scene->addActor(*terrain);
    for (const auto& c : cases)
    {
        PxCapsuleController* controller = Make(c.start);
        ASSERT_NE(controller, nullptr);
        PxControllerCollisionFlags flags = 0;
        for (int i = 0; i < 5; ++i)
            flags = controller->move(PxVec3(0, -0.05f, 0), 0.0001f, 0.02f, PxControllerFilters());
        EXPECT_TRUE(flags & PxControllerCollisionFlag::eCOLLISION_DOWN) << c.what;
        EXPECT_GE(Foot(*controller), c.top - 1e-3) << c.what;
        EXPECT_LE(Foot(*controller), c.top + 0.08 + 1e-3) << c.what;
        EXPECT_NEAR(c.start.x, controller->getPosition().x, 0.01) << c.what;  // pushed up, not aside
        controller->release();
    }
    // The terrain still has a shape on this field. The release gives up the test's own reference
    // and relies on the shape holding another, as PhysX reference counting does.
    field->release();
}

TEST_F(PhysXControllerTest, AControllerInARockStandingOnTheGroundIsPushedOutOnTop)
{
    // The rock's bottom lies in the ground's plane: the ray down from the
    // controller's centre meets the rock and the ground at the same distance,
    // or the ground first by a rounding error. The controller, in the rock's
    // middle, touches neither of them. Each case lies 40 apart along x.
    std::vector<PxHeightFieldSample> samples(25);
    PxHeightFieldDesc desc;
    desc.nbRows = 5;
    desc.nbColumns = 5;
    desc.samples.data = samples.data();
    desc.samples.stride = sizeof(PxHeightFieldSample);
    PxHeightField* field = physics->createHeightField(desc);
    ASSERT_NE(field, nullptr);
    const struct
    {
        const char* what;
        std::function<void(float x, float top)> addGround;
    } grounds[] = {
        {"box", [&](float x, float top) {
             // Centred half a unit below top, so that the upper face lies at top.
             PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(x, top - 0.5f, 0)));
             ASSERT_NE(floor->createShape(PxBoxGeometry(10, 0.5f, 10), *material), nullptr);
             scene->addActor(*floor);
         }},
        {"mesh plane", [&](float x, float top) {
             AddMesh({PxVec3(x - 10, top, -10), PxVec3(x + 10, top, -10), PxVec3(x - 10, top, 10), PxVec3(x + 10, top, 10)},
                     {0, 2, 1, 1, 2, 3});
         }},
        {"height field", [&](float x, float top) {
             // Four cells of 5 make the field 20 wide; starting it at x - 10 centres it under the
             // rock.
             PxRigidStatic* terrain = physics->createRigidStatic(PxTransform(PxVec3(x - 10, top, -10)));
             ASSERT_NE(terrain->createShape(PxHeightFieldGeometry(field, 0, 0.01f, 5, 5), *material), nullptr);
             scene->addActor(*terrain);
         }},
    };
    float x = 0;
    // The first height puts the ground exactly level with the rock's bottom; the second lifts it a
    // hair above, so that a ray from the centre meets the ground first.
    for (const float top : {0.0f, 1e-5f})
    {
        for (const auto& ground : grounds)
        {
            ground.addGround(x, top);
            AddMesh(BoxCorners(PxVec3(x - 2, 0, -2), PxVec3(x + 2, 3, 2)), kBoxTriangles);
            // The capsule spans y 0.5 to 2.5 inside a rock from 0 to 3, so no contact gives the
            // burial away. Being pushed out on top means a rise of 2.5.
            PxCapsuleController* controller = Make(PxExtendedVec3(x, 1.5, 0));
            ASSERT_NE(controller, nullptr);
            PxControllerCollisionFlags flags = 0;
            for (int i = 0; i < 5; ++i)
                flags = controller->move(PxVec3(0, -0.05f, 0), 0.0001f, 0.02f, PxControllerFilters());
            EXPECT_TRUE(flags & PxControllerCollisionFlag::eCOLLISION_DOWN) << ground.what << " " << top;
            EXPECT_GE(Foot(*controller), 3.0 - 1e-3) << ground.what << " " << top;
            EXPECT_LE(Foot(*controller), 3.0 + 0.08 + 1e-3) << ground.what << " " << top;
            EXPECT_NEAR(x, controller->getPosition().x, 0.01) << ground.what << " " << top;
            controller->release();
            // Earlier grounds and rocks stay in the scene. Grounds are 20 wide, so a shift of 40
            // keeps the cases from touching.
            x += 40;
        }
    }
    field->release();
}

TEST_F(PhysXControllerTest, AControllerOnAFloorInsideAClosedHallStaysInTheHall)
{
    // A hall modelled as one closed mesh, with a floor of its own above the
    // hall's bottom: the first surface below is the floor, not the hall, so
    // the controller is in a room, not buried in a rock.
    AddMesh(BoxCorners(PxVec3(-4, 0, -4), PxVec3(4, 4, 4)), kBoxTriangles);
    AddBox(PxVec3(0, 0.25f, 0), PxVec3(3, 0.25f, 3));
    PxCapsuleController* c = Make(PxExtendedVec3(0, 1.6, 0));
    for (int i = 0; i < 5; ++i)
        c->move(PxVec3(0, -0.05f, 0), 0.0001f, 0.02f, PxControllerFilters());
    EXPECT_GE(Foot(*c), 0.5 - 1e-3);
    // The floor's top is at 0.5 and the foot starts at 0.6. A controller taken for buried would be
    // lifted onto the hall's top at y 4 and fail here.
    EXPECT_LT(Foot(*c), 0.7);
}

TEST_F(PhysXControllerTest, AControllerUnderAOneSidedRoofStaysInTheRoom)
{
    // The roof is a plane facing up, seen from below by the controller: a
    // ceiling, not something it is buried in.
    AddFloor();
    // Wound to face up like the mesh floors above. The capsule's head is at 2.1, so it starts
    // clear of the roof at 3.
    AddMesh({PxVec3(-4, 3, -4), PxVec3(4, 3, -4), PxVec3(-4, 3, 4), PxVec3(4, 3, 4)}, {0, 2, 1, 1, 2, 3});
    PxCapsuleController* c = Make(PxExtendedVec3(0, 1.1, 0));
    for (int i = 0; i < 5; ++i)
        c->move(PxVec3(0, -0.05f, 0), 0.0001f, 0.02f, PxControllerFilters());
    EXPECT_LT(Foot(*c), 0.1);
}

TEST_F(PhysXControllerTest, DisplacementsThatAreNotFiniteAreRefused)
{
    AddFloor();
    PxCapsuleController* c = Make(PxExtendedVec3(0, 1.1, 0));
    const PxVec3 bad[] = {PxVec3(kNaN, 0, 0), PxVec3(0, kInf, 0), PxVec3(0, 0, -kInf), PxVec3(kNaN, kNaN, kNaN)};
    for (const PxVec3& d : bad)
    {
        errors.codes.clear();
        // No flags and one error per refused move; the exact comparisons below show that the
        // position is not touched at all.
        EXPECT_EQ(c->move(d, 0.001f, 0.02f, PxControllerFilters()), 0u);
        EXPECT_EQ(errors.codes, std::vector<int>{PxErrorCode::eINVALID_PARAMETER});
        EXPECT_EQ(c->getPosition().x, 0.0);
        EXPECT_EQ(c->getPosition().y, 1.1);
    }
    errors.codes.clear();
    EXPECT_FALSE(c->setPosition(PxExtendedVec3(0, kNaN, 0)));
    EXPECT_EQ(errors.codes.size(), 1u);
    // A length that overflows is refused too; huge finite moves end.
    errors.codes.clear();
    // The components are finite, but 1e30 squared is 1e60, far over the float maximum of about
    // 3.4e38, so the length becomes infinite.
    EXPECT_EQ(c->move(PxVec3(1e30f, -1e30f, 0), 0.001f, 0.02f, PxControllerFilters()), 0u);
    EXPECT_EQ(errors.codes, std::vector<int>{PxErrorCode::eINVALID_PARAMETER});
    // 1e15 squared still fits a float, so this move is carried out. Where it ends is left open; it
    // must return and leave a finite position.
    c->move(PxVec3(1e15f, -1e15f, 0), 0.001f, 0.02f, PxControllerFilters());
    EXPECT_TRUE(c->getPosition().isFinite());
}
} // namespace
} // namespace physx_test
