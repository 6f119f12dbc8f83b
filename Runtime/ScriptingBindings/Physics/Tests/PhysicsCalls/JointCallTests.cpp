// The joints' script calls as scripts make them: the stored break values, the
// connected body through the wrapper, the hinge's computed angle, bool bytes,
// the native clamps and set-ups behind the setters, records crossing byte for
// byte, and the null-reference exception on destroyed joints for every call.

#include "Runtime/Physics/Tests/Managed/PhysicsCallTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <mono/metadata/loader.h>

#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SpringJoint.h"

using namespace physx;

namespace
{
// Gives the joint tests a placed body to hang a joint on, typed joint creation, a body lookup and
// the text of a managed exception. The creation and lookup helpers cast and dereference without a
// null test, so the object must accept the component, or already have the body, before they are
// called.
class JointCallTest : public PhysicsCallFakeTest
{
protected:
    /// An active game object at the place with a rigid body.
    Orvel::GameObject& JointBodyObject(const char* name, const Vector3f& at)
    {
        // The position is set before the body is added, so the body and any joint added later
        // start from the final place rather than from the origin.
        Orvel::GameObject& go = NewGameObject(name);
        go.GetComponentTransform().SetPosition(at);
        AddBody(go);
        return go;
    }
    template<class T>
    static T& AddJointComponent(Orvel::GameObject& go)
    {
        // The cast is unchecked: T has to be the class whose ID GetClassIDStatic returns, since
        // the component is created from that ID alone.
        return *static_cast<T*>(AddComponentUnchecked(go, T::GetClassIDStatic(), nullptr, nullptr));
    }
    static Rigidbody& BodyOfJoint(Orvel::GameObject& go)
    {
        // Finds the body by its exact type; an object from JointBodyObject already has one.
        return *static_cast<Rigidbody*>(go.QueryComponentExactTypeImplementation(ClassTraits_Rigidbody::kClassID));
    }
    /// The message of a raised exception.
    static std::string JointExceptionMessage(MonoObject* exception)
    {
        if (exception == nullptr)
            return "<none>";
        // Message is read through its managed getter. A missing property and a null text both come
        // out as the empty string.
        MonoProperty* property = mono_class_get_property_from_name(mono_object_get_class(exception), "Message");
        MonoObject* text = property != nullptr ? mono_property_get_value(property, exception, nullptr, nullptr) : nullptr;
        if (text == nullptr)
            return std::string();
        // Mono allocates the UTF-8 copy, so the text is moved into a std::string before mono_free
        // releases it.
        char* utf8 = mono_string_to_utf8((MonoString*)text);
        const std::string message = utf8;
        mono_free(utf8);
        return message;
    }
};

// The joint stores infinity while the physics layer holds the largest finite float. The getters
// have to answer from the stored fields, and a setter has to reach both places.
TEST_F(JointCallTest, BreakForceAndTorqueReadTheStoredInfinityNotTheLayersValue)
{
    Orvel::HingeJoint& hinge = AddJointComponent<Orvel::HingeJoint>(JointBodyObject("Door", Vector3f(0, 1, 0)));
    ASSERT_NE(nullptr, hinge.GetPxJoint());
    float force = 0.0f, torque = 0.0f;
    hinge.GetPxJoint()->getBreakForce(force, torque);
    // This difference is what gives the next checks their meaning: a getter that asked the layer
    // would return 3.4028235e38 instead of infinity.
    ASSERT_EQ(3.4028235e38f, force);
    MonoObject* self = Wrap(&hinge);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), Unbox<float>(Engine("Joint", "get_breakForce", {}, self)));
    EXPECT_EQ(std::numeric_limits<float>::infinity(), Unbox<float>(Engine("Joint", "get_breakTorque", {}, self)));

    // Value arguments are passed to Engine by address, objects as the pointer itself. A finite 250
    // has to arrive unchanged in the layer and in the stored value.
    float value = 250.0f;
    Engine("Joint", "set_breakTorque", {&value}, self);
    hinge.GetPxJoint()->getBreakForce(force, torque);
    EXPECT_EQ(250.0f, torque);
    EXPECT_EQ(250.0f, Unbox<float>(Engine("Joint", "get_breakTorque", {}, self)));
}

