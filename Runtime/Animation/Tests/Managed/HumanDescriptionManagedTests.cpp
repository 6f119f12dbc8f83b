// The script forms of the human description with the scripting runtime
// started: the managed layouts, the round trip, null and empty arrays, the
// inverted limit flag and the skeleton bone flag; and the behaviour predicate.

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
// Converts a human description to its managed form and back, and checks the struct layouts that
// make this possible. SampleDescription supplies one filled-in value that the round-trip and array
// tests compare against or overwrite. The layout test guards the others, because the conversions
// address managed array elements as native structs and a moved field would be read from the wrong
// place. The last test is separate and covers which behaviour references count as invalid.
MonoClass* AnimationDescriptionFixtureClass(const char* name)
{
    return FixtureAssemblyClass(ORVEL_ANIMATION_TEST_SCRIPTS, "AnimationFixtures", name);
}

HumanDescription SampleDescription()
{
    // Most scalar fields get a value of their own, so two swapped fields in a conversion would
    // show up as a mismatch.
    HumanDescription description;
    HumanBone hips("Hips");
    hips.m_BoneName = "pelvis";
    hips.m_Limit.m_Min = Vector3f(-30, -20, -10);
    hips.m_Limit.m_Max = Vector3f(45, 35, 25);
    hips.m_Limit.m_Center = Vector3f(1, 2, 3);
    hips.m_Limit.m_AxisLength = 0.25f;
    // Hips has a modified limit while Neck keeps the default one, so the round trip covers both
    // states of the flag that is inverted on the managed side.
    hips.m_Limit.m_Modified = true;
    HumanBone neck("Neck");
    neck.m_BoneName = "neck_01";
    description.m_HumanBones = {hips, neck};
    SkeletonBone root;
    root.m_Name = "Root";
    SkeletonBone pelvis;
    pelvis.m_Name = "pelvis";
    pelvis.m_Position = Vector3f(0, 1, 0.5f);
    // A unit quaternion, since 0.36 + 0.64 = 1, with y and w different so that mixed-up components
    // are noticed.
    pelvis.m_Rotation = Quaternionf(0, 0.6f, 0, 0.8f);
    pelvis.m_Scale = Vector3f(2, 2, 2);
    pelvis.m_TransformModified = true;
    description.m_SkeletonBones = {root, pelvis};
    description.m_ArmTwist = 0.1f;
    description.m_ForeArmTwist = 0.2f;
    description.m_UpperLegTwist = 0.3f;
    description.m_LegTwist = 0.4f;
    description.m_ArmStretch = 0.05f;
    description.m_LegStretch = 0.06f;
    description.m_FeetSpacing = 0.07f;
    description.m_RootMotionBoneName = "Root";
    description.m_HasTDoF = true;
    return description;
}

void ExpectSameVector(const Vector3f& a, const Vector3f& b)
{
    // Exact comparison is right here because the conversions copy the floats without calculating
    // with them.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

class HumanDescriptionManagedTest : public ScriptComponentTest
{
};
}

TEST_F(HumanDescriptionManagedTest, ManagedLayoutsMatchTheNativeScriptForms)
{
    AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    ASSERT_NE(nullptr, classes.humanBone);
    ASSERT_NE(nullptr, classes.skeletonBone);
    uint32_t align = 0;
    // The value size leaves out the object header. With 8-byte pointers, two strings take 16 bytes
    // and the limit 44, and the sum of 60 is rounded up to 64.
    EXPECT_EQ(64, mono_class_value_size(classes.humanBone, &align));
    // The name pointer, position, rotation and scale take 8 + 12 + 16 + 12 = 48 bytes; the flag
    // follows at 48 and alignment rounds the total up to 56.
    EXPECT_EQ(56, mono_class_value_size(classes.skeletonBone, &align));
    MonoClass* description = OptionalType(kEngineAssemblyName, kEngineNameSpace, "HumanDescription");
    MonoClass* limit = OptionalType(kEngineAssemblyName, kEngineNameSpace, "HumanLimit");
    ASSERT_NE(nullptr, description);
    ASSERT_NE(nullptr, limit);
    EXPECT_EQ((int)sizeof(MonoHumanLimit), mono_class_value_size(limit, &align));
    // Value type field offsets count the object header.
    const int header = (int)sizeof(MonoObject);
    // Two array pointers and seven floats come first: 16 + 28 = 44. The last of those floats, the
    // feet spacing, is therefore at 40. With a 16-byte header mono reports 60 for this field.
    EXPECT_EQ(header + 44, mono_field_get_offset(mono_class_get_field_from_name(description, "m_HasTranslationDoF")));
    EXPECT_EQ(header + 40, mono_field_get_offset(mono_class_get_field_from_name(description, "m_FeetSpacing")));
    EXPECT_EQ(header + 48, mono_field_get_offset(mono_class_get_field_from_name(classes.skeletonBone, "transformModified")));
    // Three vectors of 12 bytes and the axis length fill the first 40 bytes of the limit.
    EXPECT_EQ(header + 40, mono_field_get_offset(mono_class_get_field_from_name(limit, "m_UseDefaultValues")));
}

