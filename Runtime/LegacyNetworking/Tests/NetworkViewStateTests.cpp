// A view's state messages on a server with scripted players: who gets an
// initial state and who a delta, scope, the synchronisation modes, and what a
// receiving view makes of the messages, for transforms, rigid bodies and
// scripts without a serialization method (the animation states are tested with
// the player, which has the animation component).

#include <gtest/gtest.h>

#include "Runtime/LegacyNetworking/Tests/Support/NetworkViewStateTestSupport.h"

// Runs a view's send and receive paths against a scripted peer that records what would go on the
// wire. On a send each player is first filtered by group and scope; one whose initial-state bit is
// clear then gets a full message of type 128, which sets the bit, and the others get type 127, in
// delta mode only if something changed. The view keeps one record of its last packed state for all
// players. Tests take the recorded messages after each send, so every count covers that send
// alone, and may hand them to a second view to check receiving.
TEST_F(NetworkViewStateTest, APlayerOutOfScopeGetsNothingAndItsInitialStateWhenItReturns)
{
    Join(kPlayerA);
    Join(kPlayerB);
    Join(kPlayerC);
    NetworkView& view = NewView(NetworkView::kReliableDeltaCompressed);
    Place(view, Vector3f(1.0f, 2.0f, 3.0f));
    // The view was made after the joins, so C already has a scope bit that can be switched off.
    ASSERT_TRUE(view.SetPlayerScope(PlayerIndex(kPlayerC), false));
    // Drops what the joins sent, leaving only state messages to look at.
    peer->sent.clear();

    view.SendToAllButOwner();
    std::vector<StateMessage> sent = TakeStateMessages();
    ASSERT_EQ(2u, sent.size());
    for (const SystemAddress& target : { kPlayerA, kPlayerB })
    {
        const StateMessage* m = To(sent, target);
        ASSERT_NE(nullptr, m) << target.ToString(true);
        EXPECT_EQ(128, m->type);
        EXPECT_EQ(RELIABLE_ORDERED, m->reliability);
        EXPECT_EQ(view.GetViewID(), m->viewID);
    }
    // Being skipped for scope does not count as being sent to: C's bit stays clear, and that is
    // what brings it a full state when it returns.
    EXPECT_FALSE(view.GetInitStateStatus((int)InitIndex(kPlayerC)));
    EXPECT_EQ(40u, view.GetLastPackState().size());

    Place(view, Vector3f(1.5f, 2.0f, 3.0f));
    view.SendToAllButOwner();
    sent = TakeStateMessages();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(127, sent[0].type);
    EXPECT_EQ(127, sent[1].type);
    EXPECT_EQ(nullptr, To(sent, kPlayerC));

    // C is in scope again with its initial-state bit still clear, so it gets a 128 although the
    // view has not moved since the last send.
    ASSERT_TRUE(view.SetPlayerScope(PlayerIndex(kPlayerC), true));
    view.SendToAllButOwner();
    sent = TakeStateMessages();
    ASSERT_EQ(1u, sent.size()) << "nothing moved: the others get no delta";
    EXPECT_EQ(kPlayerC, sent[0].target);
    EXPECT_EQ(128, sent[0].type);
    EXPECT_TRUE(view.GetInitStateStatus((int)InitIndex(kPlayerC)));
}

