/*
 * Owns an avatar constant in a private block allocator and answers questions about human scale,
 * foot heights, bone axes and rotations from it. The constant comes in through SetAsset, which
 * copies it as a blob image, or through Transfer, which validates what it has read and drops it on
 * failure. CheckConsistency can add a missing skeleton index array in the same allocator. Pointers
 * into the constant, such as those from GetAxes, die with ReleaseConstant. Changes raise
 * m_ChangeCount, and new or replaced data is announced to m_ObjectUsers with kDidModifyAvatar.
 */
#include "Runtime/Animation/Avatar.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/BlobSerialize.h"
#include "Runtime/Animation/kinetra/Hand.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
const uint64_t kAvatarBlockSize = 4096;
const float kAvatarPi = 3.14159274f;
const float kAvatarTwoPi = 6.28318548f;
// Slightly below half of kAvatarPi, so that the tangent in AvatarHalfTangent stays finite.
const float kAvatarHalfTangentClamp = 1.5707954f;
const float kAvatarDegreesToRadians = 0.017453292f;

typedef math::_float4 AvatarQuat;

AvatarQuat AvatarQuatFrom(const Quaternionf& q) { return AvatarQuat(q.x, q.y, q.z, q.w); }
Quaternionf AvatarQuatTo(const AvatarQuat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }

// Needs a quaternion of non-zero length, since the factor is 1 / sqrt(d).
AvatarQuat AvatarNormalize(const AvatarQuat& q)
{
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float r = 1.0f / std::sqrt(d);
    return AvatarQuat(q.x * r, q.y * r, q.z * r, q.w * r);
}

float AvatarLimitComponent(const math::_float4& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

/// An angle to a muscle value over an axis's limits.
float AvatarProject(float v, float min, float max)
{
    // Each side is scaled by its own limit: with min -0.5 an angle of -0.25 gives -0.5, with max 2
    // an angle of 1 gives 0.5. A limit of 0 locks its side to 0, and a limit on the wrong side of
    // zero passes the value through. Nothing is clamped, so an angle beyond its limit gives a
    // value beyond 1.
    if (v < 0.0f)
        return min < 0.0f ? -v / min : (min > 0.0f ? v : 0.0f);
    return max > 0.0f ? v / max : (max < 0.0f ? v : 0.0f);
}

/// A muscle value to an angle over an axis's limits.
float AvatarUnproject(float u, float min, float max)
{
    // Mirrors AvatarProject case by case: with min -0.5 a muscle of -0.5 gives back the angle
    // -0.25. The side locked by a limit of 0 cannot be recovered and stays 0.
    if (u < 0.0f)
        return min < 0.0f ? -u * min : (min > 0.0f ? u : 0.0f);
    return max > 0.0f ? u * max : (max < 0.0f ? u : 0.0f);
}

/// The tangent of half the wrapped angle, negated for a sign whose sign bit is set.
float AvatarHalfTangent(float angle, float sign)
{
    // Wraps the size of the angle into -pi to pi and puts the sign back afterwards, so opposite
    // angles give opposite results. 270 degrees becomes 450, less one turn 90, less 180 again -90.
    const float a = std::fabs(angle) + kAvatarPi;
    float b = (a - kAvatarTwoPi * std::trunc(a / kAvatarTwoPi)) - kAvatarPi;
    if (angle < 0.0f)
        b = -b;
    float h = b * 0.5f;
    h = h < -kAvatarHalfTangentClamp ? -kAvatarHalfTangentClamp : (h > kAvatarHalfTangentClamp ? kAvatarHalfTangentClamp : h);
    const float t = std::sin(h) / std::cos(h);
    // Tests the sign bit and not "< 0", so a sign of -0.0 negates as well.
    return std::signbit(sign) ? -t : t;
}

float AvatarApplySign(float value, float sign)
{
    return std::signbit(sign) ? -value : value;
}
}