TEST_F(HumanDescriptionManagedTest, DescriptionRoundTripsExceptTheRootMotionBoneName)
{
    const HumanDescription original = SampleDescription();
    MonoHumanDescription mono = {};
    HumanDescriptionToMono(original, mono);
    ASSERT_NE(nullptr, mono.human);
    ASSERT_EQ(2u, mono_array_length_safe(mono.human));
    ASSERT_EQ(2u, mono_array_length_safe(mono.skeleton));
    const MonoHumanBone& hips = *static_cast<MonoHumanBone*>(scripting_array_element_ptr(mono.human, 0, sizeof(MonoHumanBone)));
    // The flag changes sense on the way: a modified limit is one that does not use the default
    // values, so Hips gives 0 and Neck 1.
    EXPECT_EQ(0, hips.limit.useDefaultValues);
    const MonoHumanBone& neck = *static_cast<MonoHumanBone*>(scripting_array_element_ptr(mono.human, 1, sizeof(MonoHumanBone)));
    EXPECT_EQ(1, neck.limit.useDefaultValues);
    EXPECT_TRUE(mono.hasTranslationDoF);
    EXPECT_EQ(0.07f, mono.feetSpacing);

    HumanDescription back;
    // The managed form carries no root motion bone name. The sample's "Root" is lost on the way
    // out, and the conversion back must leave the target's existing name alone.
    back.m_RootMotionBoneName = "Kept";
    HumanDescriptionFromMono(mono, back);
    EXPECT_EQ(OrvelStr("Kept"), back.m_RootMotionBoneName);
    // Compared with ASSERT so that a size mismatch ends the test before the loop can index past
    // the shorter vector.
    ASSERT_EQ(original.m_HumanBones.size(), back.m_HumanBones.size());
    for (size_t i = 0; i < original.m_HumanBones.size(); ++i)
    {
        const HumanBone& a = original.m_HumanBones[i];
        const HumanBone& b = back.m_HumanBones[i];
        EXPECT_EQ(a.m_BoneName, b.m_BoneName);
        EXPECT_EQ(a.m_HumanName, b.m_HumanName);
        ExpectSameVector(a.m_Limit.m_Min, b.m_Limit.m_Min);
        ExpectSameVector(a.m_Limit.m_Max, b.m_Limit.m_Max);
        ExpectSameVector(a.m_Limit.m_Center, b.m_Limit.m_Center);
        EXPECT_EQ(a.m_Limit.m_AxisLength, b.m_Limit.m_AxisLength);
        EXPECT_EQ(a.m_Limit.m_Modified, b.m_Limit.m_Modified);
    }
    ASSERT_EQ(original.m_SkeletonBones.size(), back.m_SkeletonBones.size());
    for (size_t i = 0; i < original.m_SkeletonBones.size(); ++i)
    {
        const SkeletonBone& a = original.m_SkeletonBones[i];
        const SkeletonBone& b = back.m_SkeletonBones[i];
        EXPECT_EQ(a.m_Name, b.m_Name);
        ExpectSameVector(a.m_Position, b.m_Position);
        EXPECT_EQ(a.m_Rotation.y, b.m_Rotation.y);
        EXPECT_EQ(a.m_Rotation.w, b.m_Rotation.w);
        ExpectSameVector(a.m_Scale, b.m_Scale);
        EXPECT_EQ(a.m_TransformModified, b.m_TransformModified);
    }
    EXPECT_EQ(original.m_ArmTwist, back.m_ArmTwist);
    EXPECT_EQ(original.m_ForeArmTwist, back.m_ForeArmTwist);
    EXPECT_EQ(original.m_UpperLegTwist, back.m_UpperLegTwist);
    EXPECT_EQ(original.m_LegTwist, back.m_LegTwist);
    EXPECT_EQ(original.m_ArmStretch, back.m_ArmStretch);
    EXPECT_EQ(original.m_LegStretch, back.m_LegStretch);
    EXPECT_EQ(original.m_FeetSpacing, back.m_FeetSpacing);
    EXPECT_TRUE(back.m_HasTDoF);
}

