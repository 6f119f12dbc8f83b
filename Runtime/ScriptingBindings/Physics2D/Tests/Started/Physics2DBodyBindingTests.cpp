/*
 * Drives the 2D body, collider and joint internal calls in two ways. Most tests invoke a managed
 * helper by action name and compare the one string it returns, which holds either the values read
 * back or the exception as "Type: message"; native state is then checked beside it. The last test
 * looks each call up by name in the binding table, casts it to the signature its table row
 * declares, feeds it bad numbers and steps the world. Each test needs the runtime started before
 * the world is built, and the last one rebuilds the world after every value.
 */
#include "Runtime/Physics2D/Tests/Joint2DTestSupport.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/ScriptingBindings/Physics2D/Physics2DBodyBindings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Physics2D/JointMotor2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Runtime/Physics2D/WheelJoint2D.h"

// The 2D body, collider and joint calls with the scripting runtime started,
// on a real 2D world: what scripts see through them (Body2DCalls.cs), and
// every number-taking call fed values a script may pass by mistake.

namespace
{
// 3e38 is finite but close to the largest float, about 3.4e38, so a check for finiteness lets it
// through while doubling or squaring it overflows to infinity.
const float kBadFloats[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 3e38f, -3e38f};
// As a mask -1 has every bit set and as a count it is negative; 1 << 30 is a single high bit or a
// count of about a billion.
const int kBadInts[] = {-1, 1 << 30};

// The text ends after the separator, so comparing for equality also demands an empty message.
const char kNullReference[] = "NullReferenceException: ";

class Physics2DBodyBindingTest : public Joint2DTest
{
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp at once and the test body is skipped, so no world is
        // built and no wrapper is asked for without a runtime.
        ASSERT_TRUE(ManagedRuntimeStarted());
        Joint2DTest::SetUp();
    }

    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }
    static MonoString* Text(const char* text) { return mono_string_new(mono_domain_get(), text); }

    static std::string OnBody(MonoObject* body, const char* action)
    {
        return InvokeStaticString("Body2DCalls", "Calls", "OnBody", {body, Text(action)});
    }
    static std::string OnCollider(MonoObject* collider, const char* action, MonoObject* material = nullptr)
    {
        // The managed method takes the material between the collider and the action, unlike the
        // parameter order here; it stays null for the actions that need none.
        return InvokeStaticString("Body2DCalls", "Calls", "OnCollider", {collider, material, Text(action)});
    }
    static std::string OnEdge(MonoObject* edge, const char* action)
    {
        return InvokeStaticString("Body2DCalls", "Calls", "OnEdge", {edge, Text(action)});
    }
    static std::string OnPolygon(MonoObject* polygon, const char* action)
    {
        return InvokeStaticString("Body2DCalls", "Calls", "OnPolygon", {polygon, Text(action)});
    }
    static std::string OnNullPolygon(const char* action, int number)
    {
        // The int is passed by its address and the string as an object pointer, the way Mono's
        // runtime invoke takes value types and references.
        return InvokeStaticString("Body2DCalls", "Calls", "OnNullPolygon", {Text(action), &number});
    }
    /// The message of the managed exception the call raises ("" for none) as
    /// "Type: message", for the calls made natively.
    template<class Call>
    static std::string Raised(Call call)
    {
        // For calls made straight from native code, where no managed helper stands in between to
        // turn the exception into text.
        return ManagedExceptionRaisedBy(call);
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that accepts whatever message follows.
    static bool IsNullReference(const std::string& text) { return text.rfind(kNullReference, 0) == 0; }
    static std::string OnJoint(MonoObject* joint, MonoObject* other, const char* action)
    {
        return InvokeStaticString("Body2DCalls", "Calls", "OnJoint", {joint, other, Text(action)});
    }

    /// The managed wrapper of an object that is then destroyed.
    static MonoObject* DestroyedWrapper(Object& object)
    {
        // The wrapper has to be fetched before the destruction, as the reference is dangling
        // afterwards. What is returned is a managed object whose native side is gone, which is a
        // different case from a null reference.
        MonoObject* wrapper = Wrap(&object);
        DestroyObjectHighLevel(&object, true);
        return wrapper;
    }

    template<class T>
    T& NewCollider(const char* name, const Vector3f& position)
    {
        // The collider gets a game object of its own without a Rigidbody2D; tests that need an
        // attached body add the collider to the body's object instead.
        return AddCollider<T>(NewObject(name, position));
    }
};

TEST_F(Physics2DBodyBindingTest, TheTableHoldsEachNameOnceUnderItsClass)
{
    // A fatal check, because the loop and the fixed index 193 below rely on the count. The entry
    // at the count itself is the null that ends the table.
    ASSERT_EQ(194, kPhysics2DBodyIcallCount);
    EXPECT_EQ(nullptr, kPhysics2DBodyIcallNames[kPhysics2DBodyIcallCount]);
    for (int i = 0; i < kPhysics2DBodyIcallCount; ++i)
    {
        // 12 is the length of "OrvelEngine." with its dot.
        EXPECT_EQ(0, std::strncmp(kPhysics2DBodyIcallNames[i], "OrvelEngine.", 12)) << kPhysics2DBodyIcallNames[i];
        // Comparing each name with the earlier ones covers every pair once. A duplicate would make
        // a lookup by name ambiguous.
        for (int j = 0; j < i; ++j)
            EXPECT_STRNE(kPhysics2DBodyIcallNames[i], kPhysics2DBodyIcallNames[j]);
    }
    EXPECT_STREQ("OrvelEngine.Rigidbody2D::INTERNAL_get_position", kPhysics2DBodyIcallNames[0]);
    EXPECT_STREQ("OrvelEngine.FixedJoint2D::get_referenceAngle", kPhysics2DBodyIcallNames[193]);
    // An unknown name yields null and not some neighbouring entry; the bad-input test relies on
    // this to notice a misspelt row.
    EXPECT_EQ(nullptr, FindPhysics2DBodyBinding("OrvelEngine.Rigidbody2D::get_nothing"));
}

