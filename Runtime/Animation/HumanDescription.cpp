/*
 * Converts humanoid model descriptions between their native records and the managed structures
 * that scripts see, in both directions. The whole-description functions turn the two bone lists
 * into managed arrays or back through templates that take a per-bone converter as a function
 * pointer, and the bone converters in turn use the string and limit helpers. On the way to managed
 * memory, string and array references are stored through one write-barrier helper, while plain
 * numbers are assigned directly. The behaviour predicate at the end is independent of these
 * conversions.
 */
#include "Runtime/Animation/HumanDescription.h"

#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
// Mono's collector must be told when a managed reference is written into a structure that may
// itself sit on the managed heap, such as an array element. A plain assignment could leave it
// unaware of the new reference.
void StoreDescriptionReference(void* field, void* value)
{
    mono_gc_wbarrier_generic_store(field, reinterpret_cast<MonoObject*>(value));
}

MonoString* DescriptionStringToMono(const OrvelStr& text)
{
    return scripting_string_new(text.c_str(), (int)text.size());
}

OrvelStr DescriptionStringFromMono(MonoString* text)
{
    // The length is passed with the characters, so the copy does not depend on finding a
    // terminator.
    const std::string converted = MonoStringToCpp(text);
    return OrvelStr(converted.c_str(), converted.size());
}

template<class T, class MonoT>
MonoArray* DescriptionArrayToMono(MonoClass* elementClass, const std::vector<T>& items,
                                  void (*convert)(const T&, MonoT&))
{
    // The native struct size is used as the element size, so it has to equal the managed one: with
    // 56-byte MonoSkeletonBone elements, item 2 is written 112 bytes past the first. An empty list
    // asks for a zero-length array and does not return null early.
    MonoArray* array = scripting_array_new(elementClass, (int)sizeof(MonoT), (uint32_t)items.size());
    // HumanDescriptionToMono stores this null in the description's field, and it reads back as an
    // empty list.
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < items.size(); ++i)
        convert(items[i], *static_cast<MonoT*>(scripting_array_element_ptr(array, (uint32_t)i, sizeof(MonoT))));
    return array;
}
}

void HumanLimitToMono(const SkeletonBoneLimit& limit, MonoHumanLimit& mono)
{
    mono.min = limit.m_Min;
    mono.max = limit.m_Max;
    mono.center = limit.m_Center;
    mono.axisLength = limit.m_AxisLength;
    // The flag changes sense on the way out: modified limits give 0, built-in ones 1. The numbers
    // above are copied in either case.
    mono.useDefaultValues = limit.m_Modified ? 0 : 1;
}

void HumanLimitFromMono(const MonoHumanLimit& mono, SkeletonBoneLimit& limit)
{
    limit.m_Min = mono.min;
    limit.m_Max = mono.max;
    limit.m_Center = mono.center;
    limit.m_AxisLength = mono.axisLength;
    // The test is against exactly 1, so both 0 and 2 give true, and a native flag survives a round
    // trip unchanged.
    limit.m_Modified = mono.useDefaultValues != 1;
}

void HumanBoneToMono(const HumanBone& bone, MonoHumanBone& mono)
{
    StoreDescriptionReference(&mono.boneName, DescriptionStringToMono(bone.m_BoneName));
    StoreDescriptionReference(&mono.humanName, DescriptionStringToMono(bone.m_HumanName));
    HumanLimitToMono(bone.m_Limit, mono.limit);
}

void HumanBoneFromMono(const MonoHumanBone& mono, HumanBone& bone)
{
    bone.m_BoneName = DescriptionStringFromMono(mono.boneName);
    bone.m_HumanName = DescriptionStringFromMono(mono.humanName);
    HumanLimitFromMono(mono.limit, bone.m_Limit);
}

void SkeletonBoneToMono(const SkeletonBone& bone, MonoSkeletonBone& mono)
{
    StoreDescriptionReference(&mono.name, DescriptionStringToMono(bone.m_Name));
    mono.position = bone.m_Position;
    mono.rotation = bone.m_Rotation;
    mono.scale = bone.m_Scale;
    mono.transformModified = bone.m_TransformModified ? 1 : 0;
}

