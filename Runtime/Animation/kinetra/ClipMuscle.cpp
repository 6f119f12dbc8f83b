#include "Runtime/Animation/kinetra/ClipMuscle.h"

#include <algorithm>
#include <mutex>

#include "Runtime/Animation/kinetra/Crc32.h"

namespace kinetra
{
namespace animation
{
namespace
{
const char* const kMuscleCurveNames[155] = {
    "MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
    "RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w", "LeftFootT.x",
    "LeftFootT.y", "LeftFootT.z", "LeftFootQ.x", "LeftFootQ.y", "LeftFootQ.z", "LeftFootQ.w",
    "RightFootT.x", "RightFootT.y", "RightFootT.z", "RightFootQ.x", "RightFootQ.y", "RightFootQ.z",
    "RightFootQ.w", "LeftHandT.x", "LeftHandT.y", "LeftHandT.z", "LeftHandQ.x", "LeftHandQ.y",
    "LeftHandQ.z", "LeftHandQ.w", "RightHandT.x", "RightHandT.y", "RightHandT.z", "RightHandQ.x",
    "RightHandQ.y", "RightHandQ.z", "RightHandQ.w", "Spine Front-Back", "Spine Left-Right",
    "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right", "Chest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out",
    "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close", "Jaw Left-Right",
    "Left Upper Leg Front-Back", "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back",
    "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out",
    "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up",
    "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
    "LeftHand.Thumb.1 Stretched", "LeftHand.Thumb.Spread", "LeftHand.Thumb.2 Stretched",
    "LeftHand.Thumb.3 Stretched", "LeftHand.Index.1 Stretched", "LeftHand.Index.Spread",
    "LeftHand.Index.2 Stretched", "LeftHand.Index.3 Stretched", "LeftHand.Middle.1 Stretched",
    "LeftHand.Middle.Spread", "LeftHand.Middle.2 Stretched", "LeftHand.Middle.3 Stretched",
    "LeftHand.Ring.1 Stretched", "LeftHand.Ring.Spread", "LeftHand.Ring.2 Stretched",
    "LeftHand.Ring.3 Stretched", "LeftHand.Little.1 Stretched", "LeftHand.Little.Spread",
    "LeftHand.Little.2 Stretched", "LeftHand.Little.3 Stretched", "RightHand.Thumb.1 Stretched",
    "RightHand.Thumb.Spread", "RightHand.Thumb.2 Stretched", "RightHand.Thumb.3 Stretched",
    "RightHand.Index.1 Stretched", "RightHand.Index.Spread", "RightHand.Index.2 Stretched",
    "RightHand.Index.3 Stretched", "RightHand.Middle.1 Stretched", "RightHand.Middle.Spread",
    "RightHand.Middle.2 Stretched", "RightHand.Middle.3 Stretched", "RightHand.Ring.1 Stretched",
    "RightHand.Ring.Spread", "RightHand.Ring.2 Stretched", "RightHand.Ring.3 Stretched",
    "RightHand.Little.1 Stretched", "RightHand.Little.Spread", "RightHand.Little.2 Stretched",
    "RightHand.Little.3 Stretched", "SpineTDOF.x", "SpineTDOF.y", "SpineTDOF.z", "ChestTDOF.x",
    "ChestTDOF.y", "ChestTDOF.z", "NeckTDOF.x", "NeckTDOF.y", "NeckTDOF.z", "LeftUpperLegTDOF.x",
    "LeftUpperLegTDOF.y", "LeftUpperLegTDOF.z", "RightUpperLegTDOF.x", "RightUpperLegTDOF.y",
    "RightUpperLegTDOF.z", "LeftShoulderTDOF.x", "LeftShoulderTDOF.y", "LeftShoulderTDOF.z",
    "RightShoulderTDOF.x", "RightShoulderTDOF.y", "RightShoulderTDOF.z",
};

struct MuscleIndexId
{
    uint32_t index;
    uint32_t id;
};

/// The 155 (index, CRC-32 of the name) records sorted by id, built once.
const MuscleIndexId* MuscleIndexIdArray()
{
    static MuscleIndexId s_Array[155];
    static std::once_flag s_Once;
    std::call_once(s_Once, []() {
        for (uint32_t i = 0; i < 155; ++i)
            s_Array[i] = MuscleIndexId{i, processCRC32(kMuscleCurveNames[i])};
        std::sort(s_Array, s_Array + 155, [](const MuscleIndexId& a, const MuscleIndexId& b) { return a.id < b.id; });
    });
    return s_Array;
}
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
    std::fill(m_IndexArray, m_IndexArray + s_ClipMuscleCurveCount, -1);
}

int FindMuscleIndex(uint32_t id)
{
    const MuscleIndexId* array = MuscleIndexIdArray();
    for (int i = 0; i < 155; ++i)
    {
        if (array[i].id == id)
            return (int)array[i].index;
    }
    return -1;
}

const char* GetMuscleCurveName(int index)
{
    return index >= 0 && index < 155 ? kMuscleCurveNames[index] : nullptr;
}
} // namespace animation
} // namespace kinetra
