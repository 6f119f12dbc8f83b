#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Animation/kinetra/BlendTree.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Director/PlayableController.h"

namespace
{
class AnimatorSwitching : public animatortest::AnimatorTest
{
protected:
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        animatortest::AnimatorTest::TearDown();
    }
    bool m_WasPlaying = IsWorldPlaying();
};

float SwitchingZDegrees(const Quaternionf& q)
{
    return 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f;
}

float CurrentStateTime(Animator& animator)
{
    AnimatorStateInfo info = {};
    animator.GetAnimatorStateInfo(0, kCurrentState, info);
    return info.normalizedTime;
}

/// A mixer whose binding rebuilds record the thread they ran on.
class ThreadProbeMixer : public AnimationMixerPlayable
{
public:
    void GetAnimationClips(dynamic_array<AnimationClip*>& clips) override
    {
        ++clipQueries;
        if (!Thread::CurrentThreadIsMainThread())
            ++workerClipQueries;
        AnimationMixerPlayable::GetAnimationClips(clips);
    }
    int clipQueries = 0;
    int workerClipQueries = 0;
};
}

TEST_F(AnimatorSwitching, AnOverrideOfTheControllerInUseKeepsTheStateAndSwapsTheClips)
{
    Orvel::GameObject& rig = Rig();
    AnimationClip& rest = Clip("Rest", "Shoulder/Arm", 45.0f);
    AnimatorController& controller = Controller({&rest});
    Animator& animator = AddAnimator(rig, &controller);
    animator.UpdateWithDelta(0.25f);
    animator.UpdateWithDelta(0.25f);
    AnimatorControllerPlayable* playable = animator.GetControllerPlayable();
    const float time = CurrentStateTime(animator);
    ASSERT_NEAR(0.5f, time, 1e-4f);

    AnimatorOverrideController* over =
        NewObject<AnimatorOverrideController>(ClassTraits_AnimatorOverrideController::kClassID);
    over->SetAnimatorController(PPtr<RuntimeAnimatorController>(&controller));
    over->SetClip(PPtr<AnimationClip>(&rest), PPtr<AnimationClip>(&Clip("Wide", "Shoulder/Arm", 90.0f)));
    animator.SetRuntimeAnimatorController(over);
    EXPECT_EQ(over, animator.GetRuntimeAnimatorController());
    EXPECT_EQ(playable, animator.GetControllerPlayable());
    EXPECT_NEAR(time, CurrentStateTime(animator), 1e-5f);
    animator.UpdateWithDelta(0.0f);
    EXPECT_NEAR(45.0f, SwitchingZDegrees(ArmOf(rig).GetLocalRotation()), 0.3f);

    // Another controller rebinds: its state machine starts over.
    animator.SetRuntimeAnimatorController(&RestController());
    EXPECT_NEAR(0.0f, CurrentStateTime(animator), 1e-5f);
    // The same controller again does nothing.
    animator.UpdateWithDelta(0.25f);
    animator.SetRuntimeAnimatorController(animator.GetRuntimeAnimatorController());
    EXPECT_NEAR(0.25f, CurrentStateTime(animator), 1e-4f);
}

TEST_F(AnimatorSwitching, AnOverrideWithNothingToOverrideIsRefusedWithTheError)
{
    AnimatorController& controller = RestController();
    Animator& animator = AddAnimator(Rig(), &controller);
    AnimatorOverrideController* empty =
        NewObject<AnimatorOverrideController>(ClassTraits_AnimatorOverrideController::kClassID);
    empty->SetName("Empty");
    LogRecorder log;
    animator.SetRuntimeAnimatorController(empty);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Could not set Runtime Animator Controller. The controller Empty is an AnimatorOverrideController with "
              "no AnimatorController to override.",
              log.entries()[0].text);
    EXPECT_EQ(&controller, animator.GetRuntimeAnimatorController());
    EXPECT_TRUE(animator.IsInitialized());
    // Null clears the controller.
    animator.SetRuntimeAnimatorController(nullptr);
    EXPECT_EQ(nullptr, animator.GetRuntimeAnimatorController());
    EXPECT_EQ(nullptr, animator.GetBindingsDataSet().m_GenericBindingConstant);
}

TEST_F(AnimatorSwitching, AvatarChangesRebindAndTheAvatarQueriesFollowIt)
{
    Animator& animator = AddAnimator(Rig(), &RestController());
    EXPECT_FALSE(animator.IsOptimizable());
    EXPECT_FALSE(animator.HasRootMotion());
    EXPECT_EQ(1.0f, animator.GetHumanScale());
    EXPECT_EQ(0.0f, animator.GetLeftFeetBottomHeight());
    Avatar& avatar = RigAvatar();
    animator.SetAvatar(&avatar);
    EXPECT_EQ(&avatar, animator.GetAvatar());
    EXPECT_TRUE(animator.IsOptimizable());
    EXPECT_EQ(avatar.GetAsset(), animator.GetAvatarConstant());
    const kinetra::animation::AvatarMemory* memory = animator.GetAvatarDataSet().m_AvatarMemory;
    animator.SetAvatar(&avatar);
    EXPECT_EQ(memory, animator.GetAvatarDataSet().m_AvatarMemory);
    animator.SetAvatar(nullptr);
    EXPECT_EQ(nullptr, animator.GetAvatar());
    EXPECT_TRUE(animator.IsInitialized());
}

TEST_F(AnimatorSwitching, UpdateModeChangesReplayOnlyWhilePlaying)
{
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &RestController());
    ASSERT_TRUE(animator.IsAddedToManager());
    SetIsWorldPlaying(false);
    animator.SetUpdateMode(Animator::kUpdateModeAnimatePhysics);
    EXPECT_EQ(Animator::kUpdateModeAnimatePhysics, animator.GetUpdateMode());
    ASSERT_NE(nullptr, animator.GetPlayableController());
    EXPECT_EQ(kStageAnimationBegin, animator.GetPlayableController()->GetPrepareStage());

    animator.SetUpdateMode(Animator::kUpdateModeNormal);
    SetIsWorldPlaying(true);
    animator.SetUpdateMode(Animator::kUpdateModeAnimatePhysics);
    ASSERT_NE(nullptr, animator.GetPlayableController());
    EXPECT_EQ(kStageFixedUpdate, animator.GetPlayableController()->GetPrepareStage());
    Animator::GetPassStatistics() = Animator::PassStatistics{0, 0, 0};
    Frame();
    EXPECT_EQ(0, Animator::GetPassStatistics().jobGroups);
    m_Time->m_ActiveTime.m_DeltaTime = 0.02f;
    GetDirectorManager().OnAdvanceTime();
    GetDirectorManager().ExecuteStage(kStageFixedUpdate);
    GetDirectorManager().ExecuteStage(kStageFixedUpdatePostPhysics);
    EXPECT_GT(Animator::GetPassStatistics().jobGroups, 0);
}

TEST_F(AnimatorSwitching, FlagsStoreAndANewHierarchyFormClearsTheAnimator)
{
    Animator& animator = AddAnimator(Rig(), &RestController(), &RigAvatar());
    ASSERT_TRUE(animator.IsInitialized());
    animator.SetLinearVelocityBlending(true);
    EXPECT_TRUE(animator.GetLinearVelocityBlending());
    animator.SetAllowConstantClipSamplingOptimization(false);
    EXPECT_FALSE(animator.GetAllowConstantClipSamplingOptimization());
    animator.SetLogWarnings(false);
    EXPECT_FALSE(animator.GetLogWarnings());
    EXPECT_TRUE(animator.GetFireEvents());
    animator.SetHasTransformHierarchy(true);
    EXPECT_TRUE(animator.IsInitialized());
    animator.SetHasTransformHierarchy(false);
    EXPECT_FALSE(animator.GetHasTransformHierarchy());
    EXPECT_FALSE(animator.IsInitialized());
}