void SkeletonBoneFromMono(const MonoSkeletonBone& mono, SkeletonBone& bone)
{
    bone.m_Name = DescriptionStringFromMono(mono.name);
    bone.m_Position = mono.position;
    bone.m_Rotation = mono.rotation;
    bone.m_Scale = mono.scale;
    // Unlike the flag in the limits, this one keeps its sense. Any nonzero value reads as true, so
    // a 2 coming in goes back out as 1.
    bone.m_TransformModified = mono.transformModified != 0;
}

template<class T, class MonoT>
void ScriptingStructArrayToVector(MonoArray* array, std::vector<T>& result, void (*convert)(const MonoT&, T&))
{
    result.clear();
    if (array == nullptr)
        return;
    const uint32_t count = mono_array_length_safe(array);
    result.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        convert(*static_cast<const MonoT*>(scripting_array_element_ptr(array, i, sizeof(MonoT))), result[i]);
}

// The template body is visible only in this source file, so callers elsewhere can link only
// against the pairs instantiated here. A new pair of record types needs its own instantiation.
template void ScriptingStructArrayToVector<SkeletonBone, MonoSkeletonBone>(MonoArray*, std::vector<SkeletonBone>&,
                                                                           void (*)(const MonoSkeletonBone&,
                                                                                    SkeletonBone&));
template void ScriptingStructArrayToVector<HumanBone, MonoHumanBone>(MonoArray*, std::vector<HumanBone>&,
                                                                     void (*)(const MonoHumanBone&, HumanBone&));

void HumanDescriptionToMono(const HumanDescription& description, MonoHumanDescription& mono)
{
    AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    // The array goes through the write barrier as the strings do, because mono may lie in managed
    // memory. Any array the field referred to before is replaced, not refilled.
    StoreDescriptionReference(&mono.human,
                              DescriptionArrayToMono<HumanBone, MonoHumanBone>(classes.humanBone, description.m_HumanBones,
                                                                               HumanBoneToMono));
    StoreDescriptionReference(&mono.skeleton, DescriptionArrayToMono<SkeletonBone, MonoSkeletonBone>(
                                                  classes.skeletonBone, description.m_SkeletonBones, SkeletonBoneToMono));
    mono.armTwist = description.m_ArmTwist;
    mono.foreArmTwist = description.m_ForeArmTwist;
    mono.upperLegTwist = description.m_UpperLegTwist;
    mono.legTwist = description.m_LegTwist;
    mono.armStretch = description.m_ArmStretch;
    mono.legStretch = description.m_LegStretch;
    mono.feetSpacing = description.m_FeetSpacing;
    mono.hasTranslationDoF = description.m_HasTDoF;
}

void HumanDescriptionFromMono(const MonoHumanDescription& mono, HumanDescription& description)
{
    ScriptingStructArrayToVector<SkeletonBone, MonoSkeletonBone>(mono.skeleton, description.m_SkeletonBones,
                                                                 SkeletonBoneFromMono);
    ScriptingStructArrayToVector<HumanBone, MonoHumanBone>(mono.human, description.m_HumanBones, HumanBoneFromMono);
    description.m_ArmTwist = mono.armTwist;
    description.m_ForeArmTwist = mono.foreArmTwist;
    description.m_UpperLegTwist = mono.upperLegTwist;
    description.m_LegTwist = mono.legTwist;
    description.m_ArmStretch = mono.armStretch;
    description.m_LegStretch = mono.legStretch;
    description.m_FeetSpacing = mono.feetSpacing;
    description.m_HasTDoF = mono.hasTranslationDoF;
}

bool HasInvalidBehaviourPredicate::operator()(const PPtr<DizoDadurized>& behaviour) const
{
    // The reference is resolved once into a raw pointer, so the null test and the read of m_Script
    // below use the same object.
    const DizoDadurized* resolved = behaviour;
    if (resolved == nullptr)
        return true;
    const MonoScript* script = resolved->m_Script;
    return script == nullptr;
}
