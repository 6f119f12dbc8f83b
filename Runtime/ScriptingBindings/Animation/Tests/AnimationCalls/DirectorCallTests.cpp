// The director's script calls with the scripting runtime started: the three
// groups' order, playables made, connected, weighted and released from
// managed code, their connections as arrays and lists, a player component
// playing a graph, and the motion facts of a clip.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Animation/Tests/AnimationCalls/AnimationCallTestSupport.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"

namespace
{
const char kPlayable[] = "OrvelEngine.Experimental.Director.Playable";

class DirectorCallTest : public AnimationCallTest
{
protected:
    MonoObject* NewPlayable()
    {
        MonoObject* self = mono_object_new(mono_domain_get(), ClassOf(kPlayable));
        // Runs the parameterless constructor, which creates the engine playable. Allocation alone
        // leaves the pointer empty, as the tests with a bare object rely on.
        mono_runtime_object_init(self);
        Playable* playable = ScriptingObjectWithIntPtrField<Playable>(self).GetPtr();
        EXPECT_NE(nullptr, playable);
        if (playable != nullptr)
            m_Playables.push_back(playable);
        return self;
    }
    // Uses GetPtr, which gives null instead of raising, so a test can look at an object whose
    // engine playable has been released.
    static Playable* Engine(MonoObject* self) { return ScriptingObjectWithIntPtrField<Playable>(self).GetPtr(); }
    /// A new List<Playable> with room for capacity items.
    static MonoObject* NewList(int capacity)
    {
        // The type name is resolved from the image that holds Playable, so the list's type
        // argument can be found without an assembly name.
        MonoImage* image = mono_class_get_image(ClassOf(kPlayable));
        MonoType* type = mono_reflection_type_from_name(
            const_cast<char*>("System.Collections.Generic.List`1[OrvelEngine.Experimental.Director.Playable]"), image);
        EXPECT_NE(nullptr, type);
        if (type == nullptr)
            return nullptr;
        MonoClass* klass = mono_class_from_mono_type(type);
        MonoObject* list = mono_object_new(mono_domain_get(), klass);
        MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 1);
        void* arguments[] = {&capacity};
        mono_runtime_invoke(constructor, list, arguments, nullptr);
        return list;
    }
};
}

TEST(DirectorCallRegistration, TheThreeGroupsInOrderEachNameDeclared)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    const std::vector<std::string> player = registrationtests::RecordRegistration(&ExportDirectorPlayerBindings);
    EXPECT_EQ((std::vector<std::string>{"OrvelEngine.Experimental.Director.DirectorPlayer::PlayInternal",
                                        "OrvelEngine.Experimental.Director.DirectorPlayer::Stop",
                                        "OrvelEngine.Experimental.Director.DirectorPlayer::SetTime",
                                        "OrvelEngine.Experimental.Director.DirectorPlayer::GetTime",
                                        "OrvelEngine.Experimental.Director.DirectorPlayer::SetTimeUpdateMode",
                                        "OrvelEngine.Experimental.Director.DirectorPlayer::GetTimeUpdateMode"}),
              player);
    const std::vector<std::string> playable = registrationtests::RecordRegistration(&ExportPlayableBindings);
    // Fatal, because the checks below read up to index 20.
    ASSERT_EQ(21u, playable.size());
    EXPECT_EQ("OrvelEngine.Experimental.Director.Playable::InstantiateEnginePlayable", playable[0]);
    EXPECT_EQ("OrvelEngine.Experimental.Director.Playable::ConnectInternal", playable[10]);
    EXPECT_EQ("OrvelEngine.Experimental.Director.Playable::GetOutputsInternal", playable[20]);
    const std::vector<std::string> motion = registrationtests::RecordRegistration(&ExportMotionBindings);
    ASSERT_EQ(9u, motion.size());
    EXPECT_EQ("OrvelEngine.Motion::get_averageDuration", motion[0]);
    EXPECT_EQ("OrvelEngine.Motion::get_isAnimatorMotion", motion[8]);
    // Joined so that one loop checks the declarations of all three groups.
    std::vector<std::string> all = player;
    all.insert(all.end(), playable.begin(), playable.end());
    all.insert(all.end(), motion.begin(), motion.end());
    for (const std::string& name : all)
        EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(name)) << name;
}