Avatar::Avatar(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Allocator(kAvatarBlockSize)
    , m_Avatar(nullptr)
    , m_AvatarSize(0)
    , m_ObjectUsers(this, kMemDynamicArray)
{
}

Avatar::~Avatar()
{
    m_ObjectUsers.Clear();
    m_TOS.clear();
    ReleaseConstant();
}

// The constant lies in the allocator's memory, so the pointer has to go with the reset.
// m_AvatarSize is left alone; Transfer can use it as the size to reserve when it writes an avatar
// that has no constant.
void Avatar::ReleaseConstant()
{
    m_Allocator.Reset();
    m_Avatar = nullptr;
}

void Avatar::MainThreadCleanup()
{
    // Users are told before the base class cleans up.
    NotifyObjectUsers(kDidModifyAvatar);
    Super::MainThreadCleanup();
}

void Avatar::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NotifyObjectUsers(kDidModifyAvatar);
}

void Avatar::NotifyObjectUsers(const MessageIdentifier& message)
{
    // Raised before the message goes out, so a receiver that compares counts already sees the
    // change.
    ++m_ChangeCount;
    m_ObjectUsers.SendMessage(message);
}

bool Avatar::IsHuman() const
{
    return m_Avatar != nullptr && m_Avatar->isHuman();
}

bool Avatar::HasRootMotion() const
{
    return m_Avatar != nullptr && m_Avatar->m_RootMotionBoneIndex != -1;
}

float Avatar::GetHumanScale() const
{
    // A scale of 1 is neutral, so callers can multiply by it for avatars that are not human.
    return IsHuman() ? m_Avatar->m_Human->m_Scale : 1.0f;
}

float Avatar::GetLeftFeetBottomHeight() const
{
    return IsHuman() ? kinetra::human::HumanGetFootHeight(m_Avatar->m_Human.Get(), true) : 0.0f;
}

float Avatar::GetRightFeetBottomHeight() const
{
    return IsHuman() ? kinetra::human::HumanGetFootHeight(m_Avatar->m_Human.Get(), false) : 0.0f;
}

// The caller keeps its constant; this object works on a flat copy. Since the allocator is reset
// first, the constant passed in must not lie in this avatar's own memory. A null constant empties
// the avatar but still takes over the names and notifies the users.
void Avatar::SetAsset(const kinetra::animation::AvatarConstant* constant, const TOSMap& tos)
{
    ReleaseConstant();
    if (constant != nullptr)
    {
        dynamic_array<uint8_t, 16> image(kMemDynamicArray);
        BlobWrite writer(image, kNoTransferInstructionFlags, -2);
        writer.SetReduceCopy(false);
        writer.Transfer(*const_cast<kinetra::animation::AvatarConstant*>(constant), "Base");
        m_AvatarSize = (uint32_t)image.size();
        // One block that holds the image at any 16-byte alignment of its start.
        m_Allocator.Reserve(image.size() + 15);
        void* memory = m_Allocator.Allocate(image.size(), 16);
        if (memory != nullptr)
        {
            std::memcpy(memory, image.data(), image.size());
            m_Avatar = static_cast<kinetra::animation::AvatarConstant*>(memory);
        }
    }
    else
    {
        m_AvatarSize = 0;
    }
    // The caller may pass this avatar's own table, which then needs no copy.
    if (&tos != &m_TOS)
        m_TOS = tos;
    NotifyObjectUsers(kDidModifyAvatar);
}

// Goes from bone to skeleton node to axes entry and returns null where the chain breaks. It relies
// on GetBoneId giving a negative node for an avatar without human data, because the constant is
// dereferenced right after that test.
const math::Axes* Avatar::GetAxes(int bone) const
{
    const int node = HumanTrait::GetBoneId(*this, bone);
    if (node < 0)
        return nullptr;
    const kinetra::skeleton::Skeleton* skeleton = m_Avatar->m_Human->m_Skeleton.Get();
    if ((uint32_t)node >= skeleton->m_Count)
        return nullptr;
    const int32_t axes = skeleton->m_Node[node].m_AxesId;
    if (axes < 0 || (uint32_t)axes >= skeleton->m_AxesCount)
        return nullptr;
    return &skeleton->m_AxesArray[axes];
}

