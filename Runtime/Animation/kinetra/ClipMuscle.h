#pragma once

// The compiled muscle clip of an animation clip: the human pose change over
// the clip, start transforms, times, loop settings, the compiled curves and
// their value-array bindings. Stored field by field inside its owner's chained
// allocator ("m_MuscleClipSize" reserves one block for it and what it points at).

#include <cstdint>

#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/KinetraMath.h"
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

/// The clip muscle index of the curve name whose CRC-32 is id: 0-6 motion,
/// 7-13 root, then goals, muscles and translation degrees of freedom; -1 for
/// no curve name.
int FindMuscleIndex(uint32_t id);
/// The name of clip muscle index (0 to 154), or null.
const char* GetMuscleCurveName(int index);
} // namespace animation
} // namespace kinetra