TEST_F(Physics2DBodyBindingTest, ManagedJointRecordsHaveTheNativeLayouts)
{
    // Pairs a managed struct's name with the size its native counterpart has.
    struct Layout
    {
        const char* name;
        int size;
    };
    // The sizes come from sizeof and not from literals, so a field added on the native side alone
    // makes the comparison fail.
    const Layout layouts[] = {
        {"JointMotor2D", (int)sizeof(JointMotor2D)},
        {"JointAngleLimits2D", (int)sizeof(JointAngleLimits2D)},
        {"JointTranslationLimits2D", (int)sizeof(JointTranslationLimits2D)},
        {"JointSuspension2D", (int)sizeof(JointSuspension2D)},
    };
    for (const Layout& layout : layouts)
    {
        MonoClass* record = TestClass("OrvelEngine", layout.name);
        ASSERT_NE(nullptr, record) << layout.name;
        EXPECT_EQ(layout.size, mono_class_value_size(record, nullptr)) << layout.name;
    }
    // The fields in the native order: the suspension's angle last.
    MonoClassField* angle = mono_class_get_field_from_name(TestClass("OrvelEngine", "JointSuspension2D"), "m_Angle");
    ASSERT_NE(nullptr, angle);
    // Equal sizes alone would not reveal swapped fields, since the record consists of floats of
    // the same size.
    EXPECT_EQ(offsetof(JointSuspension2D, m_Angle), mono_field_get_offset(angle) - sizeof(MonoObject));
}

TEST_F(Physics2DBodyBindingTest, CallsOnADestroyedOrMissingComponentRaiseTheNullReferenceException)
{
    Rigidbody2D& body = AddRigidbody(NewObject("Body", Vector3f(0, 0, 0)));
    CircleCollider2D& ball = AddCollider<CircleCollider2D>(body.GetGameObject());
    // Only the body component goes here; its game object and the ball on it live on, so the ball
    // can be destroyed separately below.
    MonoObject* goneBody = DestroyedWrapper(body);
    // Getters, setters and actions with arguments are all tried, since each call has to do its own
    // check for the missing object.
    for (const char* action : {"mass", "impulse", "freeze", "awake", "touching null", "position", "move", "torque"})
        EXPECT_EQ(kNullReference, OnBody(goneBody, action)) << action;
    // A plain null reference is checked by prefix only, so a message after the type is accepted
    // here.
    EXPECT_TRUE(IsNullReference(OnBody(nullptr, "mass")));

    MonoObject* goneBall = DestroyedWrapper(ball);
    for (const char* action : {"density", "material", "touching null", "shape", "radius"})
        EXPECT_EQ(kNullReference, OnCollider(goneBall, action)) << action;

    EdgeCollider2D& edge = NewCollider<EdgeCollider2D>("Edge", Vector3f(0, 0, 0));
    MonoObject* goneEdge = DestroyedWrapper(edge);
    for (const char* action : {"five", "one", "null", "reset", "points"})
        EXPECT_EQ(kNullReference, OnEdge(goneEdge, action)) << action;

    PolygonCollider2D& polygon = NewCollider<PolygonCollider2D>("Polygon", Vector3f(0, 0, 0));
    MonoObject* gonePolygon = DestroyedWrapper(polygon);
    // Reading path -1 of a destroyed polygon reports the missing object, while a live one reports
    // the index. Setting path -1 is not in this list because that call looks at the index first.
    for (const char* action : {"two paths", "path 2", "path -1", "points", "no paths", "primitive 4", "set path 5"})
        EXPECT_EQ(kNullReference, OnPolygon(gonePolygon, action)) << action;

    Rigidbody2D& own = NewBody("Own", Vector3f(0, 0, 0));
    Rigidbody2D& other = NewBody("Other", Vector3f(1, 0, 0));
    MonoObject* goneHinge = DestroyedWrapper(AddJoint<HingeJoint2D>(own));
    // The other body stays alive, so the exception can only come from the destroyed hinge and not
    // from the argument.
    for (const char* action : {"connect", "break", "hinge", "anchors"})
        EXPECT_EQ(kNullReference, OnJoint(goneHinge, Wrap(&other), action)) << action;
}