TEST_F(JointCallTest, ConnectedBodyCrossesAsTheWrapperAndNullIsTheWorld)
{
    Orvel::GameObject& go = JointBodyObject("Door", Vector3f(0, 1, 0));
    Orvel::GameObject& frame = JointBodyObject("Frame", Vector3f(1, 1, 0));
    Orvel::HingeJoint& hinge = AddJointComponent<Orvel::HingeJoint>(go);
    MonoObject* self = Wrap(&hinge);
    // A joint that was never connected answers a null object, not a wrapper around nothing.
    EXPECT_EQ(nullptr, Engine("Joint", "get_connectedBody", {}, self));

    Rigidbody& frameBody = BodyOfJoint(frame);
    Engine("Joint", "set_connectedBody", {Wrap(&frameBody)}, self);
    // The field is a reference resolved by instance ID, so the IDs are compared; the getter must
    // then return the very managed object that Wrap gives for that body.
    EXPECT_EQ(frameBody.GetInstanceID(), hinge.m_ConnectedBody.GetInstanceID());
    EXPECT_EQ(Wrap(&frameBody), Engine("Joint", "get_connectedBody", {}, self));
    PxRigidActor* actor0 = nullptr;
    PxRigidActor* actor1 = nullptr;
    hinge.GetPxJoint()->getActors(actor0, actor1);
    // The connected body is the joint's second actor; the body on the joint's own object is the
    // first, as the checks after the null case show.
    EXPECT_EQ(frameBody.m_Actor, actor1);

    // Null ties the active joint to the world on a re-created layer joint.
    fake::ClearJointCalls();
    // The recorded calls were cleared just before, so a creation found below comes from this
    // setter and not from adding the joint or connecting the frame.
    Engine("Joint", "set_connectedBody", {nullptr}, self);
    EXPECT_EQ(0, hinge.m_ConnectedBody.GetInstanceID());
    EXPECT_EQ(nullptr, Engine("Joint", "get_connectedBody", {}, self));
    // The layer joint is fetched anew because connecting to null replaced it; a pointer kept from
    // before the call must not be used.
    ASSERT_NE(nullptr, hinge.GetPxJoint());
    hinge.GetPxJoint()->getActors(actor0, actor1);
    EXPECT_EQ(BodyOfJoint(go).m_Actor, actor0);
    EXPECT_EQ(nullptr, actor1);
    // The search is for "Create" anywhere in the call's name, so the test doesn't depend on the
    // full name of the creation function.
    bool created = false;
    for (const fake::JointCall& call : fake::JointCalls())
        created |= call.name.find("Create") != std::string::npos;
    EXPECT_TRUE(created);
}

// A refused connection is reported through the log only: the script sees no exception, and the
// stored reference stays at instance ID 0.
TEST_F(JointCallTest, ConnectingTheOwnBodyLogsTheErrorAndRaisesNothing)
{
    Orvel::GameObject& go = JointBodyObject("Door", Vector3f(0, 1, 0));
    Orvel::HingeJoint& hinge = AddJointComponent<Orvel::HingeJoint>(go);
    LogRecorder log;
    MonoObject* exception = nullptr;
    // This form of Engine hands back the raised exception, so the test can check that there is
    // none.
    Engine("Joint", "set_connectedBody", {Wrap(&BodyOfJoint(go))}, &exception, Wrap(&hinge));
    EXPECT_EQ(nullptr, exception) << ExceptionClass(exception);
    EXPECT_EQ(0, hinge.m_ConnectedBody.GetInstanceID());
    const std::vector<std::string> errors = Errors(log);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("It is illegal for a joint to connect a rigid body to itself.", errors[0]);
}