TEST_F(AnimatorSwitching, DisablingDestroysTheControllerAndEnablingPlaysTheOwnControllerPlayable)
{
    Animator& animator = AddAnimator(Rig(), &RestController());
    ASSERT_NE(nullptr, animator.GetPlayableController());
    animator.SetEnabled(false);
    EXPECT_EQ(nullptr, animator.GetPlayableController());
    animator.SetEnabled(true);
    ASSERT_NE(nullptr, animator.GetPlayableController());
    EXPECT_EQ(animator.GetControllerPlayable(), animator.GetBoundPlayable());
}

TEST_F(AnimatorSwitching, StatisticsDescribeTheClipsOrSayNotInitialized)
{
    Animator& idle = AddAnimator(Rig("Idle"), nullptr);
    EXPECT_EQ("Not initialized", idle.GetStats());
    EXPECT_EQ("Not initialized", idle.GetPerformanceHints());
    const AnimationClipStats none = idle.GetClipStats();
    EXPECT_EQ(0u, none.totalCurves);

    Animator& animator =
        AddAnimator(Rig(), &Controller({&Clip("Rest", "Shoulder/Arm", 45.0f), &Clip("Raise", "Shoulder", 90.0f)}));
    const std::string stats = animator.GetStats();
    EXPECT_EQ(0u, stats.find("Clip Count: 2\nCurves Pos: ")) << stats;
    EXPECT_NE(std::string::npos, stats.find("\nCurves Count: ")) << stats;
    EXPECT_EQ('\n', stats.back());
    EXPECT_EQ(0u, animator.GetPerformanceHints().find("Instance memory: "));
    EXPECT_FALSE(animator.IsRootTranslationOrRotationControllerByCurves());
}

TEST_F(AnimatorSwitching, ATopologyChangeSeenOnAWorkerRebuildsOnTheMainThreadBeforeTheFrameEvaluates)
{
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, nullptr);
    ThreadProbeMixer* mixer = m_GraphAlloc.Construct<ThreadProbeMixer>();
    m_Graphs.push_back(mixer);
    animator.Play(mixer, nullptr);
    m_Time->m_ActiveTime.m_DeltaTime = 0.5f;
    GetDirectorManager().OnAdvanceTime();
    Frame();
    ASSERT_EQ(mixer, animator.GetBoundPlayable());
    const int queries = mixer->clipQueries;

    // A clip joins the graph; the Director's prepare reports it from a worker thread.
    AnimationClipPlayable* clip = m_GraphAlloc.Construct<AnimationClipPlayable>();
    clip->SetClip(&Clip("Rest", "Shoulder/Arm", 45.0f));
    ASSERT_TRUE(Playable::Connect(clip, mixer, 0, -1));
    std::thread worker([&] {
        FrameData frame = {};
        animator.PostProcessTopologyChangeMultithreaded(frame, mixer, 0);
    });
    worker.join();
    EXPECT_EQ(queries, mixer->clipQueries);
    GetDirectorManager().OnAdvanceTime();
    Frame();
    EXPECT_GT(mixer->clipQueries, queries);
    EXPECT_EQ(0, mixer->workerClipQueries);
    // The new clip was bound and evaluated in the same frame.
    EXPECT_GT(std::fabs(SwitchingZDegrees(ArmOf(rig).GetLocalRotation())), 1.0f);

    // Called on the main thread, the rebuild runs at once.
    const int before = mixer->clipQueries;
    AnimationClipPlayable* second = m_GraphAlloc.Construct<AnimationClipPlayable>();
    second->SetClip(&Clip("Raise", "Shoulder", 9.0f));
    ASSERT_TRUE(Playable::Connect(second, mixer, 0, -1));
    FrameData frame = {};
    animator.PostProcessTopologyChangeMultithreaded(frame, mixer, 0);
    EXPECT_GT(mixer->clipQueries, before);
}

// Rebuilds that workers report for several Animators all run in the next
// frame, also when one of those Animators is destroyed before it, and again
// in a later frame.
TEST_F(AnimatorSwitching, TopologyChangesSeenOnWorkersForSeveralAnimatorsAllRebuildInTheNextFrame)
{
    std::vector<Orvel::GameObject*> rigs;
    std::vector<Animator*> animators;
    std::vector<ThreadProbeMixer*> mixers;
    for (int i = 0; i < 3; ++i)
    {
        Orvel::GameObject& rig = Rig();
        Animator& animator = AddAnimator(rig, nullptr);
        ThreadProbeMixer* mixer = m_GraphAlloc.Construct<ThreadProbeMixer>();
        m_Graphs.push_back(mixer);
        animator.Play(mixer, nullptr);
        rigs.push_back(&rig);
        animators.push_back(&animator);
        mixers.push_back(mixer);
    }
    m_Time->m_ActiveTime.m_DeltaTime = 0.5f;
    GetDirectorManager().OnAdvanceTime();
    Frame();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<int> queries;
        for (size_t i = 0; i < mixers.size(); ++i)
        {
            AnimationClipPlayable* clip = m_GraphAlloc.Construct<AnimationClipPlayable>();
            clip->SetClip(&Clip("Rest", "Shoulder/Arm", 45.0f));
            ASSERT_TRUE(Playable::Connect(clip, mixers[i], 0, -1));
            queries.push_back(mixers[i]->clipQueries);
        }
        std::thread worker([&] {
            FrameData frame = {};
            for (size_t i = 0; i < animators.size(); ++i)
                animators[i]->PostProcessTopologyChangeMultithreaded(frame, mixers[i], 0);
        });
        worker.join();
        if (round == 0)
        {
            // The first one goes before the frame, its rebuild still due.
            DestroyObjectHighLevel(rigs[0]);
            rigs.erase(rigs.begin());
            animators.erase(animators.begin());
            mixers.erase(mixers.begin());
            queries.erase(queries.begin());
        }
        GetDirectorManager().OnAdvanceTime();
        Frame();
        for (size_t i = 0; i < mixers.size(); ++i)
        {
            EXPECT_GT(mixers[i]->clipQueries, queries[i]) << i;
            EXPECT_EQ(0, mixers[i]->workerClipQueries) << i;
        }
    }
}

TEST_F(AnimatorSwitching, TheRootBlendTreeOfAStateIdIsTheLastMatchingStates)
{
    AnimatorController& controller = Controller({&Clip("Rest", "Shoulder/Arm", 45.0f), &Clip("Raise", "Shoulder", 9.0f)});
    kinetra::animation::ControllerConstant* constant = controller.GetAsset();
    kinetra::statemachine::StateMachineConstant* machine = constant->m_StateMachineArray[0].Get();
    kinetra::statemachine::StateConstant* first = machine->m_StateConstantArray[0].Get();
    kinetra::statemachine::StateConstant* second = machine->m_StateConstantArray[1].Get();
    // The second state shares the first one's name hash.
    second->m_NameID = first->m_NameID;
    Animator& animator = AddAnimator(Rig(), &controller);
    const kinetra::animation::BlendTreeNodeConstant* node = nullptr;
    kinetra::animation::BlendTreeWorkspace* workspace = nullptr;
    animator.GetRootBlendTreeConstantAndWorkspace(0, (int)first->m_NameID, node, workspace);
    const kinetra::animation::BlendTreeConstant* tree = kinetra::statemachine::GetBlendTreeConstant(*second, 0);
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(tree->m_NodeArray[0].Get(), node);
    EXPECT_NE(nullptr, workspace);
    // An unknown id and a bad layer leave the outputs alone.
    const kinetra::animation::BlendTreeNodeConstant* untouched = node;
    animator.GetRootBlendTreeConstantAndWorkspace(0, 12345, node, workspace);
    animator.GetRootBlendTreeConstantAndWorkspace(3, (int)first->m_NameID, node, workspace);
    EXPECT_EQ(untouched, node);
}