TEST_F(Physics2DBodyBindingTest, BodyCallsReachTheBody)
{
    Rigidbody2D& body = AddRigidbody(NewObject("Body", Vector3f(1, 2, 0)));
    AddCollider<CircleCollider2D>(body.GetGameObject());
    MonoObject* wrapper = Wrap(&body);
    // The position comes from the game object, which was placed at (1, 2, 0) before the body was
    // added.
    EXPECT_EQ("(1, 2)", OnBody(wrapper, "position"));
    // An impulse of 4 on 2 kg: 2 m/s at once.
    EXPECT_EQ("(2, 0)", OnBody(wrapper, "impulse"));
    // The action set the mass as well as the impulse: 4 / 2 gives the velocity 2 above, and the
    // mass is confirmed on the native component.
    EXPECT_FLOAT_EQ(2.0f, body.m_Mass);
    // fixedAngle and freezeRotation are one bit (4) of the constraints.
    EXPECT_EQ("4 True True | 0 False False | 7 True True", OnBody(wrapper, "freeze"));
    // 7 is the rotation bit 4 together with bits 1 and 2, so the flag reads true although other
    // bits are set beside it.
    EXPECT_EQ(7, body.m_Constraints);
    EXPECT_EQ("True False", OnBody(wrapper, "awake"));
    EXPECT_EQ("False True | True False", OnBody(wrapper, "sleep"));
    // A null collider as argument answers false and raises nothing; only a missing receiver
    // raises.
    EXPECT_EQ("False False", OnBody(wrapper, "touching null"));
    // Turned a quarter: the body's x axis points up.
    EXPECT_EQ("(-1, -1) (0, 1) 90", OnBody(wrapper, "frames"));
    // Enumerations are stored as the setters store them, unchecked.
    EXPECT_EQ("2 7 1", OnBody(wrapper, "enums"));

    // Without a body nothing sleeps: awake.
    body.Cleanup();
    // Cleanup removed the Box2D body but not the component, so the wrapper still resolves and the
    // call has to cope with a null b2Body instead of raising.
    ASSERT_EQ(nullptr, body.GetBody());
    EXPECT_EQ("True False", OnBody(wrapper, "awake"));
}

TEST_F(Physics2DBodyBindingTest, ColliderCallsAndTheSharedMaterial)
{
    Rigidbody2D& body = AddRigidbody(NewObject("Ball", Vector3f(0, 0, 0)));
    CircleCollider2D& ball = AddCollider<CircleCollider2D>(body.GetGameObject());
    MonoObject* wrapper = Wrap(&ball);
    EXPECT_EQ("1 0 True (0, 0) Ball", OnCollider(wrapper, "shape"));
    EXPECT_EQ("False False", OnCollider(wrapper, "touching null"));
    // This radius is also the half size in the bounds that follow: the offset moves the centre to
    // (1, 0) and leaves the extents at 0.5 each way.
    EXPECT_EQ("0.5", OnCollider(wrapper, "radius"));
    // Moved by its offset: the fixture follows at once.
    EXPECT_EQ("(1, 0) (0.5, 0.5) True False", OnCollider(wrapper, "bounds"));

    PhysicsMaterial2D* material = static_cast<PhysicsMaterial2D*>(Produce(PhysicsMaterial2D::GetClassIDStatic()));
    material->Reset();
    // Set then read: the same script object; null stores instance ID 0 and reads back null.
    EXPECT_EQ("same same", OnCollider(wrapper, "material", Wrap(material)));
    // The action ends by assigning null, so the native reference must be cleared as well and not
    // merely read as null from managed code.
    EXPECT_EQ(0, ball.GetMaterial().GetInstanceID());

    BoxCollider2D& box = NewCollider<BoxCollider2D>("Box", Vector3f(5, 0, 0));
    EXPECT_EQ("(3, 4)", OnCollider(Wrap(&box), "size"));
    // Read natively too, so that a getter and setter that agree only with each other would not
    // pass.
    EXPECT_EQ(Vector2f(3, 4), box.GetSize());
    // A collider without a body of its own sits on the ground body: no attached rigidbody.
    EXPECT_EQ("1 0 False (0, 0) none", OnCollider(Wrap(&box), "shape"));
}

TEST_F(Physics2DBodyBindingTest, EdgePointsRoundTripAndTooFewAreRefusedWithAnError)
{
    EdgeCollider2D& edge = NewCollider<EdgeCollider2D>("Edge", Vector3f(0, 0, 0));
    MonoObject* wrapper = Wrap(&edge);
    // Five points make four edges, as the chain is open and its last point does not join the
    // first.
    EXPECT_EQ("5 4 5 (0, 0) (1, 0) (2, 1) (3, 1) (4, 0)", OnEdge(wrapper, "five"));
    // All four edges belong to one shape, so the count stays 1 however many points are assigned.
    EXPECT_EQ(1, edge.GetShapeCount());
    for (const char* refused : {"one", "null"})
    {
        ConsoleCapture console;
        // The refused assignment must leave the earlier five points in place, which is why the
        // accepted one runs first.
        EXPECT_EQ("5 (0, 0) (1, 0) (2, 1) (3, 1) (4, 0)", OnEdge(wrapper, refused)) << refused;
        EXPECT_TRUE(console.Contains("Invalid points assigned to 2D edge collider.")) << console.Text();
        // The existing shape survives as well; a refusal that came after the old shape was dropped
        // would leave a collider that touches nothing.
        EXPECT_EQ(1, edge.GetShapeCount());
    }
    // The component's own reset: its default two points.
    EXPECT_EQ("2 (-0.5, 0) (0.5, 0)", OnEdge(wrapper, "reset"));
}