TEST_F(JointCallTest, HingeAngleAndVelocityAreZeroWithoutALayerJoint)
{
    Orvel::GameObject& go = JointBodyObject("Door", Vector3f(0, 1, 0));
    Orvel::HingeJoint& hinge = AddJointComponent<Orvel::HingeJoint>(go);
    // Turned 30 degrees about the axis, then taken out of the scene.
    go.GetComponentTransform().SetRotation(Quaternionf(0.0f, 0.25881904f, 0.0f, 0.9659258f));
    // The transform keeps its turn: 0.2588 and 0.9659 are the sine and cosine of 15 degrees, half
    // of 30. A getter that worked from the poses without a layer joint would therefore not give 0.
    go.Deactivate(Orvel::kNormalDeactivate);
    ASSERT_EQ(nullptr, hinge.GetPxJoint());
    MonoObject* self = Wrap(&hinge);
    EXPECT_EQ(0.0f, Unbox<float>(Engine("HingeJoint", "get_angle", {}, self)));
    EXPECT_EQ(0.0f, Unbox<float>(Engine("HingeJoint", "get_velocity", {}, self)));
}

// Every bool setter of the joints, given the byte 2, stores true; 0 stores false.
TEST_F(JointCallTest, ABoolByteOtherThanZeroIsTrue)
{
    Orvel::GameObject& go = JointBodyObject("Body", Vector3f(0, 1, 0));
    Orvel::HingeJoint& hinge = AddJointComponent<Orvel::HingeJoint>(go);
    Orvel::GameObject& arm = JointBodyObject("Arm", Vector3f(3, 1, 0));
    Orvel::CharacterJoint& character = AddJointComponent<Orvel::CharacterJoint>(arm);
    Orvel::GameObject& crate = JointBodyObject("Crate", Vector3f(6, 1, 0));
    Orvel::ConfigurableJoint& configurable = AddJointComponent<Orvel::ConfigurableJoint>(crate);
    // Each row ties a script property to the C++ field behind it. className is the managed class
    // the accessors are looked up on, so the shared Joint properties are tested through the hinge.
    const struct
    {
        const char* className;
        const char* property;
        Object* joint;
        const bool* field;
    } cases[] = {
        {"Joint", "autoConfigureConnectedAnchor", &hinge, &hinge.m_AutoConfigureConnectedAnchor},
        {"Joint", "enableCollision", &hinge, &hinge.m_EnableCollision},
        {"Joint", "enablePreprocessing", &hinge, &hinge.m_EnablePreprocessing},
        {"HingeJoint", "useMotor", &hinge, &hinge.m_UseMotor},
        {"HingeJoint", "useLimits", &hinge, &hinge.m_UseLimits},
        {"HingeJoint", "useSpring", &hinge, &hinge.m_UseSpring},
        {"CharacterJoint", "enableProjection", &character, &character.m_EnableProjection},
        {"ConfigurableJoint", "configuredInWorldSpace", &configurable, &configurable.m_ConfiguredInWorldSpace},
        {"ConfigurableJoint", "swapBodies", &configurable, &configurable.m_SwapBodies},
    };
    for (const auto& c : cases)
    {
        MonoObject* self = Wrap(c.joint);
        // Writing 0 first puts the field in a known false state, so the true seen after the second
        // write must come from that write.
        unsigned char byte = 0;
        Engine(c.className, (std::string("set_") + c.property).c_str(), {&byte}, self);
        EXPECT_FALSE(*c.field) << c.property;
        EXPECT_FALSE(Unbox<bool>(Engine(c.className, (std::string("get_") + c.property).c_str(), {}, self))) << c.property;
        // 2 tells a test against zero from a comparison with 1, which would store false here.
        byte = 2;
        Engine(c.className, (std::string("set_") + c.property).c_str(), {&byte}, self);
        EXPECT_TRUE(*c.field) << c.property;
        EXPECT_TRUE(Unbox<bool>(Engine(c.className, (std::string("get_") + c.property).c_str(), {}, self))) << c.property;
    }
}