TEST_F(NetworkViewStateTest, SendingGrowsTheScopeForItsPlayerOnlyWhileTheViewIdPutsEveryoneInScope)
{
    // A view made while nobody was connected, outside the manager's lists
    // while the players join (new players are put in scope of every view):
    // an empty scope set.
    NetworkView& view = NewView(NetworkView::kReliableDeltaCompressed);
    view.m_AllNode.RemoveFromList();
    view.m_Node.RemoveFromList();
    ASSERT_EQ(0u, view.GetScopeSize());
    Join(kPlayerA);
    Join(kPlayerB);
    Join(kPlayerC);
    manager->SetDebugLevel(1);
    {
        LogCapture log;
        // The first call grows the set from 0 to 1 and logs the "New" text; the second finds the
        // index present and logs the other one. The two texts differ in the case of "scope", so
        // neither count picks up the other's line.
        view.SetScope(0, true);
        EXPECT_EQ(1, log.Count("New scope index 0 is now in scope for AllocatedID: 7"));
        view.SetScope(0, true);
        EXPECT_EQ(1, log.Count("Scope index 0 is now in scope for AllocatedID: 7"));
    }
    // Player A's bit is the one set by hand above, so the send below need not add it.
    ASSERT_EQ(0u, InitIndex(kPlayerA));
    // Player B is skipped by its sending group, so C's index grows the set past B's.
    manager->SetSendingGroupEnabled(PlayerIndex(kPlayerB), 0, false);
    peer->sent.clear();
    {
        LogCapture log;
        // A is inside the set of size 1. B is dropped by its group before its scope is looked at,
        // so it adds nothing. C's index 2 then grows the set to 3, which leaves B's bit 1 present
        // and clear.
        view.SendToAllButOwner();
        EXPECT_EQ(1, log.Count("New scope index 2 is now in scope for AllocatedID: 7"));
    }
    std::vector<StateMessage> sent = TakeStateMessages();
    EXPECT_EQ(2u, sent.size());
    EXPECT_NE(nullptr, To(sent, kPlayerA));
    EXPECT_NE(nullptr, To(sent, kPlayerC));
    EXPECT_FALSE(view.GetScope(InitIndex(kPlayerB))) << "the growth clears the bits it adds";
    EXPECT_TRUE(view.GetScope(InitIndex(kPlayerC)));

    manager->SetSendingGroupEnabled(PlayerIndex(kPlayerB), 0, true);
    // B passes the group test now, but its index lies inside the set with a clear bit, so the
    // growth that let C in no longer applies. A and C have their initial states and nothing moved.
    view.SendToAllButOwner();
    EXPECT_TRUE(TakeStateMessages().empty()) << "B is out of scope";

    // Assigning an id, even the same one, puts everyone back in scope. It leaves the initial-state
    // bits alone: only B, which never had a full state, gets one, and A and C are not sent theirs
    // again.
    view.SetViewID(view.GetViewID());
    view.SendToAllButOwner();
    sent = TakeStateMessages();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(kPlayerB, sent[0].target);
    EXPECT_EQ(128, sent[0].type);
}

TEST_F(NetworkViewStateTest, DeltaMessagesCarryOnlyWhatMovedBeyondItsThreshold)
{
    Join(kPlayerA);
    NetworkView& view = NewView(NetworkView::kReliableDeltaCompressed);
    Place(view, Vector3f(1.0f, 2.0f, 3.0f));
    view.SendToAllButOwner();
    ASSERT_EQ(1u, TakeStateMessages().size());

    Place(view, Vector3f(1.000005f, 2.0f, 3.0f));
    view.SendToAllButOwner();
    EXPECT_TRUE(TakeStateMessages().empty()) << "below the position threshold";

    Join(kPlayerB);
    view.SendToAllButOwner();
    std::vector<StateMessage> sent = TakeStateMessages();
    ASSERT_EQ(1u, sent.size()) << "the unchanged view still greets the new player";
    EXPECT_EQ(kPlayerB, sent[0].target);
    EXPECT_EQ(128, sent[0].type);

    // Going back to 1.0 moves x by 0.000005, below the threshold, so only y's step of 0.00002
    // counts.
    Place(view, Vector3f(1.0f, 2.00002f, 3.0f));
    view.SendToAllButOwner();
    sent = TakeStateMessages();
    ASSERT_EQ(2u, sent.size());
    // A had its initial state earlier than B, but both are measured against the view's single
    // record, so from here on they get the same body.
    for (StateMessage& m : sent)
    {
        EXPECT_EQ(127, m.type);
        EXPECT_EQ(RELIABLE_ORDERED, m.reliability);
        for (int value = 0; value < 10; ++value)
        {
            const bool carried = m.body.ReadBit();
            EXPECT_EQ(value == 1, carried) << "value " << value;
            if (carried)
            {
                float y = 0.0f;
                ASSERT_TRUE(m.body.Read(y));
                EXPECT_EQ(2.00002f, y);
            }
        }
    }
}

