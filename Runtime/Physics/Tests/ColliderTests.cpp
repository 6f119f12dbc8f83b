// The collider base: filter data, shape flags, finding the rigidbody,
// contact offset, ray casts, bounds, ignore lists and the error paths.
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Geometry/Ray.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace physx;

namespace
{
// Builds small scenes on the fake PhysX back end and reads the resulting actors and shapes
// directly, tying each collider call to the PhysX state it must leave behind. On an active game
// object AddBox ends in a shape, which goes onto the actor of the nearest body up the parent chain
// or, without a body, onto a static actor. Set-up order therefore matters: bodies and parents come
// before the box where a test looks at the first attachment. Where errors count, a LogRecorder is
// made shortly before the calls that should report them.
typedef PhysicsTest ColliderTest;

TEST_F(ColliderTest, FilterDataCarriesLayerActorClassAndAddress)
{
    struct Case
    {
        const char* name;
        bool body;
        int mode;
        bool detect;
        // Expected bits, as the table combines them: 1 for a static actor, 2 for one with a body,
        // 4 for continuous, 8 more for continuous dynamic, 16 for collisions off. The last case is
        // 2 + 4 + 8 + 16 = 30.
        PxU32 word2;
    };
    const Case cases[] = {
        {"static", false, 0, true, 1},
        {"discrete", true, 0, true, 2},
        {"continuous", true, 1, true, 6},
        {"continuous dynamic", true, 2, true, 14},
        {"collisions off", true, 0, false, 18},
        {"continuous dynamic, collisions off", true, 2, false, 30},
    };
    for (const Case& c : cases)
    {
        Orvel::GameObject& go = NewGameObject(c.name);
        go.SetLayer(4);
        if (c.body)
        {
            // The body is set up before the box exists, so the shape has to pick up mode and
            // collision switch while it is built.
            Rigidbody& body = AddBody(go);
            body.SetCollisionDetectionMode(c.mode);
            body.SetDetectCollisions(c.detect);
        }
        TestBoxCollider& box = AddBox(go);
        ASSERT_NE(nullptr, box.m_Shape) << c.name;
        const PxFilterData sim = box.m_Shape->getSimulationFilterData();
        const PxFilterData query = box.m_Shape->getQueryFilterData();
        EXPECT_EQ(c.word2, sim.word2) << c.name;
        EXPECT_EQ(4u, sim.word0 & 0xFF) << c.name;
        EXPECT_EQ(0u, query.word2) << c.name;
        EXPECT_EQ(sim.word0, query.word0) << c.name;
        // The collider's address is split over word1 and word3, which lets code that holds only
        // filter data get back to the collider.
        EXPECT_EQ(&box, Collider::WordsToPointer(sim.word1, sim.word3)) << c.name;
        EXPECT_EQ(&box, Collider::WordsToPointer(query.word1, query.word3)) << c.name;
        // CCD must be on for both continuous modes and off otherwise. The type test comes first
        // because only a dynamic actor may be cast and asked for body flags.
        EXPECT_EQ(c.body && c.mode != 0, (box.m_Shape->getActor()->getConcreteType() == PxConcreteType::eRIGID_DYNAMIC) &&
                                             (static_cast<PxRigidDynamic*>(box.m_Shape->getActor())->getRigidBodyFlags() & PxRigidBodyFlag::eENABLE_CCD) != 0)
            << c.name;
    }
}

// PhysX does not let a shape be a simulation and a trigger shape at once, so the two bits change
// places: 0x0B is simulation 1, scene query 2 and visualization 8, and 0x0E has trigger 4 instead
// of the 1.
TEST_F(ColliderTest, TriggerRuleAndLayerChanges)
{
    Orvel::GameObject& go = NewGameObject("Go");
    AddBody(go);
    TestBoxCollider& box = AddBox(go);
    EXPECT_EQ(0x0Bu, box.m_Shape->getFlags());
    box.SetIsTrigger(true);
    EXPECT_EQ(0x0Eu, box.m_Shape->getFlags());
    // A rebuilt shape must come out as a trigger again, so the setting has to outlive the old
    // shape's flags.
    box.ReCreate();
    EXPECT_EQ(0x0Eu, box.m_Shape->getFlags());
    box.SetIsTrigger(false);
    EXPECT_EQ(0x0Bu, box.m_Shape->getFlags());

    // Meshes and height fields simulate only on static or kinematic actors.
    PxRigidDynamic* dynamic = GetDynamicsSDK()->createRigidDynamic(PxTransform());
    // On a non-kinematic dynamic actor the mesh loses the simulation bit, 0x0B to 0x0A, but stays
    // open to queries. A trigger keeps its trigger bit there.
    EXPECT_EQ(0x0Au, Collider::ApplyTriggerRule(0x0B, false, *dynamic, PxGeometryType::eTRIANGLEMESH));
    EXPECT_EQ(0x0Eu, Collider::ApplyTriggerRule(0x0B, true, *dynamic, PxGeometryType::eHEIGHTFIELD));
    dynamic->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    // The rule also puts the bit back: 0x0A on a kinematic actor gives 0x0B, so flags reduced
    // earlier need no reset first.
    EXPECT_EQ(0x0Bu, Collider::ApplyTriggerRule(0x0A, false, *dynamic, PxGeometryType::eTRIANGLEMESH));
    dynamic->release();

    go.SetLayer(7);
    // Both sets of filter data must get the new layer, or contacts and queries would go by
    // different layers.
    box.SetupLayer();
    EXPECT_EQ(7u, box.m_Shape->getSimulationFilterData().word0 & 0xFF);
    EXPECT_EQ(7u, box.m_Shape->getQueryFilterData().word0 & 0xFF);
}

TEST_F(ColliderTest, NearestActiveBodyOnTheParentChainWins)
{
    Orvel::GameObject& top = NewGameObject("Top");
    Rigidbody& topBody = AddBody(top);
    Orvel::GameObject& middle = NewGameObject("Middle");
    Rigidbody& middleBody = AddBody(middle);
    Orvel::GameObject& leaf = NewGameObject("Leaf");
    // The chain is linked before the box is added, so its first search meets two bodies and has to
    // stop at the nearer one.
    middle.GetComponentTransform().SetParent(&top.GetComponentTransform(), Transform::kKeepWorldPose);
    leaf.GetComponentTransform().SetParent(&middle.GetComponentTransform(), Transform::kKeepWorldPose);
    TestBoxCollider& box = AddBox(leaf);
    EXPECT_EQ(&middleBody, box.GetRigidbody());
    EXPECT_EQ(middleBody.GetActor(), box.m_Shape->getActor());

    // The argument is a body to leave out: the search climbs past Middle's and returns Top's.
    EXPECT_EQ(&topBody, box.FindNewAttachedRigidbody(&middleBody));

    // Reparenting away from every body gives the collider a static actor of its own.
    leaf.GetComponentTransform().SetParent(nullptr, Transform::kKeepWorldPose);
    ASSERT_NE(nullptr, box.m_Shape);
    EXPECT_EQ(nullptr, box.GetRigidbody());
    EXPECT_EQ(PxConcreteType::eRIGID_STATIC, box.m_Shape->getActor()->getConcreteType());
    EXPECT_EQ(GetDynamicsScene(), box.m_Shape->getActor()->getScene());
}

TEST_F(ColliderTest, BodyOnAnInactiveGameObjectIsSkipped)
{
    Orvel::GameObject& parent = NewGameObject("Parent");
    AddBody(parent);
    Orvel::GameObject& holder = NewGameObject("Holder");
    Rigidbody& skipped = AddBody(holder);
    holder.GetComponentTransform().SetParent(&parent.GetComponentTransform(), Transform::kKeepWorldPose);
    Orvel::GameObject& child = NewGameObject("Child");
    child.GetComponentTransform().SetParent(&holder.GetComponentTransform(), Transform::kKeepWorldPose);
    TestBoxCollider& box = AddBox(child);
    // Holder's body is nearest and is used at first. The search below is handed that body to leave
    // out and goes on to Parent's.
    ASSERT_EQ(&skipped, box.GetRigidbody());
    // Without the holder being active, the search passes it by.
    EXPECT_EQ(parent.QueryComponent<Rigidbody>(), box.FindNewAttachedRigidbody(&skipped));
}

TEST_F(ColliderTest, ContactOffsetNeedsAShape)
{
    Orvel::GameObject& go = NewGameObject("Go", false);
    TestBoxCollider& box = AddBox(go);
    EXPECT_EQ(nullptr, box.m_Shape);
    EXPECT_FLOAT_EQ(0.01f, box.GetContactOffset());
    // Without a shape the new value is dropped, not kept for later: the getter still gives 0.01,
    // and so does the shape built on activation.
    box.SetContactOffset(0.5f);
    EXPECT_FLOAT_EQ(0.01f, box.GetContactOffset());

    go.Activate();
    ASSERT_NE(nullptr, box.m_Shape);
    EXPECT_FLOAT_EQ(0.01f, box.m_Shape->getContactOffset());
    {
        LogRecorder log;
        box.SetContactOffset(-1.0f);
        ASSERT_EQ(1u, Errors(log).size());
        EXPECT_EQ("Contact offset must be greater than zero", Errors(log)[0]);
        EXPECT_EQ(box.GetInstanceID(), log.entries()[0].instanceID);
    }
    box.SetContactOffset(0.02f);
    EXPECT_FLOAT_EQ(0.02f, box.GetContactOffset());
    EXPECT_FLOAT_EQ(0.02f, box.m_Shape->getContactOffset());
}

TEST_F(ColliderTest, RaycastBoundsAndClosestPoint)
{
    Orvel::GameObject& go = NewGameObject("Go");
    go.GetComponentTransform().SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
    TestBoxCollider& box = AddBox(go);
    RaycastHit hit;
    EXPECT_TRUE(box.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), std::numeric_limits<float>::infinity(), hit));
    // The box is one unit wide and centred at z 5, so its front face is at 5 - 0.5 = 4.5. The same
    // ray cut off at 4.0 ends before it.
    EXPECT_NEAR(4.5f, hit.distance, 1e-4f);
    EXPECT_EQ(&box, hit.collider);
    EXPECT_FALSE(box.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 4.0f, hit));
    EXPECT_FALSE(box.Raycast(Ray(Vector3f(0, 0, 5), Vector3f(0, 0, 1)), 10.0f, hit));  // from inside: distance 0

    const AABB bounds = box.GetBounds();
    EXPECT_NEAR(5.0f, bounds.GetCenter().z, 1e-5f);
    EXPECT_NEAR(0.5f, bounds.GetExtent().x, 1e-5f);
    Vector3f point;
    float distance;
    box.ClosestPointOnBounds(Vector3f(0, 3, 5), point, distance);
    EXPECT_NEAR(0.5f, point.y, 1e-5f);
    // The distance handed back is squared: from y 3 to the face at y 0.5 is 2.5, and 2.5 * 2.5 =
    // 6.25.
    EXPECT_NEAR(6.25f, distance, 1e-4f);

    // After this a ray misses, and the bounds shrink to a point at the transform's position:
    // extent 0, centre z 5.
    box.Cleanup();
    EXPECT_FALSE(box.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 10.0f, hit));
    EXPECT_EQ(0.0f, box.GetBounds().GetExtent().x);
    EXPECT_EQ(5.0f, box.GetBounds().GetCenter().z);
}

