// The state machine behaviour player calling script behaviours: the argument
// count each method declares, exceptions, a behaviour that removes the
// controller, unknown messages and the range look-up, with the scripting
// runtime started.

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Animation/Tests/ControllerPlayableFixture.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

using kinetra::statemachine::StateMachineMessage;

namespace
{
// Drives the behaviour player in two ways and reads the outcome from a journal the fixture scripts
// write. The first five tests fire messages through a hand-built sender, whose key ranges select
// positions in a behaviour list; the last three go through a real controller playable with its
// set-up, graph update and clean-up. The state shared between native and managed code is this
// hook, which a script reaches through an internal call, and the journal, which is emptied by
// reading it. A test therefore has to install the hook before it fires and read the journal
// between steps.
std::function<void()> gRemoveController;

// The internal call is bound to one fixed function, while the hook behind it changes from test to
// test, so each test decides what removing the controller means. With an empty hook the call does
// nothing.
void BehaviourCalls_RemoveController()
{
    if (gRemoveController)
        gRemoveController();
}

void ExportBehaviourPlayerTestCalls()
{
    scripting_add_internal_call("BehaviourPlayerFixtures.Calls::RemoveController",
                                ORVEL_ICALL(BehaviourCalls_RemoveController));
}
// A namespace-scope object, so the export function is handed over during static initialisation,
// before a test body runs.
ManagedTestInternalCalls gBehaviourPlayerCalls(&ExportBehaviourPlayerTestCalls);

/// The Animator registers the state machine methods with their parameters; this stands in for it.
ScriptingMethodMono KeepStateMachineMethod(ScriptingMethodMono method, MonoClass*, Object*)
{
    // Handing the method back unchanged keeps it whatever its parameters are. A null result would
    // drop it from the cache, and the tests need methods with differing argument counts to
    // survive.
    return method;
}

MonoClass* PlayerFixture(const char* name)
{
    return FixtureAssemblyClass(ORVEL_ANIMATION_TEST_SCRIPTS, "BehaviourPlayerFixtures", name);
}

/// A sender over a behaviour list and an index the test builds.
class TestBehaviourSender : public IStateMachineBehaviourSender
{
public:
    bool IsInitialized() const override { return initialized; }
    bool HasStateMachineBehaviour() const override { return !behaviours.empty(); }
    const dynamic_array<int>& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const override
    {
        return &description;
    }

    /// The behaviours of a key: positions in the behaviour list, appended to the index.
    void AddRange(uint32_t stateID, int layer, const std::vector<uint32_t>& behaviourIndices)
    {
        // The start is taken before the append, so ranges lie one after another in the shared
        // index. With an empty index, adding three positions gives start 0 and count 3; adding two
        // more under another key gives start 3 and count 2.
        const uint32_t start = (uint32_t)description.m_StateMachineBehaviourIndices.size();
        for (uint32_t index : behaviourIndices)
            description.m_StateMachineBehaviourIndices.push_back(index);
        description.m_StateMachineBehaviourRanges[StateKey(stateID, layer)] =
            StateRange(start, (uint32_t)behaviourIndices.size());
    }

