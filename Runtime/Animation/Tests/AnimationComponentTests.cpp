/*
 * Runs the Animation component on a small hierarchy, a Root with a child named Child, and checks
 * what playing, blending, queueing, syncing and sampling do to states, transforms and component
 * fields. The fixture puts its own TimeManager in the context, so a test sets the clock by hand
 * and either passes a time to UpdateAnimation or lets the manager's pass read it. Clips are built
 * in code by small helpers, attached through Rig, and take effect once a state is enabled and the
 * component is sampled or updated. Property writes are watched through a test component that
 * records its awakes in a shared journal. The later tests drive the AnimationManager and the
 * network provider over the same rig, with static variables feeding the event hook.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

namespace
{
// Registration, component creation and the float curves have to agree on this number, because the
// binder looks for a component of this class under the curve's path.
const int kAnimatedJournalClassID = 325;

/// A component with two animatable float fields that writes each awake into
/// the journal as "awake <game object> <mode> (<m_First>, <m_Second>)", so a
/// test sees which writes came before which awake. Registered for these tests
/// as class 325 (base Component).
class AnimatedJournal : public Orvel::Component
{
public:
    AnimatedJournal(MemLabelIdentifier label, ObjectCreationMode mode) : Orvel::Component(label, mode) {}
    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(AnimatedJournal, label)(label, mode);
    }
    static void Register()
    {
        // Registration outlives a single test, and JournalChild calls this for each journal it
        // makes, so a second call has to return before it registers the same class again.
        if (Object::ClassIDToRTTI(kAnimatedJournalClassID) != nullptr)
            return;
        Object::RegisterClass(kAnimatedJournalClassID, ClassTraits_Component::kClassID, "AnimatedJournal",
                              (int)sizeof(AnimatedJournal), &AnimatedJournal::PRODUCE, false, false);
        // Rebuilds the derivation bitmap with the new class.
        Object::InitializeAllClasses();
    }
    int GetClassIDVirtualInternal() const override { return kAnimatedJournalClassID; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base fields go first, then the two floats. The names given here are the attribute
        // names that JournalClip passes to AddFloatCurve, so renaming one without the other leaves
        // the curve without a target.
        Orvel::Component::Transfer(transfer);
        transfer.Transfer(m_First, "m_First");
        transfer.Transfer(m_Second, "m_Second");
    }
    using Orvel::Component::VirtualRedirectTransfer;
    // The animation binder finds the fields through the type tree.
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override
    {
        transfer.BeginTransfer("Base", "AnimatedJournal", this, kNoTransferFlags);
        Transfer(transfer);
        transfer.EndTransfer();
    }

    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Orvel::Component::AwakeFromLoad(mode);
        char text[128];
        // %g drops trailing zeros, so 1.0f prints as 1 and the expected strings can be written as
        // "(1, 2)". Both fields are printed as they stand at the moment of the awake, including
        // values left from earlier writes.
        std::snprintf(text, sizeof(text), "awake %s %d (%g, %g)", GetName(), (int)mode, m_First, m_Second);
        Journal().push_back(text);
    }

    float m_First = 0.0f;
    float m_Second = 0.0f;
};

class AnimationComponentTest : public GameObjectTest
{
protected:
    // Saves the context's time manager and the playing flag before replacing them, so TearDown can
    // put both back. The clock starts at 0, and a state enabled before a test moves it takes 0 as
    // its time base.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = static_cast<TimeManager*>(NewObject<Object>(TimeManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Time->SetTime(0.0);
        m_WasPlaying = gIsWorldPlaying;
        gIsWorldPlaying = true;

        m_Root = &NewGameObject("Root");
        m_Child = &NewGameObject("Child");
        // Clip paths are relative to the object that carries the Animation, so the path "Child"
        // used by the clip helpers resolves to this transform when the component sits on Root.
        Child().SetParent(&Root(), Transform::kKeepLocalPose);
    }
    void TearDown() override
    {
        // The base teardown runs first, while the context still holds this fixture's time manager
        // and the playing flag is still set. The previous values return afterwards.
        GameObjectTest::TearDown();
        gIsWorldPlaying = m_WasPlaying;
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
    }

    Transform& Root() { return m_Root->GetComponentTransform(); }
    // Dereferences m_Child, so it must not be called once a test has destroyed the child and
    // cleared the pointer.
    Transform& Child() { return m_Child->GetComponentTransform(); }

    Animation& AddAnimation(Orvel::GameObject& go)
    {
        Animation* animation = static_cast<Animation*>(
            AddComponentUnchecked(go, ClassTraits_Animation::kClassID, (MonoScript*)nullptr, nullptr));
        // The fatal ASSERT macros need a function that returns void. This one returns a reference,
        // so the check is an EXPECT.
        EXPECT_NE(nullptr, animation);
        return *animation;
    }

    /// A legacy clip moving Child's position x from `from` to `to` over (0, length).
    AnimationClip& PositionClip(const char* name, float from, float to, float length = 1.0f, int wrap = kWrapOnce)
    {
        // Equal `from` and `to` give a constant pose, which makes blend results independent of
        // time. A `length` of 0 puts both keys at time 0 and gives a state of length 0.
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip->SetName(name);
        // A clip that is not legacy gets no state and logs a warning instead, so the helper marks
        // the clip before it is attached.
        clip->SetLegacy(true);
        clip->SetWrapMode(wrap);
        AnimationCurveTpl<Vector3f> curve;
        curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(from, 0, 0)));
        curve.AddKey(KeyframeTpl<Vector3f>(length, Vector3f(to, 0, 0)));
        clip->AddPositionCurve(curve, "Child");
        return *clip;
    }

    // Holds the rotation q on Child over (0, 1). The keys take q as passed, so a caller can hand
    // in q and q * -1 to get two clips with opposite signs for the same rotation.
    AnimationClip& RotationClip(const char* name, const Quaternionf& q)
    {
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip->SetName(name);
        clip->SetLegacy(true);
        AnimationCurveTpl<Quaternionf> curve;
        curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, q));
        curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, q));
        clip->AddQuaternionCurve(curve, "Child");
        return *clip;
    }

    // Adds an Animation to Root with the given clips in that order and makes the first one the
    // default clip that Play without a name starts. The states are not built here; they appear on
    // the first call that needs them, such as GetStateCount or Play.
    Animation& Rig(std::initializer_list<AnimationClip*> clips)
    {
        Animation& animation = AddAnimation(*m_Root);
        Animation::Clips list;
        for (AnimationClip* clip : clips)
            list.push_back(PPtr<AnimationClip>(clip));
        animation.SetClips(list);
        // An empty list has no first element to dereference, so the default clip is then left
        // unset.
        if (clips.size() != 0)
            animation.SetClip(PPtr<AnimationClip>(*clips.begin()));
        return animation;
    }

    /// Enables a state at a weight at once (Blend fades toward it in the next update).
    static void Enable(Animation& animation, AnimationState& state, float weight)
    {
        animation.Blend(state, weight, 0.0f);
        state.SetWeightTargetImmediate(weight, false);
    }
    // The name must belong to an attached clip, since GetState gives null for an unknown name and
    // the result is dereferenced at once.
    static void Enable(Animation& animation, const char* name, float weight)
    {
        Enable(animation, *animation.GetState(OrvelStr(name)), weight);
    }

    /// A child of Root named `name` carrying an AnimatedJournal.
    AnimatedJournal& JournalChild(const char* name)
    {
        // The class has to be known before a component is created from its number below.
        AnimatedJournal::Register();
        Orvel::GameObject& go = NewGameObject(name);
        // The object's name becomes the path segment: a journal made as "A" is reached by the
        // curve entry "A.m_First".
        go.GetComponentTransform().SetParent(&Root(), Transform::kKeepLocalPose);
        Orvel::Component* journal = AddComponentUnchecked(go, kAnimatedJournalClassID, (MonoScript*)nullptr, nullptr);
        EXPECT_NE(nullptr, journal);
        return *static_cast<AnimatedJournal*>(journal);
    }

    /// A legacy clip over (0, 1) with one float curve per entry of `fields`
    /// ("<path>.<field>" of an AnimatedJournal), in that order; curve k holds
    /// the constant k + 1.
    AnimationClip& JournalClip(const char* name, const std::vector<std::string>& fields)
    {
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip->SetName(name);
        clip->SetLegacy(true);
        // Repeat keeps the state running however far a test moves the time, so it does not stop at
        // the clip's end.
        clip->SetWrapMode(kWrapRepeat);
        for (size_t k = 0; k < fields.size(); ++k)
        {
            // Splits at the first dot: "A.m_First" gives the path "A" and the field "m_First".
            // Without a dot, find returns npos and npos + 1 wraps to 0, so path and field would
            // both be the whole entry; entries therefore need their dot.
            const size_t dot = fields[k].find('.');
            AnimationCurveTpl<float> curve;
            // Counting from 1 keeps a written field apart from one still at its reset value of 0.
            // Two equal keys make the value the same at whatever time the clip is sampled.
            curve.AddKey(KeyframeTpl<float>(0.0f, (float)(k + 1)));
            curve.AddKey(KeyframeTpl<float>(1.0f, (float)(k + 1)));
            clip->AddFloatCurve(curve, fields[k].substr(0, dot).c_str(), kAnimatedJournalClassID,
                                fields[k].substr(dot + 1).c_str());
        }
        return *clip;
    }

    // The clock the tests move. It is also the manager in the context, so code that asks the
    // context for the time sees the same value.
    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
    bool m_WasPlaying = false;
    Orvel::GameObject* m_Root = nullptr;
    // Set to null by the test that destroys the child.
    Orvel::GameObject* m_Child = nullptr;
};

// Play without a name starts the default clip, which Rig set to Walk as the first in its list. Run
// gets a state too but stays disabled, and playing puts the component into the manager's list.
TEST_F(AnimationComponentTest, PlayingTheDefaultClipBuildsTheStates)
{
    AnimationClip& walk = PositionClip("Walk", 0, 1);
    AnimationClip& run = PositionClip("Run", 0, 2);
    Animation& animation = Rig({&walk, &run});
    EXPECT_TRUE(animation.Play(Animation::kPlayModeLayer));
    ASSERT_EQ(2, animation.GetStateCount());
    EXPECT_TRUE(animation.GetState(OrvelStr("Walk"))->IsEnabled());
    EXPECT_FALSE(animation.GetState(OrvelStr("Run"))->IsEnabled());
    EXPECT_TRUE(animation.GetManagerNode().IsInList());

    // A default clip that is not among the clips.
    Orvel::GameObject& other = NewGameObject("Other");
    Animation& lone = AddAnimation(other);
    lone.SetClips(Animation::Clips{PPtr<AnimationClip>(&walk)});
    lone.SetClip(PPtr<AnimationClip>(&run));
    LogCapture log;
    // The second component has a state for Walk, but its default clip is Run. Play finds no state
    // for that clip, returns false and logs once.
    EXPECT_FALSE(lone.Play(Animation::kPlayModeLayer));
    EXPECT_EQ(1, log.Count("Default clip could not be found in attached animations list."));
}

// A component's states are deleted off the main thread (the batch delete) while
// the main thread may be destroying their clips, which walk their state lists:
// the states leave those lists in the main-thread half of the destruction.
TEST_F(AnimationComponentTest, TheMainThreadHalfOfTheDestructionTakesTheStatesOffTheirClips)
{
    AnimationClip& walk = PositionClip("Walk", 0, 1);
    Animation& animation = Rig({&walk});
    ASSERT_TRUE(animation.Play(Animation::kPlayModeLayer));
    // Checks that the clip's list was filled to begin with; otherwise finding it empty after the
    // cleanup would prove nothing.
    ASSERT_FALSE(walk.GetAnimationStates().empty());
    animation.MainThreadCleanup();
    EXPECT_TRUE(walk.GetAnimationStates().empty());
}

TEST_F(AnimationComponentTest, NamesThatAreNotThereAndNonLegacyClipsAreReported)
{
    AnimationClip& walk = PositionClip("Walk", 0, 1);
    AnimationClip& humanoid = PositionClip("Humanoid", 0, 1);
    humanoid.SetLegacy(false);
    Animation& animation = Rig({&walk, &humanoid});
    LogCapture log;
    // States are built on demand and the legacy warning is logged while that happens, so the log
    // capture has to exist before this call. Two clips give one state because Humanoid is left
    // out.
    EXPECT_EQ(1, animation.GetStateCount());
    EXPECT_EQ(1, log.Count("The AnimationClip 'Humanoid' used by the Animation component 'Root' must be marked as Legacy."));
    EXPECT_EQ(nullptr, animation.QueueCrossFade(OrvelStr("Jump"), 0.1f, 0, 0));
    EXPECT_EQ(1, log.Count("The animation state Jump could not be played because it couldn't be found!\nPlease attach "
                           "an animation clip with the name 'Jump' or call this function only for existing animations."));
    AnimationState stranger;
    // This state uses Walk's clip, yet the component has not made it. Being attached is decided by
    // the state object and not by its clip.
    stranger.Init(OrvelStr("Stranger"), &walk, 0.0, kWrapOnce, false);
    animation.Play(OrvelStr("Walk"), Animation::kPlayModeLayer);
    // The foreign state is refused with an error, but the request still stops the states it
    // covers, so Walk, started just above, is disabled afterwards.
    animation.CrossFade(stranger, 0.0f, Animation::kPlayModeLayer, true);
    EXPECT_EQ(1, log.Count("The animation state Stranger could not be played because it is not attached to the "
                           "animation component!"));
    EXPECT_FALSE(animation.GetState(OrvelStr("Walk"))->IsEnabled()); // in-scope states still stop
    EXPECT_EQ(nullptr, animation.QueueCrossFade(stranger, 0.1f, 0, 0));
}

// Queueing adds a clone of the named state at the end of the list and leaves the original alone.
// The clone waits until what plays before it is close enough to its end, takes over, and is
// dropped after it has been stopped.
TEST_F(AnimationComponentTest, QueuedPlaysAreClonesThatWaitForTheirTurn)
{
    AnimationClip& loop = PositionClip("Loop", 0, 1, 1.0f, kWrapRepeat);
    AnimationClip& once = PositionClip("Once", 0, 1, 2.0f, kWrapOnce);
    AnimationClip& next = PositionClip("Next", 0, 1);
    Animation& animation = Rig({&loop, &once, &next});

    animation.Play(OrvelStr("Loop"), Animation::kPlayModeLayer);
    EXPECT_TRUE(animation.Play(OrvelStr("Next"), Animation::kPlayModeQueue));
    ASSERT_EQ(4, animation.GetStateCount());
    // Three clips give the states 0 to 2, so the clone sits at index 3.
    AnimationState& clone = animation.GetStateAtIndex(3);
    EXPECT_STREQ("Next - Queued Clone", clone.GetName().c_str());
    EXPECT_STREQ("Next", clone.GetParentName().c_str());
    EXPECT_TRUE(clone.IsClone());
    for (double t = 0.5; t < 20; t += 0.5)
        animation.UpdateAnimation(t); // behind a looping state: never
    EXPECT_FALSE(clone.IsEnabled());
    EXPECT_EQ(1u, animation.GetQueue().size());

    // Behind a play-once state: starts when the fade length reaches the time left.
    animation.Stop();
    animation.Play(OrvelStr("Once"), Animation::kPlayModeLayer);
    AnimationState* queued = animation.QueueCrossFade(OrvelStr("Next"), 0.5f, Animation::kQueueAfterOthers, 0);
    ASSERT_NE(nullptr, queued);
    // Play enabled Once while the clock stood at 0, which would put its end at 2, long before the
    // updates below. Moving the clock and switching the state off and on again gives it the time
    // base 20.
    m_Time->SetTime(20.0);
    AnimationState& onceState = *animation.GetState(OrvelStr("Once"));
    onceState.SetEnabled(false);
    onceState.SetEnabled(true); // time base 20
    // Once lasts 2 seconds from 20, so it ends at 22. At 21.0 there is 1.0 left and at 21.4 there
    // is 0.6, both more than the 0.5 fade, so the clone waits. At 21.5 exactly 0.5 is left and it
    // starts.
    animation.UpdateAnimation(21.0);
    EXPECT_FALSE(queued->IsEnabled());
    animation.UpdateAnimation(21.4);
    EXPECT_FALSE(queued->IsEnabled());
    animation.UpdateAnimation(21.5); // 0.5 s left
    EXPECT_TRUE(queued->IsEnabled());
    EXPECT_TRUE(animation.GetQueue().empty());
    EXPECT_TRUE(animation.IsPlaying(OrvelStr("Next"))); // through the clone
    // The original Next state stays disabled, so IsPlaying("Next") can be true only because it
    // also matches clones by their parent name.
    EXPECT_FALSE(animation.GetState(OrvelStr("Next"))->IsEnabled());

    animation.Stop(OrvelStr("Next"));
    EXPECT_FALSE(queued->IsEnabled());
    EXPECT_FALSE(animation.IsPlaying(OrvelStr("Next")));
    // Stop marks a clone that has been playing for destruction, and the next update takes it out
    // of the list. The pointer `queued` must not be read after that update.
    EXPECT_TRUE(queued->IsPendingDestroy());
    const int before = animation.GetStateCount();
    animation.UpdateAnimation(22.0);
    EXPECT_EQ(before - 1, animation.GetStateCount()); // the stopped clone is gone
}

// Stopping a name removes the waiting clones of that name from the queue, wherever they stand in
// it. Clones that had not begun to play are not marked for destruction, unlike the playing clone
// in the previous test.
TEST_F(AnimationComponentTest, StoppingByNameDropsTheQueuedClonesOfThatName)
{
    AnimationClip& loop = PositionClip("Loop", 0, 1, 1.0f, kWrapRepeat);
    AnimationClip& next = PositionClip("Next", 0, 1);
    AnimationClip& other = PositionClip("Other", 0, 1);
    Animation& animation = Rig({&loop, &next, &other});
    animation.Play(OrvelStr("Loop"), Animation::kPlayModeLayer);
    AnimationState* first = animation.QueueCrossFade(OrvelStr("Next"), 0.1f, Animation::kQueueAfterOthers, 0);
    // Other is queued between the two clones of Next, so the removal has to skip an entry in the
    // middle and still find the last one.
    AnimationState* kept = animation.QueueCrossFade(OrvelStr("Other"), 0.1f, Animation::kQueueAfterOthers, 0);
    AnimationState* second = animation.QueueCrossFade(OrvelStr("Next"), 0.1f, Animation::kQueueAfterOthers, 0);
    ASSERT_EQ(3u, animation.GetQueue().size());
    // Three clip states and three clones make six, and the count stays the same after the stop
    // because only the queue shrinks.
    const int states = animation.GetStateCount();

    animation.Stop(OrvelStr("Next"));
    ASSERT_EQ(1u, animation.GetQueue().size());
    EXPECT_EQ(kept, animation.GetQueue()[0].state);
    EXPECT_EQ(states, animation.GetStateCount()) << "the dropped clones stay in the list, stopped";
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_FALSE(second->IsEnabled());
    EXPECT_FALSE(first->IsPendingDestroy()) << "they were never playing";
    EXPECT_TRUE(animation.GetState(OrvelStr("Loop"))->IsEnabled()) << "other names keep playing";
}

TEST_F(AnimationComponentTest, ShortCrossFadesStopTheOtherStatesOfTheLayer)
{
    AnimationClip& a = PositionClip("A", 0, 1);
    AnimationClip& b = PositionClip("B", 0, 1);
    AnimationClip& c = PositionClip("C", 0, 1);
    Animation& animation = Rig({&a, &b, &c});
    // Puts C outside the layer in which A and B compete, so the layer mode must leave it alone.
    animation.GetState(OrvelStr("C"))->SetLayer(1);
    animation.Blend(OrvelStr("A"), 0.7f, 0.0f);
    animation.Blend(OrvelStr("C"), 0.7f, 0.0f);
    animation.UpdateAnimation(0.1);
    // A fade this short is carried out at once: B has weight 1 before the next update, and A, in
    // the same layer, is disabled with weight 0.
    animation.CrossFade(OrvelStr("B"), 0.001f, Animation::kPlayModeLayer);
    EXPECT_FALSE(animation.GetState(OrvelStr("A"))->IsEnabled());
    EXPECT_EQ(0, animation.GetState(OrvelStr("A"))->GetWeight());
    EXPECT_TRUE(animation.GetState(OrvelStr("C"))->IsEnabled()); // another layer
    EXPECT_EQ(1, animation.GetState(OrvelStr("B"))->GetWeight());

    // With a length of 0.5 the others fade out instead of being cut off, and kPlayModeAll reaches
    // across layers, so both B on layer 0 and C on layer 1 are fading.
    animation.CrossFade(OrvelStr("A"), 0.5f, Animation::kPlayModeAll);
    EXPECT_TRUE(animation.GetState(OrvelStr("B"))->IsFading());
    EXPECT_TRUE(animation.GetState(OrvelStr("C"))->IsFading());
}

// Syncing gives the enabled states of a layer one shared normalised time and speed, averaged by
// weight, then converts both back to each state's own length. The layer is registered twice to
// show that it is kept once.
TEST_F(AnimationComponentTest, SyncedLayersShareNormalisedTimeAndSpeed)
{
    AnimationClip& a = PositionClip("A", 0, 1, 1.0f, kWrapRepeat);
    AnimationClip& b = PositionClip("B", 0, 1, 4.0f, kWrapRepeat);
    AnimationClip& flat = PositionClip("Flat", 0, 1, 0.0f, kWrapRepeat);
    Animation& animation = Rig({&a, &b, &flat});
    AnimationState& sa = *animation.GetState(OrvelStr("A"));
    AnimationState& sb = *animation.GetState(OrvelStr("B"));
    // A state whose range stops at 0 has no normalised time: it is left out.
    AnimationState& sflat = *animation.GetState(OrvelStr("Flat"));
    // Dividing a time by this length of 0 would give no usable number, which is why the state has
    // to stay out of the average.
    ASSERT_EQ(0.0f, sflat.GetLength());
    Enable(animation, sa, 1.0f);
    Enable(animation, sb, 1.0f);
    Enable(animation, sflat, 1.0f);
    sa.SetTime(0.5f);
    sb.SetTime(1.0f);
    sflat.SetTime(0.25f);
    animation.SyncLayer(0);
    animation.SyncLayer(0);
    EXPECT_EQ(1u, animation.GetSyncedLayers().size());
    animation.SyncLayerTime(0);
    // A runs at 1/1 = 1 clip length per second and B at 1/4 = 0.25; with equal weights the mean is
    // 0.625. Multiplied by the lengths this gives 0.625 * 1 = 0.625 for A and 0.625 * 4 = 2.5 for
    // B.
    EXPECT_FLOAT_EQ(0.625f, sa.GetSyncedSpeed());
    EXPECT_FLOAT_EQ(2.5f, sb.GetSyncedSpeed());
    // The normalised times are 0.5/1 = 0.5 and 1.0/4 = 0.25, with the mean 0.375. That is 0.375
    // seconds in A and 0.375 * 4 = 1.5 seconds in B.
    EXPECT_FLOAT_EQ(0.375f, (float)sa.GetTime());
    EXPECT_FLOAT_EQ(1.5f, (float)sb.GetTime());
    EXPECT_EQ(1.0f, sflat.GetSyncedSpeed());
    EXPECT_EQ(0.25, sflat.GetTime());

    // A layer of such states only: nothing changes.
    sa.Stop();
    sb.Stop();
    // Flat is now the only enabled state, so there is nothing to average and its speed and time
    // must come through unchanged.
    animation.SyncLayerTime(0);
    EXPECT_EQ(1.0f, sflat.GetSyncedSpeed());
    EXPECT_EQ(0.25, sflat.GetTime());
}

// Uses constant clips, 2 for A and 10 for B, so that each result can be computed by hand from the
// weights, layers and blend modes alone.
TEST_F(AnimationComponentTest, SamplingWritesTheBlendedPose)
{
    AnimationClip& a = PositionClip("A", 2, 2);
    AnimationClip& b = PositionClip("B", 10, 10);
    Animation& animation = Rig({&a, &b});
    Enable(animation, "A", 0.5f);
    // Within one layer the weights are divided by their sum, so A at 0.5 gives 2 and not a mix
    // with the pose already in the transform.
    animation.Sample();
    EXPECT_FLOAT_EQ(2.0f, Child().GetLocalPosition().x); // one state applies fully

    AnimationState& sb = *animation.GetState(OrvelStr("B"));
    // The higher layer takes its share first: B gets 0.6, and the remaining 0.4 goes to A below
    // it, giving 0.8 + 6 = 6.8.
    sb.SetLayer(1);
    animation.GetState(OrvelStr("A"))->SetWeight(1.0f);
    Enable(animation, sb, 0.6f);
    animation.Sample();
    EXPECT_FLOAT_EQ(0.4f * 2 + 0.6f * 10, Child().GetLocalPosition().x);

    // Additive on top: a weight of 1.7 acts as 1, a negative one adds nothing.
    AnimationClip& add = PositionClip("Add", 0, 3);
    animation.AddClip(add);
    AnimationState& sadd = *animation.GetState(OrvelStr("Add"));
    sadd.SetBlendMode(kBlendAdditive);
    // Takes B out, so the base pose under the additive state is A alone, which is 2.
    sb.Stop();
    Enable(animation, sadd, 1.7f);
    // An additive state adds its difference from its own first key: at time 1 that is 3 - 0 = 3.
    // With the weight held to 1 the result is 5; an unlimited 1.7 would give 2 + 5.1 = 7.1.
    sadd.SetTime(1.0f);
    animation.Sample();
    EXPECT_FLOAT_EQ(2.0f + 3.0f, Child().GetLocalPosition().x);
    // Multiplied out, -0.5 would pull the position down to 0.5. The expected 2 shows that a
    // negative weight counts as 0.
    sadd.SetWeight(-0.5f);
    animation.Sample();
    EXPECT_FLOAT_EQ(2.0f, Child().GetLocalPosition().x);
}

// q and -q are the same rotation, but adding them with equal weights cancels to zero. The blend
// has to bring the second one to the sign of the first before adding; the components are compared
// directly, so the result must carry q's sign as well.
TEST_F(AnimationComponentTest, OppositeQuaternionsBlendToTheSameRotation)
{
    const Quaternionf q = Normalize(Quaternionf(0.2f, 0.3f, 0.1f, 0.9f));
    AnimationClip& a = RotationClip("A", q);
    AnimationClip& b = RotationClip("B", q * -1.0f);
    Animation& animation = Rig({&a, &b});
    Enable(animation, "A", 0.5f);
    Enable(animation, "B", 0.5f);
    animation.Sample();
    const Quaternionf r = Child().GetLocalRotation();
    EXPECT_NEAR(q.x, r.x, 1e-5f);
    EXPECT_NEAR(q.y, r.y, 1e-5f);
    EXPECT_NEAR(q.z, r.z, 1e-5f);
    EXPECT_NEAR(q.w, r.w, 1e-5f);
}

// The mask path has 32 slots, one per state, and the fallback handles longer lists state by state.
// The cases stand on both sides of that limit and check both which path ran and that the result is
// the same kind of average.
TEST_F(AnimationComponentTest, MoreThanThirtyTwoStatesUseTheGenericBlend)
{
    struct Case
    {
        int playing;
        int stopped; // after the playing ones in the state list
        int path;    // 1 state masks, 2 state by state
    };
    const Case cases[] = {
        {31, 0, 1},
        {32, 0, 1},
        {32, 1, 2}, // the slots are full and a state is left over, playing or not
        {31, 1, 1},
        {40, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.playing << " playing, " << c.stopped << " stopped");
        // A separate pair of objects per case keeps the components of earlier cases from writing
        // to the same child.
        Orvel::GameObject& go = NewGameObject("Many");
        Orvel::GameObject& child = NewGameObject("Child");
        child.GetComponentTransform().SetParent(&go.GetComponentTransform(), Transform::kKeepLocalPose);
        Animation& animation = AddAnimation(go);
        Animation::Clips clips;
        for (int i = 0; i < c.playing + c.stopped; ++i)
        {
            // Names sort the list in this order (descending within the layer).
            std::string name = "S" + std::to_string(999 - i);
            // State i holds the constant position i. Counting down from 999 keeps the names at
            // three digits, so their text order matches their number order.
            clips.push_back(PPtr<AnimationClip>(&PositionClip(name.c_str(), (float)i, (float)i)));
        }
        animation.SetClips(clips);
        // Only the first `playing` states are enabled. A stopped state holds a higher value and
        // would shift the mean if it were counted: with 31 playing and 1 stopped the mean is 15,
        // while including the last one would give 15.5.
        for (int i = 0; i < c.playing; ++i)
            Enable(animation, animation.GetStateAtIndex(i), 1.0f);
        animation.Sample();
        EXPECT_EQ(c.path, animation.GetLastBlendPath());
        // Equal weights in one layer: the mean of 0 .. playing-1.
        EXPECT_NEAR((c.playing - 1) / 2.0f, child.GetComponentTransform().GetLocalPosition().x, 1e-3f);
    }
}

// Writes follow curve order, and an object is woken when the next write goes to a different object
// or the writes end. An object that comes up again after another one is therefore woken a second
// time.
TEST_F(AnimationComponentTest, PropertyWritesWakeEachObjectOnceAfterItsRunOfWrites)
{
    AnimatedJournal& a = JournalChild("A");
    AnimatedJournal& b = JournalChild("B");
    // `fields` lists the curves in write order, and `awakes` the journal lines expected from a
    // single Sample.
    struct Case
    {
        const char* what;
        std::vector<std::string> fields;
        std::vector<std::string> awakes;
    };
    // Curve k writes k + 1: the values in each awake show which writes came before it.
    const Case cases[] = {
        {"two writes to A, then one to B", {"A.m_First", "A.m_Second", "B.m_First"},
         {"awake A 0 (1, 2)", "awake B 0 (3, 0)"}},
        {"A again after B", {"A.m_First", "B.m_Second", "A.m_Second"},
         {"awake A 0 (1, 0)", "awake B 0 (0, 2)", "awake A 0 (1, 3)"}},
        {"one object only", {"B.m_Second", "B.m_First"}, {"awake B 0 (2, 1)"}},
    };
    // One state blends with the state masks; 40 states overflow the 32 slots
    // and blend state by state.
    for (int states : {1, 40})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << ", " << states << " states");
            Animation& animation = AddAnimation(*m_Root);
            Animation::Clips clips;
            // The states hold identical constants, so averaging 40 of them gives the same values
            // as one, and the expected awakes serve both blend paths.
            for (int i = 0; i < states; ++i)
                clips.push_back(PPtr<AnimationClip>(&JournalClip(("J" + std::to_string(i)).c_str(), c.fields)));
            animation.SetClips(clips);
            for (int i = 0; i < states; ++i)
                Enable(animation, animation.GetStateAtIndex(i), 1.0f);
            // The fields are zeroed and the journal emptied last, after the setup, so that the
            // awakes from creating the components are not counted and a field not yet written
            // shows as 0.
            a.m_First = a.m_Second = b.m_First = b.m_Second = 0.0f;
            Journal().clear();
            animation.Sample();
            EXPECT_EQ(states == 1 ? 1 : 2, animation.GetLastBlendPath());
            // The states share their curves' targets, so there is one record per field even with
            // 40 states.
            ASSERT_EQ(c.fields.size(), animation.GetBoundCurves().size());
            for (const BoundCurveDeprecated& record : animation.GetBoundCurves())
                EXPECT_EQ((uint32_t)kBindFloat, record.targetType);
            EXPECT_EQ(c.awakes, Journal());
            // Root is reused, so the component has to go before the next case adds another one
            // that would animate the same journals.
            DestroyObjectHighLevel(&animation, true);
        }
    }
}

// When a play-once state passes its end during an update, it is disabled but still contributes its
// last pose to that update's sampling, with a tiny weight. The clip's large end value makes that
// weight visible in the result.
TEST_F(AnimationComponentTest, AStateThatStopsItselfIsSampledOnceMoreWithAWeightJustAboveTheThreshold)
{
    AnimatedJournal& journal = JournalChild("J");
    // Once rises to 10000 at its end (2) and plays once without a fade-out;
    // Base holds 1 and loops.
    AnimationClip* once = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    once->SetName("Once");
    once->SetLegacy(true);
    once->SetWrapMode(kWrapOnce);
    AnimationCurveTpl<float> rise;
    rise.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    rise.AddKey(KeyframeTpl<float>(2.0f, 10000.0f));
    once->AddFloatCurve(rise, "J", kAnimatedJournalClassID, "m_First");
    Animation& animation = Rig({once, &JournalClip("Base", {"J.m_First"})});
    Enable(animation, "Once", 1.0f);
    Enable(animation, "Base", 1.0f);
    AnimationState& stopping = *animation.GetState(OrvelStr("Once"));
    AnimationState& base = *animation.GetState(OrvelStr("Base"));

    animation.UpdateAnimation(1.0);
    ASSERT_TRUE(stopping.IsEnabled());
    // Drops the awakes of the creation and of the first update, so the count below covers the
    // stopping update alone.
    Journal().clear();
    animation.UpdateAnimation(2.5); // Once passes its end and stops itself
    EXPECT_FALSE(stopping.IsEnabled());
    // The remembered time is the clip's end, 2, and not the 2.5 the update was called with.
    EXPECT_FLOAT_EQ(2.0f, stopping.GetStoppedWrappedTime());

    // One sampling in this pass, in which Once shows its last pose (10000 at
    // time 2) with weight 0.0001001 beside Base's 1.
    EXPECT_EQ(1u, Journal().size());
    // The weight is given by its bit pattern so that the comparison uses the exact float, and
    // memcpy turns the bits into a float without breaking the aliasing rules.
    const uint32_t bits = 0x38D1ECC8u;
    float lastWeight;
    std::memcpy(&lastWeight, &bits, sizeof(lastWeight));
    // A weighted mean of 10000 and 1: (1.001 + 1) / 1.0001001 is about 2.0008. A weight of exactly
    // 0.0001 would give about 1.9998, a gap of 0.001, ten times the tolerance used below.
    const double expected = (10000.0 * lastWeight + 1.0) / (1.0 + lastWeight);
    EXPECT_NEAR(expected, journal.m_First, 1e-4);
    EXPECT_GT(std::fabs(expected - (10000.0 * 0.0001 + 1.0) / 1.0001), 5e-4) << "0.0001 would be told apart";

    // Afterwards the state is as it stopped: weight 0, times 0, disabled.
    EXPECT_EQ(0.0f, stopping.GetWeight());
    EXPECT_EQ(0.0f, stopping.GetWrappedTime());
    EXPECT_EQ(0.0, stopping.GetTime());
    EXPECT_FALSE(stopping.IsEnabled());
    EXPECT_EQ(1.0f, base.GetWeight());

    Journal().clear();
    animation.UpdateAnimation(3.0);
    EXPECT_EQ(1u, Journal().size());
    EXPECT_FLOAT_EQ(1.0f, journal.m_First) << "only Base from now on";
}

// Runs a table of requests that cannot be fulfilled and checks that each logs exactly one entry
// with the right text, kind and context object. The requests share one component and run in table
// order, so what one of them changes stays in place for the next.
TEST_F(AnimationComponentTest, BadRequestsReportTheirExactTextKindAndContext)
{
    AnimationClip& walk = PositionClip("Walk", 0, 1);
    AnimationClip& run = PositionClip("Run", 0, 1);
    AnimationClip& humanoid = PositionClip("Humanoid", 0, 1);
    humanoid.SetLegacy(false);
    // The last argument is a wrap mode that the state update does not recognise. Attaching the
    // clip logs nothing; the error comes when its state is advanced.
    AnimationClip& odd = PositionClip("Odd", 0, 1, 1.0f, 3);
    Animation& animation = Rig({&walk, &odd});
    // Builds the states before the recorders exist, so that no message from the building is
    // charged to a request.
    ASSERT_EQ(2, animation.GetStateCount());
    AnimationState stranger;
    stranger.Init(OrvelStr("Stranger"), &walk, 0.0, kWrapOnce, false);
    const int self = animation.GetInstanceID();
    const std::string notFound = "The animation state Jump could not be played because it couldn't be found!\n"
                                 "Please attach an animation clip with the name 'Jump' or call this function only "
                                 "for existing animations.";
    const std::string notAttached = "The animation state Stranger could not be played because it is not attached to "
                                    "the animation component!\nYou have to provide an animation state that is "
                                    "attached to the same animation component.";
    const std::string noDefault = "Default clip could not be found in attached animations list.";
    const std::string notLegacy =
        "The AnimationClip 'Humanoid' used by the Animation component 'Root' must be marked as Legacy.";
    struct Case
    {
        const char* what;
        // The lambdas capture the test's locals by reference and run in the loop below, while
        // those locals are still alive.
        std::function<void()> request;
        std::string text;
        LogType kind;
        int context;
    };
    const Case cases[] = {
        {"cross-fade by name", [&] { animation.CrossFade(OrvelStr("Jump"), 0.2f, 0); }, notFound, kLogTypeError, self},
        {"play by name", [&] { animation.Play(OrvelStr("Jump"), 0); }, notFound, kLogTypeError, self},
        {"blend by name", [&] { animation.Blend(OrvelStr("Jump"), 1.0f, 0.2f); }, notFound, kLogTypeError, self},
        {"queue by name",
         [&] { EXPECT_EQ(nullptr, animation.QueueCrossFade(OrvelStr("Jump"), 0.2f, 0, 0)); },
         notFound, kLogTypeError, self},
        {"cross-fade a stranger", [&] { animation.CrossFade(stranger, 0.2f, 0, true); }, notAttached,
         kLogTypeError, self},
        {"blend a stranger", [&] { animation.Blend(stranger, 1.0f, 0.2f); }, notAttached, kLogTypeError, self},
        {"queue a stranger", [&] { EXPECT_EQ(nullptr, animation.QueueCrossFade(stranger, 0.2f, 0, 0)); },
         notAttached, kLogTypeError, self},
        {"a default clip without a state",
         [&] {
             // Run is not among the attached clips, so no state belongs to it. This default clip
             // stays set for the remaining cases.
             animation.SetClip(PPtr<AnimationClip>(&run));
             EXPECT_FALSE(animation.Play(Animation::kPlayModeLayer));
         },
         noDefault, kLogTypeLog, self},
        {"adding a clip that is not legacy",
         [&] {
             // The warning's context is the clip itself, whereas the other entries in this table
             // name the component.
             animation.AddClip(humanoid);
             EXPECT_EQ(nullptr, animation.GetState(OrvelStr("Humanoid")));
         },
         notLegacy, kLogTypeWarning, humanoid.GetInstanceID()},
        {"advancing a state of an unknown wrap mode",
         [&] {
             Enable(animation, "Odd", 1.0f);
             animation.UpdateAnimation(0.5);
         },
         "Unknown wrapMode", kLogTypeError, self},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new recorder per case starts empty, so the count of 1 belongs to this request alone.
        LogRecorder log;
        c.request();
        // Fatal on purpose: the checks below read the first entry, which must exist.
        ASSERT_EQ(1u, log.entries().size());
        EXPECT_EQ(c.text, log.entries()[0].text);
        EXPECT_EQ(c.kind, LogTypeFromMode(log.entries()[0].mode));
        EXPECT_EQ(c.context, log.entries()[0].instanceID);
    }
}

TEST_F(AnimationComponentTest, DestroyingABoundTransformRebinds)
{
    AnimationClip& a = PositionClip("A", 2, 2);
    Animation& animation = Rig({&a});
    Enable(animation, "A", 1.0f);
    animation.Sample();
    ASSERT_EQ(1u, animation.GetBoundCurves().size());
    EXPECT_EQ(&Child(), animation.GetBoundCurves()[0].targetObject);
    // The binding still holds the destroyed transform as its target, so the next Sample has to
    // bind again before it writes.
    DestroyObjectHighLevel(m_Child, true);
    m_Child = nullptr;
    animation.Sample();
    ASSERT_EQ(1u, animation.GetBoundCurves().size());
    // The record stays, one per animated curve, but its target type is 0 because the path "Child"
    // no longer leads to an object.
    EXPECT_EQ(0u, animation.GetBoundCurves()[0].targetType);
}

TEST_F(AnimationComponentTest, AddingAndRemovingClips)
{
    AnimationClip& a = PositionClip("A", 0, 1);
    AnimationClip& b = PositionClip("B", 0, 1);
    Animation& animation = Rig({&a});
    EXPECT_EQ(1, animation.GetStateCount());
    // Adding under another name leaves b untouched: the component attaches a copy, and its state
    // is found by the new name.
    animation.AddClip(b, OrvelStr("Renamed"));
    EXPECT_EQ(2, animation.GetClipCount());
    ASSERT_NE(nullptr, animation.GetState(OrvelStr("Renamed")));
    EXPECT_NE(&b, animation.GetState(OrvelStr("Renamed"))->GetClip()); // a renamed copy
    animation.RemoveClip(OrvelStr("Renamed"));
    EXPECT_EQ(nullptr, animation.GetState(OrvelStr("Renamed")));
    // The other removal goes by clip instead of by name. With both clips gone, no state is left
    // either.
    animation.RemoveClip(a);
    EXPECT_EQ(0, animation.GetClipCount());
    EXPECT_EQ(0, animation.GetStateCount());
}

// With renderer culling a component is in the manager's list only while one of its contained
// renderers is visible. Here the renderer is shown and then destroyed, without Play being called,
// to see the component enter and leave the list.
TEST_F(AnimationComponentTest, CullingTypesAndTheRendererList)
{
    Animation& animation = Rig({&PositionClip("A", 0, 1)});
    animation.SetCullingType(2);
    EXPECT_EQ(Animation::kCullingRenderers, animation.GetCullingType());
    Renderer* renderer = static_cast<Renderer*>(
        AddComponentUnchecked(*m_Child, 23, (MonoScript*)nullptr, nullptr));
    ASSERT_NE(nullptr, renderer);
    // Called for its side effect of building the states; the count itself is not used.
    animation.GetStateCount();
    animation.RecomputeContainedRenderers();
    ASSERT_EQ(1u, animation.GetContainedRenderers().size());
    EXPECT_FALSE(animation.GetManagerNode().IsInList()); // nothing visible

    renderer->RendererBecameVisible();
    EXPECT_TRUE(animation.IsVisible());
    EXPECT_TRUE(animation.GetManagerNode().IsInList());
    // Destroying the renderer must also take it out of the component's list, or a dangling pointer
    // would remain. As it was the only visible one, the component leaves the manager as well.
    DestroyObjectHighLevel(renderer, true);
    EXPECT_TRUE(animation.GetContainedRenderers().empty());
    EXPECT_FALSE(animation.IsVisible());
    EXPECT_FALSE(animation.GetManagerNode().IsInList());
}

/// The stored layout of type version 2, with "m_AnimateOnlyIfVisible".
struct AnimationV2
{
    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 1;
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip> > m_Animations;
    int m_WrapMode = 2;
    bool m_AnimateOnlyIfVisible = true;
    bool m_PlayAutomatically = false;
    bool m_AnimatePhysics = true;

    template<class T>
    void Transfer(T& transfer)
    {
        // The order and the Align calls define the byte layout, and the names go into the type
        // tree generated from this struct, so a change here alters the stored data the test
        // pretends to have.
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // m_Enabled takes a single byte, so padding is needed before the reference that follows.
        // The three bools at the end are padded in the same way.
        transfer.Align();
        transfer.Transfer(m_Animation, "m_Animation");
        transfer.Transfer(m_Animations, "m_Animations");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        transfer.Transfer(m_AnimateOnlyIfVisible, "m_AnimateOnlyIfVisible");
        transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        transfer.Align();
    }
};

// First writes a component and reads it into another, then feeds version 2 data to the current
// reader through a type tree that describes the old layout.
TEST_F(AnimationComponentTest, StoredFormRoundTripsAndReadsVersionTwo)
{
    Animation& animation = Rig({&PositionClip("A", 0, 1)});
    animation.SetCullingType(3);
    animation.SetPlayAutomatically(false);
    std::vector<uint8_t> bytes = WriteObject(animation);
    Orvel::GameObject& other = NewGameObject("Other");
    Animation& copy = AddAnimation(other);
    ReadObject(bytes, copy);
    // The culling type was set to 3 above and reads 1 in the copy, so a caller must not expect the
    // number it passed in to survive the round trip.
    EXPECT_EQ(1, copy.GetCullingType());
    EXPECT_FALSE(copy.GetPlayAutomatically());
    EXPECT_EQ(1, copy.GetClipCount());

    int version = 0;
    std::string text = DescribeObject(animation, &version);
    EXPECT_EQ(3, version);
    EXPECT_NE(std::string::npos, text.find("m_CullingType"));

    AnimationV2 v2;
    // The tree carries version 2, which lets the reader match fields by name and convert the old
    // ones. The bytes alone would not say which layout they have.
    TypeTree tree = GenerateStoredTypeTree(v2, "Animation", 2);
    Animation& loaded = AddAnimation(NewGameObject("Loaded"));
    ReadObjectSafe(tree, WriteStruct(v2), loaded);
    // The old flag m_AnimateOnlyIfVisible was true, which becomes culling type 1. The wrap mode
    // and the physics flag keep their stored values.
    EXPECT_EQ(1, loaded.GetCullingType());
    EXPECT_EQ(2, loaded.GetWrapMode());
    EXPECT_TRUE(loaded.GetAnimatePhysics());
}

// Adds nothing to the fixture; it gives the manager tests a suite of their own.
class AnimationManagerTest : public AnimationComponentTest
{
};

TEST_F(AnimationManagerTest, PhysicsComponentsUpdateInFixedStepsOnly)
{
    AnimationManager* manager = GetAnimationManager();
    ASSERT_NE(nullptr, manager);
    // The clip lasts 100 seconds so that the state cannot reach its end and stop during the steps.
    Animation& animation = Rig({&PositionClip("A", 0, 1, 100.0f)});
    animation.SetAnimatePhysics(true);
    animation.Play(Animation::kPlayModeLayer);
    ASSERT_TRUE(animation.GetManagerNode().IsInList());
    AnimationState& state = animation.GetStateAtIndex(0);

    m_Time->SetFixedDeltaTime(0.02f);
    m_Time->SetTime(1.0);
    int fixedSteps = 0;
    // Steps the fixed clock until it has caught up with the frame time of 1.0. The limit of 1000
    // ends the loop if it fails to catch up, so the test cannot hang.
    while (m_Time->StepFixedTime() && fixedSteps < 1000)
    {
        gPlayerLoopCallbacks.LegacyAnimationUpdate();
        // Inside a fixed step the current time is the step's time, and the state must have been
        // advanced to exactly that.
        EXPECT_DOUBLE_EQ(m_Time->GetCurTime(), state.GetLastGlobalTime());
        ++fixedSteps;
    }
    EXPECT_GT(fixedSteps, 0);
    // The loop has left the fixed steps, so the next callback is an ordinary frame pass. A
    // component that animates with physics must be passed over there, and its last time stays the
    // same.
    const double last = state.GetLastGlobalTime();
    gPlayerLoopCallbacks.LegacyAnimationUpdate(); // the frame pass
    EXPECT_EQ(last, state.GetLastGlobalTime());
}

// The manager's pass must cope with a component leaving its list while the pass is running. First
// was played before second, so its event fires while second is still waiting for its turn.
TEST_F(AnimationManagerTest, AComponentRemovedWhileWaitingIsSkipped)
{
    Animation& first = Rig({&PositionClip("A", 0, 1, 100.0f)});
    Orvel::GameObject& other = NewGameObject("Other");
    Animation& second = AddAnimation(other);
    second.SetClips(Animation::Clips{PPtr<AnimationClip>(&PositionClip("B", 0, 1, 100.0f))});
    second.SetClip(second.GetClips()[0]);
    first.Play(Animation::kPlayModeLayer);
    second.Play(Animation::kPlayModeLayer);
    ASSERT_TRUE(second.GetManagerNode().IsInList());

    // An event of the first component's clip disables the second one.
    static Animation* s_Second;
    // The event hook is a plain function pointer, and a lambda can become one only without
    // captures, so the target is handed over in a static variable.
    s_Second = &second;
    AnimationEvent event;
    event.time = 0.0f;
    first.GetStateAtIndex(0).GetClip()->SetRuntimeEvents(&event, 1);
    AnimationState::SetFireEventFunction(
        [](AnimationEvent&, Orvel::Component&, AnimationState*, AnimatorStateInfo*, AnimatorClipInfo*) {
            s_Second->RemoveFromManager();
            return true;
        });
    const double before = second.GetStateAtIndex(0).GetLastGlobalTime();
    m_Time->SetTime(0.5);
    GetAnimationManager()->Update();
    // The hook is global state and would stay in force for later tests, so it is cleared as soon
    // as the pass is over.
    AnimationState::SetFireEventFunction(nullptr);
    // Second keeps the time it had before the pass, while first has advanced to 0.5, which shows
    // that the pass itself did run.
    EXPECT_EQ(before, second.GetStateAtIndex(0).GetLastGlobalTime());
    EXPECT_DOUBLE_EQ(0.5, first.GetStateAtIndex(0).GetLastGlobalTime());
}

TEST_F(AnimationComponentTest, AdditiveRotationsApplyTheirChangeOnTheRight)
{
    const float h = std::sqrt(0.5f);
    // With h = sqrt(0.5), which is both the sine and the cosine of 45 degrees, each of these is a
    // unit quaternion for a turn of 90 degrees.
    const Quaternionf base(0, h, 0, h); // 90 degrees about y
    const Quaternionf turn(h, 0, 0, h); // 90 degrees about x
    const Quaternionf tilt(0, 0, h, h); // 90 degrees about z
    AnimationClip& basic = RotationClip("Base", base);
    AnimationClip* add = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    add->SetName("Add");
    add->SetLegacy(true);
    AnimationCurveTpl<Quaternionf> curve;
    // The first key is a tilt and not the identity, so the test can tell on which side the first
    // key is removed: inverse(tilt) * (tilt * turn) is turn, while (tilt * turn) * inverse(tilt)
    // is a different rotation.
    curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, tilt));
    curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, tilt * turn));
    add->AddQuaternionCurve(curve, "Child");
    Animation& animation = Rig({&basic, add});
    Enable(animation, "Base", 1.0f);
    AnimationState& additive = *animation.GetState(OrvelStr("Add"));
    additive.SetBlendMode(kBlendAdditive);

    auto expectRotation = [&](const Quaternionf& expected, const char* what) {
        animation.Sample();
        const Quaternionf r = Child().GetLocalRotation();
        // A quaternion and its negative are the same rotation, so the sampled one is brought to
        // the expected sign before its components are compared.
        const float sign = Dot(r, expected) < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(expected.x, r.x * sign, 1e-5f) << what;
        EXPECT_NEAR(expected.y, r.y * sign, 1e-5f) << what;
        EXPECT_NEAR(expected.z, r.z * sign, 1e-5f) << what;
        EXPECT_NEAR(expected.w, r.w * sign, 1e-5f) << what;
    };
    // The change from the first key (tilt) to the value (tilt * turn) is turn,
    // applied after the blended pose: base * turn, not turn * base.
    Enable(animation, additive, 2.0f);
    additive.SetTime(1.0f);
    expectRotation(base * turn, "weight 2 acts as 1");
    additive.SetWeight(0.5f);
    // Half the weight goes halfway from the identity to turn and normalises: (0.354, 0, 0, 0.854)
    // becomes (0.383, 0, 0, 0.924), which is 45 degrees about x.
    const Quaternionf half = Normalize(Quaternionf::identity() + (turn - Quaternionf::identity()) * 0.5f);
    expectRotation(base * half, "weight 0.5");
    // At time 0 the value equals the first key, so the change is the identity and even full weight
    // leaves the base pose as it is.
    additive.SetTime(0.0f);
    additive.SetWeight(1.0f);
    expectRotation(base, "at the first key nothing changes");
}

// Sampling the default clip writes its curves straight to the hierarchy at a given time, without
// building on a playing state. The clip need not be among the attached ones; setting it as the
// default is enough.
TEST_F(AnimationComponentTest, SampleDefaultClipPosesTheHierarchyAtATime)
{
    AnimationClip& walk = PositionClip("Walk", 0, 10, 1.0f, kWrapRepeat);
    Animation& animation = Rig({&walk});
    animation.SetWrapMode(kWrapOnce);
    // Taken from the curve itself, so the test does not depend on how the curve is shaped between
    // its two keys.
    const float quarter = walk.GetPositionCurves()[0].curve.EvaluateClamp(0.25f).x;
    EXPECT_GT(quarter, 0.0f);
    animation.SampleDefaultClip(0.25);
    EXPECT_FLOAT_EQ(quarter, Child().GetLocalPosition().x);
    // With repeat, 1.25 wraps to 0.25 and gives the same pose, although the component is set to
    // play once.
    animation.SampleDefaultClip(1.25);
    EXPECT_FLOAT_EQ(quarter, Child().GetLocalPosition().x) << "the clip's own wrap mode (repeat)";
    walk.SetWrapMode(kWrapDefault);
    // The clip no longer has a wrap mode of its own, so the component's applies: 1.5 is held at
    // the end of the clip, where x is 10.
    animation.SampleDefaultClip(1.5);
    EXPECT_FLOAT_EQ(10.0f, Child().GetLocalPosition().x) << "the component's wrap mode (once)";
    EXPECT_FALSE(animation.IsPlaying()) << "sampling the default clip plays nothing";

    // Rotations: a zero quaternion gives the identity; Euler angles are degrees.
    AnimationClip* turn = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    turn->SetLegacy(true);
    AnimationCurveTpl<Quaternionf> zero;
    zero.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 0)));
    turn->AddQuaternionCurve(zero, "Child");
    animation.SetClip(PPtr<AnimationClip>(turn));
    // Starts from a rotation that is not the identity, so that finding the identity afterwards
    // proves the curve was written.
    Child().SetLocalRotation(Quaternionf(1, 0, 0, 0));
    animation.SampleDefaultClip(0.0);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), Child().GetLocalRotation());

    AnimationClip* euler = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    euler->SetLegacy(true);
    AnimationCurveTpl<Vector3f> angles;
    angles.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(90, 0, 0)));
    euler->AddEulerCurve(angles, "");
    AnimationCurveTpl<float> height;
    height.AddKey(KeyframeTpl<float>(0.0f, 6.0f));
    euler->AddFloatCurve(height, "Child", 4, "m_LocalPosition.y");
    animation.SetClip(PPtr<AnimationClip>(euler));
    animation.SampleDefaultClip(0.0);
    EXPECT_EQ(6.0f, Child().GetLocalPosition().y) << "float curves are written through the binder";
    // The curve holds 90 degrees, while EulerToQuaternion takes radians, hence the factor pi /
    // 180. The Euler curve turns Root, and the float curve moves Child.
    const Quaternionf expected = EulerToQuaternion(Vector3f(90 * 0.017453294f, 0, 0), (math::RotationOrder)4);
    EXPECT_NEAR(expected.x, Root().GetLocalRotation().x, 1e-6f);
    EXPECT_NEAR(expected.w, Root().GetLocalRotation().w, 1e-6f);

    // Without a default clip nothing is written.
    animation.SetClip(PPtr<AnimationClip>());
    // Marks the position with a value that none of the clips produces, so a stray write would
    // show.
    Child().SetLocalPosition(Vector3f(7, 7, 7));
    animation.SampleDefaultClip(0.25);
    EXPECT_EQ(7.0f, Child().GetLocalPosition().x);
}

TEST_F(AnimationManagerTest, AComponentBecomingVisibleMidPassIsUpdatedOnceThenInTheNextPass)
{
    Animation& first = Rig({&PositionClip("A", 0, 1, 100.0f)});
    Orvel::GameObject& other = NewGameObject("Other");
    Orvel::GameObject& body = NewGameObject("Body");
    body.GetComponentTransform().SetParent(&other.GetComponentTransform(), Transform::kKeepLocalPose);
    Animation& second = AddAnimation(other);
    second.SetClips(Animation::Clips{PPtr<AnimationClip>(&PositionClip("B", 0, 1, 100.0f))});
    second.SetClip(second.GetClips()[0]);
    // Together with a renderer that has not been shown, this keeps second out of the manager's
    // list even though it is playing.
    second.SetCullingType(Animation::kCullingRenderers);
    Renderer* renderer = static_cast<Renderer*>(AddComponentUnchecked(body, 23, (MonoScript*)nullptr, nullptr));
    ASSERT_NE(nullptr, renderer);
    first.Play(Animation::kPlayModeLayer);
    second.Play(Animation::kPlayModeLayer);
    // Collects Body's renderer, so that its becoming visible reaches this component during the
    // pass.
    second.RecomputeContainedRenderers();
    ASSERT_FALSE(second.GetManagerNode().IsInList());

    // An event of the first component's clip moves the clock on and shows the
    // second component's renderer: that update runs at the new time, while the
    // pass itself runs at the time it started with.
    static Renderer* s_Renderer;
    // Static for the same reason as in the previous manager test: the hook's lambda cannot
    // capture.
    static TimeManager* s_Time;
    s_Renderer = renderer;
    s_Time = m_Time;
    AnimationEvent event;
    event.time = 0.0f;
    first.GetStateAtIndex(0).GetClip()->SetRuntimeEvents(&event, 1);
    AnimationState::SetFireEventFunction(
        [](AnimationEvent&, Orvel::Component&, AnimationState*, AnimatorStateInfo*, AnimatorClipInfo*) {
            // The clock has to move before the renderer is shown, because showing it updates
            // second at once with the clock's current time. This leaves 0.75 as the mark of that
            // update and 0.5 as the mark of the pass.
            s_Time->SetTime(0.75);
            s_Renderer->RendererBecameVisible();
            return true;
        });
    m_Time->SetTime(0.5);
    GetAnimationManager()->Update();
    AnimationState::SetFireEventFunction(nullptr);
    EXPECT_DOUBLE_EQ(0.5, first.GetStateAtIndex(0).GetLastGlobalTime());
    // Second was added to the list while the pass was running. Had the pass gone on to visit it,
    // its last time would be the pass's 0.5.
    EXPECT_DOUBLE_EQ(0.75, second.GetStateAtIndex(0).GetLastGlobalTime()) << "not updated again by the pass";
    ASSERT_TRUE(second.GetManagerNode().IsInList());
    // The list is circular, so the node before the root is the last one.
    EXPECT_EQ(&second.GetManagerNode(), GetAnimationManager()->GetFrameList().root().GetPrev()) << "last in the list";

    m_Time->SetTime(1.0);
    GetAnimationManager()->Update();
    EXPECT_DOUBLE_EQ(1.0, second.GetStateAtIndex(0).GetLastGlobalTime()) << "the next pass updates it";
}

TEST_F(AnimationManagerTest, TheNetworkProviderReadsAndWritesTheStates)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(nullptr, provider);
    AnimationClip& idle = PositionClip("Idle", 0, 1, 10.0f);
    AnimationClip& wave = PositionClip("Wave", 0, 1, 10.0f);
    Animation& animation = Rig({&idle, &wave});
    // Nothing has asked for the states yet, so a count of 2 shows that the provider builds them by
    // itself.
    EXPECT_EQ(2, provider->GetNetworkAnimationStateCount(animation)) << "the states are built first";
    animation.Play(Animation::kPlayModeLayer);
    ASSERT_NE(nullptr, animation.QueueCrossFade(OrvelStr("Wave"), 0.3f, Animation::kQueueAfterOthers, 0));
    // Two clip states and the waiting clone of Wave make three, which is also the size of the
    // array read below.
    ASSERT_EQ(3, provider->GetNetworkAnimationStateCount(animation)) << "queued clones count";

    AnimationStateForNetwork read[3];
    provider->GetNetworkAnimationState(animation, read, 3);
    // Index 0 is Idle, the default clip that Play started. Index 1 is Wave, whose original state
    // stays disabled because only its clone was queued.
    EXPECT_TRUE(read[0].enabled);
    EXPECT_EQ(animation.GetStateAtIndex(0).GetWeight(), read[0].weight);
    EXPECT_FALSE(read[1].enabled);
    EXPECT_EQ(0.0f, read[1].time);

    // Wave's events at 1 and 4: written at time 3.25, the next update passes 4 only.
    AnimationEvent events[2];
    events[0].time = 1.0f;
    events[1].time = 4.0f;
    wave.SetRuntimeEvents(events, 2);
    static std::vector<float> s_Fired;
    // The vector is static and outlives the test, so entries from an earlier run in the same
    // process have to go first.
    s_Fired.clear();
    AnimationState::SetFireEventFunction(
        [](AnimationEvent& fired, Orvel::Component&, AnimationState*, AnimatorStateInfo*, AnimatorClipInfo*) {
            s_Fired.push_back(fired.time);
            return true;
        });
    const float targetBefore = animation.GetStateAtIndex(1).GetTargetWeight();
    // The order is enabled, weight, time. Two entries are written although there are three states,
    // so the clone at the end is left alone.
    const AnimationStateForNetwork write[2] = {{true, 1.0f, 0.0f}, {true, 0.5f, 3.25f}};
    provider->SetNetworkAnimationState(animation, write, 2);
    AnimationState& state = animation.GetStateAtIndex(1);
    EXPECT_TRUE(state.IsEnabled());
    EXPECT_EQ(0.5f, state.GetWeight()) << "set at once, no fade";
    // Only the current weight is replaced; the weight the state fades toward keeps its earlier
    // value.
    EXPECT_EQ(targetBefore, state.GetTargetWeight());
    EXPECT_DOUBLE_EQ(3.25, state.GetTime());
    provider->GetNetworkAnimationState(animation, read, 3);
    EXPECT_EQ(0.5f, read[1].weight);
    EXPECT_EQ(3.25f, read[1].time);

    // One second on from 3.25 gives 4.25, which passes the event at 4. The event at 1 lies before
    // the written time and must stay silent: setting a time is a jump and does not play what lies
    // in between.
    state.UpdateAnimationState(state.GetLastGlobalTime() + 1.0, animation);
    AnimationState::SetFireEventFunction(nullptr);
    EXPECT_EQ(std::vector<float>{4.0f}, s_Fired);
}
} // namespace