TEST_F(JointCallTest, HingeLimitsReadBackAsTheNativeSetterClampedThem)
{
    Orvel::HingeJoint& hinge = AddJointComponent<Orvel::HingeJoint>(JointBodyObject("Door", Vector3f(0, 1, 0)));
    MonoObject* self = Wrap(&hinge);
    JointLimits limits;
    // The limits are given in the wrong order on purpose. Reading back -15 and 45 shows that the
    // pair was exchanged, with neither value cut to the other.
    limits.min = 45.0f;
    limits.max = -15.0f;
    limits.bounciness = 0.25f;
    Engine("HingeJoint", "INTERNAL_set_limits", {&limits}, self);
    JointLimits read;
    Engine("HingeJoint", "INTERNAL_get_limits", {&read}, self);
    EXPECT_EQ(-15.0f, read.min);
    EXPECT_EQ(45.0f, read.max);
    EXPECT_EQ(0.25f, read.bounciness);
    // Comparing all the bytes also covers the members this test doesn't set by hand.
    EXPECT_EQ(0, std::memcmp(&hinge.m_Limits, &read, sizeof(read)));
}

TEST_F(JointCallTest, ConfigurableMotionSetterReappliesTheD6SetUp)
{
    Orvel::ConfigurableJoint& joint = AddJointComponent<Orvel::ConfigurableJoint>(JointBodyObject("Crate", Vector3f(0, 1, 0)));
    ASSERT_NE(nullptr, joint.GetPxJoint());
    // The pointer is kept across the setters below, which works because they update this layer
    // joint in place. The count at the end accepts calls on this joint alone.
    PxD6Joint* d6 = static_cast<PxD6Joint*>(joint.GetPxJoint());
    // The axis starts free, so the limited motion found later must come from the setter.
    ASSERT_EQ(PxD6Motion::eFREE, d6->getMotion(PxD6Axis::eX));
    MonoObject* self = Wrap(&joint);
    // A linear limit of 0 would lock a limited axis.
    SoftJointLimit linear;
    linear.limit = 1.0f;
    Engine("ConfigurableJoint", "INTERNAL_set_linearLimit", {&linear}, self);
    // Clearing after the limit was set leaves only the calls that set_xMotion causes to be
    // counted.
    fake::ClearJointCalls();
    int limited = 1;
    Engine("ConfigurableJoint", "set_xMotion", {&limited}, self);
    EXPECT_EQ(1, joint.m_XMotion);
    EXPECT_EQ(PxD6Motion::eLIMITED, d6->getMotion(PxD6Axis::eX));
    // A D6 joint has six axes: three linear, one twist and two swing. Six setMotion calls show
    // that changing x sends the motions of the whole joint again, not just its own.
    int motions = 0;
    for (const fake::JointCall& call : fake::JointCalls())
        motions += call.name == "setMotion" && call.joint == d6;
    EXPECT_EQ(6, motions);
    EXPECT_EQ(1, Unbox<int>(Engine("ConfigurableJoint", "get_xMotion", {}, self)));
}

