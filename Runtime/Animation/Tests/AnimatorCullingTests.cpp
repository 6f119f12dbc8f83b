/*
 * Checks when an Animator skips its work because it isn't visible, and what it must still do while
 * skipped. Renderers it watches report becoming visible or invisible, and the Animator stores the
 * answer. The stages kStageAnimationBegin and kStageAnimationEnd then decide from that and from
 * the culling mode whether to evaluate and to write. Whether a pass did work is read from the
 * shared Animator::GetPassStatistics(), which several tests reset before counting. Two more tests
 * cover the list of renderers whose materials are animated.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
const int kMeshRendererClassID = 23;

class AnimatorCulling : public animatortest::AnimatorTest
{
protected:
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        animatortest::AnimatorTest::TearDown();
    }
    static Renderer& AddRenderer(Orvel::GameObject& go)
    {
        return *static_cast<Renderer*>(AddComponentUnchecked(go, kMeshRendererClassID, (MonoScript*)nullptr, nullptr));
    }
    void Playing(float deltaTime)
    {
        // Catching up needs both a playing world and a non-zero delta, so the two are set
        // together. Playing(0.0f) gives a paused frame.
        SetIsWorldPlaying(true);
        m_Time->m_ActiveTime.m_DeltaTime = deltaTime;
    }

    // Initialised when the fixture is constructed, ahead of SetUp and the test body, so TearDown
    // can put back the global state found before the test.
    bool m_WasPlaying = IsWorldPlaying();
};

float CullingZDegrees(const Quaternionf& q)
{
    // A turn by a around Z has z = sin(a/2) and w = cos(a/2), hence the factor 2: z = w = 0.7071
    // gives 2 * 45 = 90 degrees. The result holds for rotations about Z alone.
    return 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f;
}
}

TEST_F(AnimatorCulling, SkipAllWithoutRenderersNeverBecomesVisibleAndModeNoneIsVisibleAtOnce)
{
    Animator& animator = AddAnimator(Rig(), &RestController(), nullptr, Animator::kCullingSkipAll);
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_FALSE(animator.IsVisible());
    // Mode none needs no renderer: the switch itself sets the visibility. Going back to skip-all
    // with nothing to watch takes it away again.
    animator.SetCullingMode(Animator::kCullingNone);
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(Animator::kCullingNone, animator.GetCullingMode());
    animator.SetCullingMode(Animator::kCullingSkipAll);
    EXPECT_FALSE(animator.IsVisible());
    EXPECT_TRUE(animator.GetContainedRenderers().empty());
}

TEST_F(AnimatorCulling, NestedRenderersAreWatchedInHierarchyOrderAndKeepTheVisibilityOnASwitch)
{
    Orvel::GameObject& rig = Rig();
    Renderer& shoulder = AddRenderer(Child(rig, 0).GetGameObject());
    Renderer& arm = AddRenderer(ArmOf(rig).GetGameObject());
    Animator& animator = AddAnimator(rig, &RestController(), nullptr, Animator::kCullingSkipWrites);
    animator.SetCullingMode(Animator::kCullingSkipAll);
    ASSERT_EQ(2u, animator.GetContainedRenderers().size());
    EXPECT_EQ(shoulder.GetInstanceID(), animator.GetContainedRenderers()[0]);
    EXPECT_EQ(arm.GetInstanceID(), animator.GetContainedRenderers()[1]);
    // Watching renderers keeps the visibility as it was until one of them reports.
    shoulder.RendererBecameInvisible();
    EXPECT_FALSE(animator.IsVisible());

    arm.RendererBecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    // Back and forth through mode none: with renderers watched, the visibility stays until one reports.
    animator.SetCullingMode(Animator::kCullingNone);
    // Mode none stops watching, so the list empties. The next switch collects the renderers again
    // and leaves the visibility as it was.
    EXPECT_TRUE(animator.GetContainedRenderers().empty());
    animator.SetCullingMode(Animator::kCullingSkipWrites);
    EXPECT_EQ(2u, animator.GetContainedRenderers().size());
    EXPECT_TRUE(animator.IsVisible());
    // Neither renderer is in the renderer scene: becoming invisible leaves nothing visible.
    shoulder.RendererBecameInvisible();
    // The arm was the last to report visible, yet the shoulder's report alone turns the result to
    // false. The answer comes from the state of the watched renderers at that moment, not from a
    // tally of earlier reports.
    EXPECT_FALSE(animator.IsVisible());
}

TEST_F(AnimatorCulling, DeletingTheOnlyWatchedRendererLeavesTheVisibility)
{
    Orvel::GameObject& rig = Rig();
    Renderer& renderer = AddRenderer(ArmOf(rig).GetGameObject());
    Animator& animator = AddAnimator(rig, &RestController(), nullptr, Animator::kCullingSkipAll);
    animator.SetCullingMode(Animator::kCullingSkipWrites);
    ASSERT_EQ(1u, animator.GetContainedRenderers().size());
    renderer.RendererBecameVisible();
    ASSERT_TRUE(animator.IsVisible());
    // Deletion removes the renderer from the list but doesn't count as becoming invisible, so the
    // last stored visibility stands.
    DestroyObjectHighLevel(&renderer, true);
    EXPECT_TRUE(animator.GetContainedRenderers().empty());
    EXPECT_TRUE(animator.IsVisible());
}

TEST_F(AnimatorCulling, BecomingVisibleCatchesUpOnlyInAPlayingFrameWithTime)
{
    Orvel::GameObject& rig = Rig();
    Renderer& renderer = AddRenderer(ArmOf(rig).GetGameObject());
    Animator& animator = AddAnimator(rig, &RestController(), nullptr, Animator::kCullingSkipAll);
    ASSERT_EQ(1u, animator.GetContainedRenderers().size());
    const float before = CullingZDegrees(ArmOf(rig).GetLocalRotation());

    // Not playing: only stored.
    SetIsWorldPlaying(false);
    m_Time->m_ActiveTime.m_DeltaTime = 0.5f;
    renderer.RendererBecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(0, Animator::GetPassStatistics().jobGroups);
    // Back to invisible, because a catch-up starts on the change from invisible to visible;
    // without this step the next case would have no change to react to.
    renderer.RendererBecameInvisible();
    ASSERT_FALSE(animator.IsVisible());

    // A paused frame: only stored.
    Playing(0.0f);
    renderer.RendererBecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(0, Animator::GetPassStatistics().jobGroups);
    EXPECT_EQ(before, CullingZDegrees(ArmOf(rig).GetLocalRotation()));
    renderer.RendererBecameInvisible();

    // A frame with time: one forced evaluation of this Animator, written to the hierarchy.
    Playing(0.5f);
    // No stage is run in this test: the evaluation and the write both happen inside this call, so
    // the arm shows its pose in the same frame the renderer appears.
    renderer.RendererBecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_GT(Animator::GetPassStatistics().jobGroups, 0);
    EXPECT_NEAR(22.5f, CullingZDegrees(ArmOf(rig).GetLocalRotation()), 0.2f);
    // Already visible: a second event changes nothing.
    const int groups = Animator::GetPassStatistics().jobGroups;
    renderer.RendererBecameVisible();
    EXPECT_EQ(groups, Animator::GetPassStatistics().jobGroups);
}

TEST_F(AnimatorCulling, RenderersWithAnimatedMaterialsAreCollectedOncePerRun)
{
    Orvel::GameObject& rig = Rig();
    Renderer& a = AddRenderer(Child(rig, 0).GetGameObject());
    Renderer& b = AddRenderer(ArmOf(rig).GetGameObject());
    Animator& animator = AddAnimator(rig, nullptr);
    BoundCurve curves[5];
    // Entries 0 and 1 are a run of a and give one id, entry 2 gives b, entry 3 has another bind
    // type and is passed over, and entry 4 gives a again. The result is a, b, a: neighbours are
    // merged, later repeats are not.
    Object* targets[5] = {&a, &a, &b, &rig, &a};
    const uint32_t types[5] = {22, 22, 22, 5, 22};
    for (int i = 0; i < 5; ++i)
    {
        curves[i].bindType = types[i];
        curves[i].targetObject = targets[i];
    }
    OrvelEngine::Animation::AnimatorGenericBindingConstant generic = {};
    generic.genericBindingsCount = 5;
    // The constant points at the local array, so the later change of curves[2] is seen without
    // setting up the binding again.
    generic.genericBindings = curves;
    Animator::BindingsDataSet bindings;
    animator.CollectAnimatedRenderers(bindings);
    EXPECT_TRUE(animator.GetRelatedPropertyBlocks().empty());
    bindings.m_GenericBindingConstant = &generic;
    animator.CollectAnimatedRenderers(bindings);
    const std::vector<int> expected = {a.GetInstanceID(), b.GetInstanceID(), a.GetInstanceID()};
    EXPECT_EQ(expected, std::vector<int>(animator.GetRelatedPropertyBlocks().begin(),
                                         animator.GetRelatedPropertyBlocks().end()));

    // Every rebind collects again: the list does not grow with the rebinds.
    for (int rebind = 0; rebind < 5; ++rebind)
        animator.CollectAnimatedRenderers(bindings);
    EXPECT_EQ(expected, std::vector<int>(animator.GetRelatedPropertyBlocks().begin(),
                                         animator.GetRelatedPropertyBlocks().end()));
    // A run that no longer animates b drops it, and clears its property block
    // then (as deactivating the Animator would have); a keeps its own.
    a.GetCustomPropertiesRememberToUpdateHash();
    // Both renderers get a property block first, or the null check on b would hold without
    // anything having been cleared.
    b.GetCustomPropertiesRememberToUpdateHash();
    // The curves now target a, a, a, rig, a. The rig entry is skipped without ending the run, so
    // the result is one a and not two.
    curves[2].targetObject = &a;
    animator.CollectAnimatedRenderers(bindings);
    animator.CollectAnimatedRenderers(bindings);
    const std::vector<int> afterChange = {a.GetInstanceID()};
    EXPECT_EQ(afterChange, std::vector<int>(animator.GetRelatedPropertyBlocks().begin(),
                                            animator.GetRelatedPropertyBlocks().end()));
    EXPECT_NE(nullptr, a.GetCustomProperties());
    EXPECT_EQ(nullptr, b.GetCustomProperties());
    bindings.m_GenericBindingConstant = nullptr;
}

TEST_F(AnimatorCulling, ARigWhoseAnimatedRenderersKeepChangingHoldsOnlyTheBoundOnes)
{
    // Each rebind animates one new renderer, and the one before is destroyed:
    // the list holds the renderer bound now, never the ones before it.
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, nullptr);
    BoundCurve curve;
    curve.bindType = 22;
    OrvelEngine::Animation::AnimatorGenericBindingConstant generic = {};
    generic.genericBindingsCount = 1;
    generic.genericBindings = &curve;
    Animator::BindingsDataSet bindings;
    bindings.m_GenericBindingConstant = &generic;
    Renderer* previous = nullptr;
    for (int rebind = 0; rebind < 20; ++rebind)
    {
        // The renderers alternate between two objects, so the new one and the one about to be
        // destroyed don't sit on the same object.
        Renderer& current = AddRenderer(rebind % 2 == 0 ? Child(rig, 0).GetGameObject() : ArmOf(rig).GetGameObject());
        curve.targetObject = &current;
        if (previous != nullptr)
            DestroyObjectHighLevel(previous, true);
        animator.CollectAnimatedRenderers(bindings);
        ASSERT_EQ(std::vector<int>{current.GetInstanceID()},
                  std::vector<int>(animator.GetRelatedPropertyBlocks().begin(), animator.GetRelatedPropertyBlocks().end()))
            << "rebind " << rebind;
        previous = &current;
    }
    // A binding that animates no renderer drops the last one too.
    bindings.m_GenericBindingConstant = nullptr;
    animator.CollectAnimatedRenderers(bindings);
    EXPECT_TRUE(animator.GetRelatedPropertyBlocks().empty());
    // The last renderer is destroyed after the list has been checked, so the drop comes from the
    // empty binding and not from the destruction.
    DestroyObjectHighLevel(previous, true);
}

// Whatever put another speed into the controller input since the last pass
// (the input written directly, the controller or the graph built again, a
// new speed), each pass of a culled Animator leaves its speed there.
TEST_F(AnimatorCulling, EachPassOfACulledAnimatorLeavesItsSpeedInTheInputWhateverChangedIt)
{
    const struct
    {
        const char* name;
        // Applied twice per frame, between the passes and after the second one, so that both
        // passes meet an altered input.
        std::function<void(Animator&)> change;
    } cases[] = {
        {"nothing", [](Animator&) {}},
        {"the input written", [](Animator& a) { a.GetControllerInput()->m_Speed = 7.0f; }},
        {"a new speed", [](Animator& a) { a.SetSpeedInternal(a.GetSpeed() + 0.5f); }},
        {"another controller",
         [this](Animator& a) { a.SetRuntimeAnimatorController(&RestController()); }},
        {"rebound", [](Animator& a) { a.Rebind(); }},
        {"cleared and set up", [](Animator& a) {
             a.ClearObject();
             a.CreateObject();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Orvel::GameObject& rig = Rig();
        Animator& animator = AddAnimator(rig, &RestController());
        // Takes the first evaluation before culling starts; otherwise the passes would evaluate
        // the Animator for that reason even though it is invisible.
        animator.UpdateWithDelta(0.5f);
        animator.SetCullingMode(Animator::kCullingSkipAll);
        animator.SetSpeedInternal(3.0f);
        m_Time->m_ActiveTime.m_DeltaTime = 0.5f;
        for (int frame = 0; frame < 3; ++frame)
        {
            SCOPED_TRACE(frame);
            GetDirectorManager().OnAdvanceTime();
            GetDirectorManager().ExecuteStage(kStageAnimationBegin);
            // Fetched afresh after the pass, since rebinding or a new controller may have replaced
            // the input and a pointer kept from earlier could be stale.
            ASSERT_NE(nullptr, animator.GetControllerInput());
            // Compared with GetSpeed() and not with 3.0, because the new-speed case adds 0.5 six
            // times in three frames and ends at 6.0.
            EXPECT_EQ(animator.GetSpeed(), animator.GetControllerInput()->m_Speed);
            c.change(animator);
            GetDirectorManager().ExecuteStage(kStageAnimationEnd);
            ASSERT_NE(nullptr, animator.GetControllerInput());
            EXPECT_EQ(animator.GetSpeed(), animator.GetControllerInput()->m_Speed);
            c.change(animator);
        }
        ASSERT_FALSE(animator.IsVisible());
        DestroyObjectHighLevel(&rig);
    }
}

TEST_F(AnimatorCulling, AnInvisibleSkipAllAnimatorPastItsFirstEvaluationSkipsBothPassesButTakesItsSpeedInEach)
{
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &RestController());
    animator.UpdateWithDelta(0.5f);
    ASSERT_FALSE(animator.GetAvatarDataSet().m_AvatarMemory->m_FirstEval);
    animator.SetCullingMode(Animator::kCullingSkipAll);
    ASSERT_FALSE(animator.IsVisible());
    // The arm is set to no rotation by hand, so a pose written by either pass would show as an
    // angle other than 0 below.
    ArmOf(rig).SetLocalRotation(Quaternionf::identity());
    m_Time->m_ActiveTime.m_DeltaTime = 0.5f;
    Animator::GetPassStatistics() = Animator::PassStatistics{0, 0, 0};
    for (int frame = 0; frame < 2; ++frame)
    {
        GetDirectorManager().OnAdvanceTime();
        // The speed differs from one pass to the next: frame 0 uses 2 and 4, frame 1 uses 3 and 5.
        // A value left by the pass before can't satisfy a check.
        animator.SetSpeedInternal(2.0f + (float)frame);
        GetDirectorManager().ExecuteStage(kStageAnimationBegin);
        EXPECT_EQ(2.0f + (float)frame, animator.GetControllerInput()->m_Speed) << frame;
        animator.SetSpeedInternal(4.0f + (float)frame);
        GetDirectorManager().ExecuteStage(kStageAnimationEnd);
        EXPECT_EQ(4.0f + (float)frame, animator.GetControllerInput()->m_Speed) << frame;
    }
    // Neither evaluated nor written, and its first evaluation stays done.
    EXPECT_EQ(0, Animator::GetPassStatistics().jobGroups);
    EXPECT_EQ(0.0f, CullingZDegrees(ArmOf(rig).GetLocalRotation()));
    EXPECT_FALSE(animator.GetAvatarDataSet().m_AvatarMemory->m_FirstEval);
}

// An invisible Animator that skips all still takes the first evaluation of
// an avatar memory that starts afresh (a rebind, another controller), until
// a visible frame has evaluated it; then it skips again.
TEST_F(AnimatorCulling, AnInvisibleSkipAllAnimatorTakesTheFirstEvaluationOfEachFreshAvatarMemory)
{
    struct Case
    {
        const char* name;
        std::function<void(Animator&)> restart;
    };
    AnimatorController& other = RestController();
    const Case cases[] = {
        {"rebind", [](Animator& animator) { animator.Rebind(); }},
        {"another controller", [&](Animator& animator) { animator.SetRuntimeAnimatorController(&other); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Orvel::GameObject& rig = Rig();
        Animator& animator = AddAnimator(rig, &RestController());
        animator.UpdateWithDelta(0.5f);
        animator.SetCullingMode(Animator::kCullingSkipAll);
        ASSERT_FALSE(animator.IsVisible());
        m_Time->m_ActiveTime.m_DeltaTime = 0.5f;
        // Runs one whole frame and tells whether work was done. The statistics are cleared first,
        // so work from earlier frames doesn't count.
        auto evaluatedInAFrame = [&]() {
            Animator::GetPassStatistics() = Animator::PassStatistics{0, 0, 0};
            GetDirectorManager().OnAdvanceTime();
            Frame();
            return Animator::GetPassStatistics().jobGroups != 0;
        };
        EXPECT_FALSE(evaluatedInAFrame()) << "past its first evaluation";
        c.restart(animator);
        // Two states are allowed after a restart: no memory yet, or memory with the
        // first-evaluation flag set. Both have to lead to an evaluation in the next frame.
        ASSERT_TRUE(animator.GetAvatarDataSet().m_AvatarMemory == nullptr ||
                    animator.GetAvatarDataSet().m_AvatarMemory->m_FirstEval);
        EXPECT_TRUE(evaluatedInAFrame()) << "the fresh memory's first evaluation";
        // Only a visible frame clears the flag: the invisible Animator takes it again in the next frame.
        EXPECT_TRUE(evaluatedInAFrame()) << "the flag still set";
        // The visible frame is what clears the flag. After the switch back, the Animator is
        // skipped again as in the first check.
        animator.SetCullingMode(Animator::kCullingNone);
        EXPECT_TRUE(evaluatedInAFrame()) << "visible";
        animator.SetCullingMode(Animator::kCullingSkipAll);
        EXPECT_FALSE(evaluatedInAFrame()) << "past the fresh memory's first evaluation";
        DestroyObjectHighLevel(&rig);
    }
}

// A culled Animator changed between two frames, or between the two passes
// of one, is taken by the next pass as the change asks (evaluated forward,
// written, or still skipped), keeps its speed in the input, and is skipped
// by both passes again once the change is undone.
TEST_F(AnimatorCulling, ACulledAnimatorChangedBetweenPassesIsTakenAsTheChangeAsksByTheNextPass)
{
    struct Case
    {
        const char* name;
        std::function<void(Animator&)> change;
        std::function<void(Animator&)> undo;
        // Expected outcome of the first pass. It is checked when the change comes between frames;
        // between the passes, the first pass has already been skipped.
        bool forward;
        // Expected outcome of the second pass, for both positions of the change. Skipping writes
        // only gives forward true and written false.
        bool written;
    };
    const Case cases[] = {
        {"no culling", [](Animator& a) { a.SetCullingMode(Animator::kCullingNone); },
         [](Animator& a) { a.SetCullingMode(Animator::kCullingSkipAll); }, true, true},
        {"skips writes only", [](Animator& a) { a.SetCullingModeInternal(Animator::kCullingSkipWrites); },
         [](Animator& a) { a.SetCullingModeInternal(Animator::kCullingSkipAll); }, true, false},
        // (Playing, becoming visible catches up at once; paused, it does not.)
        {"visible, playing",
         [](Animator& a) {
             // Becoming visible here can evaluate at once, outside a stage. The stage lambda
             // clears the statistics before it runs, so that catch-up isn't mistaken for work of
             // the pass.
             SetIsWorldPlaying(true);
             a.SetVisibleRenderers(true);
         },
         [](Animator& a) { a.SetVisibleRenderers(false); }, true, true},
        {"visible, paused",
         [](Animator& a) {
             SetIsWorldPlaying(false);
             a.SetVisibleRenderers(true);
         },
         [](Animator& a) { a.SetVisibleRenderers(false); }, true, true},
        {"disabled", [](Animator& a) { a.SetEnabled(false); }, [](Animator& a) { a.SetEnabled(true); }, false,
         false},
        {"another speed", [](Animator& a) { a.SetSpeedInternal(2.5f); },
         [](Animator& a) { a.SetSpeedInternal(1.0f); }, false, false},
        {"the input handed out", [](Animator& a) { a.GetControllerInput()->m_Speed = 9.0f; }, [](Animator&) {},
         false, false},
    };
    for (const Case& c : cases)
    {
        for (const bool betweenPasses : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (betweenPasses ? ", between the passes" : ", between frames"));
            // Culled neighbours on both sides, which stay culled.
            Orvel::GameObject* rigs[3] = {&Rig(), &Rig(), &Rig()};
            Animator* animators[3];
            for (int i = 0; i < 3; ++i)
            {
                // Evaluated once and then culled, so none of the three has a first evaluation
                // outstanding that would make a pass run.
                animators[i] = &AddAnimator(*rigs[i], &RestController());
                animators[i]->UpdateWithDelta(0.5f);
                animators[i]->SetCullingMode(Animator::kCullingSkipAll);
                ASSERT_FALSE(animators[i]->IsVisible());
            }
            Animator& animator = *animators[1];
            m_Time->m_ActiveTime.m_DeltaTime = 0.5f;
            // Whether the stage ran a step, then whether the input holds the Animator's speed.
            auto stage = [&](DirectorStage which) {
                // The statistics cover the Animators together, so false means that none of the
                // three ran, while true doesn't tell which one did.
                Animator::GetPassStatistics() = Animator::PassStatistics{0, 0, 0};
                GetDirectorManager().ExecuteStage(which);
                const bool ran = Animator::GetPassStatistics().jobGroups != 0;
                // (Read through the playable: an input handed out is written again by the next pass.)
                for (Animator* each : animators)
                    EXPECT_EQ(each->GetSpeed(),
                              each->GetControllerPlayable()->GetMemory().m_ControllerInput->m_Speed);
                return ran;
            };
            auto skippedFrames = [&](const char* when) {
                for (int frame = 0; frame < 2; ++frame)
                {
                    SCOPED_TRACE(when);
                    GetDirectorManager().OnAdvanceTime();
                    EXPECT_FALSE(stage(kStageAnimationBegin)) << frame;
                    EXPECT_FALSE(stage(kStageAnimationEnd)) << frame;
                }
            };
            skippedFrames("culled");
            GetDirectorManager().OnAdvanceTime();
            if (betweenPasses)
            {
                // The first pass skips as usual and the change comes after it. The no-culling case
                // still expects the second pass to do work, although this frame's first pass
                // evaluated nothing.
                EXPECT_FALSE(stage(kStageAnimationBegin));
                c.change(animator);
            }
            else
            {
                c.change(animator);
                EXPECT_EQ(c.forward, stage(kStageAnimationBegin));
            }
            EXPECT_EQ(c.written, stage(kStageAnimationEnd));
            // Both passes must go back to skipping at once. For the input case there is nothing to
            // undo, as the pass has already put the Animator's speed back.
            c.undo(animator);
            skippedFrames("undone");
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_FALSE(animators[i]->IsVisible());
                DestroyObjectHighLevel(rigs[i]);
            }
        }
    }
}
