#pragma once

// The settings of a clip as a caller holds them: play range, loop and
// blending flags, offsets and the additive reference. The player keeps no
// settings of its own; they live in the clip's compiled muscle constant.

#include "Runtime/Objects/PPtr.h"

class AnimationClip;

struct AnimationClipSettings
{
    PPtr<AnimationClip> m_AdditivePoseClip;
    float m_AdditivePoseTime;
    float m_StartTime;
    float m_StopTime;
    float m_OrientationOffsetY;
    float m_Level;
    float m_CycleOffset;
    bool m_HasAdditivePose;
    bool m_LoopTime;
    bool m_LoopBlend;
    bool m_LoopBlendOrientation;
    bool m_LoopBlendPositionY;
    bool m_LoopBlendPositionXZ;
    bool m_KeepOriginalOrientation;
    bool m_KeepOriginalPositionY;
    bool m_KeepOriginalPositionXZ;
    bool m_HeightFromFeet;
    bool m_Mirror;

    /// Everything zero or false.
    AnimationClipSettings()
        : m_AdditivePoseTime(0.0f), m_StartTime(0.0f), m_StopTime(0.0f), m_OrientationOffsetY(0.0f), m_Level(0.0f),
          m_CycleOffset(0.0f), m_HasAdditivePose(false), m_LoopTime(false), m_LoopBlend(false),
          m_LoopBlendOrientation(false), m_LoopBlendPositionY(false), m_LoopBlendPositionXZ(false),
          m_KeepOriginalOrientation(false), m_KeepOriginalPositionY(false), m_KeepOriginalPositionXZ(false),
          m_HeightFromFeet(false), m_Mirror(false)
    {
    }
};