TEST_F(NetworkViewStateTest, FullModeSendsEveryTickUnreliablyAndModeZeroIsNeverSent)
{
    NetworkView& full = NewView(NetworkView::kUnreliableBruteForce, nullptr, 7);
    NetworkView& off = NewView(NetworkView::kNoStateSynch, nullptr, 8);
    // Put in the manager's lists explicitly, so that its silence comes from its mode and not from
    // being left out of the send pass.
    off.AddToManager();
    Place(full, Vector3f(4.0f, 5.0f, 6.0f));
    Place(off, Vector3f(4.0f, 5.0f, 6.0f));
    // The first player's frame runs the first send pass.
    BitStream request;
    request.Write((unsigned char)131);
    request.Write((int32_t)1);
    peer->Push(request, kPlayerA);
    manager->NetworkUpdate();
    std::vector<StateMessage> sent = TakeStateMessages();
    ASSERT_EQ(1u, sent.size()) << "the mode 0 view sends nothing";
    EXPECT_EQ(full.GetViewID(), sent[0].viewID);
    EXPECT_EQ(128, sent[0].type);
    EXPECT_EQ(RELIABLE_ORDERED, sent[0].reliability) << "initial states are always reliable";
    EXPECT_TRUE(full.GetLastPackState().empty()) << "full mode keeps no record";

    for (int tick = 0; tick < 3; ++tick)
    {
        // Nothing moves between the ticks, yet each sends a message: without a record there is
        // nothing to compare with, and a lost unreliable message is made up for by the next one.
        full.SendToAllButOwner();
        sent = TakeStateMessages();
        ASSERT_EQ(1u, sent.size()) << "tick " << tick;
        EXPECT_EQ(127, sent[0].type);
        EXPECT_EQ(UNRELIABLE_SEQUENCED, sent[0].reliability);
        Vector3f position;
        // Full mode writes no change bits, so the first three floats of the body are the position.
        ASSERT_TRUE(sent[0].body.Read(position.x) && sent[0].body.Read(position.y) && sent[0].body.Read(position.z));
        EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), position) << "full values, unchanged or not";
    }
}

TEST_F(NetworkViewStateTest, FailedSendsAreLoggedAndTheStateIsStillRecorded)
{
    Join(kPlayerA);
    NetworkView& view = NewView(NetworkView::kReliableDeltaCompressed);
    Place(view, Vector3f(1.0f, 0.0f, 0.0f));
    // From here the peer refuses every send, the initial state as well as the delta.
    peer->refuseSend = true;
    LogCapture log;
    view.SendToAllButOwner();
    EXPECT_EQ(1, log.Count("Failed to send initial update"));
    EXPECT_EQ(40u, view.GetLastPackState().size());
    Place(view, Vector3f(2.0f, 0.0f, 0.0f));
    // The refused initial state still marked the player as served: this send goes down the delta
    // path and logs the state update failure, not the initial one again.
    view.SendToAllButOwner();
    EXPECT_EQ(1, log.Count("Failed to send state update"));
    float x = 0.0f;
    // The record begins with the position's x, so its first four bytes tell which of the two
    // states was kept.
    std::memcpy(&x, view.GetLastPackState().data(), sizeof(float));
    EXPECT_EQ(2.0f, x) << "the record follows what was sent, delivered or not";
}

TEST_F(NetworkViewStateTest, RelayedPlayersGetTheMessageFramedForTheProxy)
{
    Join(kPlayerA);
    // Marking the entry is enough to redirect the send: the message goes to the proxy's address,
    // with the player's own address inside the frame.
    manager->GetPlayerEntry(kPlayerA)->relayed = true;
    NetworkView& view = NewView(NetworkView::kReliableDeltaCompressed);
    peer->sent.clear();
    view.SendToAllButOwner();
    ASSERT_EQ(1u, peer->sent.size());
    const FakeLegacyPeer::Sent& s = peer->sent[0];
    EXPECT_EQ(manager->GetProxyAddress(), s.target);
    ASSERT_GE(s.bytes.size(), 17u);
    EXPECT_EQ(134, s.bytes[0]);
    uint32_t inverted = 0;
    // The player's address follows the leading 134 with its bits inverted, the way RakNet writes
    // addresses, so inverting it again must give the original. The framed message starts at byte 7
    // and its type, 128, stands at byte 16, which is why at least 17 bytes are required.
    std::memcpy(&inverted, &s.bytes[1], 4);
    EXPECT_EQ(kPlayerA.binaryAddress, ~inverted);
    EXPECT_EQ(27, s.bytes[7]);
    EXPECT_EQ(128, s.bytes[16]);
}