TEST_F(Physics2DBodyBindingTest, PolygonPathsAndTheirArgumentExceptions)
{
    PolygonCollider2D& polygon = NewCollider<PolygonCollider2D>("Polygon", Vector3f(0, 0, 0));
    MonoObject* wrapper = Wrap(&polygon);
    // The default pentagon and a triangle.
    EXPECT_EQ("2 8 3 (3, 0) (4, 0) (4, 1)", OnPolygon(wrapper, "two paths"));
    // The pentagon's 5 points and the triangle's 3 make the 8 above. Two paths have the indices 0
    // and 1, so 2 is the first that does not exist.
    EXPECT_EQ("ArgumentException: Path 2 does not exist.", OnPolygon(wrapper, "path 2"));
    EXPECT_EQ("ArgumentException: Path -1 does not exist; negative path index is invalid.",
              OnPolygon(wrapper, "path -1"));
    // A negative index is refused even before the missing object is noticed.
    EXPECT_EQ("ArgumentException: Path -1 does not exist; negative path index is invalid.",
              Raised([]() { PolygonCollider2D_CUSTOM_SetPath(nullptr, -1, nullptr); }));
    // Index 0 passes the check for negative values, so the call goes on to the object and raises
    // for that instead.
    EXPECT_TRUE(IsNullReference(Raised([]() { PolygonCollider2D_CUSTOM_SetPath(nullptr, 0, nullptr); })));
    EXPECT_EQ("ArgumentException: Path -1 does not exist; negative path index is invalid.",
              OnPolygon(wrapper, "set path -1"));
    {
        // When setting, an index past the end is logged and ignored instead of raised, and the
        // number of paths stays 2.
        ConsoleCapture console;
        EXPECT_EQ("2", OnPolygon(wrapper, "set path 5"));
        EXPECT_TRUE(console.Contains("Failed setting path. Index is out of bounds.")) << console.Text();
    }
    // Assigning the points as a whole replaces both paths by a single one of four points.
    EXPECT_EQ("1 4 (0, 0) (2, 0) (2, 2) (0, 2) 1", OnPolygon(wrapper, "points"));
    EXPECT_EQ("0 0", OnPolygon(wrapper, "no paths"));
    // With no paths left the collider is valid but has no shapes; the empty outline must not be
    // refused or replaced by a default.
    EXPECT_EQ(0, polygon.GetShapeCount());
}

TEST_F(Physics2DBodyBindingTest, PrimitivesCheckTheirArgumentsFirst)
{
    PolygonCollider2D& polygon = NewCollider<PolygonCollider2D>("Polygon", Vector3f(0, 0, 0));
    MonoObject* wrapper = Wrap(&polygon);
    // The outline before any refusal, kept for comparison. Its leading 5 is the point count, and
    // checking it ensures that the later comparisons are not made between two equal error texts.
    const std::string pentagon = OnPolygon(wrapper, "read");
    ASSERT_EQ('5', pentagon[0]);
    // One argument the call refuses: the action that passes it to a live polygon, the side count
    // that provokes the same refusal on a null object, and the error logged in both cases.
    struct Refusal
    {
        const char* action;
        int sides;  // with a null object: the scale's y is 0 below 4 sides
        const char* message;
    };
    const Refusal refusals[] = {
        {"primitive 2", 2, "Cannot create a 2D polygon primitive collider with less than two sides."},
        {"primitive flat", 3,
         "Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero."},
    };
    for (const Refusal& refusal : refusals)
    {
        ConsoleCapture console;
        // A refused primitive must leave the pentagon untouched; comparing the whole outline shows
        // a partial change too.
        EXPECT_EQ(pentagon, OnPolygon(wrapper, refusal.action)) << refusal.action;
        EXPECT_TRUE(console.Contains(refusal.message)) << refusal.action << ": " << console.Text();
        // Logged, not raised, for a null object too.
        ConsoleCapture onNull;
        // The second capture keeps the message of the call on the live polygon from satisfying the
        // check for the null one. "created" means the managed call returned without an exception.
        EXPECT_EQ("created", OnNullPolygon("primitive", refusal.sides)) << refusal.action;
        EXPECT_TRUE(onNull.Contains(refusal.message)) << refusal.action << ": " << onNull.Text();
    }
    // Four sides bring a usable scale with them, so the arguments pass and the missing object is
    // reached at last.
    EXPECT_TRUE(IsNullReference(OnNullPolygon("primitive", 4)));
    const Vector2f one(1, 1);
    // One side on a null object, called natively: the empty string shows that the argument check
    // returned before the object was looked at.
    EXPECT_EQ("", Raised([&]() { PolygonCollider2D_CUSTOM_INTERNAL_CALL_CreatePrimitive(nullptr, 1, one, one); }));
    // Four sides of scale (2, 1) about (1, 0), the first point straight above.
    EXPECT_EQ("4 (1, 1) (3, 0) (1, -1) (-1, 0) 1", OnPolygon(wrapper, "primitive 4"));
}

TEST_F(Physics2DBodyBindingTest, HugePrimitivesAndPathCountsAreRefusedInsteadOfExhaustingMemory)
{
    PolygonCollider2D& polygon = NewCollider<PolygonCollider2D>("Polygon", Vector3f(0, 0, 0));
    MonoObject* wrapper = Wrap(&polygon);
    // The most sides still make a collider.
    EXPECT_EQ("4096 True", OnPolygon(wrapper, "primitive most"));
    {
        ConsoleCapture console;
        // The outline is still the one with 4096 points from the call before, so this check
        // depends on that order.
        EXPECT_EQ("4096", OnPolygon(wrapper, "primitive huge"));
        EXPECT_TRUE(console.Contains("Cannot create a 2D polygon primitive collider with more than 4096 sides."))
            << console.Text();
    }
    {
        ConsoleCapture console;
        // The single path is the one the large primitive left behind; the refused count neither
        // adds to it nor clears it.
        EXPECT_EQ("1", OnPolygon(wrapper, "paths huge"));
        EXPECT_TRUE(console.Contains("Cannot give a 2D polygon collider more than 65536 paths.")) << console.Text();
    }
}