    // Public and writable, so a test can clear it in the middle of a call to imitate a controller
    // that has gone.
    bool initialized = true;
    dynamic_array<int> behaviours{kMemDynamicArray};
    StateMachineBehaviourVectorDescription description;
};

class BehaviourPlayerManagedTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        static const char* const kNames[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove",
                                             "OnStateIK", "OnStateMachineEnter", "OnStateMachineExit"};
        // Seven slots pair with seven names by subtracting 21: slot 21 takes OnStateEnter, slot 22
        // OnStateExit and slot 27 OnStateMachineExit. Changing the bounds without the array would
        // read past its end.
        for (int slot = 21; slot <= 27; ++slot)
            RegisterValidateMethodCallback(slot, &KeepStateMachineMethod, kNames[slot - 21]);
        ScriptComponentTest::SetUp();
        // Reading empties the journal, which throws away anything an earlier test left there.
        Journal();
    }
    void TearDown() override
    {
        // The hook may capture the fixture or a local of the test, so it is dropped before the
        // clean-up below can run more code.
        gRemoveController = nullptr;
        if (m_Playable != nullptr)
        {
            // The behaviours go first, then the playable's resources, then the playable itself,
            // whose memory returns to the allocator it was constructed from. Tests that use the
            // sender alone leave the pointer null and skip this.
            m_Playable->CleanupStateMachineBehaviours();
            m_Playable->DeallocateResourcesRecursive();
            m_Playable->DestroyRecursive(m_GraphAllocator);
        }
        ScriptComponentTest::TearDown();
    }

    DizoDadurized& Behaviour(const char* className)
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(PlayerFixture(className));
        EXPECT_NE(nullptr, script) << className;
        // The script joins the base fixture's list, while the behaviour made below is not attached
        // to any game object.
        m_Scripts.push_back(script);
        DizoDadurized* behaviour = NewObject<DizoDadurized>(ClassTraits_DizoDadurized::kClassID);
        behaviour->SetScript(PPtr<MonoScript>(script));
        return *behaviour;
    }

    /// A behaviour of a fixture class, appended to the sender's list; its position.
    uint32_t Add(const char* className)
    {
        sender.behaviours.push_back(Behaviour(className).GetInstanceID());
        // The position after the push: the first Add returns 0, the second 1. AddRange expects
        // these positions, not instance IDs.
        return (uint32_t)sender.behaviours.size() - 1;
    }

    /// A controller playable over a fixture controller of one layer whose behaviours are the given ones.
    AnimatorControllerPlayable& PlayableWithBehaviours(const std::vector<PPtr<DizoDadurized> >& behaviours,
                                                       const controllertest::MachineShape& machine)
    {
        // One machine and one layer, so the tests address their behaviours with layer 0.
        controllertest::FixtureController* controller =
            controllertest::NewFixtureController({machine}, {controllertest::LayerShape()}, {});
        Track(controller);
        for (const PPtr<DizoDadurized>& behaviour : behaviours)
            controller->GetBehavioursForEdit().push_back(behaviour);
        m_Playable = m_GraphAllocator.Construct<AnimatorControllerPlayable>();
        m_Playable->SetAnimatorController(controller);
        return *m_Playable;
    }

    static AnimatorStateInfo State(int fullPathHash)
    {
        // All fields but the path hash stay zero. The player combines this hash with the layer to
        // form the key it looks up, so State(3001) on layer 0 finds the range added for (3001, 0).
        AnimatorStateInfo info = {};
        info.fullPathHash = fullPathHash;
        return info;
    }

    bool FireState(int fullPathHash, int layer, uint32_t message)
    {
        AnimatorStateInfo info = State(fullPathHash);
        // The message comes in as a plain integer so that tests can also send values that no
        // enumerator has.
        return player.FireStateBehaviour(info, layer, (StateMachineMessage)message);
    }

    std::string Journal()
    {
        return TakeFixtureJournal(FixtureAssemblyClass(ORVEL_ANIMATION_TEST_SCRIPTS, "AnimationFixtures", "Journal"));
    }

    TestBehaviourSender sender;
    // Holds a pointer to the sender, so the sender must be declared first: members are destroyed
    // in reverse order and the player goes before what it points to.
    StateMachineBehaviourPlayer player{&sender};
    kinetra::memory::KinetraAllocator m_GraphAllocator{kMemAnimation};
    // Set by PlayableWithBehaviours and destroyed in TearDown. The helper overwrites it, so a test
    // may call that helper once.
    AnimatorControllerPlayable* m_Playable = nullptr;
};
} // namespace

TEST_F(BehaviourPlayerManagedTest, EachBehaviourReceivesTheArgumentsItsOwnMethodDeclares)
{
    ASSERT_NE(nullptr, PlayerFixture("ThreeArguments"));
    Orvel::GameObject& owner = NewGameObject("Owner");
    player.SetOwner(&owner, nullptr);
    const uint32_t three = Add("ThreeArguments");
    const uint32_t four = Add("FourArguments");
    // The same position appears twice on purpose: a range is walked entry by entry, so a repeated
    // behaviour is called again.
    sender.AddRange(3001, 0, {three, four, three});
    sender.AddRange(555, 2, {four, three});

    EXPECT_TRUE(FireState(3001, 0, kinetra::statemachine::kOnStateEnter));
    // The entries follow the range order. The first value of the three-argument class is the
    // owner, and the trailing null of the four-argument class matches the null playable given to
    // SetOwner.
    EXPECT_EQ("three GameObject 3001 0;four 3001 0 null;three GameObject 3001 0;", Journal());

    player.FireStateMachineBehaviour(555, 2, kinetra::statemachine::kOnStateMachineEnter);
    // The state machine methods take one argument fewer than the state methods: the FourArguments
    // class reports three and the ThreeArguments class two. The range lists them as four, then
    // three, and the journal keeps that order.
    EXPECT_EQ("machine three 555 null;machine two 555;", Journal());

    // A message neither class implements calls nothing and succeeds nowhere.
    EXPECT_FALSE(FireState(3001, 0, kinetra::statemachine::kOnStateIK));
    EXPECT_EQ("", Journal());
}