TEST_F(HumanDescriptionManagedTest, NullAndEmptyArraysAndTheTwoFlags)
{
    AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    // The first pass leaves both array pointers null from the zero initialisation, and the second
    // uses arrays of length 0; both have to give the same result.
    for (bool null : {true, false})
    {
        MonoHumanDescription mono = {};
        if (!null)
        {
            mono.human = scripting_array_new(classes.humanBone, sizeof(MonoHumanBone), 0);
            mono.skeleton = scripting_array_new(classes.skeletonBone, sizeof(MonoSkeletonBone), 0);
        }
        // Starts with two bones in each list, so the empty vectors afterwards prove that old
        // content is cleared and not merely left unfilled.
        HumanDescription description = SampleDescription();
        HumanDescriptionFromMono(mono, description);
        EXPECT_TRUE(description.m_HumanBones.empty()) << null;
        EXPECT_TRUE(description.m_SkeletonBones.empty()) << null;
    }

    struct Case
    {
        int32_t useDefaultValues;
        // Exactly 1 means default values. Both 2 and -1 count as modified, so the conversion
        // cannot be a plain test for non-zero.
        bool modified;
    } cases[] = {{1, false}, {0, true}, {2, true}, {-1, true}};
    for (const Case& c : cases)
    {
        MonoHumanLimit limit = {};
        limit.useDefaultValues = c.useDefaultValues;
        SkeletonBoneLimit native;
        HumanLimitFromMono(limit, native);
        EXPECT_EQ(c.modified, native.m_Modified) << c.useDefaultValues;
    }

    MonoArray* skeleton = scripting_array_new(classes.skeletonBone, sizeof(MonoSkeletonBone), 1);
    MonoSkeletonBone& element = *static_cast<MonoSkeletonBone*>(scripting_array_element_ptr(skeleton, 0, sizeof(MonoSkeletonBone)));
    // This flag follows the other rule: any value but zero, here 7, reads as true. Writing it back
    // gives 1, so the original number is not preserved.
    element.transformModified = 7;
    element.rotation = Quaternionf(0, 0, 0, 1);
    // Begins with three elements so that the conversion has to shrink the vector to the array's
    // length of one.
    std::vector<SkeletonBone> bones(3);
    ScriptingStructArrayToVector<SkeletonBone, MonoSkeletonBone>(skeleton, bones, SkeletonBoneFromMono);
    ASSERT_EQ(1u, bones.size());
    EXPECT_TRUE(bones[0].m_TransformModified);
    EXPECT_TRUE(bones[0].m_Name.empty()); // a null string element reads as empty
    MonoSkeletonBone again = {};
    SkeletonBoneToMono(bones[0], again);
    EXPECT_EQ(1, again.transformModified);
}

TEST_F(HumanDescriptionManagedTest, BehaviourReferencesWithoutBehaviourOrScriptAreInvalid)
{
    HasInvalidBehaviourPredicate invalid;
    EXPECT_TRUE(invalid(PPtr<DizoDadurized>()));
    PPtr<DizoDadurized> missing;
    // An ID that belongs to no object, so the reference is not null by number but still resolves
    // to nothing.
    missing.SetInstanceID(123456789);
    EXPECT_TRUE(invalid(missing));

    GameObject& go = NewGameObject("Behaviours");
    DizoDadurized* bare = static_cast<DizoDadurized*>(
        Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    go.AddComponentInternal(bare);
    // The behaviour exists and is attached to an object, yet without a script it still counts as
    // invalid.
    EXPECT_TRUE(invalid(PPtr<DizoDadurized>(bare)));

    MonoClass* klass = AnimationDescriptionFixtureClass("EventReceiver");
    ASSERT_NE(nullptr, klass);
    MonoScript* script = CreateMonoScriptFromScriptingType(klass);
    ASSERT_NE(nullptr, script);
    m_Scripts.push_back(script);
    DizoDadurized* scripted = static_cast<DizoDadurized*>(
        Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    go.AddComponentInternal(scripted);
    scripted->SetScript(PPtr<MonoScript>(script));
    // Setting the script is enough for the reference to become valid; this component is never
    // woken with AwakeFromLoad.
    EXPECT_FALSE(invalid(PPtr<DizoDadurized>(scripted)));
}
