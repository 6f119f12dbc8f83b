/*
 * Builds small playable graphs from recording nodes and checks how connections, weights, edit
 * counts and topology hashes behave, which nodes the traversals reach, and how a controller or a
 * director player drives a graph. The fixture owns the nodes made with Make and the journal they
 * report to, so a test wires a tree, runs a traversal or a stage, and compares the journal's names
 * in order. Refused calls are checked through a LogCapture set up just before them, which keeps
 * earlier messages out of the count. Registration is shared through the director, so tests that
 * stop or destroy a heap-made controller flush the director before they end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "Runtime/Director/Tests/DirectorTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
const char* const kOutputTakenMessage =
    "Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first";
// Compared with the logged text letter for letter, so the spelling here has to follow the message
// exactly.
const char* const kMissingPortMessage = "attempting to explicitely set an output connection to a non-existing port";

class PlayableTest : public DirectorFixture
{
protected:
    // The returned reference stays valid while more nodes are made: the vector holds pointers, so
    // its growth moves those and not the nodes. The node lives until the fixture is destroyed.
    RecordingPlayable& Make(const char* name, bool multithreadable = true)
    {
        m_Playables.emplace_back(new RecordingPlayable(name, &m_Journal, multithreadable));
        return *m_Playables.back();
    }
    /// Connects input to target's next port with the given weight.
    void Feed(Playable& target, Playable& input, float weight)
    {
        // Port -1 appends, so the new input is the last one and GetInputCount() - 1 finds it for
        // the weight. The input's output 0 must be free, or Connect fails. A failed assertion here
        // leaves Feed but not the test that called it.
        ASSERT_TRUE(Playable::Connect(&input, &target, 0, -1));
        target.SetInputWeight(target.GetInputCount() - 1, weight);
    }
    uint64_t PrepareHash(Playable& root)
    {
        // Runs a real prepare pass, so the nodes it prepares are added to the journal as well. The
        // traverser is new for each call, which keeps one hash from running into the next.
        RecursivePlayableTraverser traverser(&Playable::PrepareFrameVisitor, true);
        FrameData frameData;
        traverser.Traverse(frameData, &root, nullptr, nullptr, 0, nullptr, 1.0f);
        return traverser.m_TopologyHash;
    }

    // Declared before the nodes and so destroyed after them; each node made by Make holds a
    // pointer to this journal.
    DirectorTestJournal m_Journal;
    std::vector<std::unique_ptr<RecordingPlayable> > m_Playables;
};

TEST_F(PlayableTest, ANativePlayableHasOneEmptyOutputNoInputsAndPlays)
{
    // The cast gives the null pointer a type, so that the constructor taking a MonoObject is
    // chosen.
    Playable playable(static_cast<MonoObject*>(nullptr));
    EXPECT_EQ(0, playable.GetInputCount());
    ASSERT_EQ(1, playable.GetOutputCount());
    EXPECT_EQ(0.0f, playable.GetConnections().m_Outputs[0].m_Weight);
    EXPECT_EQ(nullptr, playable.GetOutputPlayable(0));
    EXPECT_EQ(0.0, playable.GetTime());
    EXPECT_EQ(kPlayStatePlaying, playable.GetPlayState());
    EXPECT_EQ(-1, playable.GetScriptMethodIndex());
    EXPECT_TRUE(playable.IsMultithreadable());
    EXPECT_EQ(nullptr, Playable::GetScriptInstance(&playable));
    // The sentinel marks an output that feeds a player and has no playable behind it. Asking for
    // its script instance must answer null, as it does for a null playable.
    EXPECT_EQ(nullptr, Playable::GetScriptInstance(kPlayerOutputSentinel));
    EXPECT_EQ(nullptr, Playable::GetScriptInstance(nullptr));
}

TEST_F(PlayableTest, AppendingInputsMovesThroughTheBucketsAndKeepsEveryConnection)
{
    // Free lists of the last bucket may hold lists that doubled before; start from new ones.
    DirectorManager::m_ConnectionPool.ClearUnsafe();
    RecordingPlayable& target = Make("target");
    RecordingPlayable& consumer = Make("consumer");
    // Gives the target an output before it grows, so the checks below also show that a switch of
    // bucket carries the outputs along with the inputs.
    ASSERT_TRUE(Playable::Connect(&target, &consumer, 0, -1));
    std::vector<RecordingPlayable*> inputs;
    struct Step
    {
        // Total number of inputs after the step, not the number added by it. The list must then
        // sit in the given bucket with the given capacity: 3 inputs fit bucket 0 with room for 4,
        // while 4 inputs already need bucket 1 with room for 8.
        int appended;
        int bucket;
        size_t capacity;
    };
    // The 4th, 8th, 16th and 32nd appends switch bucket before they append;
    // the 64th doubles the last bucket's list in place.
    const Step steps[] = {{3, 0, 4}, {4, 1, 8}, {7, 1, 8}, {8, 2, 16}, {16, 3, 32}, {32, 4, 64}, {63, 4, 64}, {64, 4, 128}};
    for (const Step& step : steps)
    {
        // Taken before the step's appends. The last step starts at 63 inputs and adds one, so an
        // equal address afterwards shows that the 64th append kept the same list object while its
        // capacity went from 64 to 128.
        const ConnectionList* before = &target.GetConnections();
        while ((int)inputs.size() < step.appended)
        {
            inputs.push_back(&Make("input"));
            ASSERT_TRUE(target.SetInputConnection(inputs.back(), -1));
            // Each port gets a weight of its own, 0.5 for port 0, 1.0 for port 1, 2.0 for port 3,
            // so a connection lost or moved while the list grows shows up as a wrong weight.
            target.SetInputWeight((int)inputs.size() - 1, 0.5f * (float)inputs.size());
        }
        const ConnectionList& list = target.GetConnections();
        EXPECT_EQ(step.bucket, list.m_Bucket) << step.appended;
        EXPECT_EQ(step.capacity, list.m_Inputs.capacity()) << step.appended;
        if (step.appended == 64)
        {
            EXPECT_EQ(before, &list);
        }
        ASSERT_EQ(step.appended, target.GetInputCount());
        for (int i = 0; i < step.appended; ++i)
        {
            EXPECT_EQ(inputs[(size_t)i], target.GetInputPlayable(i));
            EXPECT_EQ(0.5f * (float)(i + 1), target.GetInputWeight(i));
        }
        ASSERT_EQ(1, target.GetOutputCount());
        EXPECT_EQ(&consumer, target.GetOutputPlayable(0));
    }
}

TEST_F(PlayableTest, InputPortsOutsideTheInputsAreRefusedSilentlyAndAReplacementKeepsTheWeight)
{
    RecordingPlayable& target = Make("target");
    RecordingPlayable& first = Make("first");
    RecordingPlayable& second = Make("second");
    RecordingPlayable& third = Make("third");
    ASSERT_TRUE(target.SetInputConnection(&first, -1));
    ASSERT_TRUE(target.SetInputConnection(&second, -1));
    // A connection made without a weight starts at 1.
    EXPECT_EQ(1.0f, target.GetInputWeight(0));
    // Differs from the starting weight, so the check after the replacement can tell a kept weight
    // from one set back to 1.
    target.SetInputWeight(0, 0.25f);
    LogCapture log;
    // With two inputs the valid ports are 0 and 1, and -1 appends. So 2 is the first port past the
    // end and -2 the first below the append value; both are refused with no message, unlike
    // missing output ports.
    EXPECT_FALSE(target.SetInputConnection(&third, 2));
    EXPECT_FALSE(target.SetInputConnection(&third, -2));
    EXPECT_TRUE(target.SetInputConnection(&third, 0));
    EXPECT_EQ(&third, target.GetInputPlayable(0));
    EXPECT_EQ(0.25f, target.GetInputWeight(0));
    EXPECT_EQ(2, target.GetInputCount());
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(PlayableTest, MissingOutputPortsLogTheirErrorAndAreRefused)
{
    RecordingPlayable& source = Make("source");
    RecordingPlayable& target = Make("target");
    // A new playable has output 0 alone, which makes 1 the first missing port; -2 lies just below
    // the special value -1. The capture is made anew in each round, so each port must log exactly
    // one error.
    for (int port : {1, -2})
    {
        LogCapture log;
        EXPECT_FALSE(source.SetOutputConnection(&target, port)) << port;
        ASSERT_EQ(1u, log.Messages().size()) << port;
        EXPECT_EQ(kMissingPortMessage, DirectorLoggedText(log.Messages()[0].first));
        EXPECT_EQ(kLogModeError, log.Messages()[0].second);
    }
    EXPECT_EQ(nullptr, source.GetOutputPlayable(0));
    // Port -1 is accepted where -2 was not, and the target lands on output 0, which the refused
    // calls left empty.
    EXPECT_TRUE(source.SetOutputConnection(&target, -1));
    EXPECT_EQ(&target, source.GetOutputPlayable(0));
}

TEST_F(PlayableTest, ConnectingATakenOutputLogsAndLeavesTheTargetsNewInput)
{
    RecordingPlayable& source = Make("source");
    RecordingPlayable& first = Make("first");
    RecordingPlayable& second = Make("second");
    ASSERT_TRUE(Playable::Connect(&source, &first, 0, -1));
    LogCapture log;
    // A false result does not mean that nothing changed. The input side has been appended to
    // second by the time the taken output is found, so second lists source as an input while
    // source still leads to first.
    EXPECT_FALSE(Playable::Connect(&source, &second, 0, -1));
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ(kOutputTakenMessage, DirectorLoggedText(log.Messages()[0].first));
    EXPECT_EQ(kLogModeError, log.Messages()[0].second);
    ASSERT_EQ(1, second.GetInputCount());
    EXPECT_EQ(&source, second.GetInputPlayable(0));
    EXPECT_EQ(&first, source.GetOutputPlayable(0));
}

TEST_F(PlayableTest, DisconnectEmptiesThePortKeepsItsWeightAndReportsMissingPorts)
{
    RecordingPlayable& target = Make("target");
    RecordingPlayable& first = Make("first");
    RecordingPlayable& second = Make("second");
    Feed(target, first, 1.0f);
    Feed(target, second, 0.75f);
    // Clears both ends of the link: the target's port and the output of second. The port itself
    // stays, so the input count is still 2 and other inputs keep their port numbers.
    target.Disconnect(1);
    EXPECT_EQ(nullptr, second.GetOutputPlayable(0));
    EXPECT_EQ(2, target.GetInputCount());
    EXPECT_EQ(nullptr, target.GetInputPlayable(1));
    EXPECT_EQ(0.75f, target.GetInputWeight(1));
    EXPECT_EQ(&target, first.GetOutputPlayable(0));

    LogCapture log;
    // The target has two ports, so 5 lies past the end. For Disconnect, -1 is no special value but
    // an invalid port like any other, and each call logs the number it was given.
    target.Disconnect(5);
    target.Disconnect(-1);
    ASSERT_EQ(2u, log.Messages().size());
    EXPECT_EQ("Attempt to disconnect invalid input (5)", DirectorLoggedText(log.Messages()[0].first));
    EXPECT_EQ("Attempt to disconnect invalid input (-1)", DirectorLoggedText(log.Messages()[1].first));
    EXPECT_TRUE(log.AllModesAre(kLogModeError));
    EXPECT_EQ(2, target.GetInputCount());
}

TEST_F(PlayableTest, ClearInputsKeepsTheOutputThatFeedsAPlayer)
{
    RecordingPlayable& target = Make("target");
    // Five inputs are enough to leave bucket 0, because the 4th append moves the list to bucket 1.
    // Without that move the return to bucket 0 below would prove nothing.
    for (int i = 0; i < 5; ++i)
        Feed(target, Make("input"), 1.0f);
    ASSERT_TRUE(Playable::Connect(&target, kPlayerOutputSentinel, -1, -1));
    ASSERT_EQ(1, target.GetConnections().m_Bucket);
    target.ClearInputs();
    EXPECT_EQ(0, target.GetInputCount());
    // The list goes back to the smallest bucket, and the output that feeds the player has to
    // survive that change.
    EXPECT_EQ(0, target.GetConnections().m_Bucket);
    ASSERT_EQ(1, target.GetOutputCount());
    EXPECT_EQ(kPlayerOutputSentinel, target.GetOutputPlayable(0));
    // Starts at 1 because entry 0 is the target itself. The former inputs must have an empty
    // output again, or they could not be connected elsewhere.
    for (size_t i = 1; i < m_Playables.size(); ++i)
        EXPECT_EQ(nullptr, m_Playables[i]->GetOutputPlayable(0));
}

TEST_F(PlayableTest, NegativeWeightsAndPortsOutsideTheInputsChangeNothing)
{
    RecordingPlayable& target = Make("target");
    Feed(target, Make("a"), 0.5f);
    Feed(target, Make("b"), 1.0f);
    // Refused because it is negative, and the next call because port 2 does not exist; neither
    // logs or fails visibly, so the weights are read back.
    target.SetInputWeight(0, -0.5f);
    target.SetInputWeight(2, 0.3f);
    EXPECT_EQ(0.5f, target.GetInputWeight(0));
    // A port outside the inputs reads as -1. No stored weight can be mistaken for it, since
    // negative weights are refused.
    EXPECT_EQ(-1.0f, target.GetInputWeight(2));
    EXPECT_EQ(-1.0f, target.GetInputWeight(-1));
    // Zero is the lowest weight accepted.
    target.SetInputWeight(1, 0.0f);
    EXPECT_EQ(0.0f, target.GetInputWeight(1));
}

// Graphs that keep what they read of their inputs between frames rely on the
// input edit count: every change of a weight or of a filled port moves it.
TEST_F(PlayableTest, TheInputEditCountMovesForEveryChangedWeightAndEmptiedPortOnly)
{
    RecordingPlayable& target = Make("target");
    Feed(target, Make("a"), 0.5f);
    Feed(target, Make("b"), 1.0f);
    struct Step
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing and
        // get the playable as their argument.
        void (*edit)(Playable&);
        bool moves;
    };
    // The order of the rows matters, since each edit starts from what the one before it left. Port
    // 1, for example, has to hold 0 before negative zero is written to it. The two compare equal
    // as floats, yet the count must move, so a plain comparison of values would fail this row.
    const Step steps[] = {
        {"the same weight again", [](Playable& p) { p.SetInputWeight(0, 0.5f); }, false},
        {"a negative weight", [](Playable& p) { p.SetInputWeight(0, -1.0f); }, false},
        {"a port outside the inputs", [](Playable& p) { p.SetInputWeight(2, 0.25f); }, false},
        {"another weight", [](Playable& p) { p.SetInputWeight(0, 0.25f); }, true},
        {"a weight to 0", [](Playable& p) { p.SetInputWeight(1, 0.0f); }, true},
        {"negative zero after zero", [](Playable& p) { p.SetInputWeight(1, -0.0f); }, true},
        {"the weight back to 1", [](Playable& p) { p.SetInputWeight(1, 1.0f); }, true},
        {"an input emptied", [](Playable& p) { p.Disconnect(1); }, true},
        {"an empty port emptied again", [](Playable& p) { p.Disconnect(1); }, true},
        {"the inputs cleared", [](Playable& p) { p.ClearInputs(); }, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // The shared count and the playable's own count are read side by side, as both must move
        // or stay together. The checks ask whether a count changed, not by how much, so an edit
        // may raise it by more than one.
        const uint32_t before = Playable::GetInputEditCount();
        const uint32_t own = target.GetOwnInputEditCount();
        step.edit(target);
        EXPECT_EQ(step.moves, Playable::GetInputEditCount() != before);
        EXPECT_EQ(step.moves, target.GetOwnInputEditCount() != own);
    }
    EXPECT_EQ(0, target.GetInputCount());
    // A refused port (which logs its error) edits nothing.
    LogCapture log;
    const uint32_t before = Playable::GetInputEditCount();
    const uint32_t own = target.GetOwnInputEditCount();
    // The last step cleared the inputs, so port 0 no longer exists and the call is refused; an
    // empty port that still exists would have counted as an edit.
    target.Disconnect(0);
    EXPECT_EQ(before, Playable::GetInputEditCount());
    EXPECT_EQ(own, target.GetOwnInputEditCount());
    EXPECT_EQ(1u, log.Messages().size());
}

// A playable's own count moves for its own inputs' edits only: a reader of one
// graph is not told about the edits of another.
TEST_F(PlayableTest, TheOwnInputEditCountMovesForThePlayablesOwnEditsOnly)
{
    RecordingPlayable& target = Make("target");
    RecordingPlayable& other = Make("other");
    RecordingPlayable& input = Make("input");
    // Makes a chain of c into input into target, with other and its input b as a separate graph.
    // The counts are read after the wiring, because connecting and weighting may move them.
    Feed(target, input, 0.5f);
    Feed(other, Make("b"), 0.5f);
    Feed(input, Make("c"), 0.5f);
    const uint32_t targetEdits = target.GetOwnInputEditCount();
    const uint32_t inputEdits = input.GetOwnInputEditCount();
    // Runs a weight change, an emptied port and a clear on the separate graph; none of them may
    // show in the counts of target or input.
    other.SetInputWeight(0, 0.25f);
    other.Disconnect(0);
    other.ClearInputs();
    EXPECT_EQ(targetEdits, target.GetOwnInputEditCount());
    EXPECT_EQ(inputEdits, input.GetOwnInputEditCount());
    // An edit of the target's input's own inputs is the input's, not the target's.
    input.SetInputWeight(0, 1.0f);
    EXPECT_EQ(targetEdits, target.GetOwnInputEditCount());
    EXPECT_NE(inputEdits, input.GetOwnInputEditCount());
    // The target's own count has held still up to here, so this edit shows that it still reacts to
    // a change of its own weight.
    target.SetInputWeight(0, 1.0f);
    EXPECT_NE(targetEdits, target.GetOwnInputEditCount());
}

TEST_F(PlayableTest, TheTopologyHashFollowsWhichPlayableSitsAtWhichPort)
{
    RecordingPlayable& root = Make("root");
    RecordingPlayable& a = Make("a");
    RecordingPlayable& b = Make("b");
    Feed(root, a, 1.0f);
    Feed(root, b, 1.0f);
    const uint64_t original = PrepareHash(root);
    // A second pass over an unchanged graph must give the same value, or each frame would look
    // like a change of topology.
    EXPECT_EQ(original, PrepareHash(root));

    ASSERT_TRUE(root.SetInputConnection(nullptr, -1));
    EXPECT_EQ(original, PrepareHash(root)) << "an empty port appended after the last input";

    // Writes the input side directly, which works although the output of b is already taken;
    // Connect would refuse it. For a moment b sits at both ports, until the next call puts a at
    // port 1.
    ASSERT_TRUE(root.SetInputConnection(&b, 0));
    ASSERT_TRUE(root.SetInputConnection(&a, 1));
    EXPECT_NE(original, PrepareHash(root)) << "two inputs swapped";

    // Two builds of the same graph from the same nodes hash alike.
    root.ClearInputs();
    // The clear has emptied the outputs of a and b too, so Feed can connect them again. It also
    // dropped the empty third port and the swapped order, so the graph is built again from
    // nothing.
    Feed(root, a, 1.0f);
    Feed(root, b, 1.0f);
    EXPECT_EQ(original, PrepareHash(root));
}

// A playable destroyed and a new one made in its memory, connected at the same
// port: the graph holds another node, and its hash must say so (the Animator
// binds its graph again only when the hash moves).
TEST_F(PlayableTest, TheTopologyHashTellsANewPlayableFromADestroyedOneAtItsAddress)
{
    RecordingPlayable& root = Make("root");
    // A fixed buffer makes sure that the second node gets the first one's address, which the heap
    // would not promise. The nodes in it do not belong to the fixture, so the test has to run
    // their destructors itself.
    alignas(RecordingPlayable) unsigned char memory[sizeof(RecordingPlayable)];
    RecordingPlayable* first = new (memory) RecordingPlayable("first", &m_Journal);
    Feed(root, *first, 1.0f);
    const uint64_t withFirst = PrepareHash(root);
    // Unlinks the node while it is still alive; root would otherwise keep a pointer to a destroyed
    // playable.
    root.Disconnect(0);
    first->~RecordingPlayable();

    RecordingPlayable* second = new (memory) RecordingPlayable("second", &m_Journal);
    ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
    ASSERT_TRUE(root.SetInputConnection(second, 0));
    // Same port, same address and same weight as before, so what is left to move the hash is which
    // playable it is.
    root.SetInputWeight(0, 1.0f);
    EXPECT_NE(withFirst, PrepareHash(root));
    const uint64_t withSecond = PrepareHash(root);
    EXPECT_EQ(withSecond, PrepareHash(root)) << "the same graph hashes alike from one frame to the next";
    // The buffer ends with this test while root lives on in the fixture, so the link must go
    // before the node does.
    root.Disconnect(0);
    second->~RecordingPlayable();
}

TEST_F(PlayableTest, ThePrepareTraversalWalksPlayingZeroWeightInputsWithoutPreparingThem)
{
    RecordingPlayable& root = Make("root");
    RecordingPlayable& playing = Make("playing");
    RecordingPlayable& belowPlaying = Make("belowPlaying");
    RecordingPlayable& paused = Make("paused");
    RecordingPlayable& belowPaused = Make("belowPaused");
    RecordingPlayable& weighted = Make("weighted");
    Feed(root, playing, 0.0f);
    Feed(playing, belowPlaying, 1.0f);
    Feed(root, paused, 0.0f);
    // Pausing passes down to the inputs, so it is done before belowPaused is connected. That node
    // therefore stays in its playing state, and it is the paused parent that keeps it out of the
    // walk.
    paused.SetPlayState(kPlayStatePaused);
    Feed(paused, belowPaused, 1.0f);
    Feed(root, weighted, 0.5f);

    const uint64_t hash = PrepareHash(root);
    // The weight above counts too: belowPlaying has weight 1 but hangs under an input of weight 0,
    // so it is walked and not prepared.
    EXPECT_EQ((std::vector<std::string>{"root", "weighted"}), m_Journal.prepared);

    // What lies below the playing input is hashed; nothing below the paused one is.
    RecordingPlayable& other = Make("other");
    ASSERT_TRUE(playing.SetInputConnection(&other, 0));
    EXPECT_NE(hash, PrepareHash(root));
    // Puts the playing branch back first, so that the hash can match the original again and the
    // change under the paused input is tested alone.
    ASSERT_TRUE(playing.SetInputConnection(&belowPlaying, 0));
    ASSERT_TRUE(paused.SetInputConnection(&other, 0));
    EXPECT_EQ(hash, PrepareHash(root));
    // The paused input itself is hashed as its parent's input.
    ASSERT_TRUE(root.SetInputConnection(&other, 1));
    EXPECT_NE(hash, PrepareHash(root));
}

TEST_F(PlayableTest, TheProcessTraversalVisitsParentsFirstThroughPositiveWeightsOnly)
{
    RecordingPlayable& root = Make("root");
    RecordingPlayable& x = Make("x");
    RecordingPlayable& x1 = Make("x1");
    RecordingPlayable& silent = Make("silent");
    RecordingPlayable& silent1 = Make("silent1");
    RecordingPlayable& y = Make("y");
    // The tree is root with x, silent and y at ports 0 to 2, x1 below x and silent1 below silent.
    // The zero weight of silent cuts off silent1 as well, whatever its own weight, and depth comes
    // before breadth: x1 is visited before y.
    Feed(root, x, 1.0f);
    Feed(x, x1, 0.5f);
    Feed(root, silent, 0.0f);
    Feed(silent, silent1, 1.0f);
    Feed(root, y, 0.25f);
    RecursivePlayableTraverser traverser(&Playable::ProcessVisitor, false);
    FrameData frameData;
    traverser.Traverse(frameData, &root, nullptr, nullptr, 0, nullptr, 1.0f);
    EXPECT_EQ((std::vector<std::string>{"root", "x", "x1", "y"}), m_Journal.processed);
    EXPECT_TRUE(traverser.m_AllMultithreadable);

    // Hangs below y, which is reached through a weight of 0.25. One visited node that is not
    // multithreadable is enough to turn the traverser's flag to false.
    RecordingPlayable& scripted = Make("scripted", false);
    Feed(y, scripted, 1.0f);
    traverser.Traverse(frameData, &root, nullptr, nullptr, 0, nullptr, 1.0f);
    EXPECT_FALSE(traverser.m_AllMultithreadable);
}

TEST_F(PlayableTest, ANativePlayablesTimeReachesEveryInput)
{
    RecordingPlayable& root = Make("root");
    RecordingPlayable& a = Make("a");
    RecordingPlayable& b = Make("b");
    // A weight of 0 keeps a node out of processing but not out of time changes.
    Feed(root, a, 0.0f);
    // Leaves a gap at port 1, between a and b, which the time and the play state have to step
    // over.
    ASSERT_TRUE(root.SetInputConnection(nullptr, -1));
    Feed(root, b, 1.0f);
    root.SetTime(2.0);
    EXPECT_EQ((std::vector<std::string>{"root", "a", "b"}), m_Journal.timesSet);
    // The play state goes down to the inputs in the same way as the time, again regardless of the
    // zero weight of a.
    root.SetPlayState(kPlayStatePaused);
    EXPECT_EQ(kPlayStatePaused, a.GetPlayState());
    EXPECT_EQ(kPlayStatePaused, b.GetPlayState());
}

TEST_F(PlayableTest, BindTakesTheLastOutputRunsThePrepareOnceAndRefusesNulls)
{
    RecordingDirectorPlayer player;
    RecordingPlayable& root = Make("root");
    Feed(root, Make("input"), 1.0f);
    PlayableController controller;
    // Output -1 stands for the last output, which for a new playable is output 0; the binding
    // stores the resolved number, not -1.
    controller.Bind(&root, &player, -1, nullptr);
    ASSERT_EQ(1, controller.GetBindingCount());
    dynamic_array<DirectorPlayer*> players;
    dynamic_array<Playable*> playables;
    dynamic_array<int32_t> outputs;
    // Fills three parallel arrays, where one index describes one binding.
    controller.GetBindingInfo(players, playables, outputs);
    EXPECT_EQ(&player, players[0]);
    EXPECT_EQ(&root, playables[0]);
    EXPECT_EQ(0, outputs[0]);
    EXPECT_EQ(kPlayerOutputSentinel, root.GetOutputPlayable(0));
    EXPECT_EQ((std::vector<std::string>{"root", "input"}), m_Journal.prepared);
    EXPECT_EQ(1, controller.GetFrameData().m_GraphMultithreadable);
    // Kept after the check of the journal, because PrepareHash prepares root and input once more
    // and would add their names again.
    EXPECT_EQ(PrepareHash(root), controller.GetTopologyHashes()[0]);

    PlayableController refused;
    LogCapture log;
    // Each null argument has its own error, and neither call may leave a binding behind, even with
    // the other argument valid.
    refused.Bind(nullptr, &player, -1, nullptr);
    refused.Bind(&root, nullptr, -1, nullptr);
    ASSERT_EQ(2u, log.Messages().size());
    EXPECT_EQ("The playable you are trying to bind is null.", DirectorLoggedText(log.Messages()[0].first));
    EXPECT_EQ("The player you are trying to bind is null.", DirectorLoggedText(log.Messages()[1].first));
    EXPECT_TRUE(log.AllModesAre(kLogModeError));
    EXPECT_EQ(0, refused.GetBindingCount());
}

TEST_F(PlayableTest, TickAdvancesTheClockAndCopiesTheTimeScale)
{
    SetClocks(0.25f, 0.5, 0.02f, 0.5f);
    PlayableController controller;
    // Set by hand so that the zero read after the ticks shows that Tick clears the flags.
    controller.GetFrameData().m_Flags = FrameData::kTopologyChanged;
    controller.Tick(0.25f);
    controller.Tick(0.25f);
    const FrameData& frame = controller.GetFrameData();
    // Two ticks of 0.25 take the clock from 0 to 0.25 and then to 0.5, so the previous time is the
    // value after the first tick and the counter stands at 2.
    EXPECT_DOUBLE_EQ(0.5, frame.m_CurrentTime);
    EXPECT_DOUBLE_EQ(0.25, frame.m_PreviousTime);
    EXPECT_EQ(2, frame.m_FrameCounter);
    EXPECT_EQ(0u, frame.m_Flags);
    EXPECT_EQ(0.5f, frame.m_TimeScale);
    EXPECT_DOUBLE_EQ(0.5, controller.GetTime());
}

TEST_F(PlayableTest, PlayingRegistersExceptInManualModeAndStopWaitsForTheNextStage)
{
    RecordingDirectorPlayer player;
    RecordingPlayable& root = Make("root");
    EXPECT_EQ(0.0, player.GetTime());

    PlayableController* manual = new (kMemDirector, 16, __FILE__, __LINE__) PlayableController();
    // Has to come before Play, which looks at the mode to decide whether to register. The
    // controller then counts as playing although the director does not list it.
    manual->SetTimeUpdateMode(kDirectorUpdateManual);
    manual->Bind(&root, &player, -1, nullptr);
    manual->Play();
    EXPECT_TRUE(manual->IsPlaying());
    EXPECT_TRUE(Director().GetPlayableControllers().empty());
    manual->Destroy();
    FlushDirector();

    root.ClearInputs();
    PlayableController* controller = new (kMemDirector, 16, __FILE__, __LINE__) PlayableController();
    RecordingPlayable& second = Make("second");
    controller->Bind(&second, &player, -1, nullptr);
    controller->Play();
    ASSERT_EQ(1u, Director().GetPlayableControllers().size());
    // The controller is already registered for its stage, and the request leaves that stage
    // unchanged.
    controller->SetPrepareStage(kStageLateUpdate);
    EXPECT_EQ(kStageUpdate, controller->GetPrepareStage());
    controller->SetTimeUpdateMode(kDirectorUpdateManual);
    EXPECT_TRUE(Director().GetPlayableControllers().empty()) << "the manual mode removes at once";

    controller->SetTimeUpdateMode(kDirectorUpdateDeltaTime);
    // Stop, Play and Stop again without a flush between them must leave a single entry: the second
    // Play adds no duplicate and the last Stop removes nothing yet.
    controller->Stop();
    controller->Play();
    controller->Stop();
    EXPECT_EQ(1u, Director().GetPlayableControllers().size()) << "a stop waits for the next stage";
    // Carries out the waiting removal, after which the director's list is empty.
    FlushDirector();
    EXPECT_TRUE(Director().GetPlayableControllers().empty());
    controller->Destroy();
    FlushDirector();
}

TEST_F(PlayableTest, ADirectorPlayerPlaysItsGraphInTheUpdateStage)
{
    /// A player with the base class's stages.
    class PlainDirectorPlayer : public DirectorPlayer
    {
    public:
        PlainDirectorPlayer() : DirectorPlayer(kMemBaseObject, kCreateObjectDefault) {}
    };
    PlainDirectorPlayer player;
    RecordingPlayable& root = Make("root");
    Feed(root, Make("input"), 1.0f);
    EXPECT_EQ(kDirectorUpdateDeltaTime, player.GetTimeUpdateMode());
    player.Play(&root, nullptr);
    PlayableController* controller = player.GetPlayableController();
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(kStageUpdate, controller->GetPrepareStage());
    EXPECT_EQ(kDirectorUpdateDeltaTime, controller->GetTimeUpdateMode());
    player.SetTime(1.5);
    EXPECT_EQ(1.5, player.GetTime());
    // Play has already bound the graph, and binding prepares it once. Clearing the journal leaves
    // just the visits made by the stage below.
    m_Journal.Clear();
    Director().ExecuteStage(kStageUpdate);
    // Joins the first two prepared and the first two processed names into one list. A missing
    // visit becomes an empty string, so the comparison fails with a readable message instead of
    // reading past the end of the journal.
    EXPECT_EQ((std::vector<std::string>{"root", "input", "root", "input"}),
              (std::vector<std::string>{m_Journal.prepared.size() > 0 ? m_Journal.prepared[0] : "",
                                        m_Journal.prepared.size() > 1 ? m_Journal.prepared[1] : "",
                                        m_Journal.processed.size() > 0 ? m_Journal.processed[0] : "",
                                        m_Journal.processed.size() > 1 ? m_Journal.processed[1] : ""}));
    // Takes the controller away from the player and from the director at once, without a flush.
    player.MainThreadCleanup();
    EXPECT_EQ(nullptr, player.GetPlayableController());
    // Without a controller the player reports 0, so the 1.5 set earlier went with the controller.
    EXPECT_EQ(0.0, player.GetTime());
    EXPECT_TRUE(Director().GetPlayableControllers().empty());
}
}

namespace
{
TEST_F(PlayableTest, ADirectorPlayerStoresItsBehaviourFieldsAlignedUnderItsClassName)
{
    RecordingDirectorPlayer player;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &player, 0);
    // Records the names and types of the transferred fields in the tree, which is then read in
    // place of stored data.
    player.VirtualRedirectTransfer(proxy);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("DirectorPlayer", root.Type());
    std::vector<std::string> fields;
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        fields.push_back(child.Name());
    // The list is compared in order, because the order of the fields is part of the layout.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Enabled"}), fields);
    // The bit is looked for on the last child, m_Enabled, and not on the root node.
    EXPECT_NE(0u, root.Children().Last().GetNode().m_MetaFlag & 0x4000u) << "aligned after the last field";
}
}