TEST_F(ColliderTest, IgnoreListsAreSortedAndDroppedOnDeactivate)
{
    TestBoxCollider& a = AddBox(NewGameObject("A"));
    TestBoxCollider& b = AddBox(NewGameObject("B"));
    Orvel::GameObject& cGo = NewGameObject("C");
    TestBoxCollider& c = AddBox(cGo);
    a.IgnoreCollision(a, true);
    EXPECT_TRUE(a.m_IgnoreList.empty());
    a.IgnoreCollision(c, true);
    a.IgnoreCollision(b, true);
    a.IgnoreCollision(b, true);
    ASSERT_EQ(2u, a.m_IgnoreList.size());
    // The strict comparison shows the entries in ascending order and also that adding B twice left
    // no duplicate.
    EXPECT_LT(a.m_IgnoreList[0], a.m_IgnoreList[1]);
    a.IgnoreCollision(b, false);
    // Removing an entry that is already gone changes nothing, so C's entry stays.
    a.IgnoreCollision(b, false);
    EXPECT_EQ(1u, a.m_IgnoreList.size());

    // A pair set through the manager holds from C's side too. Deactivating C must end it in both
    // directions, or B would go on ignoring a collider that has no shape.
    manager->IgnoreCollision(b, c, true);
    EXPECT_TRUE(c.ShouldIgnoreCollision(b));
    cGo.Deactivate(Orvel::kNormalDeactivate);
    EXPECT_FALSE(b.ShouldIgnoreCollision(c));
    EXPECT_FALSE(c.ShouldIgnoreCollision(b));
    EXPECT_TRUE(c.m_IgnoreList.empty());
    EXPECT_EQ(nullptr, c.m_Shape);
}

