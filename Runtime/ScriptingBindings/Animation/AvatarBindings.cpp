/*
 * Exposes avatar queries, muscle settings and human-trait lookups to scripts as internal calls.
 * Calls that take an avatar wrapper pass it through Self first, so a null or destroyed avatar
 * raises before any native work starts. The remaining HumanTrait calls need no avatar and read
 * class-level data. Scalars are returned directly, quaternions and vectors are written through a
 * pointer from the caller, and name lists are copied into new managed string arrays.
 * ExportAvatarBindings hands the name and function tables to the runtime.
 */
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

namespace
{
/// The avatar behind a wrapper; a null or destroyed one raises System.NullReferenceException.
Avatar& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Avatar>(self).GetReference();
}

// Allocates one managed string per name and keeps the order, so index i in the script array
// matches index i in the native list. An empty list gives a zero-length array, not null. Each call
// builds a new array, so script changes to it never reach the native names.
MonoArray* AvatarNamesToScripting(const std::vector<OrvelStr>& names)
{
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), (uint32_t)names.size());
    // The store goes through mono_array_setref because the garbage collector must be told about
    // references written into a managed array.
    for (size_t i = 0; i < names.size(); ++i)
        mono_array_setref(array, i, scripting_string_new(names[i].c_str()));
    return array;
}

bool Avatar_Get_Custom_PropIsValid(MonoObject* self)
{
    return Self(self).IsValid();
}

bool Avatar_Get_Custom_PropIsHuman(MonoObject* self)
{
    Avatar& avatar = Self(self);
    // The validity test has to come first: the asset pointer is dereferenced below without a null
    // check of its own.
    if (!avatar.IsValid())
        return false;
    const kinetra::animation::AvatarConstant* constant = avatar.GetAsset();
    if (constant->m_Human.IsNull())
        return false;
    // A human block alone is not enough; its skeleton must exist and hold at least one node. With
    // m_Count 0 the result is false, with m_Count 1 it is true.
    return constant->m_Human->m_Skeleton.IsNull() ? false : constant->m_Human->m_Skeleton->m_Count != 0;
}

void Avatar_CUSTOM_SetMuscleMinMax(MonoObject* self, int muscle, float min, float max)
{
    Self(self).SetMuscleMinMax(muscle, min, max);
}

void Avatar_CUSTOM_SetParameter(MonoObject* self, int parameter, float value)
{
    Self(self).SetParameter(parameter, value);
}

float Avatar_CUSTOM_GetAxisLength(MonoObject* self, int bone)
{
    return Self(self).GetAxisLength(bone);
}

// The result goes out through value; if Self raises, the caller's quaternion is left unwritten.
void Avatar_CUSTOM_INTERNAL_CALL_GetPreRotation(MonoObject* self, int bone, Quaternionf* value)
{
    *value = Self(self).GetPreRotation(bone);
}

void Avatar_CUSTOM_INTERNAL_CALL_GetPostRotation(MonoObject* self, int bone, Quaternionf* value)
{
    *value = Self(self).GetPostRotation(bone);
}

void Avatar_CUSTOM_INTERNAL_CALL_GetZYPostQ(MonoObject* self, int bone, const Quaternionf* parentQ,
                                            const Quaternionf* q, Quaternionf* value)
{
    *value = Self(self).GetZYPostQ(bone, *parentQ, *q);
}

void Avatar_CUSTOM_INTERNAL_CALL_GetZYRoll(MonoObject* self, int bone, const Vector3f* uvw, Quaternionf* value)
{
    *value = Self(self).GetZYRoll(bone, *uvw);
}

void Avatar_CUSTOM_INTERNAL_CALL_GetLimitSign(MonoObject* self, int bone, Vector3f* value)
{
    *value = Self(self).GetLimitSign(bone);
}

int HumanTrait_Get_Custom_PropMuscleCount()
{
    return HumanTrait::kMuscleCount;
}

MonoArray* HumanTrait_Get_Custom_PropMuscleName()
{
    return AvatarNamesToScripting(HumanTrait::GetMuscleName());
}

int HumanTrait_Get_Custom_PropBoneCount()
{
    return HumanTrait::kBoneCount;
}

MonoArray* HumanTrait_Get_Custom_PropBoneName()
{
    return AvatarNamesToScripting(HumanTrait::GetBoneName());
}

// Both indices are forwarded unchanged, so HumanTrait alone decides the answer for a pair that has
// no muscle.
int HumanTrait_CUSTOM_MuscleFromBone(int bone, int dof)
{
    return HumanTrait::MuscleFromBone(bone, dof);
}

int HumanTrait_CUSTOM_BoneFromMuscle(int muscle)
{
    return HumanTrait::BoneFromMuscle(muscle);
}

bool HumanTrait_CUSTOM_RequiredBone(int bone)
{
    return HumanTrait::RequiredBone(bone);
}

int HumanTrait_Get_Custom_PropRequiredBoneCount()
{
    return HumanTrait::RequiredBoneCount();
}

// Unlike the other trait calls this one depends on a particular avatar, so it can raise for a null
// or destroyed wrapper.
bool HumanTrait_CUSTOM_HasCollider(MonoObject* avatar, int bone)
{
    return HumanTrait::HasCollider(Self(avatar), bone);
}

float HumanTrait_CUSTOM_GetMuscleDefaultMin(int muscle)
{
    return HumanTrait::GetMuscleDefaultMin(muscle);
}

float HumanTrait_CUSTOM_GetMuscleDefaultMax(int muscle)
{
    return HumanTrait::GetMuscleDefaultMax(muscle);
}

int HumanTrait_CUSTOM_GetParentBone(int bone)
{
    return HumanTrait::GetParent(bone);
}
}

// Both macros must be defined before the include below. The group name is part of the table
// identifiers used in ExportAvatarBindings, so a rename has to be made in both places.
#define ORVEL_ICALL_GROUP Avatar
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/AvatarBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

// The two parallel tables, registered in order by a loop over their count.
void ExportAvatarBindings()
{
    RegisterInternalCallTable(s_Avatar_IcallNames, s_Avatar_IcallFuncs, kAvatar_IcallCount);
}