TEST_F(BehaviourPlayerManagedTest, AThrowingBehaviourIsLoggedUnderItsOwnIDAndTheNextOneStillRuns)
{
    const uint32_t throwing = Add("Throwing");
    const uint32_t three = Add("ThreeArguments");
    // The throwing behaviour comes first, so the second entry in the journal proves that the walk
    // went on after the exception.
    sender.AddRange(10, 0, {throwing, three});
    sender.AddRange(11, 0, {throwing});

    LogRecorder log;
    // One successful call is enough for a true result, although the other one threw.
    EXPECT_TRUE(FireState(10, 0, kinetra::statemachine::kOnStateEnter));
    // No owner was set in this test, so the first value reads null where the earlier test had
    // GameObject.
    EXPECT_EQ("throwing;three null 10 0;", Journal());
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_NE(std::string::npos, log.entries()[0].text.find("behaviour failed"));
    // The log entry carries the instance ID of the behaviour that threw, so the message can be
    // traced to that object and not to the owner.
    EXPECT_EQ(sender.behaviours[throwing], log.entries()[0].instanceID);

    // Only failed calls: no success to report.
    EXPECT_FALSE(FireState(11, 0, kinetra::statemachine::kOnStateEnter));
    EXPECT_EQ("throwing;", Journal());
}

TEST_F(BehaviourPlayerManagedTest, ABehaviourThatRemovesTheControllerStopsTheRestOfItsRange)
{
    const uint32_t remover = Add("Remover");
    const uint32_t exiting = Add("Exiting");
    sender.AddRange(20, 1, {remover, exiting, exiting});
    sender.AddRange(21, 1, {remover, exiting});
    // The flag falls while the remover's method is still running, so the player has to ask the
    // sender again after a call and not just once before the range.
    gRemoveController = [this] { sender.initialized = false; };

    // The remover's own call succeeded before the walk stopped, so the result is true even though
    // the two exiting entries never ran.
    EXPECT_TRUE(FireState(20, 1, kinetra::statemachine::kOnStateExit));
    EXPECT_EQ("remover;", Journal());

    // Initialised again for the state machine path, which must stop in the same way but is checked
    // through the journal alone.
    sender.initialized = true;
    player.FireStateMachineBehaviour(21, 1, kinetra::statemachine::kOnStateMachineExit);
    EXPECT_EQ("remover machine;", Journal());

    // With the sender gone from the start nothing runs.
    EXPECT_FALSE(FireState(20, 1, kinetra::statemachine::kOnStateExit));
    EXPECT_EQ("", Journal());
}

TEST_F(BehaviourPlayerManagedTest, AnUnknownMessageIsLoggedOncePerBehaviourAndCallsNothing)
{
    Orvel::GameObject& owner = NewGameObject("Owner");
    player.SetOwner(&owner, nullptr);
    const uint32_t three = Add("ThreeArguments");
    const uint32_t four = Add("FourArguments");
    sender.AddRange(30, 0, {three, four});

    struct Case
    {
        uint32_t message;
        const char* text;
    };
    // The number is printed in hexadecimal: 128 is 0x80 and appears as 80, while 3 and 0 look the
    // same in both bases.
    const Case cases[] = {{3, "Unknow Message ID: 3"}, {128, "Unknow Message ID: 80"}, {0, "Unknow Message ID: 0"}};
    for (const Case& c : cases)
    {
        // A new recorder for each case, so the expected count of two, one per behaviour in the
        // range, starts from zero.
        LogRecorder log;
        EXPECT_FALSE(FireState(30, 0, c.message)) << c.message;
        EXPECT_EQ("", Journal());
        ASSERT_EQ(2u, log.entries().size()) << c.message;
        for (const LogRecorder::Entry& entry : log.entries())
        {
            EXPECT_EQ(c.text, entry.text);
            EXPECT_EQ(kLogModeWarning, entry.mode);
            // This warning is tied to the owner, unlike the exception log, which names the
            // behaviour.
            EXPECT_EQ(owner.GetInstanceID(), entry.instanceID);
        }
    }
}

