// The calls of OrvelEngine.CharacterController, OrvelEngine.ContactPoint and
// OrvelEngine.RaycastHit as scripts make them, and the managed query
// wrappers a script uses.

#include "Runtime/Physics/Tests/Managed/PhysicsCallTestSupport.h"

#include <functional>
#include <string>

#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/SphereCollider.h"

namespace
{
// Adds a helper to the Bullet fixture that hands a test a ready controller, so the test only
// chooses how high its lowest point starts.
class ControllerCallBulletTest : public PhysicsCallBulletTest
{
protected:
    /// A controller (height 2, radius 0.3) with its bottom at the height.
    CharacterController& Controller(float bottom)
    {
        Orvel::GameObject& go = NewGameObject("Player");
        // The transform sits at the controller's middle, so half of the height 2 is added: a
        // bottom of 0.2 gives y = 1.2. The position is set before the component is added, so the
        // controller starts out in its place.
        go.GetComponentTransform().SetPosition(Vector3f(0, bottom + 1.0f, 0));
        return *static_cast<CharacterController*>(
            AddComponentUnchecked(go, ClassTraits_CharacterController::kClassID, nullptr, nullptr));
    }
};
}

// A move that lands leaves bit 4 in the flags; the settings pass through.
TEST_F(ControllerCallBulletTest, MovesLandAndTheSettingsPassThrough)
{
    // One unit thick and centred at y = -0.5, the ground has its top face at y = 0. A controller
    // with its bottom at 0.2 that moves down by 1 must therefore be stopped on the way.
    PlacedBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    CharacterController& controller = Controller(0.2f);
    ASSERT_NE(nullptr, controller.GetController());
    MonoObject* self = Wrap(&controller);
    Vector3f down(0, -1, 0);
    // The INTERNAL_CALL_ entries take the controller as their first argument, while the property
    // calls below get it as the separate self argument.
    const int flags = Unbox<int>(Engine("CharacterController", "INTERNAL_CALL_Move", {self, &down}));
    EXPECT_EQ(4, flags & 4);
    // The flags and the velocity are read before SimpleMove, because that call moves the
    // controller again and may replace what the first move left.
    EXPECT_EQ(flags, Unbox<int>(Engine("CharacterController", "get_collisionFlags", {}, self)));
    EXPECT_TRUE(Unbox<bool>(Engine("CharacterController", "get_isGrounded", {}, self)));
    // The odd starting value shows that the call really writes its output: a call that wrote
    // nothing would leave (9, 9, 9).
    Vector3f velocity(9, 9, 9);
    Engine("CharacterController", "INTERNAL_get_velocity", {&velocity}, self);
    EXPECT_EQ(controller.GetVelocity(), velocity);

    Vector3f speed(1, 0, 0);
    EXPECT_TRUE(Unbox<bool>(Engine("CharacterController", "INTERNAL_CALL_SimpleMove", {self, &speed})));

    // One float property under test: its name without the get_ or set_ prefix, the value to set,
    // and a reader that takes the stored value straight from the native controller.
    struct ControllerFloat
    {
        const char* property;
        float value;
        std::function<float()> stored;
    };
    const ControllerFloat settings[] = {
        {"radius", 0.4f, [&] { return controller.m_Radius; }},
        {"height", 2.5f, [&] { return controller.m_Height; }},
        {"slopeLimit", 30.0f, [&] { return controller.GetSlopeLimit(); }},
        {"stepOffset", 0.2f, [&] { return controller.GetStepOffset(); }},
        {"skinWidth", 0.05f, [&] { return controller.GetSkinWidth(); }},
    };
    // The settings pile up on one controller, so slopeLimit is set while radius is already 0.4 and
    // height 2.5. The native value is checked apart from the getter, so a setter and a getter that
    // are wrong in the same way can't hide each other.
    for (const ControllerFloat& setting : settings)
    {
        // The call takes a pointer to its argument, and the table entry is const, so a local copy
        // is passed.
        float value = setting.value;
        Engine("CharacterController", (std::string("set_") + setting.property).c_str(), {&value}, self);
        EXPECT_EQ(setting.value, setting.stored()) << setting.property;
        EXPECT_EQ(setting.value,
                  Unbox<float>(Engine("CharacterController", (std::string("get_") + setting.property).c_str(), {}, self)))
            << setting.property;
    }
    Vector3f center(0, 0.5f, 0), readCenter;
    Engine("CharacterController", "INTERNAL_set_center", {&center}, self);
    Engine("CharacterController", "INTERNAL_get_center", {&readCenter}, self);
    EXPECT_EQ(center, readCenter);
    EXPECT_EQ(center, controller.GetCenter());
}

