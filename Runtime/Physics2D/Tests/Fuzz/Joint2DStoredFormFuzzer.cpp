// Fuzz entry of the stored 2D joint components. The first input byte picks
// the class (hinge, distance, friction, fixed, relative, target), the second
// the form (streamed native, streamed byte-swapped, or through the type tree
// the class generates); the rest is the joint's data. After reading, the
// consistency check runs as it does after loading.
// Properties: no crash or read outside the bytes; after the check every
// clamped value lies in its range and every anchor, offset and target is
// finite; what was read writes a stable form.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/FixedJoint2D.h"
#include "Runtime/Physics2D/FrictionJoint2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/RelativeJoint2D.h"
#include "Runtime/Physics2D/TargetJoint2D.h"
#include "Runtime/Serialize/Tests/Fuzz/StoredFormFuzzSupport.h"

namespace
{
using namespace FuzzEntrySupport;

// Makes a joint outside any scene and resets it before anything is read into it. The caller owns
// the raw pointer and frees it with DestroySingleObject. The function's address also goes to
// GeneratedTypeTree and CheckStableWrittenForm as their way to get a T, so it must keep taking no
// arguments.
template<class T>
T* NewStoredJoint2D()
{
    T* joint = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    joint->Reset();
    return joint;
}

// Both entry points call this, so the flag keeps the setup to one run per process whichever comes
// first. It returns a value only so that it can initialize a static.
bool InitializeJoint2DFuzzing()
{
    static bool done = false;
    if (!done)
    {
        InitializeFuzzEntry();
        EnsureObjectModel();
        done = true;
    }
    return true;
}

// Aborts instead of using assert, so the check also holds in builds with NDEBUG, and the fuzzer
// sees a crash for that input.
void RequireJoint2D(bool holds)
{
    if (!holds)
        abort();
}

// Both ends are included. NaN fails because each comparison with it is false, so a range check
// also proves the value is a number.
bool InRange(float value, float low, float high)
{
    return value >= low && value <= high;
}

bool FiniteVector(const Vector2f& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y);
}

void CheckBase(const Joint2D& joint)
{
    // Written as "not below zero" so that infinity passes; NaN passes too, since NaN < 0 is false.
    // InRange would need an upper bound that these two values do not have here.
    RequireJoint2D(!(joint.GetBreakForce() < 0.0f) && !(joint.GetBreakTorque() < 0.0f));
}

void CheckAnchors(const AnchoredJoint2D& joint)
{
    CheckBase(joint);
    RequireJoint2D(FiniteVector(joint.GetAnchor()) && FiniteVector(joint.GetConnectedAnchor()));
}

// ReadAndCheck picks one of the Check overloads by the joint's static type. The shared parts are
// named CheckBase and CheckAnchors, so a joint class without an overload of its own fails to
// compile instead of getting only the shared checks.
void Check(const HingeJoint2D& hinge)
{
    CheckAnchors(hinge);
    RequireJoint2D(InRange(hinge.GetMotor().m_MotorSpeed, -1000000.0f, 1000000.0f));
    RequireJoint2D(InRange(hinge.GetMotor().m_MaximumMotorForce, 0.0f, 1000000.0f));
    // The two limits are checked one by one, not against each other: a lower angle of 45 with an
    // upper of -45 passes.
    RequireJoint2D(InRange(hinge.GetLimits().m_LowerAngle, -1000000.0f, 1000000.0f));
    RequireJoint2D(InRange(hinge.GetLimits().m_UpperAngle, -1000000.0f, 1000000.0f));
}

void Check(const DistanceJoint2D& distance)
{
    CheckAnchors(distance);
    // The lower bound is above zero, so a stored distance of 0 or less has to be raised by the
    // consistency check.
    RequireJoint2D(InRange(distance.GetDistance(), 0.005f, 1000000.0f));
}

void Check(const FrictionJoint2D& friction)
{
    CheckAnchors(friction);
    RequireJoint2D(InRange(friction.GetMaxForce(), 0.0f, 1000000.0f));
    RequireJoint2D(InRange(friction.GetMaxTorque(), 0.0f, 1000000.0f));
}

void Check(const FixedJoint2D& fixed)
{
    CheckAnchors(fixed);
    RequireJoint2D(InRange(fixed.GetDampingRatio(), 0.0f, 1.0f));
    RequireJoint2D(InRange(fixed.GetFrequency(), 0.0f, 1000000.0f));
}

void Check(const RelativeJoint2D& relative)
{
    // Uses CheckBase, as this joint is checked by its offsets and not by a pair of anchors.
    CheckBase(relative);
    RequireJoint2D(InRange(relative.GetMaxForce(), 0.0f, 1000000.0f));
    RequireJoint2D(InRange(relative.GetMaxTorque(), 0.0f, 1000000.0f));
    RequireJoint2D(InRange(relative.GetCorrectionScale(), 0.0f, 1.0f));
    RequireJoint2D(FiniteVector(relative.GetLinearOffset()) && std::isfinite(relative.GetAngularOffset()));
}

void Check(const TargetJoint2D& target)
{
    CheckBase(target);
    RequireJoint2D(FiniteVector(target.GetAnchor()) && FiniteVector(target.GetTarget()));
    RequireJoint2D(InRange(target.GetMaxForce(), 0.0f, 1000000.0f));
    RequireJoint2D(InRange(target.GetDampingRatio(), 0.0f, 1.0f));
    RequireJoint2D(InRange(target.GetFrequency(), 0.0f, 1000000.0f));
    // These two hold whatever the input stored: a target joint ends up with no connected body and
    // with collision enabled.
    RequireJoint2D(target.GetConnectedBody().GetInstanceID() == 0 && target.GetEnableCollision());
}

