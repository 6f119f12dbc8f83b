/*
 * Override controllers are tested here as a layer that swaps clips of the controller they refer
 * to, whether that is a base controller or another override controller. Tests build small
 * controllers and clips, attach receivers as users, make a change and then check the resulting
 * clip lists, the bindings and how many messages each receiver heard. The message log is static
 * and shared, so tests clear it just before the change they measure. Later tests cover reference
 * loops, the cleanup of entries, linking on load and the stored bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Tests/BoundClipFixture.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
/// Base controllers, override controllers and clips of a test, and receivers
/// (class 33) whose handler counts the kDidModifyAnimatorController messages each hears.
class AnimatorOverrideControllerTest : public GameObjectTest
{
protected:
    static constexpr int kReceiverClass = 33;

    void SetUp() override
    {
        // The base set-up comes first. The log is then emptied because it is static and could
        // still hold receivers of an earlier test.
        GameObjectTest::SetUp();
        s_Heard.clear();
        // The message tables are rebuilt with a callback that registers the receiver's handler
        // next to the two controller classes' own set-up, so receivers of class 33 hear the
        // message.
        RebuildMessageTables([]() {
            Orvel::GameObject::RegisterMessageHandler(kReceiverClass, kDidModifyAnimatorController, &Hear, 0);
            AnimatorController::InitializeClass();
            AnimatorOverrideController::InitializeClass();
        });
    }
    void TearDown() override
    {
        // The lists belong to the test and are connected to controllers' user lists, so they are
        // emptied and freed before the base TearDown runs.
        for (UserList* list : m_Lists)
        {
            list->Clear();
            delete list;
        }
        m_Lists.clear();
        GameObjectTest::TearDown();
        // The second rebuild, without a callback, takes the test's handler out of the tables
        // again, so that later tests do not call Hear.
        RebuildMessageTables(nullptr);
    }

    // One entry is logged per delivery, with no merging of repeats. That lets HeardBy tell a
    // message that arrived once from one that arrived twice.
    static void Hear(void* receiver, int, MessageData&) { s_Heard.push_back(static_cast<Object*>(receiver)); }
    static int HeardBy(Object* receiver)
    {
        int count = 0;
        for (Object* heard : s_Heard)
            count += heard == receiver ? 1 : 0;
        return count;
    }

    AnimationClip& Clip(const char* name)
    {
        AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip.SetName(name);
        return clip;
    }
    /// A clip whose compiled data animate one rotation of path.
    AnimationClip& CompiledClip(const char* name, const char* path)
    {
        AnimationClip& clip = Clip(name);
        BoundClipFixture::Compile(clip, {{BoundClipFixture::Transform(path, 2), false, {}}});
        return clip;
    }

    /// A base controller playing clips (a one-state constant, a name table).
    AnimatorController& Base(const std::vector<AnimationClip*>& clips)
    {
        AnimatorController& controller = *NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
        // BuildCustomController takes a clip by reference, so an empty list needs a substitute.
        // The "None" clip goes into the constant only and is not added to the controller's clip
        // list, which stays empty.
        AnimationClip& first = clips.empty() ? Clip("None") : *clips[0];
        controller.SetAsset(RuntimeAnimatorController::BuildCustomController(first, nullptr, controller.GetAllocator()));
        controller.SetControllerSize(300);
        // StringFromID(5) finds this entry through an override controller, which shows that name
        // lookups are forwarded.
        controller.GetTOS()[5] = "Base Layer";
        // Clips are added in the order given and repeats are kept. The effective clip lists of the
        // tests depend on these positions.
        for (AnimationClip* clip : clips)
            controller.GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(clip));
        return controller;
    }

    AnimatorOverrideController& Override(RuntimeAnimatorController* controller = nullptr)
    {
        AnimatorOverrideController& result =
            *NewObject<AnimatorOverrideController>(ClassTraits_AnimatorOverrideController::kClassID);
        // With no controller given, SetAnimatorController is not called at all, so the result
        // starts without a reference and without a link.
        if (controller != nullptr)
            result.SetAnimatorController(PPtr<RuntimeAnimatorController>(controller));
        return result;
    }

    /// A receiver that uses controller (an Animator in the player).
    Object* User(RuntimeAnimatorController& controller)
    {
        // The receiver starts to listen at this call, so messages sent while the controllers were
        // being set up are not counted for it. The new list is owned by m_Lists and freed in
        // TearDown.
        Object* receiver = NewObject(kReceiverClass);
        UserList* list = new UserList(receiver);
        m_Lists.push_back(list);
        controller.GetUserList().AddUser(*list);
        return receiver;
    }

    // Instance IDs are compared rather than pointers, so a null reference appears as 0 in its
    // place instead of being skipped.
    static std::vector<int> Ids(const AnimationClipVector& clips)
    {
        std::vector<int> ids;
        for (const PPtr<AnimationClip>& clip : clips)
            ids.push_back(clip.GetInstanceID());
        return ids;
    }
    // Null gives 0, the same value that a null PPtr reports.
    static int Id(const Object* object) { return object != nullptr ? object->GetInstanceID() : 0; }

    // The handler is a static function that gets the receiver but no test object, so the log it
    // writes to has to be static too.
    static inline std::vector<Object*> s_Heard;
    std::vector<UserList*> m_Lists;
};

/// The stored form: name, controller reference, count, then per entry two references; swapped when asked.
dynamic_array<uint8_t> StoredForm(bool swapped, const char* name, int controller, const std::vector<std::pair<int, int> >& entries)
{
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    // Swapping reverses the bytes of one value at a time: a count of 2 is written as 02 00 00 00
    // on a little-endian machine and as 00 00 00 02 when swapped.
    auto put = [&](const void* value, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(value);
        for (size_t i = 0; i < size; ++i)
            bytes.push_back(p[swapped ? size - 1 - i : i]);
    };
    // A reference takes 12 bytes, a 4-byte file ID and an 8-byte path ID. The instance ID is put
    // in the file ID and the path ID stays 0.
    auto reference = [&](int id) {
        const int32_t fileID = id;
        const int64_t pathID = 0;
        put(&fileID, 4);
        put(&pathID, 8);
    };
    const int32_t length = (int32_t)std::strlen(name);
    put(&length, 4);
    put(name, 0);
    // Characters are single bytes with no byte order, so they are appended as they are, even in
    // the swapped form.
    for (int32_t i = 0; i < length; ++i)
        bytes.push_back((uint8_t)name[i]);
    // The name is padded with zeros to a multiple of 4. "Over" takes 4 + 4 = 8 bytes and needs
    // none, while a name of 5 letters would take 9 and get 3.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    reference(controller);
    const int32_t count = (int32_t)entries.size();
    put(&count, 4);
    for (const auto& entry : entries)
    {
        reference(entry.first);
        reference(entry.second);
    }
    return bytes;
}

std::string TreeText(const TypeTree& tree)
{
    std::string text;
    tree.Root().DebugPrint(text);
    return text;
}
}

TEST_F(AnimatorOverrideControllerTest, IsRegisteredAfterItsBaseAndMadeByItsFactory)
{
    AnimatorOverrideController& controller = Override();
    EXPECT_EQ(221, controller.GetClassID());
    EXPECT_TRUE(Object::IsDerivedFromClassID(221, 93));
    EXPECT_STREQ("AnimatorOverrideController", Object::ClassIDToString(221));
    // A base controller answers null here and an override controller its own list, so callers can
    // tell the two kinds apart without a cast.
    EXPECT_EQ(nullptr, Base({}).GetAnimationClipOverrideVector());
    EXPECT_EQ(&controller.GetClipsForEdit(), controller.GetAnimationClipOverrideVector());
}

TEST_F(AnimatorOverrideControllerTest, WithoutAControllerEverythingIsEmptyAndChangesDoNothing)
{
    AnimationClip& walk = Clip("Walk");
    AnimationClip& run = Clip("Run");
    AnimatorOverrideController& controller = Override();
    Object* user = User(controller);
    AnimationClipOverride stale;
    stale.m_OriginalClip = PPtr<AnimationClip>(&walk);
    stale.m_OverrideClip = PPtr<AnimationClip>(&run);
    // The entry is pushed into the list directly because SetClip ignores changes while there is no
    // controller, as the calls further down show.
    controller.GetClipsForEdit().push_back(stale);

    // The address is compared, not just the contents: without a controller the shared empty vector
    // itself is returned.
    EXPECT_EQ(&gEmptyClipVector, &controller.GetOriginalClips());
    EXPECT_TRUE(controller.GetAnimationClips().empty());
    EXPECT_TRUE(controller.GetOverrideClips().empty());
    EXPECT_EQ(nullptr, controller.GetAsset());
    EXPECT_EQ("", std::string(controller.StringFromID(5).c_str()));
    EXPECT_TRUE(controller.GetBehaviours().empty());
    EXPECT_TRUE(controller.GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourIndices.empty());
    EXPECT_EQ(nullptr, controller.GetClip("Walk", true));
    EXPECT_EQ(nullptr, controller.GetClip(PPtr<AnimationClip>(&walk), true));
    EXPECT_EQ(nullptr, controller.GetOriginalClip("Walk"));
    EXPECT_EQ(nullptr, AnimatorOverrideController::GetEffectiveController(&controller));

    controller.SetClip("Walk", PPtr<AnimationClip>(&run));
    controller.SetClip(PPtr<AnimationClip>(&walk), PPtr<AnimationClip>(&run));
    EXPECT_EQ(0, HeardBy(user));
    // The one entry left is the stale one from above: neither SetClip call added to the list or
    // sent a message.
    EXPECT_EQ(1u, controller.GetClipsForEdit().size());

    // Building without a controller empties the list.
    EXPECT_EQ(nullptr, controller.GetAnimationSetBindings());
    EXPECT_TRUE(controller.GetClipsForEdit().empty());
}

TEST_F(AnimatorOverrideControllerTest, SetClipKeepsOneEntryPerOriginalInOrderAndNullOverridesStay)
{
    AnimationClip& walk = Clip("Walk");
    AnimationClip& run = Clip("Run");
    AnimationClip& jump = Clip("Jump");
    AnimationClip& a = Clip("A");
    AnimationClip& b = Clip("B");
    AnimationClip& c = Clip("C");
    AnimatorOverrideController& controller = Override(&Base({&walk, &run, &jump}));

    // The second change of "Run" replaces the override in the existing entry and does not move it.
    // The list ends as Run to C, Walk to B, Jump to null, in the order in which the originals were
    // first set.
    controller.SetClip("Run", PPtr<AnimationClip>(&a));
    controller.SetClip("Walk", PPtr<AnimationClip>(&b));
    controller.SetClip("Run", PPtr<AnimationClip>(&c));
    controller.SetClip("Jump", PPtr<AnimationClip>());
    const AnimationClipOverrideVector& entries = controller.GetClipsForEdit();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(Id(&run), entries[0].m_OriginalClip.GetInstanceID());
    EXPECT_EQ(Id(&c), entries[0].m_OverrideClip.GetInstanceID());
    EXPECT_EQ(Id(&walk), entries[1].m_OriginalClip.GetInstanceID());
    EXPECT_EQ(0, entries[2].m_OverrideClip.GetInstanceID());

    // Clip lists follow the base controller's order, not that of the entries. For Jump, whose
    // override is null, the effective list falls back to the original while the override list
    // holds null.
    EXPECT_EQ((std::vector<int>{Id(&b), Id(&c), Id(&jump)}), Ids(controller.GetAnimationClips()));
    EXPECT_EQ((std::vector<int>{Id(&b), Id(&c), 0}), Ids(controller.GetOverrideClips()));
    EXPECT_EQ((std::vector<int>{Id(&walk), Id(&run), Id(&jump)}), Ids(controller.GetOriginalClips()));
    // The second argument decides what a clip without an override gives: false returns null, true
    // returns the original.
    EXPECT_EQ(nullptr, controller.GetClip("Jump", false));
    EXPECT_EQ(&jump, controller.GetClip("Jump", true));
    EXPECT_EQ(&c, controller.GetClip("Run", false));
    EXPECT_EQ(&walk, controller.GetOriginalClip("Walk"));
    // A clip outside the controller that has the name of one inside maps to it.
    AnimationClip& otherRun = Clip("Run");
    EXPECT_EQ(&c, controller.GetClip(PPtr<AnimationClip>(&otherRun), true));
    // Names are compared exactly.
    for (const char* name : {"run", "Run ", "", "Runner"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, controller.GetClip(name, true));
        // A name that matches no original adds no entry, so the count stays at 3 in each round.
        controller.SetClip(name, PPtr<AnimationClip>(&a));
        EXPECT_EQ(3u, controller.GetClipsForEdit().size());
    }
}

TEST_F(AnimatorOverrideControllerTest, AClipUsedTwiceIsReplacedTwiceAndOnlyTheFirstOfOneNameIsReached)
{
    AnimationClip& walk = Clip("Walk");
    AnimationClip& run = Clip("Run");
    AnimationClip& secondWalk = Clip("Walk");
    AnimationClip& x = Clip("X");
    AnimatorOverrideController& controller = Override(&Base({&walk, &run, &walk, &secondWalk}));

    // The clip is looked up by its name, and the first clip called "Walk" wins, so the entry is
    // made for walk although secondWalk was passed.
    controller.SetClip(PPtr<AnimationClip>(&secondWalk), PPtr<AnimationClip>(&x));
    ASSERT_EQ(1u, controller.GetClipsForEdit().size());
    EXPECT_EQ(Id(&walk), controller.GetClipsForEdit()[0].m_OriginalClip.GetInstanceID());
    // Walk is replaced at both of its places, 0 and 2, and secondWalk at place 3 stays. Even so,
    // asking for secondWalk gives X, since that lookup goes by name as well.
    EXPECT_EQ((std::vector<int>{Id(&x), Id(&run), Id(&x), Id(&secondWalk)}), Ids(controller.GetAnimationClips()));
    EXPECT_EQ(&x, controller.GetClip(PPtr<AnimationClip>(&secondWalk), true));
}

TEST_F(AnimatorOverrideControllerTest, TheSameControllerAgainSendsNothingAndAnotherKeepsTheEntries)
{
    AnimationClip& walk = Clip("Walk");
    AnimationClip& x = Clip("X");
    AnimatorController& first = Base({&walk});
    AnimatorController& second = Base({&Clip("Other")});
    AnimatorOverrideController& controller = Override(&first);
    Object* user = User(controller);
    controller.SetClip("Walk", PPtr<AnimationClip>(&x));
    // SetClip has already sent a message to the user, which must not count towards the checks that
    // follow.
    s_Heard.clear();

    controller.SetAnimatorController(PPtr<RuntimeAnimatorController>(&first));
    EXPECT_EQ(0, HeardBy(user));
    // Setting the same controller again must not add a second link, or each change of the base
    // would be heard twice.
    EXPECT_EQ(1u, first.GetUserList().size());

    controller.SetAnimatorController(PPtr<RuntimeAnimatorController>(&second));
    EXPECT_EQ(1, HeardBy(user));
    // The link to the old controller must be dropped with the change, or its messages would still
    // reach this one's users.
    EXPECT_EQ(0u, first.GetUserList().size());
    EXPECT_EQ(1u, second.GetUserList().size());
    ASSERT_EQ(1u, controller.GetClipsForEdit().size()); // inert now
    // The kept entry is for Walk, which the new controller does not have, so the effective clip is
    // the new controller's own.
    EXPECT_EQ((std::vector<int>{Id(second.GetAnimationClips()[0])}), Ids(controller.GetAnimationClips()));
}

TEST_F(AnimatorOverrideControllerTest, AChainSeesTheInnerEffectiveClipsAndForwardsToTheBase)
{
    AnimationClip& walk = CompiledClip("Walk", "Hips");
    AnimationClip& run = CompiledClip("Run", "Hips");
    AnimationClip& inner1 = CompiledClip("Inner", "Spine");
    AnimationClip& outer1 = CompiledClip("Outer", "Head");
    AnimatorController& base = Base({&walk, &run});
    AnimatorOverrideController& inner = Override(&base);
    AnimatorOverrideController& outer = Override(&inner);
    Object* animator = User(outer);
    // This has to come before the outer SetClip calls. Only now is a clip named "Inner" among the
    // outer controller's originals, in the place of Walk.
    inner.SetClip("Walk", PPtr<AnimationClip>(&inner1));
    // The outer controller's originals are the inner one's effective clips.
    EXPECT_EQ((std::vector<int>{Id(&inner1), Id(&run)}), Ids(outer.GetOriginalClips()));
    outer.SetClip("Inner", PPtr<AnimationClip>(&outer1));
    outer.SetClip("Walk", PPtr<AnimationClip>(&run)); // no longer among its originals
    EXPECT_EQ((std::vector<int>{Id(&outer1), Id(&run)}), Ids(outer.GetAnimationClips()));

    EXPECT_EQ(base.GetAsset(), outer.GetAsset());
    EXPECT_EQ("Base Layer", std::string(outer.StringFromID(5).c_str()));
    EXPECT_EQ(&base.GetBehaviours(), &outer.GetBehaviours());
    EXPECT_EQ(&base, AnimatorOverrideController::GetEffectiveController(&outer));
    EXPECT_EQ(&base, AnimatorOverrideController::GetEffectiveController(&base));
    EXPECT_EQ(nullptr, AnimatorOverrideController::GetEffectiveController(nullptr));
    EXPECT_EQ(&outer, dynamic_pptr_cast<AnimatorOverrideController*>(PPtr<RuntimeAnimatorController>(&outer)));
    EXPECT_EQ(nullptr, dynamic_pptr_cast<AnimatorOverrideController*>(PPtr<RuntimeAnimatorController>(&base)));

    // The outer bindings are built from its effective clips: the Head rotation and the Hips rotation.
    OrvelEngine::Animation::AnimationSetBindings* bindings = outer.GetAnimationSetBindings();
    ASSERT_NE(nullptr, bindings);
    // The second request must return the same pointer: bindings are kept until a change drops
    // them.
    EXPECT_EQ(bindings, outer.GetAnimationSetBindings());
    EXPECT_EQ(&outer1, bindings->animationSet->m_ClipConstant[0].m_Clip);
    EXPECT_EQ(2u, bindings->transformBindingsCount);
    // Its dependencies are its override clips: a change of one reaches the Animator.
    s_Heard.clear();
    outer1.NotifyObjectUsers(kDidModifyMotion);
    EXPECT_EQ(1, HeardBy(animator));
    // The clip's message dropped the bindings, and this request builds them again.
    ASSERT_NE(nullptr, outer.GetAnimationSetBindings());

    // A change of the base reaches the Animator through both override controllers, once.
    s_Heard.clear();
    base.NotifyObjectUsers(kDidModifyAnimatorController);
    EXPECT_EQ(1, HeardBy(animator));
}

TEST_F(AnimatorOverrideControllerTest, ChainsThatLeadBackAnswerAsWithoutAControllerAndReturn)
{
    AnimationClip& walk = CompiledClip("Walk", "Hips");
    AnimationClip& x = CompiledClip("X", "Hips");
    AnimatorController& base = Base({&walk});

    struct Case
    {
        const char* name;
        int length; // override controllers in the loop
    };
    for (const Case& c : {Case{"referring to itself", 1}, Case{"A to B to A", 2}})
    {
        SCOPED_TRACE(c.name);
        // The loop is closed in steps: a starts on the base, b refers to a (or is a itself when
        // the length is 1), and then a is pointed at b.
        AnimatorOverrideController& a = Override(&base);
        a.SetClip("Walk", PPtr<AnimationClip>(&x));
        AnimatorOverrideController& b = c.length == 1 ? a : Override(&a);
        Object* animator = User(a);
        s_Heard.clear();
        a.SetAnimatorController(PPtr<RuntimeAnimatorController>(&b)); // accepted
        EXPECT_EQ(Id(&b), a.GetAnimatorController().GetInstanceID());
        EXPECT_EQ(1, HeardBy(animator));

        // Both members of the loop must behave as if they had no controller. A walk along the
        // references that did not notice the loop would not return from these calls.
        for (AnimatorOverrideController* controller : {&a, &b})
        {
            EXPECT_EQ(nullptr, controller->GetAsset());
            EXPECT_EQ(nullptr, AnimatorOverrideController::GetEffectiveController(controller));
            EXPECT_TRUE(controller->GetOriginalClips().empty());
            EXPECT_TRUE(controller->GetAnimationClips().empty());
            EXPECT_TRUE(controller->GetOverrideClips().empty());
            EXPECT_EQ("", std::string(controller->StringFromID(5).c_str()));
            EXPECT_TRUE(controller->GetBehaviours().empty());
            EXPECT_EQ(nullptr, controller->GetClip("Walk", true));
        }
        // Messages around the loop end.
        s_Heard.clear();
        b.NotifyObjectUsers(kDidModifyAnimatorController);
        // The test asks for at least one message rather than exactly one, as its point is that
        // sending around a loop comes to an end.
        EXPECT_LE(1, HeardBy(animator));
        s_Heard.clear();
        a.OnInvalidateAnimatorController();
        EXPECT_EQ(1, HeardBy(animator));
        EXPECT_EQ(nullptr, a.GetAnimationSetBindings());
        // Breaking the loop plays the base again.
        a.SetAnimatorController(PPtr<RuntimeAnimatorController>(&base));
        EXPECT_EQ(base.GetAsset(), a.GetAsset());
        EXPECT_EQ(base.GetAsset(), b.GetAsset());
    }
}

TEST_F(AnimatorOverrideControllerTest, BindingsAreBuiltOnceAndEveryChangeDropsThemAndTellsEachUserOnce)
{
    AnimationClip& walk = CompiledClip("Walk", "Hips");
    AnimationClip& x = CompiledClip("X", "Spine");
    AnimatorController& base = Base({&walk});
    AnimatorOverrideController& controller = Override(&base);
    Object* first = User(controller);
    Object* second = User(controller);

    OrvelEngine::Animation::AnimationSetBindings* bindings = controller.GetAnimationSetBindings();
    ASSERT_NE(nullptr, bindings);
    EXPECT_EQ(bindings, controller.GetAnimationSetBindings());
    EXPECT_EQ(kinetra::processCRC32("Hips"), bindings->transformBindings[0].path);
    // Its dependencies are the original clips without overrides.
    EXPECT_EQ(1u, controller.GetDependencyList().size());

    struct Change
    {
        const char* name;
        std::function<void()> run;
    };
    // The order matters. The first change makes X the override, which is what lets the two clip
    // messages after it reach the controller. The last change installs a new base that also plays
    // walk, so the entry for Walk still applies.
    const Change changes[] = {
        {"SetClip", [&] { controller.SetClip("Walk", PPtr<AnimationClip>(&x)); }},
        {"base changed", [&] { base.NotifyObjectUsers(kDidModifyAnimatorController); }},
        {"clip changed", [&] { x.NotifyObjectUsers(kDidModifyMotion); }},
        {"clip deleted", [&] { x.NotifyObjectUsers(kDidDeleteMotion); }},
        {"controller set", [&] { controller.SetAnimatorController(PPtr<RuntimeAnimatorController>(&Base({&walk}))); }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        // Bindings are requested before each change, so there is something to drop and the clips
        // they depend on are connected.
        ASSERT_NE(nullptr, controller.GetAnimationSetBindings());
        s_Heard.clear();
        change.run();
        EXPECT_EQ(1, HeardBy(first));
        EXPECT_EQ(1, HeardBy(second));
        ASSERT_NE(nullptr, controller.GetAnimationSetBindings()); // rebuilt on request
    }
    // The delete message was only sent, X itself still exists. It is still the override of Walk
    // under the new base, so the path is Spine and not Hips.
    EXPECT_EQ(kinetra::processCRC32("Spine"), controller.GetAnimationSetBindings()->transformBindings[0].path);
}

TEST_F(AnimatorOverrideControllerTest, CleanupDropsEntriesWhoseClipsAreGoneOrNotOriginal)
{
    AnimationClip& walk = Clip("Walk");
    AnimationClip& run = Clip("Run");
    AnimationClip& jump = Clip("Jump");
    AnimationClip& x = Clip("X");
    AnimationClip& y = Clip("Y");
    AnimationClip& stranger = Clip("Stranger");
    AnimatorOverrideController& controller = Override(&Base({&walk, &run, &jump}));
    Object* user = User(controller);

    // Nothing to clean: only the message.
    controller.PerformOverrideClipListCleanup();
    EXPECT_EQ(1, HeardBy(user));

    PPtr<AnimationClip> missing;
    // This ID belongs to no object, so the reference is not null but finds nothing when it is
    // resolved.
    missing.SetInstanceID(0x7FFFFF20);
    auto entry = [](PPtr<AnimationClip> original, PPtr<AnimationClip> replacement) {
        AnimationClipOverride result;
        result.m_OriginalClip = original;
        result.m_OverrideClip = replacement;
        return result;
    };
    // The entries are added past SetClip, which would not store a clip foreign to the controller
    // or a second entry for Jump. The reference stays bound to the controller's own list, so the
    // checks after the cleanup see the result.
    AnimationClipOverrideVector& entries = controller.GetClipsForEdit();
    entries.push_back(entry(PPtr<AnimationClip>(&walk), PPtr<AnimationClip>(&x)));       // kept
    entries.push_back(entry(PPtr<AnimationClip>(&run), PPtr<AnimationClip>()));          // null override
    entries.push_back(entry(missing, PPtr<AnimationClip>(&x)));                          // original gone
    entries.push_back(entry(PPtr<AnimationClip>(&stranger), PPtr<AnimationClip>(&y)));   // not an original
    entries.push_back(entry(PPtr<AnimationClip>(&jump), missing));                       // override gone
    entries.push_back(entry(PPtr<AnimationClip>(&jump), PPtr<AnimationClip>(&y)));       // kept (the first was erased)
    s_Heard.clear();
    controller.PerformOverrideClipListCleanup();
    EXPECT_EQ(1, HeardBy(user));
    // Only the entries of Walk and the second one of Jump are left, in their old order. An entry
    // with a null override is dropped here, although SetClip does store one.
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(Id(&walk), entries[0].m_OriginalClip.GetInstanceID());
    EXPECT_EQ(Id(&jump), entries[1].m_OriginalClip.GetInstanceID());
    EXPECT_EQ(Id(&y), entries[1].m_OverrideClip.GetInstanceID());
}

TEST_F(AnimatorOverrideControllerTest, LoadingLinksWithTheControllerAndCleanupUnlinks)
{
    AnimatorController& base = Base({&Clip("Walk")});
    AnimatorOverrideController& controller = Override();
    Object* user = User(controller);
    // As a loader leaves it: the reference stored, no link yet.
    controller.GetClipsForEdit().clear();
    dynamic_array<uint8_t> bytes = StoredForm(false, "Over", base.GetInstanceID(), {});
    // Reading only fills in the fields. The link to the controller is made in AwakeFromLoad, which
    // also tells the users, so the user has heard nothing before that call.
    ReadObjectFromVector<false>(&controller, bytes);
    EXPECT_FALSE(controller.IsLinkedWithController());
    controller.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(controller.IsLinkedWithController());
    EXPECT_EQ(1, HeardBy(user));
    EXPECT_EQ(1u, base.GetUserList().size());

    s_Heard.clear();
    // The cleanup drops the link to the base, tells the users and empties the controller's own
    // user list. The message has to go out before the list is emptied, or the user would not hear
    // it.
    controller.MainThreadCleanup();
    EXPECT_FALSE(controller.IsLinkedWithController());
    EXPECT_EQ(0u, base.GetUserList().size());
    EXPECT_EQ(1, HeardBy(user));
    EXPECT_EQ(0u, controller.GetUserList().size());
}

TEST_F(AnimatorOverrideControllerTest, StoredFormRoundTripsThroughEveryReader)
{
    AnimationClip& walk = Clip("Walk");
    AnimationClip& x = Clip("X");
    AnimationClip& run = Clip("Run");
    AnimatorController& base = Base({&walk, &run});
    AnimatorOverrideController& written = Override(&base);
    written.SetName("Over");
    written.SetClip("Walk", PPtr<AnimationClip>(&x));
    written.SetClip("Run", PPtr<AnimationClip>());
    // The null override of Run is stored as reference 0, so the entry itself must survive writing
    // and reading.
    const std::vector<std::pair<int, int> > entries = {{Id(&walk), Id(&x)}, {Id(&run), 0}};

    // Streamed: no alignment after the fields.
    const dynamic_array<uint8_t> bytes = FuzzEntrySupport::WriteStreamed(written);
    const dynamic_array<uint8_t> expected = StoredForm(false, "Over", Id(&base), entries);
    // The size can be worked out by hand: 8 bytes for the name, 12 for the controller reference, 4
    // for the count and 2 times 24 for the entries, 72 in all.
    ASSERT_EQ(expected.size(), bytes.size());
    EXPECT_EQ(0, std::memcmp(expected.data(), bytes.data(), bytes.size()));

    // The type tree describes the stored layout. It is checked here for its type names and then
    // handed to the "safe" reader below.
    TypeTree tree;
    GenerateTypeTree(written, &tree);
    const std::string text = TreeText(tree);
    EXPECT_STREQ("AnimatorOverrideController", tree.Root().Type());
    for (const char* line : {"m_Controller Type:PPtr<RuntimeAnimatorController>", "m_Clips Type:vector",
                             "data Type:AnimationClipOverride", "m_OriginalClip Type:PPtr<AnimationClip>",
                             "m_OverrideClip Type:PPtr<AnimationClip>"})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;

    struct Reader
    {
        const char* name;
        std::function<void(AnimatorOverrideController&)> read;
    };
    // Each reader works on a copy of its own, so the streamed bytes stay unchanged for the next
    // one and for the final comparison.
    const Reader readers[] = {
        {"native", [&](AnimatorOverrideController& c) { dynamic_array<uint8_t> b = bytes; ReadObjectFromVector<false>(&c, b); }},
        {"swapped",
         [&](AnimatorOverrideController& c) {
             // The writer gave the native order, so the swapped input is built by StoredForm from
             // the same values.
             dynamic_array<uint8_t> b = StoredForm(true, "Over", Id(&base), entries);
             ReadObjectFromVector<true>(&c, b);
         }},
        {"safe", [&](AnimatorOverrideController& c) { dynamic_array<uint8_t> b = bytes; FuzzEntrySupport::ReadObject(c, false, tree, b); }},
    };
    for (const Reader& reader : readers)
    {
        SCOPED_TRACE(reader.name);
        AnimatorOverrideController& read = Override();
        reader.read(read);
        EXPECT_STREQ("Over", read.GetName());
        // AwakeFromLoad is not called, so this checks the stored reference alone and not a link to
        // the base.
        EXPECT_EQ(Id(&base), read.GetAnimatorController().GetInstanceID());
        ASSERT_EQ(2u, read.GetClipsForEdit().size());
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(entries[i].first, read.GetClipsForEdit()[i].m_OriginalClip.GetInstanceID());
            EXPECT_EQ(entries[i].second, read.GetClipsForEdit()[i].m_OverrideClip.GetInstanceID());
        }
        // Whichever reader was used, writing the object again must give the native bytes, even
        // after a swapped read.
        const dynamic_array<uint8_t> again = FuzzEntrySupport::WriteStreamed(read);
        EXPECT_TRUE(again.size() == bytes.size() && std::memcmp(again.data(), bytes.data(), bytes.size()) == 0);
    }
}