TEST_F(ColliderTest, ErrorPaths)
{
    Orvel::GameObject& go = NewGameObject("Broken");
    TestBoxCollider& box = AddBox(go);
    const PxTransform before = box.m_Shape->getLocalPose();
    Orvel::GameObject& bodyGo = NewGameObject("Body");
    AddBody(bodyGo);
    go.GetComponentTransform().SetParent(&bodyGo.GetComponentTransform(), Transform::kKeepWorldPose);
    bodyGo.GetComponentTransform().SetPosition(Vector3f(std::numeric_limits<float>::infinity(), 0.0f, 0.0f));
    // Recording starts after the move, so the text checked comes from the direct call below and
    // not from SetPosition.
    LogRecorder log;
    Matrix4x4f relative;
    EXPECT_FALSE(box.GetRelativePositionAndRotation(bodyGo.GetComponentTransform(), relative));
    ASSERT_FALSE(Errors(log).empty());
    // A find result of 0 means the text starts with this sentence; the game object's name must
    // also appear in it.
    EXPECT_EQ(0u, Errors(log)[0].find("Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. "));
    EXPECT_NE(std::string::npos, Errors(log)[0].find("Broken"));
    (void)before;
}

TEST_F(ColliderTest, StaticCollidersFollowTheScriptsReportWishes)
{
    Orvel::GameObject& go = NewGameObject("Wall");
    go.SetLayer(2);
    TestBoxCollider& box = AddBox(go);
    EXPECT_EQ(2u, box.m_Shape->getSimulationFilterData().word0);
    JournalComponent& script = AddScript(go, 1);
    // The layer stays in the low byte. The script adds bits above it in the simulation data alone;
    // the query data keeps the bare layer.
    EXPECT_EQ(0x21C00u | 2u, box.m_Shape->getSimulationFilterData().word0);
    EXPECT_EQ(2u, box.m_Shape->getQueryFilterData().word0);
    script.supportedMessages = 2;
    // The field was written directly, so the game object has to be told. The bits are then worked
    // out anew, not just added to: 0x21C00 becomes 0x21400, with 0x800 gone.
    go.SetSupportedMessagesDirty();
    EXPECT_EQ(0x21400u | 2u, box.m_Shape->getSimulationFilterData().word0);
}