TEST_F(Physics2DBodyBindingTest, JointCallsAndTheConnectedBody)
{
    Rigidbody2D& own = NewBody("Own", Vector3f(0, 0, 0));
    Rigidbody2D& other = NewBody("Other", Vector3f(1, 0, 0));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(own);
    MonoObject* wrapper = Wrap(&hinge);
    EXPECT_EQ("same same", OnJoint(wrapper, Wrap(&other), "connect"));
    // The action connects the other body and then null, so the joint ends up with no reference at
    // all.
    EXPECT_EQ(0, hinge.GetConnectedBody().GetInstanceID());
    // The stored reference resolves while its body lives, and to null after.
    Rigidbody2D& gone = NewBody("Gone", Vector3f(-1, 0, 0));
    // Unlike "connect", this action leaves the body connected, which the checks after it need.
    EXPECT_EQ("same", OnJoint(wrapper, Wrap(&gone), "keep"));
    EXPECT_EQ(gone.GetInstanceID(), hinge.GetConnectedBody().GetInstanceID());
    EXPECT_EQ("Gone", OnJoint(wrapper, nullptr, "read"));
    // Only the body is destroyed, while the joint and its stored reference remain. Reading it must
    // then give null and not a wrapper for a dead object.
    DestroyObjectHighLevel(&gone, true);
    EXPECT_EQ("null", OnJoint(wrapper, nullptr, "read"));
    // Negative break limits are stored as 0; no reaction without a time step.
    EXPECT_EQ("0 0", OnJoint(wrapper, nullptr, "break"));
    EXPECT_EQ("-30 45 True 90 5 True 0", OnJoint(wrapper, nullptr, "hinge"));
    EXPECT_EQ("(0.5, 0) (-1, 2) False", OnJoint(wrapper, nullptr, "anchors"));
    // The connected anchor is the second vector in the text above; reading it natively shows that
    // the two anchors are not swapped.
    EXPECT_EQ(Vector2f(-1, 2), hinge.GetConnectedAnchor());

    // The slider and the wheel are added to the second body and left unconnected; their values
    // must read back without a connected body.
    SliderJoint2D& slider = AddJoint<SliderJoint2D>(other);
    EXPECT_EQ("-1 2 True 30", OnJoint(Wrap(&slider), nullptr, "slider"));
    WheelJoint2D& wheel = AddJoint<WheelJoint2D>(other);
    EXPECT_EQ("0.5 3 80", OnJoint(Wrap(&wheel), nullptr, "wheel"));
    // The angle is the last field of the record, so it would be the first to go wrong if the two
    // sides disagreed on the layout.
    EXPECT_FLOAT_EQ(80.0f, wheel.GetSuspension().m_Angle);
}

// Every call that takes a number, fed the numbers a script may pass by
// mistake: no crash, and after a step every body's pose is finite.
enum BadInputKind2D
{
    kBadFloat,         // (self, float)
    kBadInt,           // (self, int)
    kBadVector,        // (self, ref Vector2)
    kBadVectorOut,     // (self, ref Vector2, out Vector2)
    kBadVectorBool,    // (self, ref Vector2) -> bool
    kBadFloatMode,     // (self, float, mode)
    kBadVectorMode,    // (self, ref Vector2, mode)
    kBadForceAt,       // (self, ref Vector2, ref Vector2, mode)
    kBadTimeStep,      // (self, float) -> float
    kBadTimeStepOut,   // (self, float, out Vector2)
    kBadMotor,         // (self, ref JointMotor2D)
    kBadTranslationLimits, // (self, ref JointTranslationLimits2D)
    kBadAngleLimits,   // (self, ref JointAngleLimits2D)
    kBadSuspension,    // (self, ref three-float record)
    kBadPrimitive,     // (self, int, ref Vector2, ref Vector2)
    // Index -1 is left out in Feed, because nothing there catches the exception it raises.
    kBadPathIndex,     // (self, int, Vector2[]): only indices past the paths (a negative one raises)
    kBadIntBool,       // (self, int) -> bool
};

// One row of the bad-input table. The part of the name before "::" chooses the component in
// TargetFor, and the kind chooses the function type in Feed. Nothing compares that type with the
// real binding, so a wrong kind would call a function through the wrong signature.
struct BadInputCase2D
{
    const char* name;  // after "OrvelEngine."
    BadInputKind2D kind;
};

