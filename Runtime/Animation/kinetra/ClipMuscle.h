#pragma once

// The compiled muscle clip of an animation clip: the human pose change over
// the clip, start transforms, times, loop settings, the compiled curves and
// their value-array bindings. Stored field by field inside its owner's chained
// allocator ("m_MuscleClipSize" reserves one block for it and what it points at).

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/KinetraMath.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"
#include "Runtime/Animation/kinetra/OffsetPtr.h"
#include "Runtime/Animation/kinetra/StaticArrayTransfer.h"

namespace kinetra
{
namespace animation
{
/// The number of clip muscle curves (motion, root, goals, muscles, offsets).
const int32_t s_ClipMuscleCurveCount = 155;

struct ValueDelta
{
    float m_Start;
    float m_Stop;

    ValueDelta() : m_Start(0), m_Stop(0) {}

    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

struct ClipMuscleConstant
{
    human::HumanPose m_DeltaPose;
    math::trsX m_StartX;
    math::trsX m_LeftFootStartX;
    math::trsX m_RightFootStartX;
    math::_float4 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime;
    float m_StopTime;
    float m_OrientationOffsetY;
    float m_Level;
    float m_CycleOffset;
    float m_AverageAngularSpeed;
    int32_t m_IndexArray[s_ClipMuscleCurveCount];
    uint32_t m_ValueArrayDeltaCount;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    uint32_t m_ValueArrayReferencePoseCount;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror;
    bool m_LoopTime;
    bool m_LoopBlend;
    bool m_LoopBlendOrientation;
    bool m_LoopBlendPositionY;
    bool m_LoopBlendPositionXZ;
    bool m_KeepOriginalOrientation;
    bool m_KeepOriginalPositionY;
    bool m_KeepOriginalPositionXZ;
    bool m_HeightFromFeet;

    ClipMuscleConstant();

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_DeltaPose, "m_DeltaPose");
        transfer.Transfer(m_StartX, "m_StartX");
        transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
        transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
        transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
        transfer.Transfer(m_Clip, "m_Clip");
        transfer.Transfer(m_StartTime, "m_StartTime");
        transfer.Transfer(m_StopTime, "m_StopTime");
        transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        TransferStaticArray(transfer, "m_IndexArray", m_IndexArray, (uint32_t)s_ClipMuscleCurveCount);
        TransferOffsetPtrArray(transfer, "m_ValueArrayDelta", m_ValueArrayDeltaCount, m_ValueArrayDelta);
        TransferOffsetPtrArray(transfer, "m_ValueArrayReferencePose", m_ValueArrayReferencePoseCount,
                               m_ValueArrayReferencePose);
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        // Constants stored before version 2 loop exactly when they loop-blend.
        if (transfer.IsVersionSmallerOrEqual(1))
            m_LoopTime = m_LoopBlend;
        transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
        transfer.Align();
    }
};

static_assert(sizeof(ValueDelta) == 8 && alignof(ValueDelta) == 4, "a value delta is two floats");
static_assert(sizeof(ClipMuscleConstant) == 1936 && alignof(ClipMuscleConstant) == 16, "clip muscle constant size");
static_assert(offsetof(ClipMuscleConstant, m_StartX) == 1072 && offsetof(ClipMuscleConstant, m_LeftFootStartX) == 1120 &&
                  offsetof(ClipMuscleConstant, m_RightFootStartX) == 1168 &&
                  offsetof(ClipMuscleConstant, m_AverageSpeed) == 1216 && offsetof(ClipMuscleConstant, m_Clip) == 1232 &&
                  offsetof(ClipMuscleConstant, m_StartTime) == 1240 && offsetof(ClipMuscleConstant, m_StopTime) == 1244 &&
                  offsetof(ClipMuscleConstant, m_OrientationOffsetY) == 1248 &&
                  offsetof(ClipMuscleConstant, m_Level) == 1252 && offsetof(ClipMuscleConstant, m_CycleOffset) == 1256 &&
                  offsetof(ClipMuscleConstant, m_AverageAngularSpeed) == 1260 &&
                  offsetof(ClipMuscleConstant, m_IndexArray) == 1264 &&
                  offsetof(ClipMuscleConstant, m_ValueArrayDeltaCount) == 1884 &&
                  offsetof(ClipMuscleConstant, m_ValueArrayDelta) == 1888 &&
                  offsetof(ClipMuscleConstant, m_ValueArrayReferencePoseCount) == 1896 &&
                  offsetof(ClipMuscleConstant, m_ValueArrayReferencePose) == 1904 &&
                  offsetof(ClipMuscleConstant, m_Mirror) == 1912 && offsetof(ClipMuscleConstant, m_HeightFromFeet) == 1921,
              "clip muscle constant layout");

/// The per-evaluation times and options of one clip.
struct ClipMuscleInput
{
    float m_Time;          // normalised, not wrapped
    float m_PreviousTime;  // normalised time of the previous evaluation
    int32_t m_TargetIndex; // 0 motion, 1 root, 2-5 goals 0-3
    float m_TargetTime;    // normalised; exactly 1 means the clip's stop
    float m_Speed;
    bool m_Mirror;
    float m_CycleOffset;