// Records and vectors cross byte for byte into the stored fields and back.
TEST_F(JointCallTest, RecordsRoundTripThroughTheStoredFields)
{
    Orvel::HingeJoint& hinge = AddJointComponent<Orvel::HingeJoint>(JointBodyObject("Door", Vector3f(0, 1, 0)));
    Orvel::CharacterJoint& character = AddJointComponent<Orvel::CharacterJoint>(JointBodyObject("Arm", Vector3f(3, 1, 0)));
    Orvel::ConfigurableJoint& configurable =
        AddJointComponent<Orvel::ConfigurableJoint>(JointBodyObject("Crate", Vector3f(6, 1, 0)));
    Orvel::SpringJoint& spring = AddJointComponent<Orvel::SpringJoint>(JointBodyObject("Coil", Vector3f(9, 1, 0)));

    // The members of each record get different values, so two of them exchanged on the way would
    // fail the byte comparison.
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 12.5f;
    motor.freeSpin = 1;
    JointSpring hingeSpring;
    hingeSpring.spring = 10.0f;
    hingeSpring.damper = 2.0f;
    hingeSpring.targetPosition = 30.0f;
    SoftJointLimit swing;
    swing.limit = 40.0f;
    swing.bounciness = 0.5f;
    swing.contactDistance = 0.125f;
    SoftJointLimitSpring limitSpring;
    limitSpring.spring = 7.0f;
    limitSpring.damper = 0.75f;
    JointDrive drive;
    drive.positionSpring = 5.0f;
    drive.positionDamper = 1.5f;
    drive.maximumForce = 100.0f;
    Vector3f anchor(0.25f, -0.5f, 1.0f);
    // A turn of 45 degrees about z: the sine and cosine of 22.5 degrees. The comparison is
    // bitwise, so even a rounding change from normalizing it again could fail.
    Quaternionf rotation(0.0f, 0.0f, 0.38268343f, 0.9238795f);

    // The size in each row has to fit both the value and the field, because both are compared as
    // raw bytes through untyped pointers.
    const struct
    {
        const char* className;
        const char* property;
        Object* joint;
        void* value;
        const void* field;
        size_t size;
    } cases[] = {
        {"HingeJoint", "motor", &hinge, &motor, &hinge.m_Motor, sizeof(JointMotor)},
        {"HingeJoint", "spring", &hinge, &hingeSpring, &hinge.m_Spring, sizeof(JointSpring)},
        {"Joint", "anchor", &hinge, &anchor, &hinge.m_Anchor, sizeof(Vector3f)},
        {"CharacterJoint", "swing1Limit", &character, &swing, &character.m_Swing1Limit, sizeof(SoftJointLimit)},
        {"CharacterJoint", "twistLimitSpring", &character, &limitSpring, &character.m_TwistLimitSpring,
         sizeof(SoftJointLimitSpring)},
        {"ConfigurableJoint", "angularYZDrive", &configurable, &drive, &configurable.m_AngularYZDrive, sizeof(JointDrive)},
        {"ConfigurableJoint", "slerpDrive", &configurable, &drive, &configurable.m_SlerpDrive, sizeof(JointDrive)},
        {"ConfigurableJoint", "targetRotation", &configurable, &rotation, &configurable.m_TargetRotation,
         sizeof(Quaternionf)},
        {"ConfigurableJoint", "angularZLimit", &configurable, &swing, &configurable.m_AngularZLimit, sizeof(SoftJointLimit)},
    };
    for (const auto& c : cases)
    {
        MonoObject* self = Wrap(c.joint);
        Engine(c.className, (std::string("INTERNAL_set_") + c.property).c_str(), {c.value}, self);
        // The stored field is checked before reading back; otherwise a setter and a getter with
        // the same mistake could cancel each other out.
        EXPECT_EQ(0, std::memcmp(c.value, c.field, c.size)) << c.property;
        // The buffer must hold the largest record in the table, since the getter writes a whole
        // record into it. It starts zeroed, so a getter that wrote nothing would fail the
        // comparison.
        unsigned char read[32] = {};
        Engine(c.className, (std::string("INTERNAL_get_") + c.property).c_str(), {read}, self);
        EXPECT_EQ(0, std::memcmp(c.value, read, c.size)) << c.property;
    }

    // A single float uses the plain set_ and get_ calls and comes back as a boxed value, unlike
    // the records above, which are written through an address.
    float distance = 0.5f;
    Engine("SpringJoint", "set_minDistance", {&distance}, Wrap(&spring));
    EXPECT_EQ(0.5f, spring.m_MinDistance);
    EXPECT_EQ(0.5f, Unbox<float>(Engine("SpringJoint", "get_minDistance", {}, Wrap(&spring))));
}

