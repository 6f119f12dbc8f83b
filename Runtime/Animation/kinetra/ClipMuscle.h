#pragma once

// The compiled muscle clip of an animation clip. Least form: the fields the
// clip asset reads (times, loop flags, averages, the compiled clip); the
// human pose and the stored form complete it with humanoid clip evaluation.

#include <cstdint>

#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/KinetraMath.h"
#include "Runtime/Animation/kinetra/OffsetPtr.h"

namespace kinetra
{
namespace animation
{
struct ValueDelta
{
    float m_Start;
    float m_Stop;
};

struct ClipMuscleConstant
{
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
    int32_t m_IndexArray[155];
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
};

/// The clip muscle index of the curve name whose CRC-32 is id: 0-6 motion,
/// 7-13 root, then goals, muscles and translation degrees of freedom; -1 for
/// no curve name.
int FindMuscleIndex(uint32_t id);
/// The name of clip muscle index (0 to 154), or null.
const char* GetMuscleCurveName(int index);
} // namespace animation
} // namespace kinetra
