// The animation module's cache of managed classes and its refill across
// script reloads.

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <mono/metadata/class.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
class AnimationScriptingClassesManagedTest : public ScriptComponentTest
{
};

std::string ClassFullName(MonoClass* klass)
{
    if (klass == nullptr)
        return "(none)";
    return std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
}
} // namespace

TEST_F(AnimationScriptingClassesManagedTest, EveryEntryNamesItsClassAndAReloadRefillsTheTable)
{
    AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    EXPECT_EQ(&classes, GetAnimationScriptingClassesPtr());
    EXPECT_EQ("OrvelEngine.AnimationEvent", ClassFullName(classes.animationEvent));
    EXPECT_EQ("OrvelEngine.AnimationState", ClassFullName(classes.animationState));
    EXPECT_EQ("OrvelEngine.AnimatorClipInfo", ClassFullName(classes.animatorClipInfo));
    EXPECT_EQ("OrvelEngine.AnimatorStateInfo", ClassFullName(classes.animatorStateInfo));
    EXPECT_EQ("OrvelEngine.AnimatorTransitionInfo", ClassFullName(classes.animatorTransitionInfo));
    EXPECT_EQ("OrvelEngine.HumanBone", ClassFullName(classes.humanBone));
    EXPECT_EQ("OrvelEngine.SkeletonBone", ClassFullName(classes.skeletonBone));

    // A reload clears the table and fills it from the newly loaded assembly.
    ASSERT_TRUE(TestEnvironmentMonoManager()->ReloadAssembly() == MonoManager::kEverythingLoaded);
    AnimationScriptingClasses* refilled = GetAnimationScriptingClassesPtr();
    ASSERT_NE(nullptr, refilled);
    EXPECT_EQ(OptionalType(kEngineAssemblyName, kEngineNameSpace, "AnimatorClipInfo"), refilled->animatorClipInfo);
    EXPECT_EQ("OrvelEngine.AnimatorClipInfo", ClassFullName(refilled->animatorClipInfo));
}

// An engine assembly lacking the table's classes: each required one is
// reported once per fill ("Unable to find type ..."), an optional one
// (AnimatorClipInfo among them) is not. The fixture's script assembly, which
// holds no engine classes, stands in as the engine assembly for two fills.
TEST_F(AnimationScriptingClassesManagedTest, AMissingRequiredClassIsReportedOncePerFillAndAnOptionalOneNot)
{
    MonoManager* manager = TestEnvironmentMonoManager();
    ASSERT_NE(nullptr, manager);
    const std::vector<std::string> names = manager->GetAssemblyNames();
    ASSERT_GE(names.size(), 3u);
    ASSERT_EQ(kEngineAssemblyName, names[0]);
    ASSERT_NE(nullptr, manager->GetImage(2));
    std::vector<std::string> standIn = names;
    standIn[0] = "EngineAssemblyOutOfTheWay.dll";
    standIn[2] = kEngineAssemblyName;
    manager->SetAssemblyNames(standIn);
    {
        LogCapture log;
        for (int fill = 1; fill <= 2; ++fill)
        {
            SCOPED_TRACE(fill);
            InitializeAnimationScriptingClasses();
            EXPECT_EQ(fill, log.Count("Unable to find type [OrvelEngine.dll]OrvelEngine.AnimatorTransitionInfo"));
            EXPECT_EQ(fill, log.Count("Unable to find type [OrvelEngine.dll]OrvelEngine.AnimatorStateInfo"));
            EXPECT_EQ(0, log.Count("AnimatorClipInfo"));
            ASSERT_NE(nullptr, GetAnimationScriptingClassesPtr());
            EXPECT_EQ(nullptr, GetAnimationScriptingClasses().animatorClipInfo);
            EXPECT_EQ(nullptr, GetAnimationScriptingClasses().animatorTransitionInfo);
        }
    }
    manager->SetAssemblyNames(names);
    InitializeAnimationScriptingClasses();
    EXPECT_EQ("OrvelEngine.AnimatorTransitionInfo", ClassFullName(GetAnimationScriptingClasses().animatorTransitionInfo));
    EXPECT_EQ("OrvelEngine.AnimatorClipInfo", ClassFullName(GetAnimationScriptingClasses().animatorClipInfo));
}
