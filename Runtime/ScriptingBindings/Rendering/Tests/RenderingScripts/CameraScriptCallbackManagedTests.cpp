/*
 * Swaps the two core camera entries for fixture methods, renders a camera, and compares the
 * managed journal with the native messages heard on the same object. SetUp saves the entries
 * before overwriting them and TearDown puts them back, because other code reads the same core
 * class table. Taking the journal also empties it, so each comparison covers just the calls made
 * since the last take.
 */
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"

// The camera's managed render callbacks, with the scripting runtime started:
// the core entries point at fixture methods that journal their calls.

namespace
{
MonoClass* HookClass(const char* name)
{
    return FixtureAssemblyClass(ORVEL_RENDERING_TEST_SCRIPTS, "RenderFixtures", name);
}

std::string TakeHookJournal()
{
    return TakeFixtureJournal(HookClass("Journal"));
}

class CameraScriptCallbackTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        ASSERT_NE(nullptr, HookClass("CameraHooks"));
        CoreScriptingClasses& core = GetCoreScriptingClasses();
        m_SavedPre = core.camera_FireOnPreRender;
        m_SavedPost = core.camera_FireOnPostRender;
        // Mono matches on the name and on a parameter count of 1, the camera. It returns null when
        // no method fits both.
        core.camera_FireOnPreRender = { mono_class_get_method_from_name(HookClass("CameraHooks"), "FireOnPreRender", 1),
                                        false };
        core.camera_FireOnPostRender = {
            mono_class_get_method_from_name(HookClass("CameraHooks"), "FireOnPostRender", 1), false };
        // Drops anything journaled earlier, so the first comparison starts from nothing.
        TakeHookJournal();
    }
    void TearDown() override
    {
        CoreScriptingClasses& core = GetCoreScriptingClasses();
        core.camera_FireOnPreRender = m_SavedPre;
        core.camera_FireOnPostRender = m_SavedPost;
        CameraRenderTest::TearDown();
    }

private:
    ScriptingMethodMono m_SavedPre = ScriptingMethodMono::Null;
    ScriptingMethodMono m_SavedPost = ScriptingMethodMono::Null;
};
} // namespace

TEST_F(CameraScriptCallbackTest, ManagedPreAndPostRenderGetTheCameraUnlessAShaderReplaces)
{
    Camera& camera = NewCamera();
    Listen(camera);
    camera.StandaloneRender(2, nullptr, "");
    EXPECT_EQ("PreRender,PostRender", TakeHookJournal());
    EXPECT_EQ((std::vector<std::string>{ "OnPreCull", "OnPreRender", "OnPostRender" }), HeardMessages());

    // Unlike the journal, the heard messages are not emptied by reading them, so the three from
    // the first render must be cleared by hand.
    HeardMessages().clear();
    CullResults results;
    MarkComplete(results);
    // Render is entered directly with cull results prepared by the test, which lets the shader
    // replacement flag be passed in.
    camera.Render(results, context, kRenderFlagStandalone | kRenderFlagExplicitShaderReplace);
    EXPECT_EQ("", TakeHookJournal()) << "a replacement shader silences the callbacks";
    EXPECT_TRUE(HeardMessages().empty());
}
