// The avatar builder, animator utility and runtime animator controller calls
// from managed code: their registration, the game object check, the logged
// build error with the invalid avatar it still returns, the controller's clip
// array and the hierarchy calls.

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Fixture for calling the managed side by name. Call runs a method through Mono and hands any
// exception back to the test, ExceptionText turns that exception into a string to compare, IsValid
// asks a managed avatar for its state, and Rig supplies a two-transform hierarchy.
class AvatarBuilderCallsTest : public ScriptComponentTest
{
protected:
    // Finds the method by name and argument count alone, so the size of the argument list must
    // match the managed signature. Objects go in as MonoObject pointers, structs as the address of
    // the value. Pass self for instance methods and leave it null for static ones. The exception
    // slot is cleared before each invoke, so a test can reuse one variable without seeing the
    // result of an earlier call.
    static MonoObject* Call(const char* type, const char* method, std::vector<void*> arguments, MonoObject** exception,
                            MonoObject* self = nullptr)
    {
        MonoClass* klass = TestClass("OrvelEngine", type);
        EXPECT_NE(nullptr, klass) << type;
        MonoMethod* target = klass ? mono_class_get_method_from_name(klass, method, (int)arguments.size()) : nullptr;
        EXPECT_NE(nullptr, target) << type << "::" << method;
        *exception = nullptr;
        return target ? mono_runtime_invoke(target, self, arguments.data(), exception) : nullptr;
    }
    // Gives "ClassName: message", for example "NullReferenceException: go is null". Without an
    // exception it gives an empty string, so it can be streamed into any assertion message. An
    // exception with an empty message still ends in a colon and a space.
    static std::string ExceptionText(MonoObject* exception)
    {
        if (exception == nullptr)
            return std::string();
        MonoClass* klass = mono_object_get_class(exception);
        // The lookup also walks the base classes, which is how it finds the Message property
        // inherited from System.Exception.
        MonoProperty* message = mono_class_get_property_from_name(klass, "Message");
        MonoObject* text = message ? mono_property_get_value(message, exception, nullptr, nullptr) : nullptr;
        return std::string(mono_class_get_name(klass)) + ": " + MonoStringToCpp(reinterpret_cast<MonoString*>(text));
    }
    static bool IsValid(MonoObject* avatar)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = Call("Avatar", "get_isValid", {}, &exception, avatar);
        EXPECT_EQ(nullptr, exception) << ExceptionText(exception);
        // A bool result comes back boxed. A null result, as after an exception, counts as not
        // valid and is never unboxed.
        return result != nullptr && *static_cast<bool*>(mono_object_unbox(result));
    }
    // Root with a single child, Arm. Tests rely on these numbers: the generic avatar has a
    // skeleton count of 2 and the root has one child.
    Orvel::GameObject& Rig()
    {
        Orvel::GameObject& root = NewGameObject("Root");
        Transform& arm = NewGameObject("Arm").GetComponentTransform();
        arm.SetParent(&root.GetComponentTransform(), Transform::kKeepLocalPose);
        return root;
    }
};
}