template<class T>
void ReadAndCheck(StoredForm form, dynamic_array<uint8_t>& bytes)
{
    T* joint = NewStoredJoint2D<T>();
    ReadStoredForm(form, bytes, *joint, GeneratedTypeTree(&NewStoredJoint2D<T>));
    // Must come between reading and checking: the bytes can hold any float, and the ranges in
    // Check are promised only after this call. The written form is then tested on the corrected
    // values.
    joint->CheckConsistency();
    Check(*joint);
    CheckStableWrittenForm(*joint, &NewStoredJoint2D<T>);
    DestroySingleObject(joint);
}

/// One seed per form of a joint with values of its own, and one of the reset joint.
template<class T>
void WriteJoint2DSeeds(const char* folder, uint8_t classIndex, const char* name, void (*fill)(T&))
{
    T* joint = NewStoredJoint2D<T>();
    // The reset joint gets its own values here; the same joint is then written in each of the
    // three forms.
    fill(*joint);
    const StoredForm forms[] = {kStoredStreamed, kStoredStreamedSwapped, kStoredTypeTree};
    const char* suffixes[] = {"", "-swapped", "-tree"};
    for (int i = 0; i < 3; ++i)
    {
        // Only the swapped form needs other bytes. The type tree seed holds the same native stream
        // as the first one and differs in its form byte, which sends it down the other reading
        // path.
        const dynamic_array<uint8_t> bytes = forms[i] == kStoredStreamedSwapped ? WriteStreamed<true>(*joint) : WriteStreamed<false>(*joint);
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        // The two leading bytes mirror what LLVMFuzzerTestOneInput takes off the front, so
        // classIndex must equal the case number of T in its switch.
        seed.push_back(classIndex);
        seed.push_back((uint8_t)forms[i]);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        WriteSeed(folder, std::string(name) + suffixes[i], seed);
    }
    DestroySingleObject(joint);
    T* reset = NewStoredJoint2D<T>();
    dynamic_array<uint8_t> seed(kMemTempAlloc);
    seed.push_back(classIndex);
    seed.push_back((uint8_t)kStoredStreamed);
    const dynamic_array<uint8_t> bytes = WriteStreamed<false>(*reset);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    WriteSeed(folder, std::string(name) + "-reset", seed);
    DestroySingleObject(reset);
}
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    InitializeJoint2DFuzzing();
    // T is spelled out because it cannot be deduced from a lambda; with T given, the captureless
    // lambda converts to the plain function pointer.
    WriteJoint2DSeeds<HingeJoint2D>(folder, 0, "hinge", [](HingeJoint2D& joint) {
        joint.SetBreakForce(40.0f);
        joint.SetAnchor(Vector2f(-1.0f, 1.732f));
        // The force of 1e30 is far above the 1000000 that Check accepts, and the limits below are
        // given in reverse order.
        joint.SetMotor(JointMotor2D(90.0f, 1e30f));
        joint.SetLimits(JointAngleLimits2D(45.0f, -45.0f));
    });
    WriteJoint2DSeeds<DistanceJoint2D>(folder, 1, "distance", [](DistanceJoint2D& joint) {
        joint.SetConnectedAnchor(Vector2f(12.0f, 6.0f));
        // Lies under the smallest distance Check accepts, 0.005.
        joint.SetDistance(0.001f);
        joint.SetMaxDistanceOnly(true);
    });
    WriteJoint2DSeeds<FrictionJoint2D>(folder, 2, "friction", [](FrictionJoint2D& joint) {
        joint.SetMaxForce(2.0f);
        joint.SetMaxTorque(-1.0f);
    });
    WriteJoint2DSeeds<FixedJoint2D>(folder, 3, "fixed", [](FixedJoint2D& joint) {
        joint.SetFrequency(2.0f);
        joint.SetDampingRatio(0.7f);
    });
    WriteJoint2DSeeds<RelativeJoint2D>(folder, 4, "relative", [](RelativeJoint2D& joint) {
        joint.SetLinearOffset(Vector2f(3.0f, 0.0f));
        joint.SetAngularOffset(-30.0f);
        joint.SetCorrectionScale(0.3f);
    });
    WriteJoint2DSeeds<TargetJoint2D>(folder, 5, "target", [](TargetJoint2D& joint) {
        joint.SetAnchor(Vector2f(1.0f, 0.0f));
        joint.SetTarget(Vector2f(5.0f, 0.0f));
        joint.SetFrequency(5.0f);
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeJoint2DFuzzing();
    (void)initialized;
    // Two bytes are the least that name a class and a form. An input of exactly two goes on with
    // an empty joint stream.
    if (size < 2)
        return 0;
    const StoredForm form = (StoredForm)(data[1] % kStoredFormCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 2, data + size);
    // The modulo maps each byte to a class, so no input is wasted: 7 gives 1, the distance joint.
    // A new class needs a new divisor, a case and a seed index, and changing the divisor alters
    // which class existing inputs with a first byte of 6 or more reach.
    switch (data[0] % 6)
    {
        case 0: ReadAndCheck<HingeJoint2D>(form, bytes); break;
        case 1: ReadAndCheck<DistanceJoint2D>(form, bytes); break;
        case 2: ReadAndCheck<FrictionJoint2D>(form, bytes); break;
        case 3: ReadAndCheck<FixedJoint2D>(form, bytes); break;
        case 4: ReadAndCheck<RelativeJoint2D>(form, bytes); break;
        default: ReadAndCheck<TargetJoint2D>(form, bytes); break;
    }
    return 0;
}
