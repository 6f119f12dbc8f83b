#pragma once

// How a caller describes a humanoid model to the avatar builder: which
// transform plays which human bone (with optional muscle limits), the default
// pose of the model's bones, the twist, stretch and feet-spacing settings, the
// root motion bone and the translation degrees of freedom; and the script
// forms of these records with their conversions both ways.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Objects/PPtr.h"

class DizoDadurized;

/// Muscle limits of one human bone, in degrees per muscle axis. m_Modified:
/// the limits replace the built-in ones.
struct SkeletonBoneLimit
{
    Vector3f m_Min;
    Vector3f m_Max;
    Vector3f m_Center;
    float m_AxisLength;
    bool m_Modified;

    SkeletonBoneLimit()
        : m_Min(0, 0, 0), m_Max(0, 0, 0), m_Center(0, 0, 0), m_AxisLength(0.0f), m_Modified(false) {}
};

struct HumanBone
{
    /// The model's transform.
    OrvelStr m_BoneName;
    /// The human bone it plays ("Hips", "LeftHand", …).
    OrvelStr m_HumanName;
    SkeletonBoneLimit m_Limit;

    HumanBone() {}
    explicit HumanBone(const OrvelStr& humanName) : m_HumanName(humanName) {}
};

/// The reference transform of one model bone, local to its parent.
struct SkeletonBone
{
    OrvelStr m_Name;
    Vector3f m_Position;
    Quaternionf m_Rotation;
    Vector3f m_Scale;
    bool m_TransformModified;

    SkeletonBone() : m_Position(0, 0, 0), m_Rotation(0, 0, 0, 1), m_Scale(1, 1, 1), m_TransformModified(false) {}
};

struct HumanDescription
{
    std::vector<HumanBone> m_HumanBones;
    std::vector<SkeletonBone> m_SkeletonBones;
    float m_ArmTwist;
    float m_ForeArmTwist;
    float m_UpperLegTwist;
    float m_LegTwist;
    float m_ArmStretch;
    float m_LegStretch;
    float m_FeetSpacing;
    /// Empty when there is none.
    OrvelStr m_RootMotionBoneName;
    bool m_HasTDoF;

    /// Empty lists and names, every setting zero or false.
    HumanDescription()
        : m_ArmTwist(0.0f), m_ForeArmTwist(0.0f), m_UpperLegTwist(0.0f), m_LegTwist(0.0f), m_ArmStretch(0.0f),
          m_LegStretch(0.0f), m_FeetSpacing(0.0f), m_HasTDoF(false)
    {
    }
};

// The script forms: managed value structures (strings and arrays are object references).

struct MonoHumanLimit
{
    Vector3f min;
    Vector3f max;
    Vector3f center;
    float axisLength;
    /// 1: the built-in limits; anything else: these.
    int32_t useDefaultValues;
};

struct MonoHumanBone
{
    MonoString* boneName;
    MonoString* humanName;
    MonoHumanLimit limit;
};

struct MonoSkeletonBone
{
    MonoString* name;
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
    int32_t transformModified;
};

/// Carries no root motion bone name.
struct MonoHumanDescription
{
    MonoArray* human;
    MonoArray* skeleton;
    float armTwist;
    float foreArmTwist;
    float upperLegTwist;
    float legTwist;
    float armStretch;
    float legStretch;
    float feetSpacing;
    bool hasTranslationDoF;
};

static_assert(sizeof(MonoHumanLimit) == 44 && offsetof(MonoHumanLimit, useDefaultValues) == 40, "human limit layout");
static_assert(sizeof(MonoHumanBone) == 64 && offsetof(MonoHumanBone, limit) == 16, "human bone layout");
static_assert(sizeof(MonoSkeletonBone) == 56 && offsetof(MonoSkeletonBone, rotation) == 20 &&
                  offsetof(MonoSkeletonBone, scale) == 36 && offsetof(MonoSkeletonBone, transformModified) == 48,
              "skeleton bone layout");
static_assert(offsetof(MonoHumanDescription, armTwist) == 16 && offsetof(MonoHumanDescription, feetSpacing) == 40 &&
                  offsetof(MonoHumanDescription, hasTranslationDoF) == 44,
              "human description layout");

void HumanLimitToMono(const SkeletonBoneLimit& limit, MonoHumanLimit& mono);
void HumanLimitFromMono(const MonoHumanLimit& mono, SkeletonBoneLimit& limit);
/// The string fields are stored with the garbage collector's write barrier.
void HumanBoneToMono(const HumanBone& bone, MonoHumanBone& mono);
void HumanBoneFromMono(const MonoHumanBone& mono, HumanBone& bone);
void SkeletonBoneToMono(const SkeletonBone& bone, MonoSkeletonBone& mono);
void SkeletonBoneFromMono(const MonoSkeletonBone& mono, SkeletonBone& bone);
/// New script arrays of the bones; m_RootMotionBoneName is not carried over.
void HumanDescriptionToMono(const HumanDescription& description, MonoHumanDescription& mono);
/// m_RootMotionBoneName keeps what the destination held.
void HumanDescriptionFromMono(const MonoHumanDescription& mono, HumanDescription& description);

/// Empties result, then (unless array is null) makes one default element per
/// array element and converts element i into element i.
template<class T, class MonoT>
void ScriptingStructArrayToVector(MonoArray* array, std::vector<T>& result, void (*convert)(const MonoT&, T&));

/// True for a behaviour reference that is null, cannot be found or loaded, or
/// whose script is null or cannot be found or loaded.
struct HasInvalidBehaviourPredicate
{
    bool operator()(const PPtr<DizoDadurized>& behaviour) const;
};