namespace
{
/// What the graph-change scenario showed after each frame.
struct GraphFrame
{
    Quaternionf graphArm;
    Quaternionf controllerArm;
    int stateHash;
    int rebuilds;
    bool anyTopologyFlag;
    /// Events fired in the frame, each as its time.
    std::vector<float> events;
    bool operator==(const GraphFrame& other) const
    {
        return graphArm.x == other.graphArm.x && graphArm.y == other.graphArm.y && graphArm.z == other.graphArm.z &&
               graphArm.w == other.graphArm.w && controllerArm.x == other.controllerArm.x &&
               controllerArm.y == other.controllerArm.y && controllerArm.z == other.controllerArm.z &&
               controllerArm.w == other.controllerArm.w && stateHash == other.stateHash &&
               rebuilds == other.rebuilds && anyTopologyFlag == other.anyTopologyFlag && events == other.events;
    }
};

std::ostream& operator<<(std::ostream& out, const GraphFrame& frame)
{
    return out << "(graph z " << frame.graphArm.z << ", controller z " << frame.controllerArm.z << ", state "
               << frame.stateHash << ", rebuilds " << frame.rebuilds << ", flag " << frame.anyTopologyFlag << ", "
               << frame.events.size() << " events)";
}

bool AnyTopologyFlag(const AnimationPlayable& playable)
{
    if (playable.HasTopologyChanged())
        return true;
    for (uint32_t i = 0; i < playable.GetInputCount(); ++i)
        if (const AnimationPlayable* input = playable.GetInput(i))
            if (AnyTopologyFlag(*input))
                return true;
    return false;
}

class AnimatorGraphChanges : public AnimatorSwitching
{
protected:
    void SetUp() override
    {
        AnimatorSwitching::SetUp();
        SetFireEventFunction(&Record);
    }
    void TearDown() override
    {
        SetFireEventFunction(nullptr);
        AnimatorSwitching::TearDown();
    }
    static bool Record(AnimationEvent& event, Orvel::Component&, AnimationState*, AnimatorStateInfo*,
                       AnimatorClipInfo*)
    {
        s_Fired.push_back(event.time);
        return true;
    }

    /// Two Animators over twelve frames: one playing a mixer graph that changes between frames (a weight, an
    /// input added, a clip with events swapped in, an input taken away, a clip without events with the
    /// weight back, events given to that clip, a clip without events swapped in, then one with events), one playing a controller whose state switches (a transition that starts and
    /// ends). With walkEveryFrame, every frame's pre-processing and event collection are forced to walk the
    /// graphs whole.
    std::vector<GraphFrame> PlayChanges(bool walkEveryFrame)
    {
        Orvel::GameObject& graphRig = Rig();
        Animator& graphAnimator = AddAnimator(graphRig, nullptr);
        ThreadProbeMixer* mixer = m_GraphAlloc.Construct<ThreadProbeMixer>();
        m_Graphs.push_back(mixer);
        AnimationClipPlayable* rest = m_GraphAlloc.Construct<AnimationClipPlayable>();
        rest->SetClip(&Clip("Rest", "Shoulder/Arm", 45.0f));
        EXPECT_TRUE(Playable::Connect(rest, mixer, 0, -1));
        graphAnimator.Play(mixer, nullptr);

        Orvel::GameObject& controllerRig = Rig();
        Animator& controllerAnimator = AddAnimator(
            controllerRig, &Controller({&Clip("Rest", "Shoulder/Arm", 45.0f), &Clip("Raise", "Shoulder/Arm", 90.0f)}));
        const int lift = (int)kinetra::processCRC32("Lift");

        std::vector<GraphFrame> frames;
        // Events all along, so that every frame playing a clip with them fires some.
        const std::initializer_list<float> everyTenth = {0.05f, 0.15f, 0.25f, 0.35f, 0.45f,
                                                         0.55f, 0.65f, 0.75f, 0.85f, 0.95f};
        AnimationClip& marked = Clip("Marked", "Shoulder/Arm", 30.0f);
        animatortest::AddEvents(marked, everyTenth);
        AnimationClip& plain = Clip("Plain", "Shoulder/Arm", 30.0f);
        AnimationClip& bare = Clip("Bare", "Shoulder/Arm", 20.0f);
        for (int frame = 0; frame < 12; ++frame)
        {
            switch (frame)
            {
            case 1: controllerAnimator.SetFloat(lift, 1.0f); break;
            case 2: mixer->SetInputWeight(0, 0.5f); break;
            case 3:
            {
                AnimationClipPlayable* wide = m_GraphAlloc.Construct<AnimationClipPlayable>();
                // Taken away again at frame 6: the fixture destroys it on its own then.
                m_Graphs.push_back(wide);
                wide->SetClip(&Clip("Wide", "Shoulder/Arm", 90.0f));
                EXPECT_TRUE(Playable::Connect(wide, mixer, 0, -1));
                mixer->SetInputWeight(1, 0.5f);
                break;
            }
            case 5: rest->SetClip(&marked); break;
            case 6: mixer->Disconnect(1); break;
            case 7:
                rest->SetClip(&plain);
                mixer->SetInputWeight(0, 1.0f);
                break;
            case 8: animatortest::AddEvents(plain, everyTenth); break;
            case 10: rest->SetClip(&bare); break;
            case 11: rest->SetClip(&marked); break;
            default: break;
            }
            if (walkEveryFrame)
                AnimationPlayable::NotePreProcessWork();
            m_Time->m_ActiveTime.m_DeltaTime = 0.1f;
            GetDirectorManager().OnAdvanceTime();
            s_Fired.clear();
            Frame();
            AnimatorStateInfo info = {};
            EXPECT_TRUE(controllerAnimator.GetAnimatorStateInfo(0, kCurrentState, info));
            frames.push_back(GraphFrame{ArmOf(graphRig).GetLocalRotation(), ArmOf(controllerRig).GetLocalRotation(),
                                        info.fullPathHash, mixer->clipQueries,
                                        AnyTopologyFlag(*mixer) ||
                                            AnyTopologyFlag(*controllerAnimator.GetControllerPlayable()),
                                        s_Fired});
        }
        DestroyObjectHighLevel(&graphRig);
        DestroyObjectHighLevel(&controllerRig);
        return frames;
    }

    static inline std::vector<float> s_Fired;
};
}

// Pre-processing and event collection walk a graph only after something gave
// them work; a graph changed between frames (a weight, an input added or
// taken away, events added, a clip swapped, a state transition starting and
// ending) must play as if every frame walked it.
TEST_F(AnimatorGraphChanges, AGraphChangedBetweenFramesPlaysAsIfEveryFrameWalkedIt)
{
    const std::vector<GraphFrame> walked = PlayChanges(true);
    const std::vector<GraphFrame> frames = PlayChanges(false);
    ASSERT_EQ(walked.size(), frames.size());
    for (size_t frame = 0; frame < frames.size(); ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_EQ(walked[frame], frames[frame]);
        // No connection's flag outlives the frame that follows it.
        EXPECT_FALSE(frames[frame].anyTopologyFlag);
    }
    // The changes showed: the added input was bound once, its blend moved the arm, the state switched.
    EXPECT_GT(frames[3].rebuilds, frames[2].rebuilds);
    EXPECT_EQ(frames[3].rebuilds, frames[4].rebuilds);
    EXPECT_NE(frames[3].graphArm.z, frames[2].graphArm.z);
    EXPECT_NE(frames[0].stateHash, frames.back().stateHash);
    // Events came and went with the clips swapped in and came with the edit.
    for (size_t frame = 0; frame < frames.size(); ++frame)
        EXPECT_EQ(frame == 5 || frame == 6 || frame == 8 || frame == 9 || frame == 11, !frames[frame].events.empty())
            << frame;
}