TEST_F(AvatarBuilderCallsTest, BuildsNeedAGameObject)
{
    MonoObject* exception = nullptr;
    LogCapture log;
    // With a null game object the call throws and yields no avatar. This differs from a failed
    // build, which returns an invalid avatar and logs.
    EXPECT_EQ(nullptr, Call("AvatarBuilder", "BuildGenericAvatar", {nullptr, MonoStringNew("x")}, &exception));
    EXPECT_EQ("NullReferenceException: go is null", ExceptionText(exception));
    MonoHumanDescription description = {};
    EXPECT_EQ(nullptr, Call("AvatarBuilder", "INTERNAL_CALL_BuildHumanAvatarMono", {nullptr, &description}, &exception));
    EXPECT_EQ("NullReferenceException: go is null", ExceptionText(exception));
    // The capture was opened before both calls, so this covers the generic and the human refusal:
    // the exception is the only report.
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(AvatarBuilderCallsTest, GenericBuildsReturnTheAvatarAndLogTheBuildError)
{
    Orvel::GameObject& root = Rig();
    MonoObject* go = Scripting::ScriptingWrapperFor(&root);
    MonoObject* exception = nullptr;
    MonoObject* valid = Call("AvatarBuilder", "BuildGenericAvatar", {go, MonoStringNew("")}, &exception);
    ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
    ASSERT_NE(nullptr, valid);
    EXPECT_TRUE(IsValid(valid));
    Avatar* avatar = static_cast<Avatar*>(Scripting::GetCachedPtrFromScriptingWrapper(valid));
    ASSERT_NE(nullptr, avatar);
    // The avatar was made by the managed call and not through NewObject, so the test has to hand
    // it to the fixture itself.
    Track(avatar);
    // One entry for Root and one for Arm.
    EXPECT_EQ(2u, avatar->GetAsset()->m_AvatarSkeleton->m_Count);

    LogCapture log;
    // No transform in the rig has this name, so the build itself fails. That must not surface as a
    // managed exception: the caller gets a non-null avatar and has to ask isValid.
    MonoObject* invalid = Call("AvatarBuilder", "BuildGenericAvatar", {go, MonoStringNew("NoSuchBone")}, &exception);
    ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
    ASSERT_NE(nullptr, invalid);
    // Even a failed build leaves a native avatar behind the wrapper, so it is tracked like the
    // valid one.
    Track(static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(invalid)));
    EXPECT_FALSE(IsValid(invalid));
    ASSERT_EQ(1u, log.Messages().size());
    // The prefix carries the name of the game object passed in, and the trailing newline is part
    // of the captured text.
    EXPECT_EQ("AvatarBuilder 'Root': Cannot find root motion transform 'NoSuchBone'\n", log.Messages()[0].first);
    EXPECT_EQ(kLogModeError, log.Messages()[0].second);

    // The humanoid build of a description without bones fails the same way.
    MonoHumanDescription description = {};
    MonoObject* human = Call("AvatarBuilder", "INTERNAL_CALL_BuildHumanAvatarMono", {go, &description}, &exception);
    ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
    ASSERT_NE(nullptr, human);
    Track(static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(human)));
    EXPECT_FALSE(IsValid(human));
    // The capture is still the one opened for the generic failure, so messages add up: index 0 is
    // the root motion error, index 1 the missing bone.
    ASSERT_EQ(2u, log.Messages().size());
    EXPECT_EQ("AvatarBuilder 'Root': Required human bone 'Hips' not found\n", log.Messages()[1].first);
}

TEST_F(AvatarBuilderCallsTest, ControllerClipsAreWrappedInOrderWithNullForMissingOnes)
{
    AnimatorController* controller = NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(controller);
    MonoObject* exception = nullptr;
    MonoArray* clips =
        reinterpret_cast<MonoArray*>(Call("RuntimeAnimatorController", "get_animationClips", {}, &exception, wrapper));
    ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
    ASSERT_NE(nullptr, clips);
    // A controller without clips gives an empty array, not null, so managed code can loop over it
    // unchecked.
    EXPECT_EQ(0u, mono_array_length(clips));

    AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    PPtr<AnimationClip> missing;
    // An instance ID set by hand with no clip created for it, so the pointer is set but resolves
    // to nothing.
    missing.SetInstanceID(987654321);
    controller->GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(clip));
    controller->GetAnimationClipsForEdit().push_back(missing);
    // The same wrapper is asked again after the list changed, so the getter must build its array
    // from the current clips and not repeat the earlier empty one.
    clips = reinterpret_cast<MonoArray*>(Call("RuntimeAnimatorController", "get_animationClips", {}, &exception, wrapper));
    ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
    ASSERT_EQ(2u, mono_array_length(clips));
    MonoObject* first = mono_array_get(clips, MonoObject*, 0);
    // Identity, not just equality of content: the array holds the same managed wrapper that the
    // native clip already has.
    EXPECT_EQ(Scripting::ScriptingWrapperFor(clip), first);
    EXPECT_STREQ("AnimationClip", mono_class_get_name(mono_object_get_class(first)));
    // The missing clip keeps its slot as null. Dropping it would shorten the array to 1 and shift
    // the clips after it.
    EXPECT_EQ(nullptr, mono_array_get(clips, MonoObject*, 1));
    // The array's element type must be the concrete clip class, since the managed caller receives
    // it as AnimationClip[].
    EXPECT_STREQ("AnimationClip[]", mono_class_get_name(mono_object_get_class(reinterpret_cast<MonoObject*>(clips))));
}

#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/Tests/HumanRigFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"

namespace
{
// mono_object_new allocates zeroed memory without running a constructor, so the handler has no
// native pointer until the test calls Internal_HumanPoseHandler itself.
MonoObject* NewManagedPoseHandler()
{
    MonoClass* klass = TestClass("OrvelEngine", "HumanPoseHandler");
    EXPECT_NE(nullptr, klass);
    return klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
}
void* ManagedPoseHandlerPtr(MonoObject* handler)
{
    // A Mono object starts with a header of two pointers, 16 bytes on a 64-bit build, and this
    // reads the slot right after it. It holds only while the native pointer is the first field of
    // the managed class.
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(handler) + 16);
}
}

