// The animation module's cache of managed classes and its refill across
// script reloads.

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <mono/metadata/class.h>

#include <string>

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Types/ScriptingBackend.h"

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