// Every joint call, on a joint whose native object is gone, raises the
// null-reference exception with an empty message.
TEST_F(JointCallTest, EveryCallOnADestroyedJointRaisesTheNullReferenceException)
{
    // The Joint row needs a concrete native object, so it uses a hinge: the base class's methods
    // can be invoked on a derived instance.
    const struct
    {
        const char* className;
        int classID;
    } kinds[] = {
        {"Joint", ClassTraits_HingeJoint::kClassID},
        {"HingeJoint", ClassTraits_HingeJoint::kClassID},
        {"SpringJoint", ClassTraits_SpringJoint::kClassID},
        {"CharacterJoint", ClassTraits_CharacterJoint::kClassID},
        {"ConfigurableJoint", ClassTraits_ConfigurableJoint::kClassID},
    };
    int checkedCalls = 0;
    for (const auto& kind : kinds)
    {
        Orvel::GameObject& go = JointBodyObject(kind.className, Vector3f(0, 1, 0));
        Object* joint = AddComponentUnchecked(go, kind.classID, nullptr, nullptr);
        // The wrapper has to be taken while the native joint still exists. Afterwards it stands
        // for the stale reference a script would still hold.
        MonoObject* self = Wrap(joint);
        DestroyObjectHighLevel(joint, true);
        MonoClass* klass = TestClass("OrvelEngine", kind.className);
        ASSERT_NE(nullptr, klass);
        // The closing "::" makes the class name match in full: "OrvelEngine.Joint::" picks neither
        // HingeJoint's calls nor those of a class whose name merely begins with Joint.
        const std::string prefix = std::string("OrvelEngine.") + kind.className + "::";
        // Walking the registered names brings a newly added joint call into the test without a new
        // row.
        for (int i = 0; i < kDynamicsIcallNameCount; ++i)
        {
            const std::string name = kDynamicsIcallNames[i];
            if (name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string member = name.substr(prefix.size());
            // A parameter count of -1 matches any count, so the method is found by name alone.
            MonoMethod* method = mono_class_get_method_from_name(klass, member.c_str(), -1);
            ASSERT_NE(nullptr, method) << name;
            MonoMethodSignature* signature = mono_method_signature(method);
            std::vector<void*> arguments;
            // Every argument that isn't a null reference gets its own zeroed block. A call with
            // more than four such arguments, or one larger than 64 bytes, needs a bigger table.
            unsigned char buffers[4][64] = {};
            void* iterator = nullptr;
            int at = 0;
            while (MonoType* type = mono_signature_get_params(signature, &iterator))
            {
                // Mono reports the underlying type of a by-reference parameter too, so
                // by-reference is tested separately. Such parameters and value types need an
                // address to point at; a plain class parameter can simply be null.
                const int kindOfType = mono_type_get_type(type);
                const bool reference = !mono_type_is_byref(type) && kindOfType == MONO_TYPE_CLASS;
                arguments.push_back(reference ? nullptr : buffers[at++]);
            }
            // Starts at null for each call, so an exception left from the previous call can't
            // satisfy the checks.
            MonoObject* exception = nullptr;
            mono_runtime_invoke(method, self, arguments.data(), &exception);
            EXPECT_EQ("NullReferenceException", ExceptionClass(exception)) << name;
            EXPECT_EQ("", JointExceptionMessage(exception)) << name;
            ++checkedCalls;
        }
    }
    // The fixed total guards the name filter: if a prefix stopped matching, its loop would check
    // nothing and still pass. It has to change whenever a joint call is added or removed.
    EXPECT_EQ(124, checkedCalls);
}
}