// Walks one handler through its whole life: construct, construct again, read a pose, refuse bad
// muscle arrays, dispose, dispose again, then use after disposal. The steps build on each other,
// so their order matters.
TEST_F(AvatarBuilderCallsTest, PoseHandlerLifeAndRefusals)
{
    Orvel::GameObject& root = NewGameObject("Root");
    HumanDescription description;
    // MakeHumanRig calls the lambda for the transforms it needs, so they are created through the
    // fixture's NewGameObject. It also fills in the description that the build below uses.
    MakeHumanRig(root.GetComponentTransform(), description,
                 [this](const char* name, Transform& parent, const Vector3f& position) -> Transform& {
                     Transform& child = NewGameObject(name).GetComponentTransform();
                     child.SetParent(&parent, Transform::kKeepLocalPose);
                     child.SetLocalPosition(position);
                     return child;
                 });
    Avatar* human = NewObject<Avatar>(ClassTraits_Avatar::kClassID);
    AvatarBuilder::Options options;
    options.avatarType = kHumanoid;
    options.readTransform = true;
    // BuildAvatar reports failure through its returned text, so an empty string means success. The
    // handler needs a working human avatar, hence the assert.
    ASSERT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(*human, root, false, description, options));
    MonoObject* avatar = Scripting::ScriptingWrapperFor(human);
    MonoObject* exception = nullptr;
    MonoObject* transform = Scripting::ScriptingWrapperFor(&root.GetComponentTransform());

    MonoObject* handler = NewManagedPoseHandler();
    ASSERT_NE(nullptr, handler);
    MonoClass* singleClass = mono_get_single_class();
    // The two lengths sit on either side of the limit: 60 floats are accepted, 59 are refused.
    MonoArray* muscles = mono_array_new(mono_domain_get(), singleClass, 60);
    MonoArray* shortMuscles = mono_array_new(mono_domain_get(), singleClass, 59);
    Vector3f position(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 1);
    {
        // A second construction releases the first native handler.
        kinetra::test::RecordingEngineAllocator engine;
        Call("HumanPoseHandler", "Internal_HumanPoseHandler", {avatar, transform}, &exception, handler);
        ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
        ASSERT_NE(nullptr, ManagedPoseHandlerPtr(handler));
        // Blocks still held after one construction. The recorder was created before the handler,
        // so its allocations are all counted.
        const size_t oneHandler = engine.allocations.size() - engine.frees.size();
        EXPECT_GT(oneHandler, 0u);
        Call("HumanPoseHandler", "Internal_HumanPoseHandler", {avatar, transform}, &exception, handler);
        ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
        // The count held must not grow. If one handler kept 5 blocks, two constructions would make
        // 10 allocations and 5 frees, leaving 5 again; a leaked first handler would leave 10.
        EXPECT_EQ(oneHandler, engine.allocations.size() - engine.frees.size());
        MonoObject* got = Call("HumanPoseHandler", "INTERNAL_CALL_Internal_GetHumanPose",
                               {handler, &position, &rotation, muscles}, &exception);
        ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
        EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(got)));
        // The position started at zero, so a height above 0.5 shows that the call wrote the pose
        // back through the pointer.
        EXPECT_GT(position.y, 0.5f);
        Call("HumanPoseHandler", "INTERNAL_CALL_Internal_SetHumanPose", {handler, &position, &rotation, shortMuscles},
             &exception);
        EXPECT_EQ("ArgumentException: muscles array is too short", ExceptionText(exception));
        // A null array is refused with the same exception as one that is too short.
        Call("HumanPoseHandler", "INTERNAL_CALL_Internal_GetHumanPose", {handler, &position, &rotation, nullptr},
             &exception);
        EXPECT_EQ("ArgumentException: muscles array is too short", ExceptionText(exception));

        Call("HumanPoseHandler", "Dispose", {}, &exception, handler);
        ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
        // Dispose clears the managed field as well as freeing the native handler, so later calls
        // can tell that it is gone.
        EXPECT_EQ(nullptr, ManagedPoseHandlerPtr(handler));
        // Every allocation since the recorder started is paired with a free, including those made
        // by the pose calls and the refused ones.
        EXPECT_EQ(engine.allocations.size(), engine.frees.size());
    }
    // Disposing twice is allowed and does nothing visible the second time.
    Call("HumanPoseHandler", "Dispose", {}, &exception, handler);
    EXPECT_EQ(nullptr, exception) << ExceptionText(exception);
    // After disposal both calls answer false instead of throwing. The full-length array is passed
    // so that the length check cannot be what stops them.
    for (const char* method : {"INTERNAL_CALL_Internal_GetHumanPose", "INTERNAL_CALL_Internal_SetHumanPose"})
    {
        MonoObject* answer = Call("HumanPoseHandler", method, {handler, &position, &rotation, muscles}, &exception);
        ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
        EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(answer))) << method;
    }
}

#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"

void RegisterModuleICalls_Animation();