// A row for a new class also needs a branch in TargetFor, and a new signature needs a kind and a
// case in Feed.
const BadInputCase2D kBadInputCases2D[] = {
    {"Rigidbody2D::INTERNAL_set_position", kBadVector},
    {"Rigidbody2D::set_rotation", kBadFloat},
    {"Rigidbody2D::INTERNAL_CALL_MovePosition", kBadVector},
    {"Rigidbody2D::INTERNAL_CALL_MoveRotation", kBadFloat},
    {"Rigidbody2D::INTERNAL_set_velocity", kBadVector},
    {"Rigidbody2D::set_angularVelocity", kBadFloat},
    {"Rigidbody2D::set_mass", kBadFloat},
    {"Rigidbody2D::INTERNAL_set_centerOfMass", kBadVector},
    {"Rigidbody2D::set_inertia", kBadFloat},
    {"Rigidbody2D::set_drag", kBadFloat},
    {"Rigidbody2D::set_angularDrag", kBadFloat},
    {"Rigidbody2D::set_gravityScale", kBadFloat},
    {"Rigidbody2D::set_constraints", kBadInt},
    {"Rigidbody2D::set_interpolation", kBadInt},
    {"Rigidbody2D::set_sleepMode", kBadInt},
    {"Rigidbody2D::set_collisionDetectionMode", kBadInt},
    {"Rigidbody2D::IsTouchingLayers", kBadIntBool},
    {"Rigidbody2D::INTERNAL_CALL_AddForce", kBadVectorMode},
    {"Rigidbody2D::INTERNAL_CALL_AddRelativeForce", kBadVectorMode},
    {"Rigidbody2D::INTERNAL_CALL_AddForceAtPosition", kBadForceAt},
    {"Rigidbody2D::AddTorque", kBadFloatMode},
    {"Rigidbody2D::INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint", kBadVectorOut},
    {"Rigidbody2D::INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint", kBadVectorOut},
    {"Rigidbody2D::INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector", kBadVectorOut},
    {"Rigidbody2D::INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector", kBadVectorOut},
    {"Rigidbody2D::INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity", kBadVectorOut},
    {"Rigidbody2D::INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity", kBadVectorOut},
    {"Collider2D::set_density", kBadFloat},
    {"Collider2D::INTERNAL_set_offset", kBadVector},
    {"Collider2D::INTERNAL_CALL_OverlapPoint", kBadVectorBool},
    {"Collider2D::IsTouchingLayers", kBadIntBool},
    {"CircleCollider2D::set_radius", kBadFloat},
    {"BoxCollider2D::INTERNAL_set_size", kBadVector},
    {"PolygonCollider2D::SetPath", kBadPathIndex},
    {"PolygonCollider2D::set_pathCount", kBadInt},
    {"PolygonCollider2D::INTERNAL_CALL_CreatePrimitive", kBadPrimitive},
    {"Joint2D::set_breakForce", kBadFloat},
    {"Joint2D::set_breakTorque", kBadFloat},
    {"Joint2D::Joint2D_CUSTOM_INTERNAL_GetReactionForce", kBadTimeStepOut},
    {"Joint2D::INTERNAL_CALL_GetReactionTorque", kBadTimeStep},
    {"AnchoredJoint2D::INTERNAL_set_anchor", kBadVector},
    {"AnchoredJoint2D::INTERNAL_set_connectedAnchor", kBadVector},
    {"SpringJoint2D::set_distance", kBadFloat},
    {"SpringJoint2D::set_dampingRatio", kBadFloat},
    {"SpringJoint2D::set_frequency", kBadFloat},
    {"SliderJoint2D::set_angle", kBadFloat},
    {"SliderJoint2D::INTERNAL_set_motor", kBadMotor},
    {"SliderJoint2D::INTERNAL_set_limits", kBadTranslationLimits},
    {"SliderJoint2D::INTERNAL_CALL_GetMotorForce", kBadTimeStep},
    {"WheelJoint2D::INTERNAL_set_suspension", kBadSuspension},
    {"WheelJoint2D::INTERNAL_set_motor", kBadMotor},
    {"WheelJoint2D::INTERNAL_CALL_GetMotorTorque", kBadTimeStep},
    {"DistanceJoint2D::set_distance", kBadFloat},
    {"FrictionJoint2D::set_maxForce", kBadFloat},
    {"FrictionJoint2D::set_maxTorque", kBadFloat},
    {"HingeJoint2D::INTERNAL_set_motor", kBadMotor},
    {"HingeJoint2D::INTERNAL_set_limits", kBadAngleLimits},
    {"HingeJoint2D::INTERNAL_CALL_GetMotorTorque", kBadTimeStep},
    {"RelativeJoint2D::set_maxForce", kBadFloat},
    {"RelativeJoint2D::set_maxTorque", kBadFloat},
    {"RelativeJoint2D::set_correctionScale", kBadFloat},
    {"RelativeJoint2D::INTERNAL_set_linearOffset", kBadVector},
    {"RelativeJoint2D::set_angularOffset", kBadFloat},
    {"TargetJoint2D::INTERNAL_set_anchor", kBadVector},
    {"TargetJoint2D::INTERNAL_set_target", kBadVector},
    {"TargetJoint2D::set_maxForce", kBadFloat},
    {"TargetJoint2D::set_dampingRatio", kBadFloat},
    {"TargetJoint2D::set_frequency", kBadFloat},
    {"FixedJoint2D::set_dampingRatio", kBadFloat},
    {"FixedJoint2D::set_frequency", kBadFloat},
};

