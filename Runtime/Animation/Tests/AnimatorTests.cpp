/*
 * Exercises the Animator component from its stored form to the pose it writes into a transform
 * hierarchy. Most tests take a rig and a controller from the AnimatorTest fixture, let AddAnimator
 * build the data sets, advance by UpdateWithDelta, a frame or a direct UpdateAvatars call, and
 * then read back transforms, data sets or pass statistics. The fixture's controller turns
 * Shoulder/Arm about z by 45 degrees a second, so half a second gives the 22.5 degrees that recurs
 * below. The pass statistics are static and add up over calls, so a test either counts on from
 * earlier values or sets them to zero first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/Tests/AnimatorRigFixture.h"
#include "Runtime/Animation/Tests/AnimatorStoredForms.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
/// Degrees of the rotation about z of a rotation about z.
float ZDegrees(const Quaternionf& q)
{
    // For a turn by a about z, q.z is sin(a/2) and q.w is cos(a/2), so atan2 gives half the angle
    // and the factor 2 restores it. A turn of 22.5 degrees is stored as z 0.195 and w 0.981.
    // Identity gives exactly 0, which lets one test compare with EXPECT_EQ.
    return 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f;
}

// Globals because the event callback is a plain function with no test object at hand. The count is
// set to zero before each message. The flag needs no such reset: each code 3 event overwrites it,
// so a count of one shows that it belongs to the current round.
int gEventThreeCalls = 0;
bool gEventThreeSawDataSets = false;

// The listener passes the Animator itself as userData. Looking at the data set inside the callback
// is what shows the order: were the Animator cleared before its listeners are told,
// m_IsInitialized would already be false here.
void RecordEventThree(void* userData, void*, int eventCode)
{
    if (eventCode != 3)
        return;
    ++gEventThreeCalls;
    gEventThreeSawDataSets = static_cast<Animator*>(userData)->GetAvatarDataSet().m_IsInitialized;
}

using animatortest::AnimatorTest;
}

// The component.

TEST_F(AnimatorTest, IsRegisteredUnderTheDirectorPlayerAndStartsEmpty)
{
    // The ids are plain numbers, so renumbering the class fails here even when the code that uses
    // the class constants still agrees with itself.
    EXPECT_TRUE(Object::IsDerivedFromClassID(95, 320));
    EXPECT_STREQ("Animator", Object::ClassIDToString(95));
    Animator& animator = AddAnimator(Rig(), nullptr);
    // With no controller there is nothing to bind, so the data sets are not built although the
    // component is awake.
    EXPECT_FALSE(animator.IsInitialized());
    EXPECT_EQ(Animator::kCullingNone, animator.GetCullingMode());
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    EXPECT_TRUE(animator.GetAllowConstantClipSamplingOptimization());
    EXPECT_EQ(1.0f, animator.GetSpeed());
    // Culling mode 0 counts as visible.
    EXPECT_TRUE(animator.IsVisible());
}

TEST_F(AnimatorTest, StoredFormRoundTripsAndVersionTwoTakesTheUpdateModeFromAnimatePhysics)
{
    AnimatorController& controller = RestController();
    Avatar& avatar = RigAvatar();
    // The culling mode, update mode and hierarchy flag chosen here all differ from those of a
    // fresh Animator. Equality after reading therefore shows that the values came from the bytes.
    Animator& written = AddAnimator(Rig(), &controller, &avatar, Animator::kCullingSkipAll);
    written.SetUpdateModeInternal(Animator::kUpdateModeUnscaledTime);
    written.SetHasTransformHierarchyInternal(false);
    const std::vector<uint8_t> bytes = WriteObject(written);

    int version = 0;
    const std::string text = DescribeObject(written, &version);
    EXPECT_EQ(3, version);
    // The type description is searched as text: the field's own line is cut out and the number
    // after "MetaFlag:" (nine characters) is parsed. Only the one bit is compared, so other flags
    // on these fields may change freely. Both finds are asserted first because substr throws when
    // given npos.
    for (const char* field : {"m_ApplyRootMotion", "m_LinearVelocityBlending", "m_HasTransformHierarchy",
                              "m_AllowConstantClipSamplingOptimization"})
    {
        const size_t at = text.find(std::string(field) + " Type:bool");
        ASSERT_NE(std::string::npos, at) << field << "\n" << text;
        const std::string line = text.substr(at, text.find('\n', at) - at);
        const size_t flag = line.find("MetaFlag:");
        ASSERT_NE(std::string::npos, flag) << line;
        EXPECT_EQ(0x800000u, std::stoul(line.substr(flag + 9)) & 0x800000u) << line;
    }

    const TypeTree tree = GenerateTypeTree(written);
    // The same bytes go through both readers: the streamed one takes the fields by position and
    // must consume all of them, the safe one matches them against the type tree. Writing each copy
    // again must give identical bytes, which also covers fields without an expectation of their
    // own.
    for (int reader = 0; reader < 2; ++reader)
    {
        SCOPED_TRACE(reader == 0 ? "streamed" : "safe");
        Animator& read = AddAnimator(NewGameObject("Copy"), nullptr);
        if (reader == 0)
            EXPECT_EQ(bytes.size(), ReadObject(bytes, read));
        else
            ReadObjectSafe(tree, bytes, read);
        EXPECT_EQ(controller.GetInstanceID(), read.GetControllerPPtr().GetInstanceID());
        EXPECT_EQ(avatar.GetInstanceID(), read.GetAvatarPPtr().GetInstanceID());
        EXPECT_EQ(Animator::kCullingSkipAll, read.GetCullingMode());
        EXPECT_EQ(Animator::kUpdateModeUnscaledTime, read.GetUpdateMode());
        EXPECT_FALSE(read.GetHasTransformHierarchy());
        EXPECT_EQ(bytes, WriteObject(read));
    }

    struct Case
    {
        bool withField;
        bool animatePhysics;
        Animator::UpdateMode expected;
    };
    // Version 2 knew only a yes or no for animating with physics. True becomes
    // kUpdateModeAnimatePhysics, while false and an absent field both become kUpdateModeNormal.
    for (const Case& c : {Case{true, true, Animator::kUpdateModeAnimatePhysics},
                          Case{true, false, Animator::kUpdateModeNormal},
                          Case{false, false, Animator::kUpdateModeNormal}})
    {
        SCOPED_TRACE(c.withField ? (c.animatePhysics ? "true" : "false") : "absent");
        AnimatorV2 v2;
        v2.m_WithAnimatePhysics = c.withField;
        v2.m_AnimatePhysics = c.animatePhysics;
        const TypeTree old = GenerateStoredTypeTree(v2, "Animator", 2);
        Animator& loaded = AddAnimator(NewGameObject("Old"), nullptr);
        // Set to a mode that none of the three cases expects. Without this, a reader that left the
        // mode alone would pass the two cases that expect kUpdateModeNormal.
        loaded.SetUpdateModeInternal(Animator::kUpdateModeUnscaledTime);
        ReadObjectSafe(old, WriteStruct(v2), loaded);
        EXPECT_EQ(c.expected, loaded.GetUpdateMode());
        // None of these three values is what a fresh Animator holds, so they must have been taken
        // from the version 2 data along with the converted mode.
        EXPECT_EQ(Animator::kCullingSkipWrites, loaded.GetCullingMode());
        EXPECT_TRUE(loaded.GetApplyRootMotion());
        EXPECT_FALSE(loaded.GetHasTransformHierarchy());
    }
}

TEST_F(AnimatorTest, StagesPrepareStageAndClockFollowTheUpdateMode)
{
    // One row for each update mode. Animating with physics moves both passes to the fixed update
    // stages but keeps the delta time clock; unscaled time keeps the animation stages and changes
    // only the clock. In each row the prepare stage equals the stage of the first pass, so
    // preparation belongs to the stage that evaluates.
    struct Case
    {
        Animator::UpdateMode mode;
        DirectorStage first, second, prepare;
        DirectorUpdateMode clock;
    };
    for (const Case& c :
         {Case{Animator::kUpdateModeNormal, kStageAnimationBegin, kStageAnimationEnd, kStageAnimationBegin,
               kDirectorUpdateDeltaTime},
          Case{Animator::kUpdateModeAnimatePhysics, kStageFixedUpdate, kStageFixedUpdatePostPhysics, kStageFixedUpdate,
               kDirectorUpdateDeltaTime},
          Case{Animator::kUpdateModeUnscaledTime, kStageAnimationBegin, kStageAnimationEnd, kStageAnimationBegin,
               kDirectorUpdateUnscaledDeltaTime}})
    {
        SCOPED_TRACE((int)c.mode);
        // Added without the fixture's helper so that the update mode and controller are in place
        // before AwakeFromLoad runs, as they would be for a component loaded from disk.
        Animator* animator =
            static_cast<Animator*>(AddComponentUnchecked(Rig(), ClassTraits_Animator::kClassID, nullptr, nullptr));
        animator->SetUpdateModeInternal(c.mode);
        animator->SetControllerInternal(PPtr<RuntimeAnimatorController>(&RestController()));
        animator->AwakeFromLoad(kDefaultAwakeFromLoad);
        dynamic_array<StageDesc> stages(kMemTempAlloc);
        animator->GetStages(stages);
        ASSERT_EQ(2u, stages.size());
        // The order of the array matters: the FK pass must be entry 0 and the IK pass entry 1,
        // each paired with its own stage.
        EXPECT_EQ(&Animator::BatchedFKPass, stages[0].callback);
        EXPECT_EQ(c.first, stages[0].stage);
        EXPECT_EQ(&Animator::BatchedIKPass, stages[1].callback);
        EXPECT_EQ(c.second, stages[1].stage);
        EXPECT_EQ(c.clock, animator->GetTimeUpdateMode());
        ASSERT_NE(nullptr, animator->GetPlayableController());
        EXPECT_EQ(c.prepare, animator->GetPlayableController()->GetPrepareStage());
    }
}

TEST_F(AnimatorTest, TransformChangesReachTheAvatarRoot)
{
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &RestController());
    ASSERT_TRUE(animator.IsInitialized());
    Transform& transform = rig.GetComponentTransform();
    transform.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    transform.SetLocalScale(Vector3f(2.0f, 3.0f, 4.0f));
    // A reference into the avatar memory, so it shows each later change without being fetched
    // again. The nines planted in t are a marker: a call whose mask holds only the scale bit must
    // leave them, although the transform's position has changed too.
    const math::trsX& root = animator.GetAvatarDataSet().m_AvatarMemory->m_AvatarX;
    // A scale change alone stores the lossy scale only (w 1).
    const_cast<math::trsX&>(root).t = math::_float4(9, 9, 9, 9);
    animator.TransformChanged(Transform::kChangedScale);
    EXPECT_EQ(2.0f, root.s.x);
    EXPECT_EQ(4.0f, root.s.z);
    EXPECT_EQ(1.0f, root.s.w);
    EXPECT_EQ(9.0f, root.t.x);
    // Position and rotation together.
    animator.TransformChanged(Transform::kChangedPosition | Transform::kChangedRotation);
    EXPECT_EQ(1.0f, root.t.x);
    EXPECT_EQ(3.0f, root.t.z);
    EXPECT_EQ(0.0f, root.t.w);
    EXPECT_EQ(1.0f, root.q.w);
}

TEST_F(AnimatorTest, NamesHashLikeTheRuntimeInBothEncodings)
{
    const uint16_t lift[] = {'L', 'i', 'f', 't'};
    // zlib's crc32 is the independent reference: the Animator's hash of UTF-16 text must equal the
    // CRC of the same text in UTF-8, and kinetra's own hash must agree. Otherwise a name hashed on
    // one side would not be found on the other.
    EXPECT_EQ((uint32_t)crc32(0, reinterpret_cast<const Bytef*>("Lift"), 4), Animator::Utf16ToCRC32(lift, 4));
    EXPECT_EQ(kinetra::processCRC32("Lift"), Animator::Utf16ToCRC32(lift, 4));
    const uint16_t groesse[] = {'G', 'r', 0xF6, 0xDF, 'e'};
    // The two characters above 0x7F take two bytes each in UTF-8, so five UTF-16 units are hashed
    // as seven bytes. The literal is split before the last "e" because a hex escape takes as many
    // hex digits as follow, and "e" is one.
    const char* utf8 = "Gr\xC3\xB6\xC3\x9F" "e";
    EXPECT_EQ((uint32_t)crc32(0, reinterpret_cast<const Bytef*>(utf8), (uInt)std::strlen(utf8)),
              Animator::Utf16ToCRC32(groesse, 5));
    // A null scripting string is valid input and gives 0, the same value as the CRC of no bytes at
    // all.
    EXPECT_EQ(0u, Animator::ScriptingStringToCRC32(nullptr));
}

TEST_F(AnimatorTest, ClassInitialisationLeavesTheKinetraTablesAndHumanNamesReady)
{
    // The test sets up nothing itself: the CRC table and the bone names must already be there from
    // class initialisation. Callers index the names by bone number, so the count and the first
    // entry are both fixed.
    EXPECT_TRUE(kinetra::crc32_table::initialized);
    const std::vector<OrvelStr> bones = HumanTrait::GetBoneName();
    ASSERT_EQ(54u, bones.size());
    EXPECT_STREQ("Hips", bones[0].c_str());
}

// Set-up.

TEST_F(AnimatorTest, WithoutAvatarTheDataSetOwnsAnEmptyConstantAndFreesOnlyThatOne)
{
    // Without an avatar the data set still needs a constant to point at, so it makes one with a
    // null skeleton and marks it as owned. The mark decides whether clearing the data set frees
    // the constant.
    Animator& own = AddAnimator(Rig(), &RestController());
    ASSERT_TRUE(own.IsInitialized());
    EXPECT_TRUE(own.GetAvatarDataSet().m_OwnsAvatarConstant);
    ASSERT_NE(nullptr, own.GetAvatarDataSet().m_AvatarConstant);
    EXPECT_TRUE(own.GetAvatarDataSet().m_AvatarConstant->m_AvatarSkeleton.IsNull());

    Avatar& avatar = RigAvatar();
    Animator& withAvatar = AddAnimator(Rig("Other"), &RestController(), &avatar);
    ASSERT_TRUE(withAvatar.IsInitialized());
    EXPECT_FALSE(withAvatar.GetAvatarDataSet().m_OwnsAvatarConstant);
    // The same pointer and not a copy: the avatar stays the owner. If ClearObject freed it
    // regardless of the mark, the avatar would be left with a dangling constant.
    EXPECT_EQ(avatar.GetAsset(), withAvatar.GetAvatarDataSet().m_AvatarConstant);
    withAvatar.ClearObject();
    EXPECT_FALSE(withAvatar.IsInitialized());
    // The avatar's constant survives the data set.
    ASSERT_NE(nullptr, avatar.GetAsset());
    EXPECT_FALSE(avatar.GetAsset()->m_AvatarSkeleton.IsNull());
}

TEST_F(AnimatorTest, InactiveOrUnboundAnimatorsStayNotInitializedAndPassesSkipThem)
{
    // Two different reasons for not being built: this Animator has a controller but its object is
    // inactive, the next one is active but has no controller. Prepare must return false for both
    // and not build them on demand.
    Animator& inactive = AddAnimator(Rig("Sleeping", false), &RestController());
    EXPECT_FALSE(inactive.IsInitialized());
    EXPECT_FALSE(inactive.Prepare());
    Animator& unbound = AddAnimator(Rig("Bare"), nullptr);
    EXPECT_FALSE(unbound.IsInitialized());
    EXPECT_FALSE(unbound.Prepare());
    Frame();
    // Neither Animator contributes a job to the passes, so no group is scheduled during the whole
    // frame.
    EXPECT_EQ(0, Animator::GetPassStatistics().jobGroups);
    EXPECT_FALSE(inactive.IsInitialized());
}

TEST_F(AnimatorTest, AssetMessagesClearTheAnimatorAfterTellingItsListenersAndTheNextStageRebuilds)
{
    AnimatorController& controller = RestController();
    Avatar& avatar = RigAvatar();
    Animator& animator = AddAnimator(Rig(), &controller, &avatar);
    animator.AddEvent(&RecordEventThree, &animator);
    // Each of the three messages must have the same effect. The Frame at the end of a round builds
    // the Animator again, which the assertion at the top of the next round depends on.
    for (const MessageIdentifier* message : {&kDidModifyAvatar, &kDidModifyMotion, &kDidModifyAnimatorController})
    {
        SCOPED_TRACE(message->messageName);
        ASSERT_TRUE(animator.IsInitialized());
        gEventThreeCalls = 0;
        MessageData data;
        animator.GetGameObject().SendMessageAny(*message, data);
        // Cleared at once, within the message itself. The rebuild is left to the next stage, so
        // code that runs between the two meets an Animator without data sets.
        EXPECT_FALSE(animator.IsInitialized());
        EXPECT_EQ(1, gEventThreeCalls);
        EXPECT_TRUE(gEventThreeSawDataSets);
        Frame();
        EXPECT_TRUE(animator.IsInitialized());
    }
    // Removed with the same pair of function and user data that was registered.
    animator.RemoveEvent(&RecordEventThree, &animator);
}

TEST_F(AnimatorTest, AGenericRigWithoutMotionHasNoMotionOutputAndAFlattenedOneHasAGlobalPose)
{
    Avatar& avatar = RigAvatar();
    Animator& generic = AddAnimator(Rig(), &RestController(), &avatar);
    ASSERT_TRUE(generic.IsInitialized());
    // Both outputs are optional and stay null for this rig: there is no motion node to report, and
    // the pose goes to real transforms, so no affine skeleton pose is kept.
    EXPECT_EQ(nullptr, generic.GetAvatarDataSet().m_AvatarOutput->m_MotionOutput);
    EXPECT_EQ(nullptr, generic.GetAvatarDataSet().m_AvatarOutput->m_SkeletonAffinePoseOutput);
    kinetra::skeleton::SkeletonPoseAffine* temporary = nullptr;
    // With no affine pose output there is no global pose to give. The out parameter stays null
    // too, so the caller has nothing to free.
    EXPECT_EQ(nullptr, generic.GetGlobalSpaceSkeletonPose(temporary));
    EXPECT_EQ(nullptr, temporary);

    Animator* flat = static_cast<Animator*>(
        AddComponentUnchecked(Rig("Flat"), ClassTraits_Animator::kClassID, nullptr, nullptr));
    flat->SetControllerInternal(PPtr<RuntimeAnimatorController>(&RestController()));
    flat->SetAvatarInternal(PPtr<Avatar>(&avatar));
    // Must be set before AwakeFromLoad, which builds the data sets: the flag decides whether the
    // affine pose output exists.
    flat->SetHasTransformHierarchyInternal(false);
    flat->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(flat->IsInitialized());
    ASSERT_NE(nullptr, flat->GetAvatarDataSet().m_AvatarOutput->m_SkeletonAffinePoseOutput);
    // Before an evaluation: a temporary pose from the default pose, freed by the caller.
    kinetra::skeleton::SkeletonPoseAffine* pose = flat->GetGlobalSpaceSkeletonPose(temporary);
    ASSERT_NE(nullptr, pose);
    // Equality with the out parameter tells the caller that this pose is its own to free. When the
    // two differ, the pose belongs to the Animator.
    EXPECT_EQ(pose, temporary);
    EXPECT_FLOAT_EQ(1.0f, pose->m_X[2].t.x);
    EXPECT_FLOAT_EQ(1.0f, pose->m_X[2].t.y);
    Animator::FreeGlobalSpaceSkeletonPose(temporary);
    // Null is allowed, so a caller can free its out parameter without first asking whether a
    // temporary pose was made.
    Animator::FreeGlobalSpaceSkeletonPose(nullptr);
    // Once written, the output's own pose.
    flat->UpdateWithDelta(0.25f);
    // Before this call temporary still holds the address freed above, so finding it null
    // afterwards shows that the function sets it itself when it hands out the output's own pose.
    EXPECT_EQ(flat->GetAvatarDataSet().m_AvatarOutput->m_SkeletonAffinePoseOutput,
              flat->GetGlobalSpaceSkeletonPose(temporary));
    EXPECT_EQ(nullptr, temporary);
}

TEST_F(AnimatorTest, AGraphWithoutControllerIsBoundFromItsClipsAndItsSetBindingsAreFreed)
{
    AnimationClip& clip = Clip("Rest", "Shoulder/Arm", 45.0f);
    Animator& animator = AddAnimator(Rig(), nullptr);
    EXPECT_FALSE(animator.IsInitialized());
    // The bound graph takes the controller's place as the source of clips. Binding it does not
    // replace the build: CreateObject is still called in each cycle below.
    animator.SetPlayable(&ClipGraph(clip));
    // Taken before the first build, so it is the level to which each ClearObject must return. A
    // single block lost per cycle would leave the count a hundred too high at the end.
    const int64_t before = animator.GetAllocator().GetLiveBlockCount();
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        animator.CreateObject();
        ASSERT_TRUE(animator.IsInitialized());
        // With a controller, the set bindings are held by that controller and shared. Here there
        // is none, so the Animator makes them for itself and has to free them in ClearObject.
        ASSERT_TRUE(animator.OwnsAnimationSetBindings());
        ASSERT_EQ(1u, animator.GetAnimationClipsCache().size());
        animator.ClearObject();
    }
    EXPECT_EQ(before, animator.GetAllocator().GetLiveBlockCount());
}

TEST_F(AnimatorTest, BindingAForeignGraphDropsTheOwnControllerOnceAndForAll)
{
    AnimationClip& clip = Clip("Other", "Shoulder", 10.0f);
    Animator& animator = AddAnimator(Rig(), &RestController());
    ASSERT_NE(nullptr, animator.GetControllerPlayable());
    EXPECT_EQ(animator.GetControllerPlayable(), animator.GetBoundPlayable());
    AnimationClipPlayable& graph = ClipGraph(clip);
    // Binding another graph gives up the controller completely: the reference is emptied as well
    // as the playable, so a later CreateObject builds from the graph and does not bring the
    // controller back.
    animator.SetPlayable(&graph);
    EXPECT_EQ(0, animator.GetControllerPPtr().GetInstanceID());
    EXPECT_EQ(nullptr, animator.GetControllerPlayable());
    EXPECT_EQ(&graph, animator.GetBoundPlayable());
    animator.CreateObject();
    EXPECT_TRUE(animator.IsInitialized());
    // Binding the graph that is already bound changes nothing. In particular it must not clear the
    // data sets just built.
    animator.SetPlayable(&graph);
    EXPECT_TRUE(animator.IsInitialized());
    EXPECT_EQ(&graph, animator.GetBoundPlayable());
}

// The pipeline.

TEST_F(AnimatorTest, UpdateWithDeltaEvaluatesAndWritesTheHierarchyEvenWhenDisabled)
{
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &RestController());
    ASSERT_TRUE(animator.IsInitialized());
    // Disabling keeps the Animator out of the regular passes only; a direct UpdateWithDelta still
    // evaluates and writes.
    animator.SetEnabled(false);
    animator.UpdateWithDelta(0.5f);
    EXPECT_NEAR(22.5f, ZDegrees(ArmOf(rig).GetLocalRotation()), 0.2f);
    EXPECT_NE(0, animator.GetControllerMemory()->m_FirstEval);
    animator.UpdateWithDelta(0.25f);
    // Time adds up over calls: 0.5 + 0.25 seconds at 45 degrees a second is 33.75 degrees. A call
    // that restarted the clip would give 11.25.
    EXPECT_NEAR(33.75f, ZDegrees(ArmOf(rig).GetLocalRotation()), 0.2f);
}

TEST_F(AnimatorTest, NoJobsRunNothingAndTheJobArrayLeavesTheStackAfter124Jobs)
{
    // With no jobs the call returns before it chooses where the job array lives, so neither
    // counter moves.
    Animator::UpdateAvatars(nullptr, 0, true, true, false);
    EXPECT_EQ(0, Animator::GetPassStatistics().stackJobArrays + Animator::GetPassStatistics().heapJobArrays);
    // Jobs without controller, Animator or playable: they take up room in the job array but
    // schedule no work. This isolates the size limit, where 124 jobs still fit the stack and the
    // 125th moves the array to the heap.
    std::vector<DirectorJob> jobs(125, DirectorJob{nullptr, nullptr, 0, nullptr, 0});
    Animator::UpdateAvatars(jobs.data(), 124, true, true, false);
    EXPECT_EQ(1, Animator::GetPassStatistics().stackJobArrays);
    EXPECT_EQ(0, Animator::GetPassStatistics().heapJobArrays);
    Animator::UpdateAvatars(jobs.data(), 125, true, true, false);
    EXPECT_EQ(1, Animator::GetPassStatistics().heapJobArrays);
    EXPECT_EQ(0, Animator::GetPassStatistics().jobGroups);
}

TEST_F(AnimatorTest, TwoAnimatorsOfAStageShareOneJobGroupPerStep)
{
    Orvel::GameObject& first = Rig("First");
    Orvel::GameObject& second = Rig("Second");
    AddAnimator(first, &RestController());
    AddAnimator(second, &RestController());
    // The stages are run one by one so that the count can be read between them. Two Animators in
    // one stage must raise it by one, not by two.
    GetDirectorManager().ExecuteStage(kStageAnimationBegin);
    // The FK pass: one evaluation group.
    EXPECT_EQ(1, Animator::GetPassStatistics().jobGroups);
    GetDirectorManager().ExecuteStage(kStageAnimationEnd);
    // The IK pass of generic rigs: one write group.
    EXPECT_EQ(2, Animator::GetPassStatistics().jobGroups);

    Animator::SetScheduleOneGroupPerAnimator(true);
    Frame();
    // The count goes on from 2: with a group for each Animator, two Animators times two steps add
    // 4, which makes 6.
    EXPECT_EQ(6, Animator::GetPassStatistics().jobGroups);
}

TEST_F(AnimatorTest, NullPlayablesAreLeftOutOfTheForwardPassButStillWritten)
{
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &RestController());
    animator.UpdateWithDelta(0.5f);
    const float written = ZDegrees(ArmOf(rig).GetLocalRotation());
    // Turning the arm back by hand makes a later write visible. Without it the final comparison
    // would hold even if nothing had been written.
    ArmOf(rig).SetLocalRotation(Quaternionf::identity());
    // A controller of the test's own, with no playable attached. Its job below carries a null
    // playable too, which is the case under test.
    PlayableController controller;
    controller.Tick(0.5f);
    DirectorJob job{&controller, &animator, 0, nullptr, 0};
    Animator::GetPassStatistics() = Animator::PassStatistics{0, 0, 0};
    // The first two flags select the FK and the IK pass. With the FK pass alone, a null playable
    // leaves nothing to evaluate and no group is scheduled.
    Animator::UpdateAvatars(&job, 1, true, false, false);
    EXPECT_EQ(0, Animator::GetPassStatistics().jobGroups);
    Animator::UpdateAvatars(&job, 1, true, true, false);
    // Only the IK pass's write: the last evaluated pose again.
    EXPECT_EQ(1, Animator::GetPassStatistics().jobGroups);
    EXPECT_NEAR(written, ZDegrees(ArmOf(rig).GetLocalRotation()), 0.01f);
}

// A job whose controller was destroyed in this stage (its removal still
// queued) is left out of both passes; the others of the batch play, whether
// the destroyed one comes first, in the middle or last.
TEST_F(AnimatorTest, AJobOfADestroyedControllerIsLeftOutOfBothPasses)
{
    // The position is varied because leaving out the first, a middle or the last job shifts the
    // others differently. An error in pairing jobs with their results would show in only some of
    // the rounds.
    for (int destroyed = 0; destroyed < 3; ++destroyed)
    {
        SCOPED_TRACE(destroyed);
        std::vector<Orvel::GameObject*> rigs;
        std::vector<PlayableController*> controllers;
        std::vector<DirectorJob> jobs;
        for (int i = 0; i < 3; ++i)
        {
            Orvel::GameObject& rig = Rig();
            Animator& animator = AddAnimator(rig, &RestController());
            ArmOf(rig).SetLocalRotation(Quaternionf::identity());
            // On the heap because ownership splits later: the destroyed controller is freed by the
            // manager, the other two are deleted by the test.
            PlayableController* controller = new (kMemDirector, 16, __FILE__, __LINE__) PlayableController();
            controller->Tick(0.5f);
            rigs.push_back(&rig);
            controllers.push_back(controller);
            jobs.push_back(DirectorJob{controller, &animator, 0, animator.GetBoundPlayable(), 0});
        }
        // Destroy only queues the removal, so the object still exists while the passes run, and
        // the job array still points at it.
        controllers[(size_t)destroyed]->Destroy();
        // Forced, so that the controllers advance by the clocks' half second within the passes.
        Animator::UpdateAvatars(jobs.data(), jobs.size(), true, false, true);
        // The IK pass is a separate call, so it has to recognise the destroyed controller again by
        // itself. Were it left out of the FK pass only, its rig could still be written here.
        Animator::UpdateAvatars(jobs.data(), jobs.size(), false, true, true);
        for (int i = 0; i < 3; ++i)
        {
            const float degrees = ZDegrees(ArmOf(*rigs[(size_t)i]).GetLocalRotation());
            if (i == destroyed)
                EXPECT_EQ(0.0f, degrees) << i;
            else
                EXPECT_NEAR(22.5f, degrees, 0.2f) << i;
        }
        // The manager frees the destroyed controller.
        GetDirectorManager().ExecuteStage(kStageRenderImage);
        // Only the two survivors are deleted; the third was freed by the stage above, and deleting
        // it here would free it twice.
        for (int i = 0; i < 3; ++i)
            if (i != destroyed)
                delete controllers[(size_t)i];
        for (Orvel::GameObject* rig : rigs)
            DestroyObjectHighLevel(rig);
    }
}

TEST_F(AnimatorTest, AnInvisibleSkipAllAnimatorIsEvaluatedWhileItsFirstEvaluationIsPending)
{
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &RestController(), nullptr, Animator::kCullingSkipAll);
    ASSERT_TRUE(animator.IsInitialized());
    // Invisible together with kCullingSkipAll would normally let the evaluation be skipped. The
    // pending first evaluation is what overrides this.
    EXPECT_FALSE(animator.IsVisible());
    m_Time->m_ActiveTime.m_DeltaTime = 0.02f;
    for (int frame = 0; frame < 3; ++frame)
    {
        Animator::GetPassStatistics() = Animator::PassStatistics{0, 0, 0};
        GetDirectorManager().OnAdvanceTime();
        GetDirectorManager().ExecuteStage(kStageAnimationBegin);
        // The statistics are set to zero each frame and read before the End stage could add a
        // group, so the 1 is this frame's FK evaluation. The flag is still set after each frame,
        // so culling does not take hold in any of the three.
        EXPECT_EQ(1, Animator::GetPassStatistics().jobGroups) << frame;
        GetDirectorManager().ExecuteStage(kStageAnimationEnd);
        EXPECT_TRUE(animator.GetAvatarDataSet().m_AvatarMemory->m_FirstEval) << frame;
    }
}

// The move loop takes every controller of an Animator it moves past its first evaluation (the flag that
// evaluation set goes from 1 to 2, and the next evaluation sends update messages, not enter messages): a
// controller swapped in, a memory made again, an Animator.Update by hand or an Animator added between two
// frames is past it after the next frame, and the Animators left alone stay past it.
TEST_F(AnimatorTest, EveryControllerIsPastItsFirstEvaluationAfterTheFrameThatEvaluatedIt)
{
    enum Change
    {
        kNothing,
        kControllerSwapped,
        kSwappedAndUpdatedByHand,
        kDisabledUpdatedByHand,
        kReenabled,
        kAnimatorAdded,
    };
    const std::pair<Change, const char*> cases[] = {
        {kNothing, "nothing"},
        {kControllerSwapped, "controller swapped"},
        {kSwappedAndUpdatedByHand, "swapped and updated by hand"},
        {kDisabledUpdatedByHand, "disabled, updated by hand"},
        {kReenabled, "disabled and enabled"},
        {kAnimatorAdded, "an Animator added"},
    };
    m_Time->m_ActiveTime.m_DeltaTime = 0.02f;
    for (const std::pair<Change, const char*>& c : cases)
    {
        // Plain names, not a structured binding: the lambda below captures them.
        const Change change = c.first;
        const char* const name = c.second;
        std::vector<Animator*> animators;
        animators.push_back(&AddAnimator(Rig("First"), &RestController()));
        animators.push_back(&AddAnimator(Rig("Second"), &RestController()));
        // The clock advances before the stages run, so that each frame has its own time step.
        auto frame = [] {
            GetDirectorManager().OnAdvanceTime();
            Frame();
        };
        // Returns nothing because ASSERT_NE needs a void function; a failure leaves only this
        // lambda. The memory is fetched on each call because a controller swap replaces it, and a
        // pointer kept from before would be stale.
        auto expectPast = [&](const char* when) {
            for (size_t i = 0; i < animators.size(); ++i)
            {
                const kinetra::animation::ControllerMemory* memory = animators[i]->GetControllerMemory();
                ASSERT_NE(nullptr, memory) << name << ", " << when << ", Animator " << i;
                EXPECT_EQ(2, memory->m_FirstEval) << name << ", " << when << ", Animator " << i;
            }
        };
        // Two frames bring both Animators past their first evaluation, so that whatever is found
        // later was caused by the change and not by the start.
        frame();
        frame();
        expectPast("before the change");
        Animator& first = *animators[0];
        switch (change)
        {
        case kNothing:
            break;
        case kControllerSwapped:
            first.SetRuntimeAnimatorController(&RestController());
            // The swap built new controller memory at once, and its flag starts at 0: not
            // evaluated yet. The frame below must take it to 2 in one go.
            ASSERT_EQ(0, first.GetControllerMemory()->m_FirstEval) << name;
            break;
        case kSwappedAndUpdatedByHand:
            first.SetRuntimeAnimatorController(&RestController());
            first.UpdateWithDelta(0.1f);
            // One update by hand runs the whole sequence, evaluation and move loop, so the flag
            // goes from 0 past 1 to 2 within the call.
            EXPECT_EQ(2, first.GetControllerMemory()->m_FirstEval) << name;
            break;
        case kDisabledUpdatedByHand:
            first.SetRuntimeAnimatorController(&RestController());
            first.SetEnabled(false);
            // A step of zero seconds still counts as an evaluation, so even this call must take
            // the flag to 2 while the Animator is disabled.
            first.UpdateWithDelta(0.0f);
            EXPECT_EQ(2, first.GetControllerMemory()->m_FirstEval) << name;
            first.SetEnabled(true);
            break;
        case kReenabled:
            first.SetEnabled(false);
            first.SetEnabled(true);
            break;
        case kAnimatorAdded:
            // The reference first stays good when the vector grows, since it refers to the
            // Animator and not to the vector's element.
            animators.push_back(&AddAnimator(Rig("Third"), &RestController()));
            break;
        }
        frame();
        expectPast("after the next frame");
        frame();
        expectPast("a frame later");
        // Removes this case's rigs; otherwise their Animators would take part in the frames of the
        // next case.
        for (Animator* animator : animators)
            DestroyObjectHighLevel(&animator->GetGameObject());
    }
}

TEST_F(AnimatorTest, EveryTransformChangeArrivesOnTheMainThreadAfterTheWrites)
{
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &RestController());
    // The masks are read right after this call, with no frame in between, so the changes made by
    // the jobs have to be sent before UpdateWithDelta returns.
    animator.UpdateWithDelta(0.5f);
    // The worker writes left no pending change behind: the main thread sent them.
    EXPECT_EQ(0, ArmOf(rig).m_PendingChangeMask);
    EXPECT_EQ(0, Child(rig, 0).m_PendingChangeMask);
}

TEST_F(AnimatorTest, AnOverrideControllerWithNothingToOverrideBindsNothing)
{
    AnimatorOverrideController* empty =
        NewObject<AnimatorOverrideController>(ClassTraits_AnimatorOverrideController::kClassID);
    Animator& animator = AddAnimator(Rig(), empty);
    // The override controller wraps no controller and so offers no clips. The Animator then stays
    // unbuilt without a binding constant, and a frame does not change that.
    EXPECT_FALSE(animator.IsInitialized());
    EXPECT_EQ(nullptr, animator.GetBindingsDataSet().m_GenericBindingConstant);
    Frame();
    EXPECT_FALSE(animator.IsInitialized());

    // Overriding a controller, it plays that controller's clips.
    AnimatorOverrideController* over =
        NewObject<AnimatorOverrideController>(ClassTraits_AnimatorOverrideController::kClassID);
    // Set before the Animator is added, so that the build already finds the wrapped controller's
    // clips. With nothing replaced, the result is the same 22.5 degrees as with the controller
    // alone.
    over->SetAnimatorController(PPtr<RuntimeAnimatorController>(&RestController()));
    Orvel::GameObject& rig = Rig("Overridden");
    Animator& overridden = AddAnimator(rig, over);
    ASSERT_TRUE(overridden.IsInitialized());
    overridden.UpdateWithDelta(0.5f);
    EXPECT_NEAR(22.5f, ZDegrees(ArmOf(rig).GetLocalRotation()), 0.2f);
}

TEST_F(AnimatorTest, DeactivationClearsAndResetRestoresTheStoredDefaults)
{
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &RestController(), nullptr, Animator::kCullingSkipWrites);
    ASSERT_TRUE(animator.IsInitialized());
    rig.Deactivate(Orvel::kNormalDeactivate);
    EXPECT_FALSE(animator.IsInitialized());
    EXPECT_TRUE(animator.GetContainedRenderers().empty());
    // Moved away from the defaults so that Reset has something to restore; the culling mode
    // already differs since the Animator was added.
    animator.SetUpdateModeInternal(Animator::kUpdateModeUnscaledTime);
    animator.SetHasTransformHierarchyInternal(false);
    animator.Reset();
    EXPECT_EQ(Animator::kCullingNone, animator.GetCullingMode());
    EXPECT_EQ(Animator::kUpdateModeNormal, animator.GetUpdateMode());
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    EXPECT_FALSE(animator.GetApplyRootMotion());
}

// A clip destroyed while its controller's Animator plays it: the controller's
// bindings, built once and holding the clip itself, drop it before the users
// are told; the Animator is built again from them and plays on without it.
TEST_F(AnimatorTest, AClipDestroyedWhileItsControllerPlaysIsDroppedFromTheBindings)
{
    AnimationClip& rest = Clip("Rest", "Shoulder/Arm", 45.0f);
    AnimatorController& controller = Controller({&rest});
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &controller);
    animator.UpdateWithDelta(0.1f);
    ASSERT_TRUE(animator.IsInitialized());
    ASSERT_NE(nullptr, controller.GetAnimationSetBindings());
    // Kept as a reference across the destruction. The check below then shows that the slot was
    // emptied in place, in the very set the controller already had.
    const kinetra::animation::AnimationSet& set = *controller.GetAnimationSetBindings()->animationSet;
    ASSERT_EQ(&rest, set.m_ClipConstant[0].m_Clip);

    DestroySingleObject(&rest);
    // The order matters: the Animator builds itself again from this set, so a slot still pointing
    // at the clip would lead it to freed memory.
    EXPECT_EQ(nullptr, set.m_ClipConstant[0].m_Clip);
    EXPECT_FALSE(animator.IsInitialized()) << "the controller told its Animator";
    // Builds the Animator again on demand, now from a set whose only clip slot is null.
    animator.UpdateWithDelta(0.1f);
    EXPECT_TRUE(animator.IsInitialized());
    Frame();
    EXPECT_TRUE(animator.IsInitialized());
}