math::Axes* Avatar::GetAxes(int bone)
{
    return const_cast<math::Axes*>(static_cast<const Avatar*>(this)->GetAxes(bone));
}

void Avatar::SetParameter(int id, float value)
{
    // Raised ahead of the checks, so a call with an unknown id, or on an avatar without human
    // data, counts as a change too.
    ++m_ChangeCount;
    if (m_Avatar == nullptr || m_Avatar->m_Human.IsNull())
        return;
    kinetra::human::Human& human = *m_Avatar->m_Human;
    switch (id)
    {
    case 0: human.m_ArmTwist = value; break;
    case 1: human.m_ForeArmTwist = value; break;
    case 2: human.m_UpperLegTwist = value; break;
    case 3: human.m_LegTwist = value; break;
    case 4: human.m_ArmStretch = value; break;
    case 5: human.m_LegStretch = value; break;
    case 6: human.m_FeetSpacing = value; break;
    default: break;
    }
}

void Avatar::SetMuscleMinMax(int muscle, float min, float max)
{
    ++m_ChangeCount;
    const int bone = HumanTrait::BoneFromMuscle(muscle);
    if (bone == -1)
        return;
    math::Axes* axes = GetAxes(bone);
    if (axes == nullptr)
        return;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A bone has a muscle for up to three axes, so the axis is found by asking which one maps
        // back to this muscle. The limits come in degrees and are stored in radians: 90 becomes
        // about 1.5708.
        if (HumanTrait::MuscleFromBone(bone, axis) != muscle)
            continue;
        float* mins = &axes->m_Limit.m_Min.x;
        float* maxs = &axes->m_Limit.m_Max.x;
        mins[axis] = min * kAvatarDegreesToRadians;
        maxs[axis] = max * kAvatarDegreesToRadians;
        return;
    }
}

float Avatar::GetAxisLength(int bone) const
{
    const math::Axes* axes = GetAxes(bone);
    return axes != nullptr ? axes->m_Length : 0.0f;
}

