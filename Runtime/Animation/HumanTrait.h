#pragma once

// The fixed vocabulary of the humanoid rig: 54 bones (24 body bones, then 15
// per hand) and 92 muscles (52 body muscles, then 20 per hand), their names,
// parents and default ranges, over the Kinetra runtime's tables; and the three
// questions about a particular avatar (a bone's skeleton node, whether and
// which body collider it has).

#include <cstdint>
#include <vector>

#include "Runtime/Core/Strings/OrvelString.h"

class Avatar;

class HumanTrait
{
public:
    enum { kBoneCount = 54, kMuscleCount = 92, kBodyBoneCount = 24, kBodyMuscleCount = 52 };

    /// Builds both name lists (muscles first).
    static void InitializeClass();
    /// Frees both name lists.
    static void CleanupClass();

    /// Copies of the lists; empty outside the class's life.
    static std::vector<OrvelStr> GetMuscleName();
    static std::vector<OrvelStr> GetBoneName();
    /// "Left " or "Right ", then the finger and phalange of a finger bone 0-14 (the bare prefix otherwise).
    static OrvelStr GetFingerName(int index, bool left);
    /// "Left " or "Right ", then the finger and muscle name of a finger muscle 0-19 (the bare prefix otherwise).
    static OrvelStr GetFingerMuscleName(int index, bool left);

    /// -1 outside 0-91.
    static int BoneFromMuscle(int muscle);
    /// -1 for a bone outside 0-53, an axis outside 0-2 or an axis without muscle.
    static int MuscleFromBone(int bone, int axis);
    static bool RequiredBone(int bone);
    static int RequiredBoneCount();
    /// -1 for bone 0 and outside 0-53.
    static int GetParent(int bone);
    /// The default limits in degrees; 0 outside 0-91.
    static float GetMuscleDefaultMin(int muscle);
    static float GetMuscleDefaultMax(int muscle);

    /// The human skeleton node of a bone; -1 when the avatar is not human, lacks
    /// the bone's hand or the bone is outside 0-53.
    static int GetBoneId(const Avatar& avatar, int bone);
    static bool HasCollider(Avatar& avatar, int bone);
    static int GetColliderId(Avatar& avatar, int bone);

    /// The three bone groups with one interface each, for code run over each group.
    struct Body
    {
        static int GetBoneCount() { return kBodyBoneCount; }
        static OrvelStr GetBoneName(int bone);
        static int GetMuscleCount() { return kBodyMuscleCount; }
        static OrvelStr GetMuscleName(int muscle);
    };
    struct LeftFinger
    {
        static int GetBoneCount() { return 15; }
        static OrvelStr GetBoneName(int bone) { return GetFingerName(bone, true); }
        static int GetMuscleCount() { return 20; }
        static OrvelStr GetMuscleName(int muscle) { return GetFingerMuscleName(muscle, true); }
        static bool IsLeftHand() { return true; }
    };
    struct RightFinger
    {
        static int GetBoneCount() { return 15; }
        static OrvelStr GetBoneName(int bone) { return GetFingerName(bone, false); }
        static int GetMuscleCount() { return 20; }
        static OrvelStr GetMuscleName(int muscle) { return GetFingerMuscleName(muscle, false); }
        static bool IsLeftHand() { return false; }
    };

    static std::vector<OrvelStr>* m_BoneName;
    static std::vector<OrvelStr>* m_MuscleName;

private:
    static void InitializeMuscleName();
    static void InitializeBoneName();
};
