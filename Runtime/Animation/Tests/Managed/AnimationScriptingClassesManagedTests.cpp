// The animation module's cache of managed classes across script reloads and
// over an engine assembly that lacks some of them.

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <mono/metadata/class.h>

#include <cstring>
#include <string>

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ScopedMonoManager.h"
#include "Runtime/Mono/Types/ScriptingBackend.h"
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
    EXPECT_EQ("OrvelEngine.HumanBone", ClassFullName(classes.humanBone));
    EXPECT_EQ("OrvelEngine.SkeletonBone", ClassFullName(classes.skeletonBone));

    // A reload clears the table and fills it from the newly loaded assembly.
    ASSERT_TRUE(TestEnvironmentMonoManager()->ReloadAssembly() == MonoManager::kEverythingLoaded);
    AnimationScriptingClasses* refilled = GetAnimationScriptingClassesPtr();
    ASSERT_NE(nullptr, refilled);
    EXPECT_EQ(OptionalType(kEngineAssemblyName, kEngineNameSpace, "AnimatorClipInfo"), refilled->animatorClipInfo);
    EXPECT_EQ("OrvelEngine.AnimatorClipInfo", ClassFullName(refilled->animatorClipInfo));
}

TEST_F(AnimationScriptingClassesManagedTest, AMissingRequiredClassIsLoggedOncePerFillAndAnOptionalOneNot)
{
    GetAnimationScriptingClasses(); // registered with the bridge
    LogCapture log;
    {
        ScopedMonoManager reduced({"OrvelEngine.dll"}, ORVEL_ANIMATION_REDUCED_ENGINE_FOLDER);
        reduced->ReloadAssembly();
        AnimationScriptingClasses* classes = GetAnimationScriptingClassesPtr();
        ASSERT_NE(nullptr, classes);
        EXPECT_EQ(nullptr, classes->animatorStateInfo);
        EXPECT_EQ(nullptr, classes->animatorClipInfo);
        EXPECT_EQ("OrvelEngine.Experimental.Director.AnimatorControllerPlayable",
                  ClassFullName(classes->animatorControllerPlayable));
        EXPECT_EQ("OrvelEngine.AnimationEvent", ClassFullName(classes->animationEvent));
        EXPECT_EQ(1, log.Count("Unable to find type [OrvelEngine.dll]OrvelEngine.AnimatorStateInfo"));
        EXPECT_EQ(0, log.Count("Unable to find type [OrvelEngine.dll]OrvelEngine.AnimatorClipInfo"));
        for (const auto& message : log.Messages())
            EXPECT_EQ(std::string::npos, message.first.find("AnimatorControllerPlayable")) << message.first;
    }
    // Back on the full engine assembly: every required class again.
    AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    EXPECT_EQ("OrvelEngine.AnimatorStateInfo", ClassFullName(classes.animatorStateInfo));
}