namespace
{
/// What the plan scenario showed after each frame.
struct PlanFrame
{
    Quaternionf graphArm;
    Quaternionf controllerArm;
    int stateHash;
    std::vector<float> events;
    bool graphPlanned;
    bool controllerPlanned;
    bool SamePlay(const PlanFrame& other) const
    {
        return std::memcmp(&graphArm, &other.graphArm, sizeof(graphArm)) == 0 &&
               std::memcmp(&controllerArm, &other.controllerArm, sizeof(controllerArm)) == 0 &&
               stateHash == other.stateHash && events == other.events;
    }
};

class AnimatorEvaluationPlans : public AnimatorGraphChanges
{
protected:
    void TearDown() override
    {
        Animator::SetKeepEvaluationPlans(true);
        AnimatorGraphChanges::TearDown();
    }

    /// A mixer over one clip playable, kept by the fixture.
    AnimationMixerPlayable& MixerOver(AnimationClip& clip)
    {
        AnimationMixerPlayable* mixer = m_GraphAlloc.Construct<AnimationMixerPlayable>();
        m_Graphs.push_back(mixer);
        AnimationClipPlayable* playable = m_GraphAlloc.Construct<AnimationClipPlayable>();
        playable->SetClip(&clip);
        EXPECT_TRUE(Playable::Connect(playable, mixer, 0, -1));
        return *mixer;
    }
    /// Destroys a graph the fixture keeps, now instead of at the end.
    void DestroyGraph(AnimationPlayable* graph)
    {
        m_Graphs.erase(std::find(m_Graphs.begin(), m_Graphs.end(), graph));
        graph->DeallocateResourcesRecursive();
        graph->DestroyRecursive(m_GraphAlloc);
    }

    /// Two Animators over sixteen frames: one playing a mixer graph edited between frames (the weight set
    /// to 0.5, to 0 and back to 1, the clip swapped for one with events, a second input connected and
    /// weighted in its place, emptied, another connected into the emptied port and taken away, a clip
    /// playable of the plan destroyed and replaced, another graph played, the first destroyed and a new one
    /// played), one playing a controller whose state switches.
    /// keepPlans false walks every graph in every evaluation.
    std::vector<PlanFrame> PlayEdits(bool keepPlans)
    {
        Animator::SetKeepEvaluationPlans(keepPlans);
        Orvel::GameObject& graphRig = Rig();
        Animator& graphAnimator = AddAnimator(graphRig, nullptr);
        AnimationMixerPlayable* mixer = &MixerOver(Clip("Rest", "Shoulder/Arm", 45.0f));
        graphAnimator.Play(mixer, nullptr);

        Orvel::GameObject& controllerRig = Rig();
        Animator& controllerAnimator = AddAnimator(
            controllerRig, &Controller({&Clip("Rest", "Shoulder/Arm", 45.0f), &Clip("Raise", "Shoulder/Arm", 90.0f)}));
        const int lift = (int)kinetra::processCRC32("Lift");

        AnimationClip& marked = Clip("Marked", "Shoulder/Arm", 30.0f);
        animatortest::AddEvents(marked, {0.05f, 0.15f, 0.25f, 0.35f, 0.45f, 0.55f, 0.65f, 0.75f, 0.85f, 0.95f});
        AnimationClip& wide = Clip("Wide", "Shoulder/Arm", 90.0f);
        AnimationClip& low = Clip("Low", "Shoulder/Arm", 10.0f);
        AnimationMixerPlayable* other = nullptr;
        std::vector<PlanFrame> frames;
        for (int frame = 0; frame < 16; ++frame)
        {
            switch (frame)
            {
            case 1:
                controllerAnimator.SetFloat(lift, 1.0f);
                mixer->SetInputWeight(0, 0.5f);
                break;
            case 2: mixer->SetInputWeight(0, 0.0f); break;
            case 3: mixer->SetInputWeight(0, 1.0f); break;
            case 4: static_cast<AnimationClipPlayable*>(mixer->GetInput(0))->SetClip(&marked); break;
            case 5:
            {
                AnimationClipPlayable* second = m_GraphAlloc.Construct<AnimationClipPlayable>();
                second->SetClip(&wide);
                EXPECT_TRUE(Playable::Connect(second, mixer, 0, -1));
                mixer->SetInputWeight(1, 0.0f);
                break;
            }
            case 6:
                mixer->SetInputWeight(0, 0.0f);
                mixer->SetInputWeight(1, 1.0f);
                break;
            case 7:
            {
                // The fixture no longer reaches the emptied input: it goes now.
                AnimationPlayable* second = mixer->GetInput(1);
                mixer->Disconnect(1);
                second->DeallocateResourcesRecursive();
                second->DestroyRecursive(m_GraphAlloc);
                break;
            }
            case 8: mixer->SetInputWeight(0, 1.0f); break;
            case 9:
            {
                // Into the emptied port, whose weight stayed 1: the mixer blends two inputs again.
                AnimationClipPlayable* third = m_GraphAlloc.Construct<AnimationClipPlayable>();
                third->SetClip(&low);
                EXPECT_TRUE(Playable::Connect(third, mixer, 0, 1));
                break;
            }
            case 10:
            {
                AnimationPlayable* third = mixer->GetInput(1);
                mixer->Disconnect(1);
                third->DeallocateResourcesRecursive();
                third->DestroyRecursive(m_GraphAlloc);
                break;
            }
            case 11:
            {
                // The plan's clip playable destroyed, and another in its place. The other is made first, so
                // that it never takes the destroyed one's address: a graph of the same nodes at the same ports
                // hashes as the same topology and is not bound again, and whether the allocator hands the
                // address out again depends on what ran before in the process.
                AnimationClipPlayable* replacement = m_GraphAlloc.Construct<AnimationClipPlayable>();
                AnimationPlayable* first = mixer->GetInput(0);
                mixer->Disconnect(0);
                first->DeallocateResourcesRecursive();
                first->DestroyRecursive(m_GraphAlloc);
                replacement->SetClip(&wide);
                EXPECT_TRUE(Playable::Connect(replacement, mixer, 0, 0));
                break;
            }
            case 12:
                other = &MixerOver(Clip("Bare", "Shoulder/Arm", 20.0f));
                graphAnimator.Play(other, nullptr);
                break;
            case 13:
                // The graph the kept plan started from destroyed, and a new one (perhaps at its address) played.
                DestroyGraph(mixer);
                mixer = &MixerOver(marked);
                graphAnimator.Play(mixer, nullptr);
                break;
            case 14: DestroyGraph(other); break;
            default: break;
            }
            m_Time->m_ActiveTime.m_DeltaTime = 0.1f;
            GetDirectorManager().OnAdvanceTime();
            s_Fired.clear();
            Frame();
            AnimatorStateInfo info = {};
            EXPECT_TRUE(controllerAnimator.GetAnimatorStateInfo(0, kCurrentState, info));
            frames.push_back(PlanFrame{ArmOf(graphRig).GetLocalRotation(), ArmOf(controllerRig).GetLocalRotation(),
                                       info.fullPathHash, s_Fired, graphAnimator.EvaluatedFromPlan(),
                                       controllerAnimator.EvaluatedFromPlan()});
        }
        DestroyObjectHighLevel(&graphRig);
        DestroyObjectHighLevel(&controllerRig);
        return frames;
    }
};
}