// Switching collision detection off marks the controller's shape as not
// colliding in the simulation; switching it on clears the mark.
TEST_F(ControllerCallBulletTest, DetectCollisionsSwitchesTheShapesCollisions)
{
    CharacterController& controller = Controller(1.0f);
    // The filter data is read through this pointer below, so the test has to stop here if there is
    // no shape.
    ASSERT_NE(nullptr, controller.m_Shape);
    MonoObject* self = Wrap(&controller);
    // Managed bools cross as single bytes. On is 2 rather than 1, to check that another nonzero
    // byte also counts as true.
    uint8_t off = 0, on = 2;
    Engine("CharacterController", "set_detectCollisions", {&off}, self);
    EXPECT_FALSE(Unbox<bool>(Engine("CharacterController", "get_detectCollisions", {}, self)));
    // Only the bit with value 16 is compared, so other bits in the same word may change without
    // failing the test.
    EXPECT_EQ(16u, controller.m_Shape->getSimulationFilterData().word2 & 16u);
    Engine("CharacterController", "set_detectCollisions", {&on}, self);
    EXPECT_TRUE(controller.GetDetectCollisions());
    EXPECT_EQ(0u, controller.m_Shape->getSimulationFilterData().word2 & 16u);
}

// A destroyed controller raises on every call and nothing moves.
TEST_F(ControllerCallBulletTest, ADestroyedControllerRaises)
{
    CharacterController& controller = Controller(1.0f);
    // The managed object has to be made while the controller is alive. After the destruction the
    // reference may not be used any more, and self is all that the calls below receive.
    MonoObject* self = Wrap(&controller);
    DestroyObjectHighLevel(&controller);
    Vector3f motion(1, 0, 0), value;
    float radius = 1.0f;
    MonoObject* exception = nullptr;
    Engine("CharacterController", "INTERNAL_CALL_Move", {self, &motion}, &exception);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    Engine("CharacterController", "INTERNAL_CALL_SimpleMove", {self, &motion}, &exception);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    Engine("CharacterController", "set_radius", {&radius}, &exception, self);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    Engine("CharacterController", "INTERNAL_get_velocity", {&value}, &exception, self);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    Engine("CharacterController", "get_isGrounded", {}, &exception, self);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
}

// 0 gives null, any live object its managed object (its class unchecked), a
// gone object null.
TEST_F(PhysicsCallFakeTest, ColliderFromInstanceIdFindsTheObject)
{
    BoxCollider& box = PlacedBox("Box", Vector3f(0, 0, 0));
    BoxCollider& gone = PlacedBox("Gone", Vector3f(3, 0, 0));
    // The ID is read before the object is destroyed, since the reference is dead afterwards.
    // Destroying the game object takes its collider with it.
    int goneID = gone.GetInstanceID();
    DestroyObjectHighLevel(&gone.GetGameObject());
    int zero = 0, boxID = box.GetInstanceID(), objectID = box.GetGameObject().GetInstanceID();
    EXPECT_EQ(nullptr, Engine("ContactPoint", "ColliderFromInstanceId", {&zero}));
    // Comparing with Wrap checks identity: the call must return the very managed object that
    // already stands for the collider, not a second one.
    EXPECT_EQ(Wrap(&box), Engine("ContactPoint", "ColliderFromInstanceId", {&boxID}));
    EXPECT_EQ(Wrap(&box.GetGameObject()), Engine("ContactPoint", "ColliderFromInstanceId", {&objectID}));
    EXPECT_EQ(nullptr, Engine("ContactPoint", "ColliderFromInstanceId", {&goneID}));
}

// The texture coordinate of a hit: (0, 0) for a null or destroyed collider
// without an exception, and for a box.
TEST_F(PhysicsCallFakeTest, TextureCoordinatesOfNullOrDestroyedCollidersAreZero)
{
    BoxCollider& box = PlacedBox("Box", Vector3f(0, 0, 0));
    BoxCollider& gone = PlacedBox("Gone", Vector3f(3, 0, 0));
    MonoObject* goneObject = Wrap(&gone);
    DestroyObjectHighLevel(&gone.GetGameObject());
    MonoObject* colliders[] = {nullptr, goneObject, Wrap(&box)};
    for (MonoObject* collider : colliders)
    {
        // Starting at (7, 7) makes the expected zero meaningful, because the call itself has to
        // write it even when there is no collider to ask.
        Vector2f output(7, 7), uv(0.25f, 0.5f);
        Vector3f point(1, 2, 3);
        int face = 0, channel = 0;
        Engine("RaycastHit", "INTERNAL_CALL_CalculateRaycastTexCoord", {&output, collider, &uv, &point, &face, &channel});
        EXPECT_EQ(Vector2f(0, 0), output);
    }
}

