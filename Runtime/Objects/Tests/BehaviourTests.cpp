/*
 * Checks when the managers call their behaviours, and what happens when the set changes in the
 * middle of a pass. ToggledBehaviour writes its ticks and registrations into a shared journal; a
 * test runs a pass and compares the journal with the expected lines. Changes during a pass are
 * made from inside Update through the onUpdate action. Several cases pin down the same rule: a
 * behaviour added during a pass waits for the next one, while a removal takes effect at once.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Serialize/TransferFunctions/ReportScriptingObjectsTransfer.h"

namespace
{
using Orvel::GameObject;

/// A behaviour ticked by the update, fixed-update and late-update managers
/// under one key; it writes its ticks and registrations into the journal and
/// runs an optional action from Update.
class ToggledBehaviour : public Behaviour
{
public:
    ToggledBehaviour(const std::string& journalTag, int key)
        : Behaviour(kMemBaseObject, kCreateObjectDefault)
        , tag(journalTag)
        , executionOrder(key)
        , updateNode(this)
        , fixedNode(this)
        , lateNode(this)
    {
    }
    ~ToggledBehaviour() override
    {
        // The nodes are members, so they have to leave their lists before their memory goes,
        // including the lists of a manager that a test filled by hand.
        updateNode.RemoveFromList();
        fixedNode.RemoveFromList();
        lateNode.RemoveFromList();
    }

    void Update() override
    {
        Journal().push_back("update " + tag);
        // An empty std::function throws when called. The action runs after the journal line, so
        // whatever it causes is listed behind this behaviour's own update.
        if (onUpdate)
            onUpdate();
    }
    void FixedUpdate() override { Journal().push_back("fixed " + tag); }
    void LateUpdate() override { Journal().push_back("late " + tag); }
    void AddToManager() override
    {
        // Records the flag as it stands during the call: the tests expect it to be set already on
        // adding and cleared already on removing.
        Journal().push_back("add " + tag + (IsAddedToManager() ? " flagged" : " unflagged"));
        GetBehaviourManager().AddBehaviour(updateNode, executionOrder);
        GetFixedBehaviourManager().AddBehaviour(fixedNode, executionOrder);
        GetLateBehaviourManager().AddBehaviour(lateNode, executionOrder);
    }
    void RemoveFromManager() override
    {
        Journal().push_back("remove " + tag + (IsAddedToManager() ? " flagged" : " unflagged"));
        GetBehaviourManager().RemoveBehaviour(updateNode);
        GetFixedBehaviourManager().RemoveBehaviour(fixedNode);
        GetLateBehaviourManager().RemoveBehaviour(lateNode);
    }

    std::string tag;
    int executionOrder;
    BehaviourListNode updateNode;
    BehaviourListNode fixedNode;
    BehaviourListNode lateNode;
    std::function<void()> onUpdate;
};

class BehaviourTest : public GameObjectTest
{
protected:
    /// A behaviour on a game object of its own, active or not.
    ToggledBehaviour& NewBehaviour(const std::string& tag, int key, bool active = true)
    {
        ToggledBehaviour* behaviour = static_cast<ToggledBehaviour*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(ToggledBehaviour, kMemBaseObject)(tag, key)));
        Track(behaviour);
        // On an active game object, adding the component registers the behaviour with the
        // managers; on an inactive one it stays out until activation.
        NewGameObject(tag.c_str(), active).AddComponentInternal(behaviour);
        return *behaviour;
    }

    /// The journal of one update pass.
    static std::vector<std::string> UpdatePass()
    {
        // Drops the lines left by the set-up, such as the "add" ones, so that the result holds
        // this pass alone.
        Journal().clear();
        GetBehaviourManager().Update();
        return Journal();
    }
};

TEST_F(BehaviourTest, LowerKeysRunFirstAndEqualKeysInRegistrationOrder)
{
    NewBehaviour("zero-a", 0);
    NewBehaviour("minus", -1);
    NewBehaviour("zero-b", 0);
    NewBehaviour("late", 100);

    // The keys run -1, 0, 0, 100. The second pass shows that walking the lists leaves their order
    // as it was.
    const std::vector<std::string> expected = {"update minus", "update zero-a", "update zero-b", "update late"};
    EXPECT_EQ(expected, UpdatePass());
    EXPECT_EQ(expected, UpdatePass());

    Journal().clear();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    // This manager must add no line, since the behaviours are not registered with it; the expected
    // journal has fixed and late entries alone.
    GetUpdateManager().Update();
    const std::vector<std::string> others = {"fixed minus", "fixed zero-a", "fixed zero-b", "fixed late",
                                             "late minus",  "late zero-a",  "late zero-b",  "late late"};
    EXPECT_EQ(others, Journal());
}

TEST_F(BehaviourTest, ABehaviourEnabledDuringAPassRunsFromTheNextPass)
{
    ToggledBehaviour& first = NewBehaviour("first", 0);
    ToggledBehaviour& enabledLater = NewBehaviour("later", 0);
    ToggledBehaviour& otherKey = NewBehaviour("other", 5);
    enabledLater.SetEnabled(false);
    otherKey.SetEnabled(false);
    first.onUpdate = [&]() {
        enabledLater.SetEnabled(true);
        otherKey.SetEnabled(true);
    };

    // Both registrations appear but neither update does, not even for key 5, which the walk has
    // yet to reach.
    EXPECT_EQ((std::vector<std::string>{"update first", "add later flagged", "add other flagged"}), UpdatePass());
    first.onUpdate = nullptr;
    EXPECT_EQ((std::vector<std::string>{"update first", "update later", "update other"}), UpdatePass());
}

TEST_F(BehaviourTest, DisablingALaterBehaviourPreventsItsCallButAnEarlierOneOnlyLeavesLaterPasses)
{
    ToggledBehaviour& a = NewBehaviour("a", 0);
    ToggledBehaviour& b = NewBehaviour("b", 0);
    ToggledBehaviour& c = NewBehaviour("c", 0);
    b.onUpdate = [&]() {
        a.SetEnabled(false);
        c.SetEnabled(false);
    };

    // a had its call before b disabled it, so it is missing from the next pass only; c was still
    // waiting and loses its call in this one.
    EXPECT_EQ((std::vector<std::string>{"update a", "update b", "remove a unflagged", "remove c unflagged"}), UpdatePass());
    b.onUpdate = nullptr;
    EXPECT_EQ(std::vector<std::string>{"update b"}, UpdatePass());
}

TEST_F(BehaviourTest, ReregisteringDuringThePassWaitsForTheNextPass)
{
    ToggledBehaviour& a = NewBehaviour("a", 0);
    ToggledBehaviour& b = NewBehaviour("b", 0);
    a.onUpdate = [&]() {
        // b is already registered under this key and has not run yet. Adding it again still puts
        // its call off to the next pass, just as for a newly added behaviour.
        GetBehaviourManager().AddBehaviour(b.updateNode, 0);
        GetBehaviourManager().AddBehaviour(a.updateNode, -5);
    };
    EXPECT_EQ(std::vector<std::string>{"update a"}, UpdatePass());
    a.onUpdate = nullptr;
    EXPECT_EQ((std::vector<std::string>{"update a", "update b"}), UpdatePass());
}

TEST_F(BehaviourTest, DestroyingTheNextBehavioursDuringThePassSkipsThemAndRunsTheRest)
{
    // More behaviours than the pass looks ahead, destroyed with their game
    // objects (and one taken off its game object) right behind the caller.
    std::vector<ToggledBehaviour*> behaviours;
    for (int i = 0; i < 10; ++i)
        behaviours.push_back(&NewBehaviour("b" + std::to_string(i), 0));
    behaviours[1]->onUpdate = [&]() {
        // The pointers at 2, 3, 4 and 6 are dead after this loop, so the rest of the test must not
        // use them.
        for (int i : {2, 3, 4, 6})
            DestroyObjectHighLevel(behaviours[i]->GetGameObjectPtr(), true);
        behaviours[5]->SetEnabled(false);
    };

    std::vector<std::string> updates;
    for (const std::string& line : UpdatePass())
    {
        // Disabling a behaviour writes a "remove" line into the journal during this pass, while
        // this case compares the calls alone.
        if (line.compare(0, 7, "update ") == 0)
            updates.push_back(line);
    }
    EXPECT_EQ((std::vector<std::string>{"update b0", "update b1", "update b7", "update b8", "update b9"}), updates);
    behaviours[1]->onUpdate = nullptr;
    EXPECT_EQ((std::vector<std::string>{"update b0", "update b1", "update b7", "update b8", "update b9"}), UpdatePass());
}

TEST_F(BehaviourTest, AnInactiveGameObjectRegistersNothingUntilItIsActivated)
{
    ToggledBehaviour& behaviour = NewBehaviour("sleeper", 0, false);
    // Behaviours start out enabled, and setting the stored value does nothing; without this step
    // the SetEnabled(true) below would test nothing.
    behaviour.SetEnabled(false);
    Journal().clear();
    behaviour.SetEnabled(true);
    EXPECT_TRUE(behaviour.GetEnabled());
    // Enabled and registered are separate states: the behaviour keeps its setting while the game
    // object is inactive, and activation then acts on it.
    EXPECT_FALSE(behaviour.IsAddedToManager());
    EXPECT_TRUE(Journal().empty());

    behaviour.GetGameObject().Activate();
    EXPECT_TRUE(behaviour.IsAddedToManager());
    EXPECT_EQ((std::vector<std::string>{"add sleeper flagged"}), Journal());
    EXPECT_EQ(std::vector<std::string>{"update sleeper"}, UpdatePass());

    Journal().clear();
    behaviour.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    EXPECT_FALSE(behaviour.IsAddedToManager());
    EXPECT_EQ((std::vector<std::string>{"remove sleeper unflagged"}), Journal());
    EXPECT_TRUE(UpdatePass().empty());
}

TEST_F(BehaviourTest, SettingTheStoredValueChangesNothing)
{
    ToggledBehaviour& behaviour = NewBehaviour("same", 0);
    Journal().clear();
    behaviour.SetEnabled(true);
    EXPECT_TRUE(Journal().empty());
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(false);
    EXPECT_EQ(std::vector<std::string>{"remove same unflagged"}, Journal());

    // A detached behaviour never registers.
    ToggledBehaviour* detached = static_cast<ToggledBehaviour*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(ToggledBehaviour, kMemBaseObject)("detached", 0)));
    Track(detached);
    detached->SetEnabled(false);
    detached->SetEnabled(true);
    EXPECT_FALSE(detached->IsAddedToManager());
}

TEST_F(BehaviourTest, RemovingANodeInNoListDoesNothing)
{
    // This node points to no behaviour and is in no list, so the removal has to cope with both.
    BehaviourListNode loose(nullptr);
    GetBehaviourManager().RemoveBehaviour(loose);
    EXPECT_FALSE(loose.IsInList());

    ToggledBehaviour& behaviour = NewBehaviour("b", 0);
    GetBehaviourManager().RemoveBehaviour(behaviour.updateNode);
    // The first call takes the node out, so this one meets a node that was in a list before. The
    // pass stays empty although the fixed and late nodes are still registered.
    GetBehaviourManager().RemoveBehaviour(behaviour.updateNode);
    EXPECT_TRUE(UpdatePass().empty());
}

// Keys that first appear during a pass, below and above the key being
// walked: the walk goes on after its key, no key is walked twice, and the new
// keys' behaviours wait for the next pass.
TEST_F(BehaviourTest, KeysAddedDuringAPassNeitherRepeatNorSkipTheWalk)
{
    BehaviourManager manager;
    ToggledBehaviour& a = NewBehaviour("a", 0);
    ToggledBehaviour& b = NewBehaviour("b", 0);
    ToggledBehaviour& c = NewBehaviour("c", 0);
    ToggledBehaviour& low = NewBehaviour("low", 0);
    ToggledBehaviour& high = NewBehaviour("high", 0);
    // Takes the nodes out of the global managers, so that the update nodes are in the local one
    // alone, under the keys given below and not their own key 0.
    for (ToggledBehaviour* behaviour : {&a, &b, &c, &low, &high})
        behaviour->SetEnabled(false);
    manager.AddBehaviour(a.updateNode, 5);
    manager.AddBehaviour(b.updateNode, 5);
    manager.AddBehaviour(c.updateNode, 9);
    a.onUpdate = [&]() {
        // Key 1 lies behind the walk, which stands at 5, and key 7 lies ahead of it, before 9;
        // neither may run in this pass. The next pass goes through 1, 5, 5, 7, 9.
        manager.AddBehaviour(low.updateNode, 1);
        manager.AddBehaviour(high.updateNode, 7);
    };
    Journal().clear();
    manager.Update();
    EXPECT_EQ((std::vector<std::string>{"update a", "update b", "update c"}), Journal());
    a.onUpdate = nullptr;
    Journal().clear();
    manager.Update();
    EXPECT_EQ((std::vector<std::string>{"update low", "update a", "update b", "update high", "update c"}), Journal());
}

TEST_F(BehaviourTest, AManagerOfItsOwnTicksItsBehaviours)
{
    BehaviourManager manager;
    ToggledBehaviour& behaviour = NewBehaviour("own", 0);
    behaviour.SetEnabled(false);
    manager.AddBehaviour(behaviour.updateNode, 3);
    // Integrating by hand before Update must not lead to a second call. The case above leaves this
    // step out and gets its calls as well.
    manager.IntegrateLists();
    Journal().clear();
    manager.Update();
    EXPECT_EQ(std::vector<std::string>{"update own"}, Journal());
}
}

TEST_F(BehaviourTest, ReportingScriptingObjectsVisitsNothing)
{
    ToggledBehaviour& behaviour = NewBehaviour("report", 0);
    GameObject* owner = behaviour.GetGameObjectPtr();
    ReportScriptingObjectsTransfer transfer;
    transfer.SetFlags((TransferInstructionFlags)0x4000);
    // Drops the "add" line of the set-up, so that a registration change caused by the transfer
    // would show.
    Journal().clear();
    behaviour.Transfer(transfer);
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_TRUE(behaviour.IsAddedToManager());
    EXPECT_EQ(owner, behaviour.GetGameObjectPtr());
    EXPECT_EQ((TransferInstructionFlags)0x4000, transfer.GetFlags());
    // A transfer that neither reads nor writes has no values to bring in, which fits the unchanged
    // enabled flag and owner checked above.
    EXPECT_FALSE(ReportScriptingObjectsTransfer::IsReading() || ReportScriptingObjectsTransfer::IsWriting());
}