    ClipMuscleInput()
        : m_Time(0), m_PreviousTime(0), m_TargetIndex(0), m_TargetTime(1.0f), m_Speed(1.0f), m_Mirror(false),
          m_CycleOffset(0) {}
};
static_assert(sizeof(ClipMuscleInput) == 28 && alignof(ClipMuscleInput) == 4, "clip muscle input layout");

// The clip muscle curve table: 0-6 motion, 7-13 root, 14-41 the goals (7
// each), 42-93 body muscles, 94-133 fingers, 134-154 translation offsets.

const int32_t kClipMuscleNameSize = 128;

struct MuscleIndexId
{
    uint32_t index;
    uint32_t id;
};

/// One name per curve, each in its own zero-terminated 128-byte slot.
extern char s_ClipMuscleNameArray[s_ClipMuscleCurveCount][kClipMuscleNameSize];
/// (index, CRC-32 of the name) per curve, sorted by id after initialisation.
extern MuscleIndexId s_ClipMuscleIndexIDArray[s_ClipMuscleCurveCount];

bool MuscleIndexIdSortFunction(const MuscleIndexId& a, const MuscleIndexId& b);
/// Builds both tables (needs the CRC-32 table); calling it again rebuilds them.
void InitializeMuscleClipTables();

/// The clip muscle index of the curve name whose CRC-32 is id; -1 for no curve name.
int FindMuscleIndex(uint32_t id);
/// The name of clip muscle index 0 to 154 (not range checked).
const char* GetMuscleCurveName(int index);
/// index mod 7 for the transform curves 0-41 (0-2 translation, 3-6 rotation); -1 above.
int GetMuscleCurveTQIndex(int index);
float GetVectorCurveValue(const math::_float4& v, int component);
float GetXformCurveValue(const math::trsX& x, int component);
/// The current value of curve index in a pose and motion transform; 0 above 154.
float GetMuscleCurveValue(const human::HumanPose& pose, const math::trsX& motionX, int index);
/// Whether curve index belongs to a part the mask selects (the motion curves always do).
bool GetMuscleCurveInMask(const human::HumanPoseMask& mask, int index);

/// A constant with every default and one zeroed value delta per curve of clip
/// (no storage for a clip without curves). The clip stays the caller's.
ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, memory::Allocator& alloc);
void DestroyClipMuscleConstant(ClipMuscleConstant* constant, memory::Allocator& alloc);
ClipMuscleInput* CreateClipMuscleInput(const ClipMuscleConstant* constant, memory::Allocator& alloc);
void DestroyClipMuscleInput(ClipMuscleInput* input, memory::Allocator& alloc);

// Clip time and root motion.

/// The clip time (seconds) of normalised time n, with looping, the cycle
/// offset and reversed playback; also the wrapped normalised time and the cycle.
float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop, float speed,
                      float& outNormalizedTime, float& outCycle, bool negativeTime);

math::trsX EvaluateMotion(const ClipMuscleConstant& constant, ClipMemory& memory, float time);
math::trsX EvaluateRoot(const ClipMuscleConstant& constant, ClipMemory& memory, float time);
math::trsX EvaluateGoal(const ClipMuscleConstant& constant, ClipMemory& memory, float time, int goalIndex);
math::trsX GetMotionStartX(const ClipMuscleConstant& constant);
math::trsX GetMotionStopX(const ClipMuscleConstant& constant);
math::trsX GetRootStartX(const ClipMuscleConstant& constant);
math::trsX GetRootStopX(const ClipMuscleConstant& constant);
bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);

/// The motion from previous to current across cycles crossed loop boundaries of the start..stop cycle.
math::trsX GetDeltaX(const math::trsX& current, const math::trsX& previous, const math::trsX& start,
                     const math::trsX& stop, int cycles);
/// x composed with itself count times (unit scale); the identity below 1.
math::trsX xformPow(const math::trsX& x, int count);

/// Root motion only: the transform at the current time and the motion since the previous one as rates.
void EvaluateClipRootMotionDeltaX(const ClipMuscleConstant& constant, const ClipMuscleInput& input,
                                  MotionOutput& output, ClipMemory& memory);
/// Samples the previous motion, root and feet; runs before EvaluateClipMuscle.
void EvaluateClipMusclePrevTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                                ClipMemory& memory);
uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);

void ComputeClipMuscleDeltaPose(const ClipMuscleConstant& constant, float startTime, float stopTime,
                                human::HumanPose& deltaPose, math::trsX& startX, math::trsX& leftFootStartX,
                                math::trsX& rightFootStartX, memory::Allocator& alloc);
void InitClipMuscleDeltaValues(ClipMuscleConstant& constant);
void InitClipMuscleDeltaPose(ClipMuscleConstant& constant);
/// Average root-motion velocity and yaw speed over count + 1 samples (zeros for count <= 0 or an empty range).
void InitClipMuscleAverageSpeed(ClipMuscleConstant& constant, int count);

// The pose of a frame.

/// The pose a humanoid clip's sampled values describe (look-at, goal weights
/// and hints and the hands' other fields are left alone).
void GetHumanPose(const ClipMuscleConstant& constant, const float* values, human::HumanPose& pose);
/// The same from each curve's start value.
void GetHumanPose(const ClipMuscleConstant& constant, const ValueDelta* values, human::HumanPose& pose);
/// One frame of a humanoid clip: its pose relative to the root motion, and
/// the root motion, target and feet speeds into output.
void EvaluateClipMuscle(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* values,
                        MotionOutput& output, human::HumanPose& pose, ClipMemory& memory);
} // namespace animation
} // namespace kinetra