Quaternionf Avatar::GetPreRotation(int bone) const
{
    const math::Axes* axes = GetAxes(bone);
    // A bone without axes gets the identity, so callers need no check of their own.
    return axes != nullptr ? AvatarQuatTo(AvatarNormalize(axes->m_PreQ)) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

Quaternionf Avatar::GetPostRotation(int bone) const
{
    const math::Axes* axes = GetAxes(bone);
    return axes != nullptr ? AvatarQuatTo(AvatarNormalize(axes->m_PostQ)) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

Vector3f Avatar::GetLimitSign(int bone) const
{
    const math::Axes* axes = GetAxes(bone);
    return axes != nullptr ? Vector3f(axes->m_Sgn.x, axes->m_Sgn.y, axes->m_Sgn.z) : Vector3f(1.0f, 1.0f, 1.0f);
}

Quaternionf Avatar::GetZYRoll(int bone, const Vector3f& uvw) const
{
    const math::Axes* axes = GetAxes(bone);
    if (axes == nullptr)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const math::Limit& limit = axes->m_Limit;
    const float muscles[3] = {uvw.x, uvw.y, uvw.z};
    float t[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const float angle = AvatarUnproject(muscles[axis], AvatarLimitComponent(limit.m_Min, axis),
                                            AvatarLimitComponent(limit.m_Max, axis));
        t[axis] = AvatarHalfTangent(angle, AvatarLimitComponent(axes->m_Sgn, axis));
    }
    // This is the product of the swing (0, t1, t2, 1) and the roll (t0, 0, 0, 1), written out in
    // half tangents. With no roll it is just the swing; the normalisation at the end makes it a
    // unit quaternion.
    return AvatarQuatTo(AvatarNormalize(AvatarQuat(t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0f)));
}

// Takes the roll about the x axis out of a bone's rotation. The rotation is brought into the space
// of the bone's axes, reduced there to its y and z part according to m_Type, and carried back
// under the parent.
Quaternionf Avatar::GetZYPostQ(int bone, const Quaternionf& parentQ, const Quaternionf& q) const
{
    const math::Axes* axes = GetAxes(bone);
    if (axes == nullptr)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const AvatarQuat parent = AvatarQuatFrom(parentQ);
    const AvatarQuat r = AvatarNormalize(math::quatMul(math::quatConj(parent), AvatarQuatFrom(q)));
    // From parent space into axes space, where x is the roll and y and z are the swing; the
    // product of m_PreQ, qa and the conjugate of m_PostQ below is the way back.
    const AvatarQuat m =
        AvatarNormalize(math::quatMul(math::quatMul(math::quatConj(axes->m_PreQ), r), axes->m_PostQ));
    const math::Limit& limit = axes->m_Limit;

    AvatarQuat qa(0.0f, 0.0f, 0.0f, 1.0f);
    if (axes->m_Type != 3)
    {
        const float w = m.w == 0.0f ? 0.000001f : m.w;
        const float a = m.x / w, b = m.y / w, c = m.z / w;
        float ty = b, tz = c;
        if (axes->m_Type == 1)
        {
            // Solves for the swing when the roll stands on the right, the form that GetZYRoll
            // builds. A roll of 1 with swing (0, 1) gives b = 1 and c = 1, and this returns (1 -
            // 1) / 2 = 0 and (1 + 1) / 2 = 1. Type 2 has the roll on the left, which flips the
            // signs of the a terms.
            ty = (b - a * c) / (1.0f + a * a);
            tz = (c + a * b) / (1.0f + a * a);
        }
        else if (axes->m_Type == 2)
        {
            ty = (b + a * c) / (1.0f + a * a);
            tz = (c - a * b) / (1.0f + a * a);
        }
        float angleY = 2.0f * std::atan(AvatarApplySign(ty, axes->m_Sgn.y));
        float angleZ = 2.0f * std::atan(AvatarApplySign(tz, axes->m_Sgn.z));
        // The round trip gives the angle back unchanged unless its side has a limit of 0, which
        // locks it to 0. It does not clamp to the limits.
        angleY = AvatarUnproject(AvatarProject(angleY, limit.m_Min.y, limit.m_Max.y), limit.m_Min.y, limit.m_Max.y);
        angleZ = AvatarUnproject(AvatarProject(angleZ, limit.m_Min.z, limit.m_Max.z), limit.m_Min.z, limit.m_Max.z);
        qa = AvatarQuat(0.0f, AvatarHalfTangent(angleY, axes->m_Sgn.y), AvatarHalfTangent(angleZ, axes->m_Sgn.z), 1.0f);
    }
    else
    {
        const float x = m.x, y = m.y, z = m.z, w = m.w;
        const float s = 2.0f * (x * z - y * w);
        float ay, az;
        // s is minus the sine of the y angle. Close to a quarter turn y and z can no longer be
        // told apart, so z is set to 0, and s is clamped because rounding can push it past 1,
        // where asin has no result.
        if (s * s < 0.99999595f)
        {
            ay = -std::asin(s);
            az = std::atan2(2.0f * (x * y + z * w), w * w + x * x - y * y - z * z);
        }
        else
        {
            ay = -std::asin(s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s));
            az = 0.0f;
        }
        const float uy = AvatarProject(ay, limit.m_Min.y, limit.m_Max.y);
        const float uz = AvatarProject(az, limit.m_Min.z, limit.m_Max.z);
        const AvatarQuat rotY(0.0f, std::sin(uy * 0.5f), 0.0f, std::cos(uy * 0.5f));
        const AvatarQuat rotZ(0.0f, 0.0f, std::sin(uz * 0.5f), std::cos(uz * 0.5f));
        qa = math::quatMul(rotZ, rotY);
    }
    const AvatarQuat inner =
        AvatarNormalize(math::quatMul(math::quatMul(axes->m_PreQ, qa), math::quatConj(axes->m_PostQ)));
    // m_PostQ cancels the conjugate in inner, so the result amounts to parent * m_PreQ * qa.
    return AvatarQuatTo(AvatarNormalize(math::quatMul(math::quatMul(parent, inner), axes->m_PostQ)));
}

void Avatar::CheckConsistency()
{
    ++m_ChangeCount;
    Super::CheckConsistency();
    if (m_Avatar == nullptr || m_Avatar->m_Human.IsNull() || m_Avatar->m_Human->m_Skeleton.IsNull())
        return;
    const kinetra::skeleton::Skeleton* humanSkeleton = m_Avatar->m_Human->m_Skeleton.Get();
    const uint32_t count = humanSkeleton->m_Count;
    // An index array of the right length is taken as present. Without an avatar skeleton there is
    // nothing to map the human nodes onto.
    if (count == 0 || m_Avatar->m_HumanSkeletonIndexCount == count || m_Avatar->m_AvatarSkeleton.IsNull())
        return;
    // Taken from the constant's own allocator, so the array lives exactly as long as the constant
    // that points to it and needs no release of its own.
    int32_t* indices = static_cast<int32_t*>(m_Allocator.Allocate((uint64_t)count * 4u, 4));
    if (indices == nullptr)
        return;
    std::memset(indices, 0, (size_t)count * 4u);
    kinetra::skeleton::SkeletonBuildIndexArray(indices, humanSkeleton, m_Avatar->m_AvatarSkeleton.Get());
    m_Avatar->m_HumanSkeletonIndexArray = indices;
    m_Avatar->m_HumanSkeletonIndexCount = count;
}

void Avatar::DropDamagedConstant()
{
    ++m_ChangeCount;
    char message[512];
    // A name too long for the buffer is cut off by snprintf, not written past its end.
    std::snprintf(message, sizeof(message), "The Avatar '%s' holds a damaged avatar constant; it is not used.",
                  GetName());
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    // The object itself lives on without a constant, so IsHuman and HasRootMotion answer false
    // from here on.
    ReleaseConstant();
}

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // The reference pass visits the name object's references only: the constant holds none.
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    else
    {
        void* userData = transfer.GetUserData();
        // The blob transfer gets at this avatar's allocator through the user data. The former
        // value is put back below, so that later transfers do not allocate from this avatar.
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_Allocator));
        if constexpr (TransferFunction::IsReading())
        {
            // A read replaces what the avatar held.
            ReleaseConstant();
        }
        else if (m_Avatar == nullptr)
        {
            // An avatar without a constant writes an empty one, which it keeps.
            if (m_AvatarSize != 0)
                m_Allocator.Reserve(m_AvatarSize <= kinetra::kMaxReservedBlobSize ? m_AvatarSize : kAvatarBlockSize);
            m_Avatar = m_Allocator.Construct<kinetra::animation::AvatarConstant>();
        }
        kinetra::TransferBlobSerialize(m_Avatar, "m_Avatar", m_AvatarSize, "m_AvatarSize", transfer);
        transfer.Transfer(m_TOS, "m_TOS");
        transfer.SetUserData(userData);
        if constexpr (TransferFunction::IsReading())
        {
            // Evaluation trusts the constant's indices: one it could not trust goes.
            if (m_Avatar != nullptr && !kinetra::animation::ValidateAvatarConstant(m_Avatar))
                DropDamagedConstant();
        }
    }
}

IMPLEMENT_OBJECT_CLASS(Avatar, Avatar)
IMPLEMENT_OBJECT_SERIALIZE(Avatar)