// An Animator keeps a plan of its graph's evaluation while the graph is a
// chain that passes the evaluation down to one clip; edits between frames
// (weights from a script, a weight to 0 and back, a clip swapped, inputs
// connected, emptied and destroyed, the graph destroyed while its plan is
// kept) must play as the walk of every node plays them.
TEST_F(AnimatorEvaluationPlans, AGraphEditedBetweenFramesPlaysAsTheWalkOfItsNodes)
{
    const std::vector<PlanFrame> walked = PlayEdits(false);
    const std::vector<PlanFrame> frames = PlayEdits(true);
    ASSERT_EQ(walked.size(), frames.size());
    for (size_t frame = 0; frame < frames.size(); ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(walked[frame].SamePlay(frames[frame]));
        EXPECT_FALSE(walked[frame].graphPlanned);
        EXPECT_FALSE(walked[frame].controllerPlanned);
        // The mixer blends at 0.5 and two inputs, writes nothing at 0 and with its weighted input emptied: the
        // walk.
        EXPECT_EQ(frame != 1 && frame != 2 && frame != 7 && frame != 9, frames[frame].graphPlanned);
    }
    // The controller's state chain is planned before the transition and after it.
    EXPECT_TRUE(frames.front().controllerPlanned);
    EXPECT_TRUE(frames.back().controllerPlanned);
    EXPECT_NE(frames.front().stateHash, frames.back().stateHash);
    // The edits showed: the blend, the swapped clips, the input in the first one's place; the clip with events
    // fired while it played at a weight above 0.
    EXPECT_NE(0, std::memcmp(&frames[0].graphArm, &frames[1].graphArm, sizeof(Quaternionf)));
    EXPECT_NE(0, std::memcmp(&frames[3].graphArm, &frames[4].graphArm, sizeof(Quaternionf)));
    EXPECT_NE(0, std::memcmp(&frames[5].graphArm, &frames[6].graphArm, sizeof(Quaternionf)));
    EXPECT_NE(0, std::memcmp(&frames[8].graphArm, &frames[9].graphArm, sizeof(Quaternionf)));
    EXPECT_NE(0, std::memcmp(&frames[11].graphArm, &frames[12].graphArm, sizeof(Quaternionf)));
    for (size_t frame = 0; frame < frames.size(); ++frame)
    {
        const bool marked = frame == 4 || frame == 5 || (frame >= 8 && frame <= 10) || frame >= 13;
        EXPECT_EQ(marked, !frames[frame].events.empty()) << frame;
    }
}

// The clip at the end of a plan binds only some of the controller's values:
// the others take their defaults every frame, however a script left them,
// as the walk of every node gives them.
TEST_F(AnimatorEvaluationPlans, ValuesThePlannedClipDoesNotAnimateTakeTheirDefaultsEveryFrame)
{
    struct Pose
    {
        Quaternionf shoulder;
        Quaternionf arm;
        bool planned;
    };
    auto play = [&](bool keepPlans) {
        Animator::SetKeepEvaluationPlans(keepPlans);
        Orvel::GameObject& rig = Rig();
        Transform& shoulder = Child(rig, 0);
        const Quaternionf rest = shoulder.GetLocalRotation();
        Animator& animator =
            AddAnimator(rig, &Controller({&Clip("Arm", "Shoulder/Arm", 45.0f), &Clip("Shoulder", "Shoulder", 30.0f)}));
        std::vector<Pose> poses;
        for (int frame = 0; frame < 4; ++frame)
        {
            const float half = 0.1f * (float)(frame + 1);
            shoulder.SetLocalRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
            m_Time->m_ActiveTime.m_DeltaTime = 0.1f;
            GetDirectorManager().OnAdvanceTime();
            Frame();
            poses.push_back(
                Pose{shoulder.GetLocalRotation(), ArmOf(rig).GetLocalRotation(), animator.EvaluatedFromPlan()});
            EXPECT_EQ(0, std::memcmp(&rest, &poses.back().shoulder, sizeof(Quaternionf))) << frame;
        }
        DestroyObjectHighLevel(&rig);
        return poses;
    };
    const std::vector<Pose> walked = play(false);
    const std::vector<Pose> planned = play(true);
    ASSERT_EQ(walked.size(), planned.size());
    for (size_t frame = 0; frame < planned.size(); ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(walked[frame].planned);
        EXPECT_TRUE(planned[frame].planned);
        EXPECT_EQ(0, std::memcmp(&walked[frame].arm, &planned[frame].arm, sizeof(Quaternionf)));
        EXPECT_EQ(0, std::memcmp(&walked[frame].shoulder, &planned[frame].shoulder, sizeof(Quaternionf)));
    }
    EXPECT_NE(0, std::memcmp(&planned[0].arm, &planned[3].arm, sizeof(Quaternionf)));
}

// A state playing one clip writes the same weights every frame; the plans
// hold only while such writes do not count as edits.
TEST_F(AnimatorEvaluationPlans, AControllerPlayingOneStateEditsNoInputWeight)
{
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &RestController());
    for (int frame = 0; frame < 4; ++frame)
    {
        const uint32_t edits = Playable::GetInputEditCount();
        m_Time->m_ActiveTime.m_DeltaTime = 0.1f;
        GetDirectorManager().OnAdvanceTime();
        Frame();
        if (frame > 0)
        {
            EXPECT_EQ(edits, Playable::GetInputEditCount()) << frame;
        }
    }
    EXPECT_TRUE(animator.EvaluatedFromPlan());
}

