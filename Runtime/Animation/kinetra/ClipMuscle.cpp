/*
 * Ties each of the 155 clip muscle curve indices to a name, a value in a pose and a mask bit, and
 * creates and frees the muscle constant and its input. InitializeMuscleClipTables must run before
 * names or identifiers are looked up, since it fills the two global tables that those lookups
 * read. The name table, GetMuscleCurveValue and GetMuscleCurveInMask all follow the same index
 * ranges, so a change to the numbering has to be made in each of them. The constant points to a
 * clip that it does not own.
 */
#include "Runtime/Animation/kinetra/ClipMuscle.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "Runtime/Animation/kinetra/BlobSerialize.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/Hand.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace kinetra
{
namespace animation
{
namespace
{
/// Bounded copy and append into one 128-byte name slot (byte 127 stays 0).
void SlotCopy(char* slot, const char* text)
{
    // strncpy writes no terminator when the text fills the limit, hence the explicit zero below. A
    // text of 200 characters is cut to 127.
    std::strncpy(slot, text, kClipMuscleNameSize - 1);
    slot[kClipMuscleNameSize - 1] = 0;
}

void SlotAppend(char* slot, const char* text)
{
    const size_t used = std::strlen(slot);
    // The limit of strncat counts only the characters to append, not the terminator it adds, so
    // the used length is subtracted: after 120 characters at most 7 more fit.
    std::strncat(slot, text, kClipMuscleNameSize - 1 - used);
    slot[kClipMuscleNameSize - 1] = 0;
}

// The position is the curve index, and each group of seven lists translation before rotation, the
// order GetXformCurveValue reads.
const char* const kTransformCurveLiterals[14] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                                 "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                                 "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
const char* const kAxisSuffix[4] = {".x", ".y", ".z", ".w"};
} // namespace

ClipMuscleConstant::ClipMuscleConstant()
    : m_StartX(),
      m_AverageSpeed(0, 0, 0, 0),
      m_StartTime(0),
      m_StopTime(1.0f),
      m_OrientationOffsetY(0),
      m_Level(0),
      m_CycleOffset(0),
      m_AverageAngularSpeed(0),
      m_ValueArrayDeltaCount(0),
      m_ValueArrayReferencePoseCount(0),
      m_Mirror(false),
      m_LoopTime(false),
      m_LoopBlend(false),
      m_LoopBlendOrientation(false),
      m_LoopBlendPositionY(false),
      m_LoopBlendPositionXZ(false),
      m_KeepOriginalOrientation(false),
      m_KeepOriginalPositionY(true),
      m_KeepOriginalPositionXZ(false),
      m_HeightFromFeet(false)
{
    // The entries start at -1 because 0 is itself a valid index.
    std::fill(m_IndexArray, m_IndexArray + s_ClipMuscleCurveCount, -1);
}

char s_ClipMuscleNameArray[s_ClipMuscleCurveCount][kClipMuscleNameSize];
MuscleIndexId s_ClipMuscleIndexIDArray[s_ClipMuscleCurveCount];

bool MuscleIndexIdSortFunction(const MuscleIndexId& a, const MuscleIndexId& b)
{
    return a.id < b.id;
}

void InitializeMuscleClipTables()
{
    // Names 0-13: the motion and root curves.
    for (int i = 0; i < 14; ++i)
        SlotCopy(s_ClipMuscleNameArray[i], kTransformCurveLiterals[i]);
    // Names 14-41, the goals: bone name + "T" + .x .y .z, bone name + "Q" + .x .y .z .w
    for (int g = 0; g < human::kLastGoal; ++g)
    {
        const char* bone = human::BoneName((uint32_t)human::s_HumanGoalInfo[g].m_GoalBone);
        for (int c = 0; c < 7; ++c)
        {
            // Goal 1, component 5 goes to slot 14 + 7 + 5 = 26 and ends in Q.z, as c - 3 is 2.
            // SlotCopy comes first because it resets the slot, so a second initialisation does not
            // lengthen the names.
            char* slot = s_ClipMuscleNameArray[14 + 7 * g + c];
            SlotCopy(slot, bone);
            SlotAppend(slot, c < 3 ? "T" : "Q");
            SlotAppend(slot, kAxisSuffix[c < 3 ? c : c - 3]);
        }
    }
    // Names 42-93: the body muscles.
    for (int i = 0; i < human::kLastDoF; ++i)
        SlotCopy(s_ClipMuscleNameArray[42 + i], human::MuscleName((uint32_t)i));
    // Names 94-133: the fingers of the left hand, then of the right.
    for (int f = 0; f < hand::kLastFinger; ++f)
    {
        for (int d = 0; d < hand::kLastFingerDoF; ++d)
        {
            for (int side = 0; side < 2; ++side)
            {
                // Each finger takes four slots: finger 2, degree 1 is slot 103 on the left and 123
                // on the right.
                char* slot = s_ClipMuscleNameArray[(side == 0 ? 94 : 114) + 4 * f + d];
                SlotCopy(slot, side == 0 ? "LeftHand." : "RightHand.");
                SlotAppend(slot, hand::FingerName((uint32_t)f));
                SlotAppend(slot, ".");
                SlotAppend(slot, hand::FingerDoFName((uint32_t)d));
            }
        }
    }
    // Names 134-154: the translation degrees of freedom, x y z each.
    for (int k = 0; k < human::kLastTDoF; ++k)
    {
        for (int c = 0; c < 3; ++c)
        {
            // The last name has k = 6 and c = 2, which gives 134 + 18 + 2 = 154, the end of the
            // table.
            char* slot = s_ClipMuscleNameArray[134 + 3 * k + c];
            SlotCopy(slot, human::BoneName((uint32_t)human::BoneFromTDoF(k)));
            SlotAppend(slot, "TDOF");
            SlotAppend(slot, kAxisSuffix[c]);
        }
    }
    // The identifiers (the CRC32 of each name), sorted for lookup.
    for (uint32_t i = 0; i < (uint32_t)s_ClipMuscleCurveCount; ++i)
        s_ClipMuscleIndexIDArray[i] = MuscleIndexId{i, processCRC32(s_ClipMuscleNameArray[i])};
    // Sorting moves entries away from their curve's position, so each one carries its index and
    // the array can no longer be addressed by curve.
    std::sort(s_ClipMuscleIndexIDArray, s_ClipMuscleIndexIDArray + s_ClipMuscleCurveCount, MuscleIndexIdSortFunction);
}

int FindMuscleIndex(uint32_t id)
{
    // This is a linear scan, so it does not depend on the sort order. The result is the index
    // stored in the entry, not its position i.
    for (int i = 0; i < s_ClipMuscleCurveCount; ++i)
    {
        if (s_ClipMuscleIndexIDArray[i].id == id)
            return (int)s_ClipMuscleIndexIDArray[i].index;
    }
    return -1;
}

const char* GetMuscleCurveName(int index)
{
    // The assert disappears when NDEBUG is defined, so callers must pass a valid index. The
    // returned pointer refers to the global table and must not be freed.
    assert(index >= 0 && index < s_ClipMuscleCurveCount && "clip muscle index out of range");
    return s_ClipMuscleNameArray[index];
}

int GetMuscleCurveTQIndex(int index)
{
    // This works because every transform group starts at a multiple of 7: index 26 gives 5, the
    // rotation's z. The index must not be negative, since the remainder would be negative too.
    return index <= 41 ? index % 7 : -1;
}

float GetVectorCurveValue(const math::_float4& v, int component)
{
    return component >= 0 && component < 3 ? v[component] : 0.0f;
}

float GetXformCurveValue(const math::trsX& x, int component)
{
    if (component >= 0 && component < 3)
        return x.t[component];
    // Rotation follows the three translation components, so component 5 reads q[2].
    if (component >= 3 && component < 7)
        return x.q[component - 3];
    return 0.0f;
}

float GetMuscleCurveValue(const human::HumanPose& pose, const math::trsX& motionX, int index)
{
    // After this check the tests run upwards, so each needs only the upper border of its range.
    if (index < 0 || index > 154)
        return 0.0f;
    if (index < 7)
        return GetXformCurveValue(motionX, index);
    if (index < 14)
        return GetXformCurveValue(pose.m_RootX, index - 7);
    // Index 30 lies 16 past the first goal curve: 16 / 7 selects goal 2 and 16 % 7 its component
    // 2, translation z.
    if (index < 42)
        return GetXformCurveValue(pose.m_GoalArray[(index - 14) / 7].m_X, (index - 14) % 7);
    if (index < 94)
        return pose.m_DoFArray[index - 42];
    if (index < 114)
        return pose.m_LeftHandPose.m_DoFArray[index - 94];
    if (index < 134)
        return pose.m_RightHandPose.m_DoFArray[index - 114];
    // Index 141 lies 7 past the start, which selects vector 2 and component 1, its y.
    return GetVectorCurveValue(pose.m_TDoFArray[(index - 134) / 3], (index - 134) % 3);
}

bool GetMuscleCurveInMask(const human::HumanPoseMask& mask, int index)
{
    if (index < 0 || index > 154)
        return false;
    if (index < 7)
        return true;
    if (index < 14)
        return mask.test(human::kMaskRootIndex);
    // The seven curves of a goal share one bit: 14-20 test the first goal bit and 21-27 the next.
    if (index < 42)
        return mask.test((uint32_t)(human::kMaskGoalStartIndex + (index - 14) / 7));
    // Body muscles have a bit each: index 42 tests bit 1 and index 93 bit 52.
    if (index < 94)
        return mask.test((uint32_t)(index - 41));
    // One bit covers all twenty finger curves of a hand, so single fingers cannot be masked.
    if (index < 114)
        return mask.test(human::kMaskLeftHand);
    if (index < 134)
        return mask.test(human::kMaskRightHand);
    return mask.test((uint32_t)(human::kMaskTDoFStartIndex + (index - 134) / 3));
}

ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, memory::Allocator& alloc)
{
    ClipMuscleConstant* constant = alloc.Construct<ClipMuscleConstant>();
    constant->m_Clip = clip;
    // A null clip counts as having no curves. The count is taken once, so curves added to the clip
    // later get no delta.
    const uint32_t count = clip != nullptr ? GetClipCurveCount(clip) : 0u;
    constant->m_ValueArrayDeltaCount = count;
    constant->m_ValueArrayDelta = alloc.AllocateArray<ValueDelta>(count, 4);
    return constant;
}

void DestroyClipMuscleConstant(ClipMuscleConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    // Both arrays are released before the constant because their pointers are stored inside it.
    // The clip is not released, so its owner must do that separately.
    if (!constant->m_ValueArrayReferencePose.IsNull())
        alloc.Deallocate(constant->m_ValueArrayReferencePose.Get());
    if (!constant->m_ValueArrayDelta.IsNull())
        alloc.Deallocate(constant->m_ValueArrayDelta.Get());
    alloc.Deallocate(constant);
}

ClipMuscleInput* CreateClipMuscleInput(const ClipMuscleConstant*, memory::Allocator& alloc)
{
    // The constant is not read; the input starts from its defaults, such as speed 1 and target
    // time 1.
    return alloc.Construct<ClipMuscleInput>();
}

void DestroyClipMuscleInput(ClipMuscleInput* input, memory::Allocator& alloc)
{
    if (input != nullptr)
        alloc.Deallocate(input);
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    // A constant without a clip is allowed and has 0 curves; otherwise the overload for Clip does
    // the counting.
    return constant.m_Clip.IsNull() ? 0u : GetClipCurveCount(constant.m_Clip.Get());
}
} // namespace animation
} // namespace kinetra

// How an animation clip stores its constant ("m_MuscleClipSize", "m_MuscleClip"),
// for the type-tree reader and the streamed kinds.
#define ORVEL_INSTANTIATE_MUSCLE_CLIP_BLOB(kind)                                                                  \
    template void kinetra::TransferBlobSerialize<kinetra::animation::ClipMuscleConstant, kind>(                  \
        kinetra::animation::ClipMuscleConstant*&, const char*, uint32_t&, const char*, kind&);
// Each line emits the blob transfer of ClipMuscleConstant for one transfer kind; a further kind
// needs its own line before the macro is undefined.
ORVEL_INSTANTIATE_MUSCLE_CLIP_BLOB(SafeBinaryRead)
ORVEL_INSTANTIATE_MUSCLE_CLIP_BLOB(StreamedBinaryRead<false>)
ORVEL_INSTANTIATE_MUSCLE_CLIP_BLOB(StreamedBinaryRead<true>)
ORVEL_INSTANTIATE_MUSCLE_CLIP_BLOB(StreamedBinaryWrite<false>)
#undef ORVEL_INSTANTIATE_MUSCLE_CLIP_BLOB