// On Bullet, a box that falls onto the ground hears "OnCollisionEnter" and
// reads the ground as its first contact's other collider.
TEST_F(PhysicsCallBulletTest, AContactNamesItsOtherCollider)
{
    PlacedBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    Orvel::GameObject& falling = NewGameObject("Falling");
    falling.GetComponentTransform().SetPosition(Vector3f(0, 1.0f, 0));
    AddScript(falling, "PhysicsCallScripts", "ContactColliders");
    Rigidbody& body = AddBody(falling);
    AddComponentUnchecked(falling, ClassTraits_BoxCollider::kClassID, nullptr, nullptr);
    // This runs only after the box has been added, so the body is set up with its collider in
    // place.
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    std::string heard;
    // Each step overwrites the text, so the loop ends at the first entry heard. If no contact
    // comes within 100 steps, the text stays empty and the comparison below fails.
    for (int step = 0; step < 100 && heard.empty(); ++step)
    {
        manager->FixedUpdate();
        heard = InvokeStaticString("Lifecycle", "Journal", "Take");
    }
    EXPECT_EQ("Falling this Falling other Ground", heard);
}

// The managed wrappers: a ray down through a stack, what a sphere touches.
TEST_F(PhysicsCallBulletTest, TheManagedQueriesAnswerThroughTheCalls)
{
    PlacedBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    PlacedBox("Lower", Vector3f(0, 0.5f, 0));
    PlacedBox("Upper", Vector3f(0, 1.5f, 0));
    float x = 5, y = 5, z = 0;
    // At x = 5 the ray passes beside the unit boxes, which reach only to x = 0.5, and meets the
    // ground's top at y = 0 after 5 units. At x = 0 it meets the upper box's top at y = 2 after 3.
    EXPECT_EQ("Ground 5.00 uv 0,0", InvokeStaticString("PhysicsCallScripts", "Calls", "RaycastDown", {&x, &y, &z}));
    x = 0;
    EXPECT_EQ("Upper 3.00 uv 0,0", InvokeStaticString("PhysicsCallScripts", "Calls", "RaycastDown", {&x, &y, &z}));
    EXPECT_EQ("hits 3 touched 0", InvokeStaticString("PhysicsCallScripts", "Calls", "AllDown", {&x, &y, &z}));
    // From inside the lower box: the ray leaves it unreported, the sphere touches both boxes.
    y = 0.75f;
    // The lower box spans y = 0 to 1, so only the ground is left for the ray. The upper box begins
    // 0.25 above the point and the ground lies 0.75 below it, so two touches mean that the
    // sphere's radius falls between those distances.
    EXPECT_EQ("hits 1 touched 2", InvokeStaticString("PhysicsCallScripts", "Calls", "AllDown", {&x, &y, &z}));
}

// A script's hit on a mesh collider names the source triangle and reads
// both texture-coordinate channels at the hit.
TEST_F(PhysicsCallBulletTest, AHitOnAMeshReadsBothTextureChannels)
{
    Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    // A unit square in the plane y = 0. The first channel equals (x, z) and the second is twice
    // that, so a mix-up of the channels shows in the numbers.
    const Vector3f positions[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    mesh->SetVertices(positions, 4);
    const Vector2f first[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const Vector2f second[4] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    mesh->SetUv(0, first, 4);
    mesh->SetUv(1, second, 4);
    // Both triangles are wound so that their normals point up, towards the ray. Triangle 0 covers
    // the half where z is larger than x, triangle 1 the half where x is larger.
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    Orvel::GameObject& go = NewGameObject("Ground");
    MeshCollider& collider =
        *static_cast<MeshCollider*>(AddComponentUnchecked(go, ClassTraits_MeshCollider::kClassID, nullptr, nullptr));
    collider.SetSharedMesh(mesh);
    ASSERT_NE(nullptr, collider.m_Shape);
    // Here z is larger than x, so the hit is on triangle 0. The script prints hundredths: (0.25,
    // 0.75) reads as 25,75 and the doubled channel as 50,150. Swapping x and z below moves the hit
    // to triangle 1.
    float x = 0.25f, z = 0.75f;
    EXPECT_EQ("tri 0 uv 25,75 uv2 50,150", InvokeStaticString("PhysicsCallScripts", "Calls", "TexcoordsDown", {&x, &z}));
    x = 0.75f;
    z = 0.25f;
    EXPECT_EQ("tri 1 uv 75,25 uv2 150,50", InvokeStaticString("PhysicsCallScripts", "Calls", "TexcoordsDown", {&x, &z}));
}