// Builds a small scene for the class under test, feeds one bad value to one call, and searches the
// world for poses that are no longer finite.
class Physics2DBadInputTest : public Physics2DBodyBindingTest
{
protected:
    /// Two bodies side by side over a static ground, with the component the
    /// call belongs to on the first (a joint connected to the second).
    Object& TargetFor(const std::string& className)
    {
        // The ground has no Rigidbody2D, so it is static and gives the moving bodies something to
        // collide with while a bad value is in effect.
        AddCollider<BoxCollider2D>(NewObject("Ground", Vector3f(0, -2, 0)));
        Rigidbody2D& own = NewBody("Own", Vector3f(0, 0, 0));
        Rigidbody2D& other = NewBody("Other", Vector3f(1.5f, 0, 0));
        if (className == "Rigidbody2D")
            return own;
        // Relies on NewBody having given the body a circle collider. The base class Collider2D is
        // tested through that same circle.
        if (className == "Collider2D" || className == "CircleCollider2D")
            return *own.GetGameObject().QueryComponent<CircleCollider2D>();
        // The box is added beside the circle, so the body then carries two colliders.
        if (className == "BoxCollider2D")
            return AddCollider<BoxCollider2D>(own.GetGameObject());
        if (className == "PolygonCollider2D")
            return AddCollider<PolygonCollider2D>(own.GetGameObject());
        Joint2D* joint = nullptr;
        // The calls of the two base classes need some concrete joint to act on, and the hinge
        // serves for both.
        if (className == "Joint2D" || className == "AnchoredJoint2D" || className == "HingeJoint2D")
            joint = &AddJoint<HingeJoint2D>(own);
        else if (className == "SpringJoint2D")
            joint = &AddJoint<SpringJoint2D>(own);
        else if (className == "SliderJoint2D")
            joint = &AddJoint<SliderJoint2D>(own);
        else if (className == "WheelJoint2D")
            joint = &AddJoint<WheelJoint2D>(own);
        else if (className == "DistanceJoint2D")
            joint = &AddJoint<DistanceJoint2D>(own);
        else if (className == "FrictionJoint2D")
            joint = &AddJoint<FrictionJoint2D>(own);
        else if (className == "RelativeJoint2D")
            joint = &AddJoint<RelativeJoint2D>(own);
        else if (className == "TargetJoint2D")
            return AddJoint<TargetJoint2D>(own);
        else if (className == "FixedJoint2D")
            joint = &AddJoint<FixedJoint2D>(own);
        // An expectation and not an assertion, because a fatal gtest check can only be used in a
        // function that returns void. An unknown class records the failure and falls back to the
        // body below.
        EXPECT_NE(nullptr, joint) << className;
        // The target joint has already returned above, so it is the only one left without a
        // connected body.
        if (joint != nullptr)
            joint->SetConnectedBody(PPtr<Rigidbody2D>(&other));
        return joint != nullptr ? static_cast<Object&>(*joint) : static_cast<Object&>(own);
    }

    /// After a step: the bodies of the world and the transforms they write are finite.
    static std::string NonFinitePoses()
    {
        std::string found;
        // Walks Box2D's own list, so it also reaches bodies that have no Rigidbody2D behind them.
        for (b2Body* body = GetPhysicsWorld2D()->GetBodyList(); body != nullptr; body = body->GetNext())
        {
            const b2Vec2 position = body->GetPosition();
            // The native pose is checked apart from the transform, because a bad value may sit in
            // the body before a step has copied it to the game object.
            if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(body->GetAngle()))
                found += " body";
            Rigidbody2D* owner = static_cast<Rigidbody2D*>(body->GetUserData());
            // Bodies without an owner have no transform to look at, and for them the native pose
            // is the whole check.
            if (owner != nullptr && owner->GetGameObjectPtr() != nullptr)
            {
                const Vector3f at = owner->GetGameObject().GetComponentTransform().GetPosition();
                if (!std::isfinite(at.x) || !std::isfinite(at.y))
                    found += std::string(" ") + owner->GetGameObject().GetName();
            }
        }
        // Empty when all is finite; otherwise one word for each bad pose, " body" for a native one
        // and the object's name for a transform.
        return found;
    }

    template<class Function>
    static Function Binding(const std::string& name)
    {
        // The table stores plain const void pointers, so the constness is cast away before the
        // change to a function pointer. The caller must name the exact signature, and an unknown
        // name gives a null pointer that must not be called.
        return reinterpret_cast<Function>(const_cast<void*>(FindPhysics2DBodyBinding(name.c_str())));
    }

    /// Calls the setter of a two-float record with the bad value in each field
    /// (through the setter's own type).
    template<class Record>
    void FeedPair(const std::string& name, MonoObject* self, float bad)
    {
        // For NaN the records are (NaN, 1) and (1, NaN), so a setter that checks only its first
        // field is found out.
        for (const Record& record : {Record(bad, 1.0f), Record(1.0f, bad)})
            Binding<void (*)(MonoObject*, const Record&)>(name)(self, record);
    }

    /// Feeds one bad value (float or int) to the call, then steps.
    void Feed(const BadInputCase2D& entry, MonoObject* self, float bad, int badInt)
    {
        // The table rows leave out the namespace, which the lookup needs.
        const std::string name = std::string("OrvelEngine.") + entry.name;
        const Vector2f badVector(bad, 1.0f);
        const Vector2f badVectorY(1.0f, bad);
        // Only a place for the out calls to write to. The result is not examined, since a bad
        // input may well give a bad output; only the poses count.
        Vector2f out;
        switch (entry.kind)
        {
        case kBadFloat: Binding<void (*)(MonoObject*, float)>(name)(self, bad); break;
        case kBadInt: Binding<void (*)(MonoObject*, int)>(name)(self, badInt); break;
        case kBadIntBool: Binding<bool (*)(MonoObject*, int)>(name)(self, badInt); break;
        case kBadVector:
            // Both components in turn on the same object, so the second call also meets whatever
            // the first one left behind.
            Binding<void (*)(MonoObject*, const Vector2f&)>(name)(self, badVector);
            Binding<void (*)(MonoObject*, const Vector2f&)>(name)(self, badVectorY);
            break;
        case kBadVectorOut: Binding<void (*)(MonoObject*, const Vector2f&, Vector2f*)>(name)(self, badVector, &out); break;
        case kBadVectorBool: Binding<bool (*)(MonoObject*, const Vector2f&)>(name)(self, badVector); break;
        case kBadFloatMode:
            // First the bad number with an ordinary mode, then an ordinary number with the bad
            // mode, so that neither fault can hide the other.
            Binding<void (*)(MonoObject*, float, int)>(name)(self, bad, 1);
            Binding<void (*)(MonoObject*, float, int)>(name)(self, 1.0f, badInt);
            break;
        case kBadVectorMode:
            Binding<void (*)(MonoObject*, const Vector2f&, int)>(name)(self, badVector, 1);
            Binding<void (*)(MonoObject*, const Vector2f&, int)>(name)(self, Vector2f(1, 0), badInt);
            break;
        case kBadForceAt:
            // The three calls spoil the force, the position and the mode in turn while the other
            // two arguments stay ordinary.
            Binding<void (*)(MonoObject*, const Vector2f&, const Vector2f&, int)>(name)(self, badVector, Vector2f(0, 0), 1);
            Binding<void (*)(MonoObject*, const Vector2f&, const Vector2f&, int)>(name)(self, Vector2f(1, 0), badVectorY, 1);
            Binding<void (*)(MonoObject*, const Vector2f&, const Vector2f&, int)>(name)(self, Vector2f(1, 0), Vector2f(0, 0), badInt);
            break;
        case kBadTimeStep: Binding<float (*)(MonoObject*, float)>(name)(self, bad); break;
        case kBadTimeStepOut: Binding<void (*)(MonoObject*, float, Vector2f*)>(name)(self, bad, &out); break;
        case kBadMotor: FeedPair<JointMotor2D>(name, self, bad); break;
        case kBadTranslationLimits: FeedPair<JointTranslationLimits2D>(name, self, bad); break;
        case kBadAngleLimits: FeedPair<JointAngleLimits2D>(name, self, bad); break;
        case kBadSuspension:
            for (int field = 0; field < 3; ++field)
            {
                // A fresh record in each round keeps the other two fields at their defaults, so
                // exactly one field is bad at a time.
                JointSuspension2D suspension;
                float* values[] = {&suspension.m_DampingRatio, &suspension.m_Frequency, &suspension.m_Angle};
                *values[field] = bad;
                Binding<void (*)(MonoObject*, const JointSuspension2D&)>(name)(self, suspension);
            }
            break;
        case kBadPrimitive:
            // Here -1 falls below the fewest sides and 1 << 30 exceeds the limit of 4096. The next
            // two calls use 5 sides, so the bad scale and the bad offset are reached instead of
            // being refused for the count.
            Binding<void (*)(MonoObject*, int, const Vector2f&, const Vector2f&)>(name)(self, badInt, Vector2f(1, 1), Vector2f(0, 0));
            Binding<void (*)(MonoObject*, int, const Vector2f&, const Vector2f&)>(name)(self, 5, badVector, Vector2f(0, 0));
            Binding<void (*)(MonoObject*, int, const Vector2f&, const Vector2f&)>(name)(self, 5, Vector2f(1, 1), badVectorY);
            break;
        case kBadPathIndex:
            if (badInt > 0)
                Binding<void (*)(MonoObject*, int, MonoArray*)>(name)(self, badInt, nullptr);
            break;
        }
        // Some values are only stored by the call and do their harm when the solver uses them, so
        // the world has to step before anything is judged.
        Step();
    }
};