TEST_F(NetworkViewStateTest, AReceiverNeedsAnInitialStateInDeltaModeAndFollowsTheDeltas)
{
    Join(kPlayerA);
    NetworkView& sender = NewView(NetworkView::kReliableDeltaCompressed, nullptr, 7);
    NetworkView& receiver = NewView(NetworkView::kReliableDeltaCompressed, nullptr, 9);
    Place(sender, Vector3f(1.0f, 2.0f, 3.0f));
    Place(receiver, Vector3f(0.0f, 0.0f, 0.0f));
    sender.SendToAllButOwner();
    // Both messages are collected before either is delivered, so the delta can be handed over
    // first. The sender has to move in between, or there would be no delta.
    const std::vector<StateMessage> initial = TakeStateMessages();
    Place(sender, Vector3f(5.0f, 2.0f, 3.0f));
    sender.SendToAllButOwner();
    const std::vector<StateMessage> delta = TakeStateMessages();
    ASSERT_EQ(1u, initial.size());
    ASSERT_EQ(1u, delta.size());

    {
        LogCapture log;
        // The delta holds changes against a record this receiver does not have, so it is dropped
        // whole: position and initial-state flag stay as they were.
        Deliver(delta[0], receiver);
        EXPECT_EQ(1, log.Count("Received state update for view ID AllocatedID: 9 but no initial state has ever been sent. Ignoring message."));
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), TransformOf(receiver).GetLocalPosition());
        EXPECT_FALSE(receiver.HasReceivedInitialState());
    }
    Deliver(initial[0], receiver);
    EXPECT_TRUE(receiver.HasReceivedInitialState());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), TransformOf(receiver).GetLocalPosition());
    // The very delta refused above is accepted now that the initial state has supplied the record
    // it builds on.
    Deliver(delta[0], receiver);
    EXPECT_EQ(Vector3f(5.0f, 2.0f, 3.0f), TransformOf(receiver).GetLocalPosition());
    EXPECT_EQ(sender.GetLastPackState(), receiver.GetLastUnpackState()) << "both sides hold the same record";
}

TEST_F(NetworkViewStateTest, AReceiverWhoseObservedComponentIsGoneStillKeepsTheState)
{
    Join(kPlayerA);
    NetworkView& sender = NewView(NetworkView::kReliableDeltaCompressed, nullptr, 7);
    Place(sender, Vector3f(1.0f, 2.0f, 3.0f));
    sender.SendToAllButOwner();
    const std::vector<StateMessage> initial = TakeStateMessages();
    ASSERT_EQ(1u, initial.size());

    Orvel::GameObject& go = NewBareGameObject("Receiver");
    NetworkView& receiver = *static_cast<NetworkView*>(AddComponentUnchecked(go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
    // With nothing observed no serializer reads the message. The view still notes that an initial
    // state arrived, but the record it stores is empty.
    receiver.SetObserved(nullptr);
    LogCapture log;
    Deliver(initial[0], receiver);
    EXPECT_EQ(1, log.Count("Receiving state for an object whose network view exists but the observed object no longer exists"));
    EXPECT_TRUE(receiver.HasReceivedInitialState());
    EXPECT_TRUE(receiver.GetLastUnpackState().empty()) << "replaced by what the serializer left: nothing";

    // The object was made bare, so its component 0 is the view itself, a class that has no
    // serializer. This ends in a different error from the missing component above.
    receiver.SetObserved(go.GetComponentPtrAtIndex(0));
    Deliver(initial[0], receiver);
    EXPECT_EQ(1, log.Count("Network View synchronization error. Received packet but the observed class is not supported as a synchronization type"))
        << "a network view observing itself";
}

TEST_F(NetworkViewStateTest, ARigidBodyAtRestSendsNoDeltaAndAReceiverAppliesItsState)
{
    RecordingPhysics physics;
    // The body's state is read and applied through the installed physics interface. Exchanging
    // that interface lets the one body play the sender here and the receiver further down.
    SetIPhysics(&physics);
    Join(kPlayerA);
    Orvel::Component* body = static_cast<Orvel::Component*>(NewObject(54));
    NetworkView& view = NewView(NetworkView::kReliableDeltaCompressed, body, 7);
    view.SendToAllButOwner();
    std::vector<StateMessage> sent = TakeStateMessages();
    ASSERT_EQ(1u, sent.size());
    // Three vectors and a quaternion: 3 * 3 + 4 = 13 floats of 4 bytes, 52 in all.
    EXPECT_EQ(52u, view.GetLastPackState().size()) << "thirteen floats";

    view.SendToAllButOwner();
    EXPECT_TRUE(TakeStateMessages().empty()) << "at rest";
    // A change of velocity alone is enough to end the silence of a resting body.
    physics.state.velocity = Vector3f(0.0f, -0.5f, 0.0f);
    view.SendToAllButOwner();
    std::vector<StateMessage> moving = TakeStateMessages();
    ASSERT_EQ(1u, moving.size());

    RecordingPhysics receiving;
    // Starts far from the sender's state, so the position checked below can only have come from
    // the messages.
    receiving.state = IPhysics::RigidBodyState{ Vector3f(9.0f, 9.0f, 9.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, 0.0f),
                                                Vector3f(0.0f, 0.0f, 0.0f) };
    SetIPhysics(&receiving);
    NetworkView& receiver = NewView(NetworkView::kReliableDeltaCompressed, body, 9);
    Deliver(sent[0], receiver);
    Deliver(moving[0], receiver);
    EXPECT_EQ(2, receiving.applied);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), receiving.state.position);
    EXPECT_EQ(Vector3f(0.0f, -0.5f, 0.0f), receiving.state.velocity);

    // Full mode, cut short: nothing is applied.
    BitStream full;
    BitstreamPacker writer(full, false);
    // The sender's physics must be back while the full state is written and the receiver's before
    // it is read, or the apply count would belong to the wrong side.
    SetIPhysics(&physics);
    EXPECT_TRUE(SerializeRigidbody(*reinterpret_cast<Rigidbody*>(body), writer));
    SetIPhysics(&receiving);
    // Twenty bytes supply five of the thirteen floats. The read fails and the count stays at the
    // two earlier deliveries.
    BitStream cut(full.GetData(), 20, true);
    BitstreamPacker reader(cut, true);
    SerializeRigidbody(*reinterpret_cast<Rigidbody*>(body), reader);
    EXPECT_EQ(2, receiving.applied);
}