TEST_F(DirectorCallTest, PlayablesConnectWeighAndAnswerForTheirConnections)
{
    MonoObject* source = NewPlayable();
    MonoObject* target = NewPlayable();
    EXPECT_EQ(source, Playable::GetScriptInstance(Engine(source)));
    // Port -1 leaves the choice of port to the connect call. On two fresh playables this makes one
    // input and one output, both at index 0.
    int port = -1;
    EXPECT_TRUE(Unbox<bool>(Call(nullptr, kPlayable, "ConnectInternal", {source, target, &port, &port})));
    EXPECT_EQ(1, Unbox<int>(Call(target, kPlayable, "get_inputCount")));
    int zero = 0;
    EXPECT_EQ(source, Call(target, kPlayable, "GetInput", {&zero}));
    EXPECT_EQ(target, Call(source, kPlayable, "GetOutput", {&zero}));
    // With one input, -1 and 1 lie just outside the valid range. Both must give null and no
    // exception.
    for (int outside : {-1, 1})
        EXPECT_EQ(nullptr, Call(target, kPlayable, "GetInput", {&outside})) << outside;
    float half = 0.5f;
    EXPECT_TRUE(Unbox<bool>(Call(target, kPlayable, "SetInputWeightInternal", {&zero, &half})));
    EXPECT_FLOAT_EQ(0.5f, Unbox<float>(Call(target, kPlayable, "GetInputWeightInternal", {&zero})));

    MonoArray* inputs = reinterpret_cast<MonoArray*>(Call(target, kPlayable, "GetInputs"));
    ASSERT_EQ(1u, mono_array_length(inputs));
    EXPECT_EQ(source, mono_array_get(inputs, MonoObject*, 0));

    // A list whose array is large enough keeps it; only the size changes.
    MonoObject* list = NewList(4);
    ASSERT_NE(nullptr, list);
    // Taken before the call, so the comparison afterwards shows that the list kept this very
    // array.
    MonoArray* items = GetScriptingListItems(list);
    Call(nullptr, kPlayable, "GetInputsInternal", {target, list});
    EXPECT_EQ(items, GetScriptingListItems(list));
    EXPECT_EQ(1, GetScriptingListCount(list));
    EXPECT_EQ(source, mono_array_get(items, MonoObject*, 0));
    // A shorter one gets an array of exactly the count.
    MonoObject* empty = NewList(0);
    Call(nullptr, kPlayable, "GetOutputsInternal", {source, empty});
    EXPECT_EQ(1u, mono_array_length(GetScriptingListItems(empty)));
    EXPECT_EQ(target, mono_array_get(GetScriptingListItems(empty), MonoObject*, 0));

    // A null list is refused before the playable is looked at.
    MonoObject* bare = mono_object_new(mono_domain_get(), ClassOf(kPlayable));
    MonoObject* exception = nullptr;
    Invoke(nullptr, kPlayable, "GetInputsInternal", {bare, nullptr}, &exception);
    EXPECT_EQ("ArgumentException", ExceptionClass(exception));
    EXPECT_EQ("The results list cannot be null", MessageOf(exception));
    // The same bare object with a usable list gets past the list check and now fails on the
    // missing engine playable.
    Invoke(nullptr, kPlayable, "GetInputsInternal", {bare, list}, &exception);
    EXPECT_EQ("GetRef", MessageOf(exception));

    Call(nullptr, kPlayable, "DisconnectInternal", {target, &zero});
    // The former input port answers null once it is disconnected.
    EXPECT_EQ(nullptr, Call(target, kPlayable, "GetInput", {&zero}));
    // Without engine playables there is nothing to disconnect, and no exception.
    Call(nullptr, kPlayable, "DisconnectInternal", {bare, &zero});
}

TEST_F(DirectorCallTest, ReleasingTwiceSchedulesOnceAndLeavesGetRef)
{
    // Made by hand and not through NewPlayable, because that would record the playable for
    // TearDown, which would then schedule it again after this test had released it.
    MonoObject* self = mono_object_new(mono_domain_get(), ClassOf(kPlayable));
    mono_runtime_object_init(self);
    // Kept separately, since the managed object loses its pointer on release and the flag has to
    // be read afterwards.
    Playable* playable = Engine(self);
    ASSERT_NE(nullptr, playable);
    Call(self, kPlayable, "ReleaseEnginePlayable");
    EXPECT_EQ(nullptr, Engine(self));
    // The release only schedules, so the engine playable is still there to be asked until the
    // Director stage runs.
    EXPECT_TRUE(playable->IsScheduledForDestruction());
    // The pointer is already null here. Call fails on any exception, so this line checks that a
    // second release is harmless.
    Call(self, kPlayable, "ReleaseEnginePlayable");
    MonoObject* exception = nullptr;
    Invoke(self, kPlayable, "get_time", {}, &exception);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    EXPECT_EQ("GetRef", MessageOf(exception));
    // Runs the stage in which the Director deals with scheduled playables, so the released one
    // does not linger beyond this test.
    GetDirectorManager().ExecuteStage(kStageRenderImage);
}

TEST_F(DirectorCallTest, APlayerPlaysAndStopsAGraphAndMotionsAnswerTheirFacts)
{
    Orvel::GameObject& go = NewGameObjectWith({ClassTraits_Animator::kClassID});
    Animator& animator = *go.QueryComponent<Animator>();
    // The animator's wrapper is used as a DirectorPlayer below, so the managed Animator must
    // derive from that class.
    MonoObject* player = Wrap(&animator);
    MonoObject* playable = NewPlayable();
    Call(player, "OrvelEngine.Experimental.Director.DirectorPlayer", "PlayInternal", {playable, nullptr});
    // Playing a graph gives the animator a playable controller, and Stop takes it away again.
    EXPECT_NE(nullptr, animator.GetPlayableController());
    Call(player, "OrvelEngine.Experimental.Director.DirectorPlayer", "Stop");
    EXPECT_EQ(nullptr, animator.GetPlayableController());

    AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    clip.SetLegacy(true);
    MonoObject* motion = Wrap(&clip);
    EXPECT_TRUE(Unbox<bool>(Call(motion, "OrvelEngine.Motion", "get_legacy")));
    bool flag = true;
    // The binding ignores the flag and answers false, so true is passed to show that it has no
    // influence.
    EXPECT_FALSE(Unbox<bool>(Call(motion, "OrvelEngine.Motion", "ValidateIfRetargetable", {&flag})));
    EXPECT_FALSE(Unbox<bool>(Call(motion, "OrvelEngine.Motion", "get_isAnimatorMotion")));
    // Compared with the engine's own answer, so the test does not depend on whether a new clip
    // loops by default.
    EXPECT_EQ(clip.IsLooping(), Unbox<bool>(Call(motion, "OrvelEngine.Motion", "get_isLooping")));
}