TEST_F(BehaviourPlayerManagedTest, OnlyTheExactKeyFindsARangeAndUnusableEntriesAreSkipped)
{
    const uint32_t three = Add("ThreeArguments");
    sender.behaviours.push_back(0);          // no behaviour
    sender.behaviours.push_back(0x7FFFFE04); // an object that does not exist
    // The list has three entries, so position 1 is the zero ID, 0 is the real behaviour, 2 is the
    // missing object and 99 lies past the end.
    sender.AddRange(40, 0, {1, three, 2, 99});
    sender.AddRange(40, 2, {three});

    // The look-up reports the stored count without checking the entries, so the three unusable
    // positions are included; they are passed over later, when the range is fired.
    EXPECT_EQ(4u, player.FindStateBehavioursRange(StateKey(40, 0)).m_Count);
    EXPECT_EQ(1u, player.FindStateBehavioursRange(StateKey(40, 2)).m_Count);
    // Layer 1 lies between two layers that exist for the same state. A search that settled for the
    // nearest key would return one of them instead of an empty range.
    EXPECT_EQ(0u, player.FindStateBehavioursRange(StateKey(40, 1)).m_Count);
    EXPECT_EQ(0u, player.FindStateBehavioursRange(StateKey(41, 0)).m_Count);

    LogRecorder log;
    EXPECT_FALSE(FireState(40, 1, kinetra::statemachine::kOnStateEnter));
    EXPECT_EQ("", Journal());
    EXPECT_TRUE(FireState(40, 0, kinetra::statemachine::kOnStateEnter));
    EXPECT_EQ("three null 40 0;", Journal());
    // Skipping is silent: neither a missing key nor an unusable entry leaves a message.
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(BehaviourPlayerManagedTest, SetUpGivesEachEntryItsObjectAndCleanUpDestroysOnlyTheClones)
{
    DizoDadurized& shared = Behaviour("Shared");
    DizoDadurized& plain = Behaviour("ThreeArguments");
    PPtr<DizoDadurized> missing;
    missing.SetInstanceID(0x7FFFFE06);
    // Four kinds of reference in a fixed order: null, an ID without an object, a behaviour of the
    // Shared class and an ordinary one. The checks below rely on these positions, 0 to 3.
    AnimatorControllerPlayable& playable = PlayableWithBehaviours(
        {PPtr<DizoDadurized>(), missing, PPtr<DizoDadurized>(&shared), PPtr<DizoDadurized>(&plain)},
        controllertest::MachineShape());
    Orvel::GameObject& owner = NewGameObject("Owner");
    playable.SetupStateMachineBehaviours(&owner);
    EXPECT_EQ(&owner, playable.GetBehaviourPlayer().GetOwner());
    EXPECT_EQ(&playable, playable.GetBehaviourPlayer().GetControllerPlayable());

    // Copied out of the playable, because the list is compared after the second set-up and the
    // clone's ID is needed after clean-up has emptied it.
    const std::vector<int> ids(playable.GetStateMachineBehaviours().begin(), playable.GetStateMachineBehaviours().end());
    ASSERT_EQ(4u, ids.size());
    // References without an object keep their place as zero. Removing them would shift the later
    // positions that the controller's ranges refer to.
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(0, ids[1]);
    // The Shared behaviour is used as it is, so its ID is unchanged; the ordinary one is replaced
    // by a clone with an ID of its own.
    EXPECT_EQ(shared.GetInstanceID(), ids[2]);
    ASSERT_NE(0, ids[3]);
    EXPECT_NE(plain.GetInstanceID(), ids[3]);
    PPtr<DizoDadurized> cloneReference;
    cloneReference.SetInstanceID(ids[3]);
    DizoDadurized* clone = cloneReference;
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(61, clone->GetHideFlags());
    EXPECT_EQ(plain.GetClass(), clone->GetClass());
    // The search by class returns the clone that belongs to this playable and not the original it
    // was made from.
    EXPECT_EQ(clone, playable.GetBehaviour(PlayerFixture("ThreeArguments")));
    // Asking for the base class finds the shared object and the clone; the two zero entries add
    // nothing to the result.
    EXPECT_EQ(2u, playable.GetBehaviours(GetCoreScriptingClasses().stateMachineBehaviour).size());

    // Set up once: a second call keeps the objects.
    playable.SetupStateMachineBehaviours(&owner);
    // Cloning again would give position 3 a new ID, so equal lists show that the first clone was
    // kept.
    EXPECT_EQ(ids, std::vector<int>(playable.GetStateMachineBehaviours().begin(),
                                    playable.GetStateMachineBehaviours().end()));

    playable.CleanupStateMachineBehaviours();
    EXPECT_TRUE(playable.GetStateMachineBehaviours().empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(ids[3]));
    // The shared object sits in the playable's list just as the clone did, yet clean-up must leave
    // it alone because the playable did not create it.
    EXPECT_EQ(&shared, Object::IDToPointer(shared.GetInstanceID()));
    EXPECT_EQ(&plain, Object::IDToPointer(plain.GetInstanceID()));
}

TEST_F(BehaviourPlayerManagedTest, ABehaviourThatRemovesTheControllerEndsTheFrameOfTheControllerPlayable)
{
    controllertest::MachineShape machine;
    machine.exitSelectorPath = 777;
    DizoDadurized& remover = Behaviour("Remover");
    DizoDadurized& exiting = Behaviour("Exiting");
    AnimatorControllerPlayable& playable =
        PlayableWithBehaviours({PPtr<DizoDadurized>(&remover), PPtr<DizoDadurized>(&exiting)}, machine);
    controllertest::FixtureController& controller =
        *static_cast<controllertest::FixtureController*>(playable.GetAnimatorController());
    StateMachineBehaviourVectorDescription& description = controller.GetBehaviourDescriptionForEdit();
    description.m_StateMachineBehaviourIndices.push_back(0);
    description.m_StateMachineBehaviourIndices.push_back(1);
    // The key uses the same 777 as the machine's selector path, with layer 0. Start 0 and count 2
    // cover both pushed positions, the remover before the exiting behaviour.
    description.m_StateMachineBehaviourRanges[StateKey(777, 0)] = StateRange(0, 2);
    Orvel::GameObject& owner = NewGameObject("Owner");
    playable.SetupStateMachineBehaviours(&owner);

    // Without the remover's call the selector reaches both behaviours.
    playable.UpdateGraph(0.1f);
    playable.SetTrigger(controllertest::kGoParam);
    // The controller is taken away from inside a behaviour call, while UpdateGraph is still on the
    // stack. The captured playable lives until TearDown, which clears this hook first.
    gRemoveController = [&playable] { playable.SetAnimatorController(nullptr); };
    playable.UpdateGraph(0.1f);
    // The first read since SetUp, so it covers both updates: a single entry means that the update
    // without the trigger called nothing and that the exiting behaviour was cut off.
    EXPECT_EQ("remover machine;", Journal());
    EXPECT_FALSE(playable.IsInitialized());
    EXPECT_EQ(nullptr, playable.GetAnimatorController());
    EXPECT_EQ(nullptr, playable.GetInput(0));
    // A playable without a controller can still be updated; the call must return without reaching
    // a behaviour.
    playable.UpdateGraph(0.1f);
    EXPECT_EQ("", Journal());
}

TEST_F(BehaviourPlayerManagedTest, TheControllerPlayableFiresTheBehavioursOfASelectorItPasses)
{
    controllertest::MachineShape machine;
    machine.exitSelectorPath = 778;
    DizoDadurized& exiting = Behaviour("Exiting");
    AnimatorControllerPlayable& playable = PlayableWithBehaviours({PPtr<DizoDadurized>(&exiting)}, machine);
    controllertest::FixtureController& controller =
        *static_cast<controllertest::FixtureController*>(playable.GetAnimatorController());
    StateMachineBehaviourVectorDescription& description = controller.GetBehaviourDescriptionForEdit();
    description.m_StateMachineBehaviourIndices.push_back(0);
    // One position under path 778 and layer 0, again the same number as the selector path above.
    description.m_StateMachineBehaviourRanges[StateKey(778, 0)] = StateRange(0, 1);
    playable.SetupStateMachineBehaviours(&NewGameObject("Owner"));

    playable.UpdateGraph(0.1f);
    // Without the trigger the transition is not taken, so the selector is not passed and its
    // behaviour stays silent.
    EXPECT_EQ("", Journal());
    playable.SetTrigger(controllertest::kGoParam);
    playable.UpdateGraph(0.1f);
    EXPECT_EQ("exiting machine;", Journal());
    EXPECT_TRUE(playable.IsInTransition(0));
    // The selector is passed on the way, not entered as a state: the transition it leads to is
    // running, with state 1 as its target.
    EXPECT_EQ(1u, playable.GetStateMachineMemory(0)->m_NextStateIndex);
}