TEST_F(NetworkViewStateTest, AScriptWithoutItsInstanceWritesNothing)
{
    Join(kPlayerA);
    Orvel::GameObject& go = NewGameObject("Scripted");
    Orvel::Component* script = AddComponentUnchecked(go, 114, nullptr, nullptr);
    ASSERT_NE(nullptr, script);
    NetworkView& view = NewView(NetworkView::kReliableDeltaCompressed, script, 7);
    // An initial state is sent even when its body is empty, and it marks the player as served. The
    // second send is therefore a delta, and a delta without changes is not sent at all.
    view.SendToAllButOwner();
    std::vector<StateMessage> sent = TakeStateMessages();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0u, sent[0].body.GetNumberOfUnreadBits()) << "the initial receiver gets the header alone";
    view.SendToAllButOwner();
    EXPECT_TRUE(TakeStateMessages().empty()) << "delta receivers get nothing";
}

TEST_F(NetworkViewStateTest, AClientSendsItsViewsStateToTheServerWhateverTheGroupsAndTarget)
{
    // The fixture's manager is running as a server and has to leave that role before it can
    // connect as a client.
    manager->Disconnect(0, true);
    const SystemAddress server(0x0A00000A, 25000);
    ASSERT_EQ(0, manager->Connect("10.0.0.10", 25000, 0, ""));
    peer->Push(std::vector<unsigned char>{ 14 }, server);
    BitStream init = ClientInitMessage(5, { 3 });
    peer->Push(init, server);
    // One update handles both queued messages in order, and only after it is the manager a client.
    manager->NetworkUpdate();
    ASSERT_TRUE(manager->IsClient());
    NetworkView& view = NewView(NetworkView::kReliableDeltaCompressed, nullptr, 7);
    view.SetGroup(3);
    // On a server this setting makes a send skip the player, as the scope growth test shows; here
    // entry 0 is the server and the setting has no effect.
    manager->SetSendingGroupEnabled(0, 3, false);
    peer->sent.clear();

    view.Send(manager->GetServerAddress(), false);
    std::vector<StateMessage> sent = TakeStateMessages();
    ASSERT_EQ(1u, sent.size()) << "a client's one entry is the server, never skipped by its groups";
    EXPECT_EQ(server, sent[0].target);
    EXPECT_EQ(128, sent[0].type);
    // A client matches no entry against the target: its one entry, the server, gets the state.
    Place(view, Vector3f(0.0f, 1.0f, 0.0f));
    // The target is an address the manager has no entry for. The move before it is needed because
    // the server already has its initial state, and an unchanged view would send no delta.
    view.Send(SystemAddress(0x0C00000A, 30002), false);
    sent = TakeStateMessages();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(server, sent[0].target);
    EXPECT_EQ(127, sent[0].type);
}