// Pins the order in which the module registers these calls, and that each has a managed
// declaration. Adding, removing or moving a call in one of the six groups means updating the count
// and the indices here.
TEST_F(AvatarBuilderCallsTest, AvatarGroupsRegisterInTheModulesOrder)
{
    const std::vector<std::string> all = registrationtests::RecordRegistration(&RegisterModuleICalls_Animation);
    std::vector<std::string> names;
    for (const std::string& name : all)
    {
        for (const char* group : {"OrvelEngine.AnimatorUtility::", "OrvelEngine.AvatarBuilder::",
                                  "OrvelEngine.RuntimeAnimatorController::", "OrvelEngine.Avatar::",
                                  "OrvelEngine.HumanTrait::", "OrvelEngine.HumanPoseHandler::"})
        {
            // The prefixes end in "::", so "OrvelEngine.Avatar::" does not match names of
            // AvatarBuilder, and no name is collected twice. Names from other groups are skipped,
            // while the recorded order is kept.
            if (name.compare(0, std::strlen(group), group) == 0)
                names.push_back(name);
        }
    }
    // The 31 calls of the avatar side.
    ASSERT_EQ(31u, names.size());
    EXPECT_EQ("OrvelEngine.RuntimeAnimatorController::get_animationClips", names[0]);
    EXPECT_EQ("OrvelEngine.AnimatorUtility::OptimizeTransformHierarchy", names[1]);
    EXPECT_EQ("OrvelEngine.AnimatorUtility::DeoptimizeTransformHierarchy", names[2]);
    EXPECT_EQ("OrvelEngine.AvatarBuilder::INTERNAL_CALL_BuildHumanAvatarMono", names[3]);
    EXPECT_EQ("OrvelEngine.AvatarBuilder::BuildGenericAvatar", names[4]);
    EXPECT_EQ("OrvelEngine.Avatar::get_isValid", names[5]);
    const char* const handler[] = {"Dispose", "Internal_HumanPoseHandler", "INTERNAL_CALL_Internal_GetHumanPose",
                                   "INTERNAL_CALL_Internal_SetHumanPose"};
    // The pose handler calls come last, at indices 27 to 30 of the 31.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::string("OrvelEngine.HumanPoseHandler::") + handler[i], names[27 + i]);
    // Also covers indices 6 to 26, which are not compared by name above.
    for (const std::string& name : names)
        EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(name)) << name;
}

TEST_F(AvatarBuilderCallsTest, HierarchyCallsNeedAGameObjectAndTakeANullNameArray)
{
    MonoObject* exception = nullptr;
    MonoArray* names = mono_array_new(mono_domain_get(), mono_get_string_class(), 1);
    mono_array_setref(names, 0, MonoStringNew("Arm"));
    Call("AnimatorUtility", "OptimizeTransformHierarchy", {nullptr, names}, &exception);
    // Unlike the builder calls, these throw with an empty message, so only the class name, colon
    // and space remain.
    EXPECT_EQ("NullReferenceException: ", ExceptionText(exception));
    Call("AnimatorUtility", "DeoptimizeTransformHierarchy", {nullptr}, &exception);
    EXPECT_EQ("NullReferenceException: ", ExceptionText(exception));

    // A destroyed game object is null as well.
    Orvel::GameObject& doomed = NewGameObject("Doomed");
    // The wrapper has to be fetched before the object is destroyed, because the native reference
    // must not be used afterwards. The managed object itself stays non-null.
    MonoObject* doomedWrapper = Scripting::ScriptingWrapperFor(&doomed);
    DestroyObjectHighLevel(&doomed);
    Call("AnimatorUtility", "OptimizeTransformHierarchy", {doomedWrapper, nullptr}, &exception);
    EXPECT_EQ("NullReferenceException: ", ExceptionText(exception));

    // Without an Animator nothing is optimised, with or without names.
    Orvel::GameObject& root = Rig();
    MonoObject* go = Scripting::ScriptingWrapperFor(&root);
    LogCapture log;
    Call("AnimatorUtility", "OptimizeTransformHierarchy", {go, nullptr}, &exception);
    EXPECT_EQ(nullptr, exception) << ExceptionText(exception);
    Call("AnimatorUtility", "OptimizeTransformHierarchy", {go, names}, &exception);
    EXPECT_EQ(nullptr, exception) << ExceptionText(exception);
    Call("AnimatorUtility", "DeoptimizeTransformHierarchy", {go}, &exception);
    EXPECT_EQ(nullptr, exception) << ExceptionText(exception);
    // Arm is still under Root, so neither the optimise calls nor the deoptimise call touched the
    // hierarchy.
    EXPECT_EQ(1u, root.GetComponentTransform().GetChildrenCount());
    EXPECT_TRUE(log.Messages().empty());
}