namespace
{
/// What the blending scenario showed after each frame.
struct BlendFrame
{
    Quaternionf blendArm;
    Quaternionf transitionArm;
    Quaternionf steadyGraphArm;
    Quaternionf steadyControllerArm;
    bool blendPlanned;
    bool steadyGraphPlanned;
    bool steadyControllerPlanned;
    uint32_t steadyGraphBuilds;
    uint32_t steadyControllerBuilds;
    /// The pre-processing epoch after the frame (a transition starting or ending moves it: every graph is
    /// looked at again then).
    uint32_t epoch;
    bool SamePoses(const BlendFrame& other) const
    {
        return std::memcmp(&blendArm, &other.blendArm, sizeof(blendArm)) == 0 &&
               std::memcmp(&transitionArm, &other.transitionArm, sizeof(transitionArm)) == 0 &&
               std::memcmp(&steadyGraphArm, &other.steadyGraphArm, sizeof(steadyGraphArm)) == 0 &&
               std::memcmp(&steadyControllerArm, &other.steadyControllerArm, sizeof(steadyControllerArm)) == 0;
    }
};

class AnimatorPlansBesideBlends : public AnimatorEvaluationPlans
{
protected:
    /// Four Animators over ten frames: one whose mixer's two weights a script sets to new values every frame,
    /// one whose controller goes through a transition, and two that play one clip all along (a mixer graph
    /// and a controller of one state).
    std::vector<BlendFrame> PlayBesideBlends(bool keepPlans)
    {
        Animator::SetKeepEvaluationPlans(keepPlans);
        Orvel::GameObject& blendRig = Rig();
        Animator& blendAnimator = AddAnimator(blendRig, nullptr);
        AnimationMixerPlayable& blend = MixerOver(Clip("Rest", "Shoulder/Arm", 45.0f));
        AnimationClipPlayable* wide = m_GraphAlloc.Construct<AnimationClipPlayable>();
        wide->SetClip(&Clip("Wide", "Shoulder/Arm", 90.0f));
        EXPECT_TRUE(Playable::Connect(wide, &blend, 0, -1));
        blendAnimator.Play(&blend, nullptr);

        Orvel::GameObject& transitionRig = Rig();
        Animator& transitionAnimator = AddAnimator(
            transitionRig, &Controller({&Clip("Rest", "Shoulder/Arm", 45.0f), &Clip("Raise", "Shoulder/Arm", 90.0f)}));
        const int lift = (int)kinetra::processCRC32("Lift");

        Orvel::GameObject& steadyGraphRig = Rig();
        Animator& steadyGraphAnimator = AddAnimator(steadyGraphRig, nullptr);
        steadyGraphAnimator.Play(&MixerOver(Clip("Low", "Shoulder/Arm", 10.0f)), nullptr);

        Orvel::GameObject& steadyControllerRig = Rig();
        Animator& steadyControllerAnimator = AddAnimator(steadyControllerRig, &RestController());

        std::vector<BlendFrame> frames;
        for (int frame = 0; frame < 10; ++frame)
        {
            const float weight = 0.05f + 0.09f * (float)frame;
            blend.SetInputWeight(0, weight);
            blend.SetInputWeight(1, 1.0f - weight);
            if (frame == 2)
                transitionAnimator.SetFloat(lift, 1.0f);
            m_Time->m_ActiveTime.m_DeltaTime = 0.1f;
            GetDirectorManager().OnAdvanceTime();
            Frame();
            frames.push_back(BlendFrame{ArmOf(blendRig).GetLocalRotation(), ArmOf(transitionRig).GetLocalRotation(),
                                        ArmOf(steadyGraphRig).GetLocalRotation(),
                                        ArmOf(steadyControllerRig).GetLocalRotation(),
                                        blendAnimator.EvaluatedFromPlan(), steadyGraphAnimator.EvaluatedFromPlan(),
                                        steadyControllerAnimator.EvaluatedFromPlan(),
                                        steadyGraphAnimator.GetEvaluationPlanBuilds(),
                                        steadyControllerAnimator.GetEvaluationPlanBuilds(),
                                        AnimationPlayable::GetPreProcessEpoch()});
        }
        DestroyObjectHighLevel(&blendRig);
        DestroyObjectHighLevel(&transitionRig);
        DestroyObjectHighLevel(&steadyGraphRig);
        DestroyObjectHighLevel(&steadyControllerRig);
        return frames;
    }
};
}

// A blend or a transition edits the input weights of its own graph every
// frame: the plans of the other Animators' graphs stay kept, and every
// Animator plays as the walk of its nodes plays it.
TEST_F(AnimatorPlansBesideBlends, AnAnimatorBlendingEveryFrameLeavesTheOtherAnimatorsPlansKept)
{
    const std::vector<BlendFrame> walked = PlayBesideBlends(false);
    const std::vector<BlendFrame> frames = PlayBesideBlends(true);
    ASSERT_EQ(walked.size(), frames.size());
    int quietFrames = 0;
    for (size_t frame = 0; frame < frames.size(); ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(walked[frame].SamePoses(frames[frame]));
        EXPECT_FALSE(walked[frame].steadyGraphPlanned);
        EXPECT_FALSE(frames[frame].blendPlanned);
        EXPECT_TRUE(frames[frame].steadyGraphPlanned);
        EXPECT_TRUE(frames[frame].steadyControllerPlanned);
        // Each steady plan is kept through every frame whose evaluation saw the epoch of the frame before
        // (the blend's new weights every frame notwithstanding).
        if (frame >= 2 && frames[frame].epoch == frames[frame - 1].epoch &&
            frames[frame - 1].epoch == frames[frame - 2].epoch)
        {
            ++quietFrames;
            EXPECT_EQ(frames[frame - 1].steadyGraphBuilds, frames[frame].steadyGraphBuilds);
            EXPECT_EQ(frames[frame - 1].steadyControllerBuilds, frames[frame].steadyControllerBuilds);
        }
    }
    EXPECT_GE(quietFrames, 5);
    EXPECT_EQ(frames[0].steadyGraphBuilds, frames[1].steadyGraphBuilds);
    // The blend and the transition showed.
    EXPECT_NE(0, std::memcmp(&frames[0].blendArm, &frames[1].blendArm, sizeof(Quaternionf)));
    EXPECT_NE(0, std::memcmp(&frames[0].transitionArm, &frames.back().transitionArm, sizeof(Quaternionf)));
}

// The behaviour calls return at once while no controller playable holds
// behaviours; the count of those that do follows every set-up, rebind and
// destruction.
TEST_F(AnimatorSwitching, ControllerPlayablesHoldingBehavioursAreCountedWhileTheyHoldThem)
{
    const uint32_t before = AnimatorControllerPlayable::GetPlayablesWithBehaviours();
    AnimatorController& withBehaviour = Controller({&Clip("Rest", "Shoulder/Arm", 45.0f)});
    // One entry is enough to hold a list, whether or not its object still exists.
    withBehaviour.GetBehavioursForEdit().resize_initialized(1);
    AnimatorController& without = RestController();

    std::vector<Orvel::GameObject*> rigs;
    std::vector<Animator*> animators;
    for (AnimatorController* controller : {&withBehaviour, &withBehaviour, &without})
    {
        rigs.push_back(&Rig());
        animators.push_back(&AddAnimator(*rigs.back(), controller));
    }
    auto holding = [&animators]() {
        uint32_t count = 0;
        for (Animator* animator : animators)
        {
            const AnimatorControllerPlayable* playable = animator != nullptr ? animator->GetControllerPlayable() : nullptr;
            count += playable != nullptr && playable->HasStateMachineBehaviour() ? 1u : 0u;
        }
        return count;
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a frame", [] {}},
        {"another controller", [&] { animators[1]->SetRuntimeAnimatorController(&without); }},
        {"a rebind", [&] { animators[0]->Rebind(); }},
        {"the behaviours' controller again", [&] { animators[2]->SetRuntimeAnimatorController(&withBehaviour); }},
        {"a rig destroyed", [&] {
             DestroyObjectHighLevel(rigs[0]);
             animators[0] = nullptr;
         }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        Frame();
        GetDirectorManager().ExecuteStage(kStageRenderImage);
        EXPECT_EQ(before + holding(), AnimatorControllerPlayable::GetPlayablesWithBehaviours());
    }
    EXPECT_GT(holding(), 0u);
    // A controller playable of a graph made by hand, destroyed without a clean-up, stops counting too.
    AnimatorControllerPlayable* loose = m_GraphAlloc.Construct<AnimatorControllerPlayable>();
    loose->SetAnimatorController(&withBehaviour);
    loose->SetupStateMachineBehaviours(animators[2]);
    EXPECT_EQ(before + holding() + 1, AnimatorControllerPlayable::GetPlayablesWithBehaviours());
    loose->DeallocateResourcesRecursive();
    loose->DestroyRecursive(m_GraphAlloc);
    EXPECT_EQ(before + holding(), AnimatorControllerPlayable::GetPlayablesWithBehaviours());
    DestroyObjectHighLevel(rigs[1]);
    DestroyObjectHighLevel(rigs[2]);
    GetDirectorManager().ExecuteStage(kStageRenderImage);
    EXPECT_EQ(before, AnimatorControllerPlayable::GetPlayablesWithBehaviours());
}

// A single layer's skeleton mask leaves out what it does not name, whether
// the mask lets every animated value through (the layer then takes none) or
// not, with and without a plan.
TEST_F(AnimatorEvaluationPlans, ASingleLayersSkeletonMaskLeavesOutTheBonesItDoesNotLetThrough)
{
    using kinetra::skeleton::SkeletonMaskElement;
    const auto element = [](const char* path, float weight) {
        SkeletonMaskElement e;
        e.m_PathHash = kinetra::processCRC32(path);
        e.m_Weight = weight;
        return e;
    };
    struct Case
    {
        const char* name;
        std::vector<SkeletonMaskElement> mask;
        bool armTurns;
    };
    const Case cases[] = {
        {"no mask", {}, true},
        {"a mask naming the only animated bone lets every value through", {element("Shoulder/Arm", 1.0f)}, true},
        {"a mask naming it and another bone", {element("Shoulder", 1.0f), element("Shoulder/Arm", 1.0f)}, true},
        {"a mask naming another bone only", {element("Shoulder", 1.0f)}, false},
        {"a mask naming the bone at weight 0", {element("Shoulder/Arm", 0.0f)}, false},
    };
    for (const Case& c : cases)
    {
        for (bool keepPlans : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (keepPlans ? ", planned" : ", walked"));
            Animator::SetKeepEvaluationPlans(keepPlans);
            AnimatorController* controller = NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
            AnimatorRigFixture::FillController(*controller, {&Clip("Arm", "Shoulder/Arm", 45.0f)}, "Lift");
            if (!c.mask.empty())
                controller->GetAsset()->m_LayerArray[0]->m_SkeletonMask = kinetra::skeleton::CreateSkeletonMask(
                    (uint32_t)c.mask.size(), c.mask.data(), controller->GetAllocator());
            controller->AwakeFromLoad(kDefaultAwakeFromLoad);
            Orvel::GameObject& rig = Rig();
            const Quaternionf rest = ArmOf(rig).GetLocalRotation();
            Animator& animator = AddAnimator(rig, controller);
            for (int frame = 0; frame < 3; ++frame)
            {
                m_Time->m_ActiveTime.m_DeltaTime = 0.1f;
                GetDirectorManager().OnAdvanceTime();
                Frame();
                const Quaternionf arm = ArmOf(rig).GetLocalRotation();
                EXPECT_EQ(!c.armTurns, std::memcmp(&rest, &arm, sizeof(Quaternionf)) == 0) << frame;
                EXPECT_EQ(keepPlans, animator.EvaluatedFromPlan()) << frame;
            }
            if (c.armTurns)
            {
                // Turned as far as the clip's time: 45 degrees a second.
                const float half = 0.5f * 45.0f * 0.3f * 3.14159265f / 180.0f;
                EXPECT_NEAR(std::sin(half), ArmOf(rig).GetLocalRotation().z, 1e-4f);
            }
            DestroyObjectHighLevel(&rig);
        }
    }
}