TEST_F(Physics2DBadInputTest, EveryNumberTakingCallSurvivesNonFiniteHugeAndNegativeNumbers)
{
    // Equal size with Vector2f shows that each record is just its two floats, which FeedPair needs
    // for its two constructions to reach every field.
    static_assert(sizeof(JointMotor2D) == sizeof(Vector2f) && sizeof(JointAngleLimits2D) == sizeof(Vector2f) &&
                      sizeof(JointTranslationLimits2D) == sizeof(Vector2f),
                  "the two-float records pass as a pair of floats");
    // The check itself sees a body gone wrong.
    Rigidbody2D& probe = NewBody("Probe", Vector3f(0, 0, 0));
    // Without this, a NonFinitePoses that found nothing at all would let the whole loop pass.
    probe.GetBody()->SetTransform(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 0.0f), 0.0f);
    // Only the native pose is reported and not " Probe", as no step has yet written the NaN to the
    // transform.
    EXPECT_EQ(" body", NonFinitePoses());
    // The spoiled body must be gone before the loop, or it would show up in the first case.
    TearDown();
    SetUp();

    int fed = 0;
    for (const BadInputCase2D& entry : kBadInputCases2D)
    {
        // Checked before the call, as a misspelt name would otherwise become a call through a null
        // pointer.
        ASSERT_NE(nullptr, FindPhysics2DBodyBinding((std::string("OrvelEngine.") + entry.name).c_str())) << entry.name;
        const std::string name(entry.name);
        // "Rigidbody2D::set_mass" gives "Rigidbody2D".
        const std::string className = name.substr(0, name.find("::"));
        for (size_t i = 0; i < sizeof(kBadFloats) / sizeof(kBadFloats[0]); ++i)
        {
            ConsoleCapture logged;  // the setters' own warnings and errors
            MonoObject* self = Wrap(&TargetFor(className));
            // The five floats alternate between the two ints: NaN goes with -1, infinity with 1 <<
            // 30, negative infinity with -1 again, so each int is used for every row.
            Feed(entry, self, kBadFloats[i], kBadInts[i % 2]);
            ++fed;
            // Further steps let a value that spreads through contacts or joints reach the second
            // body as well.
            Step(3);
            EXPECT_EQ("", NonFinitePoses()) << entry.name << " with " << kBadFloats[i] << " / " << kBadInts[i % 2];
            // A new world for each value, so a failure belongs to the row and the numbers in its
            // message and not to something fed earlier.
            TearDown();
            SetUp();
        }
    }
    // The 70 rows give 350 feeds, which shows that no row was skipped. The 5 is the length of
    // kBadFloats written out, so it has to change together with that array.
    EXPECT_EQ(5 * (int)(sizeof(kBadInputCases2D) / sizeof(kBadInputCases2D[0])), fed);
}
}
