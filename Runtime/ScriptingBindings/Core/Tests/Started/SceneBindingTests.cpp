/*
 * Exercises the managed scene API: creating, finding, activating, unloading, merging and moving
 * scenes, and listing their roots. Scenes travel as int handles, with 0 standing for no scene, and
 * the Try methods return either a result word or the exception as text. Some cases set a scene's
 * loading state natively to reach a refusal, then set it back to loaded before going on. The exact
 * messages are part of what is compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/Transform.h"

namespace
{
MonoString* Text(const char* text)
{
    // A null pointer is passed on as a managed null, so a test can tell a null name from an empty
    // one.
    return text != nullptr ? mono_string_new(mono_domain_get(), text) : nullptr;
}

std::string Call(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString("SceneCalls", "Calls", method, arguments);
}

template<class T>
T CallValue(const char* method, std::vector<void*> arguments = {})
{
    // T has to match the managed return type exactly, since the boxed value is read without a
    // check.
    return *static_cast<T*>(mono_object_unbox(InvokeStatic("SceneCalls", "Calls", method, arguments)));
}

class SceneBindingTest : public ScriptComponentTest
{
protected:
    void TearDown() override
    {
        // A second scene of the same name is refused, so scenes left from one test could make a
        // Create in a later one fail. They go before the base teardown.
        GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
        ScriptComponentTest::TearDown();
    }
};
}

TEST_F(SceneBindingTest, CreatingFindingAndActivating)
{
    EXPECT_EQ("ArgumentNullException: The input scene name cannot be null", Call("TryCreate", {nullptr}));
    EXPECT_EQ("ArgumentException: The input scene name cannot be empty", Call("TryCreate", {Text("")}));
    const int alpha = CallValue<int>("Create", {Text("Alpha")});
    EXPECT_NE(0, alpha);
    EXPECT_EQ("ArgumentException: Scene with name \"Alpha\" already exists", Call("TryCreate", {Text("Alpha")}));
    EXPECT_EQ("True Alpha  True False -1 0", Call("Describe", {const_cast<int*>(&alpha)}));
    // Lookup by name ignores case: "alpha" finds "Alpha".
    EXPECT_EQ(alpha, CallValue<int>("ByName", {Text("alpha")}));
    int none = 0;
    EXPECT_EQ("False null null False False -1 0", Call("Describe", {&none}));
    EXPECT_EQ(0, CallValue<int>("ByName", {Text("Missing")}));

    const int count = CallValue<int>("Count");
    int minusOne = -1;
    // The count itself is the first index past the end; together with -1 it covers both bounds.
    int past = count;
    for (int* index : {&minusOne, &past})
        EXPECT_EQ("ArgumentOutOfRangeException: Scene index \"" + std::to_string(*index) + "\" is out of range.",
                  Call("TryAt", {index}).substr(0, Call("TryAt", {index}).find('\n')));

    EXPECT_EQ("ArgumentException: SceneManager.SetActiveScene failed; invalid scene", Call("TrySetActive", {&none}));
    OrvelScene* scene = GetSceneManager().GetScene(alpha);
    scene->SetLoadingState(OrvelScene::kNotLoaded);
    EXPECT_EQ("ArgumentException: SceneManager.SetActiveScene failed; scene 'Alpha' is not loaded and therefore "
              "cannot be set active",
              Call("TrySetActive", {const_cast<int*>(&alpha)}));
    // Without this the activation below would be refused like the one above.
    scene->SetLoadingState(OrvelScene::kLoaded);
    Call("TrySetActive", {const_cast<int*>(&alpha)});
    EXPECT_EQ(alpha, CallValue<int>("ActiveHandle"));

    EXPECT_FALSE(CallValue<bool>("Unload", {Text("Missing")}));
    LogRecorder log;
    EXPECT_TRUE(CallValue<bool>("LoadIsNull", {Text("Missing")}));
    // The recorder was made just before the load, so the single entry belongs to it.
    ASSERT_EQ(1u, log.texts().size());
    EXPECT_EQ("Scene 'Missing' (-1) couldn't be loaded because it has not been added to the build settings or the "
              "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build "
              "Settings...",
              log.texts()[0]);
}

TEST_F(SceneBindingTest, MergingMovingAndRoots)
{
    const int a = CallValue<int>("Create", {Text("A")});
    const int b = CallValue<int>("Create", {Text("B")});
    int none = 0;
    // Arguments are passed as non-const pointers, hence the mutable copies of the handles.
    int ia = a, ib = b;
    EXPECT_EQ("ArgumentException: DestinationScene is invalid", Call("TryMerge", {&ia, &none}));
    EXPECT_EQ("ArgumentException: Source scene is invalid", Call("TryMerge", {&none, &ib}));
    EXPECT_EQ("merged", Call("TryMerge", {&ia, &ia})) << "the same scene twice does nothing";
    // A scene that is still loading counts as not loaded. B is tried as destination and then as
    // source, which gives each its own message.
    GetSceneManager().GetScene(b)->SetLoadingState(OrvelScene::kLoading);
    EXPECT_EQ("ArgumentException: Destination scene is not loaded", Call("TryMerge", {&ia, &ib}));
    EXPECT_EQ("ArgumentException: Source scene is not loaded", Call("TryMerge", {&ib, &ia}));
    GetSceneManager().GetScene(b)->SetLoadingState(OrvelScene::kLoaded);

    GameObject& first = NewGameObject("First");
    GameObject& second = NewGameObject("Second");
    GameObject& child = NewGameObject("Child");
    child.GetComponentTransform().SetParent(&first.GetComponentTransform(), Transform::kKeepLocalPose);
    EXPECT_EQ("ArgumentException: Destination scene is not valid",
              Call("TryMove", {Scripting::ScriptingWrapperFor(&first), &none}));
    EXPECT_EQ("ArgumentException: Gameobject is not a root in a scene",
              Call("TryMove", {Scripting::ScriptingWrapperFor(&child), &ib}));
    EXPECT_EQ("moved", Call("TryMove", {Scripting::ScriptingWrapperFor(&first), &ib}));
    EXPECT_EQ("moved", Call("TryMove", {Scripting::ScriptingWrapperFor(&second), &ib}));
    EXPECT_EQ(GetSceneManager().GetScene(b), first.GetComponentTransform().GetScene());

    // Child moved along with First but is not listed, because it has a parent; only First and
    // Second are roots.
    EXPECT_EQ("2 +1: First Second", Call("Roots", {&ib}));
    EXPECT_EQ("ArgumentException: The list's item array cannot hold the 2 root game objects 0",
              Call("RootsIntoShortList", {&ib}));
    // An existing scene without roots gives an empty list, unlike the handle 0 below, where the
    // five old items stay.
    EXPECT_EQ("0 +1:", Call("Roots", {&ia}));
    EXPECT_EQ("5 +0: null null null null null", Call("Roots", {&none})) << "no scene: the list is left alone";
}