namespace
{
/// The bytes of a layer's node state: every kind's values, then every kind's mask entries.
std::vector<unsigned char> NodeStateBytes(const kinetra::animation::AnimationNodeState* state)
{
    std::vector<unsigned char> bytes;
    if (state == nullptr || state->m_Values == nullptr || state->m_ValuesMask == nullptr)
        return bytes;
    const auto append = [&](const void* data, size_t size) {
        const unsigned char* begin = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), begin, begin + size);
    };
    const kinetra::ValueArray& v = *state->m_Values;
    append(v.m_BoolValues.Get(), v.m_BoolCount * sizeof(bool));
    append(v.m_IntValues.Get(), v.m_IntCount * sizeof(int32_t));
    append(v.m_FloatValues.Get(), v.m_FloatCount * sizeof(float));
    append(v.m_PositionValues.Get(), v.m_PositionCount * sizeof(math::_float4));
    append(v.m_QuaternionValues.Get(), v.m_QuaternionCount * sizeof(math::_float4));
    append(v.m_ScaleValues.Get(), v.m_ScaleCount * sizeof(math::_float4));
    const kinetra::ValueArrayMask& m = *state->m_ValuesMask;
    append(m.m_BoolValues.Get(), m.m_BoolCount);
    append(m.m_IntValues.Get(), m.m_IntCount);
    append(m.m_FloatValues.Get(), m.m_FloatCount);
    append(m.m_PositionValues.Get(), m.m_PositionCount);
    append(m.m_QuaternionValues.Get(), m.m_QuaternionCount);
    append(m.m_ScaleValues.Get(), m.m_ScaleCount);
    return bytes;
}

/// What the layer scenario showed after each frame.
struct LayerFrame
{
    Quaternionf shoulder;
    Quaternionf arm;
    std::vector<unsigned char> layerState;
    bool planned;
    /// Whether the layer's node state was left in the Animator's output, not copied yet.
    bool leftInOutput;
};

/// The frame of a rig whose first layer is layers' (its node state read when readLayer: which makes the copy
/// a result left in the output waits for, so where it was is read first).
LayerFrame RecordLayerFrame(const Transform& shoulder, const Transform& arm, const AnimationLayerMixerPlayable& layers,
                            Animator& animator, bool readLayer)
{
    const bool leftInOutput = layers.FirstLayerInOutput();
    return LayerFrame{shoulder.GetLocalRotation(), arm.GetLocalRotation(),
                      readLayer ? NodeStateBytes(layers.GetNodeState(0)) : std::vector<unsigned char>(),
                      animator.EvaluatedFromPlan(), leftInOutput};
}

struct LayerRuns
{
    std::vector<LayerFrame> walked;
    std::vector<LayerFrame> planned;
    std::vector<LayerFrame> unread;
};

/// play(keepPlans, readLayer) walked, planned with the layer's node state read after every frame, and planned
/// without: in every frame the three give the same poses, the two read the same node state, the walk leaves
/// nothing in the output and the planned runs plan and leave it alike.
template <class Play>
LayerRuns PlayWalkedAndPlanned(Play play)
{
    LayerRuns runs{play(false, true), play(true, true), play(true, false)};
    const std::vector<LayerFrame>& walked = runs.walked;
    const std::vector<LayerFrame>& planned = runs.planned;
    const std::vector<LayerFrame>& unread = runs.unread;
    EXPECT_EQ(walked.size(), planned.size());
    EXPECT_EQ(walked.size(), unread.size());
    for (size_t frame = 0; frame < walked.size() && frame < planned.size() && frame < unread.size(); ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(walked[frame].planned);
        EXPECT_EQ(0, std::memcmp(&walked[frame].shoulder, &planned[frame].shoulder, sizeof(Quaternionf)));
        EXPECT_EQ(0, std::memcmp(&walked[frame].arm, &planned[frame].arm, sizeof(Quaternionf)));
        EXPECT_EQ(0, std::memcmp(&walked[frame].shoulder, &unread[frame].shoulder, sizeof(Quaternionf)));
        EXPECT_EQ(0, std::memcmp(&walked[frame].arm, &unread[frame].arm, sizeof(Quaternionf)));
        EXPECT_EQ(planned[frame].planned, unread[frame].planned);
        EXPECT_FALSE(walked[frame].leftInOutput);
        EXPECT_EQ(planned[frame].leftInOutput, unread[frame].leftInOutput);
        EXPECT_FALSE(planned[frame].layerState.empty());
        EXPECT_TRUE(walked[frame].layerState == planned[frame].layerState);
    }
    return runs;
}
}