TEST_F(ColliderTest, MaterialOnAColliderWithoutMaterialSupportIsReportedAndStillApplied)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>(ClassTraits_PhysicMaterial::kClassID);
    material->Reset();
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    TestBoxCollider& box = AddBox(NewGameObject("Go"));
    // Missing support leads to an error but not to an early return: the shape still gets the
    // material and the collider still stores it.
    box.supportsMaterial = false;
    LogRecorder log;
    box.SetMaterial(material);
    ASSERT_EQ(1u, Errors(log).size());
    EXPECT_EQ("Setting the Material property is not supported for Colliders of type Collider.", Errors(log)[0]);
    PxMaterial* used = nullptr;
    box.m_Shape->getMaterials(&used, 1);
    EXPECT_EQ(material->GetPxMaterial(), used);
    EXPECT_EQ(material->GetInstanceID(), box.GetMaterial().GetInstanceID());
}

TEST_F(ColliderTest, StoredFieldsFollowTheSupportedFeatures)
{
    TestBoxCollider& box = AddBox(NewGameObject("Go"));
    // The box is captured by reference, so the second call sees the features switched off. Only
    // top-level fields are listed, in stored order.
    const auto fieldNames = [&box]() {
        TypeTree tree = GenerateTypeTree(box);
        std::vector<std::string> names;
        for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
            names.push_back(it.Name());
        return names;
    };
    std::vector<std::string> names = fieldNames();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ("m_Material", names[names.size() - 3]);
    EXPECT_EQ("m_IsTrigger", names[names.size() - 2]);
    EXPECT_EQ("m_Enabled", names.back());
    box.supportsMaterial = false;
    box.supportsTrigger = false;
    names = fieldNames();
    EXPECT_EQ("m_Enabled", names.back());
    // With m_Enabled still last, the place before it is where either field would show up if it
    // were still stored.
    EXPECT_NE("m_IsTrigger", names[names.size() - 2]);
    EXPECT_NE("m_Material", names[names.size() - 2]);
}

TEST_F(ColliderTest, WithoutActorsNoShapeIsMade)
{
    Orvel::GameObject& body = NewGameObject("Body");
    Orvel::GameObject& still = NewGameObject("Still");
    fake::FailActorCreation(true);
    LogRecorder log;
    Rigidbody& rigidbody = AddBody(body);
    TestBoxCollider& attached = AddBox(body);
    TestBoxCollider& alone = AddBox(still);
    EXPECT_EQ(nullptr, rigidbody.GetActor());
    EXPECT_EQ(nullptr, attached.m_Shape);
    EXPECT_EQ(nullptr, alone.m_Shape);
    const char* const message = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
    // Three failures give two errors: the body adds none, and each collider reports its own, as
    // the instance IDs below show.
    ASSERT_EQ(2u, Errors(log).size());
    EXPECT_EQ(message, Errors(log)[0]);
    EXPECT_EQ(message, Errors(log)[1]);
    EXPECT_EQ(attached.GetInstanceID(), log.entries()[0].instanceID);
    EXPECT_EQ(alone.GetInstanceID(), log.entries()[1].instanceID);

    fake::FailActorCreation(false);
    // Switching the collider off and on makes it try again, so one failed creation does not leave
    // it without a shape for good.
    alone.SetEnabled(false);
    alone.SetEnabled(true);
    EXPECT_NE(nullptr, alone.m_Shape);
}
}