// The single layer of a layer mixer keeps its result as the layer's node
// state, which the next evaluation reads as its base values (a clip that does
// not write defaults, or has no clip, a second layer added) and which the
// mixer hands out. A rig switched between those cases between frames (write
// defaults off and on, the clip taken away and given back, a rebind, a second
// layer) must play, and leave the layer's node state, bit for bit as the walk
// of every node does; once with the node state read after every frame, once
// without (only the next evaluations read it).
TEST_F(AnimatorEvaluationPlans, ASingleLayerSwitchedBetweenItsCasesKeepsTheLayerResultOfTheWalk)
{
    auto play = [&](bool keepPlans, bool readLayer) {
        Animator::SetKeepEvaluationPlans(keepPlans);
        Orvel::GameObject& rig = Rig();
        Transform& shoulder = Child(rig, 0);
        Animator& animator = AddAnimator(rig, nullptr);
        // A layer mixer over a mixer of a clip turning the arm and one turning the shoulder: the set binds both
        // bones, and the clip playing alone leaves the other bone to its defaults or its base values.
        AnimationLayerMixerPlayable* layers = m_GraphAlloc.Construct<AnimationLayerMixerPlayable>();
        m_Graphs.push_back(layers);
        AnimationMixerPlayable* mixer = m_GraphAlloc.Construct<AnimationMixerPlayable>();
        AnimationClipPlayable* arm = m_GraphAlloc.Construct<AnimationClipPlayable>();
        AnimationClip& armClip = Clip("Arm", "Shoulder/Arm", 45.0f);
        arm->SetClip(&armClip);
        AnimationClipPlayable* turn = m_GraphAlloc.Construct<AnimationClipPlayable>();
        turn->SetClip(&Clip("Shoulder", "Shoulder", 30.0f));
        EXPECT_TRUE(Playable::Connect(arm, mixer, 0, -1));
        EXPECT_TRUE(Playable::Connect(turn, mixer, 0, -1));
        mixer->SetInputWeight(0, 1.0f);
        mixer->SetInputWeight(1, 0.0f);
        EXPECT_TRUE(Playable::Connect(mixer, layers, 0, -1));
        layers->SetInputWeight(0, 1.0f);
        animator.Play(layers, nullptr);
        const auto playOnly = [&](AnimationClipPlayable* playing) {
            mixer->SetInputWeight(0, playing == arm ? 1.0f : 0.0f);
            mixer->SetInputWeight(1, playing == arm ? 0.0f : 1.0f);
        };
        std::vector<LayerFrame> frames;
        for (int frame = 0; frame < 18; ++frame)
        {
            switch (frame)
            {
            case 2: playOnly(turn); break;
            case 4:
                playOnly(arm);
                arm->m_WriteDefaultValues = false;
                break;
            case 5: arm->m_WriteDefaultValues = true; break;
            case 6: playOnly(turn); break;
            case 7:
                playOnly(arm);
                arm->m_WriteDefaultValues = false;
                arm->SetClip(nullptr);
                break;
            case 8: arm->SetClip(&armClip); break;
            case 9:
                arm->m_WriteDefaultValues = true;
                playOnly(turn);
                break;
            case 10:
                playOnly(arm);
                animator.Rebind();
                break;
            case 11: arm->m_WriteDefaultValues = false; break;
            case 12:
                arm->m_WriteDefaultValues = true;
                playOnly(turn);
                break;
            case 13: playOnly(arm); break;
            case 14:
            {
                // A second layer turning the arm at half weight over the first.
                AnimationClipPlayable* second = m_GraphAlloc.Construct<AnimationClipPlayable>();
                second->SetClip(&Clip("Wide", "Shoulder/Arm", 90.0f));
                EXPECT_TRUE(Playable::Connect(second, layers, 0, -1));
                layers->SetInputWeight(1, 0.5f);
                break;
            }
            case 15: arm->m_WriteDefaultValues = false; break;
            case 16: playOnly(turn); break;
            default: break;
            }
            m_Time->m_ActiveTime.m_DeltaTime = 0.1f;
            GetDirectorManager().OnAdvanceTime();
            Frame();
            frames.push_back(RecordLayerFrame(shoulder, ArmOf(rig), *layers, animator, readLayer));
        }
        DestroyObjectHighLevel(&rig);
        return frames;
    };
    const LayerRuns runs = PlayWalkedAndPlanned(play);
    const std::vector<LayerFrame>& planned = runs.planned;
    ASSERT_EQ(runs.walked.size(), planned.size());
    // The single layer was planned until the second layer came, and the cases showed: the shoulder kept its
    // base value (the turn's last) where the arm's clip did not write defaults.
    for (size_t frame = 0; frame < 14; ++frame)
        EXPECT_TRUE(planned[frame].planned) << frame;
    EXPECT_FALSE(planned[14].planned);
    // The planned single layer whose clip writes defaults and has its clip leaves its result in the output.
    for (size_t frame = 0; frame < planned.size(); ++frame)
    {
        const bool left = frame < 14 && frame != 4 && frame != 7 && frame != 8 && frame != 11;
        EXPECT_EQ(left, planned[frame].leftInOutput) << frame;
    }
    EXPECT_EQ(0, std::memcmp(&planned[3].shoulder, &planned[4].shoulder, sizeof(Quaternionf)));
    EXPECT_NE(0, std::memcmp(&planned[1].shoulder, &planned[3].shoulder, sizeof(Quaternionf)));
    EXPECT_NE(0, std::memcmp(&planned[4].shoulder, &planned[5].shoulder, sizeof(Quaternionf)));
}

// The same through a controller: a state whose clip writes defaults (its
// layer's result left in the output) and, after the parameter switches, a
// state whose clip does not, whose unbound bone keeps the layer's last result;
// the poses and the layer's node state as the walk gives them, read after
// every frame and not.
TEST_F(AnimatorEvaluationPlans, AControllerSwitchingToAStateWithoutDefaultsKeepsTheLayerResultOfTheWalk)
{
    const int lift = (int)kinetra::processCRC32("Lift");
    auto play = [&](bool keepPlans, bool readLayer) {
        Animator::SetKeepEvaluationPlans(keepPlans);
        AnimatorController* controller = NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
        AnimatorRigFixture::FillController(
            *controller, {&Clip("Arm", "Shoulder/Arm", 45.0f), &Clip("Shoulder", "Shoulder", 30.0f)}, "Lift");
        const kinetra::statemachine::StateMachineConstant& machine =
            *controller->GetAsset()->m_StateMachineArray[0].Get();
        machine.m_StateConstantArray[1].Get()->m_WriteDefaultValues = false;
        controller->AwakeFromLoad(kDefaultAwakeFromLoad);
        Orvel::GameObject& rig = Rig();
        Transform& shoulder = Child(rig, 0);
        Animator& animator = AddAnimator(rig, controller);
        std::vector<LayerFrame> frames;
        for (int frame = 0; frame < 8; ++frame)
        {
            if (frame == 4)
                animator.SetFloat(lift, 1.0f);
            m_Time->m_ActiveTime.m_DeltaTime = 0.1f;
            GetDirectorManager().OnAdvanceTime();
            Frame();
            const AnimationLayerMixerPlayable* layers =
                static_cast<const AnimationLayerMixerPlayable*>(animator.GetControllerPlayable()->GetInput(0));
            frames.push_back(RecordLayerFrame(shoulder, ArmOf(rig), *layers, animator, readLayer));
        }
        DestroyObjectHighLevel(&rig);
        return frames;
    };
    const LayerRuns runs = PlayWalkedAndPlanned(play);
    const std::vector<LayerFrame>& planned = runs.planned;
    const std::vector<LayerFrame>& unread = runs.unread;
    ASSERT_EQ(runs.walked.size(), planned.size());
    ASSERT_EQ(runs.walked.size(), unread.size());
    // The first state's frames leave the layer's result in the output; the second state's arm keeps the
    // first state's last turn, not its default.
    EXPECT_TRUE(planned[3].leftInOutput);
    EXPECT_TRUE(unread[3].leftInOutput);
    EXPECT_FALSE(planned.back().leftInOutput);
    EXPECT_EQ(0, std::memcmp(&planned[3].arm, &planned.back().arm, sizeof(Quaternionf)));
    EXPECT_NE(0, std::memcmp(&planned[3].shoulder, &planned.back().shoulder, sizeof(Quaternionf)));
}
